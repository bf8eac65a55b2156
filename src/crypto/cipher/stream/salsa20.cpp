// Salsa20 core and stream; XSalsa20 through HSalsa20.
#include "crypto/cipher/stream/salsa20.h"

#include <cstring>

#include "crypto/byte_order.h"
#include "crypto/cipher/stream/keystream_xor.h"
#include "foundation/core/memory.h"
#include "foundation/core/result_codes.h"

namespace velquor {

using byte_order::LoadLe32;
using byte_order::Rotl32;
using byte_order::StoreLe32;

namespace {

// Produces Salsa20 keystream from a sixteen-word state and XORs it onto data. Setup fills the
// state from constants, key, nonce and counter; Xor then has the shared keystream helper call back
// for each new block, where Core runs the rounds on a copy of the state and the counter steps.
// position_ carries the offset into the current block between calls, so Setup, which puts it back
// to 0, must come before the first Xor of a message.
void DoubleRounds(uint32_t* x, int rounds) {
  for (int i = 0; i < rounds; i += 2) {
    x[4] ^= Rotl32(x[0] + x[12], 7);
    x[8] ^= Rotl32(x[4] + x[0], 9);
    x[12] ^= Rotl32(x[8] + x[4], 13);
    x[0] ^= Rotl32(x[12] + x[8], 18);
    x[9] ^= Rotl32(x[5] + x[1], 7);
    x[13] ^= Rotl32(x[9] + x[5], 9);
    x[1] ^= Rotl32(x[13] + x[9], 13);
    x[5] ^= Rotl32(x[1] + x[13], 18);
    x[14] ^= Rotl32(x[10] + x[6], 7);
    x[2] ^= Rotl32(x[14] + x[10], 9);
    x[6] ^= Rotl32(x[2] + x[14], 13);
    x[10] ^= Rotl32(x[6] + x[2], 18);
    x[3] ^= Rotl32(x[15] + x[11], 7);
    x[7] ^= Rotl32(x[3] + x[15], 9);
    x[11] ^= Rotl32(x[7] + x[3], 13);
    x[15] ^= Rotl32(x[11] + x[7], 18);
    x[1] ^= Rotl32(x[0] + x[3], 7);
    x[2] ^= Rotl32(x[1] + x[0], 9);
    x[3] ^= Rotl32(x[2] + x[1], 13);
    x[0] ^= Rotl32(x[3] + x[2], 18);
    x[6] ^= Rotl32(x[5] + x[4], 7);
    x[7] ^= Rotl32(x[6] + x[5], 9);
    x[4] ^= Rotl32(x[7] + x[6], 13);
    x[5] ^= Rotl32(x[4] + x[7], 18);
    x[11] ^= Rotl32(x[10] + x[9], 7);
    x[8] ^= Rotl32(x[11] + x[10], 9);
    x[9] ^= Rotl32(x[8] + x[11], 13);
    x[10] ^= Rotl32(x[9] + x[8], 18);
    x[12] ^= Rotl32(x[15] + x[14], 7);
    x[13] ^= Rotl32(x[12] + x[15], 9);
    x[14] ^= Rotl32(x[13] + x[12], 13);
    x[15] ^= Rotl32(x[14] + x[13], 18);
  }
}

constexpr uint32_t kSigma[4] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};  // "expand 32-byte k"
constexpr uint32_t kTau[4] = {0x61707865, 0x3120646e, 0x79622d36, 0x6b206574};    // "expand 16-byte k"

}  // namespace

int Salsa20Cipher::Setup(const uint8_t* key, int keyLen, const uint8_t* nonce, int nonceLen, uint64_t counter,
                         int variant) {
  variant_ = variant;
  position_ = 0;
  if (variant == 1) {
    if (keyLen != 32) return 3001;
    if (nonceLen != 24) return 3000;
  } else {
    if (keyLen != 16 && keyLen != 32) return 3001;
    if (nonceLen != 8) return 3000;
  }
  const uint32_t* c = keyLen == 32 ? kSigma : kTau;
  state_[0] = c[0];
  state_[5] = c[1];
  state_[10] = c[2];
  state_[15] = c[3];
  for (int i = 0; i < 4; ++i) {
    state_[1 + i] = LoadLe32(key + 4 * i);
    // A 16-byte key is loaded into both halves; with 32 bytes the second half starts at key + 16.
    state_[11 + i] = LoadLe32(key + (keyLen == 32 ? 16 : 0) + 4 * i);
  }
  if (variant == 1) {
    // Nonce bytes 0 to 15 fill words 6 to 9, so the counter words too are input to the key
    // derivation.
    for (int i = 0; i < 4; ++i) state_[6 + i] = LoadLe32(nonce + 4 * i);
    uint32_t z[16];
    std::memcpy(z, state_, sizeof(z));
    DoubleRounds(z, 20);
    // The derived key is taken from the permuted words without adding the input back, unlike in
    // Core.
    state_[1] = z[0];
    state_[2] = z[5];
    state_[3] = z[10];
    state_[4] = z[15];
    state_[11] = z[6];
    state_[12] = z[7];
    state_[13] = z[8];
    state_[14] = z[9];
    SecureZero(z, sizeof(z));
    state_[6] = LoadLe32(nonce + 16);
    state_[7] = LoadLe32(nonce + 20);
  } else {
    state_[6] = LoadLe32(nonce);
    state_[7] = LoadLe32(nonce + 4);
  }
  // The counter goes in last, because words 8 and 9 still hold nonce bytes 8 to 15 after the
  // XSalsa20 branch.
  state_[8] = static_cast<uint32_t>(counter);
  state_[9] = static_cast<uint32_t>(counter >> 32);
  return kOk;
}

void Salsa20Cipher::Reset() {
  SecureZero(state_, sizeof(state_));
  SecureZero(work_, sizeof(work_));
  SecureZero(keystream_, sizeof(keystream_));
  position_ = 0;
}

void Salsa20Cipher::Core() {
  std::memcpy(work_, state_, sizeof(work_));
  DoubleRounds(work_, rounds_);
  for (int i = 0; i < 16; ++i) {
    // The rounds alone can be run backwards; adding the input state is what keeps a keystream
    // block from revealing the key.
    const uint32_t v = work_[i] + state_[i];
    StoreLe32(keystream_ + 4 * i, v);
  }
}

void Salsa20Cipher::Xor(const uint8_t* in, int length, uint8_t* out) {
  keystream_xor::Xor(keystream_, position_, in, 0, length, out, [this] {
    Core();
    // Words 8 and 9 form one 64-bit counter: when word 8 wraps from 0xFFFFFFFF to 0, the carry
    // goes into word 9.
    if (++state_[8] == 0) ++state_[9];
  });
}

}  // namespace velquor
