// Argon2Deriver: the memory-hard password hash Argon2 (RFC 9106, version
// 0x13) as Argon2d, Argon2i and Argon2id, with optional secret and associated
// data. One deriver serves one derivation: fill the fields, call Derive.
#pragma once

#include <cstdint>

#include "crypto/hash/blake2b.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

class Argon2Deriver {
 public:
  static constexpr int kBlockWords = 128;  // one block: 1024 bytes

  int32_t type = 2;       // 0 Argon2d, 1 Argon2i, 2 Argon2id
  int32_t passes = 3;     // t
  int32_t memory = 4096;  // m, in 1 KiB blocks
  int32_t lanes = 1;      // p
  int32_t tagLength = 32; // T, in bytes
  WipingStringBuffer salt;
  WipingStringBuffer secret;
  WipingStringBuffer associatedData;

  // Computes the tag of the password into out (T bytes). 0; 200 when the work
  // memory cannot be had (out untouched); 435 for parameters outside RFC
  // 9106 (type 0 to 2, at least one pass, lanes 1 to 2^24 - 1, memory at
  // least 8 blocks per lane, tag at least 4 bytes); or the code of a string that cannot grow. The work memory
  // is wiped before it is released.
  int Derive(const uint8_t* password, int passwordLength, ByteString& out);

  // H' of RFC 9106: `state` has its output length set to min(length, 64) and
  // has absorbed LE32(length) and the input; writes `length` bytes to dest.
  static void HashLong(Blake2bDigest& state, int length, uint8_t* dest);
  // The compression G: dest = (xorInto ? dest : 0) XOR R XOR P(R), with R = X XOR Y.
  static void FillBlock(uint64_t* dest, const uint64_t* x, const uint64_t* y, bool xorInto);
  // The BlaMka permutation P on the sixteen words (k / 2) * stride + k % 2.
  static void Permute(uint64_t* words, int stride);
};

#if defined(__x86_64__)
// FillBlock with AVX2 (needs kCpuAvx2).
void Argon2FillBlockAvx2(uint64_t* dest, const uint64_t* x, const uint64_t* y, bool xorInto);
#endif

}  // namespace velquor
