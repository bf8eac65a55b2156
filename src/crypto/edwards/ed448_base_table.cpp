#include "crypto/edwards/ed448_base_table.h"

#include <atomic>
#include <mutex>

namespace velquor {

namespace {

using namespace fe448;

// B of edwards448 (x even); its 4-isogeny image is the Curve448 point u = 5.
constexpr Fe448 kBaseX = {{0x26a82bc70cc05e, 0x80e18b00938e26, 0xf72ab66511433b, 0xa3d3a46412ae1a, 0x0f1767ea6de324,
                           0x36da9e14657047, 0xed221d15a622bf, 0x4f1970c66bed0d}};
constexpr Fe448 kBaseY = {{0x08795bf230fa14, 0x132c4ed7c8ad98, 0x1ce67c39c4fdbd, 0x05a0c2d73ad3ff, 0xa3984087789c1e,
                           0xc7624bea73736c, 0x248876203756c9, 0x693f46716eb6bc}};

Ed448FixedBaseTable table;
std::once_flag baseOnce, windowOnce, combOnce;
std::atomic<int> windowBuilds{0}, combBuilds{0};

constexpr int kWindowEntries = 16;
Ed448AffinePoint windowStorage[kEd448WindowRows * kWindowEntries];
Ed448TwistedAddend combStorage[64];

void BuildBaseForms() {
  table.baseX = kBaseX;
  table.baseY = kBaseY;
  Ed448Point& b = table.base;
  b.X = kBaseX, b.Y = kBaseY;
  One(b.Z);
  b.T = kBaseX, b.U = kBaseY;
  EdwardsCurveMath::Ed448ToTwisted(table.twisted, b);
  table.ready = true;
}

// Row i holds j·2^(5i)·B for j = 1..16, made row by row: 15 additions of
// the row's affine base, and the next row's base 32·(its base) as the double
// of the last entry; the 17 points are brought to Z = 1 with one batch
// inversion, so the building needs only a row's worth of scratch.
void BuildWindows() {
  constexpr int kBatch = kWindowEntries + 1;
  Ed448Point base = table.base;
  for (int row = 0; row < kEd448WindowRows; ++row) {
    Ed448Point points[kBatch];
    points[0] = base;
    for (int j = 1; j < kWindowEntries; ++j) ed448::PointAddAffine(points[j], points[j - 1], base);
    ed448::PointDouble(points[kWindowEntries], points[kWindowEntries - 1]);
    Fe448 z[kBatch];
    for (int i = 0; i < kBatch; ++i) z[i] = points[i].Z;
    BatchInvert(z, kBatch);
    Ed448AffinePoint affine[kBatch];
    for (int i = 0; i < kBatch; ++i) {
      Mul(affine[i].x, points[i].X, z[i]);
      Mul(affine[i].y, points[i].Y, z[i]);
      StrongReduce(affine[i].x);
      StrongReduce(affine[i].y);
    }
    for (int j = 0; j < kWindowEntries; ++j) windowStorage[row * kWindowEntries + j] = affine[j];
    base.X = affine[kWindowEntries].x, base.Y = affine[kWindowEntries].y;
    One(base.Z);
    base.T = base.X, base.U = base.Y;
  }
  table.windows = windowStorage;
  windowBuilds.fetch_add(1);
}

// Comb i (i = 0..7) covers bits 56i .. 56i + 55 as four teeth of spacing 14;
// entry 8i + m is (2^42 + Σ_k (2·m_k - 1)·2^(14k))·2^(56i)·φ(B).
void BuildComb() {
  // (2^448 - 1) mod L448 and that plus L448.
  uint32_t a[15];
  for (int i = 0; i < 14; ++i) a[i] = 0xFFFFFFFF;
  a[14] = 0;
  EdwardsCurveMath::ReduceScalar(a, 15, 0, Ed448ScalarModulus);
  uint32_t b[14];
  int64_t borrow = 0;  // a - c + 2^446
  for (int i = 0; i < 14; ++i) {
    borrow += static_cast<int64_t>(a[i]) - (i < 7 ? static_cast<int64_t>(Ed448ScalarModulus.lowWords[i]) : 0);
    if (i == 13) borrow += int64_t{1} << 30;
    b[i] = static_cast<uint32_t>(borrow);
    borrow >>= 32;
  }
  const int odd = static_cast<int>(a[0] & 1);
  for (int i = 0; i < 14; ++i) {
    table.combAdjust[odd][i] = a[i];
    table.combAdjust[1 - odd][i] = b[i];
  }

  static Ed448TwistedProjectiveAddend entries[64];
  Ed448TwistedPoint w = table.twisted;
  for (int comb = 0; comb < 8; ++comb) {
    // The all-positive sum of the four teeth and the flip of teeth 0-2.
    Ed448TwistedProjectiveAddend flips[3], q;
    Ed448TwistedPoint sum, tooth = w;
    for (int j = 0; j < 4; ++j) {
      if (j == 0) {
        sum = tooth;
      } else {
        EdwardsCurveMath::Ed448TwistedToAddend(q, tooth);
        EdwardsCurveMath::Ed448TwistedAdd(sum, q);
      }
      if (j < 3) {
        Ed448TwistedPoint flip = tooth;
        EdwardsCurveMath::Ed448TwistedDouble(flip);
        EdwardsCurveMath::Ed448TwistedToAddend(flips[j], flip);
        for (int k = 0; k < 14; ++k) EdwardsCurveMath::Ed448TwistedDouble(tooth);
      }
    }
    // Gray-code walk: one flip per step, starting from m = 7.
    for (int j = 0; j < 8; ++j) {
      const int g = j ^ (j >> 1);
      EdwardsCurveMath::Ed448TwistedToAddend(entries[8 * comb + (7 ^ g)], sum);
      if (j == 7) break;
      const int next = (j + 1) ^ ((j + 1) >> 1);
      const int changed = g ^ next;
      Ed448TwistedProjectiveAddend step = flips[changed == 1 ? 0 : changed == 2 ? 1 : 2];
      if ((g & changed) == 0) {  // the tooth turns negative: subtract its flip
        Fe448 t = step.a;
        step.a = step.b;
        step.b = t;
        Neg(step.c, step.c);
      }
      EdwardsCurveMath::Ed448TwistedAdd(sum, step);
    }
    if (comb < 7) {
      for (int k = 0; k < 56; ++k) EdwardsCurveMath::Ed448TwistedDouble(w);
    }
  }
  static Fe448 z[64];
  for (int i = 0; i < 64; ++i) z[i] = entries[i].z;
  BatchInvert(z, 64);
  for (int i = 0; i < 64; ++i) {
    if (IsZero(z[i]) != 0) return;  // a zero z: publish nothing
  }
  for (int i = 0; i < 64; ++i) {
    Ed448TwistedAddend& e = combStorage[i];
    Mul(e.a, entries[i].a, z[i]);
    Mul(e.b, entries[i].b, z[i]);
    Mul(e.c, entries[i].c, z[i]);
    StrongReduce(e.a);
    StrongReduce(e.b);
    StrongReduce(e.c);
  }
  table.comb = combStorage;
  combBuilds.fetch_add(1);
}

}  // namespace

const Ed448FixedBaseTable& Ed448FixedBaseTable::BaseForms() {
  std::call_once(baseOnce, BuildBaseForms);
  return table;
}

const Ed448AffinePoint* Ed448FixedBaseTable::WindowTable() {
  BaseForms();
  std::call_once(windowOnce, BuildWindows);
  return table.windows;
}

const Ed448FixedBaseTable* Ed448FixedBaseTable::WithCombTable() {
  BaseForms();
  std::call_once(combOnce, BuildComb);
  return table.comb != nullptr ? &table : nullptr;
}

int Ed448FixedBaseTable::WindowTableBuilds() { return windowBuilds.load(); }
int Ed448FixedBaseTable::CombTableBuilds() { return combBuilds.load(); }

}  // namespace velquor
