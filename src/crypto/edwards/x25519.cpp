// X25519 (Diffie-Hellman over Curve25519): the Montgomery ladder for any
// u-coordinate, and for the base point u = 9 the fixed-base multiplication on
// the birationally equivalent edwards25519 followed by u = (1 + y)/(1 - y).
#include <cstring>

#include "crypto/ct_utils.h"
#include "crypto/edwards/edwards_curve_math.h"
#include "crypto/edwards/montgomery_ladder.h"
#include "foundation/core/memory.h"

namespace velquor {

namespace {

using namespace fe25519;

// Works on a copy, so the caller's scalar is unchanged. Clearing the low three bits makes k a
// multiple of the cofactor 8; the top byte then fixes k in [2^254, 2^255), e.g. 0xFF becomes 0x7F
// and 0x00 becomes 0x40.
void Clamp(uint8_t k[32], const uint8_t* scalar) {
  std::memcpy(k, scalar, 32);
  k[0] &= 248;
  k[31] &= 127;
  k[31] |= 64;
}

struct Field25519 {
  using Element = Fe25519;
  static constexpr auto One = fe25519::One;
  static constexpr auto Zero = fe25519::Zero;
  static constexpr auto Add = fe25519::Add;
  static constexpr auto Sub = fe25519::Sub;
  static constexpr auto Mul = fe25519::Mul;
  static constexpr auto Sq = fe25519::Sq;
  static constexpr auto CSwap = fe25519::CSwap;
  static constexpr auto Invert = fe25519::Invert;
  // AA is left unnamed because E = AA - BB, so AA + 121665·E is the same as BB + 121666·E.
  static void Z2Factor(Fe25519& t, const Fe25519&, const Fe25519& bb, const Fe25519& e) {
    MulSmall(t, e, 121666);
    fe25519::Add(t, t, bb);
  }
};

}  // namespace

// No zero check is needed on the base-point path: k is a multiple of 8 below 2^255, while 8 times
// the base point's order exceeds 2^255, so the product is not the identity and Z - Y is not 0.
int EdwardsCurveMath::X25519(const uint8_t* scalar, int scalarLength, const uint8_t* u, int uLength, uint8_t* out,
                             int outLength) {
  if (scalarLength != 32 || uLength != 32 || outLength != 32) return kBadLength;
  if (u[0] != 9 || !ct::BytesAreZero(u + 1, 31)) return X25519Ladder(scalar, scalarLength, u, uLength, out, outLength);
  uint8_t k[32];
  Clamp(k, scalar);
  Ed25519ExtendedPoint p;
  Ed25519MultiplyBase(p, k, 32);
  Fe25519 num, den;
  // With y = Y/Z, the fraction (1 + y)/(1 - y) equals (Z + Y)/(Z - Y), which saves a separate
  // inversion of Z.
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
  Fe25519 x1, x;
  Decode(x1, u, 32);  // bit 255 ignored, values of p or more reduced
  MontgomeryLadder<Field25519>(x, x1, k, 254);
  Encode(out, 32, x);
  SecureZero(k, sizeof k);
  // A u of small order, such as 0, ends in an all-zero result because k is a multiple of 8. out is
  // already written by then, so callers must look at the return code.
  return ct::BytesAreZero(out, 32) ? kZeroResult : 0;
}

}  // namespace velquor
