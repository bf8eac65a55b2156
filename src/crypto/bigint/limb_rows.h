// A multiply-accumulate row on 64-bit limbs with mulx and the two carry
// chains of adcx/adox, for processors with BMI2 and ADX (callers check
// HasCpuFeature(kCpuAdx | kCpuBmi2)). The loop runs in the assembly, so the
// carry flags live across it.
#pragma once

#include <cstdint>

#include "crypto/bigint/word_arith.h"

#if defined(VELQUOR_BIGINT_LIMB64) && defined(__x86_64__)
#define VELQUOR_LIMB_ROWS_ADX 1

namespace velquor::bigint_detail {

// One limb of a fixed-length row: the product's low half into t through
// both carry chains, its high half kept for the next limb (the register
// pairs alternate, so no move is needed between limbs).
#define VELQUOR_ROW_LIMB_A(off)                 \
  "mulxq " #off "(%[a]), %[lo], %[hi0]\n\t"     \
  "adcxq %[hi1], %[lo]\n\t"                    \
  "adoxq " #off "(%[t]), %[lo]\n\t"            \
  "movq %[lo], " #off "(%[t])\n\t"
#define VELQUOR_ROW_LIMB_B(off)                 \
  "mulxq " #off "(%[a]), %[lo], %[hi1]\n\t"     \
  "adcxq %[hi0], %[lo]\n\t"                    \
  "adoxq " #off "(%[t]), %[lo]\n\t"            \
  "movq %[lo], " #off "(%[t])\n\t"
#define VELQUOR_ROW_LIMBS8(base)                                                       \
  VELQUOR_ROW_LIMB_A(base + 0) VELQUOR_ROW_LIMB_B(base + 8) VELQUOR_ROW_LIMB_A(base + 16) \
  VELQUOR_ROW_LIMB_B(base + 24) VELQUOR_ROW_LIMB_A(base + 32) VELQUOR_ROW_LIMB_B(base + 40) \
  VELQUOR_ROW_LIMB_A(base + 48) VELQUOR_ROW_LIMB_B(base + 56)

// Rows with no loop, of a length known when compiling (1 to 48: the limb
// counts of the 1024-, 1536-, 2048- and 3072-bit moduli, every shorter
// cross-product row of their squares, the 2^521 - 1 field's nine). The high halves
// alternate between hi0 and hi1, so the last one is in hi1 after an even
// count and in hi0 after an odd one.
#define VELQUOR_ROW_FIXED(limbs, last)                                       \
  __asm__ volatile("xorl %k[hi1], %k[hi1]\n\t" limbs                         \
                   "movl $0, %k[lo]\n\t"                                     \
                   "adcxq %[lo], %[" last "]\n\t"                            \
                   "adoxq %[lo], %[" last "]\n\t"                            \
                   : [lo] "=&r"(lo), [hi0] "=&r"(hi0), [hi1] "=&r"(hi1)          \
                   : [a] "r"(a), [t] "r"(t), "d"(b)                              \
                   : "cc", "memory")
// q whole blocks of eight limbs, then the first r limbs of the next block.
#define VELQUOR_ROW_BLOCKS0
#define VELQUOR_ROW_BLOCKS1 VELQUOR_ROW_LIMBS8(0)
#define VELQUOR_ROW_BLOCKS2 VELQUOR_ROW_BLOCKS1 VELQUOR_ROW_LIMBS8(64)
#define VELQUOR_ROW_BLOCKS3 VELQUOR_ROW_BLOCKS2 VELQUOR_ROW_LIMBS8(128)
#define VELQUOR_ROW_BLOCKS4 VELQUOR_ROW_BLOCKS3 VELQUOR_ROW_LIMBS8(192)
#define VELQUOR_ROW_BLOCKS5 VELQUOR_ROW_BLOCKS4 VELQUOR_ROW_LIMBS8(256)
#define VELQUOR_ROW_BLOCKS6 VELQUOR_ROW_BLOCKS5 VELQUOR_ROW_LIMBS8(320)
#define VELQUOR_ROW_PART0(base)
#define VELQUOR_ROW_PART1(base) VELQUOR_ROW_LIMB_A(base + 0)
#define VELQUOR_ROW_PART2(base) VELQUOR_ROW_PART1(base) VELQUOR_ROW_LIMB_B(base + 8)
#define VELQUOR_ROW_PART3(base) VELQUOR_ROW_PART2(base) VELQUOR_ROW_LIMB_A(base + 16)
#define VELQUOR_ROW_PART4(base) VELQUOR_ROW_PART3(base) VELQUOR_ROW_LIMB_B(base + 24)
#define VELQUOR_ROW_PART5(base) VELQUOR_ROW_PART4(base) VELQUOR_ROW_LIMB_A(base + 32)
#define VELQUOR_ROW_PART6(base) VELQUOR_ROW_PART5(base) VELQUOR_ROW_LIMB_B(base + 40)
#define VELQUOR_ROW_PART7(base) VELQUOR_ROW_PART6(base) VELQUOR_ROW_LIMB_A(base + 48)
#define VELQUOR_ROW_LAST0 "hi1"
#define VELQUOR_ROW_LAST1 "hi0"
#define VELQUOR_ROW_LAST2 "hi1"
#define VELQUOR_ROW_LAST3 "hi0"
#define VELQUOR_ROW_LAST4 "hi1"
#define VELQUOR_ROW_LAST5 "hi0"
#define VELQUOR_ROW_LAST6 "hi1"
#define VELQUOR_ROW_LAST7 "hi0"
#define VELQUOR_ROW_CASE(q, r)                                                                   \
  if constexpr (len == 8 * q + r) {                                                              \
    VELQUOR_ROW_FIXED(VELQUOR_ROW_BLOCKS##q VELQUOR_ROW_PART##r(64 * q), VELQUOR_ROW_LAST##r); \
  }
#define VELQUOR_ROW_CASES8(q) \
  VELQUOR_ROW_CASE(q, 1)      \
  VELQUOR_ROW_CASE(q, 2)      \
  VELQUOR_ROW_CASE(q, 3)      \
  VELQUOR_ROW_CASE(q, 4)      \
  VELQUOR_ROW_CASE(q, 5)      \
  VELQUOR_ROW_CASE(q, 6)      \
  VELQUOR_ROW_CASE(q, 7)

// t[0..len-1] += a[0..len-1] * b; returns the carry limb.
template <int len>
inline uint64_t AddMulRowFixedAdx(uint64_t* t, const uint64_t* a, uint64_t b) {
  static_assert(len >= 1 && len <= 48);
  uint64_t lo, hi0, hi1;
  VELQUOR_ROW_CASES8(0)
  VELQUOR_ROW_CASE(1, 0)
  VELQUOR_ROW_CASES8(1)
  VELQUOR_ROW_CASE(2, 0)
  VELQUOR_ROW_CASES8(2)
  VELQUOR_ROW_CASE(3, 0)
  VELQUOR_ROW_CASES8(3)
  VELQUOR_ROW_CASE(4, 0)
  VELQUOR_ROW_CASES8(4)
  VELQUOR_ROW_CASE(5, 0)
  VELQUOR_ROW_CASES8(5)
  VELQUOR_ROW_CASE(6, 0)
  return (len & 1) != 0 ? hi0 : hi1;
}

#undef VELQUOR_ROW_CASES8
#undef VELQUOR_ROW_CASE
#undef VELQUOR_ROW_FIXED
#undef VELQUOR_ROW_BLOCKS0
#undef VELQUOR_ROW_BLOCKS1
#undef VELQUOR_ROW_BLOCKS2
#undef VELQUOR_ROW_BLOCKS3
#undef VELQUOR_ROW_BLOCKS4
#undef VELQUOR_ROW_BLOCKS5
#undef VELQUOR_ROW_BLOCKS6
#undef VELQUOR_ROW_PART0
#undef VELQUOR_ROW_PART1
#undef VELQUOR_ROW_PART2
#undef VELQUOR_ROW_PART3
#undef VELQUOR_ROW_PART4
#undef VELQUOR_ROW_PART5
#undef VELQUOR_ROW_PART6
#undef VELQUOR_ROW_PART7
#undef VELQUOR_ROW_LAST0
#undef VELQUOR_ROW_LAST1
#undef VELQUOR_ROW_LAST2
#undef VELQUOR_ROW_LAST3
#undef VELQUOR_ROW_LAST4
#undef VELQUOR_ROW_LAST5
#undef VELQUOR_ROW_LAST6
#undef VELQUOR_ROW_LAST7
#undef VELQUOR_ROW_LIMB_A
#undef VELQUOR_ROW_LIMB_B
#undef VELQUOR_ROW_LIMBS8

// The unrolled rows, out of line: inlined into the general row they would
// make it too large to be inlined into the loops over rows of other lengths.
[[gnu::noinline]] inline uint64_t AddMulRowFixedSizeAdx(uint64_t* t, const uint64_t* a, uint64_t b, int n) {
  if (n == 48) return AddMulRowFixedAdx<48>(t, a, b);
  if (n == 32) return AddMulRowFixedAdx<32>(t, a, b);
  if (n == 24) return AddMulRowFixedAdx<24>(t, a, b);
  return AddMulRowFixedAdx<16>(t, a, b);
}

// z (2n limbs, the cross products x_i x_j, i < j) = 2 z + the squares x_i^2:
// the doubling along the carry chain (adcx), the squares along the overflow
// chain (adox), one limb pair a pass, counted down in rcx with lea and jrcxz
// so that neither flag is disturbed. Neither carries out of the top limb.
inline void DoubleAddSquaresAdx(const uint64_t* x, int n, uint64_t* z) {
  uint64_t lo, hi, z0, z1;
  uint64_t count = static_cast<uint64_t>(n);
  __asm__ volatile(
      "xorl %k[lo], %k[lo]\n\t"
      "1:\n\t"
      "jrcxz 2f\n\t"
      "movq (%[x]), %%rdx\n\t"
      "mulxq %%rdx, %[lo], %[hi]\n\t"
      "movq (%[z]), %[z0]\n\t"
      "movq 8(%[z]), %[z1]\n\t"
      "adcxq %[z0], %[z0]\n\t"
      "adcxq %[z1], %[z1]\n\t"
      "adoxq %[lo], %[z0]\n\t"
      "adoxq %[hi], %[z1]\n\t"
      "movq %[z0], (%[z])\n\t"
      "movq %[z1], 8(%[z])\n\t"
      "leaq 8(%[x]), %[x]\n\t"
      "leaq 16(%[z]), %[z]\n\t"
      "leaq -1(%[count]), %[count]\n\t"
      "jmp 1b\n\t"
      "2:\n\t"
      : [lo] "=&r"(lo), [hi] "=&r"(hi), [z0] "=&r"(z0), [z1] "=&r"(z1), [x] "+r"(x), [z] "+r"(z),
        [count] "+c"(count)
      :
      : "rdx", "cc", "memory");
}

// t[0..n-1] += a[0..n-1] * b for n >= 1; returns the carry limb. Rows of 16,
// 24 and 32 limbs take the unrolled form above; others run mulx with two carry
// chains (adcx for the high halves, adox for t), four limbs a pass and then
// the n % 4 left one at a time; both loops are counted down in rcx with lea
// and jrcxz so that neither chain's flag is disturbed between them.
inline uint64_t AddMulRowAdx(uint64_t* t, const uint64_t* a, uint64_t b, int n) {
  if (n == 48 || n == 32 || n == 24 || n == 16) return AddMulRowFixedSizeAdx(t, a, b, n);
  uint64_t carry, lo0, hi0, lo1, hi1;
  uint64_t count = static_cast<uint64_t>(n) >> 2;
  uint64_t rest = static_cast<uint64_t>(n) & 3;
  __asm__ volatile(
      "xorl %k[carry], %k[carry]\n\t"
      "1:\n\t"
      "jrcxz 3f\n\t"
      "mulxq (%[a]), %[lo0], %[hi0]\n\t"
      "adcxq %[carry], %[lo0]\n\t"
      "adoxq (%[t]), %[lo0]\n\t"
      "movq %[lo0], (%[t])\n\t"
      "mulxq 8(%[a]), %[lo1], %[hi1]\n\t"
      "adcxq %[hi0], %[lo1]\n\t"
      "adoxq 8(%[t]), %[lo1]\n\t"
      "movq %[lo1], 8(%[t])\n\t"
      "mulxq 16(%[a]), %[lo0], %[hi0]\n\t"
      "adcxq %[hi1], %[lo0]\n\t"
      "adoxq 16(%[t]), %[lo0]\n\t"
      "movq %[lo0], 16(%[t])\n\t"
      "mulxq 24(%[a]), %[lo1], %[carry]\n\t"
      "adcxq %[hi0], %[lo1]\n\t"
      "adoxq 24(%[t]), %[lo1]\n\t"
      "movq %[lo1], 24(%[t])\n\t"
      "leaq 32(%[a]), %[a]\n\t"
      "leaq 32(%[t]), %[t]\n\t"
      "leaq -1(%[count]), %[count]\n\t"
      "jmp 1b\n\t"
      "3:\n\t"
      "movq %[rest], %[count]\n\t"
      "4:\n\t"
      "jrcxz 2f\n\t"
      "mulxq (%[a]), %[lo0], %[hi0]\n\t"
      "adcxq %[carry], %[lo0]\n\t"
      "adoxq (%[t]), %[lo0]\n\t"
      "movq %[lo0], (%[t])\n\t"
      "movq %[hi0], %[carry]\n\t"
      "leaq 8(%[a]), %[a]\n\t"
      "leaq 8(%[t]), %[t]\n\t"
      "leaq -1(%[count]), %[count]\n\t"
      "jmp 4b\n\t"
      "2:\n\t"
      "movl $0, %k[lo0]\n\t"
      "adcxq %[lo0], %[carry]\n\t"
      "adoxq %[lo0], %[carry]\n\t"
      : [carry] "=&r"(carry), [lo0] "=&r"(lo0), [hi0] "=&r"(hi0), [lo1] "=&r"(lo1), [hi1] "=&r"(hi1),
        [a] "+r"(a), [t] "+r"(t), [count] "+c"(count)
      : "d"(b), [rest] "r"(rest)
      : "cc", "memory");
  return carry;
}

}  // namespace velquor::bigint_detail

#endif
