// The Montgomery ladder of RFC 7748 section 5, shared by X25519 and X448:
// one conditional swap per scalar bit by mask, a fixed number of steps, no
// branch and no memory index on the scalar. The field comes as a traits type
// with Element, Add, Sub, Mul, Sq, CSwap, Invert and the curve's last step
// Z2Factor(t, aa, bb, e), which is BB + 121666·E on Curve25519 and
// AA + 39081·E on Curve448 (both equal AA + a24·E).
#pragma once

#include <cstdint>

namespace velquor {

// x = the u-coordinate of k·u, for the clamped little-endian scalar k read
// from bit `topBit` down to bit 0.
template <typename Field>
void MontgomeryLadder(typename Field::Element& x, const typename Field::Element& u, const uint8_t* k, int topBit) {
  using Fe = typename Field::Element;
  Fe x2, z2, x3 = u, z3;
  Field::One(x2), Field::Zero(z2), Field::One(z3);
  uint64_t swap = 0;
  Fe a, aa, b, bb, e, c, d, da, cb, t;
  for (int pos = topBit; pos >= 0; --pos) {
    const uint64_t bit = (k[pos >> 3] >> (pos & 7)) & 1;
    swap ^= bit;
    Field::CSwap(x2, x3, swap);
    Field::CSwap(z2, z3, swap);
    swap = bit;
    Field::Add(a, x2, z2);
    Field::Sub(b, x2, z2);
    Field::Add(c, x3, z3);
    Field::Sub(d, x3, z3);
    Field::Mul(da, d, a);
    Field::Mul(cb, c, b);
    Field::Add(t, da, cb);
    Field::Sq(x3, t);
    Field::Sub(t, da, cb);
    Field::Sq(t, t);
    Field::Mul(z3, u, t);
    Field::Sq(aa, a);
    Field::Sq(bb, b);
    Field::Mul(x2, aa, bb);
    Field::Sub(e, aa, bb);
    Field::Z2Factor(t, aa, bb, e);
    Field::Mul(z2, e, t);
  }
  Field::CSwap(x2, x3, swap);
  Field::CSwap(z2, z3, swap);
  Field::Invert(z2, z2);
  Field::Mul(x, x2, z2);
}

}  // namespace velquor
