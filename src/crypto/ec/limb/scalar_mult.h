// Constant-time scalar multiplication over the field types of limb_field.h.
// The scalar is recoded into signed 5-bit digits (Booth recoding: digits in
// -16..16), so every window costs the same: a variable base takes five
// doublings and one addition of a multiple read from a 16-entry table; the
// generator takes one addition per window from a precomputed table of
// (1..16) * 2^(5i) * G, with no doublings at all. Table reads touch every
// entry and keep the wanted one with masks; signs are applied with masks.
// The number of windows follows the scalar's length in limbs, never its
// value.
#pragma once

#include "crypto/ec/limb/jacobian_ops.h"
#include "crypto/ec/limb/p256_field.h"

namespace velquor::ec_limb {

constexpr int kWindowBits = 5;
constexpr int kTableSize = 1 << (kWindowBits - 1);  // multiples 1..16

// Windows of a scalar of `bits` bits: the last must hold the top bit's carry.
constexpr int WindowCount(int bits) { return (bits + kWindowBits) / kWindowBits; }

// Bits [start, start + 6) of the scalar (limbs least significant first),
// bits below 0 or beyond the limbs reading as zero; start >= -1.
inline u64 WindowBits(const u64* k, int limbs, int start) {
  if (start < 0) return (k[0] << 1) & 0x3f;
  const int limb = start >> 6;
  const int shift = start & 63;
  u64 w = limb < limbs ? k[limb] >> shift : 0;
  if (shift > 64 - (kWindowBits + 1) && limb + 1 < limbs) w |= k[limb + 1] << (64 - shift);
  return w & 0x3f;
}

// Booth recoding of one window (its five bits and the bit below): digit
// 0..16 and a sign mask (all ones for a negative digit).
inline void RecodeWindow(u64 in, u64& digit, u64& negative) {
  const u64 sign = static_cast<u64>(0) - (in >> kWindowBits);
  u64 d = ((static_cast<u64>(1) << (kWindowBits + 1)) - in - 1) & sign;
  d |= in & ~sign;
  digit = (d >> 1) + (d & 1);
  negative = ct::ValueBarrier64(sign);
}

// r = table[digit - 1], or all zeros for digit 0, reading every entry.
template <class Point>
VELQUOR_EC_INLINE void LookupEntry(Point& r, const Point* table, u64 digit) {
  constexpr int kWords = sizeof(Point) / sizeof(u64);
  u64 acc[kWords] = {};
  // Unrolled, the accumulator stays in registers.
  VELQUOR_EC_UNROLL for (int i = 0; i < kTableSize; ++i) {
    const u64 mask = ct::IsZeroMask64(static_cast<u64>(i + 1) ^ digit);
    const u64* entry = reinterpret_cast<const u64*>(&table[i]);
    VELQUOR_EC_UNROLL for (int w = 0; w < kWords; ++w) acc[w] |= entry[w] & mask;
  }
  u64* out = reinterpret_cast<u64*>(&r);
  VELQUOR_EC_UNROLL for (int w = 0; w < kWords; ++w) out[w] = acc[w];
}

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
