// SEC 1 point encodings from arbitrary bytes: DecodePoint on a curve chosen
// by the first byte must stay in bounds, and whatever it accepts must encode
// back (uncompressed) to a point whose coordinates are field elements, on
// the curve when the input was compressed.
#include <cstddef>
#include <cstdint>

#include "crypto/ec/ec_curve_parameters.h"
#include "crypto/ec/ec_point_arithmetic.h"

using velquor::ByteString;
using velquor::EcCurveParameters;
using velquor::EcPointArithmetic;
using velquor::FixedBigNum;

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 300) return 0;
  const EcCurveParameters& curve = EcCurveParameters::namedCurves[data[0] % velquor::kNamedCurveCount];
  ByteString encoded, x, y, again;
  encoded.Assign(data + 1, static_cast<int>(size - 1));
  int ok = -1;
  Require(curve.DecodePoint(encoded, ok, x, y) == 0);
  Require(ok == 0 || ok == 1);
  if (ok == 0 || x.IsEmpty()) return 0;
  Require(x.Length() == curve.FieldSize() && y.Length() == curve.FieldSize());
  Require(curve.EncodePoint(x, y, again) == 0);
  Require(again.Length() == 2 * curve.FieldSize() + 1);
  const uint8_t form = data[1];
  if (form == 2 || form == 3) {
    FixedBigNum p, a, b, fx, fy;
    p.nonNegative = 1;
    EcCurveParameters::ToFixedBigNum(curve.prime, nullptr, p);
    EcCurveParameters::ToFixedBigNum(curve.coefficientA, &p, a);
    EcCurveParameters::ToFixedBigNum(curve.coefficientB, &p, b);
    EcCurveParameters::ToFixedBigNum(x, &p, fx);
    EcCurveParameters::ToFixedBigNum(y, &p, fy);
    Require(FixedBigNum::IsGreater(p, fy));
    Require(static_cast<uint8_t>(fy.words[0] & 1) == form - 2);
    Require(EcPointArithmetic::IsOnCurve(fx, fy, a, b, p, curve.reductionCode) == 1);
  }
  return 0;
}
