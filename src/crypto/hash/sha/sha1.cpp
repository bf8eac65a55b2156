// SHA-1 compression (FIPS 180-4), 80 rounds unrolled over a rolling
// 16-word message schedule.
#include "crypto/hash/sha/sha1.h"

#include <cstring>

#include "crypto/byte_order.h"
#include "crypto/hash/block_buffer.h"
#include "crypto/hash/sha/sha_compress.h"
#include "foundation/core/cpu_features.h"

namespace velquor {

using byte_order::LoadBe32;
using byte_order::Rotl32;
using byte_order::StoreBe32;

// Computes SHA-1 over bytes that arrive in pieces of any size. Init sets the starting state;
// Update counts message bits and feeds whole 64-byte blocks to Compress, leaving the remainder in
// block; Final pads once and writes h out as bytes. Compress picks a hardware routine or the
// portable one, and each works on the same h. A wrapped bit count sets corrupted, which stops
// Update and Final until Init runs again.
void Sha1ByteHash::Init() {
  h[0] = 0x67452301u;
  h[1] = 0xEFCDAB89u;
  h[2] = 0x98BADCFEu;
  h[3] = 0x10325476u;
  h[4] = 0xC3D2E1F0u;
  bitCountLow = 0;
  bitCountHigh = 0;
  std::memset(block, 0, sizeof block);
  computed = 0;
  corrupted = 0;
  std::memset(digest, 0, sizeof digest);
}

// Yields the schedule word of round i, overwriting the slot of word i - 16. Round 16 mixes w[13],
// w[8], w[2] and w[0] into w[0]. Because it assigns, it must be expanded once per round, in
// ascending order.
#define SHA1_BLK(i) \
  ((i) < 16 ? w[(i)&15] \
            : (w[(i)&15] = Rotl32(w[((i) + 13) & 15] ^ w[((i) + 8) & 15] ^ w[((i) + 2) & 15] ^ w[(i)&15], 1)))
#define SHA1_F1(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define SHA1_F2(x, y, z) ((x) ^ (y) ^ (z))
#define SHA1_F3(x, y, z) (((x) & (y)) | ((z) & ((x) | (y))))
#define SHA1_ROUND(f, k, v, x, y, z, u, i) \
  u += Rotl32(v, 5) + f(x, y, z) + (k) + SHA1_BLK(i); \
  x = Rotl32(x, 30);
// The variables swap roles instead of values. After five rounds each name is back in its place, so
// the next group starts with a again.
#define SHA1_ROUND5(f, k, i)                 \
  SHA1_ROUND(f, k, a, b, c, d, e, i)         \
  SHA1_ROUND(f, k, e, a, b, c, d, (i) + 1)   \
  SHA1_ROUND(f, k, d, e, a, b, c, (i) + 2)   \
  SHA1_ROUND(f, k, c, d, e, a, b, (i) + 3)   \
  SHA1_ROUND(f, k, b, c, d, e, a, (i) + 4)

void Sha1CompressPortable(uint32_t h[5], const uint8_t* p, size_t blocks) {
  uint32_t w[16];
  for (; blocks > 0; --blocks, p += 64) {
    for (int i = 0; i < 16; ++i) w[i] = LoadBe32(p + 4 * i);
    // h must keep its old values during the rounds, since they are added back afterwards.
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    SHA1_ROUND5(SHA1_F1, 0x5A827999u, 0)
    SHA1_ROUND5(SHA1_F1, 0x5A827999u, 5)
    SHA1_ROUND5(SHA1_F1, 0x5A827999u, 10)
    SHA1_ROUND5(SHA1_F1, 0x5A827999u, 15)
    SHA1_ROUND5(SHA1_F2, 0x6ED9EBA1u, 20)
    SHA1_ROUND5(SHA1_F2, 0x6ED9EBA1u, 25)
    SHA1_ROUND5(SHA1_F2, 0x6ED9EBA1u, 30)
    SHA1_ROUND5(SHA1_F2, 0x6ED9EBA1u, 35)
    SHA1_ROUND5(SHA1_F3, 0x8F1BBCDCu, 40)
    SHA1_ROUND5(SHA1_F3, 0x8F1BBCDCu, 45)
    SHA1_ROUND5(SHA1_F3, 0x8F1BBCDCu, 50)
    SHA1_ROUND5(SHA1_F3, 0x8F1BBCDCu, 55)
    SHA1_ROUND5(SHA1_F2, 0xCA62C1D6u, 60)
    SHA1_ROUND5(SHA1_F2, 0xCA62C1D6u, 65)
    SHA1_ROUND5(SHA1_F2, 0xCA62C1D6u, 70)
    SHA1_ROUND5(SHA1_F2, 0xCA62C1D6u, 75)
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
  }
}

#undef SHA1_BLK
#undef SHA1_F1
#undef SHA1_F2
#undef SHA1_F3
#undef SHA1_ROUND
#undef SHA1_ROUND5

void Sha1ByteHash::Compress(const uint8_t* data, unsigned blocks) {
#if defined(VELQUOR_SHA_X86)
  if (HasCpuFeature(kCpuShaNi | kCpuSse41)) return Sha1CompressShaNi(h, data, blocks);
#elif defined(VELQUOR_SHA_ARM)
  if (HasCpuFeature(kCpuArmSha1)) return Sha1CompressArm(h, data, blocks);
#endif
  Sha1CompressPortable(h, data, blocks);
}

int Sha1ByteHash::Update(const uint8_t* data, unsigned length) {
  if (length == 0) return 0;
  if (corrupted) return 1;
  if (data == nullptr) return 0;
  const uint64_t count = (static_cast<uint64_t>(bitCountHigh) << 32) | bitCountLow;
  const uint64_t grown = count + (static_cast<uint64_t>(length) << 3);
  // An unsigned wrap shows as a smaller sum: at 2^64 - 8 bits, one more byte gives 0. Nothing has
  // been counted or absorbed yet.
  if (grown < count) {
    corrupted = 1;
    return 1;
  }
  const unsigned index = (bitCountLow >> 3) & 63;
  bitCountLow = static_cast<uint32_t>(grown);
  bitCountHigh = static_cast<uint32_t>(grown >> 32);

  block_buffer::Absorb<64>(block, index, data, length, [this](const uint8_t* p, unsigned n) { Compress(p, n); });
  return 0;
}

void Sha1ByteHash::PadMessage() {
  const unsigned index = (bitCountLow >> 3) & 63;
  block_buffer::PadInPlace<64, 8>(block, index, [this](const uint8_t* p) { Compress(p, 1); });
  // The count covers message bits only, as the padding bypasses Update. With 56 bytes pending,
  // 0x80 and the length no longer fit together, so a second block is needed.
  StoreBe32(block + 56, bitCountHigh);
  StoreBe32(block + 60, bitCountLow);
  Compress(block, 1);
}

const uint8_t* Sha1ByteHash::Final() {
  if (corrupted) return nullptr;
  // Padding again would change h, so a repeated call only writes it out once more.
  if (!computed) {
    PadMessage();
    bitCountLow = 0;
    bitCountHigh = 0;
    std::memset(block, 0, sizeof block);
    computed = 1;
  }
  for (int i = 0; i < 5; ++i) StoreBe32(digest + 4 * i, h[i]);
  digest[20] = 0;
  return digest;
}

}  // namespace velquor
