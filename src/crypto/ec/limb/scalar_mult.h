// Constant-time scalar multiplication over the field types of limb_field.h,
// on the signed windows of signed_window.h: a variable base takes five
// doublings and one addition of a multiple read from a 16-entry table per
// 5-bit window; the generator takes one addition per window from a
// precomputed table of (1..2^(W-1)) * 2^(W i) * G, with no doublings at all.
// Signs are applied with masks. The number of windows follows the scalar's
// length in limbs, never its value.
#pragma once

#include "crypto/ec/limb/jacobian_ops.h"
#include "crypto/ec/limb/p256_field.h"
#include "crypto/ec/limb/signed_window.h"
#include "foundation/core/cpu_features.h"

namespace velquor::ec_limb {

// r = a^e for a public exponent e (limbs, `bits` long): sliding windows of
// up to five bits over the odd powers a, a^3, ..., a^31; the multiplications
// follow e only, never a.
template <class F>
void PowPublic(const F& f, typename F::Elem& r, const typename F::Elem& a, const u64* e, int bits) {
  using Elem = typename F::Elem;
  auto bit = [e](int i) { return static_cast<int>((e[i >> 6] >> (i & 63)) & 1); };
  Elem odd[16], square;
  odd[0] = a;
  f.Sqr(square, a);
  for (int i = 1; i < 16; ++i) f.Mul(odd[i], odd[i - 1], square);
  Elem acc = f.One();
  bool started = false;
  for (int i = bits - 1; i >= 0;) {
    if (bit(i) == 0) {
      if (started) f.Sqr(acc, acc);
      --i;
      continue;
    }
    // The window from bit i down to its lowest set bit, at most five bits.
    int low = i - 4 < 0 ? 0 : i - 4;
    while (bit(low) == 0) ++low;
    int value = 0;
    for (int k = i; k >= low; --k) value = (value << 1) | bit(k);
    if (started) {
      for (int k = i; k >= low; --k) f.Sqr(acc, acc);
      f.Mul(acc, acc, odd[value >> 1]);
    } else {
      acc = odd[value >> 1];
      started = true;
    }
    i = low - 1;
  }
  r = acc;
}

// r = a^-1 (a nonzero) as a^(p - 2): the field's own addition chain where it
// has one, else PowPublic.
template <class F>
void InvertField(const F& f, typename F::Elem& r, const typename F::Elem& a, const u64* pMinus2, int primeBits) {
  if constexpr (requires { F::kHasInversionChain; }) {
    P256Invert(f, r, a);
  } else {
    PowPublic(f, r, a, pMinus2, primeBits);
  }
}

// Canonical affine coordinates of p (Jacobian, not at infinity): one
// inversion by Fermat's little theorem, z^(p-2), constant in time.
template <class F>
void ToAffine(const F& f, const JacobianPoint<F>& p, const u64* pMinus2, int primeBits, u64* x, u64* y) {
  typename F::Elem zInv, zInv2, zInv3, t;
  InvertField(f, zInv, p.Z, pMinus2, primeBits);
  f.Sqr(zInv2, zInv);
  f.Mul(zInv3, zInv2, zInv);
  f.Mul(t, p.X, zInv2);
  f.FromField(x, t);
  f.Mul(t, p.Y, zInv3);
  f.FromField(y, t);
}

// out = k * P for a variable affine P; k has `limbs` limbs, all of whose
// bits are taken.
template <class F>
void MultiplyVariable(const JacobianOps<F>& ops, JacobianPoint<F>& out, const AffinePoint<F>& p, const u64* k,
                      int limbs) {
  const F& f = ops.Field();
  const bool vector = HasCpuFeature(kCpuAvx2);
  CachedPoint<F> table[kTableSize];
  table[0].p = JacobianPoint<F>{p.x, p.y, f.One()};
  ops.Double(table[1].p, table[0].p);
  for (int i = 2; i < kTableSize; ++i) ops.AddAffine(table[i].p, table[i - 1].p, p, 0);
  for (CachedPoint<F>& entry : table) {
    f.Sqr(entry.zz, entry.p.Z);
    f.Mul(entry.zzz, entry.zz, entry.p.Z);
  }

  const int windows = WindowCount(64 * limbs);
  u64 digit, negative;
  RecodeWindow(WindowBits(k, limbs, kWindowBits * (windows - 1) - 1), digit, negative);
  CachedPoint<F> addend;
  ReadEntry(addend, table, digit, vector);
  JacobianPoint<F> r = addend.p;
  ops.ConditionalNegate(r.Y, negative);
  for (int w = windows - 2; w >= 0; --w) {
    for (int d = 0; d < kWindowBits; ++d) ops.Double(r, r);
    RecodeWindow(WindowBits(k, limbs, kWindowBits * w - 1), digit, negative);
    ReadEntry(addend, table, digit, vector);
    ops.ConditionalNegate(addend.p.Y, negative);
    ops.AddCached(r, r, addend.p, addend.zz, addend.zzz);
  }
  out = r;
}

// out = k * G from the fixed-base table of W-bit windows: `windows` rows of
// TableSizeOf(W) affine points, row i holding (1..2^(W-1)) * 2^(W i) * G. k
// has `limbs` limbs and fits the rows (64 * limbs < W * windows, or its top
// bits are zero).
template <int W, class F>
void MultiplyBase(const JacobianOps<F>& ops, JacobianPoint<F>& out, const AffinePoint<F>* rows, int windows,
                  const u64* k, int limbs) {
  constexpr int kSize = TableSizeOf(W);
  const F& f = ops.Field();
  // The unrolled read is as quick on rows of 16 small entries.
  const bool vector = kSize > kTableSize && HasCpuFeature(kCpuAvx2);
  JacobianPoint<F> r;
  r.X = f.One();
  r.Y = f.One();
  r.Z = typename F::Elem{};
  AffinePoint<F> addend;
  for (int w = 0; w < windows; ++w) {
    u64 digit, negative;
    RecodeWindow<W>(WindowBits<W>(k, limbs, W * w - 1), digit, negative);
    ReadEntry<kSize>(addend, rows + w * kSize, digit, vector);
    ops.ConditionalNegate(addend.y, negative);
    ops.AddAffine(r, r, addend, ct::IsZeroMask64(digit));
  }
  out = r;
}

// The width-w NAF of a public scalar k (limbs, least significant first):
// digits[i] is 0 or odd in -(2^(w-1) - 1) .. 2^(w-1) - 1, k = sum digits[i]
// 2^i, and a nonzero digit is followed by at least w - 1 zeros. digits has
// room for 64 * limbs + w + 1 entries; returns the count up to the last
// nonzero digit. Variable time: for public scalars only.
inline int WnafDigits(const u64* k, int limbs, int w, int8_t* digits) {
  const int bits = 64 * limbs;
  auto bit = [&](int i) { return i < bits ? static_cast<int>((k[i >> 6] >> (i & 63)) & 1) : 0; };
  for (int i = 0; i <= bits + w; ++i) digits[i] = 0;
  int carry = 0, last = 0;
  for (int i = 0; i <= bits + w;) {
    if (bit(i) == carry) {
      ++i;
      continue;
    }
    // The window at i plus the carry is odd; above 2^(w-1) it becomes
    // negative and carries into the bit above the window.
    int word = carry;
    for (int j = 0; j < w; ++j) word += bit(i + j) << j;
    carry = (word >> (w - 1)) & 1;
    word -= carry << w;
    digits[i] = static_cast<int8_t>(word);
    last = i + 1;
    i += w;
  }
  return last;
}

// out = u1 * G + u2 * P for public scalars (signature verification), in
// variable time: one run of doublings for both, width-5 NAF digits of each;
// G's odd multiples are the affine points 1..15 G of the fixed-base table's
// first row, P's are computed in Jacobian form. u1 and u2 have `limbs`
// limbs (at most kMaxLimbs + 1).
template <class F>
void MultiplyAddPublic(const JacobianOps<F>& ops, JacobianPoint<F>& out, const AffinePoint<F>* baseRow,
                       const u64* u1, const AffinePoint<F>& p, const u64* u2, int limbs) {
  const F& f = ops.Field();
  constexpr int kWidth = 5;
  JacobianPoint<F> odd[1 << (kWidth - 2)];  // P, 3P, ..., 15P
  odd[0] = JacobianPoint<F>{p.x, p.y, f.One()};
  JacobianPoint<F> twice;
  ops.Double(twice, odd[0]);
  for (int i = 1; i < (1 << (kWidth - 2)); ++i) ops.Add(odd[i], odd[i - 1], twice);
  int8_t d1[64 * (kMaxLimbs + 1) + kWidth + 1], d2[64 * (kMaxLimbs + 1) + kWidth + 1];
  const int n1 = WnafDigits(u1, limbs, kWidth, d1);
  const int n2 = WnafDigits(u2, limbs, kWidth, d2);
  JacobianPoint<F> r;
  r.X = f.One();
  r.Y = f.One();
  r.Z = typename F::Elem{};
  bool started = false;
  for (int i = (n1 > n2 ? n1 : n2) - 1; i >= 0; --i) {
    if (started) ops.Double(r, r);
    const int a = i < n1 ? d1[i] : 0;
    if (a != 0) {
      AffinePoint<F> q = baseRow[(a < 0 ? -a : a) - 1];
      if (a < 0) ops.ConditionalNegate(q.y, ~static_cast<u64>(0));
      ops.AddAffine(r, r, q, 0);
      started = true;
    }
    const int b = i < n2 ? d2[i] : 0;
    if (b != 0) {
      JacobianPoint<F> q = odd[((b < 0 ? -b : b) - 1) / 2];
      if (b < 0) ops.ConditionalNegate(q.Y, ~static_cast<u64>(0));
      ops.Add(r, r, q);
      started = true;
    }
  }
  out = r;
}

}  // namespace velquor::ec_limb
