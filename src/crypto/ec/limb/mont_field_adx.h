// Montgomery multiplication modulo any odd prime of four limbs with mulx and
// the two carry chains of adcx (carry flag) and adox (overflow flag), on
// x86-64 processors that have BMI2 and ADX; callers check
// HasCpuFeature(kCpuAdx | kCpuBmi2). It serves the 256-bit curves without a
// dedicated field and the arithmetic modulo a 256-bit group order (the
// signing nonce's inverse). Everything but the products comes from
// MontField<4>.
#pragma once

#include "crypto/ec/limb/limb_field.h"

// Unoptimised builds (the fuzz and thread-sanitizer builds) give every
// operand of these blocks its own register and run out of them; they
// take the portable field.
#if defined(__x86_64__) && defined(__OPTIMIZE__)
#define VELQUOR_EC_MONT4_ADX 1

namespace velquor::ec_limb {

// r = x - p when x (x0..x3, x4 above them; below 2p) >= p, else x: one
// subtraction of p and conditional moves on its borrow, no branch.
VELQUOR_EC_INLINE void SubtractOnce4(u64* r, u64 x0, u64 x1, u64 x2, u64 x3, u64 x4, const u64* p) {
  u64 s0, s1, s2, s3;
  __asm__(
      "movq %[x0], %[s0]\n\t"
      "movq %[x1], %[s1]\n\t"
      "movq %[x2], %[s2]\n\t"
      "movq %[x3], %[s3]\n\t"
      "subq 0(%[p]), %[s0]\n\t"
      "sbbq 8(%[p]), %[s1]\n\t"
      "sbbq 16(%[p]), %[s2]\n\t"
      "sbbq 24(%[p]), %[s3]\n\t"
      "sbbq $0, %[x4]\n\t"
      "cmovcq %[x0], %[s0]\n\t"
      "cmovcq %[x1], %[s1]\n\t"
      "cmovcq %[x2], %[s2]\n\t"
      "cmovcq %[x3], %[s3]\n\t"
      : [s0] "=&r"(s0), [s1] "=&r"(s1), [s2] "=&r"(s2), [s3] "=&r"(s3), [x4] "+&r"(x4)
      : [x0] "r"(x0), [x1] "r"(x1), [x2] "r"(x2), [x3] "r"(x3), [p] "r"(p),
        "m"(*reinterpret_cast<const u64(*)[4]>(p))
      : "cc");
  r[0] = s0;
  r[1] = s1;
  r[2] = s2;
  r[3] = s3;
}

// One round of the Montgomery reduction of a product's low half, on its own
// carry chains: x += m * p for m = x0 * (-p^-1 mod 2^64), which clears x0.
// On entry x0..x4 hold the running value and x5 is 0; on exit the value is
// in x1..x5 and x0 is 0, so the next round takes the limbs rotated by one.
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
#define VELQUOR_MONT4_ADX_REDUCE(x0, x1, x2, x3, x4, x5)                                                    \
  __asm__("movq %[r0], %%rdx\n\t"                                                                           \
          "imulq %[inv], %%rdx\n\t" VELQUOR_MONT4_ADX_CHAIN("p", "r0", "r1", "r2", "r3", "r4", "r5")        \
              VELQUOR_MONT4_ADX_OPERANDS(x0, x1, x2, x3, x4, x5)                                            \
          : [p] "r"(p), [inv] "m"(pInv), "m"(*reinterpret_cast<const u64(*)[4]>(p))                         \
          : "rdx", "cc")

// t (8 limbs) = a * b (4 limbs each): four rows of mulx, the first on plain
// carries, the others along the adcx (low halves) and adox (high halves)
// chains.
VELQUOR_EC_INLINE void MulProduct4Adx(u64* t, const u64* a, const u64* b) {
  u64 lo, hi, t1, t2, t3, t4, t5, t6, t7;
  // One row: t[i..i+4] += a * b[i], the running limbs in x0..x4 (x4 new).
#define VELQUOR_MUL4_ROW(off, x0, x1, x2, x3, x4)                                                        \
  "movq " #off "(%[b]), %%rdx\n\t"                                                                    \
  "xorl %k[" x4 "], %k[" x4 "]\n\t"                                                                   \
  "mulxq 0(%[a]), %[lo], %[hi]\n\t"                                                                   \
  "adcxq %[lo], %[" x0 "]\n\t"                                                                        \
  "adoxq %[hi], %[" x1 "]\n\t"                                                                        \
  "mulxq 8(%[a]), %[lo], %[hi]\n\t"                                                                   \
  "adcxq %[lo], %[" x1 "]\n\t"                                                                        \
  "adoxq %[hi], %[" x2 "]\n\t"                                                                        \
  "mulxq 16(%[a]), %[lo], %[hi]\n\t"                                                                  \
  "adcxq %[lo], %[" x2 "]\n\t"                                                                        \
  "adoxq %[hi], %[" x3 "]\n\t"                                                                        \
  "mulxq 24(%[a]), %[lo], %[hi]\n\t"                                                                  \
  "adcxq %[lo], %[" x3 "]\n\t"                                                                        \
  "adoxq %[hi], %[" x4 "]\n\t"                                                                        \
  "movl $0, %k[lo]\n\t"                                                                               \
  "adcxq %[lo], %[" x4 "]\n\t"
  __asm__(
      "movq 0(%[b]), %%rdx\n\t"
      "mulxq 0(%[a]), %[t0], %[t1]\n\t"
      "mulxq 8(%[a]), %[lo], %[t2]\n\t"
      "addq %[lo], %[t1]\n\t"
      "mulxq 16(%[a]), %[lo], %[t3]\n\t"
      "adcq %[lo], %[t2]\n\t"
      "mulxq 24(%[a]), %[lo], %[t4]\n\t"
      "adcq %[lo], %[t3]\n\t"
      "adcq $0, %[t4]\n\t" VELQUOR_MUL4_ROW(8, "t1", "t2", "t3", "t4", "t5")
          VELQUOR_MUL4_ROW(16, "t2", "t3", "t4", "t5", "t6") VELQUOR_MUL4_ROW(24, "t3", "t4", "t5", "t6", "t7")
      : [t0] "=&r"(t[0]), [t1] "=&r"(t1), [t2] "=&r"(t2), [t3] "=&r"(t3), [t4] "=&r"(t4), [t5] "=&r"(t5),
        [t6] "=&r"(t6), [t7] "=&r"(t7), [lo] "=&r"(lo), [hi] "=&r"(hi)
      : [a] "r"(a), [b] "r"(b), "m"(*reinterpret_cast<const u64(*)[4]>(a)),
        "m"(*reinterpret_cast<const u64(*)[4]>(b))
      : "rdx", "cc");
#undef VELQUOR_MUL4_ROW
  t[1] = t1;
  t[2] = t2;
  t[3] = t3;
  t[4] = t4;
  t[5] = t5;
  t[6] = t6;
  t[7] = t7;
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

// r = t * 2^-256 mod p for a product t (8 limbs) of two values below p:
// the reduction rounds over its low half alone, (t_lo + M p) / 2^256 <= p,
// plus its high half (below p), and one conditional subtraction of p.
VELQUOR_EC_INLINE void ReduceMont4Adx(u64* r, const u64* t, const u64* p, u64 pInv) {
  u64 x0 = t[0], x1 = t[1], x2 = t[2], x3 = t[3], x4 = 0, x5 = 0, lo, hi;
  VELQUOR_MONT4_ADX_REDUCE(x0, x1, x2, x3, x4, x5);
  x0 = 0;
  VELQUOR_MONT4_ADX_REDUCE(x1, x2, x3, x4, x5, x0);
  x1 = 0;
  VELQUOR_MONT4_ADX_REDUCE(x2, x3, x4, x5, x0, x1);
  x2 = 0;
  VELQUOR_MONT4_ADX_REDUCE(x3, x4, x5, x0, x1, x2);
  __asm__(
      "addq %[t4], %[v0]\n\t"
      "adcq %[t5], %[v1]\n\t"
      "adcq %[t6], %[v2]\n\t"
      "adcq %[t7], %[v3]\n\t"
      "adcq $0, %[v4]\n\t"
      : [v0] "+&r"(x4), [v1] "+&r"(x5), [v2] "+&r"(x0), [v3] "+&r"(x1), [v4] "+&r"(x2)
      : [t4] "rm"(t[4]), [t5] "rm"(t[5]), [t6] "rm"(t[6]), [t7] "rm"(t[7])
      : "cc");
  SubtractOnce4(r, x4, x5, x0, x1, x2, p);
}

// r = a * b * 2^-256 mod p for a, b below p; r may be a or b.
VELQUOR_EC_INLINE void MulMont4Adx(u64* r, const u64* a, const u64* b, const u64* p, u64 pInv) {
  u64 t[8];
  MulProduct4Adx(t, a, b);
  ReduceMont4Adx(r, t, p, pInv);
}

// r = a^2 * 2^-256 mod p.
VELQUOR_EC_INLINE void SqrMont4Adx(u64* r, const u64* a, const u64* p, u64 pInv) {
  u64 t[8];
  SqrProduct4Adx(t, a);
  ReduceMont4Adx(r, t, p, pInv);
}

#undef VELQUOR_MONT4_ADX_CHAIN
#undef VELQUOR_MONT4_ADX_OPERANDS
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

#endif  // __x86_64__ && __OPTIMIZE__
