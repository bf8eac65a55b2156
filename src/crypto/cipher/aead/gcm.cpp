// AES-GCM (NIST SP 800-38D) with Shoup's 4-bit GHASH tables, or carry-less GHASH
// (PCLMULQDQ, PMULL) where the processor has it.
#include "crypto/cipher/aead/gcm.h"

#include <cstring>

#include "crypto/byte_order.h"
#include "crypto/cipher/xor_bytes.h"
#include "crypto/ct_utils.h"
#include "foundation/core/memory.h"
#include "foundation/core/result_codes.h"

namespace velquor {

using byte_order::LoadBe64;
using byte_order::StoreBe64;
using xor_bytes::Xor16;

namespace {

// Reduction constants for the 4 bits shifted out in one step.
constexpr uint64_t kLast4[16] = {0x0000, 0x1c20, 0x3840, 0x2460, 0x7080, 0x6ca0, 0x48c0, 0x54e0,
                                 0xe100, 0xfd20, 0xd940, 0xc560, 0x9180, 0x8da0, 0xa9c0, 0xb5e0};

#if defined(VELQUOR_AES_X86) || defined(VELQUOR_AES_ARM)
#define VELQUOR_GCM_CARRYLESS 1
// The carry-less GHASH of this processor: PCLMULQDQ on x86-64, PMULL on arm64.
#if defined(VELQUOR_AES_X86)
constexpr uint32_t kCarrylessFeatures = kGcmClmulFeatures;
inline void CarrylessInit(uint8_t* key, const uint8_t* h) { GhashClmulInit(key, h); }
inline void CarrylessGhash(const uint8_t* key, uint8_t* state, const uint8_t* data, size_t blocks) {
  GhashClmul(key, state, data, blocks);
}
#else
constexpr uint32_t kCarrylessFeatures = kGcmPmullFeatures;
inline void CarrylessInit(uint8_t* key, const uint8_t* h) { GhashPmullInit(key, h); }
inline void CarrylessGhash(const uint8_t* key, uint8_t* state, const uint8_t* data, size_t blocks) {
  GhashPmull(key, state, data, blocks);
}
#endif
#endif

// Adds one to the last four bytes as a big-endian number. The carry moves left only while a byte
// wraps to zero, so 00 00 00 ff becomes 00 00 01 00, and ff ff ff ff wraps to zero without
// touching the first twelve bytes.
inline void Inc32(uint8_t* block) {
  for (int i = 15; i >= 12; --i)
    if (++block[i] != 0) break;
}

}  // namespace

AesGcmCipher::~AesGcmCipher() {
#if defined(VELQUOR_GCM_CARRYLESS)
  SecureZero(hPowers_, sizeof(hPowers_));
#endif
  SecureZero(hl_, sizeof(hl_));
  SecureZero(hh_, sizeof(hh_));
  SecureZero(buffer_, sizeof(buffer_));
  // The raw key is kept after Setup so that a later Setup can compare against it, which is why it
  // needs wiping too.
  SecureZero(key_, sizeof(key_));
}

int AesGcmCipher::Setup(const uint8_t* key, int keyBytes) {
  // A message under the key of the last one (a TLS connection's records)
  // keeps the key schedule and the hash key's tables: only the message state
  // starts over. The tables are rebuilt when the carry-less choice changed.
  const bool sameKey = keyBytes_ != 0 && keyBytes == keyBytes_ && aes_.HasSchedule() &&
                       ct::BytesEqual(key, key_, static_cast<size_t>(keyBytes)) != 0;
#if defined(VELQUOR_GCM_CARRYLESS)
  // hPowers_ is filled only when the carry-less code was available, so tables built under the
  // other choice cannot be reused.
  const bool reuse = sameKey && clmulKey_ == HasCpuFeature(kCarrylessFeatures);
#else
  const bool reuse = sameKey;
#endif
  std::memset(ghash_, 0, 16);
  std::memset(counter_, 0, 16);
  std::memset(j0_, 0, 16);
  std::memset(work_, 0, 16);
  std::memset(buffer_, 0, 16);
  bufferCount_ = 0;
  state_ = 0;
  aadBits_ = 0;
  messageBits_ = 0;
  twelveByteIv_ = true;
  // 2^32 - 1 counter values; Process takes one off for J0, which leaves 2^32 - 2 data blocks
  // before the 32-bit counter would come back to J0.
  remainingBlocks_ = 0xFFFFFFFFu;
  if (reuse) return kOk;
  // The old key is forgotten before the new schedule is built, so after a refused key the next
  // Setup cannot match it and take the reuse path.
  SecureZero(key_, sizeof(key_));
  keyBytes_ = 0;
  const int rc = aes_.Setup(key, keyBytes, 1, kModeCtr);
  if (rc != 0) {
    // Refused (a key that is not 16, 24 or 32 bytes): nothing runs until a valid Setup.
    state_ = kClosed;
    SecureZero(hl_, sizeof(hl_));
    SecureZero(hh_, sizeof(hh_));
    return rc;
  }
  // The hash key H is the encryption of the all-zero block.
  uint8_t h[16] = {};
  aes_.EncryptBlock(h, h);
  uint64_t vh = LoadBe64(h), vl = LoadBe64(h + 8);
  // Table entry i is H times the 4-bit polynomial i. GCM puts the lowest power in the highest bit,
  // so entry 8 is H itself, and entries 4, 2 and 1 are H times x, x^2 and x^3.
  hl_[8] = vl;
  hh_[8] = vh;
  hh_[0] = 0;
  hl_[0] = 0;
  // Multiplying by x is a right shift by one. A bit that falls off the low end is folded back by
  // xoring 0xe1 into the top byte.
  for (int i = 4; i > 0; i >>= 1) {
    const uint64_t t = (vl & 1) * 0xe1000000ULL;
    vl = (vh << 63) | (vl >> 1);
    vh = (vh >> 1) ^ (t << 32);
    hl_[i] = vl;
    hh_[i] = vh;
  }
  // Multiplication is linear, so the other entries are xors of those already present: entry 13 is
  // formed at i = 8, j = 5 as entry 8 xor entry 5.
  for (int i = 2; i <= 8; i *= 2) {
    vh = hh_[i];
    vl = hl_[i];
    for (int j = 1; j < i; ++j) {
      hh_[i + j] = vh ^ hh_[j];
      hl_[i + j] = vl ^ hl_[j];
    }
  }
#if defined(VELQUOR_GCM_CARRYLESS)
  clmulKey_ = HasCpuFeature(kCarrylessFeatures);
  if (clmulKey_) CarrylessInit(hPowers_, h);
#endif
  SecureZero(h, 16);
  std::memcpy(key_, key, static_cast<size_t>(keyBytes));
  keyBytes_ = keyBytes;
  return kOk;
}

// Both conditions matter: the flag says hPowers_ was filled for this key, the feature test that
// the instructions may be used now. Otherwise Multiply uses the 4-bit tables, which Setup builds
// in either case.
bool AesGcmCipher::UseClmul() const {
#if defined(VELQUOR_GCM_CARRYLESS)
  return clmulKey_ && HasCpuFeature(kCarrylessFeatures);
#else
  return false;
#endif
}

void AesGcmCipher::Multiply(uint8_t* x) const {
#if defined(VELQUOR_GCM_CARRYLESS)
  if (UseClmul()) {
    // A GHASH step xors the block into the state and then multiplies by H, so hashing one zero
    // block gives the plain product.
    static const uint8_t kZero[16] = {};
    CarrylessGhash(hPowers_, x, kZero, 1);
    return;
  }
#endif
  // Horner's rule over the 32 nibbles, from the highest power (low nibble of the last byte) to the
  // lowest. The first nibble only loads the table entry, hence the test for i != 15 below.
  unsigned lo = x[15] & 0xF;
  uint64_t zh = hh_[lo], zl = hl_[lo];
  for (int i = 15; i >= 0; --i) {
    lo = x[i] & 0xF;
    const unsigned hi = (x[i] >> 4) & 0xF;
    if (i != 15) {
      const unsigned rem = static_cast<unsigned>(zl & 0xF);
      zl = (zh << 60) | (zl >> 4);
      zh = (zh >> 4) ^ (kLast4[rem] << 48) ^ hh_[lo];
      zl ^= hl_[lo];
    }
    // Moving on one nibble multiplies by x^4. The four bits shifted out select the reduction to
    // fold in at the top: rem = 1 xors 0x1c20 into the upper 16 bits of zh.
    const unsigned rem = static_cast<unsigned>(zl & 0xF);
    zl = (zh << 60) | (zl >> 4);
    zh = (zh >> 4) ^ (kLast4[rem] << 48) ^ hh_[hi];
    zl ^= hl_[hi];
  }
  StoreBe64(x, zh);
  StoreBe64(x + 8, zl);
}

// The IV may arrive in pieces, so its final length is unknown here. Each byte is hashed and the
// first twelve are also kept in buffer_, leaving FinishIv free to use either form.
int AesGcmCipher::AddIv(const uint8_t* iv, int length) {
  if (state_ != 0) return kGcmWrongState;
  for (int i = 0; i < length; ++i) {
    const uint64_t fed = aadBits_ / 8;  // IV bytes so far (the AAD counter serves the IV phase)
    if (fed < 12) buffer_[fed] = iv[i];
    ghash_[bufferCount_++] ^= iv[i];
    if (bufferCount_ == 16) {
      Multiply(ghash_);
      bufferCount_ = 0;
    }
    aadBits_ += 8;
    if (fed + 1 > 12) twelveByteIv_ = false;
  }
  return kOk;
}

void AesGcmCipher::FinishIv() {
  const uint64_t ivBits = aadBits_;
  // A 96-bit IV is used directly, followed by the 32-bit value 1. For other lengths J0 is the
  // GHASH of the zero-padded IV and a block holding its bit length.
  if (twelveByteIv_ && ivBits == 96) {
    std::memcpy(j0_, buffer_, 12);
    j0_[12] = 0;
    j0_[13] = 0;
    j0_[14] = 0;
    j0_[15] = 1;
  } else {
    if (bufferCount_ != 0) Multiply(ghash_);
    uint8_t lengths[16] = {};
    StoreBe64(lengths + 8, ivBits);
    Xor16(ghash_, lengths);
    Multiply(ghash_);
    std::memcpy(j0_, ghash_, 16);
  }
  std::memcpy(counter_, j0_, 16);
  // The hash and the bit counter served the IV until now and must start from zero for the AAD. j0_
  // stays unchanged for the tag mask in Final.
  std::memset(ghash_, 0, 16);
  std::memset(buffer_, 0, 16);
  bufferCount_ = 0;
  aadBits_ = 0;
  messageBits_ = 0;
  state_ = 1;
}

// The first call closes the IV phase, and a length of 0 is enough for that; Process refuses state
// 0. Further calls continue a partial block: 20 bytes leave bufferCount_ at 4, and the next 12
// complete that block.
int AesGcmCipher::AddAad(const uint8_t* aad, int length) {
  if (state_ == 0) {
    // An empty IV would make the tag mask AES-K(0) = H and give the hash key away.
    if (aadBits_ == 0) return kGcmWrongState;
    FinishIv();
  }
  if (state_ != 1) return kGcmWrongState;
  int i = 0;
  for (; i < length && bufferCount_ != 0; ++i) {
    ghash_[bufferCount_++] ^= aad[i];
    if (bufferCount_ == 16) {
      Multiply(ghash_);
      bufferCount_ = 0;
    }
  }
#if defined(VELQUOR_GCM_CARRYLESS)
  if (UseClmul() && length - i >= 16) {
    const int blocks = (length - i) / 16;
    CarrylessGhash(hPowers_, ghash_, aad + i, static_cast<size_t>(blocks));
    i += 16 * blocks;
  }
#endif
  for (; length - i >= 16; i += 16) {
    Xor16(ghash_, aad + i);
    Multiply(ghash_);
  }
  for (; i < length; ++i) ghash_[bufferCount_++] ^= aad[i];
  aadBits_ += static_cast<uint64_t>(length < 0 ? 0 : length) * 8;
  return kOk;
}

// The counter is advanced before it is encrypted, so the first data block uses J0 + 1. At the
// limit neither counter_ nor buffer_ changes.
int AesGcmCipher::NextKeystream() {
  if (remainingBlocks_ == 0) return kGcmBlockLimit;
  --remainingBlocks_;
  Inc32(counter_);
  aes_.EncryptBlock(counter_, buffer_);
  return kOk;
}

// A message may be split at any byte. bufferCount_ is the position both in the keystream block in
// buffer_ and in the GHASH block, so the two advance together. The hash covers the ciphertext in
// both directions.
int AesGcmCipher::Process(const uint8_t* in, int length, uint8_t* out, bool encrypt) {
  // Only between the IV and the tag: after Final no tag covers further output.
  if (state_ != 1 && state_ != 2) return kGcmWrongState;
  if (!aes_.HasSchedule()) return kOutOfMemory;
  if (state_ == 1) {
    // Closes the last AAD block. Bytes never xored in count as zero, so this multiplication alone
    // provides the padding and the ciphertext starts on a block boundary.
    if (bufferCount_ != 0) Multiply(ghash_);
    bufferCount_ = 0;
    state_ = 2;
    --remainingBlocks_;  // the counter value J0 itself is never used for data
  }
  int i = 0;
  // Finish a partial block first.
  while (i < length && bufferCount_ != 0) {
    // The ciphertext byte is saved before out is written, because out may be the same buffer as
    // in.
    const uint8_t c = encrypt ? static_cast<uint8_t>(in[i] ^ buffer_[bufferCount_]) : in[i];
    out[i] = static_cast<uint8_t>(in[i] ^ buffer_[bufferCount_]);
    ghash_[bufferCount_++] ^= c;
    if (bufferCount_ == 16) {
      Multiply(ghash_);
      bufferCount_ = 0;
    }
    ++i;
  }
  // Whole blocks.
#if defined(VELQUOR_AES_X86)
  if (UseClmul() && length - i >= 16 && static_cast<uint32_t>((length - i) / 16) <= remainingBlocks_) {
    const int blocks = (length - i) / 16;
    if (blocks >= 8 && HasCpuFeature(kGcmVaesFeatures)) {
      GcmVaesCrypt(aes_.Schedule(), aes_.Rounds(), hPowers_, ghash_, counter_, in + i, out + i,
                   static_cast<size_t>(blocks), encrypt);
    } else {
      GcmClmulCrypt(aes_.Schedule(), aes_.Rounds(), hPowers_, ghash_, counter_, in + i, out + i,
                    static_cast<size_t>(blocks), encrypt);
    }
    // The bulk routines do not go through NextKeystream, so their blocks are charged here. A
    // request above the remaining count skips them and goes block by block below.
    remainingBlocks_ -= static_cast<uint32_t>(blocks);
    i += 16 * blocks;
  }
#endif
#if defined(VELQUOR_AES_ARM)
  // Whole blocks: the keystream block by block, the GHASH of their ciphertext
  // in one call (eight blocks per reduction). The ciphertext is hashed before
  // it is overwritten when decrypting in place.
  if (UseClmul() && length - i >= 16 && static_cast<uint32_t>((length - i) / 16) <= remainingBlocks_) {
    const int blocks = (length - i) / 16;
    const int start = i;
    if (!encrypt) CarrylessGhash(hPowers_, ghash_, in + start, static_cast<size_t>(blocks));
    for (int b = 0; b < blocks; ++b, i += 16) {
      NextKeystream();  // cannot fail: blocks <= remainingBlocks_
      uint64_t x[2], k[2];
      std::memcpy(x, in + i, 16);
      std::memcpy(k, buffer_, 16);
      x[0] ^= k[0];
      x[1] ^= k[1];
      std::memcpy(out + i, x, 16);
    }
    if (encrypt) CarrylessGhash(hPowers_, ghash_, out + start, static_cast<size_t>(blocks));
  }
#endif
  while (length - i >= 16) {
    const int rc = NextKeystream();
    if (rc != 0) return rc;
    uint64_t x[2], k[2];
    std::memcpy(x, in + i, 16);
    std::memcpy(k, buffer_, 16);
    // When decrypting, the input is hashed before the store below can overwrite it; when
    // encrypting, the ciphertext exists only after that store.
    if (!encrypt) Xor16(ghash_, in + i);
    x[0] ^= k[0];
    x[1] ^= k[1];
    std::memcpy(out + i, x, 16);
    if (encrypt) Xor16(ghash_, out + i);
    Multiply(ghash_);
    i += 16;
  }
  // Trailing partial block.
  if (i < length) {
    // The unused rest of this keystream block stays in buffer_. After a 20-byte call bufferCount_
    // is 4, and the next call continues at buffer_[4].
    const int rc = NextKeystream();
    if (rc != 0) return rc;
    while (i < length) {
      const uint8_t c = encrypt ? static_cast<uint8_t>(in[i] ^ buffer_[bufferCount_]) : in[i];
      out[i] = static_cast<uint8_t>(in[i] ^ buffer_[bufferCount_]);
      ghash_[bufferCount_++] ^= c;
      ++i;
    }
  }
  messageBits_ += static_cast<uint64_t>(length < 0 ? 0 : length) * 8;
  return kOk;
}

// Needs state 2, which Process sets even for a length of 0. With compute set, tagLength is capped
// at 16 and written back; otherwise tag is input and is compared.
int AesGcmCipher::Final(uint8_t* tag, int& tagLength, bool compute) {
  if (state_ != 2 || tag == nullptr) return kGcmWrongState;
  if (bufferCount_ != 0) {
    Multiply(ghash_);
    bufferCount_ = 0;
  }
  // The last GHASH block holds the AAD and message lengths in bits, big-endian: 20 and 16 bytes
  // give 160 and 128.
  StoreBe64(work_, aadBits_);
  StoreBe64(work_ + 8, messageBits_);
  Xor16(ghash_, work_);
  Multiply(ghash_);
  aes_.EncryptBlock(j0_, work_);
  Xor16(work_, ghash_);  // work_ = full tag
  int rc = kOk;
  if (compute) {
    const int n = tagLength > 16 ? 16 : tagLength;
    if (!IsAllowedGcmTagLength(n)) {
      rc = kGcmWrongState;
    } else {
      std::memcpy(tag, work_, static_cast<size_t>(n));
      tagLength = n;
    }
  } else {
    // The length is tested first, so the comparison runs only for allowed tag lengths.
    rc = IsAllowedGcmTagLength(tagLength) && ct::BytesEqual(tag, work_, static_cast<size_t>(tagLength))
             ? static_cast<int>(kOk)
             : static_cast<int>(kGcmTagMismatch);
  }
  // After a mismatch work_ still holds the tag that would have been accepted, so it is wiped on
  // every result.
  SecureZero(work_, 16);
  state_ = kClosed;  // a new message needs Setup
  return rc;
}

// Copies a message at any stage, so that both objects can continue it separately from the same
// point.
void AesGcmCipher::CopyFrom(const AesGcmCipher& other) {
  if (&other == this) return;
  aes_.CopyFrom(other.aes_);
  std::memcpy(ghash_, other.ghash_, 16);
  std::memcpy(counter_, other.counter_, 16);
  std::memcpy(j0_, other.j0_, 16);
  std::memcpy(work_, other.work_, 16);
  std::memcpy(buffer_, other.buffer_, 16);
  bufferCount_ = other.bufferCount_;
  state_ = other.state_;
  aadBits_ = other.aadBits_;
  messageBits_ = other.messageBits_;
  std::memcpy(hl_, other.hl_, sizeof(hl_));
  std::memcpy(hh_, other.hh_, sizeof(hh_));
  twelveByteIv_ = other.twelveByteIv_;
  remainingBlocks_ = other.remainingBlocks_;
  // The key travels with its schedule and tables, so the reuse test in Setup also holds for the
  // copy.
  std::memcpy(key_, other.key_, sizeof(key_));
  keyBytes_ = other.keyBytes_;
#if defined(VELQUOR_GCM_CARRYLESS)
  std::memcpy(hPowers_, other.hPowers_, sizeof(hPowers_));
  clmulKey_ = other.clmulKey_;
#endif
}

}  // namespace velquor
