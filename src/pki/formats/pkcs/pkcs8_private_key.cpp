// PKCS#8 PrivateKeyInfo and OneAsymmetricKey (RFC 5208, RFC 5958, RFC 8410)
// into a key holder, the attribute set beside it, and the test that tells
// Base64 text from DER.

#include <cstring>

#include "crypto/provider/crypto_provider.h"
#include "foundation/der/der_buffer.h"
#include "pki/formats/certificate_formats.h"
#include "pki/x509/algorithm_identifier.h"
#include "pki/x509/asymmetric_key.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

namespace {

constexpr const char* kRsaOid = "1.2.840.113549.1.1.1";
constexpr const char* kDsaOid = "1.2.840.10040.4.1";
constexpr const char* kEcOid = "1.2.840.10045.2.1";
constexpr uint8_t kTagOctetString = 0x04;
constexpr uint8_t kTagOid = 0x06;
constexpr uint8_t kTagSequence = 0x30;
constexpr uint8_t kTagAttributes = 0xA0;       // [0] IMPLICIT SET OF Attribute
constexpr uint8_t kTagPublicKey = 0x81;        // [1] IMPLICIT BIT STRING

int ElementWithTag(const DerBuffer& der, int index, uint8_t tag, ByteString& content) {
  uint8_t found = 0;
  const int rc = der.GetElement(index, content, &found);
  if (rc != 0) return rc;
  return found == tag ? 0 : kDerMalformed;
}

// raw := the bits of a [1] publicKey: the unused-bits octet must be 0.
int ReadPublicKeyBits(const ByteString& content, ByteString& raw) {
  if (content.Length() < 1 || content.Bytes()[0] != 0) return kDerMalformed;
  return raw.Assign(content.Data() + 1, content.Length() - 1);
}

// The optional elements after privateKey: [0] attributes and [1] publicKey,
// in this order, nothing else.
int ReadTrailingElements(const DerBuffer& info, AsymmetricKey& key, ByteString* publicKey) {
  ByteString content;
  uint8_t tag = 0;
  int index = 3;
  int rc = info.GetElement(index, content, &tag);
  if (rc == 0 && tag == kTagAttributes) {
    if ((rc = X509Codec::DecodeKeyAttributes(content, key.attributeNames, key.attributeValues)) != 0) return rc;
    rc = info.GetElement(++index, content, &tag);
  }
  if (rc == 0 && tag == kTagPublicKey) {
    if (publicKey != nullptr && (rc = ReadPublicKeyBits(content, *publicKey)) != 0) return rc;
    rc = info.GetElement(++index, content, &tag);
  }
  if (rc == kDerElementMissing) return 0;
  return rc == 0 ? kDerMalformed : rc;
}

int ReadRsa(const DerBuffer& info, AsymmetricKey& key) {
  ByteString privateKey;
  int rc = ElementWithTag(info, 2, kTagOctetString, privateKey);
  if (rc == 0) rc = CertificateFormats::DecodeRsaPrivateKey(privateKey.Data(), privateKey.Length(), key.rsa);
  // Stored CRT values may be wrong; they follow from d, p and q.
  if (rc == 0) rc = key.rsa.RecomputeCrtValues();
  return rc;
}

int ReadEdwards(const DerBuffer& info, int curveIndex, AsymmetricKey& key) {
  ByteString privateKey;
  int rc = ElementWithTag(info, 2, kTagOctetString, privateKey);
  if (rc != 0) return rc;
  DerBuffer curvePrivateKey;
  if ((rc = curvePrivateKey.Assign(privateKey.Data(), privateKey.Length())) != 0) return rc;
  if (GetDerElementSize(curvePrivateKey.Bytes(), curvePrivateKey.Length()) != curvePrivateKey.Length()) {
    return kDerMalformed;
  }
  EcKey& edwards = key.edwards;
  edwards.curveIndex = curveIndex;
  if ((rc = ElementWithTag(curvePrivateKey, 0, kTagOctetString, edwards.rawPrivateKey)) != 0) return rc;
  edwards.rawPublicKey.Clear();
  if ((rc = ReadTrailingElements(info, key, &edwards.rawPublicKey)) != 0) return rc;
  // A public key beside the private key must be the one it gives.
  return edwards.rawPublicKey.IsEmpty() ? CryptoProvider::CompleteEcKey(edwards) : edwards.CheckParts();
}

}  // namespace

int X509Codec::DecodePrivateKeyInfo(const void* data, int32_t length, int32_t& version, ByteString& algorithm,
                                    AsymmetricKey& key) {
  if (length < 0) length = 0;
  // A decrypted key may be followed by its padding: only the first element
  // is read.
  const int32_t size = data == nullptr ? 0 : GetDerElementSize(static_cast<const uint8_t*>(data), length);
  if (size == 0) return length == 0 ? kDerElementMissing : kDerMalformed;
  length = size;
  DerBuffer info;
  uint8_t tag = 0;
  int rc = info.Assign(data, length);
  if (rc == 0) rc = info.StripHeader(&tag);
  if (rc != 0) return rc;
  if (tag != kTagSequence) return kDerMalformed;
  ByteString element;
  if ((rc = info.GetElement(1, element, &tag)) != 0) return rc;  // 447: fewer than two children
  if (tag != kTagSequence) return kDerMalformed;
  int64_t value = 0;
  if ((rc = info.GetInteger(0, value, &tag)) != 0) return rc;
  if (tag != 0x02 || value < 0 || value > 1) return kDerMalformed;  // v1 (0) or v2 (1)
  version = static_cast<int32_t>(value);
  // AlgorithmIdentifier { OBJECT IDENTIFIER, parameters OPTIONAL }.
  DerBuffer identifier;
  ByteString parameters;
  uint8_t parametersTag = 0;
  if ((rc = identifier.Assign(element.Data(), element.Length())) != 0) return rc;
  if ((rc = identifier.GetOid(0, algorithm, &tag)) != 0) return rc;
  if (tag != kTagOid) return kDerMalformed;
  rc = identifier.GetElement(1, parameters, &parametersTag);
  const bool hasParameters = rc == 0;
  if (rc == kDerElementMissing) {
    rc = 0;
  } else if (rc == 0 && identifier.GetElement(2, element) != kDerElementMissing) {
    rc = kDerMalformed;
  }
  if (rc != 0) return rc;

  const char* oid = algorithm.CStr();
  int32_t type = AsymmetricKey::kNone;
  // An id-RSASSA-PSS key is an RSA key that signs with PSS alone; its
  // certificate says so to the code that signs.
  if (std::strcmp(oid, kRsaOid) == 0 || std::strcmp(oid, kRsaPssOid) == 0) {
    if (!FitsNullOrPssParameters(oid, hasParameters, parametersTag, parameters.Length())) return kDerMalformed;
    type = AsymmetricKey::kRsa;
    rc = ReadRsa(info, key);
    if (rc == 0) rc = ReadTrailingElements(info, key, nullptr);
  } else if (std::strcmp(oid, kDsaOid) == 0) {
    type = AsymmetricKey::kDsa;
    rc = CertificateFormats::DecodeDsaPrivateKey(static_cast<const char*>(data), length, key.dsa);
    if (rc == 0) rc = ReadTrailingElements(info, key, nullptr);
  } else if (std::strcmp(oid, kEcOid) == 0) {
    type = AsymmetricKey::kEc;
    rc = CertificateFormats::DecodeEcPrivateKey(static_cast<const char*>(data), length, key.ec);
    if (rc == 0) rc = ReadTrailingElements(info, key, nullptr);
  } else {
    // The curves of RFC 8410 take no parameters.
    const int curveIndex = EcKey::CurveIndexFromOid(oid);
    if (!EcKey::IsRawCurve(curveIndex) || hasParameters) return kDerMalformed;
    type = AsymmetricKey::kEdwards;
    rc = ReadEdwards(info, curveIndex, key);
  }
  if (rc != 0) return rc;
  key.type = type;
  return 0;
}

int X509Codec::DecodeKeyAttributes(const ByteString& setContents, PackedStringList& names,
                                   PackedStringList& values) {
  DerBuffer set;
  int rc = set.Assign(setContents.Data(), setContents.Length());
  ByteString attribute;
  for (int i = 0; rc == 0; ++i) {
    rc = ElementWithTag(set, i, kTagSequence, attribute);
    if (rc == kDerElementMissing) return 0;
    if (rc != 0) return rc;
    DerBuffer fields;
    ByteString oid;
    ByteString valueSet;
    if ((rc = fields.Assign(attribute.Data(), attribute.Length())) != 0) return rc;
    if ((rc = fields.GetOid(0, oid)) != 0) return rc;
    if ((rc = ElementWithTag(fields, 1, 0x31, valueSet)) != 0) return rc;
    DerBuffer valueElements;
    ByteString first;
    if ((rc = valueElements.Assign(valueSet.Data(), valueSet.Length())) != 0) return rc;
    rc = valueElements.GetElement(0, first);
    if (rc == kDerElementMissing) first.Clear();
    else if (rc != 0) return rc;
    if ((rc = names.AppendBytes(oid.Data(), oid.Length())) != 0) return rc;
    rc = values.AppendBytes(first.Data(), first.Length());
  }
  return rc;
}

bool X509Codec::IsBase64Text(const char* text, int32_t length) {
  if (text == nullptr) return false;
  if (length < 0) length = static_cast<int32_t>(std::strlen(text));
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  auto alphabet = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
  };
  int32_t i = 0;
  int32_t count = 0;
  for (; i < length; ++i) {
    if (blank(text[i])) continue;
    if (!alphabet(text[i])) break;
    ++count;
  }
  if (i < length) {
    if (text[i] != '=') return false;
    ++count;
    ++i;
    if (i < length && text[i] == '=') {
      ++count;
      ++i;
    }
    for (; i < length; ++i) {
      if (!blank(text[i])) return false;
    }
  }
  return count > 0 && count % 4 == 0;
}

}  // namespace velquor
