/*
 * Computes a PBKDF2 key one digest-length block at a time in a work buffer, and copies the
 * requested bytes to the caller only after the last block has succeeded. Derive keys the inherited
 * HMAC and stores the hash id; DeriveBlock reads both, so it needs a Derive that got past Init.
 * Inside a block each HMAC result is the message of the next one.
 */
#include "crypto/kdf/pbkdf2.h"

#include <cstring>

#include "crypto/byte_order.h"
#include "foundation/core/memory.h"
#include "foundation/core/result_codes.h"

namespace velquor {

int Pbkdf2Deriver::Derive(int hashId, const uint8_t* password, int passwordLength, const uint8_t* salt,
                          int saltLength, int iterations, int keyBits, uint8_t* out) {
  hashId_ = hashId;
  const int keyBytes = keyBits / 8;
  if (iterations < 1 || keyBytes < 1) return kNumberOutOfRange;
  const int hLen = HashAlgorithm::DigestLength(hashId);
  // A digest length of 0 marks an unknown hash id and would divide by zero below.
  if (hLen == 0 || keyBytes > kMaxBlocks * hLen) return kOutOfMemory;
  int rc = Init(hashId, password, passwordLength < 0 ? 0 : passwordLength);
  if (rc != kOk) return rc;
  // Rounds up: 48 bytes from a 20-byte digest take (48 + 19) / 20 = 3 blocks, and the last 12 of
  // the 60 bytes are dropped.
  const int blocks = (keyBytes + hLen - 1) / hLen;
  const size_t workBytes = static_cast<size_t>(blocks) * static_cast<size_t>(hLen);
  WipingStringBuffer work;
  if ((rc = work.Resize(static_cast<int>(workBytes))) != kOk) return rc;
  uint8_t* w = reinterpret_cast<uint8_t*>(work.MutableData());
  for (int i = 0; i < blocks; ++i) {
    if ((rc = DeriveBlock(salt, saltLength, iterations, i, w + static_cast<size_t>(i) * hLen)) != kOk) return rc;
  }
  std::memcpy(out, w, static_cast<size_t>(keyBytes));
  return kOk;
}

int Pbkdf2Deriver::DeriveBlock(const uint8_t* salt, int saltLength, int iterations, int blockIndex, uint8_t* out) {
  const int hLen = HashAlgorithm::DigestLength(hashId_);
  uint8_t index[4];
  byte_order::StoreBe32(index, static_cast<uint32_t>(blockIndex) + 1);
  // U1 = PRF(P, S || INT(i)), then U_k = PRF(P, U_k-1); T = U1 XOR ... XOR Uc.
  int rc = Update(salt, salt != nullptr && saltLength > 0 ? saltLength : 0);
  if (rc == kOk) rc = Update(index, 4);
  if (rc == kOk) rc = Final();
  if (rc != kOk) return rc;
  uint8_t t[64], u[64];
  std::memcpy(u, ResultData(), static_cast<size_t>(hLen));
  std::memcpy(t, u, static_cast<size_t>(hLen));
  for (int k = 1; k < iterations; ++k) {
    rc = Update(u, hLen);
    if (rc == kOk) rc = Final();
    // Leaves by break, not return, so that both buffers are still wiped.
    if (rc != kOk) break;
    std::memcpy(u, ResultData(), static_cast<size_t>(hLen));
    for (int j = 0; j < hLen; ++j) t[j] ^= u[j];
  }
  if (rc == kOk) std::memcpy(out, t, static_cast<size_t>(hLen));
  SecureZero(t, sizeof t);
  SecureZero(u, sizeof u);
  return rc;
}

}  // namespace velquor
