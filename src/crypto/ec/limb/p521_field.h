// The P-521 field, p = 2^521 - 1, on nine limbs in plain (not Montgomery)
// form: a product is reduced by adding its bits above 2^521 to its low 521
// bits, twice, and one masked subtraction of p.
#pragma once

#include "crypto/ec/limb/limb_field.h"

namespace velquor::ec_limb {

namespace p521 {

inline constexpr u64 kPrime[9] = {~0ULL, ~0ULL, ~0ULL, ~0ULL, ~0ULL, ~0ULL, ~0ULL, ~0ULL, 0x1ff};

// r = t mod p for t (18 limbs) below 2^1042.
VELQUOR_EC_INLINE void Reduce(u64* r, u64* t) {
  u64 s[9];
  u128 c = 0;
  VELQUOR_EC_UNROLL for (int i = 0; i < 9; ++i) {
    const u64 low = i < 8 ? t[i] : (t[8] & 0x1ff);
    const u64 high = (t[8 + i] >> 9) | (t[9 + i] << 55);
    c += static_cast<u128>(low) + high;
    s[i] = static_cast<u64>(c);
    c >>= 64;
  }
  // s < 2^522: fold its bit 521 back in once more, leaving s <= 2^521.
  u64 fold = s[8] >> 9;
  s[8] &= 0x1ff;
  VELQUOR_EC_UNROLL for (int i = 0; i < 9; ++i) {
    const u128 d = static_cast<u128>(s[i]) + fold;
    s[i] = static_cast<u64>(d);
    fold = static_cast<u64>(d >> 64);
  }
  SelectReduced<9>(r, s, 0, kPrime);
}

}  // namespace p521

struct P521Reduction {
  static constexpr const u64* kPrime = p521::kPrime;
  VELQUOR_EC_INLINE static void Reduce(u64* r, u64* t) { p521::Reduce(r, t); }
};

class P521Field : public ReducedProductField<9, P521Reduction> {
 public:
  void ToField(Elem& r, const u64* x) const {
    VELQUOR_EC_UNROLL for (int i = 0; i < 9; ++i) r.v[i] = x[i];
  }
  void FromField(u64* out, const Elem& a) const {
    VELQUOR_EC_UNROLL for (int i = 0; i < 9; ++i) out[i] = a.v[i];
  }

  const Elem& One() const { return kOneElem; }

 private:
  static constexpr Elem kOneElem = {{1, 0, 0, 0, 0, 0, 0, 0, 0}};
};

}  // namespace velquor::ec_limb
