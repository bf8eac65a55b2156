#include "crypto/provider/dsa_algorithm.h"

namespace velquor {

int DsaAlgorithm::SetKey(const DsaKey* key) {
  if (key == nullptr) return dsa_codes::kBadKey;
  key_.CopyFrom(*key);
  return engine_.SetKey(*key);
}

int DsaAlgorithm::GenerateKey(int32_t bits, DsaKey& out) {
  const int rc = engine_.CheckKeySize(bits);
  if (rc != 0) return rc;
  engine_.keySizeBits = bits;
  return engine_.GenerateKey(1, out);
}

}  // namespace velquor
