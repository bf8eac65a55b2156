// The P-256 field, p = 2^256 - 2^224 + 2^192 + 2^96 - 1, in Montgomery form
// with R = 2^256. The prime's shape makes the reduction cheap: its low limb is
// 2^64 - 1, so the Montgomery factor of each step is the low limb itself
// (-p^-1 = 1 mod 2^64), and adding that multiple of p takes two products
// instead of four. P256FieldAdx does the same with mulx and the two carry
// chains of adcx/adox (callers check HasCpuFeature(kCpuAdx | kCpuBmi2)).
#pragma once

#include "crypto/ec/limb/limb_field.h"
#include "crypto/ec/limb/safegcd_invert.h"

namespace velquor::ec_limb {

namespace p256 {

inline constexpr u64 kPrime[4] = {0xffffffffffffffffULL, 0x00000000ffffffffULL, 0, 0xffffffff00000001ULL};
// R mod p and R^2 mod p.
inline constexpr u64 kOne[4] = {1, 0xffffffff00000000ULL, 0xffffffffffffffffULL, 0x00000000fffffffeULL};
inline constexpr u64 kRR[4] = {3, 0xfffffffbffffffffULL, 0xfffffffffffffffeULL, 0x00000004fffffffdULL};

// r = t * 2^-256 mod p for t (8 limbs, changed) below p * 2^256. Each step
// adds m * p for m = the lowest limb: p's low limb is 2^64 - 1, so that limb
// clears and m * 2^32 carries into the next two limbs; p's third limb is 0
// and its top limb takes one product.
VELQUOR_EC_INLINE void Reduce(u64* r, u64* t) {
  u64 top = 0;  // what carried to limb i + 4
  VELQUOR_EC_UNROLL for (int i = 0; i < 4; ++i) {
    const u64 m = t[i];
    const u128 high = static_cast<u128>(m) * kPrime[3];
    u64 c = AddCarry(t[i + 1], m << 32, 0, t[i + 1]);
    c = AddCarry(t[i + 2], m >> 32, c, t[i + 2]);
    c = AddCarry(t[i + 3], static_cast<u64>(high), c, t[i + 3]);
    c = AddCarry(t[i + 4], static_cast<u64>(high >> 64), c, t[i + 4]);
    top = c + AddCarry(t[i + 4], top, 0, t[i + 4]);
  }
  SelectReduced<4>(r, t + 4, top, kPrime);
}

}  // namespace p256

struct P256Reduction {
  static constexpr const u64* kPrime = p256::kPrime;
  VELQUOR_EC_INLINE static void Reduce(u64* r, u64* t) { p256::Reduce(r, t); }
};

class P256Field : public ReducedProductField<4, P256Reduction> {
 public:
  // Inversion takes P256Invert.
  static constexpr bool kHasInversionChain = true;

  void ToField(Elem& r, const u64* x) const {
    Elem t;
    VELQUOR_EC_UNROLL for (int i = 0; i < 4; ++i) t.v[i] = x[i];
    Mul(r, t, kRR);
  }
  void FromField(u64* out, const Elem& a) const {
    u64 t[8] = {a.v[0], a.v[1], a.v[2], a.v[3], 0, 0, 0, 0};
    p256::Reduce(out, t);
  }

  const Elem& One() const { return kOneElem; }
  // R^2 mod p, which takes canonical limbs to the field.
  static const Elem& RR() { return kRR; }

 protected:
  static constexpr Elem kRR = {{p256::kRR[0], p256::kRR[1], p256::kRR[2], p256::kRR[3]}};
  static constexpr Elem kOneElem = {{p256::kOne[0], p256::kOne[1], p256::kOne[2], p256::kOne[3]}};
};

// r = x^-1 (0 for x = 0), F P256Field or a faster variant of it. x holds
// a R: its safe-GCD inverse as an integer is a^-1 R^-1, and the Montgomery
// product with R^3 (RR * RR) makes it a^-1 R. Constant in time.
template <class F>
void P256Invert(const F& f, typename F::Elem& r, const typename F::Elem& x) {
  using Elem = typename F::Elem;
  static constexpr SafeGcdModulus kModulus = MakeSafeGcdModulus(p256::kPrime);
  Elem inverse, cube;
  SafeGcdInvert(inverse.v, x.v, p256::kPrime, kModulus);
  f.Mul(cube, F::RR(), F::RR());
  f.Mul(r, inverse, cube);
}

}  // namespace velquor::ec_limb
