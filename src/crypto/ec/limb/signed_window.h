// Signed 5-bit windows of a secret scalar and the masked table read that goes
// with them, shared by every fixed-table scalar multiplication: the scalar
// is recoded into Booth digits in -16..16, so a window costs the same
// whatever its value, and a table of the multiples 1..16 is read whole with
// the wanted entry kept by masks.
#pragma once

#include "crypto/ec/limb/limb_field.h"

namespace velquor::ec_limb {

constexpr int kWindowBits = 5;
constexpr int kTableSize = 1 << (kWindowBits - 1);  // multiples 1..16

// Windows of a scalar of `bits` bits: the last must hold the top bit's carry.
constexpr int WindowCount(int bits) { return (bits + kWindowBits) / kWindowBits; }

// Bits [start, start + 6) of the scalar (limbs least significant first),
// bits below 0 or beyond the limbs reading as zero; start >= -1.
inline u64 WindowBits(const u64* k, int limbs, int start) {
  if (start < 0) return (k[0] << 1) & 0x3f;
  const int limb = start >> 6;
  const int shift = start & 63;
  u64 w = limb < limbs ? k[limb] >> shift : 0;
  if (shift > 64 - (kWindowBits + 1) && limb + 1 < limbs) w |= k[limb + 1] << (64 - shift);
  return w & 0x3f;
}

// Booth recoding of one window (its five bits and the bit below): digit
// 0..16 and a sign mask (all ones for a negative digit).
inline void RecodeWindow(u64 in, u64& digit, u64& negative) {
  const u64 sign = static_cast<u64>(0) - (in >> kWindowBits);
  u64 d = ((static_cast<u64>(1) << (kWindowBits + 1)) - in - 1) & sign;
  d |= in & ~sign;
  digit = (d >> 1) + (d & 1);
  negative = ct::ValueBarrier64(sign);
}

// r = table[digit - 1], or all zeros for digit 0, reading every entry.
// Entry is any struct of 64-bit words.
template <class Entry>
VELQUOR_EC_INLINE void LookupEntry(Entry& r, const Entry* table, u64 digit) {
  constexpr int kWords = sizeof(Entry) / sizeof(u64);
  u64 acc[kWords] = {};
  // Unrolled, the accumulator stays in registers.
  VELQUOR_EC_UNROLL for (int i = 0; i < kTableSize; ++i) {
    const u64 mask = ct::IsZeroMask64(static_cast<u64>(i + 1) ^ digit);
    const u64* entry = reinterpret_cast<const u64*>(&table[i]);
    VELQUOR_EC_UNROLL for (int w = 0; w < kWords; ++w) acc[w] |= entry[w] & mask;
  }
  u64* out = reinterpret_cast<u64*>(&r);
  VELQUOR_EC_UNROLL for (int w = 0; w < kWords; ++w) out[w] = acc[w];
}

}  // namespace velquor::ec_limb
