/*
 * Computes keyed MACs with three digest objects: digest_ does the running work, while the other
 * two just store the state after a key block. Init records the key and raises needsKeyBlock_; the
 * next Update or Final then passes through StartFromKey, which runs Key if keyed_ is 0 and copies
 * the inner state into digest_. Final hashes the inner digest again from a copy of the outer
 * state, leaves the MAC as digest_'s result and raises needsKeyBlock_ for the next message.
 */
#include "crypto/hash/hmac.h"

#include <cstring>

#include "foundation/core/memory.h"
#include "foundation/core/result_codes.h"

namespace velquor {

HmacAlgorithm::~HmacAlgorithm() {
  digest_.ReleaseStates();
  innerKeyed_.ReleaseStates();
  outerKeyed_.ReleaseStates();
}

int HmacAlgorithm::BlockSize(int hashId) {
  switch (hashId) {
    case 4:
    case 5:
    case 6:
    case 7:
      return 128;
    case 10:
      return 16;
    case 12:
      return 144;
    case 13:
      return 136;
    case 14:
      return 104;
    case 15:
      return 72;
    case 16:
      return 168;
    case 17:
      return 136;
    default:
      return 64;
  }
}

int HmacAlgorithm::Init(int hashId, const uint8_t* key, int keyLength) {
  needsKeyBlock_ = 1;
  // Marks the stored inner and outer states as belonging to the old key, so the next MAC rebuilds
  // them.
  keyed_ = 0;
  hashId_ = hashId;
  digest_.SetAlgorithm(hashId);
  if (key == nullptr || keyLength < 0) keyLength = 0;
  return key_.Assign(key, keyLength);
}

int HmacAlgorithm::Key() {
  const int block = BlockSize(hashId_);
  uint8_t innerBlock[kMaxBlockSize] = {};
  uint8_t outerBlock[kMaxBlockSize] = {};

  const uint8_t* key = key_.Bytes();
  int keyLength = key_.Length();
  int rc = kOk;
  // Only a key longer than the block is hashed. With SHA-256 a 64-byte key is used as it is, while
  // a 65-byte key becomes 32 digest bytes followed by 32 zeros.
  if (keyLength > block) {
    rc = digest_.SetAlgorithm(hashId_);
    if (rc == kOk) rc = digest_.Update(key, keyLength);
    if (rc == kOk) rc = digest_.Final();
    if (rc != kOk) return rc;
    key = digest_.ResultData();
    keyLength = digest_.ResultLength() < block ? digest_.ResultLength() : block;
  }
  std::memcpy(innerBlock, key, static_cast<size_t>(keyLength));
  std::memcpy(outerBlock, key, static_cast<size_t>(keyLength));
  for (int i = 0; i < block; ++i) {
    innerBlock[i] ^= 0x36;
    outerBlock[i] ^= 0x5c;
  }
  rc = innerKeyed_.SetAlgorithm(hashId_);
  if (rc == kOk) rc = innerKeyed_.Update(innerBlock, block);
  if (rc == kOk) rc = outerKeyed_.SetAlgorithm(hashId_);
  if (rc == kOk) rc = outerKeyed_.Update(outerBlock, block);
  SecureZero(innerBlock, sizeof innerBlock);
  SecureZero(outerBlock, sizeof outerBlock);
  // Set only when both states are complete; after a failure the next MAC runs Key again.
  if (rc == kOk) keyed_ = 1;
  return rc;
}

int HmacAlgorithm::StartFromKey() {
  int rc = keyed_ ? kOk : Key();
  if (rc == kOk) rc = digest_.CopyStateFrom(innerKeyed_);
  if (rc != kOk) return rc;
  needsKeyBlock_ = 0;
  return kOk;
}

int HmacAlgorithm::Update(const uint8_t* data, int length) {
  if (needsKeyBlock_) {
    const int rc = StartFromKey();
    if (rc != kOk) return rc;
  }
  return digest_.Update(data, length);
}

int HmacAlgorithm::Update(const uint8_t* data, int length, int finish) {
  // While needsKeyBlock_ is set, even an empty update must go on to load the key.
  if (!needsKeyBlock_ && (data == nullptr || length < 1)) return finish ? Final() : kOk;
  const int rc = Update(data, length);
  if (rc != kOk) return rc;
  return finish ? Final() : kOk;
}

int HmacAlgorithm::Final() {
  // Init (or Reset) followed directly by Final is the MAC of the empty message.
  if (needsKeyBlock_) {
    const int rc = StartFromKey();
    if (rc != kOk) return rc;
  }
  int rc = digest_.Final();
  if (rc != kOk) return rc;
  uint8_t inner[64];
  const int innerLength = digest_.ResultLength() < 64 ? digest_.ResultLength() : 64;
  // The inner digest is copied out because the second digest_.Final below overwrites the result it
  // sits in.
  std::memcpy(inner, digest_.ResultData(), static_cast<size_t>(innerLength));

  rc = digest_.CopyStateFrom(outerKeyed_);
  if (rc == kOk) rc = digest_.Update(inner, innerLength);
  if (rc == kOk) rc = digest_.Final();
  SecureZero(inner, sizeof inner);
  needsKeyBlock_ = 1;
  return rc;
}

// keyed_ stays set, so restarting does not hash the key blocks again.
int HmacAlgorithm::Reset() {
  needsKeyBlock_ = 1;
  digest_.Reset();
  return kOk;
}

int HmacAlgorithm::Compute(const uint8_t* data, int length, ByteString& out) {
  needsKeyBlock_ = 1;
  int rc = Update(data, length);
  if (rc == kOk) rc = Final();
  if (rc == kOk) rc = out.Assign(digest_.ResultData(), digest_.ResultLength());
  return rc;
}

}  // namespace velquor
