// The byte-stream part of the 64-byte-block stream ciphers (ChaCha20,
// Salsa20): XOR with the keystream block, refilled when it is used up, so
// that a message may be split at any byte.
#pragma once

#include <cstdint>
#include <cstring>

namespace velquor::keystream_xor {

// XORs in[i..length) into out with `keystream` from `position` on, calling
// `refill()` (next block into `keystream`, counter stepped) whenever the
// position is 0; whole blocks are XORed eight bytes at a time. `position`
// ends as the offset of the first unused keystream byte.
template <class Refill>
inline void Xor(const uint8_t (&keystream)[64], int32_t& position, const uint8_t* in, int i, int length, uint8_t* out,
                Refill&& refill) {
  while (i < length) {
    if (position == 0) refill();
    if (position == 0 && length - i >= 64) {
      uint64_t a[8], k[8];
      std::memcpy(a, in + i, 64);
      std::memcpy(k, keystream, 64);
      for (int w = 0; w < 8; ++w) a[w] ^= k[w];
      std::memcpy(out + i, a, 64);
      i += 64;
      continue;  // position stays 0: the whole block is used
    }
    int n = 64 - position;
    if (n > length - i) n = length - i;
    for (int b = 0; b < n; ++b) out[i + b] = static_cast<uint8_t>(in[i + b] ^ keystream[position + b]);
    i += n;
    position = (position + n) & 63;
  }
}

}  // namespace velquor::keystream_xor
