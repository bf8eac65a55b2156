// SHA-256 compression (FIPS 180-4): 64 rounds unrolled, message schedule
// expanded in full before the rounds.
#include "crypto/hash/sha/sha256.h"

#include <cstring>

#include "crypto/byte_order.h"
#include "crypto/hash/block_buffer.h"
#include "crypto/hash/sha/sha_compress.h"
#include "foundation/core/cpu_features.h"

namespace velquor {

using byte_order::LoadBe32;
using byte_order::Rotr32;
using byte_order::StoreBe32;

namespace {

// Computes SHA-256 and SHA-224 with one engine; the two differ here only in the starting values
// that Reset passes to Start. Update counts bits and feeds whole 64-byte blocks to Compress, which
// picks a hardware routine or the portable one. Final sends the padding and the length through
// Update as if they were message bytes, writes h into digest and then clears the running state.
constexpr uint32_t kSha256Initial[8] = {0x6a09e667u, 0xbb67ae85u, 0x3c6ef372u, 0xa54ff53au,
                                        0x510e527fu, 0x9b05688cu, 0x1f83d9abu, 0x5be0cd19u};
constexpr uint32_t kSha224Initial[8] = {0xc1059ed8u, 0x367cd507u, 0x3070dd17u, 0xf70e5939u,
                                        0xffc00b31u, 0x68581511u, 0x64f98fa7u, 0xbefa4fa4u};

}  // namespace

void Sha256Digest::Start(const uint32_t initial[8]) {
  bitCountHigh = 0;
  bitCountLow = 0;
  std::memset(block, 0, sizeof block);
  std::memset(digest, 0, sizeof digest);
  std::memcpy(h, initial, sizeof h);
}

void Sha256Digest::Reset() { Start(kSha256Initial); }
// Sha256Digest's constructor has already loaded the SHA-256 values when the derived constructor
// calls this, so they are overwritten.
void Sha224Digest::Reset() { Start(kSha224Initial); }

#define SHA256_S0(x) (Rotr32(x, 2) ^ Rotr32(x, 13) ^ Rotr32(x, 22))
#define SHA256_S1(x) (Rotr32(x, 6) ^ Rotr32(x, 11) ^ Rotr32(x, 25))
#define SHA256_s0(x) (Rotr32(x, 7) ^ Rotr32(x, 18) ^ ((x) >> 3))
#define SHA256_s1(x) (Rotr32(x, 17) ^ Rotr32(x, 19) ^ ((x) >> 10))
// Takes the bits of y where x is 1 and those of z where x is 0, without computing ~x.
#define SHA256_CH(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define SHA256_MAJ(x, y, z) (((x) & (y)) | ((z) & ((x) | (y))))
// Only d and hh are written. The next round is expanded with the names shifted by one, so this hh
// serves as its a, and no values need moving.
#define SHA256_ROUND(a, b, c, d, e, f, g, hh, i)                               \
  t = hh + SHA256_S1(e) + SHA256_CH(e, f, g) + w[i];         \
  d += t;                                                                     \
  hh = t + SHA256_S0(a) + SHA256_MAJ(a, b, c);
#define SHA256_ROUND8(i)                                \
  SHA256_ROUND(a, b, c, d, e, f, g, hh, i)              \
  SHA256_ROUND(hh, a, b, c, d, e, f, g, (i) + 1)        \
  SHA256_ROUND(g, hh, a, b, c, d, e, f, (i) + 2)        \
  SHA256_ROUND(f, g, hh, a, b, c, d, e, (i) + 3)        \
  SHA256_ROUND(e, f, g, hh, a, b, c, d, (i) + 4)        \
  SHA256_ROUND(d, e, f, g, hh, a, b, c, (i) + 5)        \
  SHA256_ROUND(c, d, e, f, g, hh, a, b, (i) + 6)        \
  SHA256_ROUND(b, c, d, e, f, g, hh, a, (i) + 7)

void Sha256CompressPortable(uint32_t h[8], const uint8_t* p, size_t blocks) {
  uint32_t w[64];
  uint32_t t;
  for (; blocks > 0; --blocks, p += 64) {
    // The whole schedule first, with the round constants folded in.
    for (int i = 0; i < 16; ++i) w[i] = LoadBe32(p + 4 * i);
    // Ascending order matters, as each word needs earlier results: w[16] comes from w[14], w[9],
    // w[1] and w[0], and w[18] already reads w[16].
    for (int i = 16; i < 64; ++i) w[i] = SHA256_s1(w[i - 2]) + w[i - 7] + SHA256_s0(w[i - 15]) + w[i - 16];
    // This needs its own pass: the expansion reads plain words, so adding constants earlier would
    // spoil the words derived from them.
    for (int i = 0; i < 64; ++i) w[i] += kSha256RoundConstants[i];
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    SHA256_ROUND8(0)
    SHA256_ROUND8(8)
    SHA256_ROUND8(16)
    SHA256_ROUND8(24)
    SHA256_ROUND8(32)
    SHA256_ROUND8(40)
    SHA256_ROUND8(48)
    SHA256_ROUND8(56)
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

#undef SHA256_S0
#undef SHA256_S1
#undef SHA256_s0
#undef SHA256_s1
#undef SHA256_CH
#undef SHA256_MAJ
#undef SHA256_ROUND
#undef SHA256_ROUND8

void Sha256Digest::Compress(const uint8_t* data, unsigned blocks) {
#if defined(VELQUOR_SHA_X86)
  if (HasCpuFeature(kCpuShaNi | kCpuSse41)) return Sha256CompressShaNi(h, data, blocks);
#elif defined(VELQUOR_SHA_ARM)
  if (HasCpuFeature(kCpuArmSha256)) return Sha256CompressArm(h, data, blocks);
#endif
  Sha256CompressPortable(h, data, blocks);
}

void Sha256Digest::Update(const uint8_t* data, unsigned length) {
  if (data == nullptr || length == 0) return;
  // Read before the count moves on. At 560 bits, 70 bytes have been taken, so 6 are pending.
  const unsigned index = (bitCountLow >> 3) & 63;
  block_buffer::AddBitCount(bitCountLow, bitCountHigh, length);

  block_buffer::Absorb<64>(block, index, data, length, [this](const uint8_t* p, unsigned n) { Compress(p, n); });
}

const uint8_t* Sha256Digest::Final() {
  static const uint8_t kPadding[64] = {0x80};
  uint8_t lengthField[8];
  // The length is saved before padding, because the Update calls below advance the count and the
  // digest must cover message bits only.
  StoreBe32(lengthField, bitCountHigh);
  StoreBe32(lengthField + 4, bitCountLow);
  const unsigned index = (bitCountLow >> 3) & 63;
  // The padding ends 8 bytes short of a block boundary. With 55 bytes pending that takes 1 byte;
  // with 56 it takes 64, the most possible and the size of kPadding.
  Update(kPadding, block_buffer::PadLength<64, 8>(index));
  Update(lengthField, 8);
  for (int i = 0; i < 8; ++i) StoreBe32(digest + 4 * i, h[i]);
  // This must follow the digest loop, which reads h.
  std::memset(h, 0, sizeof h);
  bitCountHigh = 0;
  bitCountLow = 0;
  std::memset(block, 0, sizeof block);
  return digest;
}
}  // namespace velquor
