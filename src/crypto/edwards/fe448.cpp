/*
 * Brings elements modulo 2^448 - 2^224 - 1 to canonical form, inverts them by fixed chains of
 * squarings and multiplications, and converts them to and from 56 bytes. IsZero and Serialize
 * reduce a copy with StrongReduce first, because a weakly reduced element can still be p or
 * slightly more. Invert builds on InverseSqrt, and BatchInvert on Invert.
 */
#include "crypto/edwards/fe448.h"

#include "crypto/ct_utils.h"
#include "crypto/batch_invert.h"
#include "crypto/edwards/edwards_curve_math.h"

namespace velquor::fe448 {

namespace {

inline uint64_t PrimeLimb(int i) { return i == 4 ? kMask56 - 1 : kMask56; }

// n must be at least 1, since the first squaring is unconditional.
void SqTimes(Fe448& h, const Fe448& f, int n) {
  Sq(h, f);
  for (int i = 1; i < n; ++i) Sq(h, h);
}

// h = f^(2^n) · g
void SqTimesMul(Fe448& h, const Fe448& f, int n, const Fe448& g) {
  // The squarings go to t because h may be the same object as g: Invert(xx, xx) arrives here with
  // out equal to f, and squaring into h would destroy the factor still needed.
  Fe448 t;
  SqTimes(t, f, n);
  Mul(h, t, g);
}

}  // namespace

int StrongReduce(Fe448& h) {
  // Folding the bits from 2^448 up leaves a weakly reduced input below 2p, so one subtraction of p
  // is enough.
  const uint64_t t = h.v[7] >> 56;
  h.v[7] &= kMask56;
  h.v[4] += t;
  h.v[0] += t;
  // Subtract p with a signed borrow chain; the final borrow is 0 (h >= p) or -1.
  int64_t borrow = 0;
  for (int i = 0; i < 8; ++i) {
    borrow += static_cast<int64_t>(h.v[i]) - static_cast<int64_t>(PrimeLimb(i));
    h.v[i] = static_cast<uint64_t>(borrow) & kMask56;
    borrow >>= 56;
  }
  // Add p back when the subtraction went below zero.
  const uint64_t mask = static_cast<uint64_t>(borrow);
  // For h = 0 the borrow ends at -1, p is added back and a carry of 1 leaves the top; 1 plus the
  // all-ones mask wraps to 0, so bad stays 0.
  uint64_t carry = 0;
  for (int i = 0; i < 8; ++i) {
    carry += h.v[i] + (PrimeLimb(i) & mask);
    h.v[i] = carry & kMask56;
    carry >>= 56;
  }
  // The borrow is 0 or -1 and cancels the final carry for any weakly reduced input.
  const uint64_t bad = (static_cast<uint64_t>(borrow + 1) >> 1) | (carry + mask);
  return bad == 0 ? 0 : EdwardsCurveMath::kRangeFailure;
}

void InverseSqrt(Fe448& out, const Fe448& f) {
  // (p-3)/4 = 2^446 - 2^222 - 1 = (2^223 - 1)·2^223 + (2^222 - 1).
  Fe448 x2, x3, x6, x12, x24, x48, x96, x192, x222, x223;
  // Each xN holds f^(2^N - 1): squaring xA B times and multiplying by xB gives x(A+B), so x192
  // grows by 24 and then 6 to x222.
  SqTimesMul(x2, f, 1, f);
  SqTimesMul(x3, x2, 1, f);
  SqTimesMul(x6, x3, 3, x3);
  SqTimesMul(x12, x6, 6, x6);
  SqTimesMul(x24, x12, 12, x12);
  SqTimesMul(x48, x24, 24, x24);
  SqTimesMul(x96, x48, 48, x48);
  SqTimesMul(x192, x96, 96, x96);
  SqTimesMul(x222, x192, 24, x24);
  SqTimesMul(x222, x222, 6, x6);
  SqTimesMul(x223, x222, 1, f);
  SqTimesMul(out, x223, 223, x222);
}

void Invert(Fe448& out, const Fe448& f) {
  // p - 2 = 4·(p-3)/4 + 1.
  Fe448 r;
  InverseSqrt(r, f);
  SqTimesMul(out, r, 2, f);
}

void BatchInvert(Fe448* elements, int n) {
  // Chunks bound the scratch on the stack: n = 130 runs as 64, 64 and 2, reusing prefix.
  constexpr int kChunk = 64;
  Fe448 prefix[kChunk];
  for (int i = 0; i < n; i += kChunk) {
    velquor::BatchInvert<Fe448, Mul, Invert>(elements + i, n - i < kChunk ? n - i : kChunk, prefix);
  }
}

uint32_t IsZero(const Fe448& f) {
  Fe448 t = f;
  if (StrongReduce(t) != 0) return EdwardsCurveMath::kRangeFailure;
  uint64_t any = 0;
  for (uint64_t limb : t.v) any |= limb;
  return ct::IsZeroMask(static_cast<uint32_t>(any) | static_cast<uint32_t>(any >> 32));
}

int Serialize(uint8_t* bytes, int length, const Fe448& f) {
  if (length < 56) return EdwardsCurveMath::kBadLength;
  Fe448 t = f;
  if (StrongReduce(t) != 0) return EdwardsCurveMath::kRangeFailure;
  for (int i = 0; i < 8; ++i) {
    for (int k = 0; k < 7; ++k) bytes[7 * i + k] = static_cast<uint8_t>(t.v[i] >> (8 * k));
  }
  return 0;
}

int Deserialize(Fe448& h, const uint8_t* bytes, int length) {
  if (length < 56) return 0;
  for (int i = 0; i < 8; ++i) {
    uint64_t limb = 0;
    for (int k = 0; k < 7; ++k) limb |= static_cast<uint64_t>(bytes[7 * i + k]) << (8 * k);
    // The limbs stay as read even when the result is 0, so a caller may go on with an unreduced
    // value.
    h.v[i] = limb;
  }
  // Below p exactly when subtracting p borrows.
  int64_t borrow = 0;
  for (int i = 0; i < 8; ++i) borrow = (borrow + static_cast<int64_t>(h.v[i]) - static_cast<int64_t>(PrimeLimb(i))) >> 56;
  return static_cast<int>(static_cast<uint64_t>(borrow) & 1);
}

}  // namespace velquor::fe448
