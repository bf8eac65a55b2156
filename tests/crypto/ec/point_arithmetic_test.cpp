// Prime-curve points against OpenSSL's EC_POINT_mul on every named curve,
// and the affine and Jacobian formulas against each other.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ec_test_util.h"

namespace velquor {
namespace {

using namespace ec_test;

// The scalars of every curve: 0, 1, 2, n - 1, n, n + 1 and random ones of
// the order's size and of twice its size (used unreduced).
std::vector<F> Scalars(const Curve& c, std::mt19937_64& rng) {
  F nMinus1, nPlus1;
  F::Subtract(c.n, F(1u), nMinus1);
  F::Add(c.n, F(1u), nPlus1);
  std::vector<F> ks = {F(0u), F(1u), F(2u), nMinus1, c.n, nPlus1};
  for (int i = 0; i < 4; ++i) ks.push_back(RandomBits(rng, F::BitLength(c.n)));
  ks.push_back(RandomBits(rng, 2 * F::BitLength(c.n)));
  ks.push_back(RandomBits(rng, 20));
  return ks;
}

TEST(PrimeCurve, BaseMultiplesMatchOpenSsl) {
  std::mt19937_64 rng(256);
  for (const EcCurveParameters& params : EcCurveParameters::namedCurves) {
    if (params.curveId == 4) continue;  // Montgomery form: refused, see below
    const Curve c(params);
    EC_GROUP* group = OpenSslGroup(c);
    ASSERT_NE(group, nullptr) << params.curveId;
    EC_POINT* r = EC_POINT_new(group);
    for (const F& k : Scalars(c, rng)) {
      F x, y;
      ASSERT_EQ(E::ScalarMultiply(c.gx, c.gy, c.p, c.a, k, c.code, x, y), 0);
      BIGNUM* bk = ToBn(k);
      ASSERT_EQ(EC_POINT_mul(group, r, bk, nullptr, nullptr, nullptr), 1);
      EXPECT_EQ(XY(x, y), OpenSslXY(group, r)) << "curve " << c.Id() << " k = " << ToHex(k);
      if (x.length == 0) {
        EXPECT_TRUE(E::FieldIsZero(y, c.p));
      } else {
        EXPECT_EQ(x.length, c.p.length);
        EXPECT_EQ(y.length, c.p.length);
      }
      BN_free(bk);
    }
    EC_POINT_free(r);
    EC_GROUP_free(group);
  }
}

// k * P for points other than the base point (no table), including scalars
// whose product is the point at infinity.
TEST(PrimeCurve, VariableBaseMultiplesMatchOpenSsl) {
  std::mt19937_64 rng(384);
  for (const EcCurveParameters& params : EcCurveParameters::namedCurves) {
    if (params.curveId == 4) continue;
    const Curve c(params);
    EC_GROUP* group = OpenSslGroup(c);
    EC_POINT *point = EC_POINT_new(group), *r = EC_POINT_new(group);
    BIGNUM* seed = ToBn(RandomBits(rng, F::BitLength(c.n) - 1));
    EC_POINT_mul(group, point, seed, nullptr, nullptr, nullptr);
    BIGNUM *bx = BN_new(), *by = BN_new();
    EC_POINT_get_affine_coordinates(group, point, bx, by, nullptr);
    const F px = FromHex(BnHex(bx), c.p), py = FromHex(BnHex(by), c.p);
    for (const F& k : Scalars(c, rng)) {
      F x, y;
      ASSERT_EQ(E::ScalarMultiply(px, py, c.p, c.a, k, c.code, x, y), 0);
      BIGNUM* bk = ToBn(k);
      ASSERT_EQ(EC_POINT_mul(group, r, nullptr, point, bk, nullptr), 1);
      EXPECT_EQ(XY(x, y), OpenSslXY(group, r)) << "curve " << c.Id() << " k = " << ToHex(k);
      BN_free(bk);
    }
    for (BIGNUM* v : {seed, bx, by}) BN_free(v);
    EC_POINT_free(point);
    EC_POINT_free(r);
    EC_GROUP_free(group);
  }
}

// A curve that is none of the named ones (P-256's prime with another b and
// an arbitrary point on it) takes the generic path; OpenSSL agrees.
TEST(PrimeCurve, ExplicitCurveMatchesOpenSsl) {
  const Curve p256(Named(0));
  const F b = FromHex("7", p256.p);
  BIGNUM *bp = ToBn(p256.p), *ba = ToBn(p256.a), *bb = ToBn(b);
  EC_GROUP* group = EC_GROUP_new_curve_GFp(bp, ba, bb, nullptr);
  // A point: the first x with a root.
  F x = FromHex("1", p256.p), y;
  while (E::RecoverY(0, x, p256.a, b, p256.p, p256.code, y) == 0) E::FieldAdd(x, FromHex("1", p256.p), p256.p, x);
  EC_POINT *point = EC_POINT_new(group), *r = EC_POINT_new(group);
  BIGNUM *bx = ToBn(x), *by = ToBn(y);
  ASSERT_EQ(EC_POINT_set_affine_coordinates(group, point, bx, by, nullptr), 1);
  std::mt19937_64 rng(7);
  for (int i = 0; i < 4; ++i) {
    const F k = RandomBits(rng, 256);
    F ox, oy;
    ASSERT_EQ(E::ScalarMultiply(x, y, p256.p, p256.a, k, p256.code, ox, oy), 0);
    BIGNUM* bk = ToBn(k);
    EC_POINT_mul(group, r, nullptr, point, bk, nullptr);
    EXPECT_EQ(XY(ox, oy), OpenSslXY(group, r));
    BN_free(bk);
  }
  for (BIGNUM* v : {bp, ba, bb, bx, by}) BN_free(v);
  EC_POINT_free(point);
  EC_POINT_free(r);
  EC_GROUP_free(group);
}

// The doubling rule of each kind of a (a = -3, a = 0, any other a) against
// the plain double-and-add over the same formulas, for random scalars.
TEST(PrimeCurve, ScalarMultiplyMatchesDoubleAndAdd) {
  std::mt19937_64 rng(5639);
  for (int id : {0, 14, 70, 71, 3}) {
    const Curve c(Named(id));
    for (int i = 0; i < 3; ++i) {
      const F k = RandomBits(rng, F::BitLength(c.n));
      F x, y, rx, ry;
      ASSERT_EQ(E::ScalarMultiply(c.gx, c.gy, c.p, c.a, k, c.code, x, y), 0);
      ASSERT_EQ(ReferenceMultiply(c, c.gx, c.gy, k, rx, ry), 0);
      EXPECT_EQ(XY(x, y), XY(rx, ry)) << "curve " << id;
    }
  }
}

TEST(PrimeCurve, AffineFormulas) {
  for (int id : {0, 14, 70}) {
    const Curve c(Named(id));
    F x2, y2, ax, ay, negY;
    ASSERT_EQ(E::ScalarMultiply(c.gx, c.gy, c.p, c.a, F(2u), c.code, x2, y2), 0);
    ASSERT_EQ(E::AffineDouble(c.gx, c.gy, c.p, c.a, c.code, ax, ay), 0);
    EXPECT_EQ(XY(ax, ay), XY(x2, y2));
    ASSERT_EQ(E::AffineAdd(c.gx, c.gy, c.gx, c.gy, c.p, c.a, c.code, ax, ay), 0);
    EXPECT_EQ(XY(ax, ay), XY(x2, y2));
    E::FieldSubtract(F(0u), c.gy, c.p, negY);
    ASSERT_EQ(E::AffineAdd(c.gx, c.gy, c.gx, negY, c.p, c.a, c.code, ax, ay), 0);
    EXPECT_EQ(ax.length, 0);
    // G + 2G = 3G.
    F x3, y3;
    ASSERT_EQ(E::ScalarMultiply(c.gx, c.gy, c.p, c.a, F(3u), c.code, x3, y3), 0);
    ASSERT_EQ(E::AffineAdd(c.gx, c.gy, x2, y2, c.p, c.a, c.code, ax, ay), 0);
    EXPECT_EQ(XY(ax, ay), XY(x3, y3));
    // The point at infinity is the identity of the addition.
    F inf;
    inf.length = 0;
    ASSERT_EQ(E::AffineAdd(inf, negY, c.gx, c.gy, c.p, c.a, c.code, ax, ay), 0);
    EXPECT_EQ(XY(ax, ay), XY(c.gx, c.gy));
    // Jacobian doubling of (G, Z = 1) and the mixed addition of G to it.
    F one, X, Y, Z, X3, Y3, Z3;
    E::FieldSetOne(one, c.p);
    if (IsMinus3(c)) {
      ASSERT_EQ(E::JacobianDoubleAMinus3(c.gx, c.gy, one, c.p, c.code, X, Y, Z), 0);
    } else {
      ASSERT_EQ(E::JacobianDouble(c.gx, c.gy, one, c.p, c.a, c.code, X, Y, Z), 0);
    }
    ASSERT_EQ(E::JacobianToAffine(X, Y, Z, c.p, c.code, ax, ay), 0);
    EXPECT_EQ(XY(ax, ay), XY(x2, y2));
    ASSERT_EQ(E::JacobianAddAffine(X, Y, Z, c.gx, c.gy, c.p, c.a, c.code, X3, Y3, Z3), 0);
    ASSERT_EQ(E::JacobianToAffine(X3, Y3, Z3, c.p, c.code, ax, ay), 0);
    EXPECT_EQ(XY(ax, ay), XY(x3, y3));
    // Adding G to (G, Z = 1) doubles.
    ASSERT_EQ(E::JacobianAddAffine(c.gx, c.gy, one, c.gx, c.gy, c.p, c.a, c.code, X3, Y3, Z3), 0);
    ASSERT_EQ(E::JacobianToAffine(X3, Y3, Z3, c.p, c.code, ax, ay), 0);
    EXPECT_EQ(XY(ax, ay), XY(x2, y2));
  }
}

TEST(PrimeCurve, OnCurveAndRecoverY) {
  for (const EcCurveParameters& params : EcCurveParameters::namedCurves) {
    if (params.curveId == 4) continue;
    const Curve c(params);
    EXPECT_EQ(E::IsOnCurve(c.gx, c.gy, c.a, c.b, c.p, c.code), 1) << c.Id();
    F wrongY;
    E::FieldAdd(c.gy, FromHex("1", c.p), c.p, wrongY);
    EXPECT_EQ(E::IsOnCurve(c.gx, wrongY, c.a, c.b, c.p, c.code), 0) << c.Id();
    // Both parities: one is G's y, the other p - y.
    F y0, y1, negY;
    ASSERT_EQ(E::RecoverY(0, c.gx, c.a, c.b, c.p, c.code, y0), 1) << c.Id();
    ASSERT_EQ(E::RecoverY(1, c.gx, c.a, c.b, c.p, c.code, y1), 1) << c.Id();
    EXPECT_EQ(y0.words[0] & 1, 0u);
    EXPECT_EQ(y1.words[0] & 1, 1u);
    E::FieldSubtract(F(0u), c.gy, c.p, negY);
    const int parity = static_cast<int>(c.gy.words[0] & 1);
    EXPECT_EQ(ToHex(parity ? y1 : y0), ToHex(c.gy)) << c.Id();
    EXPECT_EQ(ToHex(parity ? y0 : y1), ToHex(negY)) << c.Id();
  }
  // An x with no point: x^3 + 7 is a non-residue for some small x on secp256k1.
  const Curve k1(Named(14));
  int missing = 0;
  for (uint32_t v = 1; v < 20; ++v) {
    F y;
    const F x = FromHex(std::to_string(v), k1.p);
    if (E::RecoverY(0, x, k1.a, k1.b, k1.p, k1.code, y) == 0) ++missing;
  }
  EXPECT_GT(missing, 0);
}

// Curve 4 carries Curve448's Montgomery coefficients: the point operations of
// y^2 = x^3 + a*x + b refuse it instead of computing on the wrong curve.
TEST(PrimeCurve, MontgomeryCoefficientsAreRefused) {
  const Curve c(Named(4));
  F x, y;
  EXPECT_EQ(E::ScalarMultiply(c.gx, c.gy, c.p, c.a, F(5u), c.code, x, y), E::kNotWeierstrass);
}

TEST(PrimeCurve, FixedLengthEncoding) {
  ByteString out;
  ASSERT_EQ(E::EncodeFixedLength(F(1u), 4, out), 0);
  EXPECT_EQ(ToHex(out), "1");
  EXPECT_EQ(out.Length(), 4);
  EXPECT_EQ(std::string(out.Data(), 4), std::string("\0\0\0\1", 4));
  F wide = FromHex("01" + std::string(64, 'f'));  // 33 bytes
  out.Assign("keep");
  EXPECT_EQ(E::EncodeFixedLength(wide, 32, out), E::kTooWide);
  EXPECT_EQ(std::string(out.Data(), out.Length()), "keep");
  ASSERT_EQ(E::EncodeFixedLength(F(0u), 3, out), 0);
  EXPECT_EQ(std::string(out.Data(), 3), std::string("\0\0\0", 3));
  // ToBytes keeps the leading zero bytes of every word.
  ASSERT_EQ(E::ToBytes(FromHex("1", Curve(Named(7)).p), out), 0);
  EXPECT_EQ(out.Length(), 20);
}

}  // namespace
}  // namespace velquor
