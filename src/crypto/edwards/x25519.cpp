// X25519 (Diffie-Hellman over Curve25519): the Montgomery ladder for any
// u-coordinate, and for the base point u = 9 the fixed-base multiplication on
// the birationally equivalent edwards25519 followed by u = (1 + y)/(1 - y).
#include <cstring>

#include "crypto/ct_utils.h"
#include "crypto/edwards/edwards_curve_math.h"
#include "foundation/core/memory.h"

namespace velquor {

namespace {

using namespace fe25519;

void Clamp(uint8_t k[32], const uint8_t* scalar) {
  std::memcpy(k, scalar, 32);
  k[0] &= 248;
  k[31] &= 127;
  k[31] |= 64;
}

bool AllZero(const uint8_t* bytes, int length) {
  uint32_t any = 0;
  for (int i = 0; i < length; ++i) any |= bytes[i];
  return ct::IsZeroMask(any) != 0;
}

}  // namespace

int EdwardsCurveMath::X25519(const uint8_t* scalar, int scalarLength, const uint8_t* u, int uLength, uint8_t* out,
                             int outLength) {
  if (scalarLength != 32 || uLength != 32 || outLength != 32) return kBadLength;
  if (u[0] != 9 || !AllZero(u + 1, 31)) return X25519Ladder(scalar, scalarLength, u, uLength, out, outLength);
  uint8_t k[32];
  Clamp(k, scalar);
  Ed25519ExtendedPoint p;
  Ed25519MultiplyBase(p, k, 32);
  Fe25519 num, den;
  Add(num, p.Z, p.Y);
  Sub(den, p.Z, p.Y);
  Invert(den, den);
  Mul(num, num, den);
  Encode(out, 32, num);
  SecureZero(k, sizeof k);
  return 0;
}

int EdwardsCurveMath::X25519Ladder(const uint8_t* scalar, int scalarLength, const uint8_t* u, int uLength,
                                   uint8_t* out, int outLength) {
  if (scalarLength != 32 || uLength != 32 || outLength != 32) return kBadLength;
  uint8_t k[32];
  Clamp(k, scalar);
  Fe25519 x1, x2, z2, x3, z3;
  Decode(x1, u, 32);
  One(x2), Zero(z2);
  x3 = x1, One(z3);
  uint64_t swap = 0;
  Fe25519 a, aa, b, bb, e, c, d, da, cb, t;
  for (int pos = 254; pos >= 0; --pos) {
    const uint64_t bit = (k[pos >> 3] >> (pos & 7)) & 1;
    swap ^= bit;
    CSwap(x2, x3, swap);
    CSwap(z2, z3, swap);
    swap = bit;
    Add(a, x2, z2);
    Sub(b, x2, z2);
    Add(c, x3, z3);
    Sub(d, x3, z3);
    Sq(aa, a);
    Sq(bb, b);
    Mul(da, d, a);
    Mul(cb, c, b);
    Add(t, da, cb);
    Sq(x3, t);
    Sub(t, da, cb);
    Sq(t, t);
    Mul(z3, x1, t);
    Mul(x2, aa, bb);
    Sub(e, aa, bb);
    MulSmall(t, e, 121666);
    Add(t, t, bb);
    Mul(z2, e, t);
  }
  CSwap(x2, x3, swap);
  CSwap(z2, z3, swap);
  Invert(z2, z2);
  Mul(x2, x2, z2);
  Encode(out, 32, x2);
  SecureZero(k, sizeof k);
  return AllZero(out, 32) ? kZeroResult : 0;
}

}  // namespace velquor
