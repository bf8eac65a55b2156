// SEC 1 ECParameters (a named curve OID or explicit prime-field domain
// parameters) to the curve index of an EcKey.

#include <cstdint>

#include "crypto/ec/ec_curve_parameters.h"
#include "crypto/pubkey/ec_key.h"
#include "foundation/der/der_element.h"
#include "pki/formats/der_tree_reading.h"
#include "pki/x509/algorithm_identifier.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

namespace {

using der_tree::Next;
using der_tree::SplitTagged;

constexpr uint8_t kTagInteger = 0x02;
constexpr uint8_t kTagBitString = 0x03;
constexpr uint8_t kTagOctetString = 0x04;
constexpr uint8_t kTagNull = 0x05;
constexpr uint8_t kTagOid = 0x06;
constexpr uint8_t kTagSequence = 0x30;
constexpr const char* kPrimeFieldOid = "1.2.840.10045.1.1";

// The curve index of a recognised explicit curve id, or -1.
int CurveIndexOfId(int id) {
  struct Row {
    int id;
    int index;
  };
  constexpr Row kAccepted[] = {{0, 0}, {1, 1}, {2, 2}, {7, 7}, {10, 8}, {12, 9}, {14, 10}};
  for (const Row& row : kAccepted) {
    if (row.id == id) return row.index;
  }
  return -1;
}

// Reads explicit SpecifiedECDomain parameters (SEC 1, C.2): version,
// fieldID { prime-field, p }, curve { a, b, seed OPTIONAL }, base, order,
// cofactor and an optional hash, each of its own tag. The cofactor is
// required: parameters without it are incomplete (RFC 3279, 2.3.5, requires
// it of key-agreement keys), as a named curve never is. The curve index of
// the named curve they equal goes to index.
int DecodeExplicit(DerElement& domain, int& index) {
  int rc = SplitTagged(domain, kTagSequence);
  if (rc != 0) return rc;
  DerElement* cursor = domain.FirstChild();
  DerElement *version = nullptr, *field = nullptr, *curve = nullptr, *baseElement = nullptr, *orderElement = nullptr,
             *h = nullptr;
  rc = Next(cursor, kTagInteger, &version);
  if (rc == 0) rc = Next(cursor, kTagSequence, &field);
  if (rc == 0) rc = Next(cursor, kTagSequence, &curve);
  if (rc == 0) rc = Next(cursor, kTagOctetString, &baseElement);
  if (rc == 0) rc = Next(cursor, kTagInteger, &orderElement);
  if (rc == 0) rc = Next(cursor, kTagInteger, &h);
  if (rc != 0) return rc;
  if (cursor != nullptr) {
    AlgorithmIdentifier dropped;
    if (cursor->Tag() != kTagSequence || cursor->NextSibling() != nullptr) return kDerMalformed;
    if ((rc = X509Codec::DecodeAlgorithmIdentifier(*cursor, &dropped)) != 0) return rc;
  }

  ByteString p, a, b, seed, base, n, fieldOid;
  DerElement* fieldPart = nullptr;
  DerElement *fieldType = nullptr, *prime = nullptr;
  rc = SplitTagged(*field, kTagSequence);
  if (rc == 0) fieldPart = field->FirstChild();
  if (rc == 0) rc = Next(fieldPart, kTagOid, &fieldType);
  if (rc == 0) rc = Next(fieldPart, kTagInteger, &prime);
  if (rc == 0 && fieldPart != nullptr) rc = kDerMalformed;
  if (rc == 0) rc = fieldType->GetOid(0, fieldOid);
  if (rc == 0 && !fieldOid.Equals(ByteString(kPrimeFieldOid))) rc = kDerMalformed;
  if (rc == 0) rc = prime->GetUnsignedInteger(0, p);
  if (rc != 0) return rc;

  DerElement* curvePart = nullptr;
  DerElement *ea = nullptr, *eb = nullptr, *es = nullptr;
  rc = SplitTagged(*curve, kTagSequence);
  if (rc == 0) curvePart = curve->FirstChild();
  if (rc == 0) rc = Next(curvePart, kTagOctetString, &ea);
  if (rc == 0) rc = Next(curvePart, kTagOctetString, &eb);
  if (rc == 0 && curvePart != nullptr) rc = Next(curvePart, kTagBitString, &es);
  if (rc == 0 && curvePart != nullptr) rc = kDerMalformed;
  if (rc == 0) rc = ea->GetElement(0, a);
  if (rc == 0) rc = eb->GetElement(0, b);
  if (rc == 0 && es != nullptr) {
    int bits = 0;
    rc = es->GetBitString(0, seed, bits);
  }
  if (rc == 0) rc = baseElement->GetElement(0, base);
  if (rc == 0) rc = orderElement->GetUnsignedInteger(0, n);
  int64_t value = 0;
  if (rc == 0) rc = h->GetInteger(0, value);
  if (rc != 0) return rc;
  if (value < 1 || value > INT32_MAX) return kDerMalformed;
  const int32_t cofactor = static_cast<int32_t>(value);

  if (base.IsEmpty() || base.Bytes()[0] != 0x04) return kDerMalformed;
  const int half = (base.Length() - 1) / 2;
  ByteString x, y;
  rc = x.Assign(base.Data() + 1, half);
  if (rc == 0) rc = y.Assign(base.Data() + 1 + half, half);
  if (rc != 0) return rc;
  EcCurveParameters parameters;
  rc = parameters.SetParameters(p, a, b, x, y, seed, n, cofactor);
  if (rc != 0) return rc;
  // The curve is the named one only with its cofactor too.
  const int id = parameters.IdentifyCurve();
  const NamedCurveSpec* named = FindNamedCurveSpec(id);
  if (named == nullptr || named->cofactor != cofactor) return kDerMalformed;
  index = CurveIndexOfId(id);
  return index < 0 ? kDerMalformed : 0;
}

}  // namespace

int X509Codec::DecodeEcParameters(const void* data, int32_t length, EcKey& key) {
  if (length < 0 || data == nullptr) length = 0;
  DerElement element;
  int rc = element.Assign(data, length);
  if (rc != 0 || element.IsEmpty()) return rc;
  const uint8_t first = element.Bytes()[0];
  if (first == kTagOid) {
    ByteString oid;
    rc = element.GetOid(0, oid);
    if (rc != 0) return rc;
    key.curveIndex = EcKey::CurveIndexFromOid(oid.CStr());
    return key.curveIndex < 0 ? x509_codes::kUnusable : 0;
  }
  // implicitCA (NULL) names no curve here: the key stays as it was.
  if (first == kTagNull) return element.Length() == 2 && element.Bytes()[1] == 0 ? 0 : kDerMalformed;
  if (first != kTagSequence) return kDerMalformed;
  int index = -1;
  rc = DecodeExplicit(element, index);
  if (rc == 0) key.curveIndex = index;
  return rc;
}

}  // namespace velquor
