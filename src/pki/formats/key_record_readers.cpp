// Readers of the traditional private-key bodies: PKCS#1 RSAPrivateKey, the
// DSA forms, and SEC 1 ECPrivateKey bare or inside PKCS#8.

#include "crypto/pubkey/big_integer_bytes.h"
#include "crypto/pubkey/dsa_key.h"
#include "crypto/pubkey/ec_key.h"
#include "crypto/pubkey/key_material.h"
#include "foundation/der/der_buffer.h"
#include "pki/formats/certificate_formats.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

namespace {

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
  const bool inPkcs8 = (tag & 0x10) != 0;
  if (inPkcs8) {
    // PrivateKeyInfo: the parameters follow the algorithm OID; element 2
    // holds the ECPrivateKey.
    const int32_t oidSize = GetDerElementSize(element.Bytes(), element.Length());
    if (oidSize == 0) return kDerMalformed;
    rc = X509Codec::DecodeEcParameters(element.Bytes() + oidSize, element.Length() - oidSize, key);
    if (rc == 0) rc = buffer.GetElement(2, element);
    if (rc == 0) rc = OpenAfterVersion(buffer, element.Data(), element.Length(), element, tag);
    if (rc != 0) return rc;
  }
  ByteString scalar;
  if ((rc = scalar.Assign(element.Data(), element.Length())) != 0) return rc;
  ByteString optional;
  rc = buffer.GetElement(2, optional, &tag);
  // Inside PKCS#8 the curve comes from the algorithm: [0] and [1] may both
  // be absent.
  if (rc == kDerElementMissing && inPkcs8) return key.privateScalar.Assign(scalar.Data(), scalar.Length());
  if (rc != 0) return rc;
  if (optional.IsEmpty() || ((tag & 0x2F) != 0x20 && (tag & 0x2F) != 0x21))
    return key.privateScalar.Assign(scalar.Data(), scalar.Length());
  if ((tag & 0x2F) == 0x20) {
    if ((rc = X509Codec::DecodeEcParameters(optional.Bytes(), optional.Length(), key)) != 0) return rc;
    if ((rc = buffer.GetElement(3, optional, &tag)) != 0) return rc;
    if (optional.IsEmpty() || (tag & 0x2F) != 0x21) return key.privateScalar.Assign(scalar.Data(), scalar.Length());
  }
  DerBuffer publicKey;
  ByteString point;
  int bits = 0;
  uint8_t bitTag = 0;
  if ((rc = publicKey.Assign(optional.Data(), optional.Length())) != 0) return rc;
  if ((rc = publicKey.GetBitString(0, point, bits, &bitTag)) != 0) return rc;
  if (bitTag != 0x03) return kDerMalformed;
  if ((rc = key.SetPublicPoint(point)) != 0) return rc;
  return key.privateScalar.Assign(scalar.Data(), scalar.Length());
}

}  // namespace velquor
