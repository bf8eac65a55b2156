// Twofish with the full-key table (key S-boxes combined with the MDS matrix).
#pragma once

#include <cstdint>

namespace velquor {

struct TwofishKey {
  uint32_t subkeys[40];
  uint32_t table[4][256];  // the key-dependent g function, one column per input byte
};

// k = keyBytes / 8 groups of 8 bytes are used (a 20-byte key works as its first 16 bytes).
void TwofishKeySchedule(const uint8_t* key, int keyBytes, uint32_t subkeys[40], uint32_t table[4][256]);
void TwofishEncryptBlock(const uint32_t subkeys[40], const uint32_t table[4][256], const uint8_t* in, uint8_t* out);
void TwofishDecryptBlock(const uint32_t subkeys[40], const uint32_t table[4][256], const uint8_t* in, uint8_t* out);

}  // namespace velquor
