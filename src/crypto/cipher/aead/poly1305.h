// Poly1305 one-time authenticator (RFC 8439): two 64-bit limbs and a small
// third with 128-bit products where the compiler has them, else five 26-bit
// limbs with 64-bit products.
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
  friend class ChaCha20Poly1305Cipher;  // the stitched loop works on h_ and r_
#if defined(__SIZEOF_INT128__)
  uint64_t s_[2] = {};
  uint64_t r_[2] = {};
  uint64_t h_[3] = {};
#else
  uint32_t s_[4] = {};
  uint32_t r_[5] = {};
  uint32_t h_[5] = {};
#endif
};

}  // namespace velquor
