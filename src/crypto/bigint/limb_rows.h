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

// t[0..n-1] += a[0..n-1] * b for n >= 1; returns the carry limb. mulx with two carry
// chains (adcx for the high halves, adox for t), the loop counted down in
// rcx with lea and jrcxz so that neither chain's flag is disturbed.
inline uint64_t AddMulRowAdx(uint64_t* t, const uint64_t* a, uint64_t b, int n) {
  uint64_t carry, lo, hi;
  uint64_t count = static_cast<uint64_t>(n);
  __asm__ volatile(
      "xorl %k[carry], %k[carry]\n\t"
      "1:\n\t"
      "mulxq (%[a]), %[lo], %[hi]\n\t"
      "adcxq %[carry], %[lo]\n\t"
      "adoxq (%[t]), %[lo]\n\t"
      "movq %[lo], (%[t])\n\t"
      "movq %[hi], %[carry]\n\t"
      "leaq 8(%[a]), %[a]\n\t"
      "leaq 8(%[t]), %[t]\n\t"
      "leaq -1(%[count]), %[count]\n\t"
      "jrcxz 2f\n\t"
      "jmp 1b\n\t"
      "2:\n\t"
      "movl $0, %k[lo]\n\t"
      "adcxq %[lo], %[carry]\n\t"
      "adoxq %[lo], %[carry]\n\t"
      : [carry] "=&r"(carry), [lo] "=&r"(lo), [hi] "=&r"(hi), [a] "+r"(a), [t] "+r"(t), [count] "+c"(count)
      : "d"(b)
      : "cc", "memory");
  return carry;
}

}  // namespace velquor::bigint_detail

#endif
