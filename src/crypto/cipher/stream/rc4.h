// RC4 (ARCFOUR) stream cipher; the stream continues across calls.
#pragma once

#include <cstdint>

namespace velquor {

class Rc4Cipher {
 public:
  Rc4Cipher();
  ~Rc4Cipher();
  Rc4Cipher(const Rc4Cipher&) = delete;
  Rc4Cipher& operator=(const Rc4Cipher&) = delete;

  // Key schedule over a key of at least one byte; 0, or 200 without a state block.
  int Setup(const uint8_t* key, int keyBytes);
  // XORs `length` keystream bytes onto in into out; 0, or 200 without a state block.
  int Process(const uint8_t* in, int length, uint8_t* out);
  // False when the state block could not be had as the object was made.
  bool HasSchedule() const { return state_ != nullptr; }

 private:
  uint32_t* state_;
  uint32_t i_ = 0;
  uint32_t j_ = 0;
};

}  // namespace velquor
