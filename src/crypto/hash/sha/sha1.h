// SHA-1 (FIPS 180-4) state on bytes. A plain record: Init puts it in the
// initial state. The 64-bit bit count is checked on every update; once it
// wraps the state is corrupted and refuses data until it is initialised again.
#pragma once

#include <cstdint>

namespace velquor {

struct Sha1ByteHash {
  uint32_t h[5];
  uint32_t bitCountLow, bitCountHigh;
  uint8_t block[64];
  int32_t computed;   // 1 after the first Final
  int32_t corrupted;  // 1 once the bit count passed 2^64 - 1
  uint8_t digest[21];  // 20 digest bytes and a NUL

  Sha1ByteHash() { Init(); }
  void Init();
  // Adds bytes; returns 0, or 1 when the state is (or just became) corrupted.
  int Update(const uint8_t* data, unsigned length);
  // Writes 0x80, zeros and the big-endian bit length, compressing the last block(s).
  void PadMessage();
  // Returns the 20-byte digest (the same one on later calls), or null when corrupted.
  const uint8_t* Final();

  void Compress(const uint8_t* data, unsigned blocks);
};

}  // namespace velquor
