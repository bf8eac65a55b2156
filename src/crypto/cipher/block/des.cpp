// DES (FIPS 46-3) with combined S-box/permutation tables and byte-indexed
// tables for the initial and final permutations, all built at compile time.
#include "crypto/cipher/block/des.h"

#include <cstring>

#include "crypto/cipher/aes/aes.h"
#include "foundation/core/memory.h"
#include "foundation/core/result_codes.h"

namespace velquor {
namespace {

// Standard tables, bit positions counted from 1 at the most significant bit.
constexpr uint8_t kIp[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                             62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                             57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                             61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
// Entry b names the input bit that lands in output bit b: entry 0 is 16, so S-box output bit 16
// becomes the top bit.
constexpr uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                            2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
// The first 28 entries fill the C half and the last 28 the D half. Positions 8, 16, up to 64 are
// absent, which is why the parity bits have no effect.
constexpr uint8_t kPc1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
                              35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
                              46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
// The first 24 entries pick from C (positions 1 to 28) and the last 24 from D (29 to 56), so
// S-boxes 1 to 4 get key bits from C only and 5 to 8 from D only.
constexpr uint8_t kPc2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                              26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                              51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// Left rotations per round. They add up to 28, a full turn of each 28-bit half.
constexpr uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr uint8_t kSbox[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,  0, 15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6, 2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0, 6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10, 3,  13, 4,  7,  15, 2,
     8,  14, 12, 0,  1,  10, 6,  9,  11, 5, 0,  14, 7,  11, 10, 4, 13, 1,  5,  8,  12, 6,
     9,  3,  2,  15, 13, 8,  10, 1,  3,  15, 4,  2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,  13, 7,  0,  9,  3,  4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2,  12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2, 8, 5,  11, 12, 4,  15, 13, 8,  11, 5,  6,  15,
     0,  3,  4,  7,  2,  12, 1,  10, 14, 9, 10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3,  14,
     5,  2,  8,  4,  3,  15, 0,  6,  10, 1, 13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0, 14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5,  0,  15, 10, 3,  9,  8,  6,  4,  2,  1,  11, 10, 13, 7,  8, 15, 9,  12, 5,
     6,  3,  0,  14, 11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4, 5,  3},
    {12, 1,  10, 15, 9, 2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11, 10, 15, 4,  2,  7,  12,
     9,  5,  6,  1,  13, 14, 0,  11, 3,  8,  9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10,
     1,  13, 11, 6,  4, 3,  2,  12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0, 8,  13, 3,  12, 9,  7,  5,  10, 6,  1, 13, 0,  11, 7,  4,  9,
     1,  10, 14, 3,  5,  12, 2,  15, 8,  6,  1,  4,  11, 13, 12, 3, 7,  14, 10, 15, 6,  8,
     0,  5,  9,  2,  6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,  1,  15, 13, 8,  10, 3,
     7,  4,  12, 5,  6,  11, 0,  14, 9,  2,  7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13,
     15, 3,  5,  8,  2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11},
};

struct DesTables {
  // Entries are already shifted to their box's nibble and permuted, so F only has to XOR eight of
  // them.
  uint32_t sp[8][64];     // S-box i on a natural 6-bit input, then P
  uint64_t ip[8][256];    // initial permutation, one table per input byte
  uint64_t fp[8][256];    // final permutation
};

// Runs in the compiler, so the tables are constants and need no initialisation call or locking at
// run time.
constexpr DesTables BuildDesTables() {
  DesTables t{};
  for (int i = 0; i < 8; ++i) {
    for (int x = 0; x < 64; ++x) {
      // The outer two of the six input bits choose the row and the inner four the column. For x =
      // 37 (100101) the row is 3 and the column 2, which is entry 50 of the box.
      const int row = ((x >> 4) & 2) | (x & 1);
      const int col = (x >> 1) & 15;
      // Box 0 fills the top nibble and box 7 the lowest. Continuing with x = 37 in box 0, the
      // entry is 8 and s becomes 0x80000000.
      const uint32_t s = static_cast<uint32_t>(kSbox[i][row * 16 + col]) << (28 - 4 * i);
      uint32_t p = 0;
      for (int b = 0; b < 32; ++b) {
        // Pulls output bit b from input bit kP[b]. With s = 0x80000000 only b = 8 matches, since
        // kP[8] is 1, and p becomes 0x00800000.
        if (s & (0x80000000u >> (kP[b] - 1))) p |= 0x80000000u >> b;
      }
      t.sp[i][x] = p;
    }
  }
  // ip: output bit b (from the top) = input bit kIp[b]; fp is its inverse.
  // First the output mask of every single input bit, then every byte value.
  uint64_t ipBit[64] = {}, fpBit[64] = {};
  for (int b = 0; b < 64; ++b) {
    // Indexed by input bit, while kIp is indexed by output bit, hence the reversed lookup. For b =
    // 0, input bit 58 (index 57) is sent to the top output bit.
    ipBit[kIp[b] - 1] |= 0x8000000000000000ull >> b;
    // The inverse mapping of the line above: for b = 0 the top bit goes back to bit 58, mask 0x40.
    fpBit[b] |= 0x8000000000000000ull >> (kIp[b] - 1);
  }
  for (int pos = 0; pos < 8; ++pos) {
    for (int v = 0; v < 256; ++v) {
      uint64_t a = 0, f = 0;
      for (int bit = 0; bit < 8; ++bit) {
        // Bit 0 is the most significant bit of the byte, so pos * 8 + bit counts from the top of
        // the block as the standard tables do.
        if (v & (0x80 >> bit)) {
          a |= ipBit[pos * 8 + bit];
          f |= fpBit[pos * 8 + bit];
        }
      }
      t.ip[pos][v] = a;
      t.fp[pos][v] = f;
    }
  }
  return t;
}

constexpr DesTables kDes = BuildDesTables();

// Reads in[0] as the most significant byte. Different input bits map to different output bits, so
// the eight partial results never overlap and OR combines them.
inline uint64_t Permute(const uint64_t table[8][256], const uint8_t* in) {
  uint64_t r = 0;
  for (int i = 0; i < 8; ++i) r |= table[i][in[i]];
  return r;
}

// Splits v into big-endian bytes because the tables are indexed by byte. The whole result is
// computed before out is written.
inline void StorePermuted(const uint64_t table[8][256], uint64_t v, uint8_t* out) {
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(v >> (56 - 8 * i));
  const uint64_t r = Permute(table, b);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(r >> (56 - 8 * i));
}

// The mask keeps the right shift below 32 when n is 0, where a shift by 32 would be undefined.
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> ((32 - n) & 31)); }

// The DES round function: expansion, key mixing, S-boxes and P in eight lookups. Rotating left by
// 31 puts bits 32, 1, 2, 3, 4, 5 on top, the first expansion group, and each later group starts
// four bits further on. Each k byte holds six key bits, first bit highest, matching the index
// order of sp.
inline uint32_t F(uint32_t r, const uint8_t* k) {
  // Expansion group i = the six bits of r from position 4i - 1 (cyclically).
  uint32_t f = kDes.sp[0][((Rotl(r, 31) >> 26) ^ k[0]) & 63];
  f ^= kDes.sp[1][((Rotl(r, 3) >> 26) ^ k[1]) & 63];
  f ^= kDes.sp[2][((Rotl(r, 7) >> 26) ^ k[2]) & 63];
  f ^= kDes.sp[3][((Rotl(r, 11) >> 26) ^ k[3]) & 63];
  f ^= kDes.sp[4][((Rotl(r, 15) >> 26) ^ k[4]) & 63];
  f ^= kDes.sp[5][((Rotl(r, 19) >> 26) ^ k[5]) & 63];
  f ^= kDes.sp[6][((Rotl(r, 23) >> 26) ^ k[6]) & 63];
  f ^= kDes.sp[7][((Rotl(r, 27) >> 26) ^ k[7]) & 63];
  return f;
}

// Sixteen rounds on (l, r); returns them swapped as the preoutput (r16, l16).
inline void Rounds(const DesSchedule& s, uint32_t& l, uint32_t& r) {
  // Two rounds per pass with the halves trading roles, so no swap is needed inside the loop. After
  // the loop l holds L16 and r holds R16.
  for (int i = 0; i < 16; i += 2) {
    l ^= F(r, s.k[i]);
    r ^= F(l, s.k[i + 1]);
  }
  // This swap lets the same code decrypt: given (R16, L16) and the reversed keys, the first step
  // computes R16 ^ F(L16, k16), which is L15.
  const uint32_t t = l;
  l = r;
  r = t;
}

}  // namespace

void DesExpandKey(DesSchedule& schedule, const uint8_t* key, bool decrypt) {
  uint8_t pc1[56];
  // Spreads the key into one bit per byte so that the rotations become index arithmetic. For i =
  // 0, position 57 is the top bit of key[7].
  for (int i = 0; i < 56; ++i) pc1[i] = (key[(kPc1[i] - 1) / 8] >> (7 - (kPc1[i] - 1) % 8)) & 1;
  uint8_t cd[56];
  for (int round = 0, shift = 0; round < 16; ++round) {
    // The shift accumulates and is applied to the untouched pc1 array, not to the previous cd. In
    // the last round it is 28, so cd equals pc1 again.
    shift += kShifts[round];
    for (int i = 0; i < 28; ++i) {
      cd[i] = pc1[(i + shift) % 28];
      cd[28 + i] = pc1[28 + (i + shift) % 28];
    }
    // Only the storage slot depends on the direction: for decryption the first derived round key
    // goes to slot 15.
    uint8_t* dst = schedule.k[decrypt ? 15 - round : round];
    for (int g = 0; g < 8; ++g) {
      uint8_t v = 0;
      // Collects six bits with the first one ending up as bit 5, the order in which F and the sp
      // tables expect them.
      for (int b = 0; b < 6; ++b) v = static_cast<uint8_t>((v << 1) | cd[kPc2[g * 6 + b] - 1]);
      dst[g] = v;
    }
  }
  // Both arrays hold the key bits in plain form, so they are erased before the stack frame is
  // released.
  SecureZero(pc1, sizeof(pc1));
  SecureZero(cd, sizeof(cd));
}

// Has no direction parameter: a schedule built with decrypt set makes this same path decrypt.
void DesCryptBlock(const DesSchedule& schedule, const uint8_t* in, uint8_t* out) {
  const uint64_t v = Permute(kDes.ip, in);
  uint32_t l = static_cast<uint32_t>(v >> 32), r = static_cast<uint32_t>(v);
  Rounds(schedule, l, r);
  StorePermuted(kDes.fp, (static_cast<uint64_t>(l) << 32) | r, out);
}

void TripleDesExpandKey(DesSchedule schedules[3], const uint8_t* key24, bool decrypt) {
  if (!decrypt) {
    DesExpandKey(schedules[0], key24, false);
    // The middle pass runs in the opposite direction. When K1 equals K2 the first two passes
    // cancel and only single DES under K3 remains.
    DesExpandKey(schedules[1], key24 + 8, true);
    DesExpandKey(schedules[2], key24 + 16, false);
  } else {
    // Decryption undoes the last pass first, so the key order is reversed along with each
    // direction.
    DesExpandKey(schedules[0], key24 + 16, true);
    DesExpandKey(schedules[1], key24 + 8, false);
    DesExpandKey(schedules[2], key24, true);
  }
}

void TripleDesCryptBlock(const DesSchedule schedules[3], const uint8_t* in, uint8_t* out) {
  const uint64_t v = Permute(kDes.ip, in);
  uint32_t l = static_cast<uint32_t>(v >> 32), r = static_cast<uint32_t>(v);
  // Between passes the final and initial permutations cancel; only the halves swap back.
  Rounds(schedules[0], l, r);
  // The swapped halves left by one pass are exactly the input the next pass needs, so the three
  // calls chain without any rearrangement.
  Rounds(schedules[1], l, r);
  Rounds(schedules[2], l, r);
  StorePermuted(kDes.fp, (static_cast<uint64_t>(l) << 32) | r, out);
}

int TripleDesCipher::Setup(const uint8_t* key, int keyBytes, int encrypting, int mode) {
  uint8_t full[24];
  // Reads 16 key bytes whatever keyBytes says, so the caller must supply at least that many.
  std::memcpy(full, key, 16);
  std::memcpy(full + 16, keyBytes == 24 ? key + 16 : key, 8);
  // Modes that run the block cipher forward in both directions need the encryption schedule even
  // when decrypting; only the others get the reversed one.
  TripleDesExpandKey(schedules_, full, !(encrypting || ModeUsesForwardCipher(mode)));
  SecureZero(full, sizeof(full));
  return kOk;
}

// Clears the round keys. Setup must run again before the object can be used for real data.
void TripleDesCipher::Wipe() { SecureZero(schedules_, sizeof(schedules_)); }

}  // namespace velquor
