// RIPEMD-160 state (as published by its authors). A plain record: Init puts
// it in the initial state. The state is kept after Final.
#pragma once

#include <cstdint>

namespace velquor {

struct Ripemd160Hash {
  uint32_t byteCountLow, byteCountHigh;
  int32_t index;  // buffered bytes, 0 to 63
  uint8_t block[64];
  uint32_t h[5];
  uint8_t digest[21];  // 20 digest bytes and a NUL

  Ripemd160Hash() { Init(); }
  void Init();
  void Update(const uint8_t* data, unsigned length);
  // Pads, compresses and returns the 20-byte digest.
  const uint8_t* Final();
  // One compression of sixteen message words into h.
  void Compress(const uint32_t x[16]);
};

}  // namespace velquor
