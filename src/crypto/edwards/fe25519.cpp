/*
 * Computes inverses, the square-root power, canonical limbs and byte conversions on top of the
 * header's inline limb arithmetic. Both powers share one addition chain and differ only in their
 * last steps. Encoding and the sign and zero tests go through Canonical first, because unreduced
 * limbs would give wrong bits.
 */
#include "crypto/edwards/fe25519.h"

#include "crypto/byte_order.h"
#include "crypto/edwards/edwards_curve_math.h"

namespace velquor::fe25519 {

namespace {

// f^(2^n) for n >= 1; the first squaring is unconditional.
void SqTimes(Fe25519& h, const Fe25519& f, int n) {
  Sq(h, f);
  for (int i = 1; i < n; ++i) Sq(h, h);
}

// The common start of the two exponentiations: z^(2^250 - 1) and z^11.
void Pow2250(Fe25519& z250, Fe25519& z11, const Fe25519& z) {
  Fe25519 z2, z9, t, z5, z10, z20, z50, z100;
  Sq(z2, z);
  SqTimes(t, z2, 2);
  Mul(z9, t, z);
  Mul(z11, z9, z2);
  Sq(t, z11);
  Mul(z5, t, z9);  // 2^5 - 1
  // Five squarings shift the exponent left by 5 and the product fills the gap: 31·32 + 31 = 1023.
  SqTimes(t, z5, 5);
  Mul(z10, t, z5);  // 2^10 - 1
  SqTimes(t, z10, 10);
  Mul(z20, t, z10);  // 2^20 - 1
  SqTimes(t, z20, 20);
  Mul(t, t, z20);  // 2^40 - 1
  SqTimes(t, t, 10);
  Mul(z50, t, z10);  // 2^50 - 1
  SqTimes(t, z50, 50);
  Mul(z100, t, z50);  // 2^100 - 1
  SqTimes(t, z100, 100);
  Mul(t, t, z100);  // 2^200 - 1
  SqTimes(t, t, 50);
  Mul(z250, t, z50);  // 2^250 - 1
}

}  // namespace

void Invert(Fe25519& out, const Fe25519& f) {
  Fe25519 z250, z11;
  Pow2250(z250, z11, f);
  // (2^250 - 1)·2^5 = 2^255 - 32, so z^11 completes the exponent.
  SqTimes(z250, z250, 5);
  Mul(out, z250, z11);  // 2^255 - 21 = p - 2
}

void Pow22523(Fe25519& out, const Fe25519& f) {
  Fe25519 z250, z11;
  Pow2250(z250, z11, f);
  SqTimes(z250, z250, 2);
  Mul(out, z250, f);  // 2^252 - 3
}

void Canonical(uint64_t out[5], const Fe25519& f) {
  Fe25519 h = f;
  Carry(h);
  // The first pass can leave limb 0 just above 2^51; after this one the value is below 2^255, so
  // subtracting p once is enough.
  Carry(h);
  // q = 1 exactly when h >= p: the carry out of h + 19 past bit 255.
  uint64_t q = (h.v[0] + 19) >> 51;
  for (int i = 1; i < 5; ++i) q = (h.v[i] + q) >> 51;
  h.v[0] += 19 * q;
  for (int i = 0; i < 4; ++i) {
    h.v[i + 1] += h.v[i] >> 51;
    h.v[i] &= kMask51;
  }
  // Dropping bit 255 after adding 19 subtracts p: h = p becomes 2^255, then 0.
  h.v[4] &= kMask51;
  for (int i = 0; i < 5; ++i) out[i] = h.v[i];
}

int IsNegative(const Fe25519& f) {
  uint64_t t[5];
  Canonical(t, f);
  return static_cast<int>(t[0] & 1);
}

int IsNonZero(const Fe25519& f) {
  uint64_t t[5];
  Canonical(t, f);
  const uint64_t any = t[0] | t[1] | t[2] | t[3] | t[4];
  // For nonzero any, it or its negation has bit 63 set.
  return static_cast<int>((any | (0 - any)) >> 63);
}

int Decode(Fe25519& h, const uint8_t* bytes, int length) {
  if (length < 32) return EdwardsCurveMath::kBadLength;
  using byte_order::LoadLe64;
  h.v[0] = LoadLe64(bytes) & kMask51;
  h.v[1] = (LoadLe64(bytes + 6) >> 3) & kMask51;
  h.v[2] = (LoadLe64(bytes + 12) >> 6) & kMask51;
  h.v[3] = (LoadLe64(bytes + 19) >> 1) & kMask51;
  // Loading at byte 24, not 25, keeps the read within 32 bytes.
  h.v[4] = (LoadLe64(bytes + 24) >> 12) & kMask51;  // bit 255 dropped
  return 0;
}

int Encode(uint8_t* bytes, int length, const Fe25519& f) {
  if (length < 32) return EdwardsCurveMath::kBadLength;
  uint64_t t[5];
  Canonical(t, f);
  using byte_order::StoreLe64;
  StoreLe64(bytes, t[0] | (t[1] << 51));
  StoreLe64(bytes + 8, (t[1] >> 13) | (t[2] << 38));
  StoreLe64(bytes + 16, (t[2] >> 26) | (t[3] << 25));
  StoreLe64(bytes + 24, (t[3] >> 39) | (t[4] << 12));
  return 0;
}

}  // namespace velquor::fe25519
