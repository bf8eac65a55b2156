// Montgomery multiplication modulo any odd prime of four limbs with mulx and
// the two carry chains of adcx (carry flag) and adox (overflow flag), on
// x86-64 processors that have BMI2 and ADX; callers check
// HasCpuFeature(kCpuAdx | kCpuBmi2). It serves the 256-bit curves without a
// dedicated field and the arithmetic modulo a 256-bit group order (the
// signing nonce's inverse). Everything but the products comes from
// MontField<4>.
#pragma once

#include "crypto/ec/limb/limb_field.h"

#if defined(__x86_64__)
#define VELQUOR_EC_MONT4_ADX 1

namespace velquor::ec_limb {

// One round of the interleaved Montgomery product: x += a * bi, then x +=
// m * p for m = x0 * (-p^-1 mod 2^64), which clears x0. On entry x0..x4 hold
// the running value (below 2p) and x5 is 0; on exit the value is in x1..x5
// and x0 is 0, so the next round takes the limbs rotated by one.
#define VELQUOR_MONT4_ADX_ROUND(bi, x0, x1, x2, x3, x4, x5)                                                  \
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
      "imulq %[inv], %%rdx\n\t"                                                                             \
      "xorl %k[lo], %k[lo]\n\t"                                                                             \
      "mulxq 0(%[p]), %[lo], %[hi]\n\t"                                                                     \
      "adcxq %[lo], %[r0]\n\t"                                                                              \
      "adoxq %[hi], %[r1]\n\t"                                                                              \
      "mulxq 8(%[p]), %[lo], %[hi]\n\t"                                                                     \
      "adcxq %[lo], %[r1]\n\t"                                                                              \
      "adoxq %[hi], %[r2]\n\t"                                                                              \
      "mulxq 16(%[p]), %[lo], %[hi]\n\t"                                                                    \
      "adcxq %[lo], %[r2]\n\t"                                                                              \
      "adoxq %[hi], %[r3]\n\t"                                                                              \
      "mulxq 24(%[p]), %[lo], %[hi]\n\t"                                                                    \
      "adcxq %[lo], %[r3]\n\t"                                                                              \
      "adoxq %[hi], %[r4]\n\t"                                                                              \
      "movl $0, %k[lo]\n\t"                                                                                 \
      "adcxq %[lo], %[r4]\n\t"                                                                              \
      "adoxq %[lo], %[r5]\n\t"                                                                              \
      "adcxq %[lo], %[r5]\n\t"                                                                              \
      : [r0] "+&r"(x0), [r1] "+&r"(x1), [r2] "+&r"(x2), [r3] "+&r"(x3), [r4] "+&r"(x4), [r5] "+&r"(x5),    \
        [lo] "=&r"(lo), [hi] "=&r"(hi)                                                                      \
      : [a] "r"(a), [p] "r"(p), [b] "m"(bi), [inv] "m"(pInv), "m"(*reinterpret_cast<const u64(*)[4]>(a)),   \
        "m"(*reinterpret_cast<const u64(*)[4]>(p))                                                          \
      : "rdx", "cc")

// r = a * b * 2^-256 mod p for a, b below p; r may be a or b.
VELQUOR_EC_INLINE void MulMont4Adx(u64* r, const u64* a, const u64* b, const u64* p, u64 pInv) {
  u64 x0 = 0, x1 = 0, x2 = 0, x3 = 0, x4 = 0, x5 = 0, lo, hi;
  const u64 b0 = b[0], b1 = b[1], b2 = b[2], b3 = b[3];
  VELQUOR_MONT4_ADX_ROUND(b0, x0, x1, x2, x3, x4, x5);
  x0 = 0;
  VELQUOR_MONT4_ADX_ROUND(b1, x1, x2, x3, x4, x5, x0);
  x1 = 0;
  VELQUOR_MONT4_ADX_ROUND(b2, x2, x3, x4, x5, x0, x1);
  x2 = 0;
  VELQUOR_MONT4_ADX_ROUND(b3, x3, x4, x5, x0, x1, x2);
  // The value (below 2p) is x4, x5, x0, x1 with x2 above them.
  const u64 t[4] = {x4, x5, x0, x1};
  SelectReduced<4>(r, t, x2, p);
}

#undef VELQUOR_MONT4_ADX_ROUND

class MontField4Adx : public MontField<4> {
 public:
  explicit MontField4Adx(const MontConstants& c) : MontField<4>(c) {}

  VELQUOR_EC_INLINE void Mul(Elem& r, const Elem& a, const Elem& b) const {
    MulMont4Adx(r.v, a.v, b.v, Prime(), PInv());
  }
  VELQUOR_EC_INLINE void Sqr(Elem& r, const Elem& a) const { MulMont4Adx(r.v, a.v, a.v, Prime(), PInv()); }
  void ToField(Elem& r, const u64* x) const {
    Elem t;
    VELQUOR_EC_UNROLL for (int i = 0; i < 4; ++i) t.v[i] = x[i];
    Mul(r, t, RR());
  }
};

}  // namespace velquor::ec_limb

#endif  // __x86_64__
