// The affine and Jacobian point operations of EcPointArithmetic, written in
// its field operations; the public-data paths (verification's final addition,
// decompression, the on-curve test) and the building blocks of the reference
// double-and-add. Secret scalars go through ScalarMultiply instead.
#include <cstring>

#include "crypto/ec/ec_point_arithmetic.h"

namespace velquor {

namespace {

using F = FixedBigNum;
using E = EcPointArithmetic;

// Multiplications with their own scratch values.
struct FieldOps {
  const F& p;
  int code;
  F s1, s2;
  // The first failure is kept here and turns every later Mul and Sqr into a no-op, so a formula
  // can run straight through and test rc once at its end.
  int rc = 0;

  void Mul(const F& a, const F& b, F& out) {
    if (rc == 0) rc = E::FieldMultiply(a, b, p, s1, s2, code, out);
  }
  void Sqr(const F& a, F& out) {
    if (rc == 0) rc = E::FieldSquare(a, p, s1, s2, code, out);
  }
  // Add and Sub leave rc alone because FieldAdd and FieldSubtract have no failing path.
  void Add(const F& a, const F& b, F& out) { E::FieldAdd(a, b, p, out); }
  void Sub(const F& a, const F& b, F& out) { E::FieldSubtract(a, b, p, out); }
};

void CopyAffine(const F& x, const F& y, F& outX, F& outY) {
  FixedBigNum::Copy(outX, x);
  FixedBigNum::Copy(outY, y);
}

// Infinity is marked by an x of length 0. A coordinate whose value is zero still has the prime's
// full length, so the two cannot be confused as long as field results stay padded.
void SetInfinity(F& x, F& y, const F& p) {
  E::FieldSetZero(y, p);
  x.length = 0;
}

// Tests a + 3 = 0 modulo p. Since FieldAdd subtracts p at most once, a must already be reduced: a
// = p - 3 then sums to exactly p and becomes zero.
bool IsMinus3(const F& a, const F& p) {
  F t, three;
  E::FieldSetWord(three, p, 3);
  E::FieldAdd(a, three, p, t);
  return E::FieldIsZero(t, p) != 0;
}

// The doubling after M: Z3 = 2YZ, S = 4XY^2, T = 8Y^4, X3 = M^2 - 2S,
// Y3 = M (S - X3) - T.
int FinishDouble(FieldOps& f, const F& X, const F& Y, const F& Z, const F& m, F& outX, F& outY, F& outZ) {
  F y2, w, s, t, u;
  // Working from 2Y saves separate multiplications by constants: (2Y)Z is Z3, (2Y)^2 is 4Y^2, and
  // that times X is S.
  f.Add(Y, Y, y2);
  f.Mul(y2, Z, outZ);
  f.Sqr(y2, w);  // 4 Y^2
  f.Mul(w, X, s);
  f.Sqr(w, t);
  // w^2 is 16 Y^4, so one halving gives T = 8 Y^4 without three further additions.
  E::FieldHalf(t, f.p, t);
  f.Sqr(m, u);
  f.Sub(u, s, u);
  // X was last read when s was formed and M was computed by the caller, so the steps from here on
  // need only s, t, m and the new outX.
  f.Sub(u, s, outX);
  f.Sub(s, outX, u);
  f.Mul(m, u, w);
  f.Sub(w, t, outY);
  return f.rc;
}

}  // namespace

int EcPointArithmetic::JacobianDouble(const F& X, const F& Y, const F& Z, const F& p, const F& a, int reductionCode,
                                      F& outX, F& outY, F& outZ) {
  // For infinity only outX.length is set. outY and outZ keep their old contents, so a caller must
  // test the length of X before using them.
  if (X.length == 0) {
    outX.length = 0;
    return 0;
  }
  FieldOps f{p, reductionCode, {}, {}};
  F a4, m, x2;
  // With a = 0 the term a Z^4 vanishes, which saves two squarings and one multiplication.
  if (FieldIsZero(a, p)) {
    FieldSetZero(a4, p);
  } else {
    F z2, z4;
    f.Sqr(Z, z2);
    f.Sqr(z2, z4);
    f.Mul(a, z4, a4);
  }
  f.Sqr(X, x2);
  f.Add(x2, x2, m);
  f.Add(m, x2, m);
  f.Add(m, a4, m);  // M = 3 X^2 + a Z^4
  return FinishDouble(f, X, Y, Z, m, outX, outY, outZ);
}

// Valid only for a = p - 3, which is not checked here. Then 3 X^2 + a Z^4 factors into 3 (X -
// Z^2)(X + Z^2), so M costs one squaring and one multiplication instead of three squarings and one
// multiplication.
int EcPointArithmetic::JacobianDoubleAMinus3(const F& X, const F& Y, const F& Z, const F& p, int reductionCode,
                                             F& outX, F& outY, F& outZ) {
  if (X.length == 0) {
    outX.length = 0;
    return 0;
  }
  FieldOps f{p, reductionCode, {}, {}};
  F z2, d, e, m, u;
  f.Sqr(Z, z2);
  f.Sub(X, z2, d);
  f.Add(X, z2, e);
  f.Mul(d, e, u);
  f.Add(u, u, m);
  f.Add(m, u, m);  // M = 3 (X - Z^2)(X + Z^2)
  return FinishDouble(f, X, Y, Z, m, outX, outY, outZ);
}

int EcPointArithmetic::JacobianAddAffine(const F& X1, const F& Y1, const F& Z1, const F& x2, const F& y2, const F& p,
                                         const F& a, int reductionCode, F& outX, F& outY, F& outZ) {
  if (x2.length == 0) {
    CopyAffine(X1, Y1, outX, outY);
    FixedBigNum::Copy(outZ, Z1);
    return 0;
  }
  // Infinity plus an affine point is that point, lifted to Jacobian form with Z = 1.
  if (X1.length == 0) {
    CopyAffine(x2, y2, outX, outY);
    FieldSetOne(outZ, p);
    return 0;
  }
  FieldOps f{p, reductionCode, {}, {}};
  F t1, t2, u2, s2, h, r;
  // Scales the affine point to the first point's denominator: u2 = x2 Z1^2 and s2 = y2 Z1^3. H =
  // u2 - X1 is therefore zero exactly when both points have the same affine x.
  f.Sqr(Z1, t1);
  f.Mul(t1, Z1, t2);
  f.Mul(t1, x2, u2);
  f.Mul(t2, y2, s2);
  f.Sub(u2, X1, h);
  f.Sub(s2, Y1, r);
  // The branch below depends on h and r, which mean nothing if one of the multiplications failed.
  if (f.rc != 0) return f.rc;
  // The addition formula breaks down for equal x, as H = 0 would make Z3 zero. Different y values
  // mean opposite points, whose sum is infinity; equal ones mean the same point, which has to be
  // doubled.
  if (FieldIsZero(h, p)) {
    if (!FieldIsZero(r, p)) {
      outX.length = 0;
      return 0;
    }
    // The doubling starts from the affine copy with Z = 1 and takes the shorter formula when a
    // allows it.
    F one;
    FieldSetOne(one, p);
    if (IsMinus3(a, p)) return JacobianDoubleAMinus3(x2, y2, one, p, reductionCode, outX, outY, outZ);
    return JacobianDouble(x2, y2, one, p, a, reductionCode, outX, outY, outZ);
  }
  F h2, h3, v, w;
  f.Mul(Z1, h, outZ);
  f.Sqr(h, h2);
  f.Mul(h2, h, h3);
  f.Mul(X1, h2, v);
  f.Sqr(r, w);
  f.Sub(w, v, w);
  f.Sub(w, v, w);
  f.Sub(w, h3, outX);  // X3 = R^2 - 2V - H^3
  f.Sub(v, outX, w);
  f.Mul(r, w, t1);
  f.Mul(Y1, h3, t2);
  f.Sub(t1, t2, outY);  // Y3 = R (V - X3) - Y1 H^3
  return f.rc;
}

int EcPointArithmetic::JacobianToAffine(const F& X, const F& Y, const F& Z, const F& p, int reductionCode, F& outX,
                                        F& outY) {
  F i;
  // One inversion serves both coordinates, x = X / Z^2 and y = Y / Z^3. A Z that is zero modulo p
  // comes back as an error. The length of X is not looked at, so the caller has to sort out
  // infinity first.
  int rc = FieldInverse(Z, p, i);
  if (rc != 0) return rc;
  FieldOps f{p, reductionCode, {}, {}};
  F i2, i3;
  f.Sqr(i, i2);
  f.Mul(i, i2, i3);
  f.Mul(Y, i3, outY);
  f.Mul(X, i2, outX);
  return f.rc;
}

int EcPointArithmetic::AffineDouble(const F& x, const F& y, const F& p, const F& a, int reductionCode, F& outX,
                                    F& outY) {
  // A point with y = 0 has a vertical tangent, so its double is infinity. Catching it here also
  // keeps the denominator 2y from being zero in the division.
  if (x.length == 0 || FieldIsZero(y, p)) {
    SetInfinity(outX, outY, p);
    return 0;
  }
  FieldOps f{p, reductionCode, {}, {}};
  F x2, num, den, lambda, t;
  f.Sqr(x, x2);
  f.Add(x2, x2, num);
  f.Add(num, x2, num);
  f.Add(num, a, num);
  f.Add(y, y, den);
  if (f.rc != 0) return f.rc;
  // lambda = (3 x^2 + a) / 2y. On y^2 = x^3 + x + 1 modulo 23, the point (3, 10) gives 28 / 20 =
  // 6, then x3 = 36 - 6 = 7 and y3 = 6 (3 - 7) - 10 = 12.
  int rc = FieldDivide(num, den, p, lambda);
  if (rc != 0) return rc;
  f.Sqr(lambda, t);
  f.Sub(t, x, t);
  f.Sub(t, x, outX);  // x3 = lambda^2 - 2x
  // x and y are read again after outX has been written, so outX must not be the same object as
  // either of them.
  f.Sub(x, outX, t);
  f.Mul(lambda, t, num);
  f.Sub(num, y, outY);  // y3 = lambda (x - x3) - y
  return f.rc;
}

int EcPointArithmetic::AffineAdd(const F& x1, const F& y1, const F& x2, const F& y2, const F& p, const F& a,
                                 int reductionCode, F& outX, F& outY) {
  if (x1.length == 0) {
    CopyAffine(x2, y2, outX, outY);
    return 0;
  }
  if (x2.length == 0) {
    CopyAffine(x1, y1, outX, outY);
    return 0;
  }
  FieldOps f{p, reductionCode, {}, {}};
  F dx, dy, lambda, t, u;
  f.Sub(x2, x1, dx);
  f.Sub(y2, y1, dy);
  // Equal x leaves no chord slope: opposite points sum to infinity, and equal points go to the
  // tangent formula. Past this test dx is nonzero, as the division requires.
  if (FieldIsZero(dx, p)) {
    if (!FieldIsZero(dy, p)) {
      SetInfinity(outX, outY, p);
      return 0;
    }
    return AffineDouble(x1, y1, p, a, reductionCode, outX, outY);
  }
  // On the same example curve modulo 23, (3, 10) + (9, 7) has lambda = -3 / 6 = 11, x3 = 121 - 12
  // = 17 and y3 = 11 (3 - 17) - 10 = 20.
  int rc = FieldDivide(dy, dx, p, lambda);
  if (rc != 0) return rc;
  f.Sqr(lambda, t);
  f.Sub(t, x1, t);
  f.Sub(t, x2, outX);  // x3 = lambda^2 - x1 - x2
  // x1 and y1 are still needed here, so outX must not share storage with them.
  f.Sub(x1, outX, t);
  f.Mul(lambda, t, u);
  f.Sub(u, y1, outY);  // y3 = lambda (x1 - x3) - y1
  return f.rc;
}

namespace {

// alpha = x^3 + a x + b.
int CurveRightSide(const F& x, const F& a, const F& b, const F& p, int reductionCode, F& alpha) {
  FieldOps f{p, reductionCode, {}, {}};
  F x2, x3, ax;
  f.Sqr(x, x2);
  f.Mul(x2, x, x3);
  f.Mul(a, x, ax);
  f.Add(x3, ax, alpha);
  f.Add(alpha, b, alpha);
  return f.rc;
}

}  // namespace

int EcPointArithmetic::IsOnCurve(const F& x, const F& y, const F& a, const F& b, const F& p, int reductionCode) {
  F alpha, y2, s1, s2;
  CurveRightSide(x, a, b, p, reductionCode, alpha);
  FieldSquare(y, p, s1, s2, reductionCode, y2);
  // Both sides are reduced and padded to the length of p, so equal residues have equal words and a
  // plain word comparison is enough.
  for (int i = 0; i < p.length; ++i) {
    if (alpha.words[i] != y2.words[i]) return 0;
  }
  return 1;
}

// Returns 1 on success and 0 both for an x without a point and for a failed operation, the reverse
// of the functions that return 0 for success. y is written only on success.
int EcPointArithmetic::RecoverY(int parity, const F& x, const F& a, const F& b, const F& p, int reductionCode, F& y) {
  F alpha, beta;
  if (CurveRightSide(x, a, b, p, reductionCode, alpha) != 0) return 0;
  int found = 0;
  if (FieldSqrt(alpha, p, reductionCode, found, beta) != 0 || found == 0) return 0;
  // The roots are beta and p - beta. As p is odd, exactly one of them is odd when beta is nonzero:
  // modulo 23, 7 pairs with 16. Only the lowest bit of parity counts.
  if (static_cast<int>(beta.words[0] & 1) == (parity & 1)) {
    FixedBigNum::Copy(y, beta);
    return 1;
  }
  // y = 0 has no odd partner: p - 0 is not a field element.
  if (FieldIsZero(beta, p)) return 0;
  FieldSubtract(p, beta, p, y);
  return 1;
}

int EcPointArithmetic::ToBytes(const F& x, ByteString& out) {
  const int n = x.length < 0 ? 0 : x.length;
  int rc = out.Resize(4 * n);
  if (rc != 0) return rc;
  unsigned char* bytes = reinterpret_cast<unsigned char*>(out.MutableData());
  for (int i = 0; i < n; ++i) {
    // The most significant word goes first, and leading zeros are kept: words {0x55667788,
    // 0x11223344} become 11 22 33 44 55 66 77 88.
    const uint32_t w = x.words[n - 1 - i];
    bytes[4 * i] = static_cast<unsigned char>(w >> 24);
    bytes[4 * i + 1] = static_cast<unsigned char>(w >> 16);
    bytes[4 * i + 2] = static_cast<unsigned char>(w >> 8);
    bytes[4 * i + 3] = static_cast<unsigned char>(w);
  }
  return 0;
}

int EcPointArithmetic::EncodeFixedLength(const F& x, int width, ByteString& out) {
  ByteString all;
  int rc = ToBytes(x, all);
  if (rc != 0) return rc;
  // Whole words can be wider than the field's byte width: a P-521 value fills 17 words, or 68
  // bytes, where 66 suffice. Leading zeros are therefore stripped before the width is checked.
  int skip = 0;
  while (skip < all.Length() && all.Bytes()[skip] == 0) ++skip;
  const int count = all.Length() - skip;
  // Tested before out is resized, so a value that is too wide leaves out as it was.
  if (count > width) return kTooWide;
  rc = out.Resize(width);
  if (rc != 0) return rc;
  unsigned char* bytes = reinterpret_cast<unsigned char*>(out.MutableData());
  // The value is right-aligned behind zeros; a zero value has count 0 and becomes width zero
  // bytes.
  std::memset(bytes, 0, static_cast<std::size_t>(width - count));
  std::memcpy(bytes + (width - count), all.Bytes() + skip, static_cast<std::size_t>(count));
  return 0;
}

}  // namespace velquor
