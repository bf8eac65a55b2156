// edwards448 group operations. Points of the untwisted curve E
// (x² + y² = 1 + d·x²·y², d = -39081) are decoded, encoded and multiplied by
// secret scalars; verification maps them to the twisted curve E'
// (-x² + y² = 1 + d'·x²·y², d' = -39082), whose extended-coordinate formulas
// (Hisil, Wong, Carter, Dawson 2008) are cheaper.
#include <cstring>

#include "crypto/ec/limb/signed_window.h"
#include "foundation/core/memory.h"
#include "crypto/edwards/ed448_base_table.h"

namespace velquor {

using namespace fe448;

namespace ed448 {

// p + q on E for a q with Z = 1 (its Z is not read): the addition of the
// power table method with Z1·Z2 = Z1.
void PointAddAffine(Ed448Point& r, const Ed448Point& p, const Ed448Point& q) {
  const Fe448& zz = p.Z;
  Fe448 xx, yy, m, s, f, g, t, u;
  Mul(xx, p.X, q.X);
  Mul(yy, p.Y, q.Y);
  Mul(m, xx, yy);
  MulSmall(m, m, 39081);
  Sq(s, zz);
  Add(f, s, m);
  Sub(g, s, m);
  Add(t, p.X, p.Y);
  Add(u, q.X, q.Y);
  Mul(t, t, u);
  Sub(t, t, xx);
  Sub(t, t, yy);
  Mul(r.T, zz, f);
  Mul(r.U, zz, g);
  Mul(r.Z, f, g);
  Sub(u, yy, xx);
  Mul(r.Y, r.U, u);
  Mul(r.X, r.T, t);
}

void PointDouble(Ed448Point& r, const Ed448Point& p) {
  Fe448 xx, yy, s, t, u, w;
  Sq(xx, p.X);
  Sq(yy, p.Y);
  Add(s, xx, yy);
  Add(t, p.X, p.Y);
  Sq(t, t);
  Sub(t, t, s);
  Sub(u, yy, xx);
  Sq(w, p.Z);
  Add(w, w, w);
  Sub(w, w, s);
  Mul(r.X, w, t);
  Mul(r.Y, s, u);
  Mul(r.Z, s, w);
  r.T = t, r.U = u;
}

namespace {

// The shared tail of both additions: A = (Y - X)·a, B = (Y + X)·b, C = c·T·U.
void AddWith(Ed448TwistedPoint& p, const Fe448& qa, const Fe448& qb, const Fe448& qc, const Fe448& d) {
  Fe448 a, b, c, t, dmc, dpc;
  Sub(t, p.Y, p.X);
  Mul(a, t, qa);
  Add(t, p.Y, p.X);
  Mul(b, t, qb);
  Mul(t, p.T, p.U);
  Mul(c, t, qc);
  Sub(dmc, d, c);
  Add(dpc, d, c);
  Sub(p.T, b, a);
  Add(p.U, b, a);
  Mul(p.X, dmc, p.T);
  Mul(p.Y, dpc, p.U);
  Mul(p.Z, dpc, dmc);
}

}  // namespace

void AddAffine(Ed448TwistedPoint& p, const Ed448TwistedAddend& q) {
  const Fe448 d = p.Z;
  AddWith(p, q.a, q.b, q.c, d);
}

void AffineToPoint(Ed448TwistedPoint& p, const Ed448TwistedAddend& q) {
  Sub(p.X, q.b, q.a);
  Add(p.Y, q.b, q.a);
  One(p.Z);
  p.T = p.X, p.U = p.Y;
}

}  // namespace ed448

namespace {

// q or -q of an affine addend, by exchanging a and b and negating c.
void ConditionalNegate(Ed448TwistedAddend& q, uint64_t flag) {
  CSwap(q.a, q.b, flag);
  CNeg(q.c, flag);
}

void NegateAddend(Ed448TwistedProjectiveAddend& q) {
  Fe448 t = q.a;
  q.a = q.b;
  q.b = t;
  Neg(q.c, q.c);
}

// The point of a projective addend (Y - X, Y + X, 2d'·T·U, 2Z).
void AddendToPoint(Ed448TwistedPoint& p, const Ed448TwistedProjectiveAddend& q) {
  Sub(p.T, q.b, q.a);
  Add(p.U, q.b, q.a);
  Mul(p.X, p.T, q.z);
  Mul(p.Y, p.U, q.z);
  Sq(p.Z, q.z);
}

// k2 = (k + adjust[bit 0 of k]) / 2 over 14 words, the carry shifted into the top.
void Schedule(uint32_t k2[14], const uint32_t k[14], const uint32_t adjust[2][14]) {
  const uint32_t* a = adjust[k[0] & 1];
  uint64_t carry = 0;
  for (int i = 0; i < 14; ++i) {
    carry += static_cast<uint64_t>(k[i]) + a[i];
    k2[i] = static_cast<uint32_t>(carry);
    carry >>= 32;
  }
  for (int i = 0; i < 13; ++i) k2[i] = (k2[i] >> 1) | (k2[i + 1] << 31);
  k2[13] = (k2[13] >> 1) | static_cast<uint32_t>(carry << 31);
}

inline uint32_t Bit(const uint32_t k[14], int pos) { return pos < 448 ? (k[pos >> 5] >> (pos & 31)) & 1 : 0; }

// (2^450 - 1) mod L448 and that plus L448: the even value first.
constexpr uint32_t kWindowAdjust[2][14] = {
    {0xf5d3f5c2, 0xebec9967, 0xb16c9a02, 0x0aa09b49, 0xc172cd8e, 0x7f6126ae, 0xb027e54d, 0x00000007, 0, 0, 0, 0, 0,
     0x40000000},
    {0x4a7bb0cf, 0xc873d6d5, 0x23a70aad, 0xe933d8d7, 0x129c96fd, 0xbb124b65, 0x335dc163, 0x00000008, 0, 0, 0, 0, 0,
     0}};

}  // namespace

int EdwardsCurveMath::Ed448Decode(Ed448Point& point, const uint8_t* bytes, int length) {
  if (length < 57) return 0;
  // y must be canonical: below p, and bits 0-6 of byte 56 (bits 448-454) clear.
  if (Deserialize(point.Y, bytes, 56) != 1 || (bytes[56] & 0x7F) != 0) return 0;
  const uint64_t sign = bytes[56] >> 7;
  Fe448 yy, u, v, x2, t;
  Sq(yy, point.Y);
  SubSmall(u, yy, 1);  // y² - 1
  MulSmall(v, yy, 39081);
  AddSmall(v, v, 1);
  Neg(v, v);  // d·y² - 1
  Invert(v, v);
  Mul(x2, u, v);
  InverseSqrt(t, x2);
  Mul(point.X, x2, t);  // (x²)^((p+1)/4)
  Sq(t, point.X);
  Sub(t, t, x2);
  if (IsZero(t) == 0) return 0;
  Fe448 canonical = point.X;
  StrongReduce(canonical);
  const uint32_t zero = IsZero(point.X);
  if (zero != 0 && sign != 0) return 0;  // x = 0 has no negative form
  CNeg(point.X, (canonical.v[0] & 1) ^ sign);
  One(point.Z);
  point.T = point.X;
  point.U = point.Y;
  return 1;
}

int EdwardsCurveMath::Ed448Encode(uint8_t* bytes, int length, const Ed448Point& point) {
  if (length < 57) return kBadLength;
  Fe448 recip, x, y;
  Invert(recip, point.Z);
  Mul(x, point.X, recip);
  Mul(y, point.Y, recip);
  Serialize(bytes, 56, y);
  StrongReduce(x);
  bytes[56] = static_cast<uint8_t>((x.v[0] & 1) << 7);
  return 0;
}

int EdwardsCurveMath::Ed448MultiplyBase(Ed448Point& point, const uint32_t* scalarWords, int wordCount) {
  if (wordCount != 14) return kBadLength;
  const Ed448AffinePoint* rows = Ed448FixedBaseTable::WindowTable();
  uint64_t k[7];
  for (int i = 0; i < 7; ++i) k[i] = scalarWords[2 * i] | static_cast<uint64_t>(scalarWords[2 * i + 1]) << 32;
  // One addition per signed window: the entry read whole from its row, its
  // x negated by mask for a negative digit, the identity (0, 1) for digit 0.
  Fe448 one;
  One(one);
  Zero(point.X), One(point.Y), One(point.Z), Zero(point.T), Zero(point.U);
  Ed448Point addend, sum;
  for (int w = 0; w < kEd448WindowRows; ++w) {
    uint64_t digit, negative;
    ec_limb::RecodeWindow(ec_limb::WindowBits(k, 7, ec_limb::kWindowBits * w - 1), digit, negative);
    Ed448AffinePoint entry;
    ec_limb::LookupEntry(entry, rows + w * ec_limb::kTableSize, digit);
    CNeg(entry.x, negative & 1);
    CMov(entry.y, one, ct::IsZeroMask64(digit) & 1);
    addend.X = entry.x, addend.Y = entry.y;
    ed448::PointAddAffine(sum, point, addend);  // both choices have Z = 1
    point.X = sum.X, point.Y = sum.Y, point.Z = sum.Z;
  }
  point.T = sum.T, point.U = sum.U;
  SecureZero(k, sizeof k);
  return 0;
}

int EdwardsCurveMath::Ed448CombMultiplyBase(Ed448TwistedPoint& point, const uint32_t* scalarWords, int bitCount) {
  if (bitCount > 448) return 0;
  if (bitCount < 0) bitCount = 0;
  const Ed448FixedBaseTable* table = Ed448FixedBaseTable::WithCombTable();
  if (table == nullptr) return 0;
  uint32_t k[14] = {}, k2[14];
  std::memcpy(k, scalarWords, static_cast<size_t>((bitCount + 31) / 32) * 4);
  Schedule(k2, k, table->combAdjust);
  bool first = true;
  for (int r = 0; r < 14; ++r) {
    const int o = 13 - r;
    if (r != 0) Ed448TwistedDouble(point);
    for (int i = 0; i < 8; ++i) {
      uint32_t v = 0;
      for (int j = 0; j < 4; ++j) v |= Bit(k2, o + 14 * j + 56 * i) << j;
      const uint32_t negative = ((v >> 3) & 1) ^ 1;
      Ed448TwistedAddend q = table->comb[8 * i + ((negative ? ~v : v) & 7)];
      ConditionalNegate(q, negative);
      if (first) {
        ed448::AffineToPoint(point, q);
        first = false;
      } else {
        ed448::AddAffine(point, q);
      }
    }
  }
  return 1;
}

void EdwardsCurveMath::Ed448TwistedMultiply(Ed448TwistedPoint& point, const uint32_t* scalarWords) {
  uint32_t k2[14];
  Schedule(k2, scalarWords, kWindowAdjust);
  // Odd multiples P, 3P, ..., 31P as projective addends.
  Ed448TwistedProjectiveAddend table[16], q;
  Ed448TwistedPoint twice = point;
  Ed448TwistedDouble(twice);
  Ed448TwistedToAddend(q, twice);
  Ed448TwistedToAddend(table[0], point);
  for (int j = 1; j < 16; ++j) {
    Ed448TwistedAdd(point, q);
    Ed448TwistedToAddend(table[j], point);
  }
  auto window = [&](int at) {
    uint32_t w = 0;
    for (int j = 0; j < 5; ++j) w |= Bit(k2, at + j) << j;
    return w;
  };
  // Each window w stands for the odd digit 2w - 31.
  uint32_t w = window(445);
  Ed448TwistedProjectiveAddend entry = table[(w ^ 15) & 15];
  NegateAddend(entry);
  AddendToPoint(point, entry);
  for (int i = 440; i >= 0; i -= 5) {
    for (int j = 0; j < 5; ++j) Ed448TwistedDouble(point);
    w = window(i);
    entry = table[(w ^ ((w >> 4) - 1)) & 15];
    if ((w >> 4) == 0) NegateAddend(entry);
    Ed448TwistedAdd(point, entry);
  }
}

void EdwardsCurveMath::Ed448ToTwisted(Ed448TwistedPoint& twisted, const Ed448Point& point) {
  Fe448 u, w, v, m, r, s, zmy;
  Sq(u, point.Z);
  Sq(m, point.X);
  Sub(u, u, m);  // Z² - X²
  Sub(w, point.Z, point.X);
  Mul(w, w, point.Y);
  Sub(zmy, point.Z, point.Y);
  Mul(v, zmy, w);
  Mul(m, v, u);
  Mul(m, v, m);
  InverseSqrt(r, m);
  Mul(s, v, r);
  Mul(twisted.X, point.X, s);
  Mul(twisted.Y, point.Y, s);
  // Two kinds of point leave s = 0 and with it (x', y') = (0, 0), which is
  // not a point: the identity (Z = Y), and the two points (±1, 0) of order
  // 4 (Z² = X²), which the map sends to a point at infinity of E' that the
  // addition formulas cannot represent. Both become the identity of E'
  // (y' = 1); for the order-4 points that is their image up to the 2-torsion
  // point, which the doubling of verification removes. Left as (0, 0), a
  // small-order R or A made every signature verify.
  Fe448 one;
  One(one);
  Fe448 bumped;
  Add(bumped, twisted.Y, one);
  CMov(twisted.Y, bumped, (IsZero(zmy) | IsZero(u)) & 1);
  One(twisted.Z);
  twisted.T = twisted.X;
  twisted.U = twisted.Y;
}

void EdwardsCurveMath::Ed448TwistedToAddend(Ed448TwistedProjectiveAddend& addend, const Ed448TwistedPoint& twisted) {
  Sub(addend.a, twisted.Y, twisted.X);
  Add(addend.b, twisted.Y, twisted.X);
  Mul(addend.c, twisted.T, twisted.U);
  MulSmall(addend.c, addend.c, 78164);
  Neg(addend.c, addend.c);  // 2d' = -78164
  Add(addend.z, twisted.Z, twisted.Z);
}

void EdwardsCurveMath::Ed448TwistedAdd(Ed448TwistedPoint& twisted, const Ed448TwistedProjectiveAddend& addend) {
  Fe448 d;
  Mul(d, twisted.Z, addend.z);
  ed448::AddWith(twisted, addend.a, addend.b, addend.c, d);
}

void EdwardsCurveMath::Ed448TwistedDouble(Ed448TwistedPoint& twisted) {
  Fe448 xx, yy, w, z2;
  Sq(xx, twisted.X);
  Sq(yy, twisted.Y);
  Add(twisted.T, twisted.X, twisted.Y);
  Sq(twisted.T, twisted.T);
  Add(twisted.U, xx, yy);
  Sub(twisted.T, twisted.T, twisted.U);
  Sub(w, yy, xx);
  Sq(z2, twisted.Z);
  Add(z2, z2, z2);
  Sub(z2, z2, w);
  Mul(twisted.Z, w, z2);
  Mul(twisted.X, z2, twisted.T);
  Mul(twisted.Y, w, twisted.U);
}

int EdwardsCurveMath::Ed448TwistedEqual(const Ed448TwistedPoint& p, const Ed448TwistedPoint& q) {
  Fe448 a, b;
  Mul(a, p.X, q.Z);
  Mul(b, q.X, p.Z);
  Sub(a, a, b);
  uint32_t same = IsZero(a);
  Mul(a, p.Y, q.Z);
  Mul(b, q.Y, p.Z);
  Sub(a, a, b);
  same &= IsZero(a);
  return static_cast<int>(same & 1);
}

}  // namespace velquor
