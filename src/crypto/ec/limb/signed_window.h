// Signed windows of a secret scalar and the masked table read that goes with
// them, shared by every fixed-table scalar multiplication: the scalar is
// recoded into Booth digits in -2^(W-1)..2^(W-1), so a window costs the same
// whatever its value, and a table of the multiples 1..2^(W-1) is read whole
// with the wanted entry kept by masks. W is 5 unless a caller picks another
// width (the P-256 fixed-base table takes 6).
#pragma once

#include "crypto/ct_table_select.h"
#include "crypto/ec/limb/limb_field.h"

namespace velquor::ec_limb {

constexpr int kWindowBits = 5;
constexpr int kTableSize = 1 << (kWindowBits - 1);  // multiples 1..16

// The multiples a table of W-bit windows holds: 1..2^(W-1).
constexpr int TableSizeOf(int windowBits) { return 1 << (windowBits - 1); }

// Windows of a scalar of `bits` bits: the last must hold the top bit's carry.
constexpr int WindowCount(int bits, int windowBits = kWindowBits) { return (bits + windowBits) / windowBits; }

// Bits [start, start + W + 1) of the scalar (limbs least significant first),
// bits below 0 or beyond the limbs reading as zero; start >= -1.
template <int W = kWindowBits>
inline u64 WindowBits(const u64* k, int limbs, int start) {
  constexpr u64 kMask = (static_cast<u64>(1) << (W + 1)) - 1;
  if (start < 0) return (k[0] << 1) & kMask;
  const int limb = start >> 6;
  const int shift = start & 63;
  u64 w = limb < limbs ? k[limb] >> shift : 0;
  if (shift > 64 - (W + 1) && limb + 1 < limbs) w |= k[limb + 1] << (64 - shift);
  return w & kMask;
}

// Booth recoding of one window (its W bits and the bit below): digit
// 0..2^(W-1) and a sign mask (all ones for a negative digit).
template <int W = kWindowBits>
inline void RecodeWindow(u64 in, u64& digit, u64& negative) {
  const u64 sign = static_cast<u64>(0) - (in >> W);
  u64 d = ((static_cast<u64>(1) << (W + 1)) - in - 1) & sign;
  d |= in & ~sign;
  digit = (d >> 1) + (d & 1);
  negative = ct::ValueBarrier64(sign);
}

// r = table[digit - 1], or all zeros for digit 0, reading every one of the
// Size entries. Entry is any struct of 64-bit words.
template <int Size = kTableSize, class Entry>
VELQUOR_EC_INLINE void LookupEntry(Entry& r, const Entry* table, u64 digit) {
  constexpr int kWords = sizeof(Entry) / sizeof(u64);
  u64 acc[kWords] = {};
  // Unrolled, the accumulator stays in registers.
  VELQUOR_EC_UNROLL for (int i = 0; i < Size; ++i) {
    const u64 mask = ct::IsZeroMask64(static_cast<u64>(i + 1) ^ digit);
    const u64* entry = reinterpret_cast<const u64*>(&table[i]);
    VELQUOR_EC_UNROLL for (int w = 0; w < kWords; ++w) acc[w] |= entry[w] & mask;
  }
  u64* out = reinterpret_cast<u64*>(&r);
  VELQUOR_EC_UNROLL for (int w = 0; w < kWords; ++w) out[w] = acc[w];
}

// LookupEntry through ct::SelectTableEntry when `vector` (the processor has
// AVX2: four words of every entry at a time), else the unrolled read above.
template <int Size = kTableSize, class Entry>
VELQUOR_EC_INLINE void ReadEntry(Entry& r, const Entry* table, u64 digit, bool vector) {
  if (vector) {
    // Digit 0 names no entry (index 2^32 - 1) and reads as zeros.
    ct::SelectTableEntry(reinterpret_cast<const u64*>(table), Size, sizeof(Entry) / sizeof(u64),
                         static_cast<uint32_t>(digit) - 1u, reinterpret_cast<u64*>(&r));
    return;
  }
  LookupEntry<Size>(r, table, digit);
}

}  // namespace velquor::ec_limb
