// Twofish (Schneier et al.): q permutations built from their nibble tables,
// the MDS and Reed-Solomon matrices, and a key-dependent g table per key.
#include "crypto/cipher/block/twofish.h"

#include <cstring>

#include "crypto/byte_order.h"
#include "foundation/core/memory.h"

namespace velquor {

using byte_order::LoadLe32;
using byte_order::Rotl32;
using byte_order::Rotr32;
using byte_order::StoreLe32;

namespace {

// Indexed by permutation, then by stage table, then by nibble.
constexpr uint8_t kQt[2][4][16] = {
    {{0x8, 0x1, 0x7, 0xD, 0x6, 0xF, 0x3, 0x2, 0x0, 0xB, 0x5, 0x9, 0xE, 0xC, 0xA, 0x4},
     {0xE, 0xC, 0xB, 0x8, 0x1, 0x2, 0x3, 0x5, 0xF, 0x4, 0xA, 0x6, 0x7, 0x0, 0x9, 0xD},
     {0xB, 0xA, 0x5, 0xE, 0x6, 0xD, 0x9, 0x0, 0xC, 0x8, 0xF, 0x3, 0x2, 0x4, 0x7, 0x1},
     {0xD, 0x7, 0xF, 0x4, 0x1, 0x2, 0x6, 0xE, 0x9, 0xB, 0x3, 0x0, 0x8, 0x5, 0xC, 0xA}},
    {{0x2, 0x8, 0xB, 0xD, 0xF, 0x7, 0x6, 0xE, 0x3, 0x1, 0x9, 0x4, 0x0, 0xA, 0xC, 0x5},
     {0x1, 0xE, 0x2, 0xB, 0x4, 0xC, 0x3, 0x7, 0x6, 0xD, 0xA, 0x5, 0xF, 0x9, 0x0, 0x8},
     {0x4, 0xC, 0x7, 0x5, 0x1, 0x6, 0x9, 0xA, 0x0, 0xE, 0xD, 0x8, 0x2, 0xB, 0x3, 0xF},
     {0xB, 0x9, 0x5, 0x1, 0xC, 0x3, 0xD, 0xE, 0x6, 0x4, 0x7, 0xF, 0x2, 0x0, 0x8, 0xA}},
};

// Rotates a 4-bit value right by one: 1 becomes 8.
constexpr uint8_t Ror4(uint8_t x) { return static_cast<uint8_t>(((x >> 1) | (x << 3)) & 15); }

// Two rounds of nibble mixing and table lookup; the mask keeps only the low bit of a in 8 * a. For
// q0 of 0 the nibbles become 8 and E, then 6 and F, then 9 and A, giving 0xA9.
constexpr uint8_t QCompute(int which, uint8_t x) {
  uint8_t a = x >> 4, b = x & 15;
  uint8_t a1 = a ^ b, b1 = static_cast<uint8_t>((a ^ Ror4(b) ^ (8 * a)) & 15);
  uint8_t a2 = kQt[which][0][a1], b2 = kQt[which][1][b1];
  uint8_t a3 = a2 ^ b2, b3 = static_cast<uint8_t>((a2 ^ Ror4(b2) ^ (8 * a2)) & 15);
  uint8_t a4 = kQt[which][2][a3], b4 = kQt[which][3][b3];
  return static_cast<uint8_t>((b4 << 4) | a4);
}

struct QTables {
  uint8_t q[2][256];
};
constexpr QTables BuildQ() {
  QTables t{};
  for (int i = 0; i < 256; ++i) {
    t.q[0][i] = QCompute(0, static_cast<uint8_t>(i));
    t.q[1][i] = QCompute(1, static_cast<uint8_t>(i));
  }
  return t;
}
constexpr QTables kQ = BuildQ();
#define Q0 kQ.q[0]
#define Q1 kQ.q[1]

// Shift-and-XOR multiplication in GF(2^8). poly includes the 0x100 bit, so the reduction brings x
// back to eight bits after each doubling: 0x80 times 2 with 0x169 gives 0x69.
constexpr uint8_t GfMul(uint8_t a, uint8_t b, unsigned poly) {
  unsigned r = 0, x = a;
  while (b) {
    if (b & 1) r ^= x;
    x <<= 1;
    if (x & 0x100) x ^= poly;
    b >>= 1;
  }
  return static_cast<uint8_t>(r);
}

// Used with polynomial 0x169, while kRs below goes with 0x14D; the two fields must not be mixed
// up.
constexpr uint8_t kMds[4][4] = {
    {0x01, 0xEF, 0x5B, 0x5B}, {0x5B, 0xEF, 0xEF, 0x01}, {0xEF, 0x5B, 0x01, 0xEF}, {0xEF, 0x01, 0xEF, 0x5B}};
constexpr uint8_t kRs[4][8] = {{0x01, 0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E},
                               {0xA4, 0x56, 0x82, 0xF3, 0x1E, 0xC6, 0x68, 0xE5},
                               {0x02, 0xA1, 0xFC, 0xC1, 0x47, 0xAE, 0x3D, 0x19},
                               {0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E, 0x03}};

// Column `col` of the MDS matrix times byte y, as a little-endian word.
inline uint32_t MdsColumn(int col, uint8_t y) {
  uint32_t r = 0;
  for (int row = 0; row < 4; ++row) r |= static_cast<uint32_t>(GfMul(kMds[row][col], y, 0x169)) << (8 * row);
  return r;
}

inline uint8_t Byte(uint32_t w, int i) { return static_cast<uint8_t>(w >> (8 * i)); }

// The S-box part of h: byte i of x through the q chain keyed by the list l (k words).
inline void SBoxes(uint8_t y[4], const uint32_t* l, int k) {
  // Longer keys add stages in front, so a 32-byte key passes through this block, the next one and
  // the common tail, and a 16-byte key through the tail only. The order of Q0 and Q1 differs per
  // byte position.
  if (k == 4) {
    y[0] = Q1[y[0]] ^ Byte(l[3], 0);
    y[1] = Q0[y[1]] ^ Byte(l[3], 1);
    y[2] = Q0[y[2]] ^ Byte(l[3], 2);
    y[3] = Q1[y[3]] ^ Byte(l[3], 3);
  }
  if (k >= 3) {
    y[0] = Q1[y[0]] ^ Byte(l[2], 0);
    y[1] = Q1[y[1]] ^ Byte(l[2], 1);
    y[2] = Q0[y[2]] ^ Byte(l[2], 2);
    y[3] = Q0[y[3]] ^ Byte(l[2], 3);
  }
  y[0] = Q1[Q0[Q0[y[0]] ^ Byte(l[1], 0)] ^ Byte(l[0], 0)];
  y[1] = Q0[Q0[Q1[y[1]] ^ Byte(l[1], 1)] ^ Byte(l[0], 1)];
  y[2] = Q1[Q1[Q0[y[2]] ^ Byte(l[1], 2)] ^ Byte(l[0], 2)];
  y[3] = Q0[Q1[Q1[y[3]] ^ Byte(l[1], 3)] ^ Byte(l[0], 3)];
}

// Computes the full function without tables. Only the key schedule calls it, with the even or odd
// key words as the list.
uint32_t H(uint32_t x, const uint32_t* l, int k) {
  uint8_t y[4] = {Byte(x, 0), Byte(x, 1), Byte(x, 2), Byte(x, 3)};
  SBoxes(y, l, k);
  return MdsColumn(0, y[0]) ^ MdsColumn(1, y[1]) ^ MdsColumn(2, y[2]) ^ MdsColumn(3, y[3]);
}

// Gives the same result as H with the s words as its list, but in four lookups, since table
// already includes the S-boxes and the matrix.
inline uint32_t G(const uint32_t table[4][256], uint32_t x) {
  return table[0][Byte(x, 0)] ^ table[1][Byte(x, 1)] ^ table[2][Byte(x, 2)] ^ table[3][Byte(x, 3)];
}

}  // namespace

void TwofishKeySchedule(const uint8_t* key, int keyBytes, uint32_t subkeys[40], uint32_t table[4][256]) {
  // The clamp keeps k within the four-entry arrays below; at least 16 key bytes are read.
  int k = keyBytes / 8;
  if (k < 2) k = 2;  // callers pass 16 to 32 bytes
  if (k > 4) k = 4;
  uint32_t me[4], mo[4], s[4];
  for (int i = 0; i < k; ++i) {
    // Even-numbered key words go to me and odd-numbered ones to mo; they feed the two H calls for
    // each subkey pair.
    me[i] = LoadLe32(key + 8 * i);
    mo[i] = LoadLe32(key + 8 * i + 4);
    uint32_t w = 0;
    for (int row = 0; row < 4; ++row) {
      uint8_t v = 0;
      for (int c = 0; c < 8; ++c) v ^= GfMul(kRs[row][c], key[8 * i + c], 0x14D);
      w |= static_cast<uint32_t>(v) << (8 * row);
    }
    // The S-box words are stored in reverse: with a 16-byte key the first eight bytes give s[1]
    // and the last eight s[0].
    s[k - 1 - i] = w;
  }
  const uint32_t rho = 0x01010101u;
  for (int i = 0; i < 20; ++i) {
    // Multiplying by rho copies the number into all four bytes: for i = 3, 6 * rho is 0x06060606.
    // The highest value, 39, still fits a byte, so nothing carries.
    const uint32_t a = H(2 * i * rho, me, k);
    const uint32_t b = Rotl32(H((2 * i + 1) * rho, mo, k), 8);
    // The sums a + b and a + 2b wrap modulo 2^32, the same mixing that the rounds apply to t0 and
    // t1.
    subkeys[2 * i] = a + b;
    subkeys[2 * i + 1] = Rotl32(a + 2 * b, 9);
  }
  for (int x = 0; x < 256; ++x) {
    uint8_t y[4] = {static_cast<uint8_t>(x), static_cast<uint8_t>(x), static_cast<uint8_t>(x),
                    static_cast<uint8_t>(x)};
    // One call yields the S-box output of x for all four byte positions, and each is then
    // multiplied by its own matrix column.
    SBoxes(y, s, k);
    for (int c = 0; c < 4; ++c) table[c][x] = MdsColumn(c, y[c]);
  }
  // Erases the key words and the S-box words, from which the tables could be rebuilt.
  SecureZero(me, sizeof(me));
  SecureZero(mo, sizeof(mo));
  SecureZero(s, sizeof(s));
}

void TwofishEncryptBlock(const uint32_t subkeys[40], const uint32_t table[4][256], const uint8_t* in,
                         uint8_t* out) {
  // Subkeys 0 to 3 whiten the input and 4 to 7 the output; the rounds use 8 to 39, two per round.
  uint32_t r0 = LoadLe32(in) ^ subkeys[0], r1 = LoadLe32(in + 4) ^ subkeys[1];
  uint32_t r2 = LoadLe32(in + 8) ^ subkeys[2], r3 = LoadLe32(in + 12) ^ subkeys[3];
  // Two rounds per pass, alternating the halves instead of swapping them. At r = 14 the last
  // subkey index is 2 * 14 + 11 = 39.
  for (int r = 0; r < 16; r += 2) {
    uint32_t t0 = G(table, r0), t1 = G(table, Rotl32(r1, 8));
    // One word is rotated after the XOR and the other before it. Decryption depends on this
    // asymmetry and mirrors it.
    r2 = Rotr32(r2 ^ (t0 + t1 + subkeys[2 * r + 8]), 1);
    r3 = Rotl32(r3, 1) ^ (t0 + 2 * t1 + subkeys[2 * r + 9]);
    t0 = G(table, r2);
    t1 = G(table, Rotl32(r3, 8));
    r0 = Rotr32(r0 ^ (t0 + t1 + subkeys[2 * r + 10]), 1);
    r1 = Rotl32(r1, 1) ^ (t0 + 2 * t1 + subkeys[2 * r + 11]);
  }
  // The halves leave in exchanged order, r2 and r3 first, and decryption loads them back the same
  // way.
  StoreLe32(out, r2 ^ subkeys[4]);
  StoreLe32(out + 4, r3 ^ subkeys[5]);
  StoreLe32(out + 8, r0 ^ subkeys[6]);
  StoreLe32(out + 12, r1 ^ subkeys[7]);
}

void TwofishDecryptBlock(const uint32_t subkeys[40], const uint32_t table[4][256], const uint8_t* in,
                         uint8_t* out) {
  uint32_t r2 = LoadLe32(in) ^ subkeys[4], r3 = LoadLe32(in + 4) ^ subkeys[5];
  uint32_t r0 = LoadLe32(in + 8) ^ subkeys[6], r1 = LoadLe32(in + 12) ^ subkeys[7];
  for (int r = 14; r >= 0; r -= 2) {
    uint32_t t0 = G(table, r2), t1 = G(table, Rotl32(r3, 8));
    // r2 and r3 were not changed by the round being undone, so G yields the same t0 and t1. r0 was
    // rotated right last, so it is rotated left before the XOR; r1 is the other way round.
    r0 = Rotl32(r0, 1) ^ (t0 + t1 + subkeys[2 * r + 10]);
    r1 = Rotr32(r1 ^ (t0 + 2 * t1 + subkeys[2 * r + 11]), 1);
    t0 = G(table, r0);
    t1 = G(table, Rotl32(r1, 8));
    r2 = Rotl32(r2, 1) ^ (t0 + t1 + subkeys[2 * r + 8]);
    r3 = Rotr32(r3 ^ (t0 + 2 * t1 + subkeys[2 * r + 9]), 1);
  }
  // Removes the input whitening last. All four words were loaded at the start, so out may be the
  // same buffer as in.
  StoreLe32(out, r0 ^ subkeys[0]);
  StoreLe32(out + 4, r1 ^ subkeys[1]);
  StoreLe32(out + 8, r2 ^ subkeys[2]);
  StoreLe32(out + 12, r3 ^ subkeys[3]);
}

}  // namespace velquor
