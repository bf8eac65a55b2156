// X448 (Diffie-Hellman over Curve448): the Montgomery ladder for any
// u-coordinate, and for the base point u = 5 the fixed-base multiplication on
// edwards448 followed by the 4-isogeny u = y²/x².
#include <cstring>

#include "crypto/ct_utils.h"
#include "crypto/edwards/edwards_curve_math.h"
#include "foundation/core/memory.h"

namespace velquor {

namespace {

using namespace fe448;

void Clamp(uint8_t k[56], const uint8_t* scalar) {
  std::memcpy(k, scalar, 56);
  k[0] &= 252;
  k[55] |= 128;
}

bool AllZero(const uint8_t* bytes, int length) {
  uint32_t any = 0;
  for (int i = 0; i < length; ++i) any |= bytes[i];
  return ct::IsZeroMask(any) != 0;
}

}  // namespace

int EdwardsCurveMath::X448(const uint8_t* scalar, int scalarLength, const uint8_t* u, int uLength, uint8_t* out,
                           int outLength) {
  if (scalarLength != 56 || uLength != 56 || outLength != 56) return kBadLength;
  if (u[0] != 5 || !AllZero(u + 1, 55)) return X448Ladder(scalar, scalarLength, u, uLength, out, outLength);
  uint8_t k[56];
  Clamp(k, scalar);
  uint32_t words[14];
  DecodeScalar(words, k, Ed448ScalarModulus);
  Ed448Point p;
  Ed448MultiplyBase(p, words, 14);
  Fe448 xx, yy, r;
  Sq(xx, p.X);
  Sq(yy, p.Y);
  Invert(xx, xx);
  Mul(r, yy, xx);
  Serialize(out, 56, r);
  SecureZero(k, sizeof k);
  SecureZero(words, sizeof words);
  return 0;
}

int EdwardsCurveMath::X448Ladder(const uint8_t* scalar, int scalarLength, const uint8_t* u, int uLength, uint8_t* out,
                                 int outLength) {
  if (scalarLength != 56 || uLength != 56 || outLength != 56) return kBadLength;
  uint8_t k[56];
  Clamp(k, scalar);
  Fe448 x1, x2, z2, x3, z3;
  Deserialize(x1, u, 56);  // a value of p or more is used as its residue
  WeakReduce(x1);
  One(x2), Zero(z2);
  x3 = x1, One(z3);
  uint64_t swap = 0;
  Fe448 a, aa, b, bb, e, c, d, da, cb, t;
  for (int pos = 447; pos >= 0; --pos) {
    const uint64_t bit = (k[pos >> 3] >> (pos & 7)) & 1;
    swap ^= bit;
    CSwap(x2, x3, swap);
    CSwap(z2, z3, swap);
    swap = bit;
    Add(a, x2, z2);
    Sub(b, x2, z2);
    Add(c, x3, z3);
    Sub(d, x3, z3);
    Mul(da, d, a);
    Mul(cb, c, b);
    Add(t, da, cb);
    Sq(x3, t);
    Sub(t, da, cb);
    Sq(t, t);
    Mul(z3, x1, t);
    Sq(aa, a);
    Sq(bb, b);
    Mul(x2, aa, bb);
    Sub(e, aa, bb);
    MulSmall(t, e, 39081);
    Add(t, t, aa);
    Mul(z2, e, t);
  }
  CSwap(x2, x3, swap);
  CSwap(z2, z3, swap);
  Invert(z2, z2);
  Mul(x2, x2, z2);
  Serialize(out, 56, x2);
  SecureZero(k, sizeof k);
  return AllZero(out, 56) ? kZeroResult : 0;
}

}  // namespace velquor
