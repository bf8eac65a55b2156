// EcEngine: the operations on one elliptic-curve key, chosen by the key's
// curve index: ECDSA signing and verification of caller-computed hashes on
// the prime curves (raw r||s out; strict DER, or raw r||s of twice the
// order's width, in), key agreement (prime-curve
// ECDH without cofactor, X25519, X448) and key-pair generation.
#pragma once

#include <cstdint>

#include "crypto/pubkey/ec_key.h"
#include "crypto/pubkey/signature_encoding.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

namespace ec_codes {
constexpr int kBadKey = 1401;         // parameters missing or invalid, unusable key, peer point off the curve
constexpr int kNoData = 1402;         // nothing to sign
constexpr int kNoPublicKey = 1403;    // own (signing) or peer (agreement) public key missing
constexpr int kNoPrivateKey = 1404;   // private part missing
constexpr int kGenerateFailed = 1410;
constexpr int kCurveMismatch = 1414;  // agreement keys on different curves
constexpr int kRawSecret = 99;        // Agree kind: the raw shared secret
}  // namespace ec_codes

class EcEngine : public SignatureAlgorithmBase {
 public:
  EcEngine() : SignatureAlgorithmBase(kKindEc) {}
  virtual ~EcEngine() = default;
  EcEngine(const EcEngine&) = delete;
  EcEngine& operator=(const EcEngine&) = delete;

  // out = r||s of the hash (prime curves). 1402, 1403, 1404, 1401 or a code.
  // On an Ed25519 or Ed448 key the data is taken as the 64-byte prehash of
  // Ed25519ph / Ed448ph (other lengths give 0x81004, never a pure
  // signature); pure EdDSA and contexts are reached through EdDsaSign.
  virtual int Sign(const uint8_t* data, int32_t length, ByteString& out);
  // valid = 1 for a correct signature; every defect of the signature itself
  // is valid 0 with status 0.
  virtual int Verify(const uint8_t* data, int32_t length, const uint8_t* signature, int32_t signatureLength,
                     int32_t& valid);
  // out = the raw shared secret of the own private key and the peer's
  // public key (kind 99 only). 1401, 1403, 1404, 1414 or a code.
  virtual int Agree(const EcKey& peerKey, int32_t kind, ByteString& out);
  // The engine's key (a new pair when it holds no public key) into out,
  // the private part only with withPrivate. 1410 or a copy code.
  virtual int GenerateKey(int32_t withPrivate, EcKey& out);
  // Copies a key that EcKey::IsUsable accepts; 1401 otherwise.
  virtual int SetKey(const EcKey& newKey);

  // EdDSA with the key's raw keys: Ed448 or Ed448ph (index 4), Ed25519,
  // Ed25519ctx (non-empty context) or Ed25519ph (index 3). 1401 for other
  // keys, else the EdDsaEngine code.
  int EdDsaSign(const uint8_t* message, int32_t length, ByteString& out, int prehashed, const uint8_t* context,
                int32_t contextLength);
  // valid = 1 only for a correct signature; returns 0 always.
  int EdDsaVerify(const uint8_t* message, int32_t length, const uint8_t* signature, int32_t signatureLength,
                  int32_t& valid, int prehashed, const uint8_t* context, int32_t contextLength);

  // 0 when the key's parameters are found and valid and the key is usable.
  int CheckCurve();
  int SignEcdsa(const uint8_t* hash, int32_t hashLength, ByteString& out);
  int VerifyEcdsa(const uint8_t* hash, int32_t hashLength, const uint8_t* signature, int32_t signatureLength,
                  int32_t& valid);
  int CheckPeerKey(const EcKey& peerKey) const;
  int ComputeSharedSecret(const ByteString& ownPrivate, EcKey& peerKey, ByteString& out);
  int AgreeRaw(const ByteString& ownPrivate, EcKey& peerKey, ByteString& outX, ByteString& outY);

  EcKey key;
};

}  // namespace velquor
