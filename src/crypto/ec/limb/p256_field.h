// The P-256 field, p = 2^256 - 2^224 + 2^192 + 2^96 - 1, in Montgomery form
// with R = 2^256. The prime's shape makes the reduction cheap: its low limb is
// 2^64 - 1, so the Montgomery factor of each step is the low limb itself
// (-p^-1 = 1 mod 2^64), and adding that multiple of p takes two products
// instead of four. P256FieldAdx does the same with mulx and the two carry
// chains of adcx/adox (callers check HasCpuFeature(kCpuAdx | kCpuBmi2)).
#pragma once

#include "crypto/ec/limb/limb_field.h"

namespace velquor::ec_limb {

namespace p256 {

inline constexpr u64 kPrime[4] = {0xffffffffffffffffULL, 0x00000000ffffffffULL, 0, 0xffffffff00000001ULL};
// R mod p and R^2 mod p.
inline constexpr u64 kOne[4] = {1, 0xffffffff00000000ULL, 0xffffffffffffffffULL, 0x00000000fffffffeULL};
inline constexpr u64 kRR[4] = {3, 0xfffffffbffffffffULL, 0xfffffffffffffffeULL, 0x00000004fffffffdULL};

// r = t * 2^-256 mod p for t (8 limbs, changed) below p * 2^256.
inline void Reduce(u64* r, u64* t) {
  u64 carryHigh = 0;
  for (int i = 0; i < 4; ++i) {
    const u64 m = t[i];
    // t[i] + m * (2^64 - 1) = m * 2^64: the limb clears and m carries on.
    u128 c = static_cast<u128>(m) * kPrime[1] + t[i + 1] + m;
    t[i + 1] = static_cast<u64>(c);
    c >>= 64;
    c += t[i + 2];
    t[i + 2] = static_cast<u64>(c);
    c >>= 64;
    c += static_cast<u128>(m) * kPrime[3] + t[i + 3];
    t[i + 3] = static_cast<u64>(c);
    c >>= 64;
    c += static_cast<u128>(t[i + 4]) + carryHigh;
    t[i + 4] = static_cast<u64>(c);
    carryHigh = static_cast<u64>(c >> 64);
  }
  SelectReduced<4>(r, t + 4, carryHigh, kPrime);
}

}  // namespace p256

class P256Field {
 public:
  static constexpr int kLimbs = 4;
  using Elem = Fe<4>;

  void Mul(Elem& r, const Elem& a, const Elem& b) const {
    u64 t[8];
    MulProduct<4>(t, a.v, b.v);
    p256::Reduce(r.v, t);
  }
  void Sqr(Elem& r, const Elem& a) const {
    u64 t[8];
    SqrProduct<4>(t, a.v);
    p256::Reduce(r.v, t);
  }
  void Add(Elem& r, const Elem& a, const Elem& b) const { AddMod<4>(r.v, a.v, b.v, p256::kPrime); }
  void Sub(Elem& r, const Elem& a, const Elem& b) const { SubMod<4>(r.v, a.v, b.v, p256::kPrime); }

  void ToField(Elem& r, const u64* x) const {
    Elem t;
    for (int i = 0; i < 4; ++i) t.v[i] = x[i];
    Mul(r, t, kRR);
  }
  void FromField(u64* out, const Elem& a) const {
    u64 t[8] = {a.v[0], a.v[1], a.v[2], a.v[3], 0, 0, 0, 0};
    p256::Reduce(out, t);
  }

  const Elem& One() const { return kOneElem; }
  const u64* Prime() const { return p256::kPrime; }

 protected:
  static constexpr Elem kRR = {{p256::kRR[0], p256::kRR[1], p256::kRR[2], p256::kRR[3]}};
  static constexpr Elem kOneElem = {{p256::kOne[0], p256::kOne[1], p256::kOne[2], p256::kOne[3]}};
};

}  // namespace velquor::ec_limb
