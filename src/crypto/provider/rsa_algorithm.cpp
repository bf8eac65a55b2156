/*
 * Passes RSA calls through to the engine and leaves padding, hashing and arithmetic to it. SetKey
 * must come before the operations, because they work on the engine's key and not on key_.
 */
#include "crypto/provider/rsa_algorithm.h"

#include "crypto/provider/key_operation_steps.h"

namespace velquor {

int RsaAlgorithm::SetKey(const RsaKey* key) {
  return key_operation_steps::SetKey(engine_, key_, key, rsa_codes::kNoModulus);
}

// The accepted size is also stored in the engine as keySizeBits. The pair goes to out; key_ does
// not change.
int RsaAlgorithm::GenerateKey(int32_t bits, RsaKey& out) {
  return key_operation_steps::GenerateKey(engine_, bits, out);
}

// The engine takes hashName ahead of the signature, while this interface takes it after, so the
// arguments are reordered here.
int RsaAlgorithm::Verify(const uint8_t* digest, int32_t digestLen, const uint8_t* signature, int32_t sigLen,
                         const char* hashName, int32_t& valid, int32_t usePss, int32_t pssSaltLength,
                         int32_t checkDigestInfo, const char* maskHashName) {
  return engine_.Verify(digest, digestLen, hashName, signature, sigLen, valid, usePss, pssSaltLength,
                        checkDigestInfo, maskHashName);
}

int RsaAlgorithm::Sign(const uint8_t* digest, int32_t digestLen, const char* hashName, ByteString& out,
                       int32_t usePss, int32_t pssSaltLength, const char* maskHashName) {
  return engine_.Sign(digest, digestLen, hashName, out, usePss, pssSaltLength, maskHashName);
}

int RsaAlgorithm::Encrypt(const uint8_t* data, int32_t len, ByteString& out, int32_t padding, const uint8_t* label,
                          int32_t labelLen, const char* hashName, const char* maskHashName) {
  return engine_.Encrypt(data, len, out, padding, label, labelLen, hashName, maskHashName);
}

int RsaAlgorithm::Decrypt(const uint8_t* data, int32_t len, ByteString& out, int32_t padding, const uint8_t* label,
                          int32_t labelLen, const char* hashName, const char* maskHashName) {
  return engine_.Decrypt(data, len, out, padding, label, labelLen, hashName, maskHashName);
}

// Key() goes on returning the previous key afterwards, so it does not show whether the engine
// still has one. Call SetKey again before the next operation.
int RsaAlgorithm::Reset() { return engine_.key.Clear(); }

}  // namespace velquor
