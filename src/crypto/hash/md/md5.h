// MD5 (RFC 1321) state. A plain record: Init puts it in the initial state,
// Update buffers and compresses, Final pads and returns the digest kept in
// the state. Initialise again before hashing another message.
#pragma once

#include <cstdint>

namespace velquor {

struct Md5Digest {
  uint32_t a, b, c, d;
  uint32_t bitCountLow, bitCountHigh;
  uint8_t block[64];
  uint8_t digest[16];

  Md5Digest() { Init(); }
  void Init();
  void Update(const uint8_t* data, unsigned length);
  // Pads, compresses and returns the 16-byte digest held in the state.
  const uint8_t* Final();

  // Compresses `blocks` whole 64-byte blocks from `data` into a..d.
  void Compress(const uint8_t* data, unsigned blocks);
};

}  // namespace velquor
