// Readers of the traditional private-key bodies: PKCS#1 RSAPrivateKey, the
// DSA forms, and SEC 1 ECPrivateKey bare or inside PKCS#8. Every element is
// taken with the tag its structure gives it.

#include <cstring>

#include "crypto/ec/ec_curve_parameters.h"
#include "crypto/pubkey/big_integer_bytes.h"
#include "crypto/pubkey/dsa_key.h"
#include "crypto/pubkey/ec_engine.h"
#include "crypto/pubkey/ec_key.h"
#include "crypto/pubkey/key_material.h"
#include "foundation/der/der_element.h"
#include "pki/formats/certificate_formats.h"
#include "pki/formats/der_tree_reading.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

namespace {

using der_tree::Next;
using der_tree::NextUnsigned;
using der_tree::SplitTagged;

constexpr const char* kDsaOid = "1.2.840.10040.4.1";
constexpr const char* kEcPublicKeyOid = "1.2.840.10045.2.1";
constexpr uint8_t kTagInteger = 0x02;
constexpr uint8_t kTagBitString = 0x03;
constexpr uint8_t kTagOctetString = 0x04;
constexpr uint8_t kTagSequence = 0x30;
constexpr uint8_t kTagParameters = 0xA0;   // [0] ECParameters, or PKCS#8 [0] attributes
constexpr uint8_t kTagPublicKey = 0xA1;    // [1] EXPLICIT BIT STRING of ECPrivateKey
constexpr uint8_t kTagPkcs8PublicKey = 0x81;  // [1] IMPLICIT BIT STRING of OneAsymmetricKey

// The sign of a - b for two unsigned big-endian values of any length (no
// big-integer arithmetic, which cannot report a failed allocation).
int CompareUnsigned(const ByteString& a, const ByteString& b) {
  int32_t i = 0, j = 0;
  while (i < a.Length() && a.Bytes()[i] == 0) ++i;
  while (j < b.Length() && b.Bytes()[j] == 0) ++j;
  const int32_t lengthA = a.Length() - i, lengthB = b.Length() - j;
  if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
  const int order = lengthA == 0 ? 0 : std::memcmp(a.Bytes() + i, b.Bytes() + j, static_cast<std::size_t>(lengthA));
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// tree := the SEQUENCE at the front of the bytes (what follows it is not
// read), split. 0, 446 for another tag, 447.
int OpenSequence(const void* data, int length, DerElement& tree) {
  const int rc = tree.Assign(data, length < 0 ? 0 : length);
  return rc != 0 ? rc : SplitTagged(tree, kTagSequence);
}

// value := the contents of the next element, which must carry tag.
int NextContents(DerElement*& cursor, uint8_t tag, ByteString& value) {
  DerElement* element = nullptr;
  const int rc = Next(cursor, tag, &element);
  return rc != 0 ? rc : element->GetElement(0, value);
}

// An AlgorithmIdentifier { OID, parameters } of the algorithm oid, split;
// parameters := its second element. 446 for another algorithm or shape.
int OpenAlgorithm(DerElement& algorithm, const char* oid, DerElement** parameters) {
  ByteString dotted;
  const int rc = der_tree::ReadAlgorithm(algorithm, dotted, nullptr, parameters);
  if (rc != 0) return rc;
  if (!dotted.Equals(ByteString(oid))) return kDerMalformed;
  return *parameters == nullptr ? kDerElementMissing : 0;
}

// The element that an EXPLICIT tag holds, the one thing inside it.
int Explicit(DerElement& wrapper, DerElement** inner) {
  const int rc = wrapper.SplitChildren(0, nullptr);
  if (rc != 0) return rc;
  *inner = wrapper.FirstChild();
  return *inner == nullptr ? kDerElementMissing : (*inner)->NextSibling() != nullptr ? kDerMalformed : 0;
}

// What may follow the privateKey of a PKCS#8 key: [0] attributes, then [1]
// publicKey, each once and in this order (the PKCS#8 reader reads them).
int CheckPkcs8Trailer(const DerElement* cursor) {
  if (cursor != nullptr && cursor->Tag() == kTagParameters) cursor = cursor->NextSibling();
  if (cursor != nullptr && cursor->Tag() == kTagPkcs8PublicKey) cursor = cursor->NextSibling();
  return cursor == nullptr ? 0 : kDerMalformed;
}

}  // namespace

int CertificateFormats::DecodeRsaPrivateKey(const char* der, int length, RsaKey& key) {
  // RSAPrivateKey ::= SEQUENCE { version, n, e, d, p, q, dP, dQ, qInv,
  // otherPrimeInfos OPTIONAL }, every member an INTEGER.
  DerElement tree;
  int rc = OpenSequence(der, length, tree);
  DerElement* cursor = tree.FirstChild();
  DerElement* version = nullptr;
  if (rc == 0) rc = Next(cursor, kTagInteger, &version);
  if (rc == 0) rc = NextUnsigned(cursor, key.n);
  if (rc == 0) rc = NextContents(cursor, kTagInteger, key.e);
  ByteString* const rest[] = {&key.d, &key.p, &key.q, &key.dP, &key.dQ, &key.qInv};
  for (int i = 0; rc == 0 && i < 6; ++i) rc = NextUnsigned(cursor, *rest[i]);
  return rc;
}

int CertificateFormats::DecodeDsaPrivateKey(const char* der, int length, DsaKey& key) {
  DerElement tree;
  int rc = OpenSequence(der, length, tree);
  DerElement* cursor = tree.FirstChild();
  DerElement* version = nullptr;
  if (rc == 0) rc = Next(cursor, kTagInteger, &version);
  if (rc != 0) return rc;
  if (cursor == nullptr || cursor->Tag() != kTagSequence) {
    // SEQUENCE { version, p, q, g, y, x }.
    ByteString* const fields[] = {&key.p, &key.q, &key.g, &key.y, &key.x};
    for (int i = 0; rc == 0 && i < 5; ++i) rc = NextContents(cursor, kTagInteger, *fields[i]);
    return rc == 0 && cursor != nullptr ? kDerMalformed : rc;
  }
  // SEQUENCE { version, AlgorithmIdentifier { dsa, Dss-Parms { p, q, g } },
  // then y and x, or (PKCS#8) OCTET STRING { INTEGER x } }.
  DerElement* algorithm = cursor;
  cursor = cursor->NextSibling();
  DerElement* parameters = nullptr;
  rc = OpenAlgorithm(*algorithm, kDsaOid, &parameters);
  if (rc == 0) rc = SplitTagged(*parameters, kTagSequence);
  DerElement* values = parameters != nullptr ? parameters->FirstChild() : nullptr;
  ByteString* const domain[] = {&key.p, &key.q, &key.g};
  for (int i = 0; rc == 0 && i < 3; ++i) rc = NextContents(values, kTagInteger, *domain[i]);
  if (rc == 0 && values != nullptr) rc = kDerMalformed;
  if (rc != 0) return rc;
  if (cursor == nullptr || cursor->Tag() != kTagOctetString) {
    rc = NextContents(cursor, kTagInteger, key.y);
    if (rc == 0) rc = NextContents(cursor, kTagInteger, key.x);
    return rc == 0 && cursor != nullptr ? kDerMalformed : rc;
  }
  ByteString octets;
  if ((rc = NextContents(cursor, kTagOctetString, octets)) != 0 || (rc = CheckPkcs8Trailer(cursor)) != 0) return rc;
  // The OCTET STRING holds one whole INTEGER.
  DerBuffer x;
  if (!DerElement::IsSingleElement(octets.Data(), octets.Length()) || octets.Bytes()[0] != kTagInteger) {
    return kDerMalformed;
  }
  if ((rc = x.Assign(octets.Data(), octets.Length())) != 0 || (rc = x.GetElement(0, key.x)) != 0) return rc;
  BigInteger y;
  rc = UnsignedFromBytes(key.g).ModPowSecret(UnsignedFromBytes(key.x), UnsignedFromBytes(key.p), y);
  return rc != 0 ? rc : y.ToBytes(key.y);
}

int CertificateFormats::DecodeEcPrivateKey(const char* der, int length, EcKey& key) {
  DerElement tree;
  int rc = OpenSequence(der, length, tree);
  DerElement* cursor = tree.FirstChild();
  DerElement* version = nullptr;
  if (rc == 0) rc = Next(cursor, kTagInteger, &version);
  if (rc != 0) return rc;
  // The curve comes from the parameters read below, never from a default.
  key.curveIndex = -1;
  DerElement inner;
  if (cursor != nullptr && cursor->Tag() == kTagSequence) {
    // PrivateKeyInfo { version, AlgorithmIdentifier { id-ecPublicKey,
    // ECParameters }, OCTET STRING { ECPrivateKey }, attributes, public key }.
    DerElement* algorithm = cursor;
    cursor = cursor->NextSibling();
    DerElement* parameters = nullptr;
    ByteString octets;
    rc = OpenAlgorithm(*algorithm, kEcPublicKeyOid, &parameters);
    if (rc == 0) rc = X509Codec::DecodeEcParameters(parameters->Data(), parameters->Length(), key);
    if (rc == 0) rc = NextContents(cursor, kTagOctetString, octets);
    if (rc == 0) rc = CheckPkcs8Trailer(cursor);
    if (rc == 0 && !DerElement::IsSingleElement(octets.Data(), octets.Length())) rc = kDerMalformed;
    if (rc == 0) rc = OpenSequence(octets.Data(), octets.Length(), inner);
    cursor = inner.FirstChild();
    if (rc == 0) rc = Next(cursor, kTagInteger, &version);
    if (rc != 0) return rc;
  }
  // ECPrivateKey ::= SEQUENCE { version, privateKey OCTET STRING,
  // parameters [0] ECParameters OPTIONAL, publicKey [1] BIT STRING OPTIONAL }
  // (RFC 5915); the curve may come from PKCS#8 instead of [0].
  ByteString scalar;
  if ((rc = NextContents(cursor, kTagOctetString, scalar)) != 0) return rc;
  DerElement* inside = nullptr;
  if (cursor != nullptr && cursor->Tag() == kTagParameters) {
    if ((rc = Explicit(*cursor, &inside)) != 0) return rc;
    if ((rc = X509Codec::DecodeEcParameters(inside->Data(), inside->Length(), key)) != 0) return rc;
    cursor = cursor->NextSibling();
  }
  ByteString point;
  if (cursor != nullptr && cursor->Tag() == kTagPublicKey) {
    if ((rc = Explicit(*cursor, &inside)) != 0) return rc;
    if (inside->Tag() != kTagBitString) return kDerMalformed;
    if ((rc = der_tree::ReadBitString(*inside, point)) != 0) return rc;
    if (point.IsEmpty()) return kDerMalformed;
    cursor = cursor->NextSibling();
  }
  if (cursor != nullptr) return kDerMalformed;
  // A prime curve must be named, and 0 < d < n on it.
  const EcCurveParameters* curve =
      key.curveIndex >= 0 && !EcKey::IsRawCurve(key.curveIndex) ? key.GetCurveParameters() : nullptr;
  if (curve == nullptr || curve->order.IsEmpty()) return ec_codes::kBadKey;
  if (CompareUnsigned(scalar, ByteString()) == 0 || CompareUnsigned(scalar, curve->order) >= 0) {
    return ec_codes::kBadKey;
  }
  if ((rc = key.privateScalar.Assign(scalar.Data(), scalar.Length())) != 0) return rc;
  // Without the optional public key (RFC 5915 allows it) the point is
  // computed from d; with it, the point must be d times the base point.
  if (point.IsEmpty()) return key.ComputePublicKey();
  rc = key.SetCheckedPublicPoint(point);
  if (rc == 0) rc = key.CheckParts();
  if (rc != 0) key.privateScalar.Clear();
  return rc;
}

}  // namespace velquor
