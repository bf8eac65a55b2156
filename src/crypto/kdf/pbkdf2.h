// Pbkdf2Deriver: PBKDF2 (RFC 8018, section 5.2) with HMAC over any digest of
// HashAlgorithm. The HMAC is keyed with the password once; every iteration
// starts from copies of the keyed states.
#pragma once

#include <cstdint>

#include "crypto/hash/hmac.h"

namespace velquor {

class Pbkdf2Deriver : public HmacAlgorithm {
 public:
  // The largest output, in blocks of the digest length.
  static constexpr int kMaxBlocks = 29;

  // Writes keyBits / 8 bytes to out (a buffer at least that long). 0; 435
  // for fewer than one iteration or fewer than 8 key bits; 200 for more than
  // 29 blocks, a hash id outside 0-17, or memory exhausted; or the code of an
  // HMAC step. Nothing is written on a failure.
  int Derive(int hashId, const uint8_t* password, int passwordLength, const uint8_t* salt, int saltLength,
             int iterations, int keyBits, uint8_t* out);
  // One block T(blockIndex + 1) of digest-length bytes under the key that
  // Derive set; 0 or the code of an HMAC step.
  int DeriveBlock(const uint8_t* salt, int saltLength, int iterations, int blockIndex, uint8_t* out);

 private:
  int32_t hashId_ = 0;
};

}  // namespace velquor
