// ChaCha20 with AVX-512: sixteen blocks at once, each 512-bit register
// holding one state word of the sixteen blocks. The rotations are single
// vprold instructions and the 32 registers hold the whole state with room to
// spare, so the rounds run without spills. The keystream is transposed back
// into block order (4x4 words inside each 128-bit lane, then 4x4 lanes) and
// xored.
#include "crypto/byte_order.h"
#include "crypto/cipher/stream/chacha20_accel.h"
#include "crypto/cipher/aead/poly1305_lanes.h"

#if defined(VELQUOR_CHACHA_X86)

#include <immintrin.h>


namespace velquor {

namespace {

#define CHACHA_QR(a, b, c, d)                             \
  a = _mm512_add_epi32(a, b);                             \
  d = _mm512_rol_epi32(_mm512_xor_si512(d, a), 16);       \
  c = _mm512_add_epi32(c, d);                             \
  b = _mm512_rol_epi32(_mm512_xor_si512(b, c), 12);       \
  a = _mm512_add_epi32(a, b);                             \
  d = _mm512_rol_epi32(_mm512_xor_si512(d, a), 8);        \
  c = _mm512_add_epi32(c, d);                             \
  b = _mm512_rol_epi32(_mm512_xor_si512(b, c), 7);

// r[0..3] hold words w..w+3 of blocks 0-15 (lane e = block e); afterwards
// r[k] holds, in 128-bit lane L, those four words of block 4L + k.
VELQUOR_AVX512 inline void Transpose4(__m512i* r) {
  const __m512i t0 = _mm512_unpacklo_epi32(r[0], r[1]), t1 = _mm512_unpackhi_epi32(r[0], r[1]);
  const __m512i t2 = _mm512_unpacklo_epi32(r[2], r[3]), t3 = _mm512_unpackhi_epi32(r[2], r[3]);
  r[0] = _mm512_unpacklo_epi64(t0, t2);
  r[1] = _mm512_unpackhi_epi64(t0, t2);
  r[2] = _mm512_unpacklo_epi64(t1, t3);
  r[3] = _mm512_unpackhi_epi64(t1, t3);
}

// Xors the four blocks 4L + k (L = 0-3) held across a, b, c, d (words 0-3,
// 4-7, 8-11, 12-15 in lane L) onto in and out.
VELQUOR_AVX512 inline void XorLanes(__m512i a, __m512i b, __m512i c, __m512i d, int k, const uint8_t* in,
                                    uint8_t* out) {
  const __m512i ab01 = _mm512_shuffle_i32x4(a, b, 0x44), ab23 = _mm512_shuffle_i32x4(a, b, 0xee);
  const __m512i cd01 = _mm512_shuffle_i32x4(c, d, 0x44), cd23 = _mm512_shuffle_i32x4(c, d, 0xee);
  const __m512i blocks[4] = {_mm512_shuffle_i32x4(ab01, cd01, 0x88), _mm512_shuffle_i32x4(ab01, cd01, 0xdd),
                             _mm512_shuffle_i32x4(ab23, cd23, 0x88), _mm512_shuffle_i32x4(ab23, cd23, 0xdd)};
  for (int lane = 0; lane < 4; ++lane) {
    const size_t at = 64 * static_cast<size_t>(4 * lane + k);
    const __m512i v = _mm512_loadu_si512(in + at);
    _mm512_storeu_si512(out + at, _mm512_xor_si512(v, blocks[lane]));
  }
}

// Of the first column round, the quarter rounds of columns 1 to 3 do not
// involve the block counter (word 12): the same for every block of a call,
// they are done once, on scalars, into `ahead` (columns 1-3 after their
// quarter round; column 0 as in state).
inline void ColumnsAhead(const uint32_t state[16], uint32_t ahead[16]) {
  using byte_order::Rotl32;
  for (int i = 0; i < 16; ++i) ahead[i] = state[i];
  for (int c = 1; c < 4; ++c) {
    uint32_t &a = ahead[c], &b = ahead[4 + c], &cc = ahead[8 + c], &d = ahead[12 + c];
    a += b, d = Rotl32(d ^ a, 16), cc += d, b = Rotl32(b ^ cc, 12);
    a += b, d = Rotl32(d ^ a, 8), cc += d, b = Rotl32(b ^ cc, 7);
  }
}

// The keystream of sixteen blocks from state (`ahead` from ColumnsAhead), xored onto in; when lanes is
// given, the 1024 bytes at hashed go into it, a pair of runs after every
// second double round, their products overlapping the rounds.
VELQUOR_AVX512_INLINE inline void Group(uint32_t state[16], const uint32_t ahead[16], const uint8_t* in,
                                        uint8_t* out, poly1305_detail::Avx512Lanes* lanes, const uint8_t* hashed) {
  const __m512i lanes16 = _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  __m512i s[16], x[16];
  for (int i = 0; i < 16; ++i) s[i] = _mm512_set1_epi32(static_cast<int>(state[i]));
  s[12] = _mm512_add_epi32(s[12], lanes16);  // the block counter wraps at 32 bits
  for (int i = 0; i < 16; ++i) x[i] = (i & 3) == 0 ? s[i] : _mm512_set1_epi32(static_cast<int>(ahead[i]));
#pragma GCC unroll 10
  for (int round = 0; round < 10; ++round) {
    CHACHA_QR(x[0], x[4], x[8], x[12])
    if (round > 0) {
      CHACHA_QR(x[1], x[5], x[9], x[13])
      CHACHA_QR(x[2], x[6], x[10], x[14])
      CHACHA_QR(x[3], x[7], x[11], x[15])
    }
    CHACHA_QR(x[0], x[5], x[10], x[15])
    CHACHA_QR(x[1], x[6], x[11], x[12])
    CHACHA_QR(x[2], x[7], x[8], x[13])
    CHACHA_QR(x[3], x[4], x[9], x[14])
    if (hashed != nullptr && (round & 1) != 0 && round < 8) lanes->AbsorbPair(hashed + 128 * (round - 1));
  }
  for (int i = 0; i < 16; ++i) x[i] = _mm512_add_epi32(x[i], s[i]);
  for (int w = 0; w < 16; w += 4) Transpose4(x + w);
  for (int k = 0; k < 4; ++k) XorLanes(x[k], x[4 + k], x[8 + k], x[12 + k], k, in, out);
  state[12] += 16;
}

}  // namespace

VELQUOR_AVX512 void ChaCha20XorAvx512(uint32_t state[16], const uint8_t* in, uint8_t* out, size_t groups) {
  uint32_t ahead[16];
  ColumnsAhead(state, ahead);
  for (; groups > 0; --groups, in += 1024, out += 1024) Group(state, ahead, in, out, nullptr, nullptr);
  SecureZero(ahead, sizeof ahead);
}

#if defined(VELQUOR_POLY1305_LIMB64)
VELQUOR_AVX512 void ChaCha20Poly1305XorAvx512(uint32_t state[16], poly1305_detail::Limbs& mac, const uint8_t* in,
                                              uint8_t* out, size_t groups, bool encrypt) {
  poly1305_detail::Avx512Lanes lanes;
  lanes.Start(mac);
  uint32_t ahead[16];
  ColumnsAhead(state, ahead);
  const uint8_t* pending = nullptr;  // ciphertext written by the group before, when encrypting
  for (; groups > 0; --groups, in += 1024, out += 1024) {
    Group(state, ahead, in, out, &lanes, encrypt ? pending : in);
    pending = out;
  }
  if (encrypt && pending != nullptr) {
    for (int k = 0; k < 4; ++k) lanes.AbsorbPair(pending + 256 * k);
  }
  lanes.Finish(mac, nullptr, 0);
  SecureZero(&lanes, sizeof lanes);
  SecureZero(ahead, sizeof ahead);
}
#endif

#undef CHACHA_QR

}  // namespace velquor

#endif
