// TlsPrf: the pseudo-random functions of SSL 3.0 to TLS 1.2: the SSL 3.0 key
// derivation, the TLS 1.0/1.1 PRF (P_MD5 XOR P_SHA1 over the two halves of
// the secret) and the TLS 1.2 P_SHA256 and P_SHA384. Each writes exactly
// length bytes to out (replaced) and returns 0 or the provider's or
// storage's code.
#pragma once

#include "crypto/provider/crypto_provider.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

class TlsPrf {
 public:
  static constexpr int kHmacSha1 = 45;
  static constexpr int kHmacMd5 = 46;
  static constexpr int kHmacSha256 = 47;
  static constexpr int kHmacSha384 = 50;

  // P_hash (RFC 5246 section 5) with an HMAC already keyed with the secret.
  static int PHash(CryptoProvider& keyedHmac, const ByteString& seed, int length, ByteString& out);
  // The SSL 3.0 master-secret and key-block derivation: blocks
  // MD5(secret, SHA-1(salt, secret, seed)) with the salts "A", "BB", "CCC"...
  static int Ssl3KeyDerivation(const ByteString& secret, const ByteString& seed, int length, ByteString& out);
  static int Ssl3Derive(const ByteString& secret, const ByteString& seed, int length, ByteString& out) {
    return Ssl3KeyDerivation(secret, seed, length, out);
  }
  static int Tls10Prf(const ByteString& secret, const ByteString& seed, int length, ByteString& out);
  static int PSha256(const ByteString& secret, const ByteString& seed, int length, ByteString& out);
  static int PSha384(const ByteString& secret, const ByteString& seed, int length, ByteString& out);

  // P_hash with a fresh HMAC of hmacId keyed with secret.
  static int PHashKeyed(int hmacId, const uint8_t* secret, int secretLength, const ByteString& seed, int length,
                        ByteString& out);
};

}  // namespace velquor
