// DsaEngine: DSA (FIPS 186-4) signatures over a digest with the engine's own
// copy of one key, and generation of domain parameters with a key pair. The
// digest is truncated to the bit length of q; signatures leave the engine as
// raw r||s with halves of q's byte length and are accepted raw (split at
// half) or as a strict DER SEQUENCE of two INTEGERs. The nonce exponentiation
// and inversion use the constant-time exponentiation.
//
// Codes: 1201 SetKey without p, q, g or without both x and y, or with p or q
// zero; 1202 digest null or empty; 1203 no key (g absent); 1204 no private
// value x; 1205 signature null or empty; 1206 key size outside 512-4096 or
// not a multiple of 64. A malformed or non-matching signature is result 0
// with status 0.
#pragma once

#include <cstdint>

#include "crypto/pubkey/dsa_key.h"
#include "crypto/pubkey/signature_encoding.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

namespace dsa_codes {
constexpr int kBadKey = 1201;
constexpr int kNoDigest = 1202;
constexpr int kNoKey = 1203;
constexpr int kNoPrivateValue = 1204;
constexpr int kNoSignature = 1205;
constexpr int kBadKeySize = 1206;
}  // namespace dsa_codes

class DsaEngineInterface : public SignatureAlgorithmBase {
 public:
  DsaEngineInterface() : SignatureAlgorithmBase(kKindDsa) {}
  virtual ~DsaEngineInterface() = default;
  virtual int Sign(const uint8_t* digest, int32_t dLen, ByteString& out) = 0;
  virtual int Verify(const uint8_t* digest, int32_t dLen, const uint8_t* signature, int32_t sLen,
                     int32_t& result) = 0;
  virtual int GenerateKey(int32_t withPrivate, DsaKey& out) = 0;
  virtual int SetKey(const DsaKey& key) = 0;
};

class DsaEngine : public DsaEngineInterface {
 public:
  DsaEngine() = default;
  ~DsaEngine() override = default;
  DsaEngine(const DsaEngine&) = delete;
  DsaEngine& operator=(const DsaEngine&) = delete;

  // Appends r||s; 1202, 1203, 1204.
  int Sign(const uint8_t* digest, int32_t dLen, ByteString& out) override;
  // result = 1 for a valid signature; 1202, 1203, 1205.
  int Verify(const uint8_t* digest, int32_t dLen, const uint8_t* signature, int32_t sLen,
             int32_t& result) override;
  // The engine's key (new parameters and key pair of keySizeBits when it
  // holds none) into out, x only with withPrivate; 1206.
  int GenerateKey(int32_t withPrivate, DsaKey& out) override;
  // Validates and copies p, q, g, y and x; 1201.
  int SetKey(const DsaKey& key) override;

  // True when the bytes have the short-form outline 30 L 02 rLen r 02 sLen s
  // inside len; every index is checked before it is read.
  static bool IsDerSignature(const uint8_t* sig, int32_t len);

  int32_t keySizeBits = 1024;
  DsaKey key;

 private:
  int GenerateKeyPair();
};

}  // namespace velquor
