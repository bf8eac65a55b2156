// XOR of byte strings for the block modes and stream ciphers, eight bytes at a
// time through memcpy (so any alignment, and dst may be a or b).
#pragma once

#include <cstdint>
#include <cstring>

namespace velquor::xor_bytes {

// dst = a ^ b over n bytes.
inline void Xor(uint8_t* dst, const uint8_t* a, const uint8_t* b, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    x ^= y;
    std::memcpy(dst + i, &x, 8);
  }
  for (; i < n; ++i) dst[i] = static_cast<uint8_t>(a[i] ^ b[i]);
}

// dst = a ^ b over one 16-byte block.
inline void Xor16(uint8_t* dst, const uint8_t* a, const uint8_t* b) {
  uint64_t x[2], y[2];
  std::memcpy(x, a, 16);
  std::memcpy(y, b, 16);
  x[0] ^= y[0];
  x[1] ^= y[1];
  std::memcpy(dst, x, 16);
}

// dst ^= a over one 16-byte block.
inline void Xor16(uint8_t* dst, const uint8_t* a) { Xor16(dst, dst, a); }

}  // namespace velquor::xor_bytes
