// Constant-time scalar multiplication over the field types of limb_field.h,
// on the signed 5-bit windows of signed_window.h: a variable base takes five
// doublings and one addition of a multiple read from a 16-entry table; the
// generator takes one addition per window from a precomputed table of
// (1..16) * 2^(5i) * G, with no doublings at all. Signs are applied with
// masks. The number of windows follows the scalar's length in limbs, never
// its value.
#pragma once

#include "crypto/ec/limb/jacobian_ops.h"
#include "crypto/ec/limb/p256_field.h"
#include "crypto/ec/limb/signed_window.h"

namespace velquor::ec_limb {

// r = a^e for a public exponent e (limbs, `bits` long): fixed 4-bit windows;
// the multiplications follow e only, never a.
template <class F>
void PowPublic(const F& f, typename F::Elem& r, const typename F::Elem& a, const u64* e, int bits) {
  using Elem = typename F::Elem;
  Elem powers[16];
  powers[0] = f.One();
  powers[1] = a;
  for (int i = 2; i < 16; ++i) f.Mul(powers[i], powers[i - 1], a);
  Elem acc = f.One();
  for (int top = ((bits + 3) / 4) * 4 - 4; top >= 0; top -= 4) {
    for (int s = 0; s < 4; ++s) f.Sqr(acc, acc);
    const int nibble = static_cast<int>((e[top >> 6] >> (top & 63)) & 15);
    if (nibble != 0) f.Mul(acc, acc, powers[nibble]);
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
  JacobianPoint<F> table[kTableSize];
  table[0] = JacobianPoint<F>{p.x, p.y, f.One()};
  ops.Double(table[1], table[0]);
  for (int i = 2; i < kTableSize; ++i) ops.AddAffine(table[i], table[i - 1], p, 0);

  const int windows = WindowCount(64 * limbs);
  u64 digit, negative;
  RecodeWindow(WindowBits(k, limbs, kWindowBits * (windows - 1) - 1), digit, negative);
  JacobianPoint<F> r, addend;
  LookupEntry(r, table, digit);
  ops.ConditionalNegate(r.Y, negative);
  for (int w = windows - 2; w >= 0; --w) {
    for (int d = 0; d < kWindowBits; ++d) ops.Double(r, r);
    RecodeWindow(WindowBits(k, limbs, kWindowBits * w - 1), digit, negative);
    LookupEntry(addend, table, digit);
    ops.ConditionalNegate(addend.Y, negative);
    ops.Add(r, r, addend);
  }
  out = r;
}

// out = k * G from the fixed-base table: `windows` rows of kTableSize affine
// points, row i holding (1..16) * 2^(5i) * G. k has `limbs` limbs and fits
// the rows (64 * limbs < 5 * windows, or its top bits are zero).
template <class F>
void MultiplyBase(const JacobianOps<F>& ops, JacobianPoint<F>& out, const AffinePoint<F>* rows, int windows,
                  const u64* k, int limbs) {
  const F& f = ops.Field();
  JacobianPoint<F> r;
  r.X = f.One();
  r.Y = f.One();
  r.Z = typename F::Elem{};
  AffinePoint<F> addend;
  for (int w = 0; w < windows; ++w) {
    u64 digit, negative;
    RecodeWindow(WindowBits(k, limbs, kWindowBits * w - 1), digit, negative);
    LookupEntry(addend, rows + w * kTableSize, digit);
    ops.ConditionalNegate(addend.y, negative);
    ops.AddAffine(r, r, addend, ct::IsZeroMask64(digit));
  }
  out = r;
}

}  // namespace velquor::ec_limb
