// The process-wide base-point state of edwards448: the base point B in three
// forms, the window table for the constant-time fixed-base multiplication,
// and the comb table of the twisted curve for verification.
// Each part is built once on first use (std::call_once), then read-only.
#pragma once

#include <cstdint>

#include "crypto/edwards/edwards_curve_math.h"

namespace velquor {

// An affine point of E (x, y), the form of the window table's entries.
struct Ed448AffinePoint {
  Fe448 x, y;
};

// Rows of the window table: one per signed 5-bit window of a 448-bit scalar.
inline constexpr int kEd448WindowRows = 90;

struct Ed448FixedBaseTable {
  Fe448 baseX, baseY;          // affine B
  Ed448Point base;             // B with Z = 1
  Ed448TwistedPoint twisted;   // φ(B)
  bool ready = false;
  const Ed448AffinePoint* windows = nullptr;     // row i: (1..16)·2^(5i)·B
  const Ed448TwistedAddend* comb = nullptr;      // 64 entries, 8 combs of 4 teeth
  uint32_t combAdjust[2][14] = {};               // [0] even, [1] odd: ≡ 2^448 - 1 (mod L448)

  // The base forms (built on the first call).
  static const Ed448FixedBaseTable& BaseForms();
  // The window table (kEd448WindowRows rows of 16); built on the first call.
  static const Ed448AffinePoint* WindowTable();
  // The comb table and its adjustment pair, or null when it cannot be built.
  static const Ed448FixedBaseTable* WithCombTable();
  // How often each table was built in this process (0 or 1), for tests.
  static int WindowTableBuilds();
  static int CombTableBuilds();
};

namespace ed448 {

// Addition of a point with Z = 1 and doubling on E
// (x² + y² = 1 - 39081·x²·y²), X, Y, Z only. r must not alias p or q.
void PointAddAffine(Ed448Point& r, const Ed448Point& p, const Ed448Point& q);
void PointDouble(Ed448Point& r, const Ed448Point& p);
// p + q on the twisted curve for an affine addend, in place.
void AddAffine(Ed448TwistedPoint& p, const Ed448TwistedAddend& q);
// The twisted point of an affine addend.
void AffineToPoint(Ed448TwistedPoint& p, const Ed448TwistedAddend& q);

}  // namespace ed448
}  // namespace velquor
