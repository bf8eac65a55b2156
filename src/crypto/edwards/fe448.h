// Arithmetic in GF(2^448 - 2^224 - 1): eight unsigned 64-bit limbs in radix
// 2^56, products in 128 bits. p has every limb 2^56 - 1 except limb 4,
// which is 2^56 - 2; 2^448 ≡ 2^224 + 1, so a carry out of limb 7 re-enters
// at limbs 0 and 4.
//
// After a weak reduction every limb is below 2^56 plus a few units; Add,
// Sub, Neg, Mul and MulSmall all end with one, so their results may be fed
// to any operation. Nothing here branches on or indexes by the value of an
// element.
#pragma once

#include <cstdint>

#include "crypto/ct_utils.h"

namespace velquor {

struct Fe448 {
  uint64_t v[8];
};

namespace fe448 {

using u128 = unsigned __int128;
inline constexpr uint64_t kMask56 = (uint64_t{1} << 56) - 1;

inline void Zero(Fe448& h) { h = Fe448{}; }
inline void One(Fe448& h) { h = Fe448{{1, 0, 0, 0, 0, 0, 0, 0}}; }
inline void Copy(Fe448& h, const Fe448& f) { h = f; }

inline void WeakReduce(Fe448& h) {
  const uint64_t t = h.v[7] >> 56;
  h.v[4] += t;
  for (int i = 7; i > 0; --i) h.v[i] = (h.v[i] & kMask56) + (h.v[i - 1] >> 56);
  h.v[0] = (h.v[0] & kMask56) + t;
}

inline void Add(Fe448& h, const Fe448& f, const Fe448& g) {
  for (int i = 0; i < 8; ++i) h.v[i] = f.v[i] + g.v[i];
  WeakReduce(h);
}

// f + k·p limb by limb (no reduction), for a small k.
inline void AddMultipleOfP(Fe448& h, const Fe448& f, uint64_t k) {
  for (int i = 0; i < 8; ++i) h.v[i] = f.v[i] + k * (i == 4 ? kMask56 - 1 : kMask56);
}

// f - g + 2p, weakly reduced.
inline void Sub(Fe448& h, const Fe448& f, const Fe448& g) {
  for (int i = 0; i < 8; ++i) h.v[i] = f.v[i] + 2 * (i == 4 ? kMask56 - 1 : kMask56) - g.v[i];
  WeakReduce(h);
}

inline void Neg(Fe448& h, const Fe448& f) {
  Fe448 zero;
  Zero(zero);
  Sub(h, zero, f);
}

// f + w or f - w for a small w (below 2^55).
inline void AddSmall(Fe448& h, const Fe448& f, uint64_t w) {
  h = f;
  h.v[0] += w;
  WeakReduce(h);
}
inline void SubSmall(Fe448& h, const Fe448& f, uint64_t w) {
  AddMultipleOfP(h, f, 2);
  h.v[0] -= w;
  WeakReduce(h);
}

// Carries eight 128-bit column sums into h; the carry out of the top
// re-enters at limbs 0 and 4.
inline void CarryColumns(Fe448& h, u128 c0, u128 c1, u128 c2, u128 c3, u128 c4, u128 c5, u128 c6, u128 c7) {
  c1 += c0 >> 56;
  h.v[0] = static_cast<uint64_t>(c0) & kMask56;
  c2 += c1 >> 56;
  h.v[1] = static_cast<uint64_t>(c1) & kMask56;
  c3 += c2 >> 56;
  h.v[2] = static_cast<uint64_t>(c2) & kMask56;
  c4 += c3 >> 56;
  h.v[3] = static_cast<uint64_t>(c3) & kMask56;
  c5 += c4 >> 56;
  h.v[4] = static_cast<uint64_t>(c4) & kMask56;
  c6 += c5 >> 56;
  h.v[5] = static_cast<uint64_t>(c5) & kMask56;
  c7 += c6 >> 56;
  h.v[6] = static_cast<uint64_t>(c6) & kMask56;
  const uint64_t top = static_cast<uint64_t>(c7 >> 56);
  h.v[7] = static_cast<uint64_t>(c7) & kMask56;
  h.v[0] += top;
  h.v[4] += top;
  h.v[1] += h.v[0] >> 56;
  h.v[0] &= kMask56;
  h.v[5] += h.v[4] >> 56;
  h.v[4] &= kMask56;
}

// The seven columns of the product of two 4-limb halves.
struct Columns7 {
  u128 c[7];
};

inline Columns7 Product4(const uint64_t* x, const uint64_t* y) {
  return Columns7{{u128(x[0]) * y[0], u128(x[0]) * y[1] + u128(x[1]) * y[0],
                   u128(x[0]) * y[2] + u128(x[1]) * y[1] + u128(x[2]) * y[0],
                   u128(x[0]) * y[3] + u128(x[1]) * y[2] + u128(x[2]) * y[1] + u128(x[3]) * y[0],
                   u128(x[1]) * y[3] + u128(x[2]) * y[2] + u128(x[3]) * y[1], u128(x[2]) * y[3] + u128(x[3]) * y[2],
                   u128(x[3]) * y[3]}};
}

inline Columns7 Square4(const uint64_t* x) {
  const uint64_t x0_2 = 2 * x[0], x1_2 = 2 * x[1], x2_2 = 2 * x[2];
  return Columns7{{u128(x[0]) * x[0], u128(x0_2) * x[1], u128(x0_2) * x[2] + u128(x[1]) * x[1],
                   u128(x0_2) * x[3] + u128(x1_2) * x[2], u128(x1_2) * x[3] + u128(x[2]) * x[2], u128(x2_2) * x[3],
                   u128(x[3]) * x[3]}};
}

// With X = 2^224, X² ≡ X + 1: for a = lo + X·hi, b likewise, and
// m = (lo + hi)·(lo' + hi'), a·b ≡ (lo·lo' + hi·hi') + X·(m - lo·lo'). The
// columns 4-6 of each half product wrap once more by the same identity.
inline void Combine(Fe448& h, const Columns7& l, const Columns7& hh, const Columns7& m) {
  CarryColumns(h, l.c[0] + hh.c[0] + (m.c[4] - l.c[4]), l.c[1] + hh.c[1] + (m.c[5] - l.c[5]),
               l.c[2] + hh.c[2] + (m.c[6] - l.c[6]), l.c[3] + hh.c[3], hh.c[4] + (m.c[0] - l.c[0]) + m.c[4],
               hh.c[5] + (m.c[1] - l.c[1]) + m.c[5], hh.c[6] + (m.c[2] - l.c[2]) + m.c[6], m.c[3] - l.c[3]);
}

// Limbs of the inputs up to 2^57.8 keep every column below 2^120. h may
// alias f or g.
inline void Mul(Fe448& h, const Fe448& f, const Fe448& g) {
  const uint64_t* a = f.v;
  const uint64_t* b = g.v;
  const uint64_t aa[4] = {a[0] + a[4], a[1] + a[5], a[2] + a[6], a[3] + a[7]};
  const uint64_t bb[4] = {b[0] + b[4], b[1] + b[5], b[2] + b[6], b[3] + b[7]};
  Combine(h, Product4(a, b), Product4(a + 4, b + 4), Product4(aa, bb));
}

inline void Sq(Fe448& h, const Fe448& f) {
  const uint64_t* a = f.v;
  const uint64_t aa[4] = {a[0] + a[4], a[1] + a[5], a[2] + a[6], a[3] + a[7]};
  Combine(h, Square4(a), Square4(a + 4), Square4(aa));
}

// h = f·w for a small constant w (below 2^32).
inline void MulSmall(Fe448& h, const Fe448& f, uint64_t w) {
  CarryColumns(h, u128(f.v[0]) * w, u128(f.v[1]) * w, u128(f.v[2]) * w, u128(f.v[3]) * w, u128(f.v[4]) * w,
               u128(f.v[5]) * w, u128(f.v[6]) * w, u128(f.v[7]) * w);
}

// Exchanges f and g when flag is 1, leaves them when 0, without branches.
inline void CSwap(Fe448& f, Fe448& g, uint64_t flag) { ct::ConditionalSwapWords(flag, f.v, g.v, 8); }

// Copies g over f when flag is 1, without branches.
inline void CMov(Fe448& f, const Fe448& g, uint64_t flag) { ct::ConditionalMoveWords(flag, f.v, g.v, 8); }

// Replaces f by -f when flag is 1, without branches.
inline void CNeg(Fe448& f, uint64_t flag) {
  Fe448 n;
  Neg(n, f);
  CMov(f, n, flag);
}

// Canonical value in [0, p); 0x90003 on an internal range failure (cannot
// happen for a weakly reduced input), else 0.
int StrongReduce(Fe448& h);
// f^((p-3)/4): for a non-zero square f, ±1/√f.
void InverseSqrt(Fe448& out, const Fe448& f);
// f^(p-2): the inverse, 0 for 0.
void Invert(Fe448& out, const Fe448& f);
// Inverts the n elements in place with one inversion; a zero among them makes
// every element 0.
void BatchInvert(Fe448* elements, int n);
// 0xFFFFFFFF when f is 0 modulo p, else 0.
uint32_t IsZero(const Fe448& f);
// Writes the canonical 56 bytes: 0, or 0x90001 when length < 56.
int Serialize(uint8_t* bytes, int length, const Fe448& f);
// Loads 56 little-endian bytes: 1 when the value is below p, 0 when it is
// not or when length < 56 (then nothing is loaded).
int Deserialize(Fe448& h, const uint8_t* bytes, int length);

}  // namespace fe448
}  // namespace velquor
