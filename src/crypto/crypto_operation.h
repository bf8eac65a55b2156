// The bases of the operation objects that the crypto provider creates and
// owns: CryptoOperation for every kind (the provider deletes through it), and
// MessageOperation for digests and MACs, which callers feed and read through
// the same three calls without knowing which of the two they hold.
#pragma once

#include <cstdint>

namespace velquor {

class CryptoOperation {
 public:
  virtual ~CryptoOperation() = default;
};

class MessageOperation : public CryptoOperation {
 public:
  // The bytes and length of the last finished digest or MAC.
  virtual const uint8_t* ResultData() const = 0;
  virtual int ResultLength() const = 0;
  // Adds message bytes, then finishes when `finish` is nonzero.
  virtual int Update(const uint8_t* data, int length, int finish) = 0;
  // Discards the message so far (a MAC keeps its key).
  virtual int Reset() = 0;
};

}  // namespace velquor
