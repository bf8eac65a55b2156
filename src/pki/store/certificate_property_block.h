// The certificate property set of a component: 27 members in the order of
// their property numbers. A component's property name is its set's prefix
// ("SSLCert", "SSLServerCert", ...) followed by the member name; the member's
// number is the set's first number plus its position here.
#pragma once

namespace velquor {

enum class CertificateProperty : int {
  kEffectiveDate,
  kExpirationDate,
  kExtendedKeyUsage,
  kFingerprint,
  kFingerprintSHA1,
  kFingerprintSHA256,
  kIssuer,
  kPrivateKey,
  kPrivateKeyAvailable,
  kPrivateKeyContainer,
  kPublicKey,
  kPublicKeyAlgorithm,
  kPublicKeyLength,
  kSerialNumber,
  kSignatureAlgorithm,
  kStore,
  kStorePassword,
  kStoreType,
  kSubjectAltNames,
  kThumbprintMD5,
  kThumbprintSHA1,
  kThumbprintSHA256,
  kUsage,
  kUsageFlags,
  kVersion,
  kSubject,
  kEncoded,
};

constexpr int kCertificatePropertyCount = 27;

constexpr const char* kCertificatePropertyNames[kCertificatePropertyCount] = {
    "EffectiveDate",   "ExpirationDate", "ExtendedKeyUsage",  "Fingerprint",        "FingerprintSHA1",
    "FingerprintSHA256", "Issuer",       "PrivateKey",        "PrivateKeyAvailable", "PrivateKeyContainer",
    "PublicKey",       "PublicKeyAlgorithm", "PublicKeyLength", "SerialNumber",     "SignatureAlgorithm",
    "Store",           "StorePassword",  "StoreType",         "SubjectAltNames",    "ThumbprintMD5",
    "ThumbprintSHA1",  "ThumbprintSHA256", "Usage",           "UsageFlags",         "Version",
    "Subject",         "Encoded",
};

static_assert(static_cast<int>(CertificateProperty::kEncoded) == kCertificatePropertyCount - 1);

}  // namespace velquor
