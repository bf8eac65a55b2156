// MD4 (RFC 1320) state. A plain record: Init puts it in the initial state.
// Final zeroes the chaining words, so initialise before the next message.
#pragma once

#include <cstdint>

namespace velquor {

struct Md4Digest {
  uint32_t a, b, c, d;
  uint8_t block[64];
  uint32_t count;  // buffered bytes, 0 to 63
  uint64_t total;  // bytes hashed
  uint8_t digest[16];

  Md4Digest() { Init(); }
  void Init();
  // Adds `length` bytes starting `offset` bytes into `data`.
  void Update(const uint8_t* data, unsigned offset, unsigned length);
  // Pads, compresses and returns the 16-byte digest.
  const uint8_t* Final();
  void Compress(const uint8_t* block64);
};

}  // namespace velquor
