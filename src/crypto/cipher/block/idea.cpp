// IDEA (Lai and Massey): multiplication modulo 65537 with 0 standing for 65536.
#include "crypto/cipher/block/idea.h"

#include "crypto/cipher/aes/aes.h"
#include "foundation/core/memory.h"

namespace velquor {
namespace {

// Works without a division because 65536 is congruent to -1 modulo 65537, so hi * 65536 + lo
// reduces to lo - hi.
inline uint16_t Mul(uint16_t a, uint16_t b) {
  // A zero operand means 65536, that is -1, so the product is -b, or 65537 - b, which is 1 - b in
  // 16 bits. With both operands zero the result is 1.
  if (a == 0) return static_cast<uint16_t>(1 - b);
  if (b == 0) return static_cast<uint16_t>(1 - a);
  const uint32_t p = static_cast<uint32_t>(a) * b;
  const uint32_t lo = p & 0xFFFF, hi = p >> 16;
  // Adds 65537 when the difference is negative, which in 16 bits is adding 1. For 256 * 256, lo is
  // 0 and hi is 1, giving 0, the code for 65536.
  return static_cast<uint16_t>(lo - hi + (lo < hi ? 1 : 0));
}

// Multiplicative inverse modulo 65537 (0 and 1 are their own inverses).
uint16_t MulInverse(uint16_t x) {
  if (x <= 1) return x;
  // Extended Euclid, keeping t * x congruent to r. As 65537 is prime the last non-zero remainder
  // is 1, and t0 is then the inverse. For x = 2, t0 ends as -32768 and becomes 32769; 2 * 32769 is
  // 65538, congruent to 1.
  int64_t t0 = 0, t1 = 1, r0 = 65537, r1 = x;
  while (r1 != 0) {
    const int64_t q = r0 / r1;
    int64_t t = t0 - q * t1;
    t0 = t1;
    t1 = t;
    t = r0 - q * r1;
    r0 = r1;
    r1 = t;
  }
  if (t0 < 0) t0 += 65537;
  return static_cast<uint16_t>(t0);
}

}  // namespace

void IdeaExpandKey(const uint8_t* key16, uint16_t subkeys[52]) {
  for (int i = 0; i < 8; ++i) subkeys[i] = static_cast<uint16_t>((key16[2 * i] << 8) | key16[2 * i + 1]);
  for (int i = 8; i < 52; ++i) {
    // Each group of eight is the previous 128-bit key rotated left by 25 bits.
    const int base = (i / 8 - 1) * 8;
    const int j = i % 8;
    // 25 bits are one whole word plus 9 bits, so word j joins the low 7 bits of old word j + 1 to
    // the high 9 bits of word j + 2, wrapping within the group.
    subkeys[i] = static_cast<uint16_t>((subkeys[base + (j + 1) % 8] << 9) | (subkeys[base + (j + 2) % 8] >> 7));
  }
}

// ek and dk must be separate arrays: dk is filled from the front while ek is read from the back.
void IdeaInvertKey(const uint16_t ek[52], uint16_t dk[52]) {
  // Decryption round r uses the encryption keys of round 9 - r, inverted.
  for (int r = 0; r < 9; ++r) {
    const int src = 6 * (8 - r);
    const int dst = 6 * r;
    dk[dst] = MulInverse(ek[src]);
    // Rounds swap the two middle words, so their additive keys trade places too, except at the two
    // ends.
    if (r == 0 || r == 8) {
      dk[dst + 1] = static_cast<uint16_t>(0 - ek[src + 1]);
      dk[dst + 2] = static_cast<uint16_t>(0 - ek[src + 2]);
    } else {
      dk[dst + 1] = static_cast<uint16_t>(0 - ek[src + 2]);
      dk[dst + 2] = static_cast<uint16_t>(0 - ek[src + 1]);
    }
    dk[dst + 3] = MulInverse(ek[src + 3]);
    // The last two keys of a round are reused unchanged, since that step undoes itself. For r = 0
    // they are ek[46] and ek[47]; the ninth group has only four keys.
    if (r < 8) {
      dk[dst + 4] = ek[src - 2];
      dk[dst + 5] = ek[src - 1];
    }
  }
}

int IdeaSetKey(IdeaKey& schedule, const uint8_t* key, int keyBytes, int encrypting, int mode) {
  (void)keyBytes;  // always 16, checked by the caller
  if (encrypting || ModeUsesForwardCipher(mode)) {
    IdeaExpandKey(key, schedule.subkeys);
  } else {
    uint16_t forward[52];
    IdeaExpandKey(key, forward);
    IdeaInvertKey(forward, schedule.subkeys);
    SecureZero(forward, sizeof(forward));
  }
  return 0;
}

void IdeaCrypt(const IdeaKey& schedule, const uint8_t* in, uint8_t* out) {
  const uint16_t* k = schedule.subkeys;
  uint16_t x1 = static_cast<uint16_t>((in[0] << 8) | in[1]), x2 = static_cast<uint16_t>((in[2] << 8) | in[3]);
  uint16_t x3 = static_cast<uint16_t>((in[4] << 8) | in[5]), x4 = static_cast<uint16_t>((in[6] << 8) | in[7]);
  for (int r = 0; r < 8; ++r, k += 6) {
    x1 = Mul(x1, k[0]);
    x2 = static_cast<uint16_t>(x2 + k[1]);
    x3 = static_cast<uint16_t>(x3 + k[2]);
    x4 = Mul(x4, k[3]);
    // t0 and t1 depend only on x1 ^ x3 and x2 ^ x4. The XORs below leave both values unchanged, so
    // decryption can recompute the same masks.
    const uint16_t t0 = Mul(static_cast<uint16_t>(x1 ^ x3), k[4]);
    const uint16_t t1 = Mul(static_cast<uint16_t>((x2 ^ x4) + t0), k[5]);
    const uint16_t t2 = static_cast<uint16_t>(t0 + t1);
    x1 ^= t1;
    x4 ^= t2;
    const uint16_t a = static_cast<uint16_t>(x2 ^ t2);
    x2 = static_cast<uint16_t>(x3 ^ t1);
    x3 = a;
  }
  // After eight rounds k points at subkey 48. Taking x3 before x2 cancels the swap made by the
  // last round.
  const uint16_t y1 = Mul(x1, k[0]), y2 = static_cast<uint16_t>(x3 + k[1]);
  const uint16_t y3 = static_cast<uint16_t>(x2 + k[2]), y4 = Mul(x4, k[3]);
  const uint16_t y[4] = {y1, y2, y3, y4};
  for (int i = 0; i < 4; ++i) {
    out[2 * i] = static_cast<uint8_t>(y[i] >> 8);
    out[2 * i + 1] = static_cast<uint8_t>(y[i]);
  }
}

}  // namespace velquor
