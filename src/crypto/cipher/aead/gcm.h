// Incremental AES-GCM: key, then IV, AAD and message in any number of pieces,
// then the tag. GHASH uses carry-less multiplication where the processor has
// it (with AES-NI, fused with the counter mode), else the 4-bit table method.
#pragma once

#include <cstdint>

#include "crypto/cipher/aes/aes.h"
#include "crypto/cipher/aes/aes_accel.h"

namespace velquor {

enum GcmResult : int {
  kGcmWrongState = -1,
  kGcmTagMismatch = 1000,
  kGcmBlockLimit = 1001,
};

// True for the tag lengths in bytes that GCM allows: 4, 8 and 12 to 16.
inline bool IsAllowedGcmTagLength(int bytes) { return bytes == 4 || bytes == 8 || (bytes >= 12 && bytes <= 16); }

class AesGcmCipher {
 public:
  AesGcmCipher() = default;
  AesGcmCipher(const AesGcmCipher&) = delete;
  AesGcmCipher& operator=(const AesGcmCipher&) = delete;
  ~AesGcmCipher();

  // Clears all state, expands the key and builds the GHASH tables (kept when the key
  // is the one set last); 0, 200, or 2005 for a key that is not 16, 24 or 32 bytes
  // (every other operation then fails until a valid Setup).
  int Setup(const uint8_t* key, int keyBytes);
  // Appends IV bytes; -1 outside the IV state.
  int AddIv(const uint8_t* iv, int length);
  // Finishes the IV on the first call (-1 for an empty IV), then absorbs AAD;
  // -1 once the message has started.
  int AddAad(const uint8_t* aad, int length);
  // Encrypts (reading `in` as plaintext) or decrypts (reading it as ciphertext)
  // `length` bytes into `out`; 0, 1001 past the block limit, -1 in the IV state
  // and once Final has closed the message.
  int Process(const uint8_t* in, int length, uint8_t* out, bool encrypt);
  // compute: writes min(tagLength, 16) tag bytes and sets tagLength; -1 for a
  // length GCM does not allow. verify: 0 when the tagLength bytes given equal
  // the computed tag (constant-time), 1000 otherwise or for a disallowed length.
  // -1 unless the message was started.
  int Final(uint8_t* tag, int& tagLength, bool compute);
  void CopyFrom(const AesGcmCipher& other);
  // False when the key schedule's area could not be had as the object was made.
  bool HasSchedule() const { return aes_.HasSchedule(); }

 private:
  void Multiply(uint8_t* x) const;  // x = x * H in GF(2^128)
  bool UseClmul() const;
  void FinishIv();
  int NextKeystream();

  // States: 0 IV, 1 AAD, 2 message, kClosed after Final or a refused Setup.
  static constexpr int32_t kClosed = 3;

  AesBlockCipher aes_;
  uint8_t ghash_[16] = {};
  uint8_t counter_[16] = {};
  uint8_t j0_[16] = {};
  uint8_t work_[16] = {};
  uint8_t buffer_[16] = {};  // the first IV bytes, then the current keystream block
  int32_t bufferCount_ = 0;  // bytes absorbed into the current GHASH block
  int32_t state_ = kClosed;  // no key yet
  uint64_t aadBits_ = 0;
  uint64_t messageBits_ = 0;
  uint64_t hl_[16] = {};
  uint64_t hh_[16] = {};
  bool twelveByteIv_ = true;
  uint32_t remainingBlocks_ = 0xFFFFFFFFu;
  uint8_t key_[32] = {};  // the key the schedule and tables were built from
  int32_t keyBytes_ = 0;  // 0 while none is set
#if defined(VELQUOR_AES_X86) || defined(VELQUOR_AES_ARM)
  alignas(16) uint8_t hPowers_[kGhashKeyBytes] = {};  // H^1..H^8 for carry-less GHASH
  bool clmulKey_ = false;                             // hPowers_ was built in Setup (PCLMULQDQ or PMULL)
#endif
};

}  // namespace velquor
