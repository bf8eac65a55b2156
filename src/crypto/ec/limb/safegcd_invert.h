// Constant-time modular inversion for odd moduli below 2^256 by Bernstein and
// Yang's safe GCD: 620 division steps (the bound for 256-bit operands is
// 591) in ten batches of 62, each batch worked out on the low 64 bits of f
// and g alone into a 2x2 matrix that is then applied to the full values
// (f, g) and to the cofactors (d, e) modulo M. Values are held in five
// signed limbs of 62 bits. The steps run in the same order with the same
// operations whatever the input: every choice is a mask. About a third of
// the time of the Fermat power x^(M - 2) it replaces.
#pragma once

#include "crypto/ec/limb/limb_field.h"

namespace velquor::ec_limb {

using i64 = int64_t;
using i128 = __int128;

// A value as sum v[i] 2^(62 i): limbs 0..3 in [0, 2^62), limb 4 signed.
struct Signed62 {
  i64 v[5];
};

// The modulus M in signed 62-bit limbs and M^-1 mod 2^62.
struct SafeGcdModulus {
  Signed62 m;
  u64 inv62;
};

namespace safegcd {

constexpr u64 kMask62 = ~static_cast<u64>(0) >> 2;

constexpr Signed62 FromLimbs(const u64* x) {
  return Signed62{{static_cast<i64>(x[0] & kMask62), static_cast<i64>(((x[0] >> 62) | (x[1] << 2)) & kMask62),
                   static_cast<i64>(((x[1] >> 60) | (x[2] << 4)) & kMask62),
                   static_cast<i64>(((x[2] >> 58) | (x[3] << 6)) & kMask62), static_cast<i64>(x[3] >> 56)}};
}

// The transition matrix of 62 division steps, scaled by 2^62: (f', g') =
// (u f + v g, q f + r g) / 2^62.
struct Matrix {
  i64 u, v, q, r;
};

// 62 division steps on the low 64 bits of f (odd) and g, from zeta =
// -(delta + 1/2); returns the new zeta. Each step: when g is odd and delta
// > 0, (f, g) = (g, (g - f) / 2) and delta = 1 - delta; when g is odd
// otherwise, g = (g + f) / 2; else g = g / 2; delta grows by one in the
// last two cases. The matrix rows follow f and g.
inline i64 DivSteps62(i64 zeta, u64 f, u64 g, Matrix& t) {
  u64 u = 1, v = 0, q = 0, r = 1;
  for (int i = 0; i < 62; ++i) {
    // c1: all ones when zeta < 0 (delta > 0); c2: all ones when g is odd.
    u64 c1 = ct::ValueBarrier64(static_cast<u64>(zeta >> 63));
    const u64 c2 = ct::ValueBarrier64(static_cast<u64>(0) - (g & 1));
    // g += (c1 ? -f : f) when g is odd, and the row likewise.
    const u64 x = (f ^ c1) - c1;
    const u64 y = (u ^ c1) - c1;
    const u64 z = (v ^ c1) - c1;
    g += x & c2;
    q += y & c2;
    r += z & c2;
    // On a swap f takes the old g (the new g plus the old f's negation undone).
    c1 &= c2;
    zeta = static_cast<i64>(static_cast<u64>(zeta) ^ c1) - 1;
    f += g & c1;
    u += q & c1;
    v += r & c1;
    g >>= 1;
    u <<= 1;
    v <<= 1;
  }
  t = Matrix{static_cast<i64>(u), static_cast<i64>(v), static_cast<i64>(q), static_cast<i64>(r)};
  return zeta;
}

// (f, g) = (u f + v g, q f + r g) / 2^62, exactly.
inline void UpdateFg(Signed62& f, Signed62& g, const Matrix& t) {
  i128 cf = static_cast<i128>(t.u) * f.v[0] + static_cast<i128>(t.v) * g.v[0];
  i128 cg = static_cast<i128>(t.q) * f.v[0] + static_cast<i128>(t.r) * g.v[0];
  cf >>= 62;
  cg >>= 62;
  for (int i = 1; i < 5; ++i) {
    cf += static_cast<i128>(t.u) * f.v[i] + static_cast<i128>(t.v) * g.v[i];
    cg += static_cast<i128>(t.q) * f.v[i] + static_cast<i128>(t.r) * g.v[i];
    f.v[i - 1] = static_cast<i64>(static_cast<u64>(cf) & kMask62);
    g.v[i - 1] = static_cast<i64>(static_cast<u64>(cg) & kMask62);
    cf >>= 62;
    cg >>= 62;
  }
  f.v[4] = static_cast<i64>(cf);
  g.v[4] = static_cast<i64>(cg);
}

// (d, e) = (u d + v e, q d + r e) / 2^62 mod M, for d and e in (-2M, M) and
// the results in the same range: a multiple of M that clears the low 62
// bits is added (and M once more for each negative input, to keep the
// range).
inline void UpdateDe(Signed62& d, Signed62& e, const Matrix& t, const SafeGcdModulus& mod) {
  const i64 sd = d.v[4] >> 63, se = e.v[4] >> 63;
  i64 md = (t.u & sd) + (t.v & se);
  i64 me = (t.q & sd) + (t.r & se);
  i128 cd = static_cast<i128>(t.u) * d.v[0] + static_cast<i128>(t.v) * e.v[0];
  i128 ce = static_cast<i128>(t.q) * d.v[0] + static_cast<i128>(t.r) * e.v[0];
  md -= static_cast<i64>((mod.inv62 * static_cast<u64>(cd) + static_cast<u64>(md)) & kMask62);
  me -= static_cast<i64>((mod.inv62 * static_cast<u64>(ce) + static_cast<u64>(me)) & kMask62);
  cd += static_cast<i128>(mod.m.v[0]) * md;
  ce += static_cast<i128>(mod.m.v[0]) * me;
  cd >>= 62;
  ce >>= 62;
  for (int i = 1; i < 5; ++i) {
    cd += static_cast<i128>(t.u) * d.v[i] + static_cast<i128>(t.v) * e.v[i] + static_cast<i128>(mod.m.v[i]) * md;
    ce += static_cast<i128>(t.q) * d.v[i] + static_cast<i128>(t.r) * e.v[i] + static_cast<i128>(mod.m.v[i]) * me;
    d.v[i - 1] = static_cast<i64>(static_cast<u64>(cd) & kMask62);
    e.v[i - 1] = static_cast<i64>(static_cast<u64>(ce) & kMask62);
    cd >>= 62;
    ce >>= 62;
  }
  d.v[4] = static_cast<i64>(cd);
  e.v[4] = static_cast<i64>(ce);
}

// x (five limbs, two's complement) += M & mask.
inline void AddMasked(u64* x, const u64* m, u64 mask) {
  u64 c = 0;
  VELQUOR_EC_UNROLL for (int i = 0; i < 5; ++i) c = AddCarry(x[i], m[i] & mask, c, x[i]);
}

}  // namespace safegcd

// The constants for an odd M of four canonical limbs.
constexpr SafeGcdModulus MakeSafeGcdModulus(const u64* modulus) {
  // Newton's iteration doubles the correct low bits of an inverse.
  u64 inv = modulus[0];  // right to 3 bits for an odd value
  for (int i = 0; i < 5; ++i) inv *= 2 - modulus[0] * inv;
  return SafeGcdModulus{safegcd::FromLimbs(modulus), inv & safegcd::kMask62};
}

// out (four canonical limbs) = x^-1 mod M for x below M; 0 for x = 0.
inline void SafeGcdInvert(u64* out, const u64* x, const u64* modulus, const SafeGcdModulus& mod) {
  using namespace safegcd;
  Signed62 d{{0, 0, 0, 0, 0}}, e{{1, 0, 0, 0, 0}}, f = mod.m, g = FromLimbs(x);
  i64 zeta = -1;
  for (int batch = 0; batch < 10; ++batch) {
    Matrix t;
    zeta = DivSteps62(zeta, static_cast<u64>(f.v[0]) | (static_cast<u64>(f.v[1]) << 62),
                      static_cast<u64>(g.v[0]) | (static_cast<u64>(g.v[1]) << 62), t);
    UpdateDe(d, e, t, mod);
    UpdateFg(f, g, t);
  }
  // Now g = 0 and f = +-1 (+-gcd); d = f x^-1 in (-2M, M). To two's
  // complement limbs, then d + M when negative, negated when f is, and + M
  // when still negative: the result lands in [0, M).
  u64 r[5] = {static_cast<u64>(d.v[0]) | (static_cast<u64>(d.v[1]) << 62),
              (static_cast<u64>(d.v[1]) >> 2) | (static_cast<u64>(d.v[2]) << 60),
              (static_cast<u64>(d.v[2]) >> 4) | (static_cast<u64>(d.v[3]) << 58),
              (static_cast<u64>(d.v[3]) >> 6) | (static_cast<u64>(d.v[4]) << 56),
              static_cast<u64>(d.v[4] >> 8)};
  const u64 m[5] = {modulus[0], modulus[1], modulus[2], modulus[3], 0};
  AddMasked(r, m, ct::ValueBarrier64(static_cast<u64>(static_cast<i64>(r[4]) >> 63)));
  const u64 negative = ct::ValueBarrier64(static_cast<u64>(f.v[4] >> 63));
  u64 c = negative & 1;
  VELQUOR_EC_UNROLL for (int i = 0; i < 5; ++i) c = AddCarry(r[i] ^ negative, 0, c, r[i]);
  AddMasked(r, m, ct::ValueBarrier64(static_cast<u64>(static_cast<i64>(r[4]) >> 63)));
  VELQUOR_EC_UNROLL for (int i = 0; i < 4; ++i) out[i] = r[i];
}

}  // namespace velquor::ec_limb
