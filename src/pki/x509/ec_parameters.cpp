// SEC 1 ECParameters (a named curve OID or explicit prime-field domain
// parameters) to the curve index of an EcKey.

#include <cstdint>

#include "crypto/ec/ec_curve_parameters.h"
#include "crypto/pubkey/ec_key.h"
#include "foundation/der/der_element.h"
#include "pki/x509/algorithm_identifier.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

namespace {

// The n-th child (0-based) of a split element, or null.
DerElement* ChildAt(const DerElement& parent, int n) {
  DerElement* child = parent.FirstChild();
  for (int i = 0; i < n && child != nullptr; ++i) child = child->NextSibling();
  return child;
}

// Splits child n of parent; 447 when it is absent.
int SplitChild(const DerElement& parent, int n, DerElement** out) {
  DerElement* child = ChildAt(parent, n);
  if (child == nullptr) return kDerElementMissing;
  const int rc = child->SplitChildren(1, nullptr);
  if (rc == 0) *out = child;
  return rc;
}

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

// Reads explicit SpecifiedECDomain parameters; the curve index of the named
// curve they equal, through index.
int DecodeExplicit(DerElement& domain, int& index) {
  int rc = domain.SplitChildren(1, nullptr);
  if (rc != 0) return rc;
  ByteString p, a, b, seed, base, n;
  int32_t cofactor = 1;
  DerElement* field = nullptr;
  rc = SplitChild(domain, 1, &field);
  if (rc != 0) return rc;
  const DerElement* fieldType = field->FirstChild();
  const DerElement* prime = fieldType == nullptr ? nullptr : fieldType->NextSibling();
  if (prime == nullptr) return kDerElementMissing;
  ByteString fieldOid;
  rc = fieldType->GetOid(0, fieldOid);
  if (rc == 0) rc = prime->GetUnsignedInteger(0, p);
  if (rc != 0) return rc;

  DerElement* curve = nullptr;
  rc = SplitChild(domain, 2, &curve);
  if (rc != 0) return rc;
  const DerElement* ea = curve->FirstChild();
  const DerElement* eb = ea == nullptr ? nullptr : ea->NextSibling();
  if (eb == nullptr) return kDerElementMissing;
  rc = ea->GetElement(0, a);
  if (rc == 0) rc = eb->GetElement(0, b);
  if (rc == 0 && eb->NextSibling() != nullptr) {
    int bits = 0;
    rc = eb->NextSibling()->GetBitString(0, seed, bits);
  }
  if (rc != 0) return rc;

  const DerElement* baseElement = ChildAt(domain, 3);
  const DerElement* orderElement = ChildAt(domain, 4);
  if (baseElement == nullptr || orderElement == nullptr) return kDerElementMissing;
  rc = baseElement->GetElement(0, base);
  if (rc == 0) rc = orderElement->GetUnsignedInteger(0, n);
  if (rc != 0) return rc;
  if (const DerElement* h = ChildAt(domain, 5); h != nullptr) {
    int64_t value = 0;
    rc = h->GetInteger(0, value);
    if (rc != 0) return rc;
    if (value < 1 || value > INT32_MAX) return kDerMalformed;
    cofactor = static_cast<int32_t>(value);
  }
  if (const DerElement* hash = ChildAt(domain, 6); hash != nullptr) {
    AlgorithmIdentifier dropped;
    rc = X509Codec::DecodeAlgorithmIdentifier(*hash, &dropped);
    if (rc != 0) return rc;
  }

  if (base.IsEmpty() || base.Bytes()[0] != 0x04) return kDerMalformed;
  const int half = (base.Length() - 1) / 2;
  ByteString x, y;
  rc = x.Assign(base.Data() + 1, half);
  if (rc == 0) rc = y.Assign(base.Data() + 1 + half, half);
  if (rc != 0) return rc;
  EcCurveParameters parameters;
  rc = parameters.SetParameters(p, a, b, x, y, seed, n, cofactor);
  if (rc != 0) return rc;
  // The curve is the named one only with its cofactor too (an absent
  // cofactor reads as 1).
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
  if (first == 0x06) {
    ByteString oid;
    rc = element.GetOid(0, oid);
    if (rc != 0) return rc;
    key.curveIndex = EcKey::CurveIndexFromOid(oid.CStr());
    return key.curveIndex < 0 ? x509_codes::kUnusable : 0;
  }
  if (first != 0x30) return 0;
  int index = -1;
  rc = DecodeExplicit(element, index);
  if (rc == 0) key.curveIndex = index;
  return rc;
}

}  // namespace velquor
