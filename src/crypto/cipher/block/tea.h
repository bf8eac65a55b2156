// TEA, XTEA and XXTEA on big-endian words.
#pragma once

#include <cstdint>

namespace velquor {

struct TeaKey {
  uint32_t k[4];
};

// The 16 key bytes as four unsigned big-endian words.
void TeaLoadKey(const uint8_t* key16, uint32_t k[4]);
void TeaEncryptBlock(const uint8_t* in, uint8_t* out, const uint32_t k[4], int rounds);
void TeaDecryptBlock(const uint8_t* in, uint8_t* out, const uint32_t k[4], int rounds);
// variant non-zero: the published XTEA round function; 0 the alternative grouping.
void XteaEncryptBlock(const uint8_t* in, uint8_t* out, const uint32_t k[4], int rounds, int variant);
void XteaDecryptBlock(const uint8_t* in, uint8_t* out, const uint32_t k[4], int rounds, int variant);

class XxteaCipher {
 public:
  // One buffer of length / 4 words (at least 2); 0, or -1 when the work array cannot be had.
  static int EncryptBuffer(const uint8_t* in, int length, uint8_t* out, const uint32_t k[4]);
  static int DecryptBuffer(const uint8_t* in, int length, uint8_t* out, const uint32_t k[4]);
};

}  // namespace velquor
