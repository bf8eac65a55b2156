// Readers of the traditional private-key bodies: PKCS#1 RSAPrivateKey, the
// DSA forms, and SEC 1 ECPrivateKey bare or inside PKCS#8.

#include <cstring>

#include "crypto/ec/ec_curve_parameters.h"
#include "crypto/pubkey/big_integer_bytes.h"
#include "crypto/pubkey/dsa_key.h"
#include "crypto/pubkey/ec_engine.h"
#include "crypto/pubkey/ec_key.h"
#include "crypto/pubkey/key_material.h"
#include "foundation/der/der_buffer.h"
#include "pki/formats/certificate_formats.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

namespace {

constexpr const char* kEcPublicKeyOid = "1.2.840.10045.2.1";
constexpr uint8_t kTagOctetString = 0x04;
constexpr uint8_t kTagSequence = 0x30;
constexpr uint8_t kTagParameters = 0xA0;  // [0] ECParameters
constexpr uint8_t kTagPublicKey = 0xA1;   // [1] BIT STRING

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

int Load(DerBuffer& buffer, const void* data, int length) {
  const int rc = buffer.Assign(data, length < 0 ? 0 : length);
  return rc != 0 ? rc : buffer.StripHeader();
}

// Opens a key SEQUENCE, reads past its version and gives its second element
// with the tag.
int OpenAfterVersion(DerBuffer& buffer, const void* data, int length, ByteString& element, uint8_t& tag) {
  int rc = Load(buffer, data, length);
  if (rc == 0) rc = buffer.GetElement(0, element);
  return rc != 0 ? rc : buffer.GetElement(1, element, &tag);
}

}  // namespace

int CertificateFormats::DecodeRsaPrivateKey(const char* der, int length, RsaKey& key) {
  DerBuffer buffer;
  ByteString version;
  int rc = Load(buffer, der, length);
  if (rc == 0) rc = buffer.GetElement(0, version);
  if (rc == 0) rc = buffer.GetUnsignedInteger(1, key.n);
  if (rc == 0) rc = buffer.GetElement(2, key.e);
  ByteString* const rest[] = {&key.d, &key.p, &key.q, &key.dP, &key.dQ, &key.qInv};
  for (int i = 0; rc == 0 && i < 6; ++i) rc = buffer.GetUnsignedInteger(3 + i, *rest[i]);
  return rc;
}

int CertificateFormats::DecodeDsaPrivateKey(const char* der, int length, DsaKey& key) {
  DerBuffer buffer;
  ByteString element;
  uint8_t tag = 0;
  int rc = OpenAfterVersion(buffer, der, length, element, tag);
  if (rc != 0) return rc;
  int next = 4;
  if ((tag & 0x10) != 0) {
    // AlgorithmIdentifier { OID, Dss-Parms { p, q, g } }.
    DerBuffer algorithm;
    DerBuffer parameters;
    ByteString oid;
    rc = algorithm.Assign(element.Data(), element.Length());
    if (rc == 0) rc = algorithm.GetOid(0, oid);
    if (rc == 0) rc = algorithm.GetElement(1, element);
    if (rc == 0) rc = parameters.Assign(element.Data(), element.Length());
    if (rc == 0) rc = parameters.GetElement(0, key.p);
    if (rc == 0) rc = parameters.GetElement(1, key.q);
    if (rc == 0) rc = parameters.GetElement(2, key.g);
    next = 2;
  } else {
    rc = key.p.Assign(element.Data(), element.Length());
    if (rc == 0) rc = buffer.GetElement(2, key.q);
    if (rc == 0) rc = buffer.GetElement(3, key.g);
  }
  if (rc == 0) rc = buffer.GetElement(next, element, &tag);
  if (rc != 0) return rc;
  if ((tag & 0x04) != 0) {
    // PKCS#8: OCTET STRING { INTEGER x }, which must be one whole element.
    DerBuffer inner;
    rc = inner.Assign(element.Data(), element.Length());
    if (rc != 0) return rc;
    if (GetDerElementSize(inner.Bytes(), inner.Length()) != inner.Length()) return kDerMalformed;
    if ((rc = inner.GetElement(0, key.x)) != 0) return rc;
    BigInteger y;
    rc = UnsignedFromBytes(key.g).ModPowSecret(UnsignedFromBytes(key.x), UnsignedFromBytes(key.p), y);
    return rc != 0 ? rc : y.ToBytes(key.y);
  }
  rc = key.y.Assign(element.Data(), element.Length());
  return rc != 0 ? rc : buffer.GetElement(next + 1, key.x);
}

int CertificateFormats::DecodeEcPrivateKey(const char* der, int length, EcKey& key) {
  DerBuffer buffer;
  ByteString element;
  uint8_t tag = 0;
  int rc = OpenAfterVersion(buffer, der, length, element, tag);
  if (rc != 0) return rc;
  // The curve comes from the parameters read below, never from a default.
  key.curveIndex = -1;
  const bool inPkcs8 = tag == kTagSequence;
  if (inPkcs8) {
    // PrivateKeyInfo: AlgorithmIdentifier { id-ecPublicKey, ECParameters },
    // then element 2 holds the ECPrivateKey.
    DerBuffer algorithm;
    ByteString oid;
    rc = algorithm.Assign(element.Data(), element.Length());
    if (rc == 0) rc = algorithm.GetOid(0, oid);
    if (rc != 0) return rc;
    if (!oid.Equals(ByteString(kEcPublicKeyOid))) return kDerMalformed;
    const int32_t oidSize = GetDerElementSize(element.Bytes(), element.Length());
    if (oidSize == 0) return kDerMalformed;
    rc = X509Codec::DecodeEcParameters(element.Bytes() + oidSize, element.Length() - oidSize, key);
    if (rc == 0) rc = buffer.GetElement(2, element, &tag);
    if (rc == 0 && tag != kTagOctetString) rc = kDerMalformed;
    if (rc == 0) rc = OpenAfterVersion(buffer, element.Data(), element.Length(), element, tag);
    if (rc != 0) return rc;
  }
  // ECPrivateKey: version, privateKey OCTET STRING, [0] ECParameters and
  // [1] publicKey, both optional (the curve may come from PKCS#8 instead).
  if (tag != kTagOctetString) return kDerMalformed;
  ByteString scalar;
  if ((rc = scalar.Assign(element.Data(), element.Length())) != 0) return rc;
  ByteString optional;
  ByteString point;
  for (int index = 2; (rc = buffer.GetElement(index, optional, &tag)) == 0; ++index) {
    if (tag == kTagParameters && point.IsEmpty()) {
      if ((rc = X509Codec::DecodeEcParameters(optional.Bytes(), optional.Length(), key)) != 0) return rc;
    } else if (tag == kTagPublicKey) {
      DerBuffer publicKey;
      int bits = 0;
      uint8_t bitTag = 0;
      if ((rc = publicKey.Assign(optional.Data(), optional.Length())) != 0) return rc;
      if ((rc = publicKey.GetBitString(0, point, bits, &bitTag)) != 0) return rc;
      if (bitTag != 0x03 || point.IsEmpty()) return kDerMalformed;
    }
  }
  if (rc != kDerElementMissing) return rc;
  // A prime curve must be named, and 0 < d < n on it.
  const EcCurveParameters* curve =
      key.curveIndex >= 0 && !EcKey::IsRawCurve(key.curveIndex) ? key.GetCurveParameters() : nullptr;
  if (curve == nullptr || curve->order.IsEmpty()) return ec_codes::kBadKey;
  if (CompareUnsigned(scalar, ByteString()) == 0 || CompareUnsigned(scalar, curve->order) >= 0) {
    return ec_codes::kBadKey;
  }
  if (!point.IsEmpty() && (rc = key.SetPublicPoint(point)) != 0) return rc;
  if ((rc = key.privateScalar.Assign(scalar.Data(), scalar.Length())) != 0) return rc;
  // Without the optional public key (RFC 5915 allows it) the point is
  // computed from d.
  return point.IsEmpty() ? key.ComputePublicKey() : 0;
}

}  // namespace velquor
