#include "crypto/provider/rsa_algorithm.h"

namespace velquor {

int RsaAlgorithm::SetKey(const RsaKey* key) {
  if (key == nullptr) return rsa_codes::kNoModulus;
  key_.CopyFrom(*key);
  return engine_.SetKey(*key);
}

int RsaAlgorithm::GenerateKey(int32_t bits, RsaKey& out) {
  const int rc = engine_.CheckKeySize(bits);
  if (rc != 0) return rc;
  engine_.keySizeBits = bits;
  return engine_.GenerateKey(1, out);
}

int RsaAlgorithm::Verify(const uint8_t* digest, int32_t digestLen, const uint8_t* signature, int32_t sigLen,
                         const char* hashName, int32_t& valid, int32_t usePss, int32_t pssSaltLength,
                         int32_t checkDigestInfo) {
  return engine_.Verify(digest, digestLen, hashName, signature, sigLen, valid, usePss, pssSaltLength,
                        checkDigestInfo);
}

int RsaAlgorithm::Sign(const uint8_t* digest, int32_t digestLen, const char* hashName, ByteString& out,
                       int32_t usePss, int32_t pssSaltLength) {
  return engine_.Sign(digest, digestLen, hashName, out, usePss, pssSaltLength);
}

int RsaAlgorithm::Encrypt(const uint8_t* data, int32_t len, ByteString& out, int32_t padding, const uint8_t* label,
                          int32_t labelLen, const char* hashName, const char* maskHashName) {
  return engine_.Encrypt(data, len, out, padding, label, labelLen, hashName, maskHashName);
}

int RsaAlgorithm::Decrypt(const uint8_t* data, int32_t len, ByteString& out, int32_t padding, const uint8_t* label,
                          int32_t labelLen, const char* hashName, const char* maskHashName) {
  return engine_.Decrypt(data, len, out, padding, label, labelLen, hashName, maskHashName);
}

int RsaAlgorithm::Reset() { return engine_.key.Clear(); }

}  // namespace velquor
