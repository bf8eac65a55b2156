// DsaOperation, the interface of the provider's DSA operation object, and
// DsaAlgorithm, its implementation: a DsaEngine paired with the object's own
// copy of the key last given to SetKey. Signatures in and out are raw r||s;
// the provider converts DER. Codes are the engine's (DsaEngine).
#pragma once

#include <cstdint>

#include "crypto/crypto_operation.h"
#include "crypto/pubkey/dsa_engine.h"
#include "crypto/pubkey/dsa_key.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

class DsaOperation : public CryptoOperation {
 public:
  virtual DsaKey& Key() = 0;
  virtual int SetKey(const DsaKey* key) = 0;
  virtual int GenerateKey(int32_t bits, DsaKey& out) = 0;
  virtual int Verify(const uint8_t* digest, int32_t digestLen, const uint8_t* signature, int32_t sigLen,
                     int32_t& valid) = 0;
  virtual int Sign(const uint8_t* digest, int32_t digestLen, ByteString& out) = 0;
  virtual int Reset() = 0;
};

class DsaAlgorithm : public DsaOperation {
 public:
  DsaAlgorithm() = default;
  ~DsaAlgorithm() override = default;
  DsaAlgorithm(const DsaAlgorithm&) = delete;
  DsaAlgorithm& operator=(const DsaAlgorithm&) = delete;

  DsaKey& Key() override { return key_; }
  // Copies the key into the object, then the engine's SetKey decides: 0 or 1201.
  int SetKey(const DsaKey* key) override;
  // 1206 for a size the key-size check refuses (out untouched); else new
  // domain parameters and a key pair of `bits` bits into out.
  int GenerateKey(int32_t bits, DsaKey& out) override;
  int Verify(const uint8_t* digest, int32_t digestLen, const uint8_t* signature, int32_t sigLen,
             int32_t& valid) override {
    return engine_.Verify(digest, digestLen, signature, sigLen, valid);
  }
  int Sign(const uint8_t* digest, int32_t digestLen, ByteString& out) override {
    return engine_.Sign(digest, digestLen, out);
  }
  // Empties the engine's key; the object's copy stays. 0.
  int Reset() override { return engine_.key.Clear(); }

  DsaEngine& Engine() { return engine_; }

 private:
  DsaEngine engine_;
  DsaKey key_;
};

}  // namespace velquor
