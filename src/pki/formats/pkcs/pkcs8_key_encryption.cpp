// EncryptedPrivateKeyInfo (RFC 5958) under the PKCS#5 (RFC 8018) schemes:
// PBES1 with MD2, MD5 or SHA-1 and DES or RC2; PBES2 with PBKDF2 and 3DES,
// AES-128 or AES-256 in CBC mode; and the PKCS#12 PBE schemes, decrypted as
// in PKCS#12 files. The reader and the writer. The reader holds every
// structure to its tags and lengths and the CBC padding to PKCS#7, every
// byte of it. Scheme readers answer 0, 446 for a malformed identifier, 2001
// for a scheme, key derivation, PRF or cipher this library does not have.

#include <cstring>
#include <iterator>

#include "crypto/cipher/symmetric_cipher.h"
#include "crypto/provider/crypto_provider.h"
#include "foundation/core/result_codes.h"
#include "foundation/der/der_buffer.h"
#include "foundation/der/der_element.h"
#include "pki/formats/certificate_formats.h"
#include "pki/formats/der_tree_reading.h"
#include "pki/formats/private_key_encryption.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

namespace {

constexpr const char* kPbes2 = "1.2.840.113549.1.5.13";
constexpr const char* kPkcs12PbePrefix = "1.2.840.113549.1.12.1.";
constexpr const char* kPbkdf2 = "1.2.840.113549.1.5.12";
constexpr const char* kDesEde3Cbc = "1.2.840.113549.3.7";
constexpr int kWrittenIterations = 2048;
constexpr int kHmacSha1Id = 45;
constexpr int kHmacSha256Id = 47;

struct OidName {
  const char* oid;
  const char* cipher;
  const char* hash;
};

constexpr OidName kPbes1Schemes[] = {
    {"1.2.840.113549.1.5.1", "DES-CBC", "MD2"},   {"1.2.840.113549.1.5.4", "RC2-CBC", "MD2"},
    {"1.2.840.113549.1.5.3", "DES-CBC", "MD5"},   {"1.2.840.113549.1.5.6", "RC2-CBC", "MD5"},
    {"1.2.840.113549.1.5.10", "DES-CBC", "SHA1"}, {"1.2.840.113549.1.5.11", "RC2-CBC", "SHA1"},
};

// The PBKDF2 pseudo-random functions (hmacWithSHA1 ... hmacWithSHA512).
constexpr OidName kPrfs[] = {
    {"1.2.840.113549.2.7", nullptr, "HMAC-SHA1"},    {"1.2.840.113549.2.8", nullptr, "HMAC-SHA224"},
    {"1.2.840.113549.2.9", nullptr, "HMAC-SHA256"},  {"1.2.840.113549.2.10", nullptr, "HMAC-SHA384"},
    {"1.2.840.113549.2.11", nullptr, "HMAC-SHA512"},
};

// The PBES2 ciphers, read and written.
struct SchemeCipher {
  const char* oid;
  const char* cipher;
  int cipherId;
  int keyLength;
  int ivLength;
};

constexpr SchemeCipher kPbes2Ciphers[] = {
    {"2.16.840.1.101.3.4.1.42", "AES-256-CBC", kCipherAes, 32, 16},
    {"2.16.840.1.101.3.4.1.2", "AES-128-CBC", kCipherAes, 16, 16},
    {kDesEde3Cbc, "DES-EDE3-CBC", kCipher3Des, 24, 8},
};

constexpr uint8_t kTagInteger = 0x02;
constexpr uint8_t kTagOctetString = 0x04;
constexpr uint8_t kTagSequence = 0x30;

using der_tree::Next;
using der_tree::SplitTagged;

bool Is(const ByteString& oid, const char* dotted) { return std::strcmp(oid.CStr(), dotted) == 0; }

// An INTEGER element of at least low and at most high. 0 or 446.
int ReadCount(const DerElement* element, int32_t low, int32_t high, int32_t& out) {
  const int rc = der_tree::ReadInteger(element, out);
  return rc != 0 ? rc : out < low || out > high ? kDerMalformed : 0;
}

// The contents of the next element of a SEQUENCE, an OCTET STRING.
int NextOctets(DerElement*& cursor, ByteString& out) {
  DerElement* element = nullptr;
  const int rc = Next(cursor, kTagOctetString, &element);
  return rc != 0 ? rc : element->GetElement(0, out);
}

// The SEQUENCE { salt OCTET STRING, iterationCount INTEGER, ... } that
// PBEParameter, pkcs-12PbeParams and PBKDF2-params begin with, split;
// cursor := the element after the count.
int ReadSaltAndCount(DerElement* parameters, ByteString& salt, int32_t& iterations, DerElement*& cursor) {
  if (parameters == nullptr) return kDerElementMissing;
  int rc = SplitTagged(*parameters, kTagSequence);
  cursor = parameters->FirstChild();
  DerElement* count = nullptr;
  if (rc == 0) rc = NextOctets(cursor, salt);
  if (rc == 0) rc = Next(cursor, kTagInteger, &count);
  return rc != 0 ? rc : ReadCount(count, 1, INT32_MAX, iterations);
}

// PBKDF2-params ::= SEQUENCE { salt OCTET STRING, iterationCount INTEGER,
// keyLength INTEGER OPTIONAL, prf AlgorithmIdentifier DEFAULT hmacWithSHA1 }
// (the otherSource choice of the salt is not read).
int ReadPbkdf2Parameters(DerElement* parameters, Pkcs8EncryptionScheme& scheme, int32_t& keyLength) {
  DerElement* cursor = nullptr;
  int rc = ReadSaltAndCount(parameters, scheme.salt, scheme.iterations, cursor);
  keyLength = 0;
  if (rc == 0 && cursor != nullptr && cursor->Tag() == kTagInteger) {
    rc = ReadCount(cursor, 1, 64, keyLength);
    cursor = cursor->NextSibling();
  }
  const char* hash = "HMAC-SHA1";
  if (rc == 0 && cursor != nullptr && cursor->Tag() == kTagSequence) {
    // The HMAC's parameters are NULL or absent (RFC 8018, B.1).
    ByteString oid;
    DerElement* null = nullptr;
    rc = der_tree::ReadAlgorithm(*cursor, oid, nullptr, &null);
    if (rc == 0 && !X509Codec::FitsNullOrPssParameters(oid, null)) rc = kDerMalformed;
    hash = nullptr;
    for (const OidName& row : kPrfs) {
      if (Is(oid, row.oid)) hash = row.hash;
    }
    if (rc == 0 && hash == nullptr) rc = kUnsupportedAlgorithm;
    cursor = cursor->NextSibling();
  }
  if (rc == 0 && cursor != nullptr) rc = kDerMalformed;
  return rc != 0 ? rc : scheme.hashName.Assign(hash);
}

// PBES2-params ::= SEQUENCE { keyDerivationFunc AlgorithmIdentifier,
// encryptionScheme AlgorithmIdentifier }; the scheme's parameters are the
// IV, an OCTET STRING of the cipher's block.
int ReadPbes2(DerElement* parameters, Pkcs8EncryptionScheme& scheme) {
  if (parameters == nullptr) return kDerElementMissing;
  int rc = SplitTagged(*parameters, kTagSequence);
  DerElement* cursor = parameters->FirstChild();
  DerElement* kdf = nullptr;
  DerElement* encryption = nullptr;
  if (rc == 0) rc = Next(cursor, kTagSequence, &kdf);
  if (rc == 0) rc = Next(cursor, kTagSequence, &encryption);
  if (rc == 0 && cursor != nullptr) rc = kDerMalformed;
  ByteString oid;
  DerElement* kdfParameters = nullptr;
  if (rc == 0) rc = der_tree::ReadAlgorithm(*kdf, oid, nullptr, &kdfParameters);
  if (rc != 0) return rc;
  if (!Is(oid, kPbkdf2)) return kUnsupportedAlgorithm;  // scrypt and others
  int32_t keyLength = 0;
  DerElement* iv = nullptr;
  if ((rc = ReadPbkdf2Parameters(kdfParameters, scheme, keyLength)) != 0) return rc;
  if ((rc = der_tree::ReadAlgorithm(*encryption, oid, nullptr, &iv)) != 0) return rc;
  for (const SchemeCipher& row : kPbes2Ciphers) {
    if (!Is(oid, row.oid)) continue;
    if ((rc = NextOctets(iv, scheme.iv)) != 0) return rc;
    // A keyLength other than the cipher's own would derive a key of another
    // size.
    if (scheme.iv.Length() != row.ivLength || (keyLength != 0 && keyLength != row.keyLength)) return kDerMalformed;
    return scheme.cipherName.Assign(row.cipher);
  }
  return kUnsupportedAlgorithm;
}

// An AlgorithmIdentifier of PBES1 or PBES2, split.
int ReadSchemeIdentifier(DerElement& identifier, Pkcs8EncryptionScheme& scheme) {
  ByteString oid;
  DerElement* parameters = nullptr;
  int rc = der_tree::ReadAlgorithm(identifier, oid, nullptr, &parameters);
  if (rc != 0) return rc;
  if (Is(oid, kPbes2)) return ReadPbes2(parameters, scheme);
  for (const OidName& row : kPbes1Schemes) {
    if (!Is(oid, row.oid)) continue;
    scheme.iv.Clear();
    rc = PrivateKeyEncryption::ReadPbeParameters(parameters, scheme.salt, scheme.iterations);
    if (rc == 0) rc = scheme.cipherName.Assign(row.cipher);
    return rc != 0 ? rc : scheme.hashName.Assign(row.hash);
  }
  return kUnsupportedAlgorithm;
}

// EncryptedPrivateKeyInfo ::= SEQUENCE { encryptionAlgorithm
// AlgorithmIdentifier, encryptedData OCTET STRING }, the first element of
// the bytes, split: algorithm := its first element, encryptedData := the
// octets. 0, 446 or 447.
int SplitEncryptedPrivateKeyInfo(const char* der, int length, DerElement& info, DerElement*& algorithm,
                                 ByteString& encryptedData) {
  if (der == nullptr || length < 1) return kDerElementMissing;
  int rc = info.Assign(der, length);
  if (rc == 0) rc = SplitTagged(info, kTagSequence);
  DerElement* cursor = info.FirstChild();
  if (rc == 0) rc = Next(cursor, kTagSequence, &algorithm);
  if (rc == 0) rc = NextOctets(cursor, encryptedData);
  return rc == 0 && cursor != nullptr ? kDerMalformed : rc;
}

// The reader's codes as this file's callers answer them: 2001 stays, 1425
// too, every other failure is 1424.
int AsKeyCode(int rc) {
  return rc == 0 || rc == kUnsupportedAlgorithm || rc == key_encryption_codes::kTooMuchWork || rc == kOutOfMemory
             ? rc
             : key_encryption_codes::kNoPemBlock;
}

}  // namespace

int PrivateKeyEncryption::ReadPbeParameters(DerElement* parameters, ByteString& salt, int32_t& iterations) {
  DerElement* cursor = nullptr;
  const int rc = ReadSaltAndCount(parameters, salt, iterations, cursor);
  return rc == 0 && cursor != nullptr ? kDerMalformed : rc;
}

int PrivateKeyEncryption::ReadEncryptionAlgorithm(const char* der, int length, Pkcs8EncryptionScheme& scheme) {
  DerElement identifier;
  int rc = der == nullptr || length < 1 ? kDerElementMissing : identifier.Assign(der, length);
  if (rc == 0) rc = ReadSchemeIdentifier(identifier, scheme);
  return AsKeyCode(rc);
}

int PrivateKeyEncryption::ReadPkcs8Scheme(const char* der, int length, Pkcs8EncryptionScheme& scheme) {
  DerElement info;
  DerElement* algorithm = nullptr;
  int rc = SplitEncryptedPrivateKeyInfo(der, length, info, algorithm, scheme.encryptedData);
  if (rc == 0) rc = ReadSchemeIdentifier(*algorithm, scheme);
  return AsKeyCode(rc);
}

int PrivateKeyEncryption::DecryptScheme(const Pkcs8EncryptionScheme& scheme, const char* password, PemArmor& data) {
  int rc = CheckDerivationWork(scheme.iterations);
  if (rc == 0) rc = data.Assign(scheme.encryptedData.Data(), scheme.encryptedData.Length());
  if (rc != 0) return rc;
  // Unpad looks at every byte of the last block whatever the count says.
  return DecryptWithPassword(scheme.cipherName, data, password, scheme.salt.Data(), scheme.salt.Length(), 0,
                             scheme.hashName.CStr(), scheme.iterations, &scheme.iv, CipherPadding::PKCS7);
}

int PrivateKeyEncryption::DecryptPrivateKeyInfo(PemArmor& out, const char* der, int length, const char* password) {
  DerElement info;
  DerElement* algorithm = nullptr;
  Pkcs8EncryptionScheme scheme;
  ByteString oid;
  int rc = SplitEncryptedPrivateKeyInfo(der, length, info, algorithm, scheme.encryptedData);
  if (rc == 0) rc = der_tree::ReadAlgorithm(*algorithm, oid, nullptr, nullptr);
  if (rc != 0) return key_encryption_codes::kNoPemBlock;
  WipingStringBuffer plain;
  if (std::strncmp(oid.CStr(), kPkcs12PbePrefix, std::strlen(kPkcs12PbePrefix)) == 0) {
    // The PKCS#12 PBE schemes (RFC 7292, appendix C) as PKCS#12 files use them.
    WipingStringBuffer secret;
    rc = secret.Assign(password != nullptr ? password : "");
    if (rc == 0) rc = DecryptPkcs12Content(*algorithm, scheme.encryptedData, secret, plain);
    if (rc == pkcs12_codes::kCannotOpen) return kUnsupportedAlgorithm;
  } else {
    PemArmor data;
    if ((rc = ReadSchemeIdentifier(*algorithm, scheme)) != 0) return AsKeyCode(rc);
    rc = DecryptScheme(scheme, password, data);
    if (rc == 0) rc = plain.Assign(data.Data(), data.Length());
  }
  if (rc == 0) rc = out.Assign(plain.Data(), plain.Length());
  return AsKeyCode(rc);
}

int PrivateKeyEncryption::EncryptPbes2(const char* cipherOid, int hmacId, int iterations, const char* password,
                                       const void* data, int length, DerBuffer& algorithm, ByteString& cipherText) {
  const SchemeCipher* cipher = &kPbes2Ciphers[0];
  while (cipher != std::end(kPbes2Ciphers) && std::strcmp(cipher->oid, cipherOid != nullptr ? cipherOid : "") != 0) {
    ++cipher;
  }
  const char* prfOid = hmacId == kHmacSha1Id ? nullptr : hmacId == kHmacSha256Id ? "1.2.840.113549.2.9" : "";
  if (cipher == std::end(kPbes2Ciphers) || (prfOid != nullptr && prfOid[0] == 0)) return pkcs12_codes::kCannotOpen;
  if (password == nullptr) password = "";
  ByteString salt;
  ByteString iv;
  WipingStringBuffer key;
  int rc = CertificateFormats::RandomBytes(8, salt);
  if (rc == 0) rc = CertificateFormats::RandomBytes(cipher->ivLength, iv);
  if (rc == 0) rc = key.Resize(cipher->keyLength);
  if (rc == 0) {
    rc = CryptoProvider::DerivePbkdf2(hmacId, reinterpret_cast<const uint8_t*>(password),
                                      static_cast<int>(std::strlen(password)), salt.Bytes(), salt.Length(), iterations,
                                      cipher->keyLength, reinterpret_cast<uint8_t*>(key.MutableData()));
  }
  CryptoProvider provider;
  if (rc == 0) {
    rc = provider.BeginCipher(cipher->cipherId, key.Bytes(), key.Length(), iv.Bytes(), iv.Length(), 0, CipherMode::CBC,
                              CipherPadding::PKCS7, CryptoProvider::kDefaultProvider, nullptr);
  }
  ByteString sealed;
  int inLength = length < 0 ? 0 : length;
  if (rc == 0) rc = provider.Cipher()->Encrypt(static_cast<const uint8_t*>(data), 0, inLength, sealed, 1);
  DerBuffer identifier;
  if (rc == 0) rc = identifier.BeginIndefinite(0x30);  // encryptionAlgorithm
  if (rc == 0) rc = identifier.AppendOid(kPbes2);
  if (rc == 0) rc = identifier.BeginIndefinite(0x30);  // PBES2-params
  if (rc == 0) rc = identifier.BeginIndefinite(0x30);  // keyDerivationFunc
  if (rc == 0) rc = identifier.AppendOid(kPbkdf2);
  if (rc == 0) rc = identifier.BeginIndefinite(0x30);  // PBKDF2-params
  if (rc == 0) rc = identifier.AppendElement(salt.Data(), salt.Length(), 0x04);
  if (rc == 0) rc = identifier.AppendInteger(iterations);
  if (rc == 0 && prfOid != nullptr) {
    rc = identifier.BeginIndefinite(0x30);  // prf; hmacWithSHA1 is the default and left out
    if (rc == 0) rc = identifier.AppendOid(prfOid);
    if (rc == 0) rc = identifier.AppendEmptyElement(0x05);
    if (rc == 0) rc = identifier.EndConstructed(0);
  }
  if (rc == 0) rc = identifier.EndConstructed(0);
  if (rc == 0) rc = identifier.EndConstructed(0);
  if (rc == 0) rc = identifier.BeginIndefinite(0x30);  // encryptionScheme
  if (rc == 0) rc = identifier.AppendOid(cipher->oid);
  if (rc == 0) rc = identifier.AppendElement(iv.Data(), iv.Length(), 0x04);
  if (rc == 0) rc = identifier.EndConstructed(0);
  if (rc == 0) rc = identifier.EndConstructed(0);
  if (rc == 0) rc = identifier.EndConstructed(0);
  if (rc == 0) rc = algorithm.AppendBytes(identifier.Data(), identifier.Length());
  return rc != 0 ? rc : cipherText.CopyFrom(sealed);
}

int CertificateFormats::EncodeEncryptedPrivateKeyInfo(const char* der, int length, const char* password,
                                                      ByteString& out) {
  DerBuffer info;
  ByteString cipherText;
  int rc = info.BeginIndefinite(0x30);  // EncryptedPrivateKeyInfo
  if (rc == 0) {
    rc = PrivateKeyEncryption::EncryptPbes2(kDesEde3Cbc, kHmacSha1Id, kWrittenIterations, password, der, length, info,
                                            cipherText);
  }
  if (rc == 0) rc = info.AppendElement(cipherText.Data(), cipherText.Length(), 0x04);
  if (rc == 0) rc = info.EndConstructed(0);
  if (rc != 0) return rc;
  return EncodePem(info.Data(), info.Length(), "ENCRYPTED PRIVATE KEY", out);
}

}  // namespace velquor
