// GHASH with the ARMv8 PMULL instructions. As in the x86 carry-less code,
// field elements are held byte-reversed (bit-reflected 128-bit integers), so a
// carry-less product shifted left by one bit is the product in GF(2^128); the
// reduction modulo x^128 + x^7 + x^2 + x + 1 is shifts and xors. Eight blocks
// are multiplied by H^8..H^1 (Karatsuba, three multiplications each) and
// summed before a single reduction.
#include "crypto/cipher/aes/aes_accel.h"

#if defined(VELQUOR_AES_ARM)

#include <arm_neon.h>

#define VELQUOR_ARM_PMULL __attribute__((target("+crypto")))

namespace velquor {

namespace {

// The 16 bytes reversed, as two 64-bit lanes (lane 0 = low half).
VELQUOR_ARM_PMULL inline uint64x2_t LoadReversed(const uint8_t* p) {
  const uint8x16_t v = vrev64q_u8(vld1q_u8(p));
  return vreinterpretq_u64_u8(vextq_u8(v, v, 8));
}

VELQUOR_ARM_PMULL inline void StoreReversed(uint8_t* p, uint64x2_t x) {
  const uint8x16_t v = vrev64q_u8(vreinterpretq_u8_u64(x));
  vst1q_u8(p, vextq_u8(v, v, 8));
}

VELQUOR_ARM_PMULL inline uint64x2_t MulLo(uint64x2_t a, uint64x2_t b) {
  return vreinterpretq_u64_p128(
      vmull_p64(static_cast<poly64_t>(vgetq_lane_u64(a, 0)), static_cast<poly64_t>(vgetq_lane_u64(b, 0))));
}

VELQUOR_ARM_PMULL inline uint64x2_t MulHi(uint64x2_t a, uint64x2_t b) {
  return vreinterpretq_u64_p128(vmull_high_p64(vreinterpretq_p64_u64(a), vreinterpretq_p64_u64(b)));
}

// Both halves xored, in lane 0.
VELQUOR_ARM_PMULL inline uint64x2_t Fold(uint64x2_t a) { return veorq_u64(a, vextq_u64(a, a, 1)); }

// A Karatsuba sum of products: lo*lo, hi*hi and (lo^hi)*(lo^hi) terms.
struct Sum {
  uint64x2_t lo, fold, hi;
};

VELQUOR_ARM_PMULL inline void MulAdd(Sum& acc, uint64x2_t a, uint64x2_t b, uint64x2_t bFold) {
  acc.lo = veorq_u64(acc.lo, MulLo(a, b));
  acc.hi = veorq_u64(acc.hi, MulHi(a, b));
  acc.fold = veorq_u64(acc.fold, MulLo(Fold(a), bFold));
}

// The reduced field element of a Karatsuba sum of byte-reversed products.
VELQUOR_ARM_PMULL inline uint64x2_t Reduce(const Sum& s) {
  const uint64x2_t mid = veorq_u64(s.fold, veorq_u64(s.lo, s.hi));
  // The 256-bit product x3:x2:x1:x0.
  uint64_t x0 = vgetq_lane_u64(s.lo, 0);
  uint64_t x1 = vgetq_lane_u64(s.lo, 1) ^ vgetq_lane_u64(mid, 0);
  uint64_t x2 = vgetq_lane_u64(s.hi, 0) ^ vgetq_lane_u64(mid, 1);
  uint64_t x3 = vgetq_lane_u64(s.hi, 1);
  // Shifted left one bit (the reflected product is one bit short).
  x3 = (x3 << 1) | (x2 >> 63);
  x2 = (x2 << 1) | (x1 >> 63);
  x1 = (x1 << 1) | (x0 >> 63);
  x0 <<= 1;
  // Fold x1:x0 into x3:x2: first the x^127, x^126, x^121 terms of x0, then
  // the shifts right by 1, 2 and 7.
  const uint64_t d = x1 ^ (x0 << 63) ^ (x0 << 62) ^ (x0 << 57);
  const uint64_t h1 = d ^ (d >> 1) ^ (d >> 2) ^ (d >> 7);
  const uint64_t h0 = x0 ^ ((x0 >> 1) | (d << 63)) ^ ((x0 >> 2) | (d << 62)) ^ ((x0 >> 7) | (d << 57));
  return vcombine_u64(vcreate_u64(x2 ^ h0), vcreate_u64(x3 ^ h1));
}

VELQUOR_ARM_PMULL inline uint64x2_t Mul(uint64x2_t a, uint64x2_t b) {
  const uint64x2_t zero = vdupq_n_u64(0);
  Sum s{zero, zero, zero};
  MulAdd(s, a, b, Fold(b));
  return Reduce(s);
}

VELQUOR_ARM_PMULL inline uint64x2_t KeyPower(const uint8_t* key, int power) {
  return vld1q_u64(reinterpret_cast<const uint64_t*>(key + 16 * (power - 1)));
}

}  // namespace

VELQUOR_ARM_PMULL void GhashPmullInit(uint8_t key[kGhashKeyBytes], const uint8_t h[16]) {
  const uint64x2_t h1 = LoadReversed(h);
  uint64x2_t p = h1;
  vst1q_u64(reinterpret_cast<uint64_t*>(key), p);
  for (int i = 1; i < 8; ++i) {
    p = Mul(p, h1);
    vst1q_u64(reinterpret_cast<uint64_t*>(key + 16 * i), p);
  }
}

VELQUOR_ARM_PMULL void GhashPmull(const uint8_t key[kGhashKeyBytes], uint8_t state[16], const uint8_t* data,
                                  size_t blocks) {
  uint64x2_t x = LoadReversed(state);
  if (blocks >= 8) {
    uint64x2_t h[8], hf[8];
    for (int i = 0; i < 8; ++i) {
      h[i] = KeyPower(key, 8 - i);
      hf[i] = Fold(h[i]);
    }
    const uint64x2_t zero = vdupq_n_u64(0);
    for (; blocks >= 8; blocks -= 8, data += 128) {
      Sum s{zero, zero, zero};
      MulAdd(s, veorq_u64(x, LoadReversed(data)), h[0], hf[0]);
      for (int i = 1; i < 8; ++i) MulAdd(s, LoadReversed(data + 16 * i), h[i], hf[i]);
      x = Reduce(s);
    }
  }
  const uint64x2_t h1 = KeyPower(key, 1);
  for (; blocks > 0; --blocks, data += 16) x = Mul(veorq_u64(x, LoadReversed(data)), h1);
  StoreReversed(state, x);
}

}  // namespace velquor

#endif
