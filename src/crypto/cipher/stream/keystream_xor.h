// The byte-stream part of the 64-byte-block stream ciphers (ChaCha20,
// Salsa20): XOR with the keystream block, refilled when it is used up, so
// that a message may be split at any byte.
#pragma once

#include <cstdint>

#include "crypto/cipher/xor_bytes.h"

namespace velquor::keystream_xor {

// XORs in[i..length) into out with `keystream` from `position` on, calling
// `refill()` (next block into `keystream`, counter stepped) whenever the
// position is 0. `position`
// ends as the offset of the first unused keystream byte.
template <class Refill>
inline void Xor(const uint8_t (&keystream)[64], int32_t& position, const uint8_t* in, int i, int length, uint8_t* out,
                Refill&& refill) {
  while (i < length) {
    if (position == 0) refill();
    if (position == 0 && length - i >= 64) {
      xor_bytes::Xor(out + i, in + i, keystream, 64);
      i += 64;
      continue;  // position stays 0: the whole block is used
    }
    int n = 64 - position;
    if (n > length - i) n = length - i;
    xor_bytes::Xor(out + i, in + i, keystream + position, n);
    i += n;
    position = (position + n) & 63;
  }
}

}  // namespace velquor::keystream_xor
