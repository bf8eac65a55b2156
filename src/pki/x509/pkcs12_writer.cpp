// The PKCS#12 (PFX) writer: one certificate and its private key under a
// password, the key in a shrouded key bag, the certificate in an encrypted
// SafeContents, and an HMAC-SHA-1 over the whole.

#include <cstring>

#include "foundation/der/der_buffer.h"
#include "pki/formats/certificate_formats.h"
#include "pki/formats/private_key_encryption.h"
#include "pki/x509/asymmetric_key.h"
#include "pki/x509/certificate.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

namespace {

constexpr int kUnknownScheme = 271;
constexpr int kIterations = 2000;
constexpr int kSaltLength = 8;
constexpr int kMacSaltLength = 20;
constexpr int kHmacSha256 = 47;
constexpr const char* kDefaultScheme = "2.16.840.1.101.3.4.1.42";  // PBES2 with AES-256-CBC
constexpr const char* kDataOid = "1.2.840.113549.1.7.1";
constexpr const char* kLocalKeyIdOid = "1.2.840.113549.1.9.21";
constexpr const char* kFriendlyNameOid = "1.2.840.113549.1.9.20";
constexpr uint8_t kLocalKeyId[] = {0x01, 0x00, 0x00, 0x00};

// The schemes the writer takes: the PKCS#12 PBE schemes and PBES2 with
// three ciphers; the ciphers themselves sit with the decryption.
struct Scheme {
  const char* oid;
  bool pbes2;
};

constexpr Scheme kSchemes[] = {
    {"1.2.840.113549.1.12.1.1", false}, {"1.2.840.113549.1.12.1.2", false}, {"1.2.840.113549.1.12.1.3", false},
    {"1.2.840.113549.1.12.1.4", false}, {"1.2.840.113549.1.12.1.5", false}, {"1.2.840.113549.1.12.1.6", false},
    {"2.16.840.1.101.3.4.1.42", true},  {"2.16.840.1.101.3.4.1.2", true},   {"1.2.840.113549.3.7", true},
};

// The scheme of an OID; null or empty selects PBES2 with AES-256.
const Scheme* FindScheme(const char* oid) {
  if (oid == nullptr || oid[0] == 0) oid = kDefaultScheme;
  for (const Scheme& scheme : kSchemes) {
    if (std::strcmp(scheme.oid, oid) == 0) return &scheme;
  }
  return nullptr;
}

// Appends the bytes of an element and its tag: out gets tag, length, inner.
int AppendWrapped(DerBuffer& out, const DerBuffer& inner, uint8_t tag) {
  DerBuffer wrapped;
  int rc = wrapped.AppendBytes(inner.Data(), inner.Length());
  if (rc == 0) rc = wrapped.WrapContentsAnyLength(tag);
  return rc != 0 ? rc : out.AppendBytes(wrapped.Data(), wrapped.Length());
}

// algorithm := the AlgorithmIdentifier of the scheme under a fresh salt (and
// IV), ciphertext := the data encrypted under the password.
int EncryptContent(const Scheme& scheme, const char* password, const void* data, int length, DerBuffer& algorithm,
                   ByteString& ciphertext) {
  if (scheme.pbes2) {
    return PrivateKeyEncryption::EncryptPbes2(scheme.oid, kHmacSha256, kIterations, password, data, length, algorithm,
                                              ciphertext);
  }
  ByteString salt;
  int rc = CertificateFormats::RandomBytes(kSaltLength, salt);
  if (rc == 0) rc = X509Codec::Pkcs12PbeEncrypt(data, length, password, scheme.oid, salt, kIterations, ciphertext);
  DerBuffer parameters;
  if (rc == 0) rc = parameters.AppendElement(salt.Data(), salt.Length(), 0x04);
  if (rc == 0) rc = parameters.AppendInteger(kIterations);
  if (rc == 0) rc = algorithm.AppendOid(scheme.oid);
  if (rc == 0) rc = AppendWrapped(algorithm, parameters, 0x30);
  return rc != 0 ? rc : algorithm.WrapContentsAnyLength(0x30);
}

// Appends Attribute SEQUENCE { OID, SET { value element } }.
int AppendAttribute(DerBuffer& out, const char* oid, const void* value, int length, uint8_t tag) {
  DerBuffer values;
  DerBuffer attribute;
  int rc = values.AppendElement(value, length, tag);
  if (rc == 0) rc = attribute.AppendOid(oid);
  if (rc == 0) rc = AppendWrapped(attribute, values, 0x31);
  return rc != 0 ? rc : AppendWrapped(out, attribute, 0x30);
}

// Appends the ContentInfo of a type whose [0] holds the content.
int AppendContentInfo(DerBuffer& out, const char* type, const DerBuffer& content) {
  DerBuffer info;
  int rc = info.AppendOid(type);
  if (rc == 0) rc = AppendWrapped(info, content, 0xA0);
  return rc != 0 ? rc : AppendWrapped(out, info, 0x30);
}

// Appends the SET OF Attribute of a bag: its localKeyId and friendlyName,
// those of length 0 left out; nothing when both are.
int AppendBagAttributes(DerBuffer& bag, const PfxBag& spec) {
  DerBuffer attributes;
  int rc = 0;
  if (spec.localKeyIdLength > 0) {
    rc = AppendAttribute(attributes, kLocalKeyIdOid, spec.localKeyId, spec.localKeyIdLength, 0x04);
  }
  if (rc == 0 && spec.friendlyNameLength > 0) {
    rc = AppendAttribute(attributes, kFriendlyNameOid, spec.friendlyName, spec.friendlyNameLength, 0x1E);
  }
  if (rc != 0 || attributes.Length() == 0) return rc;
  return AppendWrapped(bag, attributes, 0x31);
}

// Appends one shrouded key bag of the key, encrypted under the scheme.
int AppendKeyBag(const PfxBag& spec, const char* password, const Scheme& scheme, DerBuffer& out) {
  WipingStringBuffer privateKeyInfo;
  int rc = CertificateFormats::EncodePrivateKey(*spec.key, privateKeyInfo, 0);
  if (rc != 0) return rc;
  DerBuffer algorithm;
  ByteString ciphertext;
  rc = EncryptContent(scheme, password, privateKeyInfo.Data(), privateKeyInfo.Length(), algorithm, ciphertext);
  DerBuffer shrouded;
  DerBuffer bag;
  if (rc == 0) rc = shrouded.AppendBytes(algorithm.Data(), algorithm.Length());
  if (rc == 0) rc = shrouded.AppendElement(ciphertext.Data(), ciphertext.Length(), 0x04);
  if (rc == 0) rc = shrouded.WrapContentsAnyLength(0x30);
  if (rc == 0) rc = bag.AppendOid("1.2.840.113549.1.12.10.1.2");
  if (rc == 0) rc = AppendWrapped(bag, shrouded, 0xA0);
  if (rc == 0) rc = AppendBagAttributes(bag, spec);
  return rc != 0 ? rc : AppendWrapped(out, bag, 0x30);
}

// Appends one certificate bag.
int AppendCertificateBag(const PfxBag& spec, DerBuffer& out) {
  DerBuffer der;
  int rc = X509Codec::EncodeCertificate(*spec.certificate, der);
  DerBuffer value;
  DerBuffer certBag;
  DerBuffer bag;
  if (rc == 0) rc = value.AppendElement(der.Data(), der.Length(), 0x04);
  if (rc == 0) rc = certBag.AppendOid("1.2.840.113549.1.9.22.1");
  if (rc == 0) rc = AppendWrapped(certBag, value, 0xA0);
  if (rc == 0) rc = bag.AppendOid("1.2.840.113549.1.12.10.1.3");
  DerBuffer wrappedCertBag;
  if (rc == 0) rc = AppendWrapped(wrappedCertBag, certBag, 0x30);
  if (rc == 0) rc = AppendWrapped(bag, wrappedCertBag, 0xA0);
  if (rc == 0) rc = AppendBagAttributes(bag, spec);
  return rc != 0 ? rc : AppendWrapped(out, bag, 0x30);
}

}  // namespace

int X509Codec::Pkcs12PbeEncrypt(const void* data, int length, const char* password, const char* oid,
                                const ByteString& salt, int iterations, ByteString& out) {
  WipingStringBuffer secret;
  int rc = secret.Assign(password != nullptr ? password : "");
  ByteString ciphertext;
  if (rc == 0) rc = PrivateKeyEncryption::EncryptPkcs12Pbe(oid, salt, iterations, data, length, secret, ciphertext);
  return rc != 0 ? rc : out.CopyFrom(ciphertext);
}

int X509Codec::ComputePkcs12Mac(const void* data, int length, const ByteString& salt, const char* password,
                                int iterations, ByteString& out) {
  WipingStringBuffer secret;
  int rc = secret.Assign(password != nullptr ? password : "");
  if (rc == 0) {
    rc = PrivateKeyEncryption::ComputePkcs12Mac("SHA1", secret, 0, salt, iterations, static_cast<const uint8_t*>(data),
                                                length, out);
  }
  return rc;
}

int X509Codec::EncodePfx(Certificate& certificate, const char* password, AsymmetricKey& key, int /*reserved*/,
                         const char* keyPbeOid, const char* certificatePbeOid, ByteString& out) {
  // A new file: the key id 01 00 00 00 on both bags and a friendly name of
  // 18 random digits (a BMPString: a zero byte before each) on the key.
  const bool withKey = key.type != AsymmetricKey::kNone;
  ByteString random;
  ByteString digits;
  int rc = withKey ? CertificateFormats::RandomBytes(18, random) : 0;
  for (int i = 0; rc == 0 && i < random.Length(); ++i) {
    rc = digits.AppendChar(0);
    if (rc == 0) rc = digits.AppendChar(static_cast<char>('0' + random.Bytes()[i] % 10));
  }
  if (rc != 0) return rc;
  const char* keyId = reinterpret_cast<const char*>(kLocalKeyId);
  PfxBag bags[2];
  bags[0].key = &key;
  bags[0].localKeyId = keyId;
  bags[0].localKeyIdLength = sizeof kLocalKeyId;
  bags[0].friendlyName = digits.Data();
  bags[0].friendlyNameLength = digits.Length();
  bags[1].certificate = &certificate;
  bags[1].localKeyId = keyId;
  bags[1].localKeyIdLength = withKey ? static_cast<int32_t>(sizeof kLocalKeyId) : 0;
  return withKey ? EncodePfxBags(bags, 2, password, keyPbeOid, certificatePbeOid, out)
                 : EncodePfxBags(bags + 1, 1, password, keyPbeOid, certificatePbeOid, out);
}

int X509Codec::EncodePfxBags(const PfxBag* bags, int count, const char* password, const char* keyPbeOid,
                             const char* certificatePbeOid, ByteString& out) {
  if (password == nullptr) password = "";
  bool withKey = false;
  for (int i = 0; i < count; ++i) withKey = withKey || bags[i].key != nullptr;
  const Scheme* keyScheme = FindScheme(keyPbeOid);
  const Scheme* certificateScheme = FindScheme(certificatePbeOid);
  if ((withKey && keyScheme == nullptr) || certificateScheme == nullptr) return kUnknownScheme;

  DerBuffer authenticatedSafe;
  int rc = 0;
  if (withKey) {
    DerBuffer keyContents;
    for (int i = 0; rc == 0 && i < count; ++i) {
      if (bags[i].key != nullptr) rc = AppendKeyBag(bags[i], password, *keyScheme, keyContents);
    }
    if (rc == 0) rc = keyContents.WrapContentsAnyLength(0x30);
    DerBuffer octets;
    if (rc == 0) rc = octets.AppendElement(keyContents.Data(), keyContents.Length(), 0x04);
    if (rc == 0) rc = AppendContentInfo(authenticatedSafe, kDataOid, octets);
    if (rc != 0) return rc;
  }
  DerBuffer certificateContents;
  for (int i = 0; rc == 0 && i < count; ++i) {
    if (bags[i].certificate != nullptr) rc = AppendCertificateBag(bags[i], certificateContents);
  }
  if (rc == 0) rc = certificateContents.WrapContentsAnyLength(0x30);
  DerBuffer algorithm;
  ByteString ciphertext;
  if (rc == 0) {
    rc = EncryptContent(*certificateScheme, password, certificateContents.Data(), certificateContents.Length(),
                        algorithm, ciphertext);
  }
  DerBuffer encryptedContentInfo;
  DerBuffer encryptedData;
  if (rc == 0) rc = encryptedContentInfo.AppendOid(kDataOid);
  if (rc == 0) rc = encryptedContentInfo.AppendBytes(algorithm.Data(), algorithm.Length());
  if (rc == 0) rc = encryptedContentInfo.AppendElement(ciphertext.Data(), ciphertext.Length(), 0x80);
  if (rc == 0) rc = encryptedData.AppendInteger(0);
  if (rc == 0) rc = AppendWrapped(encryptedData, encryptedContentInfo, 0x30);
  if (rc == 0) rc = encryptedData.WrapContentsAnyLength(0x30);
  if (rc == 0) rc = AppendContentInfo(authenticatedSafe, "1.2.840.113549.1.7.6", encryptedData);
  if (rc == 0) rc = authenticatedSafe.WrapContentsAnyLength(0x30);
  if (rc != 0) return rc;

  // The MAC key comes from the password with the same iteration count as
  // the encryption keys: one iteration would make guessing the password
  // against the MAC 2000 times cheaper than against the contents.
  ByteString macSalt;
  ByteString mac;
  rc = CertificateFormats::RandomBytes(kMacSaltLength, macSalt);
  if (rc == 0) {
    rc = ComputePkcs12Mac(authenticatedSafe.Data(), authenticatedSafe.Length(), macSalt, password, kIterations, mac);
  }
  DerBuffer digestAlgorithm;
  DerBuffer digestInfo;
  DerBuffer macData;
  if (rc == 0) rc = digestAlgorithm.AppendOid("1.3.14.3.2.26");
  if (rc == 0) rc = digestAlgorithm.AppendEmptyElement(0x05);
  if (rc == 0) rc = AppendWrapped(digestInfo, digestAlgorithm, 0x30);
  if (rc == 0) rc = digestInfo.AppendElement(mac.Data(), mac.Length(), 0x04);
  if (rc == 0) rc = AppendWrapped(macData, digestInfo, 0x30);
  if (rc == 0) rc = macData.AppendElement(macSalt.Data(), macSalt.Length(), 0x04);
  if (rc == 0) rc = macData.AppendInteger(kIterations);
  DerBuffer authSafeOctets;
  DerBuffer pfx;
  if (rc == 0) rc = authSafeOctets.AppendElement(authenticatedSafe.Data(), authenticatedSafe.Length(), 0x04);
  if (rc == 0) rc = pfx.AppendInteger(3);
  if (rc == 0) rc = AppendContentInfo(pfx, kDataOid, authSafeOctets);
  if (rc == 0) rc = AppendWrapped(pfx, macData, 0x30);
  if (rc == 0) rc = pfx.WrapContentsAnyLength(0x30);
  return rc != 0 ? rc : out.Assign(pfx.Data(), pfx.Length());
}

int X509Codec::EncodeCertificatePfx(Certificate& certificate, const char* password, const char* keyPbeOid,
                                    const char* certificatePbeOid, ByteString& out) {
  AsymmetricKey none;
  return EncodePfx(certificate, password, none, 0, keyPbeOid, certificatePbeOid, out);
}

int X509Codec::CreateCertificatePfx(const char* subject, const char* issuer, const char* password,
                                    const char* serialNumber, int validFromDays, int validityDays,
                                    Certificate* issuerCertificate,
                                    AsymmetricKey* issuerKey, LazyPointerArray<CertificateExtension>* extensions,
                                    int keyBits, const char* hashName, const char* keyAlgorithm,
                                    const char* keyPbeOid, const char* certificatePbeOid, ByteString& out) {
  const bool issued = issuerCertificate != nullptr && issuerKey != nullptr;
  if (keyAlgorithm == nullptr || keyAlgorithm[0] == 0) {
    keyAlgorithm = "RSA";
    if (issued) {
      switch (issuerKey->type) {
        case AsymmetricKey::kDsa: keyAlgorithm = "DSA"; break;
        case AsymmetricKey::kEc: keyAlgorithm = "ECDSA_P256"; break;
        case AsymmetricKey::kEdwards: keyAlgorithm = "Ed25519"; break;
        default: break;
      }
    }
  }
  AsymmetricKey key;
  int rc = CertificateFormats::GenerateKey(keyAlgorithm, keyBits, key);
  if (rc != 0) return rc;
  // An issuer certificate names the issuer; without one the certificate is
  // self-signed unless an issuer text and key are given.
  const char* issuerName = issued ? issuerCertificate->tbs.subject.CStr() : issuer;
  Certificate certificate;
  rc = CreateCertificate(key, subject, serialNumber, validFromDays, validityDays, issuerName, issuerKey, extensions, hashName,
                         certificate);
  return rc != 0 ? rc : EncodePfx(certificate, password, key, 0, keyPbeOid, certificatePbeOid, out);
}

}  // namespace velquor
