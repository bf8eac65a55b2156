// MD5 compression (RFC 1321), rounds fully unrolled.
#include "crypto/hash/md/md5.h"

#include <cstring>

#include "crypto/byte_order.h"
#include "crypto/hash/block_buffer.h"

namespace velquor {

using byte_order::LoadLe32;
using byte_order::Rotl32;
using byte_order::StoreLe32;

void Md5Digest::Init() {
  a = 0x67452301u;
  b = 0xEFCDAB89u;
  c = 0x98BADCFEu;
  d = 0x10325476u;
  // The bit count also gives the fill level of block, as there is no separate index, so zeroing it
  // empties the buffer.
  bitCountLow = 0;
  bitCountHigh = 0;
  std::memset(block, 0, sizeof block);
  std::memset(digest, 0, sizeof digest);
}

// Takes the bit of y where x is 1 and the bit of z where x is 0.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// The same choice with z as the selector: x where z is 1, y where z is 0.
#define MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Adds x after the rotation, which MD4's step does not. It expands to two statements, so a use
// must not be the unbraced body of an if or a loop.
#define MD5_STEP(f, w, x, y, z, m, k, s) \
  w += f(x, y, z) + (m) + (k);           \
  w = Rotl32(w, s) + x;

// Keeps the chaining words in locals across a run of blocks and writes the fields back once at the
// end; with blocks at 0 they stay unchanged.
void Md5Digest::Compress(const uint8_t* p, unsigned blocks) {
  uint32_t A = a, B = b, C = c, D = d;
  for (; blocks > 0; --blocks, p += 64) {
    const uint32_t m0 = LoadLe32(p), m1 = LoadLe32(p + 4), m2 = LoadLe32(p + 8), m3 = LoadLe32(p + 12);
    const uint32_t m4 = LoadLe32(p + 16), m5 = LoadLe32(p + 20), m6 = LoadLe32(p + 24), m7 = LoadLe32(p + 28);
    const uint32_t m8 = LoadLe32(p + 32), m9 = LoadLe32(p + 36), m10 = LoadLe32(p + 40), m11 = LoadLe32(p + 44);
    const uint32_t m12 = LoadLe32(p + 48), m13 = LoadLe32(p + 52), m14 = LoadLe32(p + 56), m15 = LoadLe32(p + 60);
    // The values before this block, needed again for the addition after its 64 steps.
    const uint32_t a0 = A, b0 = B, c0 = C, d0 = D;

    // Step i (0 to 15) of the four rounds takes word i, (1 + 5i) mod 16, (5 + 3i) mod 16 and 7i
    // mod 16. In the second round i = 3 gives 16 mod 16, so m0. The register names rotate as in
    // MD4, and each step depends on the one before.
    MD5_STEP(MD5_F, A, B, C, D, m0, 0xd76aa478u, 7)
    MD5_STEP(MD5_F, D, A, B, C, m1, 0xe8c7b756u, 12)
    MD5_STEP(MD5_F, C, D, A, B, m2, 0x242070dbu, 17)
    MD5_STEP(MD5_F, B, C, D, A, m3, 0xc1bdceeeu, 22)
    MD5_STEP(MD5_F, A, B, C, D, m4, 0xf57c0fafu, 7)
    MD5_STEP(MD5_F, D, A, B, C, m5, 0x4787c62au, 12)
    MD5_STEP(MD5_F, C, D, A, B, m6, 0xa8304613u, 17)
    MD5_STEP(MD5_F, B, C, D, A, m7, 0xfd469501u, 22)
    MD5_STEP(MD5_F, A, B, C, D, m8, 0x698098d8u, 7)
    MD5_STEP(MD5_F, D, A, B, C, m9, 0x8b44f7afu, 12)
    MD5_STEP(MD5_F, C, D, A, B, m10, 0xffff5bb1u, 17)
    MD5_STEP(MD5_F, B, C, D, A, m11, 0x895cd7beu, 22)
    MD5_STEP(MD5_F, A, B, C, D, m12, 0x6b901122u, 7)
    MD5_STEP(MD5_F, D, A, B, C, m13, 0xfd987193u, 12)
    MD5_STEP(MD5_F, C, D, A, B, m14, 0xa679438eu, 17)
    MD5_STEP(MD5_F, B, C, D, A, m15, 0x49b40821u, 22)

    MD5_STEP(MD5_G, A, B, C, D, m1, 0xf61e2562u, 5)
    MD5_STEP(MD5_G, D, A, B, C, m6, 0xc040b340u, 9)
    MD5_STEP(MD5_G, C, D, A, B, m11, 0x265e5a51u, 14)
    MD5_STEP(MD5_G, B, C, D, A, m0, 0xe9b6c7aau, 20)
    MD5_STEP(MD5_G, A, B, C, D, m5, 0xd62f105du, 5)
    MD5_STEP(MD5_G, D, A, B, C, m10, 0x02441453u, 9)
    MD5_STEP(MD5_G, C, D, A, B, m15, 0xd8a1e681u, 14)
    MD5_STEP(MD5_G, B, C, D, A, m4, 0xe7d3fbc8u, 20)
    MD5_STEP(MD5_G, A, B, C, D, m9, 0x21e1cde6u, 5)
    MD5_STEP(MD5_G, D, A, B, C, m14, 0xc33707d6u, 9)
    MD5_STEP(MD5_G, C, D, A, B, m3, 0xf4d50d87u, 14)
    MD5_STEP(MD5_G, B, C, D, A, m8, 0x455a14edu, 20)
    MD5_STEP(MD5_G, A, B, C, D, m13, 0xa9e3e905u, 5)
    MD5_STEP(MD5_G, D, A, B, C, m2, 0xfcefa3f8u, 9)
    MD5_STEP(MD5_G, C, D, A, B, m7, 0x676f02d9u, 14)
    MD5_STEP(MD5_G, B, C, D, A, m12, 0x8d2a4c8au, 20)

    MD5_STEP(MD5_H, A, B, C, D, m5, 0xfffa3942u, 4)
    MD5_STEP(MD5_H, D, A, B, C, m8, 0x8771f681u, 11)
    MD5_STEP(MD5_H, C, D, A, B, m11, 0x6d9d6122u, 16)
    MD5_STEP(MD5_H, B, C, D, A, m14, 0xfde5380cu, 23)
    MD5_STEP(MD5_H, A, B, C, D, m1, 0xa4beea44u, 4)
    MD5_STEP(MD5_H, D, A, B, C, m4, 0x4bdecfa9u, 11)
    MD5_STEP(MD5_H, C, D, A, B, m7, 0xf6bb4b60u, 16)
    MD5_STEP(MD5_H, B, C, D, A, m10, 0xbebfbc70u, 23)
    MD5_STEP(MD5_H, A, B, C, D, m13, 0x289b7ec6u, 4)
    MD5_STEP(MD5_H, D, A, B, C, m0, 0xeaa127fau, 11)
    MD5_STEP(MD5_H, C, D, A, B, m3, 0xd4ef3085u, 16)
    MD5_STEP(MD5_H, B, C, D, A, m6, 0x04881d05u, 23)
    MD5_STEP(MD5_H, A, B, C, D, m9, 0xd9d4d039u, 4)
    MD5_STEP(MD5_H, D, A, B, C, m12, 0xe6db99e5u, 11)
    MD5_STEP(MD5_H, C, D, A, B, m15, 0x1fa27cf8u, 16)
    MD5_STEP(MD5_H, B, C, D, A, m2, 0xc4ac5665u, 23)

    MD5_STEP(MD5_I, A, B, C, D, m0, 0xf4292244u, 6)
    MD5_STEP(MD5_I, D, A, B, C, m7, 0x432aff97u, 10)
    MD5_STEP(MD5_I, C, D, A, B, m14, 0xab9423a7u, 15)
    MD5_STEP(MD5_I, B, C, D, A, m5, 0xfc93a039u, 21)
    MD5_STEP(MD5_I, A, B, C, D, m12, 0x655b59c3u, 6)
    MD5_STEP(MD5_I, D, A, B, C, m3, 0x8f0ccc92u, 10)
    MD5_STEP(MD5_I, C, D, A, B, m10, 0xffeff47du, 15)
    MD5_STEP(MD5_I, B, C, D, A, m1, 0x85845dd1u, 21)
    MD5_STEP(MD5_I, A, B, C, D, m8, 0x6fa87e4fu, 6)
    MD5_STEP(MD5_I, D, A, B, C, m15, 0xfe2ce6e0u, 10)
    MD5_STEP(MD5_I, C, D, A, B, m6, 0xa3014314u, 15)
    MD5_STEP(MD5_I, B, C, D, A, m13, 0x4e0811a1u, 21)
    MD5_STEP(MD5_I, A, B, C, D, m4, 0xf7537e82u, 6)
    MD5_STEP(MD5_I, D, A, B, C, m11, 0xbd3af235u, 10)
    MD5_STEP(MD5_I, C, D, A, B, m2, 0x2ad7d2bbu, 15)
    MD5_STEP(MD5_I, B, C, D, A, m9, 0xeb86d391u, 21)

    A += a0;
    // The sums stay in A to D and are the starting values of the next block.
    B += b0;
    C += c0;
    D += d0;
  }
  a = A;
  b = B;
  c = C;
  d = D;
}

#undef MD5_F
#undef MD5_G
#undef MD5_H
#undef MD5_I
#undef MD5_STEP

void Md5Digest::Update(const uint8_t* data, unsigned length) {
  if (data == nullptr || length == 0) return;
  // Must be read before the count moves on. After 100 bytes the count is 800 bits, which gives 100
  // & 63 = 36 buffered bytes. The low word wraps at 2^32 bits, or 2^29 bytes, a multiple of 64, so
  // the index stays right across a wrap.
  const unsigned index = (bitCountLow >> 3) & 63;
  block_buffer::AddBitCount(bitCountLow, bitCountHigh, length);

  block_buffer::Absorb<64>(block, index, data, length, [this](const uint8_t* p, unsigned n) { Compress(p, n); });
}

const uint8_t* Md5Digest::Final() {
  static const uint8_t kPadding[64] = {0x80};
  uint8_t lengthField[8];
  // The length is stored before the padding, because Update adds the padding to the bit count.
  StoreLe32(lengthField, bitCountLow);
  StoreLe32(lengthField + 4, bitCountHigh);
  const unsigned index = (bitCountLow >> 3) & 63;
  // Pads up to byte 56 of a block: 36 buffered bytes need 20 more, and 56 need a full 64, which is
  // all that kPadding holds.
  Update(kPadding, block_buffer::PadLength<64, 8>(index));
  // These 8 bytes complete the block, so the last compression happens inside this call.
  Update(lengthField, 8);
  StoreLe32(digest, a);
  StoreLe32(digest + 4, b);
  StoreLe32(digest + 8, c);
  StoreLe32(digest + 12, d);
  // The chaining words and the bit count keep their values, padding included, which is why a new
  // message needs Init first.
  return digest;
}

}  // namespace velquor
