// EcOperation, the interface of the provider's elliptic-curve operation
// object, and EllipticCurveSigner, its implementation: the object's own copy
// of the key last given to SetKey (with its private part) and one EcEngine.
// ECDSA signatures in and out are raw r||s (the provider converts DER);
// EdDSA and key agreement pass straight to the engine. Codes are the
// engine's (EcEngine) or the key record's (EcKey).
#pragma once

#include <cstdint>

#include "crypto/crypto_operation.h"
#include "crypto/pubkey/ec_engine.h"
#include "crypto/pubkey/ec_key.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

class EcOperation : public CryptoOperation {
 public:
  virtual EcKey& Key() = 0;
  virtual int SetKey(EcKey& key) = 0;
  virtual int Verify(const uint8_t* digest, int32_t digestLen, const uint8_t* signature, int32_t sigLen,
                     int32_t& valid) = 0;
  virtual int Sign(const uint8_t* digest, int32_t digestLen, ByteString& out) = 0;
  virtual int EdDsaVerify(const uint8_t* message, int32_t len, const uint8_t* signature, int32_t sigLen,
                          int32_t& valid, int32_t prehashed, const uint8_t* context, int32_t contextLen) = 0;
  virtual int EdDsaSign(const uint8_t* message, int32_t len, ByteString& out, int32_t prehashed,
                        const uint8_t* context, int32_t contextLen) = 0;
  virtual int Agree(EcKey& peer, int32_t kind, ByteString& out, const uint8_t* data1, int32_t len1,
                    const uint8_t* data2, int32_t len2, const uint8_t* data3, int32_t len3) = 0;
  virtual int AgreeWithKdf(EcKey& peer, const char* kdfName, const uint8_t* data1, int32_t len1,
                           const uint8_t* data2, int32_t len2, const uint8_t* data3, int32_t len3,
                           const uint8_t* data4, int32_t len4, const uint8_t* data5, int32_t len5,
                           ByteString& out) = 0;
  virtual int CompleteKey(EcKey& key) = 0;
};

class EllipticCurveSigner : public EcOperation {
 public:
  EllipticCurveSigner() = default;
  ~EllipticCurveSigner() override = default;
  EllipticCurveSigner(const EllipticCurveSigner&) = delete;
  EllipticCurveSigner& operator=(const EllipticCurveSigner&) = delete;

  EcKey& Key() override { return key_; }
  // Copies the key with its private part into the object, then the engine's
  // SetKey decides: 0 or 1401.
  int SetKey(EcKey& key) override;
  int Verify(const uint8_t* digest, int32_t digestLen, const uint8_t* signature, int32_t sigLen,
             int32_t& valid) override {
    return engine_.Verify(digest, digestLen, signature, sigLen, valid);
  }
  int Sign(const uint8_t* digest, int32_t digestLen, ByteString& out) override {
    return engine_.Sign(digest, digestLen, out);
  }
  // Always 0; the verdict is in valid.
  int EdDsaVerify(const uint8_t* message, int32_t len, const uint8_t* signature, int32_t sigLen, int32_t& valid,
                  int32_t prehashed, const uint8_t* context, int32_t contextLen) override;
  int EdDsaSign(const uint8_t* message, int32_t len, ByteString& out, int32_t prehashed, const uint8_t* context,
                int32_t contextLen) override {
    return engine_.EdDsaSign(message, len, out, prehashed, context, contextLen);
  }
  // The raw shared secret (kind 99); the three byte strings carry nothing
  // for that kind and are not used.
  int Agree(EcKey& peer, int32_t kind, ByteString& out, const uint8_t* data1, int32_t len1, const uint8_t* data2,
            int32_t len2, const uint8_t* data3, int32_t len3) override;
  // No derivation after the agreement is offered: 2001, out untouched.
  int AgreeWithKdf(EcKey& peer, const char* kdfName, const uint8_t* data1, int32_t len1, const uint8_t* data2,
                   int32_t len2, const uint8_t* data3, int32_t len3, const uint8_t* data4, int32_t len4,
                   const uint8_t* data5, int32_t len5, ByteString& out) override;
  // Fills a missing public part of the caller's key from its private part.
  int CompleteKey(EcKey& key) override { return key.ComputePublicKey(); }

  EcEngine& Engine() { return engine_; }

 private:
  EcKey key_;
  EcEngine engine_;
};

}  // namespace velquor
