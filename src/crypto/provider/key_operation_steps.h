// The steps the RSA and DSA operation objects share: installing a key (the
// object's copy first, then the engine's, whose code decides) and generating
// one after the key-size check.
#pragma once

#include <cstdint>

namespace velquor::key_operation_steps {

// own = *key (a failed copy does not stop it), then the engine's SetKey;
// missingKey when key is null.
template <typename Engine, typename Key>
int SetKey(Engine& engine, Key& own, const Key* key, int missingKey) {
  if (key == nullptr) return missingKey;
  own.CopyFrom(*key);
  return engine.SetKey(*key);
}

// 1206 for a size the engine's kind refuses (out untouched); else a new key
// of `bits` bits with its private part into out.
template <typename Engine, typename Key>
int GenerateKey(Engine& engine, int32_t bits, Key& out) {
  const int rc = engine.CheckKeySize(bits);
  if (rc != 0) return rc;
  engine.keySizeBits = bits;
  return engine.GenerateKey(1, out);
}

}  // namespace velquor::key_operation_steps
