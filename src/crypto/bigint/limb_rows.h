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

// The rows of the common modulus sizes (1024, 1536 and 2048 bits) with no
// loop: eight limbs per block, `blocks` blocks, the carry limb returned.
#define VELQUOR_ROW_FIXED(limbs)                                               \
  __asm__ volatile("xorl %k[hi1], %k[hi1]\n\t" limbs                           \
                   "movl $0, %k[lo]\n\t"                                       \
                   "adcxq %[lo], %[hi1]\n\t"                                   \
                   "adoxq %[lo], %[hi1]\n\t"                                   \
                   : [lo] "=&r"(lo), [hi0] "=&r"(hi0), [hi1] "=&r"(hi1)          \
                   : [a] "r"(a), [t] "r"(t), "d"(b)                              \
                   : "cc", "memory")

template <int blocks>
inline uint64_t AddMulRowFixedAdx(uint64_t* t, const uint64_t* a, uint64_t b) {
  static_assert(blocks == 2 || blocks == 3 || blocks == 4);
  uint64_t lo, hi0, hi1;
  if constexpr (blocks == 2) {
    VELQUOR_ROW_FIXED(VELQUOR_ROW_LIMBS8(0) VELQUOR_ROW_LIMBS8(64));
  } else if constexpr (blocks == 3) {
    VELQUOR_ROW_FIXED(VELQUOR_ROW_LIMBS8(0) VELQUOR_ROW_LIMBS8(64) VELQUOR_ROW_LIMBS8(128));
  } else {
    VELQUOR_ROW_FIXED(VELQUOR_ROW_LIMBS8(0) VELQUOR_ROW_LIMBS8(64) VELQUOR_ROW_LIMBS8(128) VELQUOR_ROW_LIMBS8(192));
  }
  return hi1;
}

// Rows inlined, of a length known when compiling (1 to 16: the 2^521 - 1
// field's products and the cross products of its squares, and the 16-limb
// Montgomery kernels). The high halves alternate between hi0 and hi1, so the
// last one is in hi1 after an even count and in hi0 after an odd one.
#define VELQUOR_ROW_SHORT(limbs, last)                                       \
  __asm__ volatile("xorl %k[hi1], %k[hi1]\n\t" limbs                         \
                   "movl $0, %k[lo]\n\t"                                     \
                   "adcxq %[lo], %[" last "]\n\t"                            \
                   "adoxq %[lo], %[" last "]\n\t"                            \
                   : [lo] "=&r"(lo), [hi0] "=&r"(hi0), [hi1] "=&r"(hi1)          \
                   : [a] "r"(a), [t] "r"(t), "d"(b)                              \
                   : "cc", "memory")
// The first 1 to 7 limbs of a block of eight at byte offset `base`.
#define VELQUOR_ROW_PART1(base) VELQUOR_ROW_LIMB_A(base + 0)
#define VELQUOR_ROW_PART2(base) VELQUOR_ROW_PART1(base) VELQUOR_ROW_LIMB_B(base + 8)
#define VELQUOR_ROW_PART3(base) VELQUOR_ROW_PART2(base) VELQUOR_ROW_LIMB_A(base + 16)
#define VELQUOR_ROW_PART4(base) VELQUOR_ROW_PART3(base) VELQUOR_ROW_LIMB_B(base + 24)
#define VELQUOR_ROW_PART5(base) VELQUOR_ROW_PART4(base) VELQUOR_ROW_LIMB_A(base + 32)
#define VELQUOR_ROW_PART6(base) VELQUOR_ROW_PART5(base) VELQUOR_ROW_LIMB_B(base + 40)
#define VELQUOR_ROW_PART7(base) VELQUOR_ROW_PART6(base) VELQUOR_ROW_LIMB_A(base + 48)

template <int len>
inline uint64_t AddMulRowShortAdx(uint64_t* t, const uint64_t* a, uint64_t b) {
  static_assert(len >= 1 && len <= 16);
  uint64_t lo, hi0, hi1;
  if constexpr (len == 1) {
    VELQUOR_ROW_SHORT(VELQUOR_ROW_PART1(0), "hi0");
  } else if constexpr (len == 2) {
    VELQUOR_ROW_SHORT(VELQUOR_ROW_PART2(0), "hi1");
  } else if constexpr (len == 3) {
    VELQUOR_ROW_SHORT(VELQUOR_ROW_PART3(0), "hi0");
  } else if constexpr (len == 4) {
    VELQUOR_ROW_SHORT(VELQUOR_ROW_PART4(0), "hi1");
  } else if constexpr (len == 5) {
    VELQUOR_ROW_SHORT(VELQUOR_ROW_PART5(0), "hi0");
  } else if constexpr (len == 6) {
    VELQUOR_ROW_SHORT(VELQUOR_ROW_PART6(0), "hi1");
  } else if constexpr (len == 7) {
    VELQUOR_ROW_SHORT(VELQUOR_ROW_PART7(0), "hi0");
  } else if constexpr (len == 8) {
    VELQUOR_ROW_SHORT(VELQUOR_ROW_LIMBS8(0), "hi1");
  } else if constexpr (len == 9) {
    VELQUOR_ROW_SHORT(VELQUOR_ROW_LIMBS8(0) VELQUOR_ROW_PART1(64), "hi0");
  } else if constexpr (len == 10) {
    VELQUOR_ROW_SHORT(VELQUOR_ROW_LIMBS8(0) VELQUOR_ROW_PART2(64), "hi1");
  } else if constexpr (len == 11) {
    VELQUOR_ROW_SHORT(VELQUOR_ROW_LIMBS8(0) VELQUOR_ROW_PART3(64), "hi0");
  } else if constexpr (len == 12) {
    VELQUOR_ROW_SHORT(VELQUOR_ROW_LIMBS8(0) VELQUOR_ROW_PART4(64), "hi1");
  } else if constexpr (len == 13) {
    VELQUOR_ROW_SHORT(VELQUOR_ROW_LIMBS8(0) VELQUOR_ROW_PART5(64), "hi0");
  } else if constexpr (len == 14) {
    VELQUOR_ROW_SHORT(VELQUOR_ROW_LIMBS8(0) VELQUOR_ROW_PART6(64), "hi1");
  } else if constexpr (len == 15) {
    VELQUOR_ROW_SHORT(VELQUOR_ROW_LIMBS8(0) VELQUOR_ROW_PART7(64), "hi0");
  } else {
    VELQUOR_ROW_SHORT(VELQUOR_ROW_LIMBS8(0) VELQUOR_ROW_LIMBS8(64), "hi1");
  }
  return (len & 1) != 0 ? hi0 : hi1;
}

#undef VELQUOR_ROW_SHORT
#undef VELQUOR_ROW_PART1
#undef VELQUOR_ROW_PART2
#undef VELQUOR_ROW_PART3
#undef VELQUOR_ROW_PART4
#undef VELQUOR_ROW_PART5
#undef VELQUOR_ROW_PART6
#undef VELQUOR_ROW_PART7
#undef VELQUOR_ROW_FIXED
#undef VELQUOR_ROW_LIMB_A
#undef VELQUOR_ROW_LIMB_B
#undef VELQUOR_ROW_LIMBS8

// The unrolled rows, out of line: inlined into the general row they would
// make it too large to be inlined into the loops over rows of other lengths.
[[gnu::noinline]] inline uint64_t AddMulRowFixedSizeAdx(uint64_t* t, const uint64_t* a, uint64_t b, int n) {
  if (n == 32) return AddMulRowFixedAdx<4>(t, a, b);
  if (n == 24) return AddMulRowFixedAdx<3>(t, a, b);
  return AddMulRowFixedAdx<2>(t, a, b);
}

// t[0..n-1] += a[0..n-1] * b for n >= 1; returns the carry limb. Rows of 16,
// 24 and 32 limbs take the unrolled form above; others run mulx with two carry
// chains (adcx for the high halves, adox for t), four limbs a pass and then
// the n % 4 left one at a time; both loops are counted down in rcx with lea
// and jrcxz so that neither chain's flag is disturbed between them.
inline uint64_t AddMulRowAdx(uint64_t* t, const uint64_t* a, uint64_t b, int n) {
  if (n == 32 || n == 24 || n == 16) return AddMulRowFixedSizeAdx(t, a, b, n);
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
