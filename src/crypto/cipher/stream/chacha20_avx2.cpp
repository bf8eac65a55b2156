// ChaCha20 with AVX2: eight blocks at once, each 256-bit register holding one
// state word of the eight blocks. The eight-block state needs all sixteen
// registers, so the double round is written out in assembly: the four words
// of the third row take turns in two registers (two live, two in memory,
// swapped twice a double round) which leaves two registers for the 12- and
// 7-bit rotations (shift, shift, or); the 16- and 8-bit rotations are byte
// shuffles. The keystream is transposed back into block order and xored. The
// AEAD form runs Poly1305 on the scalar units between the vector rounds.
#include "crypto/cipher/stream/chacha20_accel.h"
#include "crypto/cipher/aead/poly1305_block.h"

#if defined(VELQUOR_CHACHA_X86)

#include <immintrin.h>

#define VELQUOR_AVX2 __attribute__((target("avx2")))

namespace velquor {

namespace {

// Half of two quarter rounds side by side, on operands named by the asm
// blocks below: a += b, d = (d ^ a) <<< (16 or 8, a byte shuffle by `shuffle`),
// c += d, b = (b ^ c) <<< left, and the same on (e, f, g, h); t0 and t1 hold
// the shifted-left halves of the last rotation.
#define CHACHA_OP(x) "%[" #x "]"
#define CHACHA_HALF2(a, b, c, d, e, f, g, h, shuffle, left, right)                  \
  "vpaddd " CHACHA_OP(b) ", " CHACHA_OP(a) ", " CHACHA_OP(a) "\n\t"                \
  "vpaddd " CHACHA_OP(f) ", " CHACHA_OP(e) ", " CHACHA_OP(e) "\n\t"                \
  "vpxor " CHACHA_OP(a) ", " CHACHA_OP(d) ", " CHACHA_OP(d) "\n\t"                 \
  "vpxor " CHACHA_OP(e) ", " CHACHA_OP(h) ", " CHACHA_OP(h) "\n\t"                 \
  "vpshufb %[" #shuffle "], " CHACHA_OP(d) ", " CHACHA_OP(d) "\n\t"                \
  "vpshufb %[" #shuffle "], " CHACHA_OP(h) ", " CHACHA_OP(h) "\n\t"                \
  "vpaddd " CHACHA_OP(d) ", " CHACHA_OP(c) ", " CHACHA_OP(c) "\n\t"                \
  "vpaddd " CHACHA_OP(h) ", " CHACHA_OP(g) ", " CHACHA_OP(g) "\n\t"                \
  "vpxor " CHACHA_OP(c) ", " CHACHA_OP(b) ", " CHACHA_OP(b) "\n\t"                 \
  "vpxor " CHACHA_OP(g) ", " CHACHA_OP(f) ", " CHACHA_OP(f) "\n\t"                 \
  "vpslld $" #left ", " CHACHA_OP(b) ", %[t0]\n\t"                                 \
  "vpslld $" #left ", " CHACHA_OP(f) ", %[t1]\n\t"                                 \
  "vpsrld $" #right ", " CHACHA_OP(b) ", " CHACHA_OP(b) "\n\t"                     \
  "vpsrld $" #right ", " CHACHA_OP(f) ", " CHACHA_OP(f) "\n\t"                     \
  "vpor %[t0], " CHACHA_OP(b) ", " CHACHA_OP(b) "\n\t"                             \
  "vpor %[t1], " CHACHA_OP(f) ", " CHACHA_OP(f) "\n\t"
#define CHACHA_QR2(a, b, c, d, e, f, g, h) \
  CHACHA_HALF2(a, b, c, d, e, f, g, h, rot16, 12, 20) CHACHA_HALF2(a, b, c, d, e, f, g, h, rot8, 7, 25)

alignas(32) const uint8_t kRot16[32] = {2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13,
                                        2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13};
alignas(32) const uint8_t kRot8[32] = {3, 0, 1, 2, 7, 4, 5, 6, 11, 8, 9, 10, 15, 12, 13, 14,
                                       3, 0, 1, 2, 7, 4, 5, 6, 11, 8, 9, 10, 15, 12, 13, 14};

// The eight-block state between double rounds: words 8 and 9 in registers
// (c8, c9), words 10 and 11 in c[2] and c[3]; c[0] and c[1] are the slots
// words 8 and 9 take while 10 and 11 are in the registers.
struct Lanes {
  __m256i x0, x1, x2, x3, x4, x5, x6, x7, c8, c9, x12, x13, x14, x15;
  __m256i c[4];
};

VELQUOR_AVX2 inline __m256i Word(const uint32_t state[16], int i) {
  return _mm256_set1_epi32(static_cast<int>(state[i]));
}

VELQUOR_AVX2 inline void Qr2(__m256i& a, __m256i& b, __m256i& c, __m256i& d, __m256i& e, __m256i& f, __m256i& g,
                             __m256i& h) {
  __m256i t0, t1;
  asm(CHACHA_QR2(a, b, c, d, e, f, g, h)
      : [a] "+x"(a), [b] "+x"(b), [c] "+x"(c), [d] "+x"(d), [e] "+x"(e), [f] "+x"(f), [g] "+x"(g), [h] "+x"(h),
        [t0] "=&x"(t0), [t1] "=&x"(t1)
      : [rot16] "m"(*reinterpret_cast<const __m256i*>(kRot16)), [rot8] "m"(*reinterpret_cast<const __m256i*>(kRot8)));
}

// Parks the two third-row words in registers in `park` and takes the other two
// from `take`. In assembly so that the compiler keeps the words in memory
// rather than in registers it does not have.
VELQUOR_AVX2 inline void Swap(__m256i& r0, __m256i& r1, __m256i* park, __m256i* take) {
  asm("vmovdqa %[r0], %[p0]\n\t"
      "vmovdqa %[r1], %[p1]\n\t"
      "vmovdqa %[t0], %[r0]\n\t"
      "vmovdqa %[t1], %[r1]\n\t"
      : [r0] "+x"(r0), [r1] "+x"(r1), [p0] "=m"(park[0]), [p1] "=m"(park[1])
      : [t0] "m"(take[0]), [t1] "m"(take[1]));
}

// One double round: the column round on (8, 9) then (10, 11), the diagonal
// round on (10, 11) then (8, 9), so each round swaps the pair once.
VELQUOR_AVX2 inline void DoubleRound(Lanes& s) {
  Qr2(s.x0, s.x4, s.c8, s.x12, s.x1, s.x5, s.c9, s.x13);
  Swap(s.c8, s.c9, s.c, s.c + 2);
  Qr2(s.x2, s.x6, s.c8, s.x14, s.x3, s.x7, s.c9, s.x15);
  Qr2(s.x0, s.x5, s.c8, s.x15, s.x1, s.x6, s.c9, s.x12);
  Swap(s.c8, s.c9, s.c + 2, s.c);
  Qr2(s.x2, s.x7, s.c8, s.x13, s.x3, s.x4, s.c9, s.x14);
}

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
// xored onto in. With kMac, the 32 Poly1305 blocks of `hashed` run on the
// scalar units beside the vector rounds (needs kCpuBmi2 as well).
// Kept out of line on a 64-byte boundary, and the ten double rounds kept a
// loop: unrolled, the group was 12.6 KB of code with the MAC (8.5 KB without),
// too much to stay in the processor's decoded-op and instruction caches
// beside the rest of a record's code, so that its speed swung with where the
// linker placed it (by a sixth in the record protection bench); rolled, it
// is 2.6 KB and its speed is the same wherever it lies.
template <bool kMac>
__attribute__((noinline, aligned(64))) VELQUOR_AVX2 void Group(uint32_t state[16], const uint8_t* in, uint8_t* out, const uint8_t* hashed,
                               poly1305_detail::Limbs* mac) {
  const __m256i lanes = _mm256_set_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  // A copy held in registers across the rounds.
  poly1305_detail::Limbs local = kMac ? *mac : poly1305_detail::Limbs{};
  Lanes v;
  v.x0 = Word(state, 0), v.x1 = Word(state, 1), v.x2 = Word(state, 2), v.x3 = Word(state, 3);
  v.x4 = Word(state, 4), v.x5 = Word(state, 5), v.x6 = Word(state, 6), v.x7 = Word(state, 7);
  v.c8 = Word(state, 8), v.c9 = Word(state, 9), v.c[2] = Word(state, 10), v.c[3] = Word(state, 11);
  v.x12 = _mm256_add_epi32(Word(state, 12), lanes);  // the block counter wraps at 32 bits
  v.x13 = Word(state, 13), v.x14 = Word(state, 14), v.x15 = Word(state, 15);
#pragma GCC unroll 1
  for (int round = 0; round < 10; ++round) {
    DoubleRound(v);
    if (kMac) {
      // 32 blocks over the ten double rounds: 3 after each, 2 more after the last.
      const uint8_t* h = hashed + 48 * round;
      poly1305_detail::BlockMulx(local, h);
      poly1305_detail::BlockMulx(local, h + 16);
      poly1305_detail::BlockMulx(local, h + 32);
    }
  }
  if (kMac) {
    poly1305_detail::BlockMulx(local, hashed + 480);
    poly1305_detail::BlockMulx(local, hashed + 496);
    *mac = local;
  }
  __m256i x[16] = {v.x0, v.x1, v.x2,   v.x3,   v.x4,  v.x5,  v.x6,  v.x7,
                   v.c8, v.c9, v.c[2], v.c[3], v.x12, v.x13, v.x14, v.x15};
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
  for (; groups > 0; --groups, in += 512, out += 512) Group<false>(state, in, out, nullptr, nullptr);
}

#if defined(VELQUOR_POLY1305_LIMB64)
VELQUOR_AVX2 void ChaCha20Poly1305XorAvx2(uint32_t state[16], poly1305_detail::Limbs& mac, const uint8_t* in,
                                          uint8_t* out, size_t groups, bool encrypt) {
  const uint8_t* pending = nullptr;  // ciphertext written by the group before, when encrypting
  for (; groups > 0; --groups, in += 512, out += 512) {
    const uint8_t* hashed = encrypt ? pending : in;
    if (hashed != nullptr) {
      Group<true>(state, in, out, hashed, &mac);
    } else {
      Group<false>(state, in, out, nullptr, nullptr);
    }
    pending = out;
  }
  // The last group's ciphertext on the vector units: read back by scalar loads
  // so soon after its stores, it would stall them.
  if (encrypt && pending != nullptr) poly1305_detail::BlocksAvx2(mac, pending, 8);
}
#endif

#undef CHACHA_QR2
#undef CHACHA_HALF2
#undef CHACHA_OP

}  // namespace velquor

#endif
