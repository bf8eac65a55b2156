/*
 * Ties a curve index to its OID, sizes and domain parameters, and derives, checks and generates
 * the key parts stored for that index. The work splits on IsRawCurve: indexes 3 to 6 use the two
 * raw byte strings through RawPublicKey, the others use privateScalar, publicX and publicY with
 * big-number point arithmetic. That arithmetic gets its domain from GetCurveParameters, which
 * follows curveIndex, so the index must be set before a point is encoded, decoded, derived or
 * checked. ComputePublicKey, CheckParts and Generate share the same derivation helpers, so they
 * agree on which public key belongs to a private one.
 */
#include "crypto/pubkey/ec_key.h"

#include <cstring>
#include <initializer_list>

#include "crypto/bigint/fixed_big_num.h"
#include "crypto/ec/ec_point_arithmetic.h"
#include "crypto/edwards/edwards_curve_math.h"
#include "crypto/pubkey/eddsa_engine.h"
#include "crypto/random_source.h"

namespace velquor {
namespace {

// The position of a row is the curve index, so moving a row changes what a stored index means and
// breaks the constants kEd25519 to kX448.
struct CurveRow {
  const char* oid;
  // In bytes. For rows 3 to 6 it is also the exact raw key length that IsUsable demands, hence 57
  // for Ed448 but 56 for X448.
  int fieldSize;
  // Matches EcCurveParameters::curveId. It is not unique: rows 3 and 5 share id 3 and rows 4 and 6
  // share id 4, so an id cannot be turned back into an index.
  int curveId;
};

constexpr CurveRow kCurves[EcKey::kCurveCount] = {
    {"1.2.840.10045.3.1.7", 32, 0},     {"1.3.132.0.34", 48, 1},
    {"1.3.132.0.35", 66, 2},            {"1.3.101.112", 32, 3},
    {"1.3.101.113", 57, 4},             {"1.3.101.110", 32, 3},
    {"1.3.101.111", 56, 4},             {"1.3.132.0.9", 20, 7},
    {"1.3.132.0.31", 24, 10},           {"1.3.132.0.32", 28, 12},
    {"1.3.132.0.10", 32, 14},           {"1.3.36.3.3.2.8.1.1.1", 20, 64},
    {"1.3.36.3.3.2.8.1.1.3", 24, 66},   {"1.3.36.3.3.2.8.1.1.5", 28, 68},
    {"1.3.36.3.3.2.8.1.1.7", 32, 70},   {"1.3.36.3.3.2.8.1.1.9", 40, 72},
    {"1.3.36.3.3.2.8.1.1.11", 48, 74},  {"1.3.36.3.3.2.8.1.1.13", 64, 76},
    {"1.3.36.3.3.2.8.1.1.2", 20, 65},   {"1.3.36.3.3.2.8.1.1.4", 24, 67},
    {"1.3.36.3.3.2.8.1.1.6", 28, 69},   {"1.3.36.3.3.2.8.1.1.8", 32, 71},
    {"1.3.36.3.3.2.8.1.1.10", 40, 73},  {"1.3.36.3.3.2.8.1.1.12", 48, 75},
    {"1.3.36.3.3.2.8.1.1.14", 64, 77},
};

bool InTable(int index) { return index >= 0 && index < EcKey::kCurveCount; }

// Multiplies the base point by the scalar. The base is given as its u coordinate, 9 for X25519 and
// 5 for X448, in little-endian order, so the number sits in the first byte and the rest stays
// zero.
int MontgomeryPublic(int index, const ByteString& scalar, ByteString& out) {
  const int size = index == EcKey::kX25519 ? 32 : 56;
  // The calls below state a fixed length of 32 or 56 whatever the string holds, so a scalar of
  // another length has to stop here.
  if (scalar.Length() != size) return ec_key_codes::kBadPoint;
  uint8_t base[56] = {};
  base[0] = index == EcKey::kX25519 ? 9 : 5;
  uint8_t result[56];
  const int rc = index == EcKey::kX25519
                     ? EdwardsCurveMath::X25519(scalar.Bytes(), 32, base, 32, result, 32)
                     : EdwardsCurveMath::X448(scalar.Bytes(), 56, base, 56, result, 56);
  if (rc != 0) return rc;
  return out.Assign(result, size);
}

// The two EdDSA curves hash the private key before multiplying, the other two use it directly as
// the scalar. An index outside 3 to 6 would be treated as X448, so callers test IsRawCurve first.
int RawPublicKey(int index, const ByteString& priv, ByteString& out) {
  if (index == EcKey::kEd25519) return EdDsaEngine::PublicKeyEd25519(priv.Bytes(), priv.Length(), out);
  if (index == EcKey::kEd448) return EdDsaEngine::PublicKeyEd448(priv.Bytes(), priv.Length(), out);
  return MontgomeryPublic(index, priv, out);
}

}  // namespace

// Index 0 is itself a real curve, so a cleared key is recognised by its empty parts: IsUsable
// refuses it, while GetCurveParameters still looks up curve 0.
int EcKey::Clear() {
  curveIndex = 0;
  curveParameters = nullptr;
  for (ByteString* s : {&privateScalar, &publicX, &publicY, &rawPublicKey, &rawPrivateKey}) s->Clear();
  return 0;
}

// The curve is switched before the strings are copied and the first failure ends the copying, so
// after a non-zero return the target must not be used as a key.
int EcKey::CopyFrom(const EcKey& other, int withPrivate) {
  if (&other == this) return 0;
  curveIndex = other.curveIndex;
  curveParameters = other.curveParameters;
  int rc = rawPublicKey.CopyFrom(other.rawPublicKey);
  if (rc == 0) rc = publicX.CopyFrom(other.publicX);
  if (rc == 0) rc = publicY.CopyFrom(other.publicY);
  if (rc == 0 && withPrivate != 0) rc = privateScalar.CopyFrom(other.privateScalar);
  if (rc == 0 && withPrivate != 0) rc = rawPrivateKey.CopyFrom(other.rawPrivateKey);
  return rc;
}

int EcKey::FieldSizeOfCurve(int index) { return InTable(index) ? kCurves[index].fieldSize : -1; }

int EcKey::CurveIdOfIndex(int index) { return InTable(index) ? kCurves[index].curveId : -1; }

const char* EcKey::CurveOidOfIndex(int index) { return InTable(index) ? kCurves[index].oid : ""; }

int EcKey::CurveIndexFromOid(const char* oid) {
  if (oid == nullptr) return -1;
  for (int i = 0; i < kCurveCount; ++i) {
    if (std::strcmp(kCurves[i].oid, oid) == 0) return i;
  }
  return -1;
}

// Brings big-endian values to one width so that they can be encoded or compared byte by byte. The
// output is emptied before the input is read, so bytes must not point into out.
int EcKey::PadLeft(const uint8_t* bytes, int length, int width, ByteString& out) {
  if (bytes == nullptr) return 0;
  if (length < 0) length = 0;
  out.Clear();
  // With width 32, a 30-byte value gets two zero bytes in front.
  if (length < width) {
    int rc = out.SetLengthZeroFill(width - length);
    if (rc == 0) rc = out.AppendBytes(bytes, length);
    return rc;
  }
  // With width 32, the 33 bytes 00 || X lose the zero and become X, while 33 bytes starting with
  // 01 keep their length, because dropping that byte would change the number.
  int skip = 0;
  while (length - skip > width && bytes[skip] == 0) ++skip;
  return out.Assign(bytes + skip, length - skip);
}

const EcCurveParameters* EcKey::GetCurveParameters() {
  const int id = CurveIdOfIndex(curveIndex);
  // curveIndex is a public field and can change without notice, so the cached pointer counts only
  // while its id still fits the index.
  if (curveParameters != nullptr && curveParameters->curveId == id) return curveParameters;
  curveParameters = nullptr;
  if (id < 0) return nullptr;
  // The result points into the shared table, so the key does not own it and copies may share the
  // pointer.
  for (const EcCurveParameters& params : EcCurveParameters::namedCurves) {
    if (params.curveId == id) {
      curveParameters = &params;
      break;
    }
  }
  return curveParameters;
}

int EcKey::EncodePublicPoint(ByteString& out) {
  const EcCurveParameters* params = GetCurveParameters();
  if (params == nullptr) return ec_key_codes::kBadPoint;
  // An absent coordinate is refused rather than written as zeros.
  if (publicX.IsEmpty() || publicY.IsEmpty()) return ec_key_codes::kBadPoint;
  const int size = params->FieldSize();
  ByteString x, y;
  int rc = PadLeft(publicX.Bytes(), publicX.Length(), size, x);
  if (rc == 0) rc = PadLeft(publicY.Bytes(), publicY.Length(), size, y);
  if (rc != 0) return rc;
  return params->EncodePoint(x, y, out);
}

int EcKey::SetPublicPoint(const ByteString& encoded) {
  const EcCurveParameters* params = GetCurveParameters();
  if (params == nullptr) return ec_key_codes::kBadPoint;
  int ok = 0;
  // DecodePoint reports in two ways: rc for a failed operation, ok for an encoding that is not
  // acceptable. Both have to be tested, as rc 0 alone does not mean a point was read.
  const int rc = params->DecodePoint(encoded, ok, publicX, publicY);
  if (rc != 0) return rc;
  return ok != 0 ? 0 : ec_key_codes::kBadPoint;
}

bool EcKey::IsUsable() const {
  // -1 is what CurveIndexFromOid gives for an unknown OID.
  if (curveIndex == -1) return false;
  if (IsRawCurve(curveIndex)) {
    const int size = FieldSizeOfCurve(curveIndex);
    const bool hasPrivate = !rawPrivateKey.IsEmpty();
    const bool hasPublic = !rawPublicKey.IsEmpty();
    if (!hasPrivate && !hasPublic) return false;
    if (hasPrivate && rawPrivateKey.Length() != size) return false;
    if (hasPublic && rawPublicKey.Length() != size) return false;
    return true;
  }
  // A private scalar alone is enough, since ComputePublicKey can derive the point; a single
  // coordinate is not.
  return !privateScalar.IsEmpty() || (!publicX.IsEmpty() && !publicY.IsEmpty());
}

// (publicX, publicY) = privateScalar * G, at the byte length of p.
int EcKey::DerivePublicPoint() {
  const EcCurveParameters* params = GetCurveParameters();
  if (params == nullptr || params->fieldKind != EcCurveParameters::kPrimeField || !params->IsWeierstrass())
    return ec_key_codes::kBadPoint;
  FixedBigNum p, a, gx, gy, d, x, y;
  EcCurveParameters::ToFixedBigNum(params->prime, nullptr, p);
  EcCurveParameters::ToFixedBigNum(params->coefficientA, &p, a);
  EcCurveParameters::ToFixedBigNum(params->baseX, &p, gx);
  EcCurveParameters::ToFixedBigNum(params->baseY, &p, gy);
  EcCurveParameters::ToFixedBigNum(privateScalar, nullptr, d);
  int rc = EcPointArithmetic::ScalarMultiply(gx, gy, p, a, d, params->reductionCode, x, y);
  // Cleared before rc is tested, so the copy of the private scalar is also erased when the
  // multiplication fails.
  FixedBigNum::SetZero(d);
  if (rc != 0) return rc;
  // Rounds the bits of p up to whole bytes: a 521-bit prime gives (521 + 7) / 8 = 66.
  const int width = (EcCurveParameters::BitLength(params->prime) + 7) / 8;
  if (x.length == 0) return ec_key_codes::kBadPoint;  // d is a multiple of n
  rc = EcPointArithmetic::EncodeFixedLength(x, width, publicX);
  if (rc == 0) rc = EcPointArithmetic::EncodeFixedLength(y, width, publicY);
  return rc;
}

int EcKey::ComputePublicKey() {
  if (IsRawCurve(curveIndex)) {
    if (rawPrivateKey.IsEmpty() || !rawPublicKey.IsEmpty()) return 0;
    return RawPublicKey(curveIndex, rawPrivateKey, rawPublicKey);
  }
  // A complete public point is left as it is, unchecked; if one coordinate is missing, both are
  // derived again.
  if (privateScalar.IsEmpty() || (!publicX.IsEmpty() && !publicY.IsEmpty())) return 0;
  return DerivePublicPoint();
}

int EcKey::SetCheckedPublicPoint(const ByteString& encoded) {
  int rc = SetPublicPoint(encoded);
  if (rc != 0) return rc;
  const uint8_t form = encoded.Bytes()[0];
  // Form 06 promises an even Y and 07 an odd one, and the last big-endian byte holds the parity.
  // Form 07 with a Y ending in 12 hex gives 0 against 1 and is refused.
  if ((form == 0x06 || form == 0x07) && (publicY.Bytes()[publicY.Length() - 1] & 1) != (form & 1)) {
    return ec_key_codes::kBadPoint;
  }
  // Also turns away the encoding 00, which SetPublicPoint accepts but which leaves both
  // coordinates empty.
  return CheckPointOnCurve();
}

int EcKey::CheckPointOnCurve() {
  const EcCurveParameters* params = GetCurveParameters();
  if (params == nullptr || params->fieldKind != EcCurveParameters::kPrimeField || !params->IsWeierstrass())
    return ec_key_codes::kBadPoint;
  if (publicX.IsEmpty() || publicY.IsEmpty()) return ec_key_codes::kBadPoint;
  FixedBigNum p, a, b, x, y;
  EcCurveParameters::ToFixedBigNum(params->prime, nullptr, p);
  const int bits = FixedBigNum::BitLength(p);
  // The length is limited before the coordinates are converted, so an overlong string from a file
  // never reaches the big-number form.
  for (const ByteString* coordinate : {&publicX, &publicY}) {
    if (EcCurveParameters::BitLength(*coordinate) > bits) return ec_key_codes::kBadPoint;
  }
  EcCurveParameters::ToFixedBigNum(publicX, nullptr, x);
  EcCurveParameters::ToFixedBigNum(publicY, nullptr, y);
  // The range test needs the values converted without a modulus: once reduced, x + p would look
  // the same as x, giving one point several encodings.
  if (FixedBigNum::IsGreater(p, x) == 0 || FixedBigNum::IsGreater(p, y) == 0) return ec_key_codes::kBadPoint;
  EcCurveParameters::ToFixedBigNum(params->coefficientA, &p, a);
  EcCurveParameters::ToFixedBigNum(params->coefficientB, &p, b);
  EcCurveParameters::ToFixedBigNum(publicX, &p, x);
  EcCurveParameters::ToFixedBigNum(publicY, &p, y);
  return EcPointArithmetic::IsOnCurve(x, y, a, b, p, params->reductionCode) == 1 ? 0 : ec_key_codes::kBadPoint;
}

int EcKey::CheckParts() {
  if (IsRawCurve(curveIndex)) {
    // With only one of the two raw keys there is nothing to compare, which counts as agreement.
    if (rawPrivateKey.IsEmpty() || rawPublicKey.IsEmpty()) return 0;
    ByteString derived;
    const int rc = RawPublicKey(curveIndex, rawPrivateKey, derived);
    if (rc != 0) return rc;
    return derived.Equals(rawPublicKey) ? 0 : ec_key_codes::kBadPoint;
  }
  int rc = CheckPointOnCurve();
  if (rc != 0 || privateScalar.IsEmpty()) return rc;
  // Derivation writes publicX and publicY, so it runs on a separate key and leaves the given point
  // intact for the comparison.
  EcKey derived;
  derived.curveIndex = curveIndex;
  rc = derived.privateScalar.CopyFrom(privateScalar);
  if (rc == 0) rc = derived.DerivePublicPoint();
  if (rc != 0) return rc;
  const int width = FieldSizeOfCurve(curveIndex);
  ByteString givenX, givenY, ownX, ownY;
  // Equals compares bytes, so both sides go to the field width first; otherwise a coordinate
  // stored without its leading zero would differ from the derived one.
  rc = PadLeft(publicX.Bytes(), publicX.Length(), width, givenX);
  if (rc == 0) rc = PadLeft(publicY.Bytes(), publicY.Length(), width, givenY);
  if (rc == 0) rc = PadLeft(derived.publicX.Bytes(), derived.publicX.Length(), width, ownX);
  if (rc == 0) rc = PadLeft(derived.publicY.Bytes(), derived.publicY.Length(), width, ownY);
  if (rc != 0) return rc;
  return givenX.Equals(ownX) && givenY.Equals(ownY) ? 0 : ec_key_codes::kBadPoint;
}

int EcKey::Generate(int index, EcKey& key) {
  RandomSource random;
  if (IsRawCurve(index)) {
    key.curveIndex = index;
    const int size = FieldSizeOfCurve(index);
    uint8_t seed[57];
    random.Fill(seed, 0, size);
    // Sets the fixed scalar bits of RFC 7748. For X25519 the low three bits are cleared, bit 255
    // is cleared and bit 254 set, so a last byte of FF becomes 7F. Ed25519 and Ed448 seeds stay as
    // drawn, because their pruning applies to the hash of the seed.
    if (index == kX25519) {
      seed[0] &= 0xF8;
      seed[31] = static_cast<uint8_t>((seed[31] & 0x3F) | 0x40);
    } else if (index == kX448) {
      seed[0] &= 0xFC;
      seed[55] |= 0x80;
    }
    int rc = key.rawPrivateKey.Assign(seed, size);
    std::memset(seed, 0, sizeof seed);
    if (rc != 0) return rc;
    key.rawPublicKey.Clear();
    return RawPublicKey(index, key.rawPrivateKey, key.rawPublicKey);
  }
  key.Clear();
  key.curveIndex = index;
  const EcCurveParameters* params = key.GetCurveParameters();
  if (params == nullptr) return ec_key_codes::kBadPoint;
  // Uniform d in [1, n-1]: draw exactly BitLength(n) bits and retry until the
  // value lies below n, so no residue is favoured (a plain "mod n" is biased
  // on curves whose order is far below a power of two).
  FixedBigNum n;
  EcCurveParameters::ToFixedBigNum(params->order, nullptr, n);
  const int bits = FixedBigNum::BitLength(n);
  // Sized by the order, not the field: a 161-bit order needs 21 bytes even where the prime fits in
  // 20.
  const int width = (EcCurveParameters::BitLength(params->order) + 7) / 8;
  FixedBigNum d;
  for (;;) {
    FixedBigNum::RandomFill(d, n.length, random);
    const int excess = n.length * 32 - bits;
    // Cuts the top word to the bits n really has. A 521-bit order fills 17 words, so excess is 544
    // - 521 = 23 and the mask is 1FF hex. Since n has its top bit set, about half of the draws or
    // more are accepted.
    if (excess > 0) d.words[n.length - 1] &= 0xFFFFFFFFu >> excess;
    if (FixedBigNum::IsZero(d) == 0 && FixedBigNum::IsGreater(n, d) != 0) break;
  }
  int rc = EcPointArithmetic::EncodeFixedLength(d, width, key.privateScalar);
  FixedBigNum::SetZero(d);
  if (rc != 0) return rc;
  return key.DerivePublicPoint();
}

}  // namespace velquor
