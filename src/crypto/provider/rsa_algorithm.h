// RsaOperation, the interface of the provider's RSA operation object, and
// RsaAlgorithm, its implementation: an RsaEngine paired with the object's own
// copy of the key last given to SetKey. Every operation forwards to the
// engine; the codes are the engine's (RsaEngine) or the key record's.
#pragma once

#include <cstdint>

#include "crypto/crypto_operation.h"
#include "crypto/pubkey/key_material.h"
#include "crypto/pubkey/rsa_engine.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

class RsaOperation : public CryptoOperation {
 public:
  virtual RsaKey& Key() = 0;
  virtual int SetKey(const RsaKey* key) = 0;
  virtual int GenerateKey(int32_t bits, RsaKey& out) = 0;
  // maskHashName: the MGF1 hash of PSS; null or empty means the message hash.
  virtual int Verify(const uint8_t* digest, int32_t digestLen, const uint8_t* signature, int32_t sigLen,
                     const char* hashName, int32_t& valid, int32_t usePss, int32_t pssSaltLength,
                     int32_t checkDigestInfo, const char* maskHashName) = 0;
  virtual int Sign(const uint8_t* digest, int32_t digestLen, const char* hashName, ByteString& out, int32_t usePss,
                   int32_t pssSaltLength, const char* maskHashName) = 0;
  virtual int Encrypt(const uint8_t* data, int32_t len, ByteString& out, int32_t padding, const uint8_t* label,
                      int32_t labelLen, const char* hashName, const char* maskHashName) = 0;
  virtual int Decrypt(const uint8_t* data, int32_t len, ByteString& out, int32_t padding, const uint8_t* label,
                      int32_t labelLen, const char* hashName, const char* maskHashName) = 0;
  virtual int Reset() = 0;
  virtual int CompleteKey(RsaKey& key) = 0;
};

class RsaAlgorithm : public RsaOperation {
 public:
  RsaAlgorithm() = default;
  ~RsaAlgorithm() override = default;
  RsaAlgorithm(const RsaAlgorithm&) = delete;
  RsaAlgorithm& operator=(const RsaAlgorithm&) = delete;

  RsaKey& Key() override { return key_; }
  // Copies the key into the object (a failed copy does not stop it), then
  // the engine's SetKey decides: 0 or 1101-1105.
  int SetKey(const RsaKey* key) override;
  // 1206 for a size the key-size check refuses (out untouched); else the
  // engine generates a pair of `bits` bits into out.
  int GenerateKey(int32_t bits, RsaKey& out) override;
  int Verify(const uint8_t* digest, int32_t digestLen, const uint8_t* signature, int32_t sigLen,
             const char* hashName, int32_t& valid, int32_t usePss, int32_t pssSaltLength, int32_t checkDigestInfo,
             const char* maskHashName) override;
  int Sign(const uint8_t* digest, int32_t digestLen, const char* hashName, ByteString& out, int32_t usePss,
           int32_t pssSaltLength, const char* maskHashName) override;
  int Encrypt(const uint8_t* data, int32_t len, ByteString& out, int32_t padding, const uint8_t* label,
              int32_t labelLen, const char* hashName, const char* maskHashName) override;
  int Decrypt(const uint8_t* data, int32_t len, ByteString& out, int32_t padding, const uint8_t* label,
              int32_t labelLen, const char* hashName, const char* maskHashName) override;
  // Empties the engine's key; the object's copy stays. 0.
  int Reset() override;
  // Fills the missing CRT values of the caller's key (RsaKey codes).
  int CompleteKey(RsaKey& key) override { return key.ComputeCrtValues(); }

  RsaEngine& Engine() { return engine_; }

 private:
  RsaEngine engine_;
  RsaKey key_;
};

}  // namespace velquor
