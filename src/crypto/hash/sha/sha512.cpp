// SHA-512 compression (FIPS 180-4): 80 rounds unrolled, message schedule
// expanded in full before the rounds.
#include "crypto/hash/sha/sha512.h"

#include <cstring>

#include "crypto/byte_order.h"
#include "crypto/hash/block_buffer.h"
#include "crypto/hash/sha/sha_compress.h"
#include "foundation/core/cpu_features.h"

namespace velquor {

using byte_order::LoadBe64;
using byte_order::Rotr64;
using byte_order::StoreBe64;

namespace {

// Computes SHA-512, SHA-384, SHA-512/224 and SHA-512/256 with one engine; here they differ only in
// the starting values that Reset passes to Start. Update keeps a 128-bit bit count and feeds whole
// 128-byte blocks to Compress, which uses the AVX2 routine or the portable one. Final pads inside
// block, compresses it, writes h into digest and clears the running state, leaving only digest
// filled.
constexpr uint64_t kSha512Initial[8] = {0x6a09e667f3bcc908ull, 0xbb67ae8584caa73bull, 0x3c6ef372fe94f82bull,
                                        0xa54ff53a5f1d36f1ull, 0x510e527fade682d1ull, 0x9b05688c2b3e6c1full,
                                        0x1f83d9abfb41bd6bull, 0x5be0cd19137e2179ull};
constexpr uint64_t kSha384Initial[8] = {0xcbbb9d5dc1059ed8ull, 0x629a292a367cd507ull, 0x9159015a3070dd17ull,
                                        0x152fecd8f70e5939ull, 0x67332667ffc00b31ull, 0x8eb44a8768581511ull,
                                        0xdb0c2e0d64f98fa7ull, 0x47b5481dbefa4fa4ull};
constexpr uint64_t kSha512_224Initial[8] = {0x8c3d37c819544da2ull, 0x73e1996689dcd4d6ull, 0x1dfab7ae32ff9c82ull,
                                            0x679dd514582f9fcfull, 0x0f6d2b697bd44da8ull, 0x77e36f7304c48942ull,
                                            0x3f9d85a86a1d36c8ull, 0x1112e6ad91d692a1ull};
constexpr uint64_t kSha512_256Initial[8] = {0x22312194fc2bf72cull, 0x9f555fa3c84c64c2ull, 0x2393b86b6f53b151ull,
                                            0x963877195940eabdull, 0x96283ee2a88effe3ull, 0xbe5e1e2553863992ull,
                                            0x2b0199fc2c85b8aaull, 0x0eb72ddc81c52ca2ull};

}  // namespace

// Clears digest too, so a pointer returned earlier by Final shows zeros after a Reset.
void Sha512Digest::Start(const uint64_t initial[8]) {
  bitCountHigh = 0;
  bitCountLow = 0;
  std::memset(block, 0, sizeof block);
  std::memset(digest, 0, sizeof digest);
  std::memcpy(h, initial, sizeof h);
}

void Sha512Digest::Reset() { Start(kSha512Initial); }
// As with the two forms below, the base constructor loads the SHA-512 values first and the derived
// constructor then replaces them through this Reset.
void Sha384Digest::Reset() { Start(kSha384Initial); }
void Sha512_224Digest::Reset() { Start(kSha512_224Initial); }
void Sha512_256Digest::Reset() { Start(kSha512_256Initial); }

#define SHA512_S0(x) (Rotr64(x, 28) ^ Rotr64(x, 34) ^ Rotr64(x, 39))
#define SHA512_S1(x) (Rotr64(x, 14) ^ Rotr64(x, 18) ^ Rotr64(x, 41))
#define SHA512_s0(x) (Rotr64(x, 1) ^ Rotr64(x, 8) ^ ((x) >> 7))
#define SHA512_s1(x) (Rotr64(x, 19) ^ Rotr64(x, 61) ^ ((x) >> 6))
#define SHA512_CH(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// Bitwise majority: a result bit is 1 when at least two of the three inputs have it set.
#define SHA512_MAJ(x, y, z) (((x) & (y)) | ((z) & ((x) | (y))))
// Expands to several statements that use the caller's t and w, so it cannot stand as the body of
// an unbraced if. w[i] must already include the round constant.
#define SHA512_ROUND(a, b, c, d, e, f, g, hh, i)                               \
  t = hh + SHA512_S1(e) + SHA512_CH(e, f, g) + w[i];         \
  d += t;                                                                     \
  hh = t + SHA512_S0(a) + SHA512_MAJ(a, b, c);
// Eight rounds bring every name back to its starting role, which lets the groups follow one
// another with the same argument order.
#define SHA512_ROUND8(i)                                \
  SHA512_ROUND(a, b, c, d, e, f, g, hh, i)              \
  SHA512_ROUND(hh, a, b, c, d, e, f, g, (i) + 1)        \
  SHA512_ROUND(g, hh, a, b, c, d, e, f, (i) + 2)        \
  SHA512_ROUND(f, g, hh, a, b, c, d, e, (i) + 3)        \
  SHA512_ROUND(e, f, g, hh, a, b, c, d, (i) + 4)        \
  SHA512_ROUND(d, e, f, g, hh, a, b, c, (i) + 5)        \
  SHA512_ROUND(c, d, e, f, g, hh, a, b, (i) + 6)        \
  SHA512_ROUND(b, c, d, e, f, g, hh, a, (i) + 7)

void Sha512CompressPortable(uint64_t h[8], const uint8_t* p, size_t blocks) {
  uint64_t w[80];
  uint64_t t;
  for (; blocks > 0; --blocks, p += 128) {
    // The whole schedule first, with the round constants folded in.
    for (int i = 0; i < 16; ++i) w[i] = LoadBe64(p + 8 * i);
    // Sums wrap modulo 2^64 as the algorithm requires. The first expanded word, w[16], uses w[14],
    // w[9], w[1] and w[0].
    for (int i = 16; i < 80; ++i) w[i] = SHA512_s1(w[i - 2]) + w[i - 7] + SHA512_s0(w[i - 15]) + w[i - 16];
    for (int i = 0; i < 80; ++i) w[i] += kSha512RoundConstants[i];
    // Working copies, because h is added back after the 80 rounds. The eighth is called hh since h
    // names the state array.
    uint64_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    SHA512_ROUND8(0)
    SHA512_ROUND8(8)
    SHA512_ROUND8(16)
    SHA512_ROUND8(24)
    SHA512_ROUND8(32)
    SHA512_ROUND8(40)
    SHA512_ROUND8(48)
    SHA512_ROUND8(56)
    SHA512_ROUND8(64)
    SHA512_ROUND8(72)
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += hh;
  }
}

#undef SHA512_S0
#undef SHA512_S1
#undef SHA512_s0
#undef SHA512_s1
#undef SHA512_CH
#undef SHA512_MAJ
#undef SHA512_ROUND
#undef SHA512_ROUND8

void Sha512Digest::Compress(const uint8_t* data, unsigned blocks) {
#if defined(VELQUOR_SHA_X86)
  // Only x86 builds have a second path; elsewhere the portable routine does all the work.
  if (HasCpuFeature(kCpuAvx2 | kCpuBmi2)) return Sha512CompressAvx2(h, data, blocks);
#endif
  Sha512CompressPortable(h, data, blocks);
}

void Sha512Digest::Update(const uint8_t* data, unsigned length) {
  if (data == nullptr || length == 0) return;
  // Bytes already waiting in block, taken before the count changes: 1600 bits are 200 bytes, which
  // leaves 72 pending.
  const unsigned index = static_cast<unsigned>(bitCountLow >> 3) & 127;
  const uint64_t low = bitCountLow + (static_cast<uint64_t>(length) << 3);
  // A sum below the old value means the low half wrapped: 2^64 - 8 plus 16 gives 8, so one is
  // carried. A single update adds less than 2^35 bits, so it can carry at most once.
  if (low < bitCountLow) ++bitCountHigh;
  bitCountLow = low;

  block_buffer::Absorb<128>(block, index, data, length, [this](const uint8_t* p, unsigned n) { Compress(p, n); });
}

const uint8_t* Sha512Digest::Final() {
  // The padding goes into the pending block itself, the 128-bit length in
  // its last 16 bytes.
  const unsigned index = static_cast<unsigned>(bitCountLow >> 3) & 127;
  // With 111 bytes pending, 0x80 and the 16 length bytes just fill the block. With 112 they do not
  // fit, so one block is compressed first and the length goes into another.
  block_buffer::PadInPlace<128, 16>(block, index, [this](const uint8_t* p) { Compress(p, 1); });
  // The count is still that of the message, as this padding does not pass through Update.
  StoreBe64(block + 112, bitCountHigh);
  StoreBe64(block + 120, bitCountLow);
  Compress(block, 1);
  // All eight words are written whichever form is in use; a shorter form's result is the leading
  // part.
  for (int i = 0; i < 8; ++i) StoreBe64(digest + 8 * i, h[i]);
  std::memset(h, 0, sizeof h);
  bitCountHigh = 0;
  bitCountLow = 0;
  std::memset(block, 0, sizeof block);
  // Points into this object, so the bytes last only until the next Reset or Final, or the end of
  // the object.
  return digest;
}
}  // namespace velquor
