// XTS-AES: each block is E(P xor T) xor T with T multiplied by alpha per block.
#include "crypto/cipher/modes/xts.h"

#include <cstring>
#include <initializer_list>

#include "crypto/cipher/aes/aes.h"
#include "crypto/cipher/cipher_result.h"
#include "crypto/cipher/xor_bytes.h"
#include "foundation/core/memory.h"
#include "foundation/core/result_codes.h"

namespace velquor {

using xor_bytes::Xor16;

namespace {

// Wipes the schedule before releasing it and nulls the caller's pointer. A null area is skipped,
// so the destructor also works on a cipher that was never keyed.
void FreeArea(uint32_t*& area) {
  if (area != nullptr) {
    SecureZero(area, kAesScheduleBytes);
    FreeBlock(area, kAesScheduleBytes);
    area = nullptr;
  }
}

// T = T * alpha in GF(2^128), little-endian byte order.
inline void MulAlpha(uint8_t* t) {
  uint64_t lo, hi;
  std::memcpy(&lo, t, 8);
  std::memcpy(&hi, t + 8, 8);
#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
  // The shifts need byte 0 as the least significant, so a big-endian machine swaps after loading
  // and again before storing.
  lo = __builtin_bswap64(lo);
  hi = __builtin_bswap64(hi);
#endif
  // The bit shifted out of position 127 folds back as 0x87, and multiplying by the carry avoids a
  // branch. If only byte 15 is set, to 0x80, then carry is 1, both halves shift to 0 and byte 0
  // becomes 0x87.
  const uint64_t carry = hi >> 63;
  // Must precede the update of lo, whose old top bit moves into hi.
  hi = (hi << 1) | (lo >> 63);
  lo = (lo << 1) ^ (carry * 0x87);
#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
  lo = __builtin_bswap64(lo);
  hi = __builtin_bswap64(hi);
#endif
  std::memcpy(t, &lo, 8);
  std::memcpy(t + 8, &hi, 8);
}

}  // namespace

AesXtsCipher::~AesXtsCipher() {
  FreeArea(dataForward_);
  FreeArea(dataInverse_);
  FreeArea(tweakForward_);
  if (tweak_ != nullptr) {
    SecureZero(tweak_, 16);
    FreeBlock(tweak_, 16);
  }
}

int AesXtsCipher::SetKey(const uint8_t* key, int keyLen, int encrypting) {
  for (uint32_t** area : {&dataForward_, &dataInverse_, &tweakForward_}) {
    if (*area == nullptr) *area = static_cast<uint32_t*>(AllocateBlock(kAesScheduleBytes));
    if (*area == nullptr) return kOutOfMemory;
  }
  // The old tweak was encrypted under the previous key. Dropping it makes Process compute a new
  // one from unit 0, so SetTweak and any change to dataUnitLength belong after SetKey.
  if (tweak_ != nullptr) {
    SecureZero(tweak_, 16);
    FreeBlock(tweak_, 16);
    tweak_ = nullptr;
  }
  dataUnit_ = 0;
  dataUnitLength = 512;
  encrypting_ = encrypting;
  if (keyLen != 32 && keyLen != 48 && keyLen != 64) {
    // Two AES keys of one size or nothing: a refused key leaves the cipher unkeyed.
    for (uint32_t* area : {dataForward_, dataInverse_, tweakForward_}) SecureZero(area, kAesScheduleBytes);
    rounds_ = 0;
    return kCipherBadKeySize;
  }
  const int half = keyLen / 2;
  rounds_ = AesExpandEncryptKey(dataForward_, key, half * 8);
  AesExpandDecryptKey(dataInverse_, key, half * 8);
  // The tweak is encrypted in both directions, so it has no inverse schedule. Both halves have the
  // same size, so rounds_ serves for both.
  AesExpandEncryptKey(tweakForward_, key + half, half * 8);
  return kOk;
}

int AesXtsCipher::ComputeTweak() {
  if (tweak_ == nullptr) tweak_ = static_cast<uint8_t*>(AllocateBlock(16));
  if (tweak_ == nullptr) return kOutOfMemory;
  const uint64_t n = static_cast<uint64_t>(dataUnit_);
  for (int i = 0; i < 8; ++i) tweak_[i] = static_cast<uint8_t>(n >> (8 * i));
  // Extends the sign to 128 bits: number 258 gives bytes 02 01 and then zeros, -1 gives sixteen FF
  // bytes.
  std::memset(tweak_ + 8, dataUnit_ < 0 ? 0xFF : 0x00, 8);
  AesEncryptBlock(tweakForward_, rounds_, tweak_, tweak_);
  return kOk;
}

// Short input is zero-extended and input past 16 bytes is ignored. dataUnit_ stays unchanged, so
// the value lasts only until Process reaches a unit boundary and derives the tweak from dataUnit_
// again.
int AesXtsCipher::SetTweakBytes(const uint8_t* bytes, int length) {
  if (tweakForward_ == nullptr) return kOutOfMemory;
  if (rounds_ == 0) return kCipherBadKeySize;
  if (tweak_ == nullptr) tweak_ = static_cast<uint8_t*>(AllocateBlock(16));
  if (tweak_ == nullptr) return kOutOfMemory;
  std::memset(tweak_, 0, 16);
  std::memcpy(tweak_, bytes, static_cast<size_t>(length < 0 ? 0 : (length > 16 ? 16 : length)));
  AesEncryptBlock(tweakForward_, rounds_, tweak_, tweak_);
  return kOk;
}

void AesXtsCipher::SetTweak(int64_t number) {
  dataUnit_ = number;
  if (tweakForward_ != nullptr && rounds_ != 0) ComputeTweak();
}

int AesXtsCipher::Process(const uint8_t* in, int& length, uint8_t* out, bool final) {
  if (dataForward_ == nullptr) return kOutOfMemory;
  if (rounds_ == 0) {
    length = 0;
    return kCipherBadKeySize;
  }
  if (length == 0) return kOk;
  if (length < 16 || (length % 16 != 0 && !final)) {
    length = 0;
    return kCipherBadLength;
  }
  const int tail = length % 16;
  // With a tail, the last full block is held back for stealing: 40 bytes give tail 8 and m 1,
  // leaving 24 bytes for the end step.
  const int m = tail == 0 ? length / 16 : length / 16 - 1;
  // At least one block per unit, which keeps the modulo below from dividing by zero; 512 bytes
  // give 32.
  const int u = dataUnitLength / 16 > 0 ? dataUnitLength / 16 : 1;
  if (tweak_ == nullptr && ComputeTweak() != 0) return kOutOfMemory;
  const uint32_t* key = encrypting_ ? dataForward_ : dataInverse_;
  uint8_t x[16];
  for (int i = 0; i < m; ++i) {
    if (i > 0 && i % u == 0) {
      ++dataUnit_;
      ComputeTweak();
    }
    Xor16(x, in + 16 * i, tweak_);
    if (encrypting_) AesEncryptBlock(key, rounds_, x, x);
    else AesDecryptBlock(key, rounds_, x, x);
    Xor16(out + 16 * i, x, tweak_);
    MulAlpha(tweak_);
  }
  // The loop changes units only before a further block, so a boundary right at its end is handled
  // here, for the tail or the next call.
  if (m > 0 && m % u == 0) {
    ++dataUnit_;
    ComputeTweak();
  }
  if (tail > 0) {
    const uint8_t* pm = in + 16 * m;
    const uint8_t* pt = pm + 16;
    uint8_t* om = out + 16 * m;
    uint8_t cc[16], pp[16];
    if (encrypting_) {
      Xor16(cc, pm, tweak_);
      AesEncryptBlock(key, rounds_, cc, cc);
      Xor16(cc, cc, tweak_);
      MulAlpha(tweak_);
      std::memcpy(pp, pt, static_cast<size_t>(tail));
      // The short block is filled up with the end of cc; those bytes are not output, as decryption
      // recovers them from the block written at om.
      std::memcpy(pp + tail, cc + tail, static_cast<size_t>(16 - tail));
      Xor16(x, pp, tweak_);
      AesEncryptBlock(key, rounds_, x, x);
      std::memcpy(om + 16, cc, static_cast<size_t>(tail));  // before om is written: in may equal out
      Xor16(om, x, tweak_);
    } else {
      uint8_t t2[16];
      // Decryption needs the two tweaks in reverse order: the last full ciphertext block was made
      // with the later one, so tweak_ is kept for the second step.
      std::memcpy(t2, tweak_, 16);
      MulAlpha(t2);
      Xor16(pp, pm, t2);
      AesDecryptBlock(key, rounds_, pp, pp);
      Xor16(pp, pp, t2);
      std::memcpy(cc, pt, static_cast<size_t>(tail));
      // The end of pp is the ciphertext borrowed during encryption; with the tail bytes it
      // rebuilds the block that tweak_ belongs to.
      std::memcpy(cc + tail, pp + tail, static_cast<size_t>(16 - tail));
      Xor16(x, cc, tweak_);
      AesDecryptBlock(key, rounds_, x, x);
      // The tail ciphertext is already copied to cc, so this write may overlap it when in equals
      // out.
      std::memcpy(om + 16, pp, static_cast<size_t>(tail));
      Xor16(om, x, tweak_);
      SecureZero(t2, 16);
    }
    SecureZero(cc, 16);
    SecureZero(pp, 16);
  }
  SecureZero(x, 16);
  return kOk;
}

}  // namespace velquor
