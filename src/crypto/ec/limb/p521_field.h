// The P-521 field, p = 2^521 - 1, on nine unsaturated limbs of 58 bits
// (value = sum v[i] 2^(58 i), 522 bits, 2^522 = 2 mod p). The spare bits
// of each limb take carries, so an addition is nine plain additions and a
// product needs no carry chain until its end: 2^522 = 2 folds the upper
// half of a product into the lower one as doubled terms of the same sums.
//
// Values are kept loosely reduced: limbs below 2^58 + 2^12, any
// representative of the residue (the field's operations never compare);
// ZeroMask and FromField bring a value to its canonical form first.
// Mul, Sqr and Sub take limbs below 2^61 (sums of up to eight loosely
// reduced values), Half a loosely reduced value; they return loosely
// reduced values, Add the plain limb sums.
#pragma once

#include "crypto/ec/limb/limb_field.h"

namespace velquor::ec_limb {

namespace p521 {

// p in 64-bit limbs (the canonical form of the curve tables).
inline constexpr u64 kPrime[9] = {~0ULL, ~0ULL, ~0ULL, ~0ULL, ~0ULL, ~0ULL, ~0ULL, ~0ULL, 0x1ff};
inline constexpr u64 kMask58 = (static_cast<u64>(1) << 58) - 1;
inline constexpr u64 kMask57 = (static_cast<u64>(1) << 57) - 1;

// r = the 58-bit limbs of the column sums c (each below 2^127): one carry
// chain, the carry out of the top limb doubled back into limb 0 and limb
// 0's excess moved on to limb 1.
VELQUOR_EC_INLINE void CarryColumns(u64* r, u128* c) {
  VELQUOR_EC_UNROLL for (int i = 0; i < 8; ++i) {
    c[i + 1] += c[i] >> 58;
    r[i] = static_cast<u64>(c[i]) & kMask58;
  }
  r[8] = static_cast<u64>(c[8]) & kMask58;
  const u128 low = static_cast<u128>(r[0]) + ((c[8] >> 58) << 1);
  r[0] = static_cast<u64>(low) & kMask58;
  r[1] += static_cast<u64>(low >> 58);
}

// The same for limbs below 2^63.
VELQUOR_EC_INLINE void CarryLimbs(u64* r) {
  VELQUOR_EC_UNROLL for (int i = 0; i < 8; ++i) {
    r[i + 1] += r[i] >> 58;
    r[i] &= kMask58;
  }
  const u64 top = r[8] >> 58;
  r[8] &= kMask58;
  r[0] += top << 1;
  r[1] += r[0] >> 58;
  r[0] &= kMask58;
}

// x (loosely reduced) brought to its canonical value below p: bits from
// 521 up folded back in (2^521 = 1) twice, then p itself mapped to 0.
VELQUOR_EC_INLINE void Canonical(u64* x) {
  CarryLimbs(x);
  VELQUOR_EC_UNROLL for (int round = 0; round < 2; ++round) {
    const u64 top = x[8] >> 57;
    x[8] &= kMask57;
    x[0] += top;
    VELQUOR_EC_UNROLL for (int i = 0; i < 8; ++i) {
      x[i + 1] += x[i] >> 58;
      x[i] &= kMask58;
    }
  }
  // Now x < 2^521; x = p when every bit is one.
  u64 all = x[8] ^ kMask57;
  u64 ones = kMask58;
  VELQUOR_EC_UNROLL for (int i = 0; i < 8; ++i) ones &= x[i];
  all |= ones ^ kMask58;
  const u64 keep = ~ct::IsZeroMask64(all);
  VELQUOR_EC_UNROLL for (int i = 0; i < 9; ++i) x[i] &= keep;
}

}  // namespace p521

class P521Field {
 public:
  static constexpr int kLimbs = 9;
  using Elem = Fe<9>;

  // r = a * b: column k sums a_i b_j over i + j = k, plus twice the terms
  // with i + j = k + 9.
  VELQUOR_EC_INLINE void Mul(Elem& r, const Elem& a, const Elem& b) const {
    u64 b2[9];
    VELQUOR_EC_UNROLL for (int i = 0; i < 9; ++i) b2[i] = b.v[i] << 1;
    u128 c[9];
    VELQUOR_EC_UNROLL for (int k = 0; k < 9; ++k) {
      u128 s = 0;
      VELQUOR_EC_UNROLL for (int i = 0; i < 9; ++i) {
        s += static_cast<u128>(a.v[i]) * (i <= k ? b.v[k - i] : b2[k + 9 - i]);
      }
      c[k] = s;
    }
    p521::CarryColumns(r.v, c);
  }

  // r = a^2: each cross term once with a doubled factor (four times for
  // the folded ones), the squares on the diagonal (doubled when folded).
  VELQUOR_EC_INLINE void Sqr(Elem& r, const Elem& a) const {
    u64 a2[9], a4[9];
    VELQUOR_EC_UNROLL for (int i = 0; i < 9; ++i) {
      a2[i] = a.v[i] << 1;
      a4[i] = a.v[i] << 2;
    }
    u128 c[9];
    VELQUOR_EC_UNROLL for (int k = 0; k < 9; ++k) {
      u128 s = 0;
      // Pairs i < j with i + j = k.
      VELQUOR_EC_UNROLL for (int i = 0; 2 * i < k; ++i) s += static_cast<u128>(a2[i]) * a.v[k - i];
      if (k % 2 == 0) s += static_cast<u128>(a.v[k / 2]) * a.v[k / 2];
      // Pairs i < j with i + j = k + 9 (both at most 8).
      VELQUOR_EC_UNROLL for (int i = k + 1; 2 * i < k + 9; ++i) s += static_cast<u128>(a4[i]) * a.v[k + 9 - i];
      if (k % 2 == 1) s += static_cast<u128>(a2[(k + 9) / 2]) * a.v[(k + 9) / 2];
      c[k] = s;
    }
    p521::CarryColumns(r.v, c);
  }

  VELQUOR_EC_INLINE void Add(Elem& r, const Elem& a, const Elem& b) const {
    VELQUOR_EC_UNROLL for (int i = 0; i < 9; ++i) r.v[i] = a.v[i] + b.v[i];
  }

  // r = a - b + 16p (16p's limbs exceed b's), carried.
  VELQUOR_EC_INLINE void Sub(Elem& r, const Elem& a, const Elem& b) const {
    VELQUOR_EC_UNROLL for (int i = 0; i < 8; ++i) r.v[i] = a.v[i] + (p521::kMask58 << 4) - b.v[i];
    r.v[8] = a.v[8] + (p521::kMask57 << 4) - b.v[8];
    p521::CarryLimbs(r.v);
  }

  // r = a / 2: p added when a is odd (a's parity is its limb 0's), the
  // even sum carried into limbs of 58 bits below the top one and shifted
  // down one bit.
  VELQUOR_EC_INLINE void Half(Elem& r, const Elem& a) const {
    const u64 odd = ct::ValueBarrier64(static_cast<u64>(0) - (a.v[0] & 1));
    u64 t[9];
    VELQUOR_EC_UNROLL for (int i = 0; i < 8; ++i) t[i] = a.v[i] + (p521::kMask58 & odd);
    t[8] = a.v[8] + (p521::kMask57 & odd);
    VELQUOR_EC_UNROLL for (int i = 0; i < 8; ++i) {
      t[i + 1] += t[i] >> 58;
      t[i] &= p521::kMask58;
    }
    VELQUOR_EC_UNROLL for (int i = 0; i < 8; ++i) r.v[i] = (t[i] >> 1) | ((t[i + 1] & 1) << 57);
    r.v[8] = t[8] >> 1;
  }

  // All ones when a is 0 mod p.
  VELQUOR_EC_INLINE u64 ZeroMask(const Elem& a) const {
    Elem t = a;
    p521::Canonical(t.v);
    return IsZeroMask(t);
  }

  // From canonical 64-bit limbs below p, and back.
  void ToField(Elem& r, const u64* x) const {
    VELQUOR_EC_UNROLL for (int i = 0; i < 9; ++i) {
      const int bit = 58 * i, limb = bit >> 6, shift = bit & 63;
      u64 v = x[limb] >> shift;
      if (shift > 6 && limb + 1 < 9) v |= x[limb + 1] << (64 - shift);
      r.v[i] = v & p521::kMask58;
    }
  }
  void FromField(u64* out, const Elem& a) const {
    Elem t = a;
    p521::Canonical(t.v);
    VELQUOR_EC_UNROLL for (int i = 0; i < 9; ++i) out[i] = 0;
    VELQUOR_EC_UNROLL for (int i = 0; i < 9; ++i) {
      const int bit = 58 * i, limb = bit >> 6, shift = bit & 63;
      out[limb] |= t.v[i] << shift;
      if (shift > 6 && limb + 1 < 9) out[limb + 1] |= t.v[i] >> (64 - shift);
    }
  }

  const Elem& One() const { return kOneElem; }
  const u64* Prime() const { return p521::kPrime; }

 private:
  static constexpr Elem kOneElem = {{1, 0, 0, 0, 0, 0, 0, 0, 0}};
};

}  // namespace velquor::ec_limb
