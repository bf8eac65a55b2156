// PasswordKeyDeriver: the key and IV of a password-protected cipher from a
// password, a salt and an iteration count, in the two PKCS#5 (RFC 8018)
// families. A hash name holding "hmac" selects PBKDF2 with that HMAC
// ("hmac-sha256", "HMACwithSHA1"); "MD5", "SHA1" or "MD2" select PBKDF1,
// extended past one digest the way encrypted PEM keys do it: block k hashes
// D(k-1) || password || salt (password || D(k-1) || salt with passwordFirst),
// then rehashes the result iterations - 1 times.
//
// Use: fill HashName, Password and Salt, call DeriveKeyAndIv, read the key
// and IV through the returned addresses (valid until the next derivation).
#pragma once

#include <cstdint>

#include "crypto/provider/crypto_provider.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

namespace password_key_codes {
constexpr int kUnknownHash = 3001;  // PBKDF1 hash not MD5, SHA1 or MD2; no supported hash after "hmac"
constexpr int kTooShort = 432;      // the derived bytes do not reach the requested key or IV
}  // namespace password_key_codes

class PasswordKeyDeriver {
 public:
  ByteString HashName;           // "MD5" at first
  WipingStringBuffer Password;   // used up to its first zero byte
  ByteString Salt;               // every byte counts
  WipingStringBuffer KeyBytes;   // the key of the last derivation
  WipingStringBuffer IvBytes;    // the IV of the last derivation
  int32_t LastError = 0;         // the code of the last step

  PasswordKeyDeriver();
  PasswordKeyDeriver(const PasswordKeyDeriver&) = delete;
  PasswordKeyDeriver& operator=(const PasswordKeyDeriver&) = delete;

  // Derives keyLength + ivLength bytes (a length below 1 counts as 0) from
  // the fields; the first keyLength go to KeyBytes (keyOut = its address),
  // the next ivLength to IvBytes (ivOut). 0, 3001, 432, 200 or a provider code.
  int DeriveKeyAndIv(int iterations, const uint8_t*& keyOut, int keyLength, const uint8_t*& ivOut, int ivLength,
                     int passwordFirst);
  // outLength bytes into out (replaced) from a zero-terminated password and
  // saltLength salt bytes; the codes of DeriveKeyAndIv.
  int Derive(int iterations, const char* hashName, const char* password, const uint8_t* salt, int saltLength,
             int outLength, int passwordFirst, ByteString& out);

 private:
  int DerivePbkdf1(int iterations, const char* hashName, const char* password, const uint8_t* salt,
                   int saltLength, int outLength, int passwordFirst, ByteString& out);

  CryptoProvider provider_;
};

}  // namespace velquor
