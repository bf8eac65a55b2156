/*
 * Fills, compares and recognises elliptic-curve parameters held as big-endian byte strings, and
 * converts points to and from their encoded form. The table of named curves is built through
 * SetNamedCurve; SetParameters copies a caller's values and has IdentifyCurve search that table,
 * so that values matching a named curve take over its id and reduction code. The byte length of
 * the prime, given by FieldSize, fixes the coordinate width in EncodePoint and DecodePoint.
 * DecodePoint reports a malformed point through ok, apart from its return code.
 */
#include "crypto/ec/ec_curve_parameters.h"

#include <cstring>

#include "crypto/ec/ec_point_arithmetic.h"

namespace velquor {

namespace {

// value = the hexadecimal text, zero bytes prepended up to `width` (a longer
// result is kept whole). An odd number of digits reads as if it had one more
// leading '0'. 0 or 200.
int SetFromHex(ByteString& value, const char* hex, int width) {
  value.Clear();
  const int digits = static_cast<int>(std::strlen(hex));
  // "ABC" has 3 digits and so needs 2 bytes; with width 4, two zero bytes go in first, then 0A
  // from the added '0' and the 'A', then BC.
  const int bytes = (digits + 1) / 2;
  int rc = 0;
  if (bytes < width) rc = value.AppendRepeated(width - bytes, '\0');
  if (rc == 0 && (digits & 1) != 0) {
    const char first[2] = {'0', hex[0]};
    rc = value.AppendHexDecoded(first, 2);
    ++hex;
  }
  if (rc == 0) rc = value.AppendHexDecoded(hex);
  return rc;
}

// The value without its leading zero bytes: start offset into `value`.
int SignificantStart(const ByteString& value) {
  // For an empty or all-zero value this ends at Length(), which callers read as zero.
  int i = 0;
  while (i < value.Length() && value.Bytes()[i] == 0) ++i;
  return i;
}

// Equal as unsigned integers (leading zero bytes ignored; empty equals zero).
bool SameInteger(const ByteString& a, const ByteString& b) {
  const int sa = SignificantStart(a), sb = SignificantStart(b);
  const int na = a.Length() - sa, nb = b.Length() - sb;
  return na == nb && std::memcmp(a.Bytes() + sa, b.Bytes() + sb, static_cast<std::size_t>(na)) == 0;
}

}  // namespace

// Built when the library loads, after FixedBigNum::One and the big-integer
// constants.
__attribute__((init_priority(202))) const EcCurveParameters EcCurveParameters::namedCurves[kNamedCurveCount] = {
    EcCurveParameters(0),  EcCurveParameters(1),  EcCurveParameters(2),  EcCurveParameters(3),
    EcCurveParameters(4),  EcCurveParameters(7),  EcCurveParameters(10), EcCurveParameters(12),
    EcCurveParameters(14), EcCurveParameters(64), EcCurveParameters(65), EcCurveParameters(66),
    EcCurveParameters(67), EcCurveParameters(68), EcCurveParameters(69), EcCurveParameters(70),
    EcCurveParameters(71), EcCurveParameters(72), EcCurveParameters(73), EcCurveParameters(74),
    EcCurveParameters(75), EcCurveParameters(76), EcCurveParameters(77),
};

EcCurveParameters::EcCurveParameters(int id) { SetNamedCurve(id); }

int EcCurveParameters::SetNamedCurve(int id) {
  const NamedCurveSpec* spec = FindNamedCurveSpec(id);
  // An unknown id also gives 0 and leaves the object as it was, so the return code alone does not
  // tell that a curve was set.
  if (spec == nullptr) return 0;
  reductionCode = spec->reductionCode;
  fieldKind = kPrimeField;
  int rc = SetFromHex(prime, spec->prime, 0);
  // The coefficients and base point are padded to the prime's length so that they have the field's
  // width; the order and seed keep their own lengths.
  const int width = prime.Length();
  if (rc == 0) rc = SetFromHex(coefficientA, spec->a, width);
  if (rc == 0) rc = SetFromHex(coefficientB, spec->b, width);
  if (rc == 0) rc = SetFromHex(baseX, spec->baseX, width);
  if (rc == 0) rc = SetFromHex(baseY, spec->baseY, width);
  if (rc == 0) rc = SetFromHex(order, spec->order, 0);
  if (rc == 0) rc = SetFromHex(seed, spec->seed, 0);
  cofactor = spec->cofactor;
  // Set last, so the object takes the id only once all its strings are in place.
  if (rc == 0) curveId = id;
  return rc;
}

// reductionCode and fieldKind are not among the arguments; they change here only when
// IdentifyCurve finds a matching named curve.
int EcCurveParameters::SetParameters(const ByteString& p, const ByteString& a, const ByteString& b,
                                     const ByteString& gx, const ByteString& gy, const ByteString& seedValue,
                                     const ByteString& n, int h) {
  int rc = prime.CopyFrom(p);
  if (rc == 0) rc = coefficientA.CopyFrom(a);
  if (rc == 0) rc = coefficientB.CopyFrom(b);
  if (rc == 0) rc = baseX.CopyFrom(gx);
  if (rc == 0) rc = baseY.CopyFrom(gy);
  if (rc == 0) rc = order.CopyFrom(n);
  if (rc == 0) rc = seed.CopyFrom(seedValue);
  if (rc != 0) return rc;
  cofactor = h;
  // -1 means not yet identified. Without it IdentifyCurve would return the id of the previous
  // parameters at once.
  curveId = -1;
  curveId = IdentifyCurve();
  return 0;
}

// The seed and cofactor are not compared, so a set that differs from a named curve only in these
// still matches it.
bool EcCurveParameters::SameParameters(const EcCurveParameters& other) const {
  return SameInteger(prime, other.prime) && SameInteger(coefficientA, other.coefficientA) &&
         SameInteger(coefficientB, other.coefficientB) && SameInteger(baseX, other.baseX) &&
         SameInteger(baseY, other.baseY) && SameInteger(order, other.order);
}

int EcCurveParameters::CopyFrom(const EcCurveParameters& other) {
  int rc = prime.CopyFrom(other.prime);
  if (rc == 0) rc = coefficientA.CopyFrom(other.coefficientA);
  if (rc == 0) rc = coefficientB.CopyFrom(other.coefficientB);
  if (rc == 0) rc = baseX.CopyFrom(other.baseX);
  if (rc == 0) rc = baseY.CopyFrom(other.baseY);
  if (rc == 0) rc = seed.CopyFrom(other.seed);
  if (rc == 0) rc = order.CopyFrom(other.order);
  // These are copied even when a string failed, so after an error the object may carry the other's
  // id with incomplete strings; IdentifyCurve resets the id in that case.
  cofactor = other.cofactor;
  reductionCode = other.reductionCode;
  fieldKind = other.fieldKind;
  curveId = other.curveId;
  return rc;
}

// Searches without storing the result, so while curveId is -1 each call repeats the search.
int EcCurveParameters::IdentifyCurve() const {
  if (curveId != -1) return curveId;
  for (const EcCurveParameters& named : namedCurves) {
    if (SameParameters(named)) return named.curveId;
  }
  return kExplicitCurveId;
}

int EcCurveParameters::IdentifyCurve() {
  if (curveId != -1) return curveId;
  for (const EcCurveParameters& named : namedCurves) {
    // On a match the copy also replaces the caller's strings, so values that differed only in
    // leading zeros get the named curve's widths.
    if (SameParameters(named)) {
      // A copy that fails half-way leaves a half-named object: keep it
      // unrecognised instead.
      if (CopyFrom(named) != 0) {
        fieldKind = kNotSetUp;
        curveId = kExplicitCurveId;
      }
      return curveId;
    }
  }
  curveId = kExplicitCurveId;
  return curveId;
}

// Tests only ranges and presence, not the mathematics of the values. A curveId still at -1 fails.
bool EcCurveParameters::IsValid() const {
  return curveId >= 0 && curveId <= kExplicitCurveId && fieldKind == kPrimeField && reductionCode >= 24832 &&
         reductionCode <= 24842 && !prime.IsEmpty() && !coefficientA.IsEmpty() && !coefficientB.IsEmpty() &&
         !baseX.IsEmpty() && !baseY.IsEmpty() && !order.IsEmpty();
}

bool EcCurveParameters::IsWeierstrass() const { return curveId != 4; }

int EcCurveParameters::FieldSize() const { return fieldKind == kPrimeField ? prime.Length() : 0; }

int EcCurveParameters::EncodePoint(const ByteString& x, const ByteString& y, ByteString& out) const {
  const int size = FieldSize();
  // Without a prime field the size is 0, so any non-empty coordinate is refused here too.
  if (x.IsEmpty() || y.IsEmpty() || x.Length() > size || y.Length() > size) return kBadCoordinate;
  int rc = out.Resize(2 * size + 1);
  if (rc != 0) return rc;
  unsigned char* bytes = reinterpret_cast<unsigned char*>(out.MutableData());
  std::memset(bytes, 0, static_cast<std::size_t>(2 * size + 1));
  bytes[0] = 0x04;
  // Both coordinates are right-aligned in their fields over the zeroed buffer. With size 32, a
  // 31-byte x starts at offset 2 and leaves byte 1 zero, while a 32-byte y starts at 33.
  std::memcpy(bytes + 1 + size - x.Length(), x.Bytes(), static_cast<std::size_t>(x.Length()));
  std::memcpy(bytes + 1 + 2 * size - y.Length(), y.Bytes(), static_cast<std::size_t>(y.Length()));
  return 0;
}

// A nonzero return means a step such as storing the result failed; a bad encoding returns 0 with
// ok = 0, so callers must look at both.
int EcCurveParameters::DecodePoint(const ByteString& encoded, int& ok, ByteString& x, ByteString& y) const {
  ok = 0;
  const int length = encoded.Length();
  if (length == 0) return 0;
  const unsigned char* bytes = encoded.Bytes();
  const int size = FieldSize();
  switch (bytes[0]) {
    case 0x04:
    case 0x06:
    case 0x07: {
      // The parity test is needed because the division rounds down: for size 32, lengths 65 and 66
      // both give 32, and only 65 is right.
      if ((length & 1) == 0 || (length - 1) / 2 != size) return 0;
      int rc = x.Assign(bytes + 1, size);
      if (rc == 0) rc = y.Assign(bytes + 1 + size, size);
      if (rc != 0) return rc;
      ok = 1;
      return 0;
    }
    // The point at infinity is handed back as empty x and y with ok = 1. EncodePoint refuses empty
    // coordinates, so it does not turn this back into 0x00.
    case 0x00: {
      int rc = x.Clear();
      if (rc == 0) rc = y.Clear();
      if (rc != 0) return rc;
      ok = 1;
      return 0;
    }
    case 0x02:
    case 0x03: {
      if (length != size + 1 || fieldKind != kPrimeField) return 0;
      // The Montgomery coefficients of curve 4 describe no curve of the form
      // y^2 = x^3 + a*x + b; decompressing with them would give a wrong y.
      if (!IsWeierstrass()) return 0;
      FixedBigNum p, a, b, fx, fy;
      p.nonNegative = a.nonNegative = b.nonNegative = fx.nonNegative = 1;
      // p comes first because its word count sets the length of a, b and fx below.
      ToFixedBigNum(prime, nullptr, p);
      if (p.length < 1) return 0;
      ToFixedBigNum(coefficientA, &p, a);
      ToFixedBigNum(coefficientB, &p, b);
      ByteString xBytes;
      int rc = xBytes.Assign(bytes + 1, size);
      if (rc != 0) return rc;
      ToFixedBigNum(xBytes, &p, fx);
      // x must be a field element: x >= p names no point.
      if (!FixedBigNum::IsGreater(p, fx)) return 0;
      // The type byte less 2 is the wanted parity of y: 0 for 0x02, 1 for 0x03. A result of 0 is
      // treated as no such point.
      if (EcPointArithmetic::RecoverY(bytes[0] - 2, fx, a, b, p, reductionCode, fy) == 0) return 0;
      ByteString yBytes;
      rc = EcPointArithmetic::EncodeFixedLength(fy, size, yBytes);
      // A y too wide for the field counts as a bad point, not as an error. The caller's x and y
      // are written only after this check.
      if (rc == EcPointArithmetic::kTooWide) return 0;
      if (rc == 0) rc = x.CopyFrom(xBytes);
      if (rc == 0) rc = y.CopyFrom(yBytes);
      if (rc != 0) return rc;
      ok = 1;
      return 0;
    }
    default:
      return 0;
  }
}

int EcCurveParameters::BitLength(const ByteString& value) {
  const int start = SignificantStart(value);
  // Must precede the next line, since __builtin_clz is undefined for 0. For 00 01 FF, start is 1
  // and the result is 8 * 1 + 32 - 31 = 9 bits.
  if (start == value.Length()) return 0;
  return 8 * (value.Length() - start - 1) + 32 - __builtin_clz(value.Bytes()[start]);
}

void EcCurveParameters::ToFixedBigNum(const ByteString& value, const FixedBigNum* reference, FixedBigNum& out) {
  FixedBigNum::FromBytes(value.Bytes(), value.Length(), out);
  out.nonNegative = 1;
  if (reference == nullptr) return;
  const int n = reference->length < 0 ? 0 : reference->length;
  // With a reference of 8 words and a value of 5, words 5 to 7 are cleared before the length grows
  // to 8, so they count as leading zeros. A value longer than the reference is cut to its length.
  for (int i = out.length < 0 ? 0 : out.length; i < n; ++i) out.words[i] = 0;
  out.length = n;
}

}  // namespace velquor
