// Prime-field elements on 64-bit limbs (least significant first) with 128-bit
// products, the arithmetic under the fast scalar multiplication. Every routine
// here runs in time independent of the values: no branch and no memory
// address depends on them, reductions end in masked subtractions. Inputs are
// fully reduced (below p) and so are the results (the P-521 field keeps its
// own looser form, see p521_field.h).
//
// A field type F provides: kLimbs, Elem, Mul, Sqr, Add, Sub, Half, ZeroMask
// (all ones for an element equal to 0), ToField and FromField (between
// canonical limbs and the internal representation), One() and Prime().
// MontField<N> works for any odd prime of N limbs in Montgomery form; the
// dedicated P-256 and P-521 fields sit beside it.
#pragma once

#include <cstdint>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

#include "crypto/bigint/word_arith.h"
#include "crypto/ct_utils.h"

// The field routines are small and called in long chains: inlined and their
// limb loops unrolled, the limbs stay in registers.
#define VELQUOR_EC_INLINE inline __attribute__((always_inline))
#define VELQUOR_EC_UNROLL _Pragma("GCC unroll 16")

namespace velquor::ec_limb {

using u64 = uint64_t;
using u128 = unsigned __int128;

// The widest field: 9 limbs hold P-521.
constexpr int kMaxLimbs = 9;

// out = a + b + carry; returns the carry out. On x86-64 the intrinsic keeps
// the chain in the carry flag (add, adc, adc, ...).
VELQUOR_EC_INLINE u64 AddCarry(u64 a, u64 b, u64 carry, u64& out) {
#if defined(__x86_64__)
  unsigned long long r;
  const unsigned char c = _addcarry_u64(static_cast<unsigned char>(carry), a, b, &r);
  out = r;
  return c;
#else
  const u128 s = static_cast<u128>(a) + b + carry;
  out = static_cast<u64>(s);
  return static_cast<u64>(s >> 64);
#endif
}

// out = a - b - borrow; returns the borrow out.
VELQUOR_EC_INLINE u64 SubBorrow(u64 a, u64 b, u64 borrow, u64& out) {
#if defined(__x86_64__)
  unsigned long long r;
  const unsigned char c = _subborrow_u64(static_cast<unsigned char>(borrow), a, b, &r);
  out = r;
  return c;
#else
  const u128 d = static_cast<u128>(a) - b - borrow;
  out = static_cast<u64>(d);
  return static_cast<u64>(d >> 64) & 1;
#endif
}

template <int N>
struct Fe {
  u64 v[N];
};

// Limbs from 32-bit words (least significant first): `limbCount` limbs,
// zero beyond the words.
VELQUOR_EC_INLINE void WordsToLimbs(const uint32_t* words, int wordCount, u64* limbs, int limbCount) {
  VELQUOR_EC_UNROLL for (int i = 0; i < limbCount; ++i) {
    const u64 lo = 2 * i < wordCount ? words[2 * i] : 0;
    const u64 hi = 2 * i + 1 < wordCount ? words[2 * i + 1] : 0;
    limbs[i] = lo | (hi << 32);
  }
}

// `wordCount` 32-bit words from `limbCount` limbs, zero beyond the limbs.
VELQUOR_EC_INLINE void LimbsToWords(const u64* limbs, int limbCount, uint32_t* words, int wordCount) {
  VELQUOR_EC_UNROLL for (int i = 0; i < wordCount; ++i) {
    words[i] = i / 2 < limbCount ? static_cast<uint32_t>(limbs[i / 2] >> (32 * (i & 1))) : 0;
  }
}

template <int N>
VELQUOR_EC_INLINE u64 IsZeroMask(const Fe<N>& a) {
  u64 acc = 0;
  VELQUOR_EC_UNROLL for (int i = 0; i < N; ++i) acc |= a.v[i];
  return ct::IsZeroMask64(acc);
}

// r = mask ? a : b.
template <int N>
VELQUOR_EC_INLINE void Select(Fe<N>& r, u64 mask, const Fe<N>& a, const Fe<N>& b) {
  VELQUOR_EC_UNROLL for (int i = 0; i < N; ++i) r.v[i] = ct::Select64(mask, a.v[i], b.v[i]);
}

// r = t - p when t >= p, else t; t has N limbs and `extra` above them.
template <int N>
VELQUOR_EC_INLINE void SelectReduced(u64* r, const u64* t, u64 extra, const u64* p) {
  u64 s[N];
  u64 borrow = 0;
  VELQUOR_EC_UNROLL for (int i = 0; i < N; ++i) borrow = SubBorrow(t[i], p[i], borrow, s[i]);
  // t >= p when a limb above the N carried, or when the subtraction did not borrow.
  const u64 take = ct::ValueBarrier64(static_cast<u64>(0) - (extra | (borrow ^ 1)));
  VELQUOR_EC_UNROLL for (int i = 0; i < N; ++i) r[i] = ct::Select64(take, s[i], t[i]);
}

// r = a + b mod p.
template <int N>
VELQUOR_EC_INLINE void AddMod(u64* r, const u64* a, const u64* b, const u64* p) {
  u64 t[N];
  u64 c = 0;
  VELQUOR_EC_UNROLL for (int i = 0; i < N; ++i) c = AddCarry(a[i], b[i], c, t[i]);
  SelectReduced<N>(r, t, c, p);
}

// r = a - b mod p.
template <int N>
VELQUOR_EC_INLINE void SubMod(u64* r, const u64* a, const u64* b, const u64* p) {
  u64 t[N];
  u64 borrow = 0;
  VELQUOR_EC_UNROLL for (int i = 0; i < N; ++i) borrow = SubBorrow(a[i], b[i], borrow, t[i]);
  const u64 mask = ct::ValueBarrier64(static_cast<u64>(0) - borrow);
  u64 c = 0;
  VELQUOR_EC_UNROLL for (int i = 0; i < N; ++i) c = AddCarry(t[i], p[i] & mask, c, r[i]);
}

// r = a / 2 mod p (p odd): p added when a is odd, under a mask, so the sum
// is even; then the sum (N limbs and its carry) shifted down one bit.
template <int N>
VELQUOR_EC_INLINE void HalfMod(u64* r, const u64* a, const u64* p) {
  const u64 mask = ct::ValueBarrier64(static_cast<u64>(0) - (a[0] & 1));
  u64 t[N];
  u64 c = 0;
  VELQUOR_EC_UNROLL for (int i = 0; i < N; ++i) c = AddCarry(a[i], p[i] & mask, c, t[i]);
  VELQUOR_EC_UNROLL for (int i = 0; i + 1 < N; ++i) r[i] = (t[i] >> 1) | (t[i + 1] << 63);
  r[N - 1] = (t[N - 1] >> 1) | (c << 63);
}

// t[0 .. len] += x * y (len limbs times one): the row x * y is formed in
// len + 1 limbs (low halves plus high halves one limb up, one carry chain),
// then added with a second chain. Returns the carry out of t[len]. Inlined
// into unrolled loops, len is a constant.
VELQUOR_EC_INLINE u64 MulAddRow(u64* t, const u64* x, int len, u64 y) {
  u64 row[kMaxLimbs + 1], hi = 0, c = 0;
  VELQUOR_EC_UNROLL for (int j = 0; j < len; ++j) {
    const u128 m = static_cast<u128>(x[j]) * y;
    c = AddCarry(static_cast<u64>(m), hi, c, row[j]);
    hi = static_cast<u64>(m >> 64);
  }
  row[len] = hi + c;  // x * y < 2^(64 (len + 1)): no carry out
  c = 0;
  VELQUOR_EC_UNROLL for (int j = 0; j <= len; ++j) c = AddCarry(t[j], row[j], c, t[j]);
  return c;
}

// t (2N limbs) = a * b, schoolbook by rows.
template <int N>
VELQUOR_EC_INLINE void MulProduct(u64* t, const u64* a, const u64* b) {
  VELQUOR_EC_UNROLL for (int i = 0; i < 2 * N; ++i) t[i] = 0;
  // After row i the sum is below 2^(64 (i + N + 1)): nothing carries out.
  VELQUOR_EC_UNROLL for (int i = 0; i < N; ++i) MulAddRow(t + i, a, N, b[i]);
}

// t (2N limbs, the cross products of a^2) = 2 t + the squares of a's limbs.
template <int N>
VELQUOR_EC_INLINE void DoubleAddSquares(u64* t, const u64* a) {
  u64 top = 0;
  VELQUOR_EC_UNROLL for (int i = 0; i < 2 * N; ++i) {
    const u64 next = t[i] >> 63;
    t[i] = (t[i] << 1) | top;
    top = next;
  }
  u64 c = 0;
  VELQUOR_EC_UNROLL for (int i = 0; i < N; ++i) {
    const u128 m = static_cast<u128>(a[i]) * a[i];
    c = AddCarry(t[2 * i], static_cast<u64>(m), c, t[2 * i]);
    c = AddCarry(t[2 * i + 1], static_cast<u64>(m >> 64), c, t[2 * i + 1]);
  }
}

// t (2N limbs) = a^2: each cross product once, doubled, then the squares.
template <int N>
VELQUOR_EC_INLINE void SqrProduct(u64* t, const u64* a) {
  VELQUOR_EC_UNROLL for (int i = 0; i < 2 * N; ++i) t[i] = 0;
  // Row i adds a[i] * a[i+1 ..] at limb 2i + 1; its carry lands on a limb no
  // earlier row has reached.
  VELQUOR_EC_UNROLL for (int i = 0; i + 1 < N; ++i) t[N + i + 1] = MulAddRow(t + 2 * i + 1, a + i + 1, N - 1 - i, a[i]);
  DoubleAddSquares<N>(t, a);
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
VELQUOR_EC_INLINE void MontReduce(u64* r, u64* t, const u64* p, u64 pInv) {
  u64 top = 0;  // what carried to limb i + N
  VELQUOR_EC_UNROLL for (int i = 0; i < N; ++i) {
    const u64 m = t[i] * pInv;
    // Limb i + N takes the carry of the previous step before the new row.
    const u64 c = AddCarry(t[i + N], top, 0, t[i + N]);
    top = c + MulAddRow(t + i, p, N, m);
  }
  SelectReduced<N>(r, t + N, top, p);
}

// The arithmetic of a field whose prime has a dedicated reduction: P
// provides kPrime (N limbs) and Reduce(r, t), t a product of 2N limbs.
template <int N, class P>
class ReducedProductField {
 public:
  static constexpr int kLimbs = N;
  using Elem = Fe<N>;

  VELQUOR_EC_INLINE void Mul(Elem& r, const Elem& a, const Elem& b) const {
    u64 t[2 * N];
    MulProduct<N>(t, a.v, b.v);
    P::Reduce(r.v, t);
  }
  VELQUOR_EC_INLINE void Sqr(Elem& r, const Elem& a) const {
    u64 t[2 * N];
    SqrProduct<N>(t, a.v);
    P::Reduce(r.v, t);
  }
  VELQUOR_EC_INLINE void Add(Elem& r, const Elem& a, const Elem& b) const { AddMod<N>(r.v, a.v, b.v, P::kPrime); }
  VELQUOR_EC_INLINE void Sub(Elem& r, const Elem& a, const Elem& b) const { SubMod<N>(r.v, a.v, b.v, P::kPrime); }
  VELQUOR_EC_INLINE void Half(Elem& r, const Elem& a) const { HalfMod<N>(r.v, a.v, P::kPrime); }
  VELQUOR_EC_INLINE u64 ZeroMask(const Elem& a) const { return IsZeroMask(a); }
  const u64* Prime() const { return P::kPrime; }
};

// Any odd prime of N limbs, elements in Montgomery form (a * R mod p).
template <int N>
class MontField {
 public:
  static constexpr int kLimbs = N;
  using Elem = Fe<N>;

  explicit MontField(const MontConstants& c) : pInv_(c.pInv) {
    VELQUOR_EC_UNROLL for (int i = 0; i < N; ++i) {
      p_[i] = c.p[i];
      one_.v[i] = c.one[i];
      rr_.v[i] = c.rr[i];
    }
  }

  VELQUOR_EC_INLINE void Mul(Elem& r, const Elem& a, const Elem& b) const {
    u64 t[2 * N];
    MulProduct<N>(t, a.v, b.v);
    MontReduce<N>(r.v, t, p_, pInv_);
  }

  VELQUOR_EC_INLINE void Sqr(Elem& r, const Elem& a) const {
    u64 t[2 * N];
    SqrProduct<N>(t, a.v);
    MontReduce<N>(r.v, t, p_, pInv_);
  }

  VELQUOR_EC_INLINE void Add(Elem& r, const Elem& a, const Elem& b) const { AddMod<N>(r.v, a.v, b.v, p_); }
  VELQUOR_EC_INLINE void Sub(Elem& r, const Elem& a, const Elem& b) const { SubMod<N>(r.v, a.v, b.v, p_); }
  VELQUOR_EC_INLINE void Half(Elem& r, const Elem& a) const { HalfMod<N>(r.v, a.v, p_); }
  VELQUOR_EC_INLINE u64 ZeroMask(const Elem& a) const { return IsZeroMask(a); }

  // From canonical limbs below p, and back.
  void ToField(Elem& r, const u64* x) const {
    Elem t;
    VELQUOR_EC_UNROLL for (int i = 0; i < N; ++i) t.v[i] = x[i];
    Mul(r, t, rr_);
  }
  void FromField(u64* out, const Elem& a) const {
    u64 t[2 * N] = {};
    VELQUOR_EC_UNROLL for (int i = 0; i < N; ++i) t[i] = a.v[i];
    MontReduce<N>(out, t, p_, pInv_);
  }

  const Elem& One() const { return one_; }
  const u64* Prime() const { return p_; }
  u64 PInv() const { return pInv_; }
  const Elem& RR() const { return rr_; }

 private:
  u64 p_[N];
  u64 pInv_;
  Elem one_;
  Elem rr_;
};

}  // namespace velquor::ec_limb
