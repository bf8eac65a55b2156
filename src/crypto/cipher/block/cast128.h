// CAST-128 (RFC 2144).
#pragma once

#include <cstdint>

namespace velquor {

struct Cast128Key {
  uint32_t masking[16];
  uint8_t rotation[16];
  int32_t rounds = 16;
};

// Zero-pads the key to 16 bytes and runs the schedule; 12 rounds for keys of 10 bytes or less.
void Cast128ExpandKey(const uint8_t* key, int keyBytes, uint32_t masking[16], uint8_t rotation[16], int& rounds);
void Cast128EncryptBlock(const uint32_t masking[16], const uint8_t rotation[16], int rounds, const uint8_t* in,
                         uint8_t* out);
void Cast128DecryptBlock(const uint32_t masking[16], const uint8_t rotation[16], int rounds, const uint8_t* in,
                         uint8_t* out);

}  // namespace velquor
