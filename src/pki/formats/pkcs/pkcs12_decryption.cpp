// The password protection of PKCS#12 containers (RFC 7292): the PKCS#12 PBE
// schemes of appendix C beside the PKCS#5 schemes, and the container MAC.

#include <cstring>

#include "crypto/cipher/symmetric_cipher.h"
#include "crypto/ct_utils.h"
#include "crypto/kdf/pkcs12_kdf.h"
#include "crypto/provider/crypto_provider.h"
#include "foundation/der/der_element.h"
#include "pki/formats/der_tree_reading.h"
#include "pki/formats/private_key_encryption.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

namespace {

// Derives keys from a container password to decrypt or encrypt content and to compute or check the
// MAC. Decryption looks the algorithm OID up in the PKCS#12 table first and hands any other OID to
// the PKCS#5 reader. An empty password has two possible encodings, so decryption under a table
// scheme and the MAC check may each run a second time with the other one. On these reading paths
// the iteration count is checked before a key is derived.
constexpr const char* kPkcs12PbePrefix = "1.2.840.113549.1.12.1.";

// One row of the scheme table. The arc is kept as a character because it is compared with the OID
// in its dotted text form.
struct Pkcs12Scheme {
  char arc;  // the last arc of 1.2.840.113549.1.12.1.x
  int cipherId;
  int keyLength;
};

// Key lengths are in bytes: 5 is a 40-bit key, 16 a 128-bit one. For 3DES, 24 means three DES keys
// and 16 means two.
constexpr Pkcs12Scheme kPkcs12Schemes[] = {
    {'1', kCipherRc4, 16},  {'2', kCipherRc4, 5},  {'3', kCipher3Des, 24},
    {'4', kCipher3Des, 16}, {'5', kCipherRc2, 16}, {'6', kCipherRc2, 5},
};

// A wrong password yields a wrong key, which mostly shows as bad padding after decryption. That
// code and the bad length code become kWrongPassword; other codes pass through unchanged.
int AsPasswordCode(int rc) {
  return rc == kCipherBadLength || rc == kCipherBadPadding ? pkcs12_codes::kWrongPassword : rc;
}

// The length test admits exactly one character after the prefix. An OID ending in ".12.1.3" finds
// the row '3', one ending in ".12.1.7" passes the test but finds no row, and one ending in
// ".12.1.10" is refused at once. The result points into the constant table and is not to be freed.
const Pkcs12Scheme* FindPkcs12Scheme(const ByteString& oid) {
  const std::size_t prefix = std::strlen(kPkcs12PbePrefix);
  if (static_cast<std::size_t>(oid.Length()) != prefix + 1 || std::strncmp(oid.CStr(), kPkcs12PbePrefix, prefix) != 0)
    return nullptr;
  for (const Pkcs12Scheme& scheme : kPkcs12Schemes) {
    if (oid[static_cast<int>(prefix)] == scheme.arc) return &scheme;
  }
  return nullptr;
}

// out := the input run through the scheme's cipher, decrypting or
// encrypting, under the key and IV the PKCS#12 derivation gives.
int RunPkcs12Pbe(const Pkcs12Scheme& scheme, const ByteString& salt, int32_t iterations, const uint8_t* input,
                 int inputLength, const ByteString& password, int terminateEmpty, int decrypt, ByteString& out) {
  Pkcs12KeyDerivation kdf;
  // Callers in this file set this to 1 only when they repeat an attempt with an empty password.
  kdf.TerminateEmptyPassword = terminateEmpty;
  int rc = kdf.HashName.Assign("SHA1");
  if (rc == 0) rc = kdf.Password.Assign(password.Data(), password.Length());
  if (rc == 0) rc = kdf.Salt.Assign(salt.Data(), salt.Length());
  WipingStringBuffer key;
  WipingStringBuffer iv;
  if (rc == 0) rc = kdf.DeriveKey(iterations, scheme.keyLength, key);
  // RC4 is a stream cipher and takes neither IV nor padding. The other ciphers of the table, 3DES
  // and RC2, have 8-byte blocks and so need 8 bytes of IV and a padded last block.
  const bool block = scheme.cipherId != kCipherRc4;
  if (rc == 0 && block) rc = kdf.DeriveIv(iterations, 8, iv);
  if (rc != 0) return rc;
  CryptoProvider provider;
  rc = provider.BeginCipher(scheme.cipherId, key.Bytes(), key.Length(), block ? iv.Bytes() : nullptr, block ? 8 : 0,
                            decrypt, CipherMode::CBC, block ? CipherPadding::PKCS7 : CipherPadding::None,
                            CryptoProvider::kDefaultProvider, nullptr);
  int length = inputLength;
  if (rc == 0 && decrypt != 0) rc = provider.Cipher()->Decrypt(input, 0, length, out, 1);
  if (rc == 0 && decrypt == 0) rc = provider.Cipher()->Encrypt(input, 0, length, out, 1);
  // Only a decryption error says something about the password, so encryption errors keep their own
  // code.
  return decrypt != 0 ? AsPasswordCode(rc) : rc;
}

int DecryptPkcs12Pbe(const Pkcs12Scheme& scheme, const ByteString& salt, int32_t iterations,
                     const ByteString& cipherText, const ByteString& password, int terminateEmpty,
                     WipingStringBuffer& plain) {
  return RunPkcs12Pbe(scheme, salt, iterations, cipherText.Bytes(), cipherText.Length(), password, terminateEmpty, 1,
                      plain);
}

}  // namespace

// Decrypts one encrypted part of a container; algorithm is its encoded AlgorithmIdentifier. plain
// is cleared first, so that an error before the decryption leaves nothing from an earlier call in
// it.
int PrivateKeyEncryption::DecryptPkcs12Content(const ByteString& algorithm, const ByteString& cipherText,
                                               const ByteString& password, WipingStringBuffer& plain) {
  plain.Clear();
  DerElement identifier;
  ByteString oid;
  DerElement* parameters = nullptr;
  int rc = identifier.Assign(algorithm.Data(), algorithm.Length());
  if (rc == 0) rc = der_tree::ReadAlgorithm(identifier, oid, nullptr, &parameters);
  if (rc != 0) return rc;

  if (const Pkcs12Scheme* scheme = FindPkcs12Scheme(oid)) {
    ByteString salt;
    int32_t iterations = 1;
    if ((rc = ReadPbeParameters(parameters, salt, iterations)) != 0) return rc;
    // The count comes from the container itself, so it is checked before the derivation spends
    // that many rounds.
    if ((rc = CheckDerivationWork(iterations)) != 0) return rc;
    rc = DecryptPkcs12Pbe(*scheme, salt, iterations, cipherText, password, 0, plain);
    // With a non-empty password the first result is final. With an empty one, success alone proves
    // little, since RC4 has no padding that could fail, so the plaintext must also be a single DER
    // element to be accepted.
    if (!password.IsEmpty() || (rc == 0 && DerElement::IsSingleElement(plain.Data(), plain.Length()))) return rc;
    // "" may have been taken as the terminator alone.
    plain.Clear();
    return DecryptPkcs12Pbe(*scheme, salt, iterations, cipherText, password, 1, plain);
  }

  Pkcs8EncryptionScheme scheme;
  // Whatever the reason the identifier does not read, the caller sees an algorithm that cannot be
  // opened, not a wrong password.
  if (ReadEncryptionAlgorithm(algorithm.Data(), algorithm.Length(), scheme) != 0) return pkcs12_codes::kCannotOpen;
  PemArmor data;
  // The scheme was read from the algorithm alone, so the ciphertext has to be put into it before
  // DecryptScheme runs.
  if ((rc = scheme.encryptedData.CopyFrom(cipherText)) != 0) return rc;
  if ((rc = DecryptScheme(scheme, password.CStr(), data)) != 0) return AsPasswordCode(rc);
  return plain.Assign(data.Data(), data.Length());
}

// Returns 0 on a match and kWrongPassword when no attempt matches; altered data gives the same
// code. A digest algorithm without a known HMAC gives kCannotOpen.
int PrivateKeyEncryption::VerifyPkcs12Mac(const ByteString& digestOid, const ByteString& digest,
                                          const ByteString& salt, int32_t iterations, const ByteString& data,
                                          const ByteString& password) {
  const char* hashName = X509Codec::HashNameFromOid(digestOid.CStr());
  ByteString hmacName;
  int rc = hmacName.Assign("HMAC-");
  if (rc == 0) rc = hmacName.AppendBytes(hashName, static_cast<int>(std::strlen(hashName)));
  if (rc != 0) return rc;
  const int hmacId = CryptoProvider::HmacIdFromName(hmacName.CStr());
  const int macLength = CryptoProvider::DigestLengthOf(hmacId);
  if (hmacId < 0 || macLength < 1) return pkcs12_codes::kCannotOpen;
  if ((rc = CheckDerivationWork(iterations)) != 0) return rc;
  // Besides refusing a truncated digest, this keeps the comparison below in range, as it reads
  // macLength bytes of both buffers.
  if (digest.Length() != macLength) return pkcs12_codes::kWrongPassword;
  // An empty password gets two rounds, without and with the terminator; any other password gets
  // one.
  for (int terminateEmpty = 0; terminateEmpty < (password.IsEmpty() ? 2 : 1); ++terminateEmpty) {
    ByteString mac;
    rc = ComputePkcs12Mac(hashName, password, terminateEmpty, salt, iterations, data.Bytes(), data.Length(), mac);
    if (rc != 0) return rc;
    if (ct::BytesEqual(mac.Data(), digest.Data(), static_cast<std::size_t>(macLength)) == 1) return 0;
  }
  return pkcs12_codes::kWrongPassword;
}

// Derives an HMAC key as long as the digest, 20 bytes for SHA1, and runs the HMAC over data. An
// iteration count below 1 is raised to 1.
int PrivateKeyEncryption::ComputePkcs12Mac(const char* hashName, const ByteString& password, int terminateEmpty,
                                           const ByteString& salt, int32_t iterations, const uint8_t* data, int length,
                                           ByteString& mac) {
  ByteString hmacName;
  int rc = hmacName.Assign("HMAC-");
  if (rc == 0) rc = hmacName.AppendText(hashName != nullptr ? hashName : "");
  if (rc != 0) return rc;
  const int hmacId = CryptoProvider::HmacIdFromName(hmacName.CStr());
  const int macLength = CryptoProvider::DigestLengthOf(hmacId);
  if (hmacId < 0 || macLength < 1) return pkcs12_codes::kCannotOpen;
  Pkcs12KeyDerivation kdf;
  kdf.TerminateEmptyPassword = terminateEmpty;
  WipingStringBuffer key;
  rc = kdf.HashName.Assign(hashName);
  if (rc == 0) rc = kdf.Password.Assign(password.Data(), password.Length());
  if (rc == 0) rc = kdf.Salt.Assign(salt.Data(), salt.Length());
  if (rc == 0) rc = kdf.DeriveMacKey(iterations < 1 ? 1 : iterations, macLength, key);
  if (rc == 0) rc = CryptoProvider::ComputeHmac(hmacId, key.Bytes(), key.Length(), data, length, mac);
  return rc;
}

// Takes only OIDs from the PKCS#12 table; another one gives kCannotOpen. An empty password is used
// without the terminator, the form that decryption tries first. A negative length counts as 0.
int PrivateKeyEncryption::EncryptPkcs12Pbe(const char* oid, const ByteString& salt, int32_t iterations,
                                           const void* data, int length, const ByteString& password,
                                           ByteString& out) {
  ByteString name;
  int rc = name.Assign(oid != nullptr ? oid : "");
  if (rc != 0) return rc;
  const Pkcs12Scheme* scheme = FindPkcs12Scheme(name);
  if (scheme == nullptr) return pkcs12_codes::kCannotOpen;
  return RunPkcs12Pbe(*scheme, salt, iterations, static_cast<const uint8_t*>(data), length < 0 ? 0 : length, password,
                      0, 0, out);
}

}  // namespace velquor
