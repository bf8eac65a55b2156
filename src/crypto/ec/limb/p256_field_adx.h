// The P-256 field in x86-64 assembly: the Montgomery multiplication with
// mulx and the two carry chains of adcx (carry flag) and adox (overflow
// flag), on processors that have BMI2 and ADX (callers check
// HasCpuFeature(kCpuAdx | kCpuBmi2)), and the additions, subtractions and
// halving in single carry chains, each ending in one conditional correction
// by moves on the borrow (cmov), never a branch. Conversions and constants
// come from P256Field.
#pragma once

#include "crypto/ec/limb/mont_field_adx.h"
#include "crypto/ec/limb/p256_field.h"

// Unoptimised builds (the fuzz and thread-sanitizer builds) give every
// operand of these blocks its own register and run out of them; they
// take the portable field.
#if defined(__x86_64__) && defined(__OPTIMIZE__)
#define VELQUOR_EC_P256_ADX 1

namespace velquor::ec_limb {

namespace p256 {

// One step of the reduction of a product's low half, in a window of four
// limbs (a lowest): a += m * p for m = a, which clears a; the three limbs
// above take m * 2^96 and m * p3 * 2^192, and a takes the top limb (the sum
// over 2^64 is below 2^256, so nothing carries out of it).
#define VELQUOR_P256_REDUCE_STEP(a, b, c, d)   \
  "movq %[" a "], %%rdx\n\t"                  \
  "mulxq %[p3], %[lo], %[hi]\n\t"             \
  "shlq $32, %%rdx\n\t"                       \
  "shrq $32, %[" a "]\n\t"                    \
  "addq %%rdx, %[" b "]\n\t"                  \
  "adcq %[" a "], %[" c "]\n\t"               \
  "adcq %[lo], %[" d "]\n\t"                  \
  "adcq $0, %[hi]\n\t"                        \
  "movq %[hi], %[" a "]\n\t"

// r = t * 2^-256 mod p for a product t (8 limbs) of two values below p:
// four reduction steps over its low half ((t_lo + M p) / 2^256, below
// 2^256), its high half added (the sum is below 2p) and one subtraction of p.
VELQUOR_EC_INLINE void ReduceAdx(u64* r, const u64* t) {
  u64 x0 = t[0], x1 = t[1], x2 = t[2], x3 = t[3], x4 = 0, lo, hi;
  __asm__(VELQUOR_P256_REDUCE_STEP("x0", "x1", "x2", "x3") VELQUOR_P256_REDUCE_STEP("x1", "x2", "x3", "x0")
              VELQUOR_P256_REDUCE_STEP("x2", "x3", "x0", "x1") VELQUOR_P256_REDUCE_STEP("x3", "x0", "x1", "x2")
          "addq %[t4], %[x0]\n\t"
          "adcq %[t5], %[x1]\n\t"
          "adcq %[t6], %[x2]\n\t"
          "adcq %[t7], %[x3]\n\t"
          "adcq $0, %[x4]\n\t"
          : [x0] "+&r"(x0), [x1] "+&r"(x1), [x2] "+&r"(x2), [x3] "+&r"(x3), [x4] "+&r"(x4), [lo] "=&r"(lo),
            [hi] "=&r"(hi)
          : [t4] "rm"(t[4]), [t5] "rm"(t[5]), [t6] "rm"(t[6]), [t7] "rm"(t[7]), [p3] "m"(kPrime[3])
          : "rdx", "cc");
  SubtractOnce4(r, x0, x1, x2, x3, x4, kPrime);
}

// r = a^2 * 2^-256 mod p.
VELQUOR_EC_INLINE void SqrMontAdx(u64* r, const u64* a) {
  u64 t[8];
  SqrProduct4Adx(t, a);
  ReduceAdx(r, t);
}

// r = a * b * 2^-256 mod p, the product first, then its reduction (fewer
// instructions and a shorter dependency chain than interleaving the two);
// r may be a or b.
VELQUOR_EC_INLINE void MulMontAdx(u64* r, const u64* a, const u64* b) {
  u64 t[8];
  MulProduct4Adx(t, a, b);
  ReduceAdx(r, t);
}

#undef VELQUOR_P256_REDUCE_STEP

// r = a + b mod p: the sum in five limbs, then one subtraction of p.
VELQUOR_EC_INLINE void AddAdx(u64* r, const u64* a, const u64* b) {
  u64 x0 = a[0], x1 = a[1], x2 = a[2], x3 = a[3], x4;
  __asm__(
      "xorl %k[x4], %k[x4]\n\t"
      "addq 0(%[b]), %[x0]\n\t"
      "adcq 8(%[b]), %[x1]\n\t"
      "adcq 16(%[b]), %[x2]\n\t"
      "adcq 24(%[b]), %[x3]\n\t"
      "adcq $0, %[x4]\n\t"
      : [x0] "+&r"(x0), [x1] "+&r"(x1), [x2] "+&r"(x2), [x3] "+&r"(x3), [x4] "=&r"(x4)
      : [b] "r"(b), "m"(*reinterpret_cast<const u64(*)[4]>(b))
      : "cc");
  SubtractOnce4(r, x0, x1, x2, x3, x4, kPrime);
}

// r = a - b mod p: the difference, then p added under the borrow's mask (m
// all ones or zero: p's limbs are m, m >> 32, 0 and (m << 32) - m).
VELQUOR_EC_INLINE void SubAdx(u64* r, const u64* a, const u64* b) {
  u64 x0 = a[0], x1 = a[1], x2 = a[2], x3 = a[3], m, m1, m3;
  __asm__(
      "subq 0(%[b]), %[x0]\n\t"
      "sbbq 8(%[b]), %[x1]\n\t"
      "sbbq 16(%[b]), %[x2]\n\t"
      "sbbq 24(%[b]), %[x3]\n\t"
      "sbbq %[m], %[m]\n\t"
      "movq %[m], %[m1]\n\t"
      "shrq $32, %[m1]\n\t"
      "movq %[m], %[m3]\n\t"
      "shlq $32, %[m3]\n\t"
      "subq %[m], %[m3]\n\t"
      "addq %[m], %[x0]\n\t"
      "adcq %[m1], %[x1]\n\t"
      "adcq $0, %[x2]\n\t"
      "adcq %[m3], %[x3]\n\t"
      : [x0] "+&r"(x0), [x1] "+&r"(x1), [x2] "+&r"(x2), [x3] "+&r"(x3), [m] "=&r"(m), [m1] "=&r"(m1),
        [m3] "=&r"(m3)
      : [b] "r"(b), "m"(*reinterpret_cast<const u64(*)[4]>(b))
      : "cc");
  r[0] = x0;
  r[1] = x1;
  r[2] = x2;
  r[3] = x3;
}

// r = a / 2 mod p: p added under the mask of a's low bit (the sum is even),
// then the 257-bit sum shifted down one bit.
VELQUOR_EC_INLINE void HalfAdx(u64* r, const u64* a) {
  u64 x0 = a[0], x1 = a[1], x2 = a[2], x3 = a[3], x4, m, m1, m3;
  __asm__(
      "movq %[x0], %[m]\n\t"
      "andq $1, %[m]\n\t"
      "negq %[m]\n\t"
      "movq %[m], %[m1]\n\t"
      "shrq $32, %[m1]\n\t"
      "movq %[m], %[m3]\n\t"
      "shlq $32, %[m3]\n\t"
      "subq %[m], %[m3]\n\t"
      "xorl %k[x4], %k[x4]\n\t"
      "addq %[m], %[x0]\n\t"
      "adcq %[m1], %[x1]\n\t"
      "adcq $0, %[x2]\n\t"
      "adcq %[m3], %[x3]\n\t"
      "adcq $0, %[x4]\n\t"
      "shrdq $1, %[x1], %[x0]\n\t"
      "shrdq $1, %[x2], %[x1]\n\t"
      "shrdq $1, %[x3], %[x2]\n\t"
      "shrdq $1, %[x4], %[x3]\n\t"
      : [x0] "+&r"(x0), [x1] "+&r"(x1), [x2] "+&r"(x2), [x3] "+&r"(x3), [x4] "=&r"(x4), [m] "=&r"(m),
        [m1] "=&r"(m1), [m3] "=&r"(m3)
      :
      : "cc");
  r[0] = x0;
  r[1] = x1;
  r[2] = x2;
  r[3] = x3;
}

}  // namespace p256

class P256FieldAdx : public P256Field {
 public:
  VELQUOR_EC_INLINE void Mul(Elem& r, const Elem& a, const Elem& b) const { p256::MulMontAdx(r.v, a.v, b.v); }
  VELQUOR_EC_INLINE void Sqr(Elem& r, const Elem& a) const { p256::SqrMontAdx(r.v, a.v); }
  VELQUOR_EC_INLINE void Add(Elem& r, const Elem& a, const Elem& b) const { p256::AddAdx(r.v, a.v, b.v); }
  VELQUOR_EC_INLINE void Sub(Elem& r, const Elem& a, const Elem& b) const { p256::SubAdx(r.v, a.v, b.v); }
  VELQUOR_EC_INLINE void Half(Elem& r, const Elem& a) const { p256::HalfAdx(r.v, a.v); }
  void ToField(Elem& r, const u64* x) const {
    Elem t;
    for (int i = 0; i < 4; ++i) t.v[i] = x[i];
    Mul(r, t, kRR);
  }
};

}  // namespace velquor::ec_limb

#endif  // __x86_64__ && __OPTIMIZE__
