// PrivateKeyEncryption: the password decryption of the key readers (static
// members only). One cipher table serves the DEK-Info headers of PEM blocks,
// SSH2 key files and the PKCS#5 schemes of encrypted PKCS#8; the PEM block
// reader and the EncryptedPrivateKeyInfo reader sit on top of it. The
// plaintexts of DEK-Info headers and SSH2 files keep the padding of their
// encryption (the DER readers that take them stop at the end of the first
// element); those of PKCS#8 and PKCS#12 have it checked and removed.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"
#include "pki/formats/pem_armor.h"

namespace velquor {

class DerBuffer;
class DerElement;
class DsaKey;
class EcKey;
class RsaKey;

namespace key_encryption_codes {
constexpr int kUnknownCipher = 2001;  // a cipher name outside the table
constexpr int kNoPemBlock = 1424;     // no block of the label; any other PKCS#8 decryption failure
constexpr int kTooMuchWork = 1425;    // the file asks for more password-derivation work than a reader spends
}  // namespace key_encryption_codes

// The error text of code 1425.
inline constexpr char kTooMuchWorkText[] =
    "The certificate store could not be opened (Key derivation iteration count too high).";

namespace pkcs12_codes {
constexpr int kCannotOpen = 271;     // an encryption scheme, PRF, cipher or MAC digest not supported
constexpr int kWrongPassword = 500;  // the MAC or the padding does not fit the password
}  // namespace pkcs12_codes

// The scheme of an EncryptedPrivateKeyInfo, as read from its DER.
struct Pkcs8EncryptionScheme {
  ByteString cipherName;  // an entry of the cipher table
  ByteString hashName;    // "MD2", "MD5", "SHA1" (PBES1) or "HMAC-SHA..." (PBES2)
  ByteString salt;
  ByteString iv;  // PBES2 only; PBES1 takes its IV from the derivation
  ByteString encryptedData;
  int32_t iterations = 0;
};

class PrivateKeyEncryption {
 public:
  PrivateKeyEncryption() = delete;

  // The one budget of every password derivation a reader runs for a file
  // (PBKDF2 and PBES1 of PKCS#8 and PKCS#12, the PKCS#12 PBE and MAC keys,
  // bcrypt of OpenSSH keys): 10,000,000 iterations, about four seconds of
  // one core. Writers use a few thousand to 600,000; a hostile count above
  // the budget would tie a core for minutes.
  static constexpr int64_t kMaxDerivationWork = 10000000;
  // A bcrypt round costs about as much as this many iterations for each
  // 32-byte block of its output.
  static constexpr int64_t kBcryptRoundWork = 10000;
  // 0 when `count` steps of `weight` iterations each fit the budget, else
  // 1425.
  static int CheckDerivationWork(int64_t count, int64_t weight = 1);
  // The same for bcrypt rounds that derive a key of keyLength and a 16-byte IV.
  static int CheckBcryptRounds(int64_t rounds, int keyLength);

  // Decrypts the contents of data in place with the cipher the name selects
  // (exact, case-sensitive) under a key derived from the password (null as
  // ""). hashName null means "MD5": MD5, SHA1 and MD2 chain blocks over the
  // first 8 bytes of iv as salt, an "hmac" name runs PBKDF2 over all of it;
  // iterations below 2 mean one. The IV: 8 zero bytes in SSH2 mode; else the
  // explicit IV when one is given, else the caller's iv. DES-CBC and RC2-CBC
  // under an explicit IV that is empty (the PKCS#5 v1.5 schemes) take the 8
  // derived bytes after the key. With padding CipherPadding::PKCS7 the
  // padding is checked and removed (2004 when it is wrong); with 0 it stays.
  // 0, 2001, 3001, 432 or the cipher's code; data is replaced only on success.
  static int DecryptWithPassword(const ByteString& cipherName, PemArmor& data, const char* password, const char* iv,
                                 int ivLength, int sshMode, const char* hashName, int iterations,
                                 const ByteString* explicitIv, int padding = 0);

  // The DER bytes of the PEM block of a label in text. Input holding a byte
  // of 0x80 or above is copied unchanged. Without labelRequired, a text with
  // no "-----BEGIN" is one Base64 body. RFC 1421 header lines are read; a
  // DEK-Info header decrypts the body with the password. 0, 1424 (no block),
  // 200, or the decryption's code (2001 for a cipher outside the table).
  static int DecodePemBlock(PemArmor& armor, const char* pemLabel, const char* text, int length, const char* password,
                            int labelRequired);

  // out := the "openssh-key-v1" structure of one key record (tested in the
  // order RSA, DSA, EC): cipher and KDF "none" without password, else the
  // cipher name ("aes256-cbc" ignoring case; empty means it) with bcrypt
  // over rounds (below 1: 16). 0, 1424 or a building block's code; out is
  // unchanged on failure.
  static int EncodeOpenSshKey(ByteString& out, const char* password, const char* comment, DsaKey* dsa, RsaKey* rsa,
                              EcKey* ec, const char* cipherName, int rounds);
  // For the KDF name "bcrypt" (ASCII case ignored): key := keyLength (16,
  // 24 or 32) and iv := 16 bytes of one bcrypt_pbkdf output of keyLength +
  // 16 bytes over the password (without its NUL), the salt and the rounds.
  // Other KDF names leave both alone and return 0. 0, 435 (another key
  // length) or the hash's code.
  static int DeriveBcryptKey(const char* password, const char* kdfName, const char* salt, int saltLength, int rounds,
                             ByteString& key, ByteString& iv, int keyLength = 32);

  // Reads the scheme of an encryptionAlgorithm AlgorithmIdentifier (the
  // complete element, the first of the bytes) of PBES1 or PBES2;
  // encryptedData is not touched. Every element must carry its tag and
  // nothing may follow the last one: PBES1's PBEParameter, PBES2-params,
  // PBKDF2-params (salt, iteration count, keyLength, prf) and the cipher's
  // IV (an OCTET STRING of its block); the prf's parameters are NULL or
  // absent. 0, 2001 for a scheme, key derivation (scrypt), PRF or cipher
  // (AES-192) outside the tables, or 1424 for a malformed identifier.
  static int ReadEncryptionAlgorithm(const char* der, int length, Pkcs8EncryptionScheme& scheme);
  // Reads the scheme of an EncryptedPrivateKeyInfo (SEQUENCE {
  // AlgorithmIdentifier, OCTET STRING }, the first element of the bytes) as
  // ReadEncryptionAlgorithm does. 0, 2001 or 1424 as above.
  static int ReadPkcs8Scheme(const char* der, int length, Pkcs8EncryptionScheme& scheme);
  // PBEParameter and pkcs-12PbeParams: SEQUENCE { salt OCTET STRING,
  // iterationCount INTEGER (1..2^31-1) }, split. 0, 447 for a null element,
  // 446 for another form.
  static int ReadPbeParameters(DerElement* parameters, ByteString& salt, int32_t& iterations);
  // data := the encryptedData of a PBES1 or PBES2 scheme decrypted under the
  // password, its PKCS#7 padding checked (every byte of the last block is
  // looked at, whatever the count says) and removed. 0, 1425 for an
  // iteration count above the budget, 2004 for a wrong padding (a wrong
  // password or damaged data), or the cipher's or derivation's code.
  static int DecryptScheme(const Pkcs8EncryptionScheme& scheme, const char* password, PemArmor& data);
  // plain := cipherText decrypted under an encryptionAlgorithm identifier
  // (the complete element) of a PKCS#12 container: the PKCS#12 PBE schemes
  // (SHA-1 with RC4, triple DES or RC2), PBES1 and PBES2, the padding
  // checked and removed. An empty password whose result is not one whole
  // DER element is tried again as the two-byte terminator. 0; 271 an
  // unsupported or unreadable scheme; 1425 an iteration count above the
  // budget; 500 wrong padding (a wrong password); the cipher's or the
  // derivation's code.
  static int DecryptPkcs12Content(const ByteString& algorithm, const ByteString& cipherText, const ByteString& password,
                                  WipingStringBuffer& plain);
  // 0 when digest is the HMAC over data keyed with the PKCS#12 MAC key of the
  // password, salt and iteration count under the hash digestOid names (an
  // empty password in both of its forms). 271 for a digest outside SHA-1 and
  // SHA-2; 1425 for an iteration count above the budget; 500 when the MAC
  // differs: a wrong password or altered content.
  static int VerifyPkcs12Mac(const ByteString& digestOid, const ByteString& digest, const ByteString& salt,
                             int32_t iterations, const ByteString& data, const ByteString& password);

  // mac := the HMAC of the hash name over data under the PKCS#12 MAC key of
  // the password (with terminateEmpty, "" as its two-byte terminator), salt
  // and iteration count. 0, 271 for a hash without HMAC, or the first
  // failing code.
  static int ComputePkcs12Mac(const char* hashName, const ByteString& password, int terminateEmpty,
                              const ByteString& salt, int32_t iterations, const uint8_t* data, int length,
                              ByteString& mac);
  // out := the data encrypted under a PKCS#12 PBE scheme OID
  // (1.2.840.113549.1.12.1.1 to .6; PKCS#7 padding for the block ciphers).
  // 0, 271 for another OID, or the derivation's or cipher's code.
  static int EncryptPkcs12Pbe(const char* oid, const ByteString& salt, int32_t iterations, const void* data,
                              int length, const ByteString& password, ByteString& out);
  // Appends to algorithm the PBES2 AlgorithmIdentifier of a fresh 8-byte
  // salt, the iteration count, PBKDF2 with HMAC id 45 (SHA-1, the default
  // prf, left out) or 47 (hmacWithSHA256) and the cipher OID (AES-256-CBC,
  // AES-128-CBC or DES-EDE3-CBC) with a random IV; cipherText := the data
  // encrypted with PKCS#7 padding. 0, 271 for another cipher or HMAC, or
  // the first failing code.
  static int EncryptPbes2(const char* cipherOid, int hmacId, int iterations, const char* password, const void* data,
                          int length, DerBuffer& algorithm, ByteString& cipherText);

  // out := the PrivateKeyInfo DER of an EncryptedPrivateKeyInfo (read as
  // ReadPkcs8Scheme does; the first element of the bytes): PBES1, PBES2, or
  // a PKCS#12 PBE scheme decrypted as DecryptPkcs12Content does, the padding
  // checked and removed; out may hold the input. 0, 2001 for a scheme this
  // library does not decrypt, 1425 for an iteration count above the budget,
  // 200, or 1424 for every other failure, a wrong padding included (out
  // unchanged). A wrong password fails as a wrong padding, or (1 time in
  // 256 or so) gives 0 and bytes that do not read as a key.
  static int DecryptPrivateKeyInfo(PemArmor& out, const char* der, int length, const char* password);
};

}  // namespace velquor
