// The P-256 field's Montgomery multiplication with mulx and the two carry
// chains of adcx (carry flag) and adox (overflow flag), on x86-64 processors
// that have BMI2 and ADX; callers check HasCpuFeature(kCpuAdx | kCpuBmi2).
// Everything but the products comes from P256Field.
#pragma once

#include "crypto/ec/limb/mont_field_adx.h"
#include "crypto/ec/limb/p256_field.h"

#if defined(__x86_64__)
#define VELQUOR_EC_P256_ADX 1

namespace velquor::ec_limb {

namespace p256 {

// One round of the interleaved Montgomery product: x += a * bi, then x +=
// m * p for m = x0 and the whole shifted down one limb. On entry x0..x4 hold
// the running value (at most 2p) and x5 is 0; on exit the value is in x1..x5
// and x0 is 0, so the next round takes the limbs rotated by one. m * p is
// m * 2^256 - m * 2^224 + m * 2^192 + m * 2^96 - m: x0 clears, m * 2^32 goes
// to x1 and x2, m * (2^64 - 2^32 + 1) to x3 and x4.
#define VELQUOR_P256_ADX_ROUND(bi, x0, x1, x2, x3, x4, x5)                                                  \
  __asm__(                                                                                                  \
      "movq %[b], %%rdx\n\t"                                                                                \
      "xorl %k[lo], %k[lo]\n\t"                                                                             \
      "mulxq 0(%[a]), %[lo], %[hi]\n\t"                                                                     \
      "adcxq %[lo], %[r0]\n\t"                                                                              \
      "adoxq %[hi], %[r1]\n\t"                                                                              \
      "mulxq 8(%[a]), %[lo], %[hi]\n\t"                                                                     \
      "adcxq %[lo], %[r1]\n\t"                                                                              \
      "adoxq %[hi], %[r2]\n\t"                                                                              \
      "mulxq 16(%[a]), %[lo], %[hi]\n\t"                                                                    \
      "adcxq %[lo], %[r2]\n\t"                                                                              \
      "adoxq %[hi], %[r3]\n\t"                                                                              \
      "mulxq 24(%[a]), %[lo], %[hi]\n\t"                                                                    \
      "adcxq %[lo], %[r3]\n\t"                                                                              \
      "adoxq %[hi], %[r4]\n\t"                                                                              \
      "movl $0, %k[lo]\n\t"                                                                                 \
      "adcxq %[lo], %[r4]\n\t"                                                                              \
      "adoxq %[lo], %[r5]\n\t"                                                                              \
      "adcxq %[lo], %[r5]\n\t"                                                                              \
      "movq %[r0], %%rdx\n\t"                                                                               \
      "mulxq %[p3], %[lo], %[hi]\n\t"                                                                       \
      "shlq $32, %%rdx\n\t"                                                                                 \
      "shrq $32, %[r0]\n\t"                                                                                 \
      "addq %%rdx, %[r1]\n\t"                                                                               \
      "adcq %[r0], %[r2]\n\t"                                                                               \
      "adcq %[lo], %[r3]\n\t"                                                                               \
      "adcq %[hi], %[r4]\n\t"                                                                               \
      "adcq $0, %[r5]\n\t"                                                                                  \
      "xorl %k[r0], %k[r0]\n\t"                                                                             \
      : [r0] "+&r"(x0), [r1] "+&r"(x1), [r2] "+&r"(x2), [r3] "+&r"(x3), [r4] "+&r"(x4), [r5] "+&r"(x5),    \
        [lo] "=&r"(lo), [hi] "=&r"(hi)                                                                      \
      : [a] "r"(a), [b] "m"(bi), [p3] "m"(kPrime[3]), "m"(*reinterpret_cast<const u64(*)[4]>(a))            \
      : "rdx", "cc")

// r = a * b * 2^-256 mod p; r may be a or b.
VELQUOR_EC_INLINE void MulMontAdx(u64* r, const u64* a, const u64* b) {
  u64 x0 = 0, x1 = 0, x2 = 0, x3 = 0, x4 = 0, x5 = 0, lo, hi;
  const u64 b0 = b[0], b1 = b[1], b2 = b[2], b3 = b[3];
  VELQUOR_P256_ADX_ROUND(b0, x0, x1, x2, x3, x4, x5);
  VELQUOR_P256_ADX_ROUND(b1, x1, x2, x3, x4, x5, x0);
  VELQUOR_P256_ADX_ROUND(b2, x2, x3, x4, x5, x0, x1);
  VELQUOR_P256_ADX_ROUND(b3, x3, x4, x5, x0, x1, x2);
  // The value (below 2p) is x4, x5, x0, x1 with x2 above them.
  const u64 t[4] = {x4, x5, x0, x1};
  SelectReduced<4>(r, t, x2, kPrime);
}

#undef VELQUOR_P256_ADX_ROUND

// r = a^2 * 2^-256 mod p: the square of SqrProduct4Adx, then the reduction
// of P256Field.
VELQUOR_EC_INLINE void SqrMontAdx(u64* r, const u64* a) {
  u64 t[8];
  SqrProduct4Adx(t, a);
  Reduce(r, t);
}

}  // namespace p256

class P256FieldAdx : public P256Field {
 public:
  VELQUOR_EC_INLINE void Mul(Elem& r, const Elem& a, const Elem& b) const { p256::MulMontAdx(r.v, a.v, b.v); }
  VELQUOR_EC_INLINE void Sqr(Elem& r, const Elem& a) const { p256::SqrMontAdx(r.v, a.v); }
  void ToField(Elem& r, const u64* x) const {
    Elem t;
    for (int i = 0; i < 4; ++i) t.v[i] = x[i];
    Mul(r, t, kRR);
  }
};

}  // namespace velquor::ec_limb

#endif  // __x86_64__
