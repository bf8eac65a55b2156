// A prime curve y^2 = x^3 + a*x + b prepared for the fast scalar
// multiplication: the field chosen by the prime (the dedicated P-256 and
// P-521 fields, Montgomery arithmetic for every other odd prime up to nine
// limbs), the doubling formula chosen by a, and for the named curves the base
// point, its order and the fixed-base table, built once on first use.
// Coordinates and scalars cross this interface as canonical 64-bit limbs,
// least significant first; b is never needed.
#pragma once

#include <mutex>

#include "crypto/ec/limb/jacobian_ops.h"
#include "crypto/ec/limb/safegcd_invert.h"
#include "crypto/ec/limb/signed_window.h"

namespace velquor::ec_limb {

enum class FieldShape { kMontgomery, kP256, kP521 };

class PrimeCurve {
 public:
  PrimeCurve() = default;
  ~PrimeCurve();
  PrimeCurve(const PrimeCurve&) = delete;
  PrimeCurve& operator=(const PrimeCurve&) = delete;

  // Sets up the field and coefficient: p odd, of `limbs` limbs (1 to
  // kMaxLimbs) with its top limb nonzero; a below p.
  void Init(const u64* p, int limbs, const u64* a);
  // Makes it the named curve `curveId` with base point G of order n.
  void SetNamed(int curveId, bool weierstrass, const u64* gx, const u64* gy, const u64* n, int nLimbs);

  int Limbs() const { return limbs_; }
  int CurveId() const { return curveId_; }
  // False for a curve whose parameters are not of the short Weierstrass
  // form (Curve448 in its Montgomery form): its point operations are refused.
  bool IsWeierstrass() const { return weierstrass_; }
  bool HasBase() const { return orderLimbs_ > 0; }
  const u64* Prime() const { return p_; }
  const u64* Coefficient() const { return a_; }
  int OrderLimbs() const { return orderLimbs_; }

  // x, y = k * P for P = (px, py) below p; k has kLimbs limbs, all of whose
  // bits count (so leading zero limbs cost as much as any others). Returns
  // false, leaving x and y alone, when the product is the point at infinity.
  bool MultiplyPoint(const u64* px, const u64* py, const u64* k, int kLimbs, u64* x, u64* y) const;
  // x, y = k * G on a named curve; k is reduced modulo n in constant time
  // first, so any k gives the group's answer.
  bool MultiplyBase(const u64* k, int kLimbs, u64* x, u64* y) const;
  bool IsBase(const u64* px, const u64* py) const;
  // x, y = u1 * G + u2 * P on a named curve, for P = (px, py) below p and
  // public scalars of kLimbs limbs (signature verification): one run of
  // doublings for both in variable time, one inversion. False, x and y left
  // alone, for the point at infinity.
  bool MultiplyAddBase(const u64* u1, const u64* px, const u64* py, const u64* u2, int kLimbs, u64* x,
                       u64* y) const;
  // out (OrderLimbs() limbs) = k^-1 mod n on a named curve: by the safe
  // GCD for an order of at most four limbs, else as k^(n - 2) with
  // Montgomery arithmetic modulo n; the running time follows n only, never
  // k. k has kLimbs limbs and is reduced modulo n first; a k that is a
  // multiple of n gives 0. False, out untouched, without an order.
  bool InvertModOrder(const u64* k, int kLimbs, u64* out) const;
  // out (OrderLimbs() limbs) = (x * y + z) mod n on a named curve, with
  // Montgomery arithmetic modulo n; x, y and z have kLimbs limbs each and
  // are reduced modulo n first, in time that follows the lengths only.
  // False, out untouched, without an order.
  bool MultiplyAddModOrder(const u64* x, const u64* y, const u64* z, int kLimbs, u64* out) const;

  // The fixed-base table (rows of TableSizeOf(BaseWindowBits()) affine
  // points in the field's own representation), built on first use; null
  // when memory ran out.
  const u64* BaseTable() const;
  int BaseTableWindows() const { return tableWindows_; }
  // The width of the table's windows: 6 bits on P-256 (43 additions for a
  // product instead of 52, for a table of 88 KB), 5 on the others.
  int BaseWindowBits() const { return shape_ == FieldShape::kP256 ? 6 : kWindowBits; }

  FieldShape Shape() const { return shape_; }
  CoefficientKind Kind() const { return kind_; }
  const MontConstants& Montgomery() const { return mont_; }
  const u64* PrimeMinusTwo() const { return pMinus2_; }
  int PrimeBits() const { return primeBits_; }
  const u64* Order() const { return n_; }
  int OrderBits() const { return orderBits_; }
  const u64* BaseX() const { return gx_; }
  const u64* BaseY() const { return gy_; }

 private:
  void BuildBaseTable() const;
  template <class F>
  void MultiplyFromTable(const JacobianOps<F>& ops, JacobianPoint<F>& r, const AffinePoint<F>* table,
                         const u64* k) const;

  int limbs_ = 0;
  int primeBits_ = 0;
  FieldShape shape_ = FieldShape::kMontgomery;
  CoefficientKind kind_ = CoefficientKind::kGeneral;
  u64 p_[kMaxLimbs] = {};
  u64 pMinus2_[kMaxLimbs] = {};
  u64 a_[kMaxLimbs] = {};
  MontConstants mont_;

  int curveId_ = -1;
  bool weierstrass_ = true;
  u64 gx_[kMaxLimbs] = {};
  u64 gy_[kMaxLimbs] = {};
  u64 n_[kMaxLimbs + 1] = {};
  int orderLimbs_ = 0;
  int orderBits_ = 0;
  MontConstants orderMont_;  // limbs 0 without an order
  SafeGcdModulus orderGcd_ = {};  // for an order of at most four limbs
  u64 nMinus2_[kMaxLimbs] = {};

  mutable std::once_flag tableOnce_;
  mutable u64* table_ = nullptr;
  mutable int tableWindows_ = 0;
  mutable std::size_t tableBytes_ = 0;
};

// The named curve whose field prime and coefficient a are these (canonical
// limbs of p's length), or null.
const PrimeCurve* FindNamedPrimeCurve(const u64* p, int limbs, const u64* a);

// The named curve of that id, or null.
const PrimeCurve* NamedPrimeCurve(int curveId);

}  // namespace velquor::ec_limb
