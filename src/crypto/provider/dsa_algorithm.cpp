/*
 * Hands key installation and generation to the shared key steps, supplying the DSA engine and its
 * missing-key code.
 */
#include "crypto/provider/dsa_algorithm.h"

#include "crypto/provider/key_operation_steps.h"

namespace velquor {

int DsaAlgorithm::SetKey(const DsaKey* key) {
  return key_operation_steps::SetKey(engine_, key_, key, dsa_codes::kBadKey);
}

int DsaAlgorithm::GenerateKey(int32_t bits, DsaKey& out) {
  return key_operation_steps::GenerateKey(engine_, bits, out);
}

}  // namespace velquor
