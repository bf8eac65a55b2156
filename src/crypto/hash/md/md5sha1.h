// MD5SHA1: the MD5 and SHA-1 digests of the same data side by side (36
// bytes), as the TLS 1.0/1.1 handshake signs them.
#pragma once

#include <cstdint>

#include "crypto/hash/md/md5.h"
#include "crypto/hash/sha/sha1.h"

namespace velquor {

struct Md5Sha1Hash {
  Md5Digest md5;
  Sha1ByteHash sha1;
  uint8_t digest[36];

  Md5Sha1Hash() { Init(); }
  void Init();
  void Update(const uint8_t* data, unsigned length);
  // Returns the 16 MD5 bytes followed by the 20 SHA-1 bytes, or null when the
  // SHA-1 half is corrupted (its bit count overflowed).
  const uint8_t* Final();
  // Copies both halves and the digest; returns 0.
  int CopyFrom(const Md5Sha1Hash& other);
};

}  // namespace velquor
