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
inline void CarryColumns(Fe448& h, u128 c[8]) {
  for (int i = 0; i < 7; ++i) {
    c[i + 1] += c[i] >> 56;
    h.v[i] = static_cast<uint64_t>(c[i]) & kMask56;
  }
  const uint64_t top = static_cast<uint64_t>(c[7] >> 56);
  h.v[7] = static_cast<uint64_t>(c[7]) & kMask56;
  h.v[0] += top;
  h.v[4] += top;
  h.v[1] += h.v[0] >> 56;
  h.v[0] &= kMask56;
  h.v[5] += h.v[4] >> 56;
  h.v[4] &= kMask56;
}

// Karatsuba over the two 224-bit halves: with X = 2^224, X² ≡ X + 1, so
// a·b ≡ (lo·lo + hi·hi) + X·((lo+hi)·(lo+hi)' - lo·lo). h may alias f or g.
inline void Mul(Fe448& h, const Fe448& f, const Fe448& g) {
  const uint64_t* a = f.v;
  const uint64_t* b = g.v;
  uint64_t aa[4], bb[4];
  for (int i = 0; i < 4; ++i) {
    aa[i] = a[i] + a[i + 4];
    bb[i] = b[i] + b[i + 4];
  }
  u128 c[8];
  for (int i = 0; i < 4; ++i) {
    // Columns i and i + 4 of the three 4x4 products.
    u128 lo_i = 0, lo_i4 = 0, hi_i = 0, hi_i4 = 0, ab_i = 0, ab_i4 = 0;
    for (int j = 0; j <= i; ++j) {
      lo_i += u128(a[j]) * b[i - j];
      hi_i += u128(a[j + 4]) * b[i - j + 4];
      ab_i += u128(aa[j]) * bb[i - j];
    }
    for (int j = i + 1; j < 4; ++j) {
      lo_i4 += u128(a[j]) * b[i + 4 - j];
      hi_i4 += u128(a[j + 4]) * b[i + 8 - j];
      ab_i4 += u128(aa[j]) * bb[i + 4 - j];
    }
    c[i] = lo_i + hi_i + (ab_i4 - lo_i4);
    c[i + 4] = hi_i4 + (ab_i - lo_i) + ab_i4;
  }
  CarryColumns(h, c);
}

inline void Sq(Fe448& h, const Fe448& f) { Mul(h, f, f); }

// h = f·w for a small constant w (below 2^32).
inline void MulSmall(Fe448& h, const Fe448& f, uint64_t w) {
  u128 c[8];
  for (int i = 0; i < 8; ++i) c[i] = u128(f.v[i]) * w;
  CarryColumns(h, c);
}

// Exchanges f and g when flag is 1, without branches.
inline void CSwap(Fe448& f, Fe448& g, uint64_t flag) {
  const uint64_t mask = 0 - flag;
  for (int i = 0; i < 8; ++i) {
    const uint64_t x = (f.v[i] ^ g.v[i]) & mask;
    f.v[i] ^= x;
    g.v[i] ^= x;
  }
}

// Copies g over f when flag is 1, without branches.
inline void CMov(Fe448& f, const Fe448& g, uint64_t flag) {
  const uint64_t mask = 0 - flag;
  for (int i = 0; i < 8; ++i) f.v[i] ^= (f.v[i] ^ g.v[i]) & mask;
}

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
