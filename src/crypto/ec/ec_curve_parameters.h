// EcCurveParameters: the domain parameters (p, a, b, G, n, h) of one short
// Weierstrass prime curve with its identifier, the reduction code of the
// prime-field arithmetic and the field kind. The process-wide set
// `namedCurves` holds the 23 supported named curves, built when the library
// loads and read-only afterwards. The class also converts points between
// affine coordinates and the SEC 1 octet form and recognises explicit
// parameters as one of the named curves.
#pragma once

#include <cstdint>

#include "crypto/bigint/fixed_big_num.h"
#include "crypto/ec/named_curve_table.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

class EcCurveParameters {
 public:
  static constexpr int kNotSetUp = 24576;       // field kind and reduction code before set-up
  static constexpr int kPrimeField = 24577;     // field kind of a prime-field curve
  static constexpr int kReduceGeneric = 24832;
  static constexpr int kExplicitCurveId = 80;   // explicit parameters that match no named curve
  static constexpr int kBadCoordinate = 1401;   // EncodePoint: empty or over-long coordinate

  ByteString prime;         // p, big-endian, no leading zero bytes
  ByteString coefficientA;  // a, padded to the length of prime
  ByteString coefficientB;  // b, padded likewise
  ByteString baseX;         // G, padded likewise
  ByteString baseY;
  ByteString seed;          // the generation seed where the standard gives one
  ByteString order;         // n, at the length of its own hexadecimal text
  int32_t cofactor = 1;
  int32_t reductionCode = kNotSetUp;
  int32_t fieldKind = kNotSetUp;
  int32_t curveId = -1;

  EcCurveParameters() = default;
  // The named curve of that id (the constructor of namedCurves).
  explicit EcCurveParameters(int id);

  // The 23 named curves, in table order.
  static const EcCurveParameters namedCurves[kNamedCurveCount];

  // Copies explicit parameters as given (not padded) and sets curveId by
  // IdentifyCurve. 0 or 200.
  int SetParameters(const ByteString& p, const ByteString& a, const ByteString& b, const ByteString& gx,
                    const ByteString& gy, const ByteString& seedValue, const ByteString& n, int h);

  // The curve id: the stored one when set; else the first named curve whose
  // p, a, b, G and n equal these as unsigned integers, whose fields are then
  // all copied here; else 80 (the other fields stay as given).
  int IdentifyCurve();
  // The same without writing: the stored id, the matching named curve's id,
  // or 80.
  int IdentifyCurve() const;

  // Complete and recognised: curve id 0-80, prime field, a reduction code of
  // 0x6100-0x610A, and p, a, b, G and n all present.
  bool IsValid() const;
  // False for parameters that are not of the form y^2 = x^3 + a*x + b (curve
  // 4 holds Curve448's Montgomery coefficients): the prime-curve point
  // operations are refused on them.
  bool IsWeierstrass() const;

  // The field size in bytes: the length of prime for a prime field, else 0.
  int FieldSize() const;

  // out = 04 || x || y, each coordinate right-aligned in the field size.
  // 1401 for an empty or over-long coordinate; else 0 or 200.
  int EncodePoint(const ByteString& x, const ByteString& y, ByteString& out) const;
  // SEC 1 decoding: ok = 1 with x and y (both empty for the point at
  // infinity, 00) when the string is accepted, ok = 0 otherwise. Compressed
  // points (02, 03) are decompressed; uncompressed and hybrid ones (04, 06,
  // 07) are taken as they stand. Returns 0 or 200.
  int DecodePoint(const ByteString& encoded, int& ok, ByteString& x, ByteString& y) const;

  // Significant bits of a big-endian value; 0 for empty or all zeros.
  static int BitLength(const ByteString& value);
  // out = the big-endian value; with a reference, held at the reference's
  // length (missing high words zero, surplus ones dropped).
  static void ToFixedBigNum(const ByteString& value, const FixedBigNum* reference, FixedBigNum& out);

 private:
  int SetNamedCurve(int id);
  int CopyFrom(const EcCurveParameters& other);
  bool SameParameters(const EcCurveParameters& other) const;
};

}  // namespace velquor
