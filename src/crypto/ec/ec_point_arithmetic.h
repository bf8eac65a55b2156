// EcPointArithmetic: arithmetic on prime curves y^2 = x^3 + a*x + b, all of
// it static functions on FixedBigNum values.
//
// Field elements are non-negative values below p held at exactly p's length
// (leading zero words where the value is shorter); every result comes back at
// p's length. The reduction code of the curve parameters selects how products
// are reduced: 24835, 24836 and 24837 the word-wise reductions of the P-256,
// P-384 and P-521 primes, anything else the bit-serial FixedBigNum::Mod. A
// point whose x has length 0 is the point at infinity. Outputs must be
// objects distinct from the inputs unless an operation says otherwise.
//
// Results are 0 or the first error code of the FixedBigNum operations
// (20480, 20481); the scalar multiplication also returns 1401 for parameters
// that are not of the short Weierstrass form.
#pragma once

#include <cstdint>

#include "crypto/bigint/fixed_big_num.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

class EcPointArithmetic {
 public:
  // Reduction codes.
  static constexpr int kReduceGeneric = 24832;
  static constexpr int kReduceP256 = 24835;
  static constexpr int kReduceP384 = 24836;
  static constexpr int kReduceP521 = 24837;

  static constexpr int kNotWeierstrass = 1401;
  static constexpr int kTooWide = 1419;

  // ---- Field arithmetic modulo p ----

  // x = x mod p at p's length, for x a product of two field elements.
  static int FieldReduce(FixedBigNum& x, const FixedBigNum& p, FixedBigNum& scratch1, FixedBigNum& scratch2,
                         int reductionCode);
  // out = a * b mod p; out differs from a and b.
  static int FieldMultiply(const FixedBigNum& a, const FixedBigNum& b, const FixedBigNum& p, FixedBigNum& scratch1,
                           FixedBigNum& scratch2, int reductionCode, FixedBigNum& out);
  // out = a^2 mod p; out differs from a.
  static int FieldSquare(const FixedBigNum& a, const FixedBigNum& p, FixedBigNum& scratch1, FixedBigNum& scratch2,
                         int reductionCode, FixedBigNum& out);
  // out = (a + b) mod p; out may be a or b.
  static int FieldAdd(const FixedBigNum& a, const FixedBigNum& b, const FixedBigNum& p, FixedBigNum& out);
  // out = (a - b) mod p; out may be a or b.
  static int FieldSubtract(const FixedBigNum& a, const FixedBigNum& b, const FixedBigNum& p, FixedBigNum& out);
  // out = a / 2 mod p; out may be a.
  static int FieldHalf(const FixedBigNum& a, const FixedBigNum& p, FixedBigNum& out);
  // out = a^-1 mod p (binary inversion); 20481 for a zero a.
  static int FieldInverse(const FixedBigNum& a, const FixedBigNum& p, FixedBigNum& out);
  // out = num / den mod p; 20481 for a zero den.
  static int FieldDivide(const FixedBigNum& num, const FixedBigNum& den, const FixedBigNum& p, FixedBigNum& out);
  // out = base^exponent mod p, at p's length.
  static int FieldPow(const FixedBigNum& base, const FixedBigNum& exponent, const FixedBigNum& p, FixedBigNum& out);
  // found = 1 and root with root^2 = a when a has a square root mod p (p = 3
  // mod 4, or p = 5 mod 8 by Atkin's method); found = 0 and root untouched
  // otherwise.
  static int FieldSqrt(const FixedBigNum& a, const FixedBigNum& p, int reductionCode, int& found, FixedBigNum& root);
  static void FieldSetZero(FixedBigNum& x, const FixedBigNum& p);
  static void FieldSetOne(FixedBigNum& x, const FixedBigNum& p);
  static void FieldSetWord(FixedBigNum& x, const FixedBigNum& p, uint32_t word);
  static int FieldIsZero(const FixedBigNum& x, const FixedBigNum& p);
  static int FieldIsOne(const FixedBigNum& x, const FixedBigNum& p);

  // ---- Points ----

  // outX, outY = k * (gx, gy), affine. The scalar is used as given (its
  // magnitude, not reduced), in time that depends on its length only: signed
  // fixed windows over 64-bit limbs, with a precomputed table when (gx, gy) is
  // the base point of a named curve. A product at infinity gives outX of
  // length 0 and outY = 0.
  static int ScalarMultiply(const FixedBigNum& gx, const FixedBigNum& gy, const FixedBigNum& p, const FixedBigNum& a,
                            const FixedBigNum& k, int reductionCode, FixedBigNum& outX, FixedBigNum& outY);
  // outX, outY = u1 * G + u2 * (qx, qy) for G the base point of the curve
  // (gx, gy): one pass on limbs for a named curve, else two ScalarMultiply
  // and an AffineAdd. Infinity as for ScalarMultiply.
  static int MultiplyAdd(const FixedBigNum& gx, const FixedBigNum& gy, const FixedBigNum& u1, const FixedBigNum& qx,
                         const FixedBigNum& qy, const FixedBigNum& u2, const FixedBigNum& p, const FixedBigNum& a,
                         int reductionCode, FixedBigNum& outX, FixedBigNum& outY);
  // out = k^-1 mod n for n the order of the named curve whose prime and
  // coefficient these are, in time independent of k (k^(n - 2) modulo n);
  // out at n's length in words, 0 for a multiple of n. Returns 1, or 0 with
  // out untouched when p and a are no named curve's.
  static int InvertModOrder(const FixedBigNum& p, const FixedBigNum& a, const FixedBigNum& k, FixedBigNum& out);
  // out = (x * y + z) mod n for n the order of the named curve whose prime
  // and coefficient these are, x, y and z reduced modulo n first, in time
  // that follows n only; out at n's length in words. Returns 1, or 0 with
  // out untouched when p and a are no named curve's.
  static int MultiplyAddModOrder(const FixedBigNum& p, const FixedBigNum& a, const FixedBigNum& x,
                                 const FixedBigNum& y, const FixedBigNum& z, FixedBigNum& out);
  // 1 when p and a are the prime and coefficient of a named curve with an
  // order, the curves InvertModOrder and MultiplyAddModOrder serve; else 0.
  static int HasNamedOrder(const FixedBigNum& p, const FixedBigNum& a);
  static int AffineAdd(const FixedBigNum& x1, const FixedBigNum& y1, const FixedBigNum& x2, const FixedBigNum& y2,
                       const FixedBigNum& p, const FixedBigNum& a, int reductionCode, FixedBigNum& outX,
                       FixedBigNum& outY);
  static int AffineDouble(const FixedBigNum& x, const FixedBigNum& y, const FixedBigNum& p, const FixedBigNum& a,
                          int reductionCode, FixedBigNum& outX, FixedBigNum& outY);
  static int JacobianDouble(const FixedBigNum& X, const FixedBigNum& Y, const FixedBigNum& Z, const FixedBigNum& p,
                            const FixedBigNum& a, int reductionCode, FixedBigNum& outX, FixedBigNum& outY,
                            FixedBigNum& outZ);
  static int JacobianDoubleAMinus3(const FixedBigNum& X, const FixedBigNum& Y, const FixedBigNum& Z,
                                   const FixedBigNum& p, int reductionCode, FixedBigNum& outX, FixedBigNum& outY,
                                   FixedBigNum& outZ);
  // (X1, Y1, Z1) + (x2, y2); a serves only to double equal points.
  static int JacobianAddAffine(const FixedBigNum& X1, const FixedBigNum& Y1, const FixedBigNum& Z1,
                               const FixedBigNum& x2, const FixedBigNum& y2, const FixedBigNum& p,
                               const FixedBigNum& a, int reductionCode, FixedBigNum& outX, FixedBigNum& outY,
                               FixedBigNum& outZ);
  // (X / Z^2, Y / Z^3) for Z nonzero.
  static int JacobianToAffine(const FixedBigNum& X, const FixedBigNum& Y, const FixedBigNum& Z, const FixedBigNum& p,
                              int reductionCode, FixedBigNum& outX, FixedBigNum& outY);
  // 1 when y^2 = x^3 + a*x + b mod p, else 0 (arithmetic errors give 0).
  static int IsOnCurve(const FixedBigNum& x, const FixedBigNum& y, const FixedBigNum& a, const FixedBigNum& b,
                       const FixedBigNum& p, int reductionCode);
  // 1 and y (of the given parity) when x^3 + a*x + b has a square root, else 0.
  static int RecoverY(int parity, const FixedBigNum& x, const FixedBigNum& a, const FixedBigNum& b,
                      const FixedBigNum& p, int reductionCode, FixedBigNum& y);

  // x as exactly `width` big-endian bytes; 1419, output untouched, when x
  // needs more; else 0 or the byte string's code.
  static int EncodeFixedLength(const FixedBigNum& x, int width, ByteString& out);
  // 4 * length bytes, top word first, leading zero bytes included.
  static int ToBytes(const FixedBigNum& x, ByteString& out);
};

}  // namespace velquor
