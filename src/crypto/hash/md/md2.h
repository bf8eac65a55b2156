// MD2 (RFC 1319) state. A plain record: Init puts it in the initial state.
#pragma once

#include <cstdint>

namespace velquor {

struct Md2Digest {
  int32_t count;  // buffered bytes, 0 to 15
  uint8_t block[16];
  uint8_t checksum[16];
  uint8_t x[48];  // running state, block copy, their XOR
  uint8_t digest[16];

  Md2Digest() { Init(); }
  void Init();
  // Adds bytes; a length below 1 does nothing.
  void Update(const uint8_t* data, int length);
  // Pads with n bytes of value n, processes the checksum, returns the 16-byte digest.
  const uint8_t* Final();
  // Processes one 16-byte block, updating the checksum when `withChecksum` is set.
  void Transform(const uint8_t* block16, bool withChecksum);
};

}  // namespace velquor
