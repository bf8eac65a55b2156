// One Poly1305 block on 64-bit limbs for Poly1305Mac, and its BMI2 form for the stitched
// ChaCha20-Poly1305 loop: h = (h + m + hibit * 2^128) * r, partly reduced
// (h2 stays below 8). s1 = r1 + r1 / 4 (r1 * 5/4; r1 is a multiple of 4).
#pragma once

#include <cstdint>
#include <cstring>

#include "crypto/byte_order.h"

#if defined(__SIZEOF_INT128__)
#define VELQUOR_POLY1305_LIMB64 1

namespace velquor::poly1305_detail {

struct Limbs {
  uint64_t h0, h1, h2, r0, r1, s1;
};

using byte_order::LoadLe64;

inline void Block(Limbs& s, const uint8_t* m, uint64_t hibit) {
  using u128 = unsigned __int128;
  u128 d = static_cast<u128>(s.h0) + LoadLe64(m);
  uint64_t h0 = static_cast<uint64_t>(d);
  d = static_cast<u128>(s.h1) + LoadLe64(m + 8) + static_cast<uint64_t>(d >> 64);
  uint64_t h1 = static_cast<uint64_t>(d);
  uint64_t h2 = s.h2 + static_cast<uint64_t>(d >> 64) + hibit;
  const u128 d0 = static_cast<u128>(h0) * s.r0 + static_cast<u128>(h1) * s.s1;
  u128 d1 = static_cast<u128>(h0) * s.r1 + static_cast<u128>(h1) * s.r0 + static_cast<u128>(h2) * s.s1;
  const uint64_t top = h2 * s.r0;
  h0 = static_cast<uint64_t>(d0);
  d1 += static_cast<uint64_t>(d0 >> 64);
  h1 = static_cast<uint64_t>(d1);
  h2 = top + static_cast<uint64_t>(d1 >> 64);
  // Fold the bits from 2^130 up back in, times 5.
  const uint64_t c = (h2 >> 2) + (h2 & ~3ull);
  h2 &= 3;
  h0 += c;
  const uint64_t c0 = h0 < c;
  h1 += c0;
  h2 += h1 < c0;
  s.h0 = h0;
  s.h1 = h1;
  s.h2 = h2;
}

#if defined(__x86_64__)
// Block with hibit 1 for processors with BMI2 (kCpuBmi2): the products by
// mulx, which names its outputs, so that none of the moves through rax that
// mul needs are left. Used beside the vector keystream, where the scalar
// units' instruction count sets the pace.
inline void BlockMulx(Limbs& s, const uint8_t* m) {
  uint64_t h0 = s.h0, h1 = s.h1, h2 = s.h2, t0, t1, t2, t3, t4;
  asm("addq 0(%[m]), %[h0]\n\t"
      "adcq 8(%[m]), %[h1]\n\t"
      "adcq $1, %[h2]\n\t"
      "movq %[h0], %%rdx\n\t"
      "mulxq %[r0], %[t0], %[t1]\n\t"  // h0 * r0
      "mulxq %[r1], %[h0], %[t2]\n\t"  // h0 * r1
      "movq %[h1], %%rdx\n\t"
      "mulxq %[s1], %[t3], %[t4]\n\t"  // + h1 * s1: the low product in t1:t0
      "addq %[t3], %[t0]\n\t"
      "adcq %[t4], %[t1]\n\t"
      "mulxq %[r0], %[t3], %[t4]\n\t"  // + h1 * r0: the middle product in t2:h0
      "addq %[t3], %[h0]\n\t"
      "adcq %[t4], %[t2]\n\t"
      "movq %[h2], %%rdx\n\t"
      "imulq %[s1], %%rdx\n\t"  // + h2 * s1 (h2 < 8: one word)
      "imulq %[r0], %[h2]\n\t"  // h2 * r0, the top word
      "addq %%rdx, %[h0]\n\t"
      "adcq $0, %[t2]\n\t"
      "addq %[t1], %[h0]\n\t"  // + the low product's carry word
      "adcq $0, %[t2]\n\t"
      "addq %[t2], %[h2]\n\t"
      // Now t0, h0, h2 hold the product. Fold the bits from 2^130 up back in, times 5.
      "movq %[h2], %[t1]\n\t"
      "andq $-4, %[t1]\n\t"
      "movq %[h2], %[t3]\n\t"
      "shrq $2, %[t3]\n\t"
      "addq %[t3], %[t1]\n\t"
      "andq $3, %[h2]\n\t"
      "addq %[t1], %[t0]\n\t"
      "adcq $0, %[h0]\n\t"
      "adcq $0, %[h2]"
      : [h0] "+&r"(h0), [h1] "+&r"(h1), [h2] "+&r"(h2), [t0] "=&r"(t0), [t1] "=&r"(t1), [t2] "=&r"(t2),
        [t3] "=&r"(t3), [t4] "=&r"(t4)
      : [m] "r"(m), [block] "m"(*reinterpret_cast<const uint8_t(*)[16]>(m)), [r0] "rm"(s.r0), [r1] "rm"(s.r1),
        [s1] "rm"(s.s1)
      : "rdx", "cc");
  s.h0 = t0;
  s.h1 = h0;
  s.h2 = h2;
}
#endif

#if defined(__x86_64__)
#define VELQUOR_POLY1305_AVX2 1
// The same as 4 * chunks Block calls with hibit 1 over m: four interleaved
// accumulators on 26-bit limbs, each multiplied by r^4 per run of four
// blocks, folded back with r^4, r^3, r^2, r at the end. Needs kCpuAvx2.
void BlocksAvx2(Limbs& s, const uint8_t* m, size_t chunks);
// The same over runs of eight blocks (128 bytes each): eight lanes, and two
// such accumulators a run apart, multiplied by r^16 per pair of runs. Needs
// kCpuAvx512.
void BlocksAvx512(Limbs& s, const uint8_t* m, size_t chunks);
// Message bytes below which the vector forms do not pay for their key powers
// and conversions.
constexpr int kVectorMinBytes = 256;
#endif

}  // namespace velquor::poly1305_detail

#endif
