// AES-OCB (OCB3, RFC 7253): one object per message and direction.
#pragma once

#include <cstdint>

#include "crypto/cipher/aes/aes.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

class AesOcbCipher {
 public:
  // Keys the cipher, derives the offsets from the nonce (1 to 15 bytes) and absorbs the
  // associated data; 0, 200 without schedule areas, -1 for a nonce or tag length OCB does not define.
  int Setup(const uint8_t* key, int keyLen, const uint8_t* nonce, int nonceLen, const uint8_t* aad, int aadLen,
            int tagBytes, int encrypting);
  // Whole 16-byte blocks; with final also the trailing partial block and the last AAD block.
  int ProcessBlocks(const uint8_t* in, int length, uint8_t* out, bool final);
  // Encrypting: copies the tag out and sets tagLen. Decrypting: 0 when the first
  // tag-length bytes of tag equal the computed tag (constant-time), else 1000.
  int ComputeOrVerifyTag(uint8_t* tag, int& tagLen);
  // Forgets the message: ProcessBlocks and the tag fail until the next Setup.
  void Clear() { ready_ = false; }
  // False when a key schedule's area could not be had as the object was made.
  bool HasSchedule() const { return forward_.HasSchedule() && message_.HasSchedule(); }

 private:
  const uint8_t* L(uint64_t i);
  void FinishAad();

  int32_t encrypting_ = 1;
  int32_t tagBytes_ = 16;
  AesBlockCipher forward_;
  AesBlockCipher message_;
  uint8_t lStar_[16] = {};
  uint8_t lDollar_[16] = {};
  ByteString lTable_;
  uint8_t offset_[16] = {};
  uint8_t checksum_[16] = {};
  uint8_t aadSum_[16] = {};
  uint8_t aadOffset_[16] = {};
  uint8_t aadBuffer_[16] = {};
  int32_t aadCount_ = 0;
  uint64_t aadIndex_ = 0;
  uint64_t messageIndex_ = 0;
  bool ready_ = false;
};

}  // namespace velquor
