// Prime-field elements on 64-bit limbs (least significant first) with 128-bit
// products, the arithmetic under the fast scalar multiplication. Every routine
// here runs in time independent of the values: no branch and no memory
// address depends on them, reductions end in masked subtractions. Inputs are
// fully reduced (below p) and so are the results.
//
// A field type F provides: kLimbs, Elem, Mul, Sqr, Add, Sub, ToField and
// FromField (between canonical limbs and the internal representation), One()
// and Prime(). MontField<N> works for any odd prime of N limbs in Montgomery
// form; the dedicated P-256 and P-521 fields sit beside it.
#pragma once

#include <cstdint>

#include "crypto/bigint/word_arith.h"
#include "crypto/ct_utils.h"

namespace velquor::ec_limb {

using u64 = uint64_t;
using u128 = unsigned __int128;

// The widest field: 9 limbs hold P-521.
constexpr int kMaxLimbs = 9;

template <int N>
struct Fe {
  u64 v[N];
};

// Limbs from 32-bit words (least significant first): `limbCount` limbs,
// zero beyond the words.
inline void WordsToLimbs(const uint32_t* words, int wordCount, u64* limbs, int limbCount) {
  for (int i = 0; i < limbCount; ++i) {
    const u64 lo = 2 * i < wordCount ? words[2 * i] : 0;
    const u64 hi = 2 * i + 1 < wordCount ? words[2 * i + 1] : 0;
    limbs[i] = lo | (hi << 32);
  }
}

// `wordCount` 32-bit words from `limbCount` limbs, zero beyond the limbs.
inline void LimbsToWords(const u64* limbs, int limbCount, uint32_t* words, int wordCount) {
  for (int i = 0; i < wordCount; ++i) {
    words[i] = i / 2 < limbCount ? static_cast<uint32_t>(limbs[i / 2] >> (32 * (i & 1))) : 0;
  }
}

template <int N>
inline u64 IsZeroMask(const Fe<N>& a) {
  u64 acc = 0;
  for (int i = 0; i < N; ++i) acc |= a.v[i];
  return ct::IsZeroMask64(acc);
}

// r = mask ? a : b.
template <int N>
inline void Select(Fe<N>& r, u64 mask, const Fe<N>& a, const Fe<N>& b) {
  for (int i = 0; i < N; ++i) r.v[i] = ct::Select64(mask, a.v[i], b.v[i]);
}

// r = t - p when `take` (all ones) says so, else t; over N limbs.
template <int N>
inline void SelectReduced(u64* r, const u64* t, u64 extra, const u64* p) {
  u64 s[N];
  u64 borrow = 0;
  for (int i = 0; i < N; ++i) {
    const u128 d = static_cast<u128>(t[i]) - p[i] - borrow;
    s[i] = static_cast<u64>(d);
    borrow = static_cast<u64>(d >> 64) & 1;
  }
  // t >= p when a limb above the N carried, or when the subtraction did not borrow.
  const u64 take = ct::ValueBarrier64(static_cast<u64>(0) - (extra | (borrow ^ 1)));
  for (int i = 0; i < N; ++i) r[i] = ct::Select64(take, s[i], t[i]);
}

// r = a + b mod p.
template <int N>
inline void AddMod(u64* r, const u64* a, const u64* b, const u64* p) {
  u64 t[N];
  u128 c = 0;
  for (int i = 0; i < N; ++i) {
    c += static_cast<u128>(a[i]) + b[i];
    t[i] = static_cast<u64>(c);
    c >>= 64;
  }
  SelectReduced<N>(r, t, static_cast<u64>(c), p);
}

// r = a - b mod p.
template <int N>
inline void SubMod(u64* r, const u64* a, const u64* b, const u64* p) {
  u64 t[N];
  u64 borrow = 0;
  for (int i = 0; i < N; ++i) {
    const u128 d = static_cast<u128>(a[i]) - b[i] - borrow;
    t[i] = static_cast<u64>(d);
    borrow = static_cast<u64>(d >> 64) & 1;
  }
  const u64 mask = static_cast<u64>(0) - borrow;
  u128 c = 0;
  for (int i = 0; i < N; ++i) {
    c += static_cast<u128>(t[i]) + (p[i] & mask);
    r[i] = static_cast<u64>(c);
    c >>= 64;
  }
}

// t (2N limbs) = a * b, schoolbook.
template <int N>
inline void MulProduct(u64* t, const u64* a, const u64* b) {
  for (int i = 0; i < 2 * N; ++i) t[i] = 0;
  for (int i = 0; i < N; ++i) {
    u128 c = 0;
    for (int j = 0; j < N; ++j) {
      c += static_cast<u128>(a[j]) * b[i] + t[i + j];
      t[i + j] = static_cast<u64>(c);
      c >>= 64;
    }
    t[i + N] = static_cast<u64>(c);
  }
}

// t (2N limbs) = a^2: each cross product once, doubled, then the squares.
template <int N>
inline void SqrProduct(u64* t, const u64* a) {
  for (int i = 0; i < 2 * N; ++i) t[i] = 0;
  for (int i = 0; i < N; ++i) {
    u128 c = 0;
    for (int j = i + 1; j < N; ++j) {
      c += static_cast<u128>(a[i]) * a[j] + t[i + j];
      t[i + j] = static_cast<u64>(c);
      c >>= 64;
    }
    t[i + N] = static_cast<u64>(c);
  }
  u64 top = 0;
  for (int i = 0; i < 2 * N; ++i) {
    const u64 next = t[i] >> 63;
    t[i] = (t[i] << 1) | top;
    top = next;
  }
  u128 c = 0;
  for (int i = 0; i < N; ++i) {
    c += static_cast<u128>(a[i]) * a[i] + t[2 * i];
    t[2 * i] = static_cast<u64>(c);
    c >>= 64;
    c += t[2 * i + 1];
    t[2 * i + 1] = static_cast<u64>(c);
    c >>= 64;
  }
}

// The constants of Montgomery arithmetic modulo one odd prime: R = 2^(64N).
struct MontConstants {
  int limbs = 0;
  u64 p[kMaxLimbs] = {};
  u64 pInv = 0;               // -p^-1 mod 2^64
  u64 one[kMaxLimbs] = {};    // R mod p
  u64 rr[kMaxLimbs] = {};     // R^2 mod p

  // Fills the constants for the odd prime p of `limbs` limbs (its top limb nonzero).
  void Init(const u64* prime, int limbCount) {
    limbs = limbCount;
    for (int i = 0; i < kMaxLimbs; ++i) p[i] = i < limbCount ? prime[i] : 0;
    pInv = static_cast<u64>(0) - bigint_detail::InverseMod64(p[0]);
    // 2^(64N) and 2^(128N) mod p by doubling 1; p is public, so the running
    // time does not matter here, only that no division is needed.
    u64 x[kMaxLimbs] = {1};
    for (int i = 0; i < 128 * limbCount; ++i) {
      if (i == 64 * limbCount) {
        for (int j = 0; j < kMaxLimbs; ++j) one[j] = x[j];
      }
      DoubleMod(x);
    }
    for (int j = 0; j < kMaxLimbs; ++j) rr[j] = x[j];
  }

 private:
  void DoubleMod(u64* x) const {
    u64 t[kMaxLimbs + 1];
    u64 carry = 0;
    for (int i = 0; i < limbs; ++i) {
      t[i] = (x[i] << 1) | carry;
      carry = x[i] >> 63;
    }
    t[limbs] = carry;
    // t < 2p: subtract p once when t >= p.
    bool ge = carry != 0;
    if (!ge) {
      ge = true;
      for (int i = limbs - 1; i >= 0; --i) {
        if (t[i] != p[i]) {
          ge = t[i] > p[i];
          break;
        }
      }
    }
    u64 borrow = 0;
    for (int i = 0; i < limbs; ++i) {
      const u128 d = static_cast<u128>(t[i]) - (ge ? p[i] : 0) - borrow;
      x[i] = static_cast<u64>(d);
      borrow = static_cast<u64>(d >> 64) & 1;
    }
  }
};

// Montgomery reduction of t (2N limbs, changed) into r: t * R^-1 mod p, for
// t < p * R.
template <int N>
inline void MontReduce(u64* r, u64* t, const u64* p, u64 pInv) {
  u64 carryHigh = 0;
  for (int i = 0; i < N; ++i) {
    const u64 m = t[i] * pInv;
    u128 c = 0;
    for (int j = 0; j < N; ++j) {
      c += static_cast<u128>(m) * p[j] + t[i + j];
      t[i + j] = static_cast<u64>(c);
      c >>= 64;
    }
    c += static_cast<u128>(t[i + N]) + carryHigh;
    t[i + N] = static_cast<u64>(c);
    carryHigh = static_cast<u64>(c >> 64);
  }
  SelectReduced<N>(r, t + N, carryHigh, p);
}

// Any odd prime of N limbs, elements in Montgomery form (a * R mod p).
template <int N>
class MontField {
 public:
  static constexpr int kLimbs = N;
  using Elem = Fe<N>;

  explicit MontField(const MontConstants& c) : pInv_(c.pInv) {
    for (int i = 0; i < N; ++i) {
      p_[i] = c.p[i];
      one_.v[i] = c.one[i];
      rr_.v[i] = c.rr[i];
    }
  }

  // r = a * b (interleaved: each row of the product followed by one
  // reduction step).
  void Mul(Elem& r, const Elem& a, const Elem& b) const {
    u64 t[N + 2] = {};
    for (int i = 0; i < N; ++i) {
      u128 c = 0;
      for (int j = 0; j < N; ++j) {
        c += static_cast<u128>(a.v[j]) * b.v[i] + t[j];
        t[j] = static_cast<u64>(c);
        c >>= 64;
      }
      c += t[N];
      t[N] = static_cast<u64>(c);
      t[N + 1] = static_cast<u64>(c >> 64);
      const u64 m = t[0] * pInv_;
      c = static_cast<u128>(m) * p_[0] + t[0];
      c >>= 64;
      for (int j = 1; j < N; ++j) {
        c += static_cast<u128>(m) * p_[j] + t[j];
        t[j - 1] = static_cast<u64>(c);
        c >>= 64;
      }
      c += t[N];
      t[N - 1] = static_cast<u64>(c);
      t[N] = t[N + 1] + static_cast<u64>(c >> 64);
    }
    SelectReduced<N>(r.v, t, t[N], p_);
  }

  void Sqr(Elem& r, const Elem& a) const {
    u64 t[2 * N];
    SqrProduct<N>(t, a.v);
    MontReduce<N>(r.v, t, p_, pInv_);
  }

  void Add(Elem& r, const Elem& a, const Elem& b) const { AddMod<N>(r.v, a.v, b.v, p_); }
  void Sub(Elem& r, const Elem& a, const Elem& b) const { SubMod<N>(r.v, a.v, b.v, p_); }

  // From canonical limbs below p, and back.
  void ToField(Elem& r, const u64* x) const {
    Elem t;
    for (int i = 0; i < N; ++i) t.v[i] = x[i];
    Mul(r, t, rr_);
  }
  void FromField(u64* out, const Elem& a) const {
    u64 t[2 * N] = {};
    for (int i = 0; i < N; ++i) t[i] = a.v[i];
    MontReduce<N>(out, t, p_, pInv_);
  }

  const Elem& One() const { return one_; }
  const u64* Prime() const { return p_; }

 private:
  u64 p_[N];
  u64 pInv_;
  Elem one_;
  Elem rr_;
};

}  // namespace velquor::ec_limb
