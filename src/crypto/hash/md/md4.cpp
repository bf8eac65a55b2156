// MD4 compression (RFC 1320), 48 steps unrolled.
#include "crypto/hash/md/md4.h"

#include <cstring>

#include "crypto/byte_order.h"
#include "crypto/hash/block_buffer.h"

namespace velquor {

using byte_order::LoadLe32;
using byte_order::Rotl32;
using byte_order::StoreLe32;

void Md4Digest::Init() {
  a = 0x67452301u;
  b = 0xEFCDAB89u;
  c = 0x98BADCFEu;
  d = 0x10325476u;
  std::memset(block, 0, sizeof block);
  count = 0;
  total = 0;
  std::memset(digest, 0, sizeof digest);
}

// Bitwise choice: the bit of y where x is 1, the bit of z where x is 0, done with a single AND.
#define MD4_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// Majority: each result bit is the value that at least two of the three inputs hold.
#define MD4_G(x, y, z) (((x) & (y)) | ((z) & ((x) | (y))))
#define MD4_H(x, y, z) ((x) ^ (y) ^ (z))
// Overwrites only w. The uses rotate the register names (A, D, C, B) instead of moving values
// between steps. The macro brings its own semicolon, so its uses have none.
#define MD4_STEP(f, w, x, y, z, m, k, s) w = Rotl32(w + f(x, y, z) + (m) + (k), s);

void Md4Digest::Compress(const uint8_t* p) {
  uint32_t m[16];
  for (int i = 0; i < 16; ++i) m[i] = LoadLe32(p + 4 * i);
  // The steps work on copies because the old chaining words are still needed: they are added to
  // the result at the end, modulo 2^32.
  uint32_t A = a, B = b, C = c, D = d;

  // Three rounds of 16 steps, each using every message word once: first in order, then 0, 4, 8,
  // 12, 1 and so on, then 0, 8, 4, 12, 2 and so on. Each step reads the register the step before
  // it wrote, so the steps cannot be reordered.
  MD4_STEP(MD4_F, A, B, C, D, m[0], 0, 3)
  MD4_STEP(MD4_F, D, A, B, C, m[1], 0, 7)
  MD4_STEP(MD4_F, C, D, A, B, m[2], 0, 11)
  MD4_STEP(MD4_F, B, C, D, A, m[3], 0, 19)
  MD4_STEP(MD4_F, A, B, C, D, m[4], 0, 3)
  MD4_STEP(MD4_F, D, A, B, C, m[5], 0, 7)
  MD4_STEP(MD4_F, C, D, A, B, m[6], 0, 11)
  MD4_STEP(MD4_F, B, C, D, A, m[7], 0, 19)
  MD4_STEP(MD4_F, A, B, C, D, m[8], 0, 3)
  MD4_STEP(MD4_F, D, A, B, C, m[9], 0, 7)
  MD4_STEP(MD4_F, C, D, A, B, m[10], 0, 11)
  MD4_STEP(MD4_F, B, C, D, A, m[11], 0, 19)
  MD4_STEP(MD4_F, A, B, C, D, m[12], 0, 3)
  MD4_STEP(MD4_F, D, A, B, C, m[13], 0, 7)
  MD4_STEP(MD4_F, C, D, A, B, m[14], 0, 11)
  MD4_STEP(MD4_F, B, C, D, A, m[15], 0, 19)

  MD4_STEP(MD4_G, A, B, C, D, m[0], 0x5A827999u, 3)
  MD4_STEP(MD4_G, D, A, B, C, m[4], 0x5A827999u, 5)
  MD4_STEP(MD4_G, C, D, A, B, m[8], 0x5A827999u, 9)
  MD4_STEP(MD4_G, B, C, D, A, m[12], 0x5A827999u, 13)
  MD4_STEP(MD4_G, A, B, C, D, m[1], 0x5A827999u, 3)
  MD4_STEP(MD4_G, D, A, B, C, m[5], 0x5A827999u, 5)
  MD4_STEP(MD4_G, C, D, A, B, m[9], 0x5A827999u, 9)
  MD4_STEP(MD4_G, B, C, D, A, m[13], 0x5A827999u, 13)
  MD4_STEP(MD4_G, A, B, C, D, m[2], 0x5A827999u, 3)
  MD4_STEP(MD4_G, D, A, B, C, m[6], 0x5A827999u, 5)
  MD4_STEP(MD4_G, C, D, A, B, m[10], 0x5A827999u, 9)
  MD4_STEP(MD4_G, B, C, D, A, m[14], 0x5A827999u, 13)
  MD4_STEP(MD4_G, A, B, C, D, m[3], 0x5A827999u, 3)
  MD4_STEP(MD4_G, D, A, B, C, m[7], 0x5A827999u, 5)
  MD4_STEP(MD4_G, C, D, A, B, m[11], 0x5A827999u, 9)
  MD4_STEP(MD4_G, B, C, D, A, m[15], 0x5A827999u, 13)

  MD4_STEP(MD4_H, A, B, C, D, m[0], 0x6ED9EBA1u, 3)
  MD4_STEP(MD4_H, D, A, B, C, m[8], 0x6ED9EBA1u, 9)
  MD4_STEP(MD4_H, C, D, A, B, m[4], 0x6ED9EBA1u, 11)
  MD4_STEP(MD4_H, B, C, D, A, m[12], 0x6ED9EBA1u, 15)
  MD4_STEP(MD4_H, A, B, C, D, m[2], 0x6ED9EBA1u, 3)
  MD4_STEP(MD4_H, D, A, B, C, m[10], 0x6ED9EBA1u, 9)
  MD4_STEP(MD4_H, C, D, A, B, m[6], 0x6ED9EBA1u, 11)
  MD4_STEP(MD4_H, B, C, D, A, m[14], 0x6ED9EBA1u, 15)
  MD4_STEP(MD4_H, A, B, C, D, m[1], 0x6ED9EBA1u, 3)
  MD4_STEP(MD4_H, D, A, B, C, m[9], 0x6ED9EBA1u, 9)
  MD4_STEP(MD4_H, C, D, A, B, m[5], 0x6ED9EBA1u, 11)
  MD4_STEP(MD4_H, B, C, D, A, m[13], 0x6ED9EBA1u, 15)
  MD4_STEP(MD4_H, A, B, C, D, m[3], 0x6ED9EBA1u, 3)
  MD4_STEP(MD4_H, D, A, B, C, m[11], 0x6ED9EBA1u, 9)
  MD4_STEP(MD4_H, C, D, A, B, m[7], 0x6ED9EBA1u, 11)
  MD4_STEP(MD4_H, B, C, D, A, m[15], 0x6ED9EBA1u, 15)

  a += A;
  b += B;
  c += C;
  d += D;
}

#undef MD4_F
#undef MD4_G
#undef MD4_H
#undef MD4_STEP

void Md4Digest::Update(const uint8_t* data, unsigned offset, unsigned length) {
  if (data == nullptr || length == 0) return;
  data += offset;
  total += length;
  block_buffer::Absorb<64>(block, count, data, length, [this](const uint8_t* p, unsigned n) {
    for (; n != 0; --n, p += 64) Compress(p);
  });
  // 60 buffered bytes plus 10 new ones give 70, so one block is compressed and 6 bytes stay. If
  // the 32-bit sum wraps, the remainder is still right, since 2^32 is a multiple of 64.
  count = (count + length) & 63;
}

const uint8_t* Md4Digest::Final() {
  static const uint8_t kPadding[64] = {0x80};
  uint8_t lengthField[8];
  // Taken before the padding, because Update adds the padding bytes to total as well.
  const uint64_t bits = total << 3;
  StoreLe32(lengthField, static_cast<uint32_t>(bits));
  StoreLe32(lengthField + 4, static_cast<uint32_t>(bits >> 32));
  // The padding has to end at byte 56 of a block so that the 8 length bytes complete it: 3
  // buffered bytes need 53 more, while 60 need another 60 and run into a second block.
  Update(kPadding, 0, block_buffer::PadLength<64, 8>(count));
  Update(lengthField, 0, 8);
  // The length field has completed the last block inside Update, so a to d now hold the final
  // result.
  StoreLe32(digest, a);
  StoreLe32(digest + 4, b);
  StoreLe32(digest + 8, c);
  StoreLe32(digest + 12, d);
  a = b = c = d = 0;
  return digest;
}

}  // namespace velquor
