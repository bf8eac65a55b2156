// MacOperation: the abstract MAC that callers hold, so that other MAC
// implementations can stand where HMAC stands.
#pragma once

#include <cstdint>

namespace velquor {

class MacOperation {
 public:
  virtual ~MacOperation() = default;
  // The bytes and length of the last MAC.
  virtual const uint8_t* ResultData() const = 0;
  virtual int ResultLength() const = 0;
  // Selects the hash and copies the key; returns 0 or 200.
  virtual int Init(int hashId, const uint8_t* key, int keyLength) = 0;
  // Adds message bytes, then finishes the MAC when `finish` is nonzero.
  virtual int Update(const uint8_t* data, int length, int finish) = 0;
  // Discards the message so far; the key stays.
  virtual int Reset() = 0;
};

}  // namespace velquor
