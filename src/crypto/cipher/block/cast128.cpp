// CAST-128 (RFC 2144): key schedule and the three round-function types.
#include "crypto/cipher/block/cast128.h"

#include <cstring>

#include "crypto/byte_order.h"
#include "foundation/core/memory.h"

namespace velquor {

using byte_order::LoadBe32;
using byte_order::StoreBe32;

namespace {

#include "crypto/cipher/block/cast128_sboxes.inc"

// S1 to S4 serve the round functions, S5 to S8 the key schedule.
#define S1 kCastS[0]
#define S2 kCastS[1]
#define S3 kCastS[2]
#define S4 kCastS[3]
#define S5 kCastS[4]
#define S6 kCastS[5]
#define S7 kCastS[6]
#define S8 kCastS[7]

inline uint32_t Rotl(uint32_t x, unsigned n) {
  // A count of 0 is handled apart because shifting a 32-bit value by 32 is undefined.
  n &= 31;
  return n == 0 ? x : (x << n) | (x >> (32 - n));
}

// The three types share one shape but differ in how the key joins the data (add, XOR, subtract)
// and in the order of the operations that combine the S-boxes. The sums wrap modulo 2^32.
inline uint32_t F1(uint32_t d, uint32_t km, unsigned kr) {
  const uint32_t i = Rotl(km + d, kr);
  return ((S1[i >> 24] ^ S2[(i >> 16) & 0xFF]) - S3[(i >> 8) & 0xFF]) + S4[i & 0xFF];
}
inline uint32_t F2(uint32_t d, uint32_t km, unsigned kr) {
  const uint32_t i = Rotl(km ^ d, kr);
  return ((S1[i >> 24] - S2[(i >> 16) & 0xFF]) + S3[(i >> 8) & 0xFF]) ^ S4[i & 0xFF];
}
inline uint32_t F3(uint32_t d, uint32_t km, unsigned kr) {
  const uint32_t i = Rotl(km - d, kr);
  return ((S1[i >> 24] + S2[(i >> 16) & 0xFF]) ^ S3[(i >> 8) & 0xFF]) - S4[i & 0xFF];
}
// Counts rounds from 0, so rounds 0, 3, 6 and so on use F1. Decryption must pass the same round
// number as encryption did.
inline uint32_t RoundF(int round, uint32_t d, uint32_t km, unsigned kr) {
  switch (round % 3) {
    case 0:
      return F1(d, km, kr);
    case 1:
      return F2(d, km, kr);
    default:
      return F3(d, km, kr);
  }
}

// Bytes of a 16-byte array of four words, byte 0 the top byte of word 0.
struct Words {
  uint32_t w[4];
  // For i = 6 this takes word 1 and shifts by 24 - 16 = 8, giving the third byte of that word.
  uint8_t operator[](int i) const { return static_cast<uint8_t>(w[i >> 2] >> (24 - 8 * (i & 3))); }
};

// One half of the schedule: 16 subkeys from x (x is updated as the RFC prescribes).
void HalfSchedule(Words& x, uint32_t k[16]) {
  Words z;
  // Each pass goes from x to z and back to x, emitting four subkeys from z and four from the new
  // x. Two passes give the 16 subkeys.
  for (int pass = 0; pass < 2; ++pass) {
    z.w[0] = x.w[0] ^ S5[x[0xD]] ^ S6[x[0xF]] ^ S7[x[0xC]] ^ S8[x[0xE]] ^ S7[x[0x8]];
    // The statement order matters: z.w[1] reads z bytes 0 to 3, which the line above has just set,
    // and the next two words likewise read the word before them.
    z.w[1] = x.w[2] ^ S5[z[0x0]] ^ S6[z[0x2]] ^ S7[z[0x1]] ^ S8[z[0x3]] ^ S8[x[0xA]];
    z.w[2] = x.w[3] ^ S5[z[0x7]] ^ S6[z[0x6]] ^ S7[z[0x5]] ^ S8[z[0x4]] ^ S5[x[0x9]];
    z.w[3] = x.w[1] ^ S5[z[0xA]] ^ S6[z[0x9]] ^ S7[z[0xB]] ^ S8[z[0x8]] ^ S6[x[0xB]];
    uint32_t* out = k + pass * 8;
    if (pass == 0) {
      out[0] = S5[z[0x8]] ^ S6[z[0x9]] ^ S7[z[0x7]] ^ S8[z[0x6]] ^ S5[z[0x2]];
      out[1] = S5[z[0xA]] ^ S6[z[0xB]] ^ S7[z[0x5]] ^ S8[z[0x4]] ^ S6[z[0x6]];
      out[2] = S5[z[0xC]] ^ S6[z[0xD]] ^ S7[z[0x3]] ^ S8[z[0x2]] ^ S7[z[0x9]];
      out[3] = S5[z[0xE]] ^ S6[z[0xF]] ^ S7[z[0x1]] ^ S8[z[0x0]] ^ S8[z[0xC]];
    } else {
      // The second pass picks other byte positions than the first, so the branches can't be
      // merged.
      out[0] = S5[z[0x3]] ^ S6[z[0x2]] ^ S7[z[0xC]] ^ S8[z[0xD]] ^ S5[z[0x9]];
      out[1] = S5[z[0x1]] ^ S6[z[0x0]] ^ S7[z[0xE]] ^ S8[z[0xF]] ^ S6[z[0xC]];
      out[2] = S5[z[0x7]] ^ S6[z[0x6]] ^ S7[z[0x8]] ^ S8[z[0x9]] ^ S7[z[0x2]];
      out[3] = S5[z[0x5]] ^ S6[z[0x4]] ^ S7[z[0xA]] ^ S8[z[0xB]] ^ S8[z[0x6]];
    }
    x.w[0] = z.w[2] ^ S5[z[0x5]] ^ S6[z[0x7]] ^ S7[z[0x4]] ^ S8[z[0x6]] ^ S7[z[0x0]];
    // x is overwritten in place: the x bytes read from here on are the new ones, while the old
    // words have already gone into z.
    x.w[1] = z.w[0] ^ S5[x[0x0]] ^ S6[x[0x2]] ^ S7[x[0x1]] ^ S8[x[0x3]] ^ S8[z[0x2]];
    x.w[2] = z.w[1] ^ S5[x[0x7]] ^ S6[x[0x6]] ^ S7[x[0x5]] ^ S8[x[0x4]] ^ S5[z[0x1]];
    x.w[3] = z.w[3] ^ S5[x[0xA]] ^ S6[x[0x9]] ^ S7[x[0xB]] ^ S8[x[0x8]] ^ S6[z[0x3]];
    if (pass == 0) {
      out[4] = S5[x[0x3]] ^ S6[x[0x2]] ^ S7[x[0xC]] ^ S8[x[0xD]] ^ S5[x[0x8]];
      out[5] = S5[x[0x1]] ^ S6[x[0x0]] ^ S7[x[0xE]] ^ S8[x[0xF]] ^ S6[x[0xD]];
      out[6] = S5[x[0x7]] ^ S6[x[0x6]] ^ S7[x[0x8]] ^ S8[x[0x9]] ^ S7[x[0x3]];
      out[7] = S5[x[0x5]] ^ S6[x[0x4]] ^ S7[x[0xA]] ^ S8[x[0xB]] ^ S8[x[0x7]];
    } else {
      out[4] = S5[x[0x8]] ^ S6[x[0x9]] ^ S7[x[0x7]] ^ S8[x[0x6]] ^ S5[x[0x3]];
      out[5] = S5[x[0xA]] ^ S6[x[0xB]] ^ S7[x[0x5]] ^ S8[x[0x4]] ^ S6[x[0x7]];
      out[6] = S5[x[0xC]] ^ S6[x[0xD]] ^ S7[x[0x3]] ^ S8[x[0x2]] ^ S7[x[0x8]];
      out[7] = S5[x[0xE]] ^ S6[x[0xF]] ^ S7[x[0x1]] ^ S8[x[0x0]] ^ S8[x[0xD]];
    }
  }
}

}  // namespace

void Cast128ExpandKey(const uint8_t* key, int keyBytes, uint32_t masking[16], uint8_t rotation[16], int& rounds) {
  uint8_t padded[16] = {};
  // Lengths outside 0 to 16 are clamped. With none left, key is not read and the schedule runs on
  // 16 zero bytes.
  const int n = keyBytes < 0 ? 0 : (keyBytes > 16 ? 16 : keyBytes);
  if (n > 0) std::memcpy(padded, key, static_cast<size_t>(n));
  Words x;
  for (int i = 0; i < 4; ++i) x.w[i] = LoadBe32(padded + 4 * i);
  uint32_t rot[16];
  HalfSchedule(x, masking);
  // Must follow the masking half, since it continues from the x that call left behind. Swapping
  // the two calls would give different subkeys.
  HalfSchedule(x, rot);
  // Only the low five bits count, for rotations of 0 to 31.
  for (int i = 0; i < 16; ++i) rotation[i] = static_cast<uint8_t>(rot[i] & 31);
  // A 10-byte key gets 12 rounds and an 11-byte key 16. All 16 entries of masking and rotation are
  // filled either way; with 12 rounds the last four go unused.
  rounds = n <= 10 ? 12 : 16;
  // The padded key, the schedule state and the full rotation words all derive from the key, so the
  // stack copies are wiped.
  SecureZero(padded, sizeof(padded));
  SecureZero(&x, sizeof(x));
  SecureZero(rot, sizeof(rot));
}

void Cast128EncryptBlock(const uint32_t masking[16], const uint8_t rotation[16], int rounds, const uint8_t* in,
                         uint8_t* out) {
  uint32_t l = LoadBe32(in), r = LoadBe32(in + 4);
  for (int i = 0; i < rounds; ++i) {
    // Feistel step: the old right half becomes the left one, and the new right half is the old
    // left XORed with the round function.
    const uint32_t t = r;
    r = l ^ RoundF(i, r, masking[i], rotation[i]);
    l = t;
  }
  // Written with the halves exchanged, which undoes the last swap and lets decryption run the same
  // steps with the subkeys reversed.
  StoreBe32(out, r);
  StoreBe32(out + 4, l);
}

void Cast128DecryptBlock(const uint32_t masking[16], const uint8_t rotation[16], int rounds, const uint8_t* in,
                         uint8_t* out) {
  uint32_t l = LoadBe32(in), r = LoadBe32(in + 4);
  // i selects the function type as well as the subkeys, so counting down keeps them matched: round
  // 11 uses F3 in both directions.
  for (int i = rounds - 1; i >= 0; --i) {
    const uint32_t t = r;
    r = l ^ RoundF(i, r, masking[i], rotation[i]);
    l = t;
  }
  StoreBe32(out, r);
  StoreBe32(out + 4, l);
}

}  // namespace velquor
