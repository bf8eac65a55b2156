// Salsa20/8, /12, /20 and XSalsa20.
#pragma once

#include <cstdint>

namespace velquor {

class Salsa20Cipher {
 public:
  // variant 1: XSalsa20 (32-byte key, 24-byte nonce); otherwise Salsa20 (16- or
  // 32-byte key, 8-byte nonce). 3001 for a key length, 3000 for a nonce length
  // the variant does not take; else 0.
  int Setup(const uint8_t* key, int keyLen, const uint8_t* nonce, int nonceLen, uint64_t counter, int variant);
  void SetRounds(int rounds) { rounds_ = rounds; }
  // The core with the object's round count into the keystream block.
  void Core();
  // XORs keystream onto length bytes; the position carries over between calls.
  void Xor(const uint8_t* in, int length, uint8_t* out);
  void Reset();

 private:
  uint32_t state_[16] = {};
  uint32_t work_[16] = {};
  uint8_t keystream_[64] = {};
  int32_t position_ = 0;
  int32_t rounds_ = 20;
  int32_t variant_ = 1;
};

}  // namespace velquor
