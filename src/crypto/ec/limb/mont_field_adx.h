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

// The two halves of one round of the interleaved Montgomery product, each
// its own carry chains: x += a * bi, then x += m * p for m = x0 * (-p^-1 mod
// 2^64), which clears x0. On entry x0..x4 hold the running value (below 2p)
// and x5 is 0; on exit the value is in x1..x5 and x0 is 0, so the next round
// takes the limbs rotated by one.
#define VELQUOR_MONT4_ADX_CHAIN(src, x0, x1, x2, x3, x4, x5)                                                \
  "xorl %k[lo], %k[lo]\n\t"                                                                                 \
  "mulxq 0(%[" src "]), %[lo], %[hi]\n\t"                                                                   \
  "adcxq %[lo], %[" x0 "]\n\t"                                                                              \
  "adoxq %[hi], %[" x1 "]\n\t"                                                                              \
  "mulxq 8(%[" src "]), %[lo], %[hi]\n\t"                                                                   \
  "adcxq %[lo], %[" x1 "]\n\t"                                                                              \
  "adoxq %[hi], %[" x2 "]\n\t"                                                                              \
  "mulxq 16(%[" src "]), %[lo], %[hi]\n\t"                                                                  \
  "adcxq %[lo], %[" x2 "]\n\t"                                                                              \
  "adoxq %[hi], %[" x3 "]\n\t"                                                                              \
  "mulxq 24(%[" src "]), %[lo], %[hi]\n\t"                                                                  \
  "adcxq %[lo], %[" x3 "]\n\t"                                                                              \
  "adoxq %[hi], %[" x4 "]\n\t"                                                                              \
  "movl $0, %k[lo]\n\t"                                                                                     \
  "adcxq %[lo], %[" x4 "]\n\t"                                                                              \
  "adoxq %[lo], %[" x5 "]\n\t"                                                                              \
  "adcxq %[lo], %[" x5 "]\n\t"
#define VELQUOR_MONT4_ADX_OPERANDS(x0, x1, x2, x3, x4, x5)                                                  \
  : [r0] "+&r"(x0), [r1] "+&r"(x1), [r2] "+&r"(x2), [r3] "+&r"(x3), [r4] "+&r"(x4), [r5] "+&r"(x5),        \
    [lo] "=&r"(lo), [hi] "=&r"(hi)
#define VELQUOR_MONT4_ADX_ADDMUL(bi, x0, x1, x2, x3, x4, x5)                                                \
  __asm__("movq %[b], %%rdx\n\t" VELQUOR_MONT4_ADX_CHAIN("a", "r0", "r1", "r2", "r3", "r4", "r5")          \
              VELQUOR_MONT4_ADX_OPERANDS(x0, x1, x2, x3, x4, x5)                                            \
          : [a] "r"(a), [b] "m"(bi), "m"(*reinterpret_cast<const u64(*)[4]>(a))                             \
          : "rdx", "cc")
#define VELQUOR_MONT4_ADX_REDUCE(x0, x1, x2, x3, x4, x5)                                                    \
  __asm__("movq %[r0], %%rdx\n\t"                                                                           \
          "imulq %[inv], %%rdx\n\t" VELQUOR_MONT4_ADX_CHAIN("p", "r0", "r1", "r2", "r3", "r4", "r5")        \
              VELQUOR_MONT4_ADX_OPERANDS(x0, x1, x2, x3, x4, x5)                                            \
          : [p] "r"(p), [inv] "m"(pInv), "m"(*reinterpret_cast<const u64(*)[4]>(p))                         \
          : "rdx", "cc")

// r = a * b * 2^-256 mod p for a, b below p; r may be a or b.
VELQUOR_EC_INLINE void MulMont4Adx(u64* r, const u64* a, const u64* b, const u64* p, u64 pInv) {
  u64 x0 = 0, x1 = 0, x2 = 0, x3 = 0, x4 = 0, x5 = 0, lo, hi;
  const u64 b0 = b[0], b1 = b[1], b2 = b[2], b3 = b[3];
  VELQUOR_MONT4_ADX_ADDMUL(b0, x0, x1, x2, x3, x4, x5);
  VELQUOR_MONT4_ADX_REDUCE(x0, x1, x2, x3, x4, x5);
  x0 = 0;
  VELQUOR_MONT4_ADX_ADDMUL(b1, x1, x2, x3, x4, x5, x0);
  VELQUOR_MONT4_ADX_REDUCE(x1, x2, x3, x4, x5, x0);
  x1 = 0;
  VELQUOR_MONT4_ADX_ADDMUL(b2, x2, x3, x4, x5, x0, x1);
  VELQUOR_MONT4_ADX_REDUCE(x2, x3, x4, x5, x0, x1);
  x2 = 0;
  VELQUOR_MONT4_ADX_ADDMUL(b3, x3, x4, x5, x0, x1, x2);
  VELQUOR_MONT4_ADX_REDUCE(x3, x4, x5, x0, x1, x2);
  // The value (below 2p) is x4, x5, x0, x1 with x2 above them.
  const u64 t[4] = {x4, x5, x0, x1};
  SelectReduced<4>(r, t, x2, p);
}

// t (8 limbs) = a^2 (4 limbs): the six cross products once (mulx with plain
// carries), doubled along the adcx chain, the four squares added along the
// adox chain.
VELQUOR_EC_INLINE void SqrProduct4Adx(u64* t, const u64* a) {
  u64 lo, hi;
  __asm__(
      "movq 0(%[a]), %%rdx\n\t"
      "mulxq 8(%[a]), %[t1], %[t2]\n\t"
      "mulxq 16(%[a]), %[lo], %[t3]\n\t"
      "addq %[lo], %[t2]\n\t"
      "mulxq 24(%[a]), %[lo], %[t4]\n\t"
      "adcq %[lo], %[t3]\n\t"
      "adcq $0, %[t4]\n\t"
      "movq 8(%[a]), %%rdx\n\t"
      "mulxq 24(%[a]), %[lo], %[t5]\n\t"
      "addq %[lo], %[t4]\n\t"
      "adcq $0, %[t5]\n\t"
      "mulxq 16(%[a]), %[lo], %[hi]\n\t"
      "addq %[lo], %[t3]\n\t"
      "adcq %[hi], %[t4]\n\t"
      "adcq $0, %[t5]\n\t"
      "movq 16(%[a]), %%rdx\n\t"
      "mulxq 24(%[a]), %[lo], %[t6]\n\t"
      "addq %[lo], %[t5]\n\t"
      "adcq $0, %[t6]\n\t"
      "xorl %k[t7], %k[t7]\n\t"
      "adcxq %[t1], %[t1]\n\t"
      "adcxq %[t2], %[t2]\n\t"
      "adcxq %[t3], %[t3]\n\t"
      "adcxq %[t4], %[t4]\n\t"
      "adcxq %[t5], %[t5]\n\t"
      "adcxq %[t6], %[t6]\n\t"
      "adcxq %[t7], %[t7]\n\t"
      "movq 0(%[a]), %%rdx\n\t"
      "mulxq %%rdx, %[t0], %[hi]\n\t"
      "adoxq %[hi], %[t1]\n\t"
      "movq 8(%[a]), %%rdx\n\t"
      "mulxq %%rdx, %[lo], %[hi]\n\t"
      "adoxq %[lo], %[t2]\n\t"
      "adoxq %[hi], %[t3]\n\t"
      "movq 16(%[a]), %%rdx\n\t"
      "mulxq %%rdx, %[lo], %[hi]\n\t"
      "adoxq %[lo], %[t4]\n\t"
      "adoxq %[hi], %[t5]\n\t"
      "movq 24(%[a]), %%rdx\n\t"
      "mulxq %%rdx, %[lo], %[hi]\n\t"
      "adoxq %[lo], %[t6]\n\t"
      "adoxq %[hi], %[t7]\n\t"
      : [t0] "=&r"(t[0]), [t1] "=&r"(t[1]), [t2] "=&r"(t[2]), [t3] "=&r"(t[3]), [t4] "=&r"(t[4]),
        [t5] "=&r"(t[5]), [t6] "=&r"(t[6]), [t7] "=&r"(t[7]), [lo] "=&r"(lo), [hi] "=&r"(hi)
      : [a] "r"(a), "m"(*reinterpret_cast<const u64(*)[4]>(a))
      : "rdx", "cc");
}

// r = a^2 * 2^-256 mod p: the square, then the reduction rounds over its low
// half alone, (t_lo + M p) / 2^256 <= p, plus its high half (below p).
VELQUOR_EC_INLINE void SqrMont4Adx(u64* r, const u64* a, const u64* p, u64 pInv) {
  u64 t[8];
  SqrProduct4Adx(t, a);
  u64 x0 = t[0], x1 = t[1], x2 = t[2], x3 = t[3], x4 = 0, x5 = 0, lo, hi;
  VELQUOR_MONT4_ADX_REDUCE(x0, x1, x2, x3, x4, x5);
  x0 = 0;
  VELQUOR_MONT4_ADX_REDUCE(x1, x2, x3, x4, x5, x0);
  x1 = 0;
  VELQUOR_MONT4_ADX_REDUCE(x2, x3, x4, x5, x0, x1);
  x2 = 0;
  VELQUOR_MONT4_ADX_REDUCE(x3, x4, x5, x0, x1, x2);
  u64 s[4];
  u64 c = AddCarry(x4, t[4], 0, s[0]);
  c = AddCarry(x5, t[5], c, s[1]);
  c = AddCarry(x0, t[6], c, s[2]);
  c = AddCarry(x1, t[7], c, s[3]);
  SelectReduced<4>(r, s, x2 + c, p);
}

#undef VELQUOR_MONT4_ADX_CHAIN
#undef VELQUOR_MONT4_ADX_OPERANDS
#undef VELQUOR_MONT4_ADX_ADDMUL
#undef VELQUOR_MONT4_ADX_REDUCE

class MontField4Adx : public MontField<4> {
 public:
  explicit MontField4Adx(const MontConstants& c) : MontField<4>(c) {}

  VELQUOR_EC_INLINE void Mul(Elem& r, const Elem& a, const Elem& b) const {
    MulMont4Adx(r.v, a.v, b.v, Prime(), PInv());
  }
  VELQUOR_EC_INLINE void Sqr(Elem& r, const Elem& a) const { SqrMont4Adx(r.v, a.v, Prime(), PInv()); }
  void ToField(Elem& r, const u64* x) const {
    Elem t;
    VELQUOR_EC_UNROLL for (int i = 0; i < 4; ++i) t.v[i] = x[i];
    Mul(r, t, RR());
  }
};

}  // namespace velquor::ec_limb

#endif  // __x86_64__
