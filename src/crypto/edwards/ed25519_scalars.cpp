// Scalars modulo L25519 = 2^252 + 27742317777372353535851937790883648493 as
// 32-byte little-endian strings: reduction of a 64-byte hash and
// multiply-add. Internally 21-bit signed limbs in 64-bit integers; every
// step is arithmetic, none branches on the values.
#include "crypto/edwards/edwards_curve_math.h"

namespace velquor {

namespace {

// Bits [pos, pos + count) of a little-endian byte string of `length` bytes.
int64_t Bits(const uint8_t* bytes, int length, int pos, int count) {
  uint64_t word = 0;
  const int first = pos >> 3;
  for (int i = 0; i < 5 && first + i < length; ++i) word |= static_cast<uint64_t>(bytes[first + i]) << (8 * i);
  return static_cast<int64_t>((word >> (pos & 7)) & ((uint64_t{1} << count) - 1));
}

// 2^252 ≡ -(L - 2^252): limb i (weight 2^(21i), i >= 12) folds into limbs
// i-12 .. i-7 with the signed 21-bit digits of L - 2^252, negated.
void Fold(int64_t s[24], int i) {
  s[i - 12] += s[i] * 666643;
  s[i - 11] += s[i] * 470296;
  s[i - 10] += s[i] * 654183;
  s[i - 9] -= s[i] * 997805;
  s[i - 8] += s[i] * 136657;
  s[i - 7] -= s[i] * 683901;
  s[i] = 0;
}

// Signed carries over limbs [from, to]: each ends in [-2^20, 2^20).
void CarrySigned(int64_t s[24], int from, int to) {
  for (int i = from; i <= to; ++i) {
    const int64_t c = (s[i] + (int64_t{1} << 20)) >> 21;
    s[i + 1] += c;
    s[i] -= c * (int64_t{1} << 21);
  }
}

// Plain carries: each limb ends in [0, 2^21).
void CarryPlain(int64_t s[24], int from, int to) {
  for (int i = from; i <= to; ++i) {
    const int64_t c = s[i] >> 21;
    s[i + 1] += c;
    s[i] -= c * (int64_t{1} << 21);
  }
}

// Reduces the 24 limbs modulo L and writes the canonical 32 bytes.
void ReduceLimbs(int64_t s[24], uint8_t out[32]) {
  for (int i = 23; i >= 18; --i) Fold(s, i);
  CarrySigned(s, 6, 16);
  for (int i = 17; i >= 12; --i) Fold(s, i);
  CarrySigned(s, 0, 11);
  Fold(s, 12);
  CarrySigned(s, 0, 11);
  Fold(s, 12);
  CarryPlain(s, 0, 11);
  Fold(s, 12);
  CarryPlain(s, 0, 10);
  uint64_t acc = 0;
  int bits = 0, at = 0;
  for (int i = 0; i < 12; ++i) {
    acc |= static_cast<uint64_t>(s[i]) << bits;
    bits += 21;
    while (bits >= 8 && at < 32) {
      out[at++] = static_cast<uint8_t>(acc);
      acc >>= 8;
      bits -= 8;
    }
  }
  while (at < 32) {
    out[at++] = static_cast<uint8_t>(acc);
    acc >>= 8;
  }
}

void Limbs(int64_t* limbs, int count, const uint8_t* bytes, int length) {
  for (int i = 0; i < count; ++i) limbs[i] = Bits(bytes, length, 21 * i, i == count - 1 ? 8 * length - 21 * i : 21);
}

}  // namespace

int EdwardsCurveMath::Ed25519ReduceScalar(uint8_t* s, int length) {
  if (length < 64) return kBadLength;
  int64_t limbs[24];
  Limbs(limbs, 24, s, 64);
  ReduceLimbs(limbs, s);
  return 0;
}

int EdwardsCurveMath::Ed25519MultiplyAddScalars(uint8_t* s, int sLength, const uint8_t* a, int aLength,
                                                const uint8_t* b, int bLength, const uint8_t* c, int cLength) {
  if (sLength < 32 || aLength < 32 || bLength < 32 || cLength < 32) return kBadLength;
  int64_t la[12], lb[12], lc[12], sum[24] = {};
  Limbs(la, 12, a, 32);
  Limbs(lb, 12, b, 32);
  Limbs(lc, 12, c, 32);
  for (int i = 0; i < 12; ++i) {
    sum[i] += lc[i];
    for (int j = 0; j < 12; ++j) sum[i + j] += la[i] * lb[j];
  }
  CarrySigned(sum, 0, 22);
  ReduceLimbs(sum, s);
  return 0;
}

}  // namespace velquor
