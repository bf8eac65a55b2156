// Point formulas on y^2 = x^3 + a*x + b in Jacobian coordinates (X, Y, Z)
// standing for (X/Z^2, Y/Z^3), over any field type of limb_field.h. The point
// at infinity is any point with Z = 0; doubling keeps Z = 0, and the
// additions select the other operand when one of theirs is at infinity, with
// masks rather than branches. Adding a point to itself is the one case the
// addition formulas cannot do; it is detected and handed to the doubling
// (see Add).
#pragma once

#include "crypto/ec/limb/limb_field.h"

namespace velquor::ec_limb {

// The doubling formula a curve takes: a = -3 (NIST, brainpool t1), a = 0
// (the Koblitz curves) or any other a.
enum class CoefficientKind { kMinus3, kZero, kGeneral };

// Points are laid out by limb count alone, so that a table built with one
// field type reads with another of the same representation.
template <int N>
struct JacobianPointN {
  Fe<N> X, Y, Z;
};

template <int N>
struct AffinePointN {
  Fe<N> x, y;
};

// A Jacobian point with its Z^2 and Z^3, as the variable-base tables hold
// their multiples.
template <int N>
struct CachedPointN {
  JacobianPointN<N> p;
  Fe<N> zz, zzz;
};

template <class F>
using JacobianPoint = JacobianPointN<F::kLimbs>;
template <class F>
using AffinePoint = AffinePointN<F::kLimbs>;
template <class F>
using CachedPoint = CachedPointN<F::kLimbs>;

template <class F>
class JacobianOps {
 public:
  using Elem = typename F::Elem;
  using JPoint = JacobianPoint<F>;
  using APoint = AffinePoint<F>;

  JacobianOps(const F& field, CoefficientKind kind, const Elem& a) : f_(field), kind_(kind), a_(a) {}

  const F& Field() const { return f_; }

  // r = 2p; r may be p. For a = -3: M = 3 (X - Z^2)(X + Z^2), S = 4 X Y^2
  // (from (2Y)^2), X3 = M^2 - 2S, Y3 = M (S - X3) - 8 Y^4 (half of
  // (2Y)^4), Z3 = 2 Y Z: four products, four squares. dbl-2009-l (a = 0),
  // dbl-2007-bl (any a).
  void Double(JPoint& r, const JPoint& p) const {
    Elem t0, t1, t2, t3;
    if (kind_ == CoefficientKind::kMinus3) {
      Elem s, zz, m, y4;
      f_.Add(s, p.Y, p.Y);
      f_.Sqr(zz, p.Z);
      f_.Sqr(s, s);                       // 4 Y^2
      f_.Mul(t0, p.Y, p.Z);
      f_.Add(r.Z, t0, t0);                // Z3 = 2 Y Z
      f_.Add(m, p.X, zz);
      f_.Sub(zz, p.X, zz);
      f_.Sqr(t1, s);
      f_.Half(y4, t1);                    // 8 Y^4
      f_.Mul(m, m, zz);
      f_.Add(t2, m, m);
      f_.Add(m, t2, m);                   // M = 3 (X + Z^2)(X - Z^2)
      f_.Mul(s, s, p.X);                  // S = 4 X Y^2
      f_.Add(t3, s, s);
      f_.Sqr(t0, m);
      f_.Sub(r.X, t0, t3);                // X3 = M^2 - 2S
      f_.Sub(s, s, r.X);
      f_.Mul(s, s, m);
      f_.Sub(r.Y, s, y4);                 // Y3 = M (S - X3) - 8 Y^4
      return;
    }
    Elem xx, yy, yyyy, s, m;
    f_.Sqr(xx, p.X);
    f_.Sqr(yy, p.Y);
    f_.Sqr(yyyy, yy);
    f_.Add(t0, p.X, yy);
    f_.Sqr(t0, t0);
    f_.Sub(t0, t0, xx);
    f_.Sub(t0, t0, yyyy);
    f_.Add(s, t0, t0);                    // S = 2 ((X + YY)^2 - XX - YYYY)
    f_.Add(m, xx, xx);
    f_.Add(m, m, xx);                     // M = 3 XX (+ a ZZ^2)
    if (kind_ == CoefficientKind::kGeneral) {
      Elem zz;
      f_.Sqr(zz, p.Z);
      f_.Sqr(t1, zz);
      f_.Mul(t2, t1, a_);
      f_.Add(m, m, t2);
      f_.Add(t3, p.Y, p.Z);
      f_.Sqr(t3, t3);
      f_.Sub(t3, t3, yy);
      f_.Sub(t3, t3, zz);                 // Z3 = (Y + Z)^2 - YY - ZZ
    } else {
      f_.Mul(t3, p.Y, p.Z);
      f_.Add(t3, t3, t3);                 // Z3 = 2 Y Z
    }
    r.Z = t3;
    f_.Sqr(t0, m);
    f_.Add(t1, s, s);
    f_.Sub(r.X, t0, t1);                  // X3 = M^2 - 2 S
    f_.Sub(t0, s, r.X);
    f_.Mul(t1, m, t0);
    f_.Add(t2, yyyy, yyyy);
    f_.Add(t2, t2, t2);
    f_.Add(t2, t2, t2);
    f_.Sub(r.Y, t1, t2);                  // Y3 = M (S - X3) - 8 YYYY
  }

  // r = p + q, both Jacobian; r may be p or q. With U1 = X1 Z2^2, U2 = X2
  // Z1^2, S1 = Y1 Z2^3, S2 = Y2 Z1^3, H = U2 - U1, R = S2 - S1: X3 = R^2 -
  // H^3 - 2 U1 H^2, Y3 = R (U1 H^2 - X3) - S1 H^3, Z3 = Z1 Z2 H (twelve
  // products, four squares, seven additions).
  void Add(JPoint& r, const JPoint& p, const JPoint& q) const {
    Elem z2z2, z2z2z2;
    f_.Sqr(z2z2, q.Z);
    f_.Mul(z2z2z2, q.Z, z2z2);
    AddCached(r, p, q, z2z2, z2z2z2);
  }

  // Add with q's Z^2 and Z^3 given (table entries that carry them save a
  // square and a product per addition).
  void AddCached(JPoint& r, const JPoint& p, const JPoint& q, const Elem& z2z2, const Elem& z2z2z2) const {
    Elem z1z1, u1, u2, s1, s2, h, rr, t0;
    f_.Sqr(z1z1, p.Z);
    f_.Mul(u1, p.X, z2z2);
    f_.Mul(u2, q.X, z1z1);
    f_.Mul(s1, p.Y, z2z2z2);
    f_.Mul(t0, p.Z, z1z1);
    f_.Mul(s2, q.Y, t0);
    f_.Sub(h, u2, u1);
    f_.Sub(rr, s2, s1);
    const u64 pInfinity = f_.ZeroMask(p.Z);
    const u64 qInfinity = f_.ZeroMask(q.Z);
    // Equal points make h and rr zero; then the doubling formula applies. The
    // branch is taken only when a running sum meets the very point it adds,
    // which the scalar multiplications reach for at most a few scalars next
    // to a multiple of the group order.
    if (ct::ValueBarrier64(f_.ZeroMask(h) & f_.ZeroMask(rr) & ~pInfinity & ~qInfinity) != 0) {
      Double(r, p);
      return;
    }
    JPoint sum;
    f_.Mul(t0, p.Z, q.Z);
    f_.Mul(sum.Z, t0, h);                 // Z3 = Z1 Z2 H
    Finish(sum, rr, h, u1, s1);
    SelectPoint(sum, pInfinity, q, sum);
    SelectPoint(r, qInfinity, p, sum);
  }

  // r = p + (q.x, q.y, 1), the formulas of Add with Z2 = 1 (eight products,
  // three squares); qInfinity (all ones) marks q as the point at infinity.
  // r may be p.
  void AddAffine(JPoint& r, const JPoint& p, const APoint& q, u64 qInfinity) const {
    Elem z1z1, u2, s2, h, rr, t0;
    f_.Sqr(z1z1, p.Z);
    f_.Mul(u2, q.x, z1z1);
    f_.Mul(t0, p.Z, z1z1);
    f_.Mul(s2, q.y, t0);
    f_.Sub(h, u2, p.X);
    f_.Sub(rr, s2, p.Y);
    const u64 pInfinity = f_.ZeroMask(p.Z);
    if (ct::ValueBarrier64(f_.ZeroMask(h) & f_.ZeroMask(rr) & ~pInfinity & ~qInfinity) != 0) {
      Double(r, p);  // as in Add
      return;
    }
    JPoint sum;
    f_.Mul(sum.Z, p.Z, h);                // Z3 = Z1 H
    Finish(sum, rr, h, p.X, p.Y);
    JPoint lifted{q.x, q.y, f_.One()};
    SelectPoint(sum, pInfinity, lifted, sum);
    SelectPoint(r, qInfinity, p, sum);
  }

  // r = mask ? a : b.
  static void SelectPoint(JPoint& r, u64 mask, const JPoint& a, const JPoint& b) {
    Select(r.X, mask, a.X, b.X);
    Select(r.Y, mask, a.Y, b.Y);
    Select(r.Z, mask, a.Z, b.Z);
  }

  // y = mask ? -y : y.
  void ConditionalNegate(Elem& y, u64 mask) const {
    Elem zero{}, negated;
    f_.Sub(negated, zero, y);
    Select(y, mask, negated, y);
  }

 private:
  // The X and Y of a sum: X3 = R^2 - H^3 - 2 U1 H^2, Y3 = R (U1 H^2 - X3) -
  // S1 H^3.
  void Finish(JPoint& sum, const Elem& rr, const Elem& h, const Elem& u1, const Elem& s1) const {
    Elem hh, hhh, v, t0, t1;
    f_.Sqr(hh, h);
    f_.Mul(hhh, h, hh);
    f_.Mul(v, u1, hh);
    f_.Sqr(t0, rr);
    f_.Sub(t0, t0, hhh);
    f_.Add(t1, v, v);
    f_.Sub(sum.X, t0, t1);
    f_.Sub(t0, v, sum.X);
    f_.Mul(t0, rr, t0);
    f_.Mul(t1, s1, hhh);
    f_.Sub(sum.Y, t0, t1);
  }

  const F& f_;
  CoefficientKind kind_;
  Elem a_;
};

}  // namespace velquor::ec_limb
