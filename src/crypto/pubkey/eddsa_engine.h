// EdDsaEngine: RFC 8032 signing and verification in its five variants
// (Ed25519, Ed25519ctx, Ed25519ph, Ed448, Ed448ph) over encoded keys and
// signatures. Signing derives the public key A that enters the hash from
// the seed; verification refuses S >= L, so a signature has one encoding.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

namespace eddsa_codes {
constexpr int kBadKey = 0x81000;      // a key of the wrong length, or a public key not of the seed
constexpr int kBadPrehash = 0x81004;  // a ph variant's prehash is not 64 bytes
constexpr int kBadContext = 0x81005;  // context above 255 bytes, or empty for Ed25519ctx
}  // namespace eddsa_codes

class EdDsaEngine {
 public:
  // out = the encoded public key of a 32-byte Ed25519 or 57-byte Ed448 seed.
  // 0, 0x81000 for a seed of another length, or a group or allocation code.
  static int PublicKeyEd25519(const uint8_t* seed, int32_t seedLength, ByteString& out);
  static int PublicKeyEd448(const uint8_t* seed, int32_t seedLength, ByteString& out);

  // Signing: out = R || S (64 or 114 bytes). 0 or a code above.
  static int SignEd25519(const uint8_t* message, int32_t length, const uint8_t* publicKey, int32_t publicLength,
                         const uint8_t* privateKey, int32_t privateLength, ByteString& out);
  static int SignEd25519ctx(const uint8_t* message, int32_t length, const uint8_t* context, int32_t contextLength,
                            const uint8_t* publicKey, int32_t publicLength, const uint8_t* privateKey,
                            int32_t privateLength, ByteString& out);
  static int SignEd25519ph(const uint8_t* prehash, int32_t length, int prehashed, const uint8_t* context,
                           int32_t contextLength, const uint8_t* publicKey, int32_t publicLength,
                           const uint8_t* privateKey, int32_t privateLength, ByteString& out);
  static int SignEd448(const uint8_t* message, int32_t length, const uint8_t* context, int32_t contextLength,
                       const uint8_t* publicKey, int32_t publicLength, const uint8_t* privateKey,
                       int32_t privateLength, ByteString& out);
  static int SignEd448ph(const uint8_t* prehash, int32_t length, int prehashed, const uint8_t* context,
                         int32_t contextLength, const uint8_t* publicKey, int32_t publicLength,
                         const uint8_t* privateKey, int32_t privateLength, ByteString& out);

  // Verification: 1 valid, 0 anything else.
  static int VerifyEd25519(const uint8_t* message, int32_t length, const uint8_t* publicKey, int32_t publicLength,
                           const uint8_t* signature, int32_t signatureLength);
  static int VerifyEd25519ctx(const uint8_t* message, int32_t length, const uint8_t* context, int32_t contextLength,
                              const uint8_t* publicKey, int32_t publicLength, const uint8_t* signature,
                              int32_t signatureLength);
  static int VerifyEd25519ph(const uint8_t* prehash, int32_t length, int prehashed, const uint8_t* context,
                             int32_t contextLength, const uint8_t* publicKey, int32_t publicLength,
                             const uint8_t* signature, int32_t signatureLength);
  static int VerifyEd448(const uint8_t* message, int32_t length, const uint8_t* context, int32_t contextLength,
                         const uint8_t* publicKey, int32_t publicLength, const uint8_t* signature,
                         int32_t signatureLength);
  static int VerifyEd448ph(const uint8_t* prehash, int32_t length, int prehashed, const uint8_t* context,
                           int32_t contextLength, const uint8_t* publicKey, int32_t publicLength,
                           const uint8_t* signature, int32_t signatureLength);
};

}  // namespace velquor
