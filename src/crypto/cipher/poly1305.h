// Poly1305 one-time authenticator (RFC 8439), 26-bit limbs.
#pragma once

#include <cstdint>

namespace velquor {

class Poly1305Mac {
 public:
  // r = the first 16 key bytes clamped, s = the last 16; h = 0.
  void Init(const uint8_t* key32);
  void Update(const uint8_t* data, int length);
  // Finishes and returns the 16-byte tag; every other field is zeroed.
  const uint8_t* Final();

 private:
  void Blocks(const uint8_t* data, int length, uint32_t hibit);
  int32_t pending_ = 0;
  uint8_t buffer_[16] = {};
  uint8_t tag_[16] = {};
  uint32_t s_[4] = {};
  uint32_t r_[5] = {};
  uint32_t h_[5] = {};
};

}  // namespace velquor
