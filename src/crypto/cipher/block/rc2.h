// RC2 (RFC 2268) with the effective key length equal to the key length.
#pragma once

#include <cstdint>

namespace velquor {

struct Rc2Key {
  uint32_t words[64];
};

// Expands a key (cut to 128 bytes) into 64 16-bit words.
void Rc2ExpandKey(const uint8_t* key, int keyBytes, uint32_t words[64]);
void Rc2EncryptBlock(const uint8_t* in, uint8_t* out, const uint32_t words[64]);
void Rc2DecryptBlock(const uint8_t* in, uint8_t* out, const uint32_t words[64]);

}  // namespace velquor
