// OCB3 over AES (RFC 7253).
#include "crypto/cipher/aead/ocb.h"

#include <cstring>

#include "crypto/cipher/xor_bytes.h"
#include "crypto/ct_utils.h"
#include "foundation/core/memory.h"
#include "foundation/core/result_codes.h"

namespace velquor {

using xor_bytes::Xor16;

namespace {

// Multiplies a 128-bit big-endian value by x in GF(2^128): shift left one bit, then xor 0x87 into
// the last byte if a bit fell off the top. An input of 0x80 followed by zeros gives fifteen zero
// bytes and 0x87.
inline void Double(const uint8_t* in, uint8_t* out) {
  const uint8_t carry = in[0] >> 7;
  for (int i = 0; i < 15; ++i) out[i] = static_cast<uint8_t>((in[i] << 1) | (in[i + 1] >> 7));
  out[15] = static_cast<uint8_t>((in[15] << 1) ^ (carry * 0x87));
}
// i must not be zero, as __builtin_ctzll(0) is undefined; callers increment their index before
// use, so it starts at 1.
inline int Ntz(uint64_t i) { return __builtin_ctzll(i); }

}  // namespace

// Entry k of the table is L_0 doubled k times, added on first need: blocks 1, 2, 3, 4 use entries
// 0, 1, 0, 2. Setup must have stored L_0, since each new entry is doubled from the last one.
// Returns null when the table cannot grow.
const uint8_t* AesOcbCipher::L(uint64_t i) {
  const int index = Ntz(i);
  while (lTable_.Length() < 16 * (index + 1)) {
    const int have = lTable_.Length();
    uint8_t next[16];
    Double(lTable_.Bytes() + have - 16, next);
    if (lTable_.AppendBytes(next, 16) != 0) return nullptr;
  }
  return lTable_.Bytes() + 16 * index;
}

int AesOcbCipher::Setup(const uint8_t* key, int keyLen, const uint8_t* nonce, int nonceLen, const uint8_t* aad,
                        int aadLen, int tagBytes, int encrypting) {
  // Stays false through every early return, so a failed Setup leaves the other calls refusing to
  // run.
  ready_ = false;
  if (nonceLen < 1 || nonceLen > 15 || tagBytes < 1 || tagBytes > 16) return kFailed;
  encrypting_ = encrypting;
  tagBytes_ = tagBytes;
  // This schedule always encrypts, because the L values, nonce, AAD, final partial block and tag
  // need the forward cipher even when decrypting.
  int rc = forward_.Setup(key, keyLen, 1, kModeCbc);
  if (rc != 0) return rc;
  rc = message_.Setup(key, keyLen, encrypting, kModeCbc);
  if (rc != 0) return rc;
  std::memset(lStar_, 0, 16);
  forward_.EncryptBlock(lStar_, lStar_);
  Double(lStar_, lDollar_);
  uint8_t l0[16];
  Double(lDollar_, l0);
  lTable_.Clear();
  if (lTable_.AppendBytes(l0, 16) != 0) return kOutOfMemory;
  // Offset_0 from the nonce.
  uint8_t block[16] = {};
  // The tag length in bits fills the top seven bits: 12 bytes give 96 << 1 = 0xC0, 16 bytes give
  // 0.
  block[0] = static_cast<uint8_t>(((tagBytes * 8) % 128) << 1);
  // Or, not assignment: with a 15-byte nonce this marker bit shares byte 0 with the tag length.
  block[15 - nonceLen] |= 0x01;
  std::memcpy(block + 16 - nonceLen, nonce, static_cast<size_t>(nonceLen));
  const int bottom = block[15] & 0x3F;
  block[15] &= 0xC0;
  uint8_t stretch[24];
  forward_.EncryptBlock(block, stretch);
  for (int i = 0; i < 8; ++i) stretch[16 + i] = static_cast<uint8_t>(stretch[i] ^ stretch[i + 1]);
  // bottom is at most 63, so the highest stretch index read is 15 + 7 + 1 = 23. For bottom = 13
  // the offset starts 1 byte and 5 bits in.
  const int byteShift = bottom / 8, bitShift = bottom % 8;
  for (int i = 0; i < 16; ++i) {
    const unsigned hi = stretch[i + byteShift];
    const unsigned lo = (i + byteShift + 1 < 24) ? stretch[i + byteShift + 1] : 0;
    offset_[i] = static_cast<uint8_t>(bitShift == 0 ? hi : ((hi << bitShift) | (lo >> (8 - bitShift))));
  }
  std::memset(checksum_, 0, 16);
  std::memset(aadSum_, 0, 16);
  std::memset(aadOffset_, 0, 16);
  aadCount_ = 0;
  aadIndex_ = 0;
  messageIndex_ = 0;
  // Whole AAD blocks now; a partial last block waits for the final call.
  int i = 0;
  for (; aadLen - i > 16 || (aadLen - i == 16); i += 16) {
    const uint8_t* li = L(++aadIndex_);
    if (li == nullptr) return kOutOfMemory;
    Xor16(aadOffset_, li);
    uint8_t x[16];
    std::memcpy(x, aad + i, 16);
    Xor16(x, aadOffset_);
    forward_.EncryptBlock(x, x);
    Xor16(aadSum_, x);
  }
  aadCount_ = aadLen - i;
  if (aadCount_ > 0) std::memcpy(aadBuffer_, aad + i, static_cast<size_t>(aadCount_));
  ready_ = true;
  return kOk;
}

// Pads the 1 to 15 leftover AAD bytes with 0x80 and zeros. Clearing the count makes a repeated
// call do nothing.
void AesOcbCipher::FinishAad() {
  if (aadCount_ == 0) return;
  uint8_t x[16] = {};
  std::memcpy(x, aadBuffer_, static_cast<size_t>(aadCount_));
  x[aadCount_] = 0x80;
  Xor16(aadOffset_, lStar_);
  Xor16(x, aadOffset_);
  forward_.EncryptBlock(x, x);
  Xor16(aadSum_, x);
  aadCount_ = 0;
}

// Non-final calls need a multiple of 16 bytes, as a remainder is neither processed nor kept. The
// final call is required even with length 0, because it adds the partial AAD block before the tag.
int AesOcbCipher::ProcessBlocks(const uint8_t* in, int length, uint8_t* out, bool final) {
  if (!ready_) return kFailed;
  const int whole = length & ~15;
  for (int i = 0; i < whole; i += 16) {
    const uint8_t* li = L(++messageIndex_);
    if (li == nullptr) return kOutOfMemory;
    Xor16(offset_, li);
    uint8_t x[16];
    std::memcpy(x, in + i, 16);
    // The checksum covers plaintext, so it is taken before encryption here and after decryption
    // below.
    if (encrypting_) Xor16(checksum_, x);
    Xor16(x, offset_);
    if (encrypting_) message_.EncryptBlock(x, x);
    else message_.DecryptBlock(x, x);
    Xor16(x, offset_);
    if (!encrypting_) Xor16(checksum_, x);
    std::memcpy(out + i, x, 16);
  }
  if (!final) return kOk;
  FinishAad();
  const int rest = length - whole;
  if (rest > 0) {
    Xor16(offset_, lStar_);
    uint8_t pad[16];
    forward_.EncryptBlock(offset_, pad);
    uint8_t plain[16] = {};
    for (int i = 0; i < rest; ++i) {
      const uint8_t o = static_cast<uint8_t>(in[whole + i] ^ pad[i]);
      // Reads the input before out is written, so in and out may be the same buffer.
      plain[i] = encrypting_ ? in[whole + i] : o;
      out[whole + i] = o;
    }
    plain[rest] = 0x80;
    Xor16(checksum_, plain);
    SecureZero(pad, 16);
    SecureZero(plain, 16);
  }
  return kOk;
}

// Uses the tag length given to Setup; when decrypting, tagLen is not read and a mismatch returns
// 1000.
int AesOcbCipher::ComputeOrVerifyTag(uint8_t* tag, int& tagLen) {
  if (!ready_ || tag == nullptr) return kFailed;
  uint8_t full[16];
  std::memcpy(full, checksum_, 16);
  Xor16(full, offset_);
  Xor16(full, lDollar_);
  forward_.EncryptBlock(full, full);
  Xor16(full, aadSum_);
  int rc = kOk;
  if (encrypting_) {
    std::memcpy(tag, full, static_cast<size_t>(tagBytes_));
    tagLen = tagBytes_;
  } else {
    rc = ct::BytesEqual(tag, full, static_cast<size_t>(tagBytes_)) ? 0 : 1000;
  }
  SecureZero(full, 16);
  return rc;
}

}  // namespace velquor
