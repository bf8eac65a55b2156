// Helpers of the prime-curve tests: hexadecimal text to and from FixedBigNum,
// a named curve loaded as field elements, OpenSSL's group of the same curve
// (the oracle of the scalar multiplications), and the plain double-and-add
// built from the Jacobian formulas, which reads every bit of its scalar and
// reduces nothing.
#pragma once

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>
#include <openssl/objects.h>

#include <cstdint>
#include <random>
#include <string>

#include "crypto/bigint/fixed_big_num.h"
#include "crypto/ec/ec_curve_parameters.h"
#include "crypto/ec/ec_point_arithmetic.h"

namespace velquor::ec_test {

using F = FixedBigNum;
using E = EcPointArithmetic;

inline F FromHex(const std::string& hex) {
  ByteString bytes;
  std::string even = hex.size() % 2 ? "0" + hex : hex;
  bytes.AppendHexDecoded(even.c_str());
  F x;
  x.nonNegative = 1;
  F::FromBytes(bytes.Bytes(), bytes.Length(), x);
  if (x.length < 1) F::SetZero(x);
  return x;
}

// x at the length of p.
inline F FromHex(const std::string& hex, const F& p) {
  F x = FromHex(hex);
  for (int i = x.length; i < p.length; ++i) x.words[i] = 0;
  x.length = p.length;
  return x;
}

// Lower-case hex without leading zeros ("0" for zero).
inline std::string ToHex(const F& x) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (int i = x.length - 1; i >= 0; --i) {
    for (int s = 28; s >= 0; s -= 4) out += kDigits[(x.words[i] >> s) & 15];
  }
  const auto first = out.find_first_not_of('0');
  return first == std::string::npos ? "0" : out.substr(first);
}

inline std::string ToHex(const ByteString& bytes) {
  F x;
  x.nonNegative = 1;
  F::FromBytes(bytes.Bytes(), bytes.Length(), x);
  if (x.length < 1) return "0";
  return ToHex(x);
}

inline std::string BnHex(const BIGNUM* bn) {
  char* text = BN_bn2hex(bn);
  std::string out(text);
  OPENSSL_free(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto first = out.find_first_not_of('0');
  return first == std::string::npos ? "0" : out.substr(first);
}

inline BIGNUM* ToBn(const F& x) {
  BIGNUM* bn = nullptr;
  BN_hex2bn(&bn, ToHex(x).c_str());
  return bn;
}

// A random value of `bits` bits (top bit not forced).
inline F RandomBits(std::mt19937_64& rng, int bits) {
  F x;
  x.nonNegative = 1;
  x.length = (bits + 31) / 32;
  for (int i = 0; i < x.length; ++i) x.words[i] = static_cast<uint32_t>(rng());
  if (bits % 32) x.words[x.length - 1] &= (1u << (bits % 32)) - 1;
  while (x.length > 1 && x.words[x.length - 1] == 0) --x.length;
  return x;
}

// One named curve as FixedBigNum values (coordinates and coefficients at p's
// length).
struct Curve {
  const EcCurveParameters* params = nullptr;
  F p, a, b, gx, gy, n;
  int code = 0;

  explicit Curve(const EcCurveParameters& c) : params(&c) {
    EcCurveParameters::ToFixedBigNum(c.prime, nullptr, p);
    EcCurveParameters::ToFixedBigNum(c.coefficientA, &p, a);
    EcCurveParameters::ToFixedBigNum(c.coefficientB, &p, b);
    EcCurveParameters::ToFixedBigNum(c.baseX, &p, gx);
    EcCurveParameters::ToFixedBigNum(c.baseY, &p, gy);
    EcCurveParameters::ToFixedBigNum(c.order, nullptr, n);
    code = c.reductionCode;
  }
  int Id() const { return params->curveId; }
};

inline const EcCurveParameters& Named(int id) {
  for (const EcCurveParameters& c : EcCurveParameters::namedCurves) {
    if (c.curveId == id) return c;
  }
  return EcCurveParameters::namedCurves[0];
}

// OpenSSL's name of each curve id it knows.
inline const char* OpenSslName(int id) {
  switch (id) {
    case 0: return "prime256v1";
    case 1: return "secp384r1";
    case 2: return "secp521r1";
    case 7: return "secp160k1";
    case 10: return "secp192k1";
    case 12: return "secp224k1";
    case 14: return "secp256k1";
    case 64: return "brainpoolP160r1";
    case 65: return "brainpoolP160t1";
    case 66: return "brainpoolP192r1";
    case 67: return "brainpoolP192t1";
    case 68: return "brainpoolP224r1";
    case 69: return "brainpoolP224t1";
    case 70: return "brainpoolP256r1";
    case 71: return "brainpoolP256t1";
    case 72: return "brainpoolP320r1";
    case 73: return "brainpoolP320t1";
    case 74: return "brainpoolP384r1";
    case 75: return "brainpoolP384t1";
    case 76: return "brainpoolP512r1";
    case 77: return "brainpoolP512t1";
    default: return nullptr;
  }
}

// OpenSSL's group of a curve: by name where OpenSSL has it, else built from
// the curve's own values (curve 3, Curve25519 in short Weierstrass form).
inline EC_GROUP* OpenSslGroup(const Curve& c) {
  if (const char* name = OpenSslName(c.Id())) return EC_GROUP_new_by_curve_name(OBJ_sn2nid(name));
  BIGNUM *p = ToBn(c.p), *a = ToBn(c.a), *b = ToBn(c.b), *x = ToBn(c.gx), *y = ToBn(c.gy), *n = ToBn(c.n);
  BIGNUM* h = BN_new();
  BN_set_word(h, static_cast<BN_ULONG>(c.params->cofactor));
  EC_GROUP* group = EC_GROUP_new_curve_GFp(p, a, b, nullptr);
  EC_POINT* g = EC_POINT_new(group);
  EC_POINT_set_affine_coordinates(group, g, x, y, nullptr);
  EC_GROUP_set_generator(group, g, n, h);
  EC_POINT_free(g);
  for (BIGNUM* v : {p, a, b, x, y, n, h}) BN_free(v);
  return group;
}

// "x,y" of an OpenSSL point, "inf" at infinity.
inline std::string OpenSslXY(const EC_GROUP* group, const EC_POINT* point) {
  if (EC_POINT_is_at_infinity(group, point)) return "inf";
  BIGNUM *x = BN_new(), *y = BN_new();
  EC_POINT_get_affine_coordinates(group, point, x, y, nullptr);
  std::string out = BnHex(x) + "," + BnHex(y);
  BN_free(x);
  BN_free(y);
  return out;
}

inline std::string XY(const F& x, const F& y) { return x.length == 0 ? "inf" : ToHex(x) + "," + ToHex(y); }

inline bool IsMinus3(const Curve& c) {
  F t, three;
  E::FieldSetWord(three, c.p, 3);
  E::FieldAdd(c.a, three, c.p, t);
  return E::FieldIsZero(t, c.p) != 0;
}

// k * (x, y) by the plain left-to-right double-and-add on the Jacobian
// formulas: every bit of k, no reduction, no table. The point at infinity
// gives outX of length 0.
inline int ReferenceMultiply(const Curve& c, const F& x, const F& y, const F& k, F& outX, F& outY) {
  F X, Y, Z, tX, tY, tZ;
  X.length = 0;
  Y = Z = F(0u);
  int rc = 0;
  const bool minus3 = IsMinus3(c);
  for (int bit = F::BitLength(k) - 1; bit >= 0 && rc == 0; --bit) {
    if (X.length != 0) {
      rc = minus3 ? E::JacobianDoubleAMinus3(X, Y, Z, c.p, c.code, tX, tY, tZ)
                  : E::JacobianDouble(X, Y, Z, c.p, c.a, c.code, tX, tY, tZ);
      // A doubling that reaches Z = 0 (a point of order 2) is at infinity.
      if (tX.length != 0 && E::FieldIsZero(tZ, c.p)) tX.length = 0;
      F::Copy(X, tX);
      F::Copy(Y, tY);
      F::Copy(Z, tZ);
    }
    if (rc == 0 && F::TestBit(k, bit)) {
      rc = E::JacobianAddAffine(X, Y, Z, x, y, c.p, c.a, c.code, tX, tY, tZ);
      F::Copy(X, tX);
      F::Copy(Y, tY);
      F::Copy(Z, tZ);
    }
  }
  if (rc != 0) return rc;
  if (X.length == 0 || E::FieldIsZero(Z, c.p)) {
    outX.length = 0;
    E::FieldSetZero(outY, c.p);
    return 0;
  }
  return E::JacobianToAffine(X, Y, Z, c.p, c.code, outX, outY);
}

}  // namespace velquor::ec_test
