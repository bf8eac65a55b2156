// edwards25519 (-x² + y² = 1 + d·x²·y², d = -121665/121666): decoding and
// encoding of 32-byte points, the constant-time fixed-base multiplication and
// the variable-time double multiplication of verification. Formulas are the
// extended-coordinate ones for a = -1 (Hisil, Wong, Carter, Dawson 2008).
#include <cstring>

#include "crypto/batch_invert.h"
#include "crypto/edwards/edwards_curve_math.h"

namespace velquor {

namespace {

using namespace fe25519;

constexpr Fe25519 kD = {{0x34dca135978a3, 0x1a8283b156ebd, 0x5e7a26001c029, 0x739c663a03cbb, 0x52036cee2b6ff}};
constexpr Fe25519 kD2 = {{0x69b9426b2f159, 0x35050762add7a, 0x3cf44c0038052, 0x6738cc7407977, 0x2406d9dc56dff}};
constexpr Fe25519 kSqrtM1 = {{0x61b274a0ea0b0, 0x0d5a5fc8f189d, 0x7ef5e9cbd0c60, 0x78595a6804c9e, 0x2b8324804fc1d}};

void ExtendedIdentity(Ed25519ExtendedPoint& p) {
  Zero(p.X), One(p.Y), One(p.Z), Zero(p.T);
}

void ToProjective(Ed25519ProjectivePoint& r, const Ed25519ExtendedPoint& p) {
  r.X = p.X, r.Y = p.Y, r.Z = p.Z;
}

void ToCached(Ed25519CachedPoint& r, const Ed25519ExtendedPoint& p) {
  Add(r.YPlusX, p.Y, p.X);
  Sub(r.YMinusX, p.Y, p.X);
  r.Z = p.Z;
  Mul(r.T2d, p.T, kD2);
}

void ToProjective(Ed25519ProjectivePoint& r, const Ed25519CompletedPoint& p) {
  Mul(r.X, p.X, p.T);
  Mul(r.Y, p.Y, p.Z);
  Mul(r.Z, p.Z, p.T);
}

void ToExtended(Ed25519ExtendedPoint& r, const Ed25519CompletedPoint& p) {
  Mul(r.X, p.X, p.T);
  Mul(r.Y, p.Y, p.Z);
  Mul(r.Z, p.Z, p.T);
  Mul(r.T, p.X, p.Y);
}

void Double(Ed25519CompletedPoint& r, const Ed25519ProjectivePoint& p) {
  Fe25519 a, b, c, e, t;
  Sq(a, p.X);
  Sq(b, p.Y);
  Sq2(c, p.Z);
  Add(t, p.X, p.Y);
  Sq(e, t);
  Add(r.Y, b, a);
  Sub(r.X, e, r.Y);
  Sub(r.Z, b, a);
  Add(t, c, a);
  Sub(r.T, t, b);  // C - (B - A)
}

void Double(Ed25519CompletedPoint& r, const Ed25519ExtendedPoint& p) {
  Ed25519ProjectivePoint q;
  ToProjective(q, p);
  Double(r, q);
}

// The common end of both additions: (a - b, a + b, e ± c, e ∓ c).
void FinishAdd(Ed25519CompletedPoint& r, const Fe25519& a, const Fe25519& b, const Fe25519& c, const Fe25519& e,
               bool subtract) {
  Sub(r.X, a, b);
  Add(r.Y, a, b);
  if (subtract) {
    Sub(r.Z, e, c);
    Add(r.T, e, c);
  } else {
    Add(r.Z, e, c);
    Sub(r.T, e, c);
  }
}

// p ± q for a cached q; `subtract` exchanges Y+X and Y-X and the signs of c.
void AddCached(Ed25519CompletedPoint& r, const Ed25519ExtendedPoint& p, const Ed25519CachedPoint& q, bool subtract) {
  Fe25519 a, b, c, e, t;
  Add(t, p.Y, p.X);
  Mul(a, t, subtract ? q.YMinusX : q.YPlusX);
  Sub(t, p.Y, p.X);
  Mul(b, t, subtract ? q.YPlusX : q.YMinusX);
  Mul(c, q.T2d, p.T);
  Mul(t, p.Z, q.Z);
  Add(e, t, t);
  FinishAdd(r, a, b, c, e, subtract);
}

// p ± q for a precomputed (affine) q: the same with Z2 = 1.
void AddPrecomputed(Ed25519CompletedPoint& r, const Ed25519ExtendedPoint& p, const Ed25519PrecomputedPoint& q,
                    bool subtract) {
  Fe25519 a, b, c, e, t;
  Add(t, p.Y, p.X);
  Mul(a, t, subtract ? q.yMinusX : q.yPlusX);
  Sub(t, p.Y, p.X);
  Mul(b, t, subtract ? q.yPlusX : q.yMinusX);
  Mul(c, q.xy2d, p.T);
  Add(e, p.Z, p.Z);
  FinishAdd(r, a, b, c, e, subtract);
}

void CMov(Ed25519PrecomputedPoint& t, const Ed25519PrecomputedPoint& u, uint64_t flag) {
  fe25519::CMov(t.yPlusX, u.yPlusX, flag);
  fe25519::CMov(t.yMinusX, u.yMinusX, flag);
  fe25519::CMov(t.xy2d, u.xy2d, flag);
}

// The constant tables: row i entry j = (j + 1)·256^i·B, and the odd
// multiples (2j + 1)·B. Built once from B (y = 4/5, x even), made affine with
// one batch inversion.
struct BaseTables {
  Ed25519PrecomputedPoint rows[32][8];
  Ed25519PrecomputedPoint odd[8];
};

void BasePoint(Ed25519ExtendedPoint& b) {
  // Decoding returns the negation of the encoded point: encode y = 4/5 with
  // the sign bit set, so the result has the even x.
  Fe25519 y, five, four;
  One(five), One(four);
  five.v[0] = 5, four.v[0] = 4;
  Invert(y, five);
  Mul(y, y, four);
  uint8_t bytes[32];
  Encode(bytes, 32, y);
  bytes[31] |= 0x80;
  EdwardsCurveMath::Ed25519DecodeNegated(b, bytes, 32);
}

BaseTables* BuildTables() {
  static BaseTables tables;
  constexpr int kCount = 32 * 8 + 8;
  static Ed25519ExtendedPoint points[kCount];
  Ed25519ExtendedPoint base, rowBase;
  BasePoint(base);
  rowBase = base;
  Ed25519CompletedPoint r;
  Ed25519CachedPoint cached;
  for (int i = 0; i < 32; ++i) {
    ToCached(cached, rowBase);
    points[8 * i] = rowBase;
    for (int j = 1; j < 8; ++j) {
      AddCached(r, points[8 * i + j - 1], cached, false);
      ToExtended(points[8 * i + j], r);
    }
    // 256 · rowBase = 2 · (128 · rowBase), 8·rowBase is entry 7.
    Ed25519ExtendedPoint next = points[8 * i + 7];
    for (int k = 0; k < 5; ++k) {
      Double(r, next);
      ToExtended(next, r);
    }
    rowBase = next;
  }
  Ed25519ExtendedPoint twice;
  Double(r, base);
  ToExtended(twice, r);
  ToCached(cached, twice);
  points[256] = base;
  for (int j = 1; j < 8; ++j) {
    AddCached(r, points[256 + j - 1], cached, false);
    ToExtended(points[256 + j], r);
  }
  static Fe25519 z[kCount], scratch[kCount];
  for (int i = 0; i < kCount; ++i) z[i] = points[i].Z;
  BatchInvert<Fe25519, Mul, Invert>(z, kCount, scratch);
  for (int i = 0; i < kCount; ++i) {
    Ed25519PrecomputedPoint& e = i < 256 ? tables.rows[i / 8][i % 8] : tables.odd[i - 256];
    Fe25519 x, y;
    Mul(x, points[i].X, z[i]);
    Mul(y, points[i].Y, z[i]);
    Add(e.yPlusX, y, x);
    Carry(e.yPlusX);
    Sub(e.yMinusX, y, x);
    Carry(e.yMinusX);
    Mul(e.xy2d, x, y);
    Mul(e.xy2d, e.xy2d, kD2);
  }
  return &tables;
}

const BaseTables& Tables() {
  static const BaseTables* tables = BuildTables();
  return *tables;
}

// Entry |b| - 1 of the row (the identity for b = 0), negated when b < 0;
// every entry is read, whatever b is. An entry is taken as 15 plain words,
// gathered two at a time under the entry's mask.
void Select(Ed25519PrecomputedPoint& t, const Ed25519PrecomputedPoint row[8], int8_t b) {
  typedef uint64_t Pair __attribute__((vector_size(16)));
  static_assert(sizeof(Ed25519PrecomputedPoint) == 15 * sizeof(uint64_t));
  const uint64_t negative = static_cast<uint8_t>(b) >> 7;
  const uint32_t magnitude = static_cast<uint8_t>(b - ((-static_cast<int>(negative) & b) << 1));
  // The identity (1, 1, 0) when b = 0, else nothing: each entry ORs itself in
  // under its own mask.
  const uint64_t none = 0 - static_cast<uint64_t>((magnitude - 1) >> 31);
  Pair acc[7] = {};
  acc[0][0] = none & 1;
  uint64_t last = 0;
  const uint64_t yMinusXLow = none & 1;  // word 5
  for (uint32_t j = 1; j <= 8; ++j) {
    const uint64_t m = 0 - static_cast<uint64_t>(((magnitude ^ j) - 1) >> 31);
    const Pair mask = {m, m};
    const uint8_t* e = reinterpret_cast<const uint8_t*>(&row[j - 1]);
    for (int w = 0; w < 7; ++w) {
      Pair v;
      std::memcpy(&v, e + 16 * w, 16);
      acc[w] |= v & mask;
    }
    uint64_t tail;
    std::memcpy(&tail, e + 112, 8);
    last |= tail & m;
  }
  acc[2][1] |= yMinusXLow;
  std::memcpy(&t, acc, 112);
  std::memcpy(reinterpret_cast<uint8_t*>(&t) + 112, &last, 8);
  Ed25519PrecomputedPoint minus;
  minus.yPlusX = t.yMinusX;
  minus.yMinusX = t.yPlusX;
  Neg(minus.xy2d, t.xy2d);
  CMov(t, minus, negative);
}

// Signed sliding-window digits of a 256-bit scalar: odd values in -15..15 or 0.
void Slide(int8_t r[256], const uint8_t* a) {
  for (int i = 0; i < 256; ++i) r[i] = static_cast<int8_t>(1 & (a[i >> 3] >> (i & 7)));
  for (int i = 0; i < 256; ++i) {
    if (r[i] == 0) continue;
    for (int k = 1; k <= 6 && i + k < 256; ++k) {
      if (r[i + k] == 0) continue;
      const int shifted = r[i + k] << k;
      if (r[i] + shifted <= 15) {
        r[i] = static_cast<int8_t>(r[i] + shifted);
        r[i + k] = 0;
      } else if (r[i] - shifted >= -15) {
        r[i] = static_cast<int8_t>(r[i] - shifted);
        for (int m = i + k; m < 256; ++m) {
          if (r[m] == 0) {
            r[m] = 1;
            break;
          }
          r[m] = 0;
        }
      } else {
        break;
      }
    }
  }
}

}  // namespace

int EdwardsCurveMath::Ed25519DecodeNegated(Ed25519ExtendedPoint& point, const uint8_t* bytes, int length) {
  if (length < 32) return 0;
  Decode(point.Y, bytes, 32);
  // Only the canonical encoding of y is a point encoding.
  uint8_t canonical[32];
  Encode(canonical, 32, point.Y);
  canonical[31] |= bytes[31] & 0x80;
  if (std::memcmp(canonical, bytes, 32) != 0) return 0;
  One(point.Z);
  Fe25519 u, v, v3, vxx, check, t;
  Sq(u, point.Y);
  Mul(v, u, kD);
  Sub(u, u, point.Z);  // y² - 1
  Carry(u);
  Add(v, v, point.Z);  // d·y² + 1
  Sq(v3, v);
  Mul(v3, v3, v);  // v³
  Sq(t, v3);
  Mul(t, t, v);
  Mul(t, t, u);  // u·v⁷
  Pow22523(t, t);
  Mul(t, t, v3);
  Mul(point.X, t, u);  // u·v³·(u·v⁷)^((p-5)/8)
  Sq(vxx, point.X);
  Mul(vxx, vxx, v);
  Sub(check, vxx, u);
  if (IsNonZero(check)) {
    Add(check, vxx, u);
    if (IsNonZero(check)) return 0;
    Mul(point.X, point.X, kSqrtM1);
  }
  const int sign = bytes[31] >> 7;
  if (!IsNonZero(point.X) && sign) return 0;  // x = 0 has no negative form
  if (IsNegative(point.X) == sign) {
    Neg(point.X, point.X);
    Carry(point.X);
  }
  Mul(point.T, point.X, point.Y);
  return 1;
}

int EdwardsCurveMath::Ed25519EncodeProjective(uint8_t* bytes, int length, const Ed25519ProjectivePoint& point) {
  if (length != 32) return kBadLength;
  Fe25519 recip, x, y;
  Invert(recip, point.Z);
  Mul(x, point.X, recip);
  Mul(y, point.Y, recip);
  Encode(bytes, 32, y);
  bytes[31] ^= static_cast<uint8_t>(IsNegative(x) << 7);
  return 0;
}

int EdwardsCurveMath::Ed25519Encode(uint8_t* bytes, int length, const Ed25519ExtendedPoint& point) {
  if (length < 32) return kBadLength;
  Ed25519ProjectivePoint p;
  ToProjective(p, point);
  return Ed25519EncodeProjective(bytes, 32, p);
}

int EdwardsCurveMath::Ed25519MultiplyBase(Ed25519ExtendedPoint& point, const uint8_t* scalar, int length) {
  if (length < 32) return kBadLength;
  const BaseTables& tables = Tables();
  int8_t e[64];
  for (int i = 0; i < 32; ++i) {
    e[2 * i] = static_cast<int8_t>(scalar[i] & 15);
    e[2 * i + 1] = static_cast<int8_t>(scalar[i] >> 4);
  }
  int8_t carry = 0;
  for (int i = 0; i < 63; ++i) {
    e[i] = static_cast<int8_t>(e[i] + carry);
    carry = static_cast<int8_t>((e[i] + 8) >> 4);
    e[i] = static_cast<int8_t>(e[i] - carry * 16);
  }
  e[63] = static_cast<int8_t>(e[63] + carry);

  Ed25519CompletedPoint r;
  Ed25519PrecomputedPoint t;
  ExtendedIdentity(point);
  for (int i = 1; i < 64; i += 2) {
    Select(t, tables.rows[i / 2], e[i]);
    AddPrecomputed(r, point, t, false);
    ToExtended(point, r);
  }
  Ed25519ProjectivePoint s;
  Double(r, point);
  for (int k = 0; k < 3; ++k) {
    ToProjective(s, r);
    Double(r, s);
  }
  ToExtended(point, r);
  for (int i = 0; i < 64; i += 2) {
    Select(t, tables.rows[i / 2], e[i]);
    AddPrecomputed(r, point, t, false);
    ToExtended(point, r);
  }
  return 0;
}

void EdwardsCurveMath::Ed25519DoubleMultiplyVartime(Ed25519ProjectivePoint& result, const uint8_t* a, int,
                                                    const Ed25519ExtendedPoint& A, const uint8_t* b, int) {
  const BaseTables& tables = Tables();
  int8_t aDigits[256], bDigits[256];
  Slide(aDigits, a);
  Slide(bDigits, b);

  Ed25519CachedPoint multiples[8];  // A, 3A, ..., 15A
  Ed25519CompletedPoint t;
  Ed25519ExtendedPoint twice, u;
  ToCached(multiples[0], A);
  Double(t, A);
  ToExtended(twice, t);
  for (int i = 0; i < 7; ++i) {
    AddCached(t, twice, multiples[i], false);
    ToExtended(u, t);
    ToCached(multiples[i + 1], u);
  }

  Zero(result.X), One(result.Y), One(result.Z);
  int i = 255;
  while (i >= 0 && aDigits[i] == 0 && bDigits[i] == 0) --i;
  for (; i >= 0; --i) {
    Double(t, result);
    if (aDigits[i] != 0) {
      ToExtended(u, t);
      AddCached(t, u, multiples[(aDigits[i] > 0 ? aDigits[i] : -aDigits[i]) / 2], aDigits[i] < 0);
    }
    if (bDigits[i] != 0) {
      ToExtended(u, t);
      AddPrecomputed(t, u, tables.odd[(bDigits[i] > 0 ? bDigits[i] : -bDigits[i]) / 2], bDigits[i] < 0);
    }
    ToProjective(result, t);
  }
}

}  // namespace velquor
