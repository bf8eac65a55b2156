// Poly1305: h = (h + m) * r mod 2^130 - 5 per 16-byte block.
#include "crypto/cipher/aead/poly1305.h"

#include <cstring>

#include "crypto/byte_order.h"
#include "crypto/cipher/aead/poly1305_block.h"
#include "foundation/core/cpu_features.h"
#include "foundation/core/memory.h"

namespace velquor {

using byte_order::LoadLe32;
using byte_order::LoadLe64;
using byte_order::StoreLe32;

#if defined(VELQUOR_POLY1305_LIMB64)

namespace {
using u128 = unsigned __int128;
// Computes a Poly1305 tag over a message that arrives in pieces. Init loads the clamped multiplier
// r_ and the final addend s_, Update hands whole 16-byte blocks to Blocks and keeps the remainder
// in buffer_, and Final pads that remainder, reduces h_ and adds s_. Init, Blocks and Final exist
// once per limb layout; Update is shared and passes the layout's own kWholeBlockBit. Final zeroes
// r_ and s_, so the next message needs Init first.
constexpr uint32_t kWholeBlockBit = 1;  // 2^128 in the top limb
}  // namespace

void Poly1305Mac::Init(const uint8_t* key) {
  // The masks clear the top four bits of each 32-bit word of r and the low two bits of the upper
  // three words. Blocks relies on r_[1] being a multiple of 4, which makes r1 + r1 / 4 exact.
  r_[0] = LoadLe64(key) & 0x0ffffffc0fffffffull;
  r_[1] = LoadLe64(key + 8) & 0x0ffffffc0ffffffcull;
  s_[0] = LoadLe64(key + 16);
  s_[1] = LoadLe64(key + 24);
  std::memset(h_, 0, sizeof(h_));
  pending_ = 0;
}

// hibit is 1 for whole message blocks (the 2^128 bit), 0 for the padded last one.
void Poly1305Mac::Blocks(const uint8_t* m, int length, uint32_t hibit) {
  // h1 * r1 has weight 2^128, a quarter of 2^130, so it wraps round as 5/4 of itself. For r1 = 8
  // the last limb is 8 + 2 = 10.
  poly1305_detail::Limbs s{h_[0], h_[1], h_[2], r_[0], r_[1], r_[1] + (r_[1] >> 2)};
#if defined(VELQUOR_POLY1305_AVX2)
  // The vector forms add the 2^128 bit to every block themselves, so a padded block with hibit 0
  // must take the scalar loop.
  if (hibit != 0 && length >= poly1305_detail::kVectorMinBytes) {
    if (HasCpuFeature(kCpuAvx512)) {
      // For 304 bytes this gives 2 chunks, and the 48 bytes left go through the scalar loop as
      // three blocks.
      const int chunks = length / 128;
      poly1305_detail::BlocksAvx512(s, m, static_cast<size_t>(chunks));
      m += 128 * chunks;
      length -= 128 * chunks;
    } else if (HasCpuFeature(kCpuAvx2)) {
      const int chunks = length / 64;
      poly1305_detail::BlocksAvx2(s, m, static_cast<size_t>(chunks));
      m += 64 * chunks;
      length -= 64 * chunks;
    }
  }
#endif
  for (; length >= 16; m += 16, length -= 16) poly1305_detail::Block(s, m, hibit);
  h_[0] = s.h0;
  h_[1] = s.h1;
  h_[2] = s.h2;
}

const uint8_t* Poly1305Mac::Final() {
  if (pending_ > 0) {
    // The 1 byte right after the data stands in for the 2^128 bit, hence hibit 0. With 5 bytes
    // pending, buffer_[5] is 1 and bytes 6 to 15 are zero.
    buffer_[pending_] = 1;
    for (int i = pending_ + 1; i < 16; ++i) buffer_[i] = 0;
    Blocks(buffer_, 16, 0);
  }
  uint64_t h0 = h_[0], h1 = h_[1];
  // g = h + 5; when it reaches 2^130, h - p = g - 2^130 is the reduced value.
  u128 d = static_cast<u128>(h0) + 5;
  const uint64_t g0 = static_cast<uint64_t>(d);
  d = static_cast<u128>(h1) + static_cast<uint64_t>(d >> 64);
  const uint64_t g1 = static_cast<uint64_t>(d);
  const uint64_t g2 = h_[2] + static_cast<uint64_t>(d >> 64);
  // g2 >> 2 is 1 once h + 5 has reached 2^130 and 0 before, so mask picks g or h without a branch.
  // For h = p, g is 2^130 and both chosen words are 0.
  const uint64_t mask = 0 - (g2 >> 2);
  h0 = (h0 & ~mask) | (g0 & mask);
  h1 = (h1 & ~mask) | (g1 & mask);
  d = static_cast<u128>(h0) + s_[0];
  h0 = static_cast<uint64_t>(d);
  h1 = h1 + s_[1] + static_cast<uint64_t>(d >> 64);
  StoreLe32(tag_, static_cast<uint32_t>(h0));
  StoreLe32(tag_ + 4, static_cast<uint32_t>(h0 >> 32));
  StoreLe32(tag_ + 8, static_cast<uint32_t>(h1));
  StoreLe32(tag_ + 12, static_cast<uint32_t>(h1 >> 32));
  SecureZero(h_, sizeof(h_));
  SecureZero(r_, sizeof(r_));
  SecureZero(s_, sizeof(s_));
  SecureZero(buffer_, sizeof(buffer_));
  pending_ = 0;
  // The pointer leads into this object, and the next Final overwrites the tag there.
  return tag_;
}

#else  // five 26-bit limbs

namespace {
constexpr uint32_t kWholeBlockBit = 1u << 24;  // 2^128 in the top limb
}  // namespace

void Poly1305Mac::Init(const uint8_t* key) {
  r_[0] = LoadLe32(key) & 0x3ffffff;
  // Limb i starts at bit 26 * i, so limb 1 is found at byte 3 after a shift by 2. The mask cuts
  // out the limb and clamps it in one step.
  r_[1] = (LoadLe32(key + 3) >> 2) & 0x3ffff03;
  r_[2] = (LoadLe32(key + 6) >> 4) & 0x3ffc0ff;
  r_[3] = (LoadLe32(key + 9) >> 6) & 0x3f03fff;
  r_[4] = (LoadLe32(key + 12) >> 8) & 0x00fffff;
  for (int i = 0; i < 4; ++i) s_[i] = LoadLe32(key + 16 + 4 * i);
  std::memset(h_, 0, sizeof(h_));
  pending_ = 0;
}

void Poly1305Mac::Blocks(const uint8_t* m, int length, uint32_t hibit) {
  const uint32_t r0 = r_[0], r1 = r_[1], r2 = r_[2], r3 = r_[3], r4 = r_[4];
  const uint32_t s1 = r1 * 5, s2 = r2 * 5, s3 = r3 * 5, s4 = r4 * 5;
  uint32_t h0 = h_[0], h1 = h_[1], h2 = h_[2], h3 = h_[3], h4 = h_[4];
  while (length >= 16) {
    h0 += LoadLe32(m) & 0x3ffffff;
    h1 += (LoadLe32(m + 3) >> 2) & 0x3ffffff;
    h2 += (LoadLe32(m + 6) >> 4) & 0x3ffffff;
    h3 += (LoadLe32(m + 9) >> 6) & 0x3ffffff;
    h4 += (LoadLe32(m + 12) >> 8) | hibit;
    const uint64_t d0 = static_cast<uint64_t>(h0) * r0 + static_cast<uint64_t>(h1) * s4 +
                        static_cast<uint64_t>(h2) * s3 + static_cast<uint64_t>(h3) * s2 +
                        static_cast<uint64_t>(h4) * s1;
    uint64_t d1 = static_cast<uint64_t>(h0) * r1 + static_cast<uint64_t>(h1) * r0 + static_cast<uint64_t>(h2) * s4 +
                  static_cast<uint64_t>(h3) * s3 + static_cast<uint64_t>(h4) * s2;
    uint64_t d2 = static_cast<uint64_t>(h0) * r2 + static_cast<uint64_t>(h1) * r1 + static_cast<uint64_t>(h2) * r0 +
                  static_cast<uint64_t>(h3) * s4 + static_cast<uint64_t>(h4) * s3;
    uint64_t d3 = static_cast<uint64_t>(h0) * r3 + static_cast<uint64_t>(h1) * r2 + static_cast<uint64_t>(h2) * r1 +
                  static_cast<uint64_t>(h3) * r0 + static_cast<uint64_t>(h4) * s4;
    uint64_t d4 = static_cast<uint64_t>(h0) * r4 + static_cast<uint64_t>(h1) * r3 + static_cast<uint64_t>(h2) * r2 +
                  static_cast<uint64_t>(h3) * r1 + static_cast<uint64_t>(h4) * r0;
    // The carry runs up from limb 0, and what leaves limb 4 returns to limb 0 times 5. h1 may end
    // slightly above 26 bits, which is why Final starts its own carry pass at h1.
    uint32_t c = static_cast<uint32_t>(d0 >> 26);
    h0 = static_cast<uint32_t>(d0) & 0x3ffffff;
    d1 += c;
    c = static_cast<uint32_t>(d1 >> 26);
    h1 = static_cast<uint32_t>(d1) & 0x3ffffff;
    d2 += c;
    c = static_cast<uint32_t>(d2 >> 26);
    h2 = static_cast<uint32_t>(d2) & 0x3ffffff;
    d3 += c;
    c = static_cast<uint32_t>(d3 >> 26);
    h3 = static_cast<uint32_t>(d3) & 0x3ffffff;
    d4 += c;
    c = static_cast<uint32_t>(d4 >> 26);
    h4 = static_cast<uint32_t>(d4) & 0x3ffffff;
    h0 += c * 5;
    c = h0 >> 26;
    h0 &= 0x3ffffff;
    h1 += c;
    m += 16;
    length -= 16;
  }
  h_[0] = h0;
  h_[1] = h1;
  h_[2] = h2;
  h_[3] = h3;
  h_[4] = h4;
}

const uint8_t* Poly1305Mac::Final() {
  if (pending_ > 0) {
    buffer_[pending_] = 1;
    for (int i = pending_ + 1; i < 16; ++i) buffer_[i] = 0;
    Blocks(buffer_, 16, 0);
  }
  uint32_t h0 = h_[0], h1 = h_[1], h2 = h_[2], h3 = h_[3], h4 = h_[4];
  uint32_t c = h1 >> 26;
  h1 &= 0x3ffffff;
  h2 += c;
  c = h2 >> 26;
  h2 &= 0x3ffffff;
  h3 += c;
  c = h3 >> 26;
  h3 &= 0x3ffffff;
  h4 += c;
  c = h4 >> 26;
  h4 &= 0x3ffffff;
  h0 += c * 5;
  c = h0 >> 26;
  h0 &= 0x3ffffff;
  h1 += c;
  // g = h + 5 - 2^130; take g when it does not borrow.
  uint32_t g0 = h0 + 5;
  c = g0 >> 26;
  g0 &= 0x3ffffff;
  uint32_t g1 = h1 + c;
  c = g1 >> 26;
  g1 &= 0x3ffffff;
  uint32_t g2 = h2 + c;
  c = g2 >> 26;
  g2 &= 0x3ffffff;
  uint32_t g3 = h3 + c;
  c = g3 >> 26;
  g3 &= 0x3ffffff;
  const uint32_t g4 = h4 + c - (1u << 26);
  // If h4 + c is 5, g4 wraps, bit 31 is set and mask is 0, so h stays. If h4 + c is 2^26, g4 is 0
  // and mask selects g.
  uint32_t mask = (g4 >> 31) - 1;  // all ones when g4 did not borrow
  h0 = (h0 & ~mask) | (g0 & mask);
  h1 = (h1 & ~mask) | (g1 & mask);
  h2 = (h2 & ~mask) | (g2 & mask);
  h3 = (h3 & ~mask) | (g3 & mask);
  h4 = (h4 & ~mask) | (g4 & mask);
  // h mod 2^128, plus s.
  h0 = h0 | (h1 << 26);
  // Word 0 already took the low 6 bits of h1, so word 1 holds the other 20 and the low 12 of h2.
  // Bits from 2^128 up fall off in the last shift.
  h1 = (h1 >> 6) | (h2 << 20);
  h2 = (h2 >> 12) | (h3 << 14);
  h3 = (h3 >> 18) | (h4 << 8);
  uint64_t f = static_cast<uint64_t>(h0) + s_[0];
  StoreLe32(tag_, static_cast<uint32_t>(f));
  f = static_cast<uint64_t>(h1) + s_[1] + (f >> 32);
  StoreLe32(tag_ + 4, static_cast<uint32_t>(f));
  f = static_cast<uint64_t>(h2) + s_[2] + (f >> 32);
  StoreLe32(tag_ + 8, static_cast<uint32_t>(f));
  f = static_cast<uint64_t>(h3) + s_[3] + (f >> 32);
  StoreLe32(tag_ + 12, static_cast<uint32_t>(f));
  SecureZero(h_, sizeof(h_));
  SecureZero(r_, sizeof(r_));
  SecureZero(s_, sizeof(s_));
  SecureZero(buffer_, sizeof(buffer_));
  pending_ = 0;
  return tag_;
}

#endif

void Poly1305Mac::Update(const uint8_t* data, int length) {
  if (length <= 0) return;
  // Blocks are cut at multiples of 16 from the message start, whatever the call sizes. With 10
  // bytes pending and 20 new ones, 6 complete the block and 14 become the new remainder.
  if (pending_ > 0) {
    int take = 16 - pending_;
    if (take > length) take = length;
    std::memcpy(buffer_ + pending_, data, static_cast<size_t>(take));
    pending_ += take;
    data += take;
    length -= take;
    if (pending_ < 16) return;
    Blocks(buffer_, 16, kWholeBlockBit);
    pending_ = 0;
  }
  const int whole = length & ~15;
  if (whole > 0) Blocks(data, whole, kWholeBlockBit);
  data += whole;
  length -= whole;
  if (length > 0) {
    std::memcpy(buffer_, data, static_cast<size_t>(length));
    pending_ = length;
  }
}

}  // namespace velquor
