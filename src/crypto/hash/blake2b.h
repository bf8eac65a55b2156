// Blake2bDigest: the BLAKE2b hash (RFC 7693) with an output of 1 to 64 bytes
// and an optional key; Argon2 is built on it.
//
// Calling order: SetOutputLength (and SetKey), Update any number of times,
// Final. Final leaves the state uninitialised: the next Update starts a new
// hash with the same output length and key.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

class Blake2bDigest {
 public:
  Blake2bDigest() = default;
  ~Blake2bDigest();
  Blake2bDigest(const Blake2bDigest&) = delete;
  Blake2bDigest& operator=(const Blake2bDigest&) = delete;

  // 1 to 64 bytes (other values are clamped); takes effect at the next Init.
  void SetOutputLength(int bytes);
  int OutputLength() const { return outputLength_; }
  // Up to 64 key bytes; 0, 200, or 2001 for a longer key.
  int SetKey(const uint8_t* key, int length);

  // The initial vector for the output length and key; the key, when there is
  // one, fills the first block.
  void Init();
  // Runs Init first when the state is not initialised; a length below 1 adds nothing.
  void Update(const uint8_t* data, int length);
  // Finishes the hash into out (emptied first; OutputLength bytes). 0 or 200.
  int Final(ByteString& out);
  // The same into a buffer of OutputLength bytes.
  void Final(uint8_t* out);

  // The compression function F over the buffered block.
  void Compress(bool last);

 private:
  int32_t initialised_ = 0;
  int32_t outputLength_ = 64;
  WipingStringBuffer key_;
  uint8_t block_[128] = {};
  uint64_t h_[8] = {};
  uint64_t t_[2] = {};
  uint32_t buffered_ = 0;
};

}  // namespace velquor
