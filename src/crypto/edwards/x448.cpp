// X448 (Diffie-Hellman over Curve448): the Montgomery ladder for any
// u-coordinate, and for the base point u = 5 the fixed-base multiplication on
// edwards448 followed by the 4-isogeny u = y²/x².
#include <cstring>

#include "crypto/ct_utils.h"
#include "crypto/edwards/edwards_curve_math.h"
#include "crypto/edwards/montgomery_ladder.h"
#include "foundation/core/memory.h"

namespace velquor {

namespace {

using namespace fe448;

// Clearing two bits makes k a multiple of the cofactor 4, and setting bit 447 puts it in [2^447,
// 2^448): a last byte of 0x00 becomes 0x80. Bit 447 is the highest of the 56 bytes, so nothing
// above it needs clearing.
void Clamp(uint8_t k[56], const uint8_t* scalar) {
  std::memcpy(k, scalar, 56);
  k[0] &= 252;
  k[55] |= 128;
}

struct Field448 {
  using Element = Fe448;
  static constexpr auto One = fe448::One;
  static constexpr auto Zero = fe448::Zero;
  static constexpr auto Add = fe448::Add;
  static constexpr auto Sub = fe448::Sub;
  static constexpr auto Mul = fe448::Mul;
  static constexpr auto Sq = fe448::Sq;
  static constexpr auto CSwap = fe448::CSwap;
  static constexpr auto Invert = fe448::Invert;
  static void Z2Factor(Fe448& t, const Fe448& aa, const Fe448&, const Fe448& e) {
    MulSmall(t, e, 39081);
    fe448::Add(t, t, aa);
  }
};

}  // namespace

int EdwardsCurveMath::X448(const uint8_t* scalar, int scalarLength, const uint8_t* u, int uLength, uint8_t* out,
                           int outLength) {
  if (scalarLength != 56 || uLength != 56 || outLength != 56) return kBadLength;
  if (u[0] != 5 || !ct::BytesAreZero(u + 1, 55)) return X448Ladder(scalar, scalarLength, u, uLength, out, outLength);
  uint8_t k[56];
  Clamp(k, scalar);
  uint32_t words[14];
  // This serves only to split k into words. A clamped k is at least 2^447 and the group order is
  // below 2^446, so the canonicity result says nothing new, and the words go on unreduced.
  DecodeScalar(words, k, Ed448ScalarModulus);
  Ed448Point p;
  Ed448MultiplyBase(p, words, 14);
  Fe448 xx, yy, r;
  // Z cancels in (Y/Z)²/(X/Z)², so the projective coordinates are used directly and one inversion
  // is enough.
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
  Fe448 x1, x;
  Deserialize(x1, u, 56);  // a value of p or more is used as its residue
  WeakReduce(x1);
  // Bit 447 is the one Clamp sets, so the ladder takes 448 steps for every scalar.
  MontgomeryLadder<Field448>(x, x1, k, 447);
  // Cannot fail here: the length is 56 and the ladder's last Mul leaves x weakly reduced. The
  // canonical form also matters to the test below, since a zero held as p would otherwise not give
  // zero bytes.
  Serialize(out, 56, x);
  SecureZero(k, sizeof k);
  return ct::BytesAreZero(out, 56) ? kZeroResult : 0;
}

}  // namespace velquor
