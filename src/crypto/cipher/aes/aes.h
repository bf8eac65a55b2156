// AES (128-bit block) and Rijndael (16-, 24- or 32-byte blocks and keys) with
// 32-bit round tables. Schedules are areas of kAesScheduleBytes bytes holding
// the round-key words in the order of use.
#pragma once

#include <cstdint>

namespace velquor {

// The largest schedule: Rijndael with 32-byte blocks, 14 rounds, 8 words per
// round key (AES itself takes at most 15 x 4 words).
constexpr int kAesScheduleBytes = 15 * 8 * 4;

// Mode numbers of the cipher facade that the schedules care about.
enum CipherModeValue : int {
  kModeCbc = 1,
  kModeEcb = 2,
  kModeOfb = 3,
  kModeCfb = 4,
  kModeCbcCts = 5,
  kModeGcm = 6,
  kModeCtr = 7,
  kModeXts = 8,
  kModeGcmTagRule = 9,
};

// True for the modes that run the forward cipher in both directions.
inline bool ModeUsesForwardCipher(int mode) { return mode == kModeOfb || mode == kModeCfb || mode == kModeCtr; }

// Forward schedule from a key of `bits` bits; returns the rounds (10, 12, 14), 0 for another length.
int AesExpandEncryptKey(uint32_t* schedule, const uint8_t* key, int bits);
// Schedule of the equivalent inverse cipher; returns the rounds, 0 for a bad length.
int AesExpandDecryptKey(uint32_t* schedule, const uint8_t* key, int bits);
// One 16-byte block; in and out may be the same buffer.
void AesEncryptBlock(const uint32_t* schedule, int rounds, const uint8_t* in, uint8_t* out);
void AesDecryptBlock(const uint32_t* schedule, int rounds, const uint8_t* in, uint8_t* out);

// Rijndael schedule (forward, or the equivalent inverse cipher when inverse is set); returns the rounds.
int RijndaelExpandKey(uint32_t* schedule, const uint8_t* key, int keyBytes, int blockBytes, bool inverse);
void RijndaelEncryptBlock(const uint32_t* schedule, int blockBytes, int rounds, const uint8_t* in, uint8_t* out);
void RijndaelDecryptBlock(const uint32_t* schedule, int blockBytes, int rounds, const uint8_t* in, uint8_t* out);

class AesBlockCipher {
 public:
  AesBlockCipher();
  ~AesBlockCipher();
  AesBlockCipher(const AesBlockCipher&) = delete;
  AesBlockCipher& operator=(const AesBlockCipher&) = delete;

  // Builds the schedule for the direction (forward in OFB, CFB and CTR); 0, 200 without a
  // schedule area, or 2005 for a key that is not 16, 24 or 32 bytes (the object is then unkeyed).
  int Setup(const uint8_t* key, int keyBytes, int encrypting, int mode);
  // One block; an unkeyed object (no Setup yet, or a refused one) writes zeros.
  void EncryptBlock(const uint8_t* in, uint8_t* out) const;
  void DecryptBlock(const uint8_t* in, uint8_t* out) const;
  bool Keyed() const { return rounds_ != 0; }
  int Rounds() const { return rounds_; }
  bool HasSchedule() const { return schedule_ != nullptr; }
  const uint32_t* Schedule() const { return schedule_; }
  void CopyFrom(const AesBlockCipher& other);
  void Wipe();

 private:
  uint32_t* schedule_;
  int32_t rounds_ = 0;
};

class RijndaelCipher {
 public:
  RijndaelCipher();
  ~RijndaelCipher();
  RijndaelCipher(const RijndaelCipher&) = delete;
  RijndaelCipher& operator=(const RijndaelCipher&) = delete;

  // Schedule for the direction and block length; 0, 200 without a schedule area, 2005 for a key
  // or 2006 for a block that is not 16, 24 or 32 bytes (the object is then unkeyed).
  int Setup(const uint8_t* key, int keyBytes, int blockBytes, int encrypting, int mode);
  // One block; an unkeyed object writes zeros.
  void EncryptBlock(const uint8_t* in, uint8_t* out) const;
  void DecryptBlock(const uint8_t* in, uint8_t* out) const;
  bool Keyed() const { return rounds_ != 0; }
  int Rounds() const { return rounds_; }
  int BlockBytes() const { return blockBytes_; }
  bool HasSchedule() const { return schedule_ != nullptr; }

 private:
  uint32_t* schedule_;
  int32_t rounds_ = 0;
  int32_t blockBytes_ = 16;
};

}  // namespace velquor
