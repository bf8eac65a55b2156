// RC2 (RFC 2268): key expansion over PITABLE, mixing and mashing rounds.
#include "crypto/cipher/block/rc2.h"

#include <cstring>

#include "foundation/core/memory.h"

namespace velquor {
namespace {

#include "crypto/cipher/block/rc2_pitable.inc"

// Valid for n from 1 to 15; the shifts used here are 1, 2, 3 and 5.
inline uint16_t Rol16(uint16_t x, int n) { return static_cast<uint16_t>((x << n) | (x >> (16 - n))); }
inline uint16_t Ror16(uint16_t x, int n) { return static_cast<uint16_t>((x >> n) | (x << (16 - n))); }

constexpr int kShift[4] = {1, 2, 3, 5};

}  // namespace

void Rc2ExpandKey(const uint8_t* key, int keyBytes, uint32_t words[64]) {
  // Clamps the length to 1 to 128. For a length below 1 the key is not read and expansion starts
  // from a single zero byte.
  int t = keyBytes > 128 ? 128 : (keyBytes < 1 ? 1 : keyBytes);
  uint8_t l[128] = {};
  if (keyBytes > 0) std::memcpy(l, key, static_cast<size_t>(t));
  // The effective length in bits is 8 * t, so t8 equals t and tm is 0xFF. For t = 16 that is 128
  // bits.
  const int t1 = 8 * t;
  const int t8 = (t1 + 7) / 8;
  const uint8_t tm = static_cast<uint8_t>(0xFF >> (8 * t8 - t1));
  for (int i = t; i < 128; ++i) l[i] = kPiTable[(l[i - 1] + l[i - t]) & 0xFF];
  l[128 - t8] = kPiTable[l[128 - t8] & tm];
  // The backward pass makes the earlier bytes depend on the last t8. For t = 16 it starts at
  // l[111], from l[112] and l[127]; for t = 128 it does not run.
  for (int i = 127 - t8; i >= 0; --i) l[i] = kPiTable[l[i + 1] ^ l[i + t8]];
  for (int i = 0; i < 64; ++i) words[i] = static_cast<uint32_t>(l[2 * i]) | (static_cast<uint32_t>(l[2 * i + 1]) << 8);
  SecureZero(l, sizeof(l));
}

void Rc2EncryptBlock(const uint8_t* in, uint8_t* out, const uint32_t words[64]) {
  uint16_t r[4];
  for (int i = 0; i < 4; ++i) r[i] = static_cast<uint16_t>(in[2 * i] | (in[2 * i + 1] << 8));
  int j = 0;
  for (int round = 0; round < 16; ++round) {
    for (int i = 0; i < 4; ++i) {
      const uint16_t a = r[(i + 3) & 3], b = r[(i + 2) & 3], c = r[(i + 1) & 3];
      // a selects bitwise between b (bit set) and c (bit clear). j goes through the 64 words once,
      // four per round.
      r[i] = static_cast<uint16_t>(r[i] + words[j++] + (a & b) + (static_cast<uint16_t>(~a) & c));
      r[i] = Rol16(r[i], kShift[i]);
    }
    // Mashing follows the fifth and eleventh mixing rounds, giving groups of 5, 6 and 5. Its low
    // six bits of the neighbour always index within the 64 words, and later steps see words
    // already mashed.
    if (round == 4 || round == 10) {
      for (int i = 0; i < 4; ++i) r[i] = static_cast<uint16_t>(r[i] + words[r[(i + 3) & 3] & 63]);
    }
  }
  for (int i = 0; i < 4; ++i) {
    out[2 * i] = static_cast<uint8_t>(r[i]);
    out[2 * i + 1] = static_cast<uint8_t>(r[i] >> 8);
  }
}

void Rc2DecryptBlock(const uint8_t* in, uint8_t* out, const uint32_t words[64]) {
  uint16_t r[4];
  for (int i = 0; i < 4; ++i) r[i] = static_cast<uint16_t>(in[2 * i] | (in[2 * i + 1] << 8));
  int j = 63;
  for (int round = 15; round >= 0; --round) {
    // Going from word 3 down to 0 gives each step the same neighbour values that encryption used,
    // and the rotation is undone before the subtraction.
    for (int i = 3; i >= 0; --i) {
      r[i] = Ror16(r[i], kShift[i]);
      const uint16_t a = r[(i + 3) & 3], b = r[(i + 2) & 3], c = r[(i + 1) & 3];
      r[i] = static_cast<uint16_t>(r[i] - words[j--] - (a & b) - (static_cast<uint16_t>(~a) & c));
    }
    // The first mash sat between rounds 4 and 5 and the second between 10 and 11, so each is
    // removed once round 5 or 11 has been undone.
    if (round == 5 || round == 11) {
      for (int i = 3; i >= 0; --i) r[i] = static_cast<uint16_t>(r[i] - words[r[(i + 3) & 3] & 63]);
    }
  }
  for (int i = 0; i < 4; ++i) {
    out[2 * i] = static_cast<uint8_t>(r[i]);
    out[2 * i + 1] = static_cast<uint8_t>(r[i] >> 8);
  }
}

}  // namespace velquor
