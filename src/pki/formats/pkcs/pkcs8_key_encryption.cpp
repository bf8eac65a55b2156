// EncryptedPrivateKeyInfo (RFC 5958) under the PKCS#5 (RFC 8018) schemes:
// PBES1 with MD2, MD5 or SHA-1 and DES or RC2; PBES2 with PBKDF2 and 3DES,
// AES-128 or AES-256 in CBC mode; and the PKCS#12 PBE schemes, decrypted as
// in PKCS#12 files. The reader and the writer. Scheme readers answer 0,
// 446 for a malformed identifier, 2001 for a scheme, key derivation, PRF or
// cipher this library does not have.

#include <cstring>
#include <iterator>

#include "crypto/cipher/symmetric_cipher.h"
#include "crypto/provider/crypto_provider.h"
#include "foundation/core/result_codes.h"
#include "foundation/der/der_buffer.h"
#include "pki/formats/certificate_formats.h"
#include "pki/formats/private_key_encryption.h"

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

struct SchemeCipher {
  const char* oid;
  const char* cipher;
  int keyLength;
};

constexpr SchemeCipher kPbes2Ciphers[] = {
    {kDesEde3Cbc, "DES-EDE3-CBC", 24},
    {"2.16.840.1.101.3.4.1.2", "AES-128-CBC", 16},
    {"2.16.840.1.101.3.4.1.42", "AES-256-CBC", 32},
};

bool Is(const ByteString& oid, const char* dotted) { return std::strcmp(oid.CStr(), dotted) == 0; }

int ReadIterations(const DerBuffer& der, int index, int32_t& out) {
  int64_t value = 0;
  uint8_t tag = 0;
  if (der.GetInteger(index, value, &tag) != 0 || tag != 0x02 || value < 1 || value > INT32_MAX) return kDerMalformed;
  out = static_cast<int32_t>(value);
  return 0;
}

// PBKDF2-params: salt OCTET STRING, iterationCount, then keyLength and prf,
// each optional, in this order and nothing after them.
int ReadPbkdf2Parameters(const ByteString& content, Pkcs8EncryptionScheme& scheme, int32_t& keyLength) {
  DerBuffer params;
  uint8_t tag = 0;
  if (params.Assign(content.Data(), content.Length()) != 0) return kDerMalformed;
  if (params.GetElement(0, scheme.salt, &tag) != 0 || tag != 0x04) return kDerMalformed;
  if (ReadIterations(params, 1, scheme.iterations) != 0) return kDerMalformed;
  keyLength = 0;
  int index = 2;
  ByteString element;
  if (params.GetElement(index, element, &tag) == 0 && tag == 0x02) {
    int64_t value = 0;
    if (params.GetInteger(index, value) != 0 || value < 1 || value > 64) return kDerMalformed;
    keyLength = static_cast<int32_t>(value);
    ++index;
  }
  const char* hash = "HMAC-SHA1";
  if (params.GetElement(index, element, &tag) == 0) {
    DerBuffer prf;
    ByteString oid;
    if (tag != 0x30 || prf.Assign(element.Data(), element.Length()) != 0 || prf.GetOid(0, oid) != 0) {
      return kDerMalformed;
    }
    hash = nullptr;
    for (const OidName& row : kPrfs) {
      if (Is(oid, row.oid)) hash = row.hash;
    }
    if (hash == nullptr) return kUnsupportedAlgorithm;
    ++index;
  }
  if (params.GetElement(index, element) != kDerElementMissing) return kDerMalformed;
  return scheme.hashName.Assign(hash);
}

int ReadPbes2(const ByteString& content, Pkcs8EncryptionScheme& scheme) {
  DerBuffer params;
  DerBuffer kdf;
  DerBuffer encryption;
  ByteString element;
  ByteString oid;
  if (params.Assign(content.Data(), content.Length()) != 0) return kDerMalformed;
  if (params.GetElement(0, element) != 0 || kdf.Assign(element.Data(), element.Length()) != 0) return kDerMalformed;
  if (params.GetElement(1, element) != 0 || encryption.Assign(element.Data(), element.Length()) != 0) {
    return kDerMalformed;
  }
  if (kdf.GetOid(0, oid) != 0) return kDerMalformed;
  if (!Is(oid, kPbkdf2)) return kUnsupportedAlgorithm;  // scrypt and others
  if (kdf.GetElement(1, element) != 0) return kDerMalformed;
  int32_t keyLength = 0;
  int rc = ReadPbkdf2Parameters(element, scheme, keyLength);
  if (rc != 0) return rc;
  if (encryption.GetOid(0, oid) != 0) return kDerMalformed;
  for (const SchemeCipher& row : kPbes2Ciphers) {
    if (!Is(oid, row.oid)) continue;
    uint8_t tag = 0;
    if (encryption.GetElement(1, scheme.iv, &tag) != 0 || tag != 0x04) return kDerMalformed;
    // A keyLength other than the cipher's own would derive a key of another
    // size.
    if (keyLength != 0 && keyLength != row.keyLength) return kDerMalformed;
    return scheme.cipherName.Assign(row.cipher);
  }
  return kUnsupportedAlgorithm;
}

int ReadPbes1(const OidName& row, const ByteString& content, Pkcs8EncryptionScheme& scheme) {
  DerBuffer params;
  if (params.Assign(content.Data(), content.Length()) != 0 || params.GetElement(0, scheme.salt) != 0) {
    return kDerMalformed;
  }
  if (ReadIterations(params, 1, scheme.iterations) != 0) return kDerMalformed;
  scheme.iv.Clear();
  int rc = scheme.cipherName.Assign(row.cipher);
  return rc != 0 ? rc : scheme.hashName.Assign(row.hash);
}

// algorithm: the contents of the encryptionAlgorithm SEQUENCE.
int ReadAlgorithm(const DerBuffer& algorithm, Pkcs8EncryptionScheme& scheme) {
  ByteString element;
  ByteString oid;
  if (algorithm.GetOid(0, oid) != 0 || algorithm.GetElement(1, element) != 0) return kDerMalformed;
  if (Is(oid, kPbes2)) return ReadPbes2(element, scheme);
  for (const OidName& row : kPbes1Schemes) {
    if (Is(oid, row.oid)) return ReadPbes1(row, element, scheme);
  }
  return kUnsupportedAlgorithm;
}

// The two elements of an EncryptedPrivateKeyInfo: the complete
// encryptionAlgorithm element and the encryptedData octets. 0 or 446.
int SplitEncryptedPrivateKeyInfo(const char* der, int length, ByteString& algorithm, ByteString& encryptedData) {
  DerBuffer outer;
  DerBuffer first;
  uint8_t tag = 0;
  if (der == nullptr || length < 1 || outer.Assign(der, length) != 0 || outer.StripHeader() != 0) return kDerMalformed;
  if (outer.TakeFirstElement(first, &tag) != 0 || tag != 0x30) return kDerMalformed;
  if (outer.GetElement(0, encryptedData, &tag) != 0 || tag != 0x04) return kDerMalformed;
  return algorithm.CopyFrom(first);
}

int ReadScheme(const char* der, int length, Pkcs8EncryptionScheme& scheme) {
  ByteString algorithm;
  int rc = SplitEncryptedPrivateKeyInfo(der, length, algorithm, scheme.encryptedData);
  DerBuffer contents;
  if (rc == 0) rc = contents.Assign(algorithm.Data(), algorithm.Length());
  if (rc == 0) rc = contents.StripHeader();
  return rc != 0 ? kDerMalformed : ReadAlgorithm(contents, scheme);
}

// The reader's codes as this file's callers answer them: 2001 stays, 1425
// too, every other failure is 1424.
int AsKeyCode(int rc) {
  return rc == 0 || rc == kUnsupportedAlgorithm || rc == key_encryption_codes::kTooMuchWork || rc == kOutOfMemory
             ? rc
             : key_encryption_codes::kNoPemBlock;
}

}  // namespace

int PrivateKeyEncryption::ReadEncryptionAlgorithm(const char* der, int length, Pkcs8EncryptionScheme& scheme) {
  DerBuffer algorithm;
  uint8_t tag = 0;
  if (der == nullptr || length < 1 || algorithm.Assign(der, length) != 0 || algorithm.StripHeader(&tag) != 0 ||
      tag != 0x30) {
    return key_encryption_codes::kNoPemBlock;
  }
  return AsKeyCode(ReadAlgorithm(algorithm, scheme));
}

int PrivateKeyEncryption::ReadPkcs8Scheme(const char* der, int length, Pkcs8EncryptionScheme& scheme) {
  return AsKeyCode(ReadScheme(der, length, scheme));
}

int PrivateKeyEncryption::DecryptPrivateKeyInfo(PemArmor& out, const char* der, int length, const char* password) {
  ByteString algorithm;
  ByteString encryptedData;
  if (SplitEncryptedPrivateKeyInfo(der, length, algorithm, encryptedData) != 0) {
    return key_encryption_codes::kNoPemBlock;
  }
  DerBuffer identifier;
  ByteString oid;
  if (identifier.Assign(algorithm.Data(), algorithm.Length()) != 0 || identifier.StripHeader() != 0 ||
      identifier.GetOid(0, oid) != 0) {
    return key_encryption_codes::kNoPemBlock;
  }
  if (std::strncmp(oid.CStr(), kPkcs12PbePrefix, std::strlen(kPkcs12PbePrefix)) == 0) {
    // The PKCS#12 PBE schemes (RFC 7292, appendix C) as PKCS#12 files use them.
    WipingStringBuffer secret;
    WipingStringBuffer plain;
    int rc = secret.Assign(password != nullptr ? password : "");
    if (rc == 0) rc = DecryptPkcs12Content(algorithm, encryptedData, secret, plain);
    if (rc == pkcs12_codes::kCannotOpen) return kUnsupportedAlgorithm;
    if (rc == 0) rc = out.Assign(plain.Data(), plain.Length());
    return AsKeyCode(rc);
  }
  Pkcs8EncryptionScheme scheme;
  if (const int rc = ReadPkcs8Scheme(der, length, scheme); rc != 0) return rc;
  if (const int work = CheckDerivationWork(scheme.iterations); work != 0) return work;
  PemArmor data;
  if (data.Assign(scheme.encryptedData.Data(), scheme.encryptedData.Length()) != 0) {
    return key_encryption_codes::kNoPemBlock;
  }
  const int rc = DecryptWithPassword(scheme.cipherName, data, password, scheme.salt.Data(), scheme.salt.Length(), 0,
                                     scheme.hashName.CStr(), scheme.iterations, &scheme.iv);
  if (rc != 0 || out.Assign(data.Data(), data.Length()) != 0) return key_encryption_codes::kNoPemBlock;
  return 0;
}

int PrivateKeyEncryption::EncryptPbes2(const char* cipherOid, int hmacId, int iterations, const char* password,
                                       const void* data, int length, DerBuffer& algorithm, ByteString& cipherText) {
  static const struct {
    const char* oid;
    int cipherId;
    int keyLength;
    int ivLength;
  } kCiphers[] = {{"2.16.840.1.101.3.4.1.42", kCipherAes, 32, 16},
                  {"2.16.840.1.101.3.4.1.2", kCipherAes, 16, 16},
                  {kDesEde3Cbc, kCipher3Des, 24, 8}};
  const auto* cipher = &kCiphers[0];
  while (cipher != std::end(kCiphers) && std::strcmp(cipher->oid, cipherOid != nullptr ? cipherOid : "") != 0) ++cipher;
  const char* prfOid = hmacId == kHmacSha1Id ? nullptr : hmacId == kHmacSha256Id ? "1.2.840.113549.2.9" : "";
  if (cipher == std::end(kCiphers) || (prfOid != nullptr && prfOid[0] == 0)) return pkcs12_codes::kCannotOpen;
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
