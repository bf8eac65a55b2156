// RC4 key schedule and keystream.
#include "crypto/cipher/stream/rc4.h"

#include "foundation/core/memory.h"
#include "foundation/core/result_codes.h"

namespace velquor {

// Keeps a 256-entry permutation in a heap block that the object owns. Setup shuffles it under the
// key, and Process steps it once per byte and saves both indices, so the next call continues the
// stream. Setup has to run before Process; both return kOutOfMemory when the block is missing.
Rc4Cipher::Rc4Cipher() : state_(static_cast<uint32_t*>(AllocateBlock(256 * sizeof(uint32_t)))) {}

Rc4Cipher::~Rc4Cipher() {
  if (state_ != nullptr) {
    SecureZero(state_, 256 * sizeof(uint32_t));
    FreeBlock(state_, 256 * sizeof(uint32_t));
  }
}

int Rc4Cipher::Setup(const uint8_t* key, int keyBytes) {
  if (state_ == nullptr) return kOutOfMemory;
  i_ = 0;
  j_ = 0;
  for (uint32_t k = 0; k < 256; ++k) state_[k] = k;
  if (keyBytes < 1) return kOk;
  uint32_t j = 0;
  for (uint32_t k = 0, n = 0; k < 256; ++k) {
    j = (j + state_[k] + key[n]) & 0xFF;
    const uint32_t t = state_[k];
    state_[k] = state_[j];
    state_[j] = t;
    // The key repeats by wrapping n: with 5 key bytes, k = 5 reads key[0] again.
    if (++n == static_cast<uint32_t>(keyBytes)) n = 0;
  }
  return kOk;
}

int Rc4Cipher::Process(const uint8_t* in, int length, uint8_t* out) {
  if (state_ == nullptr) return kOutOfMemory;
  uint32_t i = i_, j = j_;
  uint32_t* s = state_;
  for (int n = 0; n < length; ++n) {
    i = (i + 1) & 0xFF;
    const uint32_t si = s[i];
    j = (j + si) & 0xFF;
    const uint32_t sj = s[j];
    s[i] = sj;
    s[j] = si;
    out[n] = static_cast<uint8_t>(in[n] ^ s[(si + sj) & 0xFF]);
  }
  i_ = i;
  j_ = j;
  return kOk;
}

}  // namespace velquor
