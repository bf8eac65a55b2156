/*
 * Feeds the same bytes to an MD5 and a SHA-1 state and joins their results in one buffer; Init
 * must run again before another message.
 */
#include "crypto/hash/md/md5sha1.h"

#include <cstring>

namespace velquor {

void Md5Sha1Hash::Init() {
  md5.Init();
  sha1.Init();
  std::memset(digest, 0, sizeof digest);
}

void Md5Sha1Hash::Update(const uint8_t* data, unsigned length) {
  md5.Update(data, length);
  sha1.Update(data, length);
}

const uint8_t* Md5Sha1Hash::Final() {
  // SHA-1 finishes first, so on failure digest is not written and MD5 is not yet padded.
  const uint8_t* shaDigest = sha1.Final();
  if (shaDigest == nullptr) return nullptr;
  std::memcpy(digest, md5.Final(), 16);
  std::memcpy(digest + 16, shaDigest, 20);
  return digest;
}

int Md5Sha1Hash::CopyFrom(const Md5Sha1Hash& other) {
  if (&other != this) *this = other;
  return 0;
}

}  // namespace velquor
