// ChaCha20 with AVX2: eight blocks at once, each 256-bit register holding one
// state word of the eight blocks; the 16- and 8-bit rotations are byte
// shuffles. The keystream is transposed back into block order and xored. The
// AEAD form runs Poly1305 on the scalar units between the vector rounds.
#include "crypto/cipher/chacha20_accel.h"
#include "crypto/cipher/poly1305_block.h"

#if defined(VELQUOR_CHACHA_X86)

#include <immintrin.h>

#define VELQUOR_AVX2 __attribute__((target("avx2")))

namespace velquor {

namespace {

VELQUOR_AVX2 inline __m256i Rotl(__m256i x, int n) {
  return _mm256_or_si256(_mm256_slli_epi32(x, n), _mm256_srli_epi32(x, 32 - n));
}

#define CHACHA_QR(a, b, c, d)                   \
  a = _mm256_add_epi32(a, b);                   \
  d = _mm256_shuffle_epi8(_mm256_xor_si256(d, a), rot16); \
  c = _mm256_add_epi32(c, d);                   \
  b = Rotl(_mm256_xor_si256(b, c), 12);         \
  a = _mm256_add_epi32(a, b);                   \
  d = _mm256_shuffle_epi8(_mm256_xor_si256(d, a), rot8);  \
  c = _mm256_add_epi32(c, d);                   \
  b = Rotl(_mm256_xor_si256(b, c), 7);

// Transposes eight registers of eight 32-bit lanes: when r[i] holds state
// word i of blocks 0-7, afterwards r[j] holds those eight words of block j.
VELQUOR_AVX2 inline void Transpose8(__m256i* r) {
  const __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]), t1 = _mm256_unpackhi_epi32(r[0], r[1]);
  const __m256i t2 = _mm256_unpacklo_epi32(r[2], r[3]), t3 = _mm256_unpackhi_epi32(r[2], r[3]);
  const __m256i t4 = _mm256_unpacklo_epi32(r[4], r[5]), t5 = _mm256_unpackhi_epi32(r[4], r[5]);
  const __m256i t6 = _mm256_unpacklo_epi32(r[6], r[7]), t7 = _mm256_unpackhi_epi32(r[6], r[7]);
  const __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
  const __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
  const __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
  const __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
  r[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
  r[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
  r[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
  r[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
  r[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
  r[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
  r[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
  r[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

// The keystream of eight blocks from state (word 12 advanced per lane),
// xored onto in; between the double rounds, `hashBlocks` Poly1305 blocks of
// `hashed` (when given) run on the scalar units beside the vector ones.
VELQUOR_AVX2 inline void Group(uint32_t state[16], const uint8_t* in, uint8_t* out, const uint8_t* hashed,
                               poly1305_detail::Limbs* mac) {
  const __m256i rot16 = _mm256_set_epi8(13, 12, 15, 14, 9, 8, 11, 10, 5, 4, 7, 6, 1, 0, 3, 2, 13, 12, 15, 14, 9, 8,
                                        11, 10, 5, 4, 7, 6, 1, 0, 3, 2);
  const __m256i rot8 = _mm256_set_epi8(14, 13, 12, 15, 10, 9, 8, 11, 6, 5, 4, 7, 2, 1, 0, 3, 14, 13, 12, 15, 10, 9,
                                       8, 11, 6, 5, 4, 7, 2, 1, 0, 3);
  const __m256i lanes = _mm256_set_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  __m256i x[16];
  for (int i = 0; i < 16; ++i) x[i] = _mm256_set1_epi32(static_cast<int>(state[i]));
  x[12] = _mm256_add_epi32(x[12], lanes);  // the block counter wraps at 32 bits
#pragma GCC unroll 10
  for (int round = 0; round < 10; ++round) {
    CHACHA_QR(x[0], x[4], x[8], x[12])
    CHACHA_QR(x[1], x[5], x[9], x[13])
    CHACHA_QR(x[2], x[6], x[10], x[14])
    CHACHA_QR(x[3], x[7], x[11], x[15])
    CHACHA_QR(x[0], x[5], x[10], x[15])
    CHACHA_QR(x[1], x[6], x[11], x[12])
    CHACHA_QR(x[2], x[7], x[8], x[13])
    CHACHA_QR(x[3], x[4], x[9], x[14])
#if defined(VELQUOR_POLY1305_LIMB64)
    if (hashed != nullptr) {
      // 32 blocks over the ten double rounds: 3 after each, 2 more after the last.
      const uint8_t* h = hashed + 48 * round;
      poly1305_detail::Block(*mac, h, 1);
      poly1305_detail::Block(*mac, h + 16, 1);
      poly1305_detail::Block(*mac, h + 32, 1);
    }
#endif
  }
#if defined(VELQUOR_POLY1305_LIMB64)
  if (hashed != nullptr) {
    poly1305_detail::Block(*mac, hashed + 480, 1);
    poly1305_detail::Block(*mac, hashed + 496, 1);
  }
#else
  (void)hashed;
  (void)mac;
#endif
  for (int i = 0; i < 16; ++i) {
    __m256i s = _mm256_set1_epi32(static_cast<int>(state[i]));
    if (i == 12) s = _mm256_add_epi32(s, lanes);
    x[i] = _mm256_add_epi32(x[i], s);
  }
  Transpose8(x);
  Transpose8(x + 8);
  for (int j = 0; j < 8; ++j) {
    const __m256i* src = reinterpret_cast<const __m256i*>(in + 64 * j);
    __m256i* dst = reinterpret_cast<__m256i*>(out + 64 * j);
    const __m256i a = _mm256_loadu_si256(src), b = _mm256_loadu_si256(src + 1);
    _mm256_storeu_si256(dst, _mm256_xor_si256(x[j], a));
    _mm256_storeu_si256(dst + 1, _mm256_xor_si256(x[8 + j], b));
  }
  state[12] += 8;
}

}  // namespace

VELQUOR_AVX2 void ChaCha20XorAvx2(uint32_t state[16], const uint8_t* in, uint8_t* out, size_t groups) {
  for (; groups > 0; --groups, in += 512, out += 512) Group(state, in, out, nullptr, nullptr);
}

#if defined(VELQUOR_POLY1305_LIMB64)
VELQUOR_AVX2 void ChaCha20Poly1305XorAvx2(uint32_t state[16], poly1305_detail::Limbs& mac, const uint8_t* in,
                                          uint8_t* out, size_t groups, bool encrypt) {
  const uint8_t* pending = nullptr;  // ciphertext written by the group before, when encrypting
  for (; groups > 0; --groups, in += 512, out += 512) {
    Group(state, in, out, encrypt ? pending : in, &mac);
    pending = out;
  }
  if (encrypt && pending != nullptr) {
    for (int i = 0; i < 32; ++i) poly1305_detail::Block(mac, pending + 16 * i, 1);
  }
}
#endif

#undef CHACHA_QR

}  // namespace velquor

#endif
