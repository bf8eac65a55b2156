// Arithmetic in GF(2^255 - 19): five unsigned 64-bit limbs in radix 2^51,
// products in 128 bits. A value has many representations; only the 32-byte
// encoding is canonical.
//
// Limb bounds: Mul, Sq, Sq2, MulSmall, Carry and Decode leave every limb
// below 2^51 + 2^13. Add of two such values stays below 2^52 + 2^14 and Sub
// (which adds 4p) below 2^53 + 2^52; the subtrahend of Sub must itself be
// below 2^53 - 76, so it is either reduced or one Add of reduced values. Mul,
// Sq and MulSmall accept limbs up to 2^54 without overflow, Sq2 (whose doubled
// columns are larger) up to 2^53. Nothing here branches on or indexes by the
// value of an element.
#pragma once

#include <cstdint>

#include "crypto/ct_utils.h"

namespace velquor {

struct Fe25519 {
  uint64_t v[5];
};

namespace fe25519 {

using u128 = unsigned __int128;
inline constexpr uint64_t kMask51 = (uint64_t{1} << 51) - 1;

inline void Zero(Fe25519& h) { h = Fe25519{{0, 0, 0, 0, 0}}; }
inline void One(Fe25519& h) { h = Fe25519{{1, 0, 0, 0, 0}}; }
inline void Copy(Fe25519& h, const Fe25519& f) { h = f; }

inline void Add(Fe25519& h, const Fe25519& f, const Fe25519& g) {
  for (int i = 0; i < 5; ++i) h.v[i] = f.v[i] + g.v[i];
}

// f - g + 4p limb by limb, so no limb goes below zero.
inline void Sub(Fe25519& h, const Fe25519& f, const Fe25519& g) {
  constexpr uint64_t k4p0 = 4 * ((uint64_t{1} << 51) - 19), k4p = 4 * kMask51;
  h.v[0] = f.v[0] + k4p0 - g.v[0];
  for (int i = 1; i < 5; ++i) h.v[i] = f.v[i] + k4p - g.v[i];
}

inline void Neg(Fe25519& h, const Fe25519& f) {
  Fe25519 zero;
  Zero(zero);
  Sub(h, zero, f);
}

// One carry pass: every limb below 2^51 except limb 0, below 2^51 + 19·2^13.
inline void Carry(Fe25519& h) {
  uint64_t c;
  c = h.v[0] >> 51, h.v[0] &= kMask51, h.v[1] += c;
  c = h.v[1] >> 51, h.v[1] &= kMask51, h.v[2] += c;
  c = h.v[2] >> 51, h.v[2] &= kMask51, h.v[3] += c;
  c = h.v[3] >> 51, h.v[3] &= kMask51, h.v[4] += c;
  c = h.v[4] >> 51, h.v[4] &= kMask51, h.v[0] += 19 * c;
}

// Carries five 128-bit column sums into h.
inline void CarryWide(Fe25519& h, u128 r0, u128 r1, u128 r2, u128 r3, u128 r4) {
  uint64_t c;
  r1 += static_cast<uint64_t>(r0 >> 51);
  h.v[0] = static_cast<uint64_t>(r0) & kMask51;
  r2 += static_cast<uint64_t>(r1 >> 51);
  h.v[1] = static_cast<uint64_t>(r1) & kMask51;
  r3 += static_cast<uint64_t>(r2 >> 51);
  h.v[2] = static_cast<uint64_t>(r2) & kMask51;
  r4 += static_cast<uint64_t>(r3 >> 51);
  h.v[3] = static_cast<uint64_t>(r3) & kMask51;
  c = static_cast<uint64_t>(r4 >> 51);
  h.v[4] = static_cast<uint64_t>(r4) & kMask51;
  h.v[0] += c * 19;
  c = h.v[0] >> 51;
  h.v[0] &= kMask51;
  h.v[1] += c;
}

inline void Mul(Fe25519& h, const Fe25519& f, const Fe25519& g) {
  const uint64_t f0 = f.v[0], f1 = f.v[1], f2 = f.v[2], f3 = f.v[3], f4 = f.v[4];
  const uint64_t g0 = g.v[0], g1 = g.v[1], g2 = g.v[2], g3 = g.v[3], g4 = g.v[4];
  const uint64_t g1_19 = 19 * g1, g2_19 = 19 * g2, g3_19 = 19 * g3, g4_19 = 19 * g4;
  const u128 r0 = u128(f0) * g0 + u128(f1) * g4_19 + u128(f2) * g3_19 + u128(f3) * g2_19 + u128(f4) * g1_19;
  const u128 r1 = u128(f0) * g1 + u128(f1) * g0 + u128(f2) * g4_19 + u128(f3) * g3_19 + u128(f4) * g2_19;
  const u128 r2 = u128(f0) * g2 + u128(f1) * g1 + u128(f2) * g0 + u128(f3) * g4_19 + u128(f4) * g3_19;
  const u128 r3 = u128(f0) * g3 + u128(f1) * g2 + u128(f2) * g1 + u128(f3) * g0 + u128(f4) * g4_19;
  const u128 r4 = u128(f0) * g4 + u128(f1) * g3 + u128(f2) * g2 + u128(f3) * g1 + u128(f4) * g0;
  CarryWide(h, r0, r1, r2, r3, r4);
}

// The 15 distinct products of a square; `twice` doubles every column (2·f²).
inline void SquareInto(Fe25519& h, const Fe25519& f, bool twice) {
  const uint64_t f0 = f.v[0], f1 = f.v[1], f2 = f.v[2], f3 = f.v[3], f4 = f.v[4];
  const uint64_t f0_2 = 2 * f0, f1_2 = 2 * f1, f3_19 = 19 * f3, f4_19 = 19 * f4;
  u128 r0 = u128(f0) * f0 + u128(f1_2) * f4_19 + u128(2 * f2) * f3_19;
  u128 r1 = u128(f0_2) * f1 + u128(2 * f2) * f4_19 + u128(f3) * f3_19;
  u128 r2 = u128(f0_2) * f2 + u128(f1) * f1 + u128(2 * f3) * f4_19;
  u128 r3 = u128(f0_2) * f3 + u128(f1_2) * f2 + u128(f4) * f4_19;
  u128 r4 = u128(f0_2) * f4 + u128(f1_2) * f3 + u128(f2) * f2;
  if (twice) r0 <<= 1, r1 <<= 1, r2 <<= 1, r3 <<= 1, r4 <<= 1;
  CarryWide(h, r0, r1, r2, r3, r4);
}

inline void Sq(Fe25519& h, const Fe25519& f) { SquareInto(h, f, false); }
inline void Sq2(Fe25519& h, const Fe25519& f) { SquareInto(h, f, true); }

// h = f·w for a small constant w (121666 in the ladder).
inline void MulSmall(Fe25519& h, const Fe25519& f, uint64_t w) {
  CarryWide(h, u128(f.v[0]) * w, u128(f.v[1]) * w, u128(f.v[2]) * w, u128(f.v[3]) * w, u128(f.v[4]) * w);
}

// Exchanges f and g when flag is 1, leaves them when 0, without branches.
inline void CSwap(Fe25519& f, Fe25519& g, uint64_t flag) { ct::ConditionalSwapWords(flag, f.v, g.v, 5); }

// Copies g over f when flag is 1, without branches.
inline void CMov(Fe25519& f, const Fe25519& g, uint64_t flag) { ct::ConditionalMoveWords(flag, f.v, g.v, 5); }

// f^(p-2): the inverse, 0 for 0.
void Invert(Fe25519& out, const Fe25519& f);
// f^((p-5)/8), the exponent of the square-root step of Ed25519 decoding.
void Pow22523(Fe25519& out, const Fe25519& f);
// Fully reduced limbs (each below 2^51, value below p).
void Canonical(uint64_t out[5], const Fe25519& f);
// Bit 0 of the canonical encoding.
int IsNegative(const Fe25519& f);
// 1 unless the value is 0 modulo p.
int IsNonZero(const Fe25519& f);
// Loads 32 little-endian bytes, bit 255 ignored; 0x90001 when length < 32.
int Decode(Fe25519& h, const uint8_t* bytes, int length);
// Writes the canonical 32 bytes; 0x90001 when length < 32.
int Encode(uint8_t* bytes, int length, const Fe25519& f);

}  // namespace fe25519
}  // namespace velquor
