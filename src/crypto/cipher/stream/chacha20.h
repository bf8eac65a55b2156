// ChaCha20 (RFC 8439, the 8-byte-nonce layout with a 64-bit counter, and
// XChaCha20 with a 24-byte nonce) and the ChaCha20-Poly1305 AEAD.
#pragma once

#include <cstdint>

#include "crypto/cipher/aead/poly1305.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

class ChaCha20Cipher {
 public:
  // 3001 unless keyLen is 32, 3000 unless nonceLen is 8, 12 or 24 (XChaCha20); else 0.
  int Setup(const uint8_t* key, int keyLen, const uint8_t* nonce, int nonceLen, uint64_t counter);
  // XORs keystream onto length bytes; the position carries over between calls.
  void Xor(const uint8_t* in, int length, uint8_t* out);
  // The block function on the current state into the keystream block.
  void Block();
  void Reset();
  uint32_t* State() { return state_; }
  const uint8_t* Keystream() const { return keystream_; }

 private:
  uint32_t state_[16] = {};
  uint32_t work_[16] = {};
  uint8_t keystream_[64] = {};
  int32_t position_ = 0;
  friend class ChaCha20Poly1305Cipher;
};

class ChaCha20Poly1305Cipher {
 public:
  // Keys the cipher, takes the Poly1305 key from the block at `counter`; the message starts at counter + 1.
  int Init(const uint8_t* key, int keyLen, const uint8_t* nonce, int nonceLen, uint64_t counter);
  // The whole AAD of the message, once.
  void AddAad(const uint8_t* aad, int length);
  // Encrypting reads `in` as plaintext, decrypting as ciphertext; the ciphertext is MACed.
  // -1 when no successful Init came first.
  int Process(const uint8_t* in, int length, uint8_t* out, bool encrypting);
  // Forgets the key: Process and Tag fail until the next Init.
  void Clear();
  // compute: copies tagLen (at most 16) tag bytes. verify: 0 only when tagLen is 16 and
  // the tag equals the computed one (constant-time), else 1000; -1 for a null tag.
  int Tag(uint8_t* tag, int& tagLen, bool compute);

 private:
  void PadMac();
  ChaCha20Cipher chacha_;
  Poly1305Mac mac_;
  bool aadDone_ = false;
  bool ready_ = false;
  uint64_t aadBytes_ = 0;  // only the length of the associated data enters the tag
  uint64_t ciphertextBytes_ = 0;
  uint64_t macBytes_ = 0;
};

}  // namespace velquor
