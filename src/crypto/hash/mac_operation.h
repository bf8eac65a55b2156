// MacOperation: the abstract MAC that callers hold, so that other MAC
// implementations can stand where HMAC stands.
#pragma once

#include <cstdint>

#include "crypto/crypto_operation.h"

namespace velquor {

class MacOperation : public MessageOperation {
 public:
  // Selects the hash and copies the key; returns 0 or 200.
  virtual int Init(int hashId, const uint8_t* key, int keyLength) = 0;
};

}  // namespace velquor
