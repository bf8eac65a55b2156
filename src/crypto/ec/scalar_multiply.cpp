// The EcPointArithmetic operations that run on ec/limb: the operands move
// onto 64-bit limbs, and ScalarMultiply runs the constant-time multiplication
// on the curve they describe (a named curve when p and a are one's, with its
// fixed-base table when the point is its base point; else a curve prepared
// for this call); MultiplyAdd, InvertModOrder and MultiplyAddModOrder
// serve ECDSA on the named curves.
#include "crypto/ec/ec_point_arithmetic.h"

#include <initializer_list>

#include "crypto/ec/limb/prime_curve.h"
#include "foundation/core/memory.h"

namespace velquor {

namespace {

using F = FixedBigNum;
using ec_limb::kMaxLimbs;
using ec_limb::u64;

// Canonical limbs of x mod p (x is public: a coordinate or coefficient).
int ToFieldLimbs(const F& x, const F& p, int pLimbs, u64* limbs) {
  if (x.length >= 0 && x.length <= FixedBigNum::kCapacity && FixedBigNum::IsGreater(p, x)) {
    // Already a field element (the usual case): no division.
    ec_limb::WordsToLimbs(x.words, x.length, limbs, pLimbs);
    for (int i = pLimbs; i < kMaxLimbs; ++i) limbs[i] = 0;
    return 0;
  }
  F reduced;
  const int rc = FixedBigNum::Mod(x, p, reduced);
  if (rc != 0) return rc;
  ec_limb::WordsToLimbs(reduced.words, reduced.length, limbs, pLimbs);
  for (int i = pLimbs; i < kMaxLimbs; ++i) limbs[i] = 0;
  return 0;
}

// The words of a scalar that are read: its length clamped to the capacity.
int ScalarWords(const F& k) {
  return k.length < 0 ? 0 : (k.length > FixedBigNum::kCapacity ? FixedBigNum::kCapacity : k.length);
}

void WriteCoordinate(const u64* limbs, int words, F& out) {
  ec_limb::LimbsToWords(limbs, kMaxLimbs, out.words, words);
  out.length = words;
  out.nonNegative = 1;
}

}  // namespace

int EcPointArithmetic::ScalarMultiply(const F& gx, const F& gy, const F& p, const F& a, const F& k,
                                      int /*reductionCode*/, F& outX, F& outY) {
  if (p.length < 1 || p.length > FixedBigNum::kCapacity) return FixedBigNum::kCapacityExceeded;
  const int primeBits = FixedBigNum::BitLength(p);
  // An odd prime is the one modulus the arithmetic is made for.
  if (primeBits < 2 || FixedBigNum::IsEven(p)) return FixedBigNum::kZeroOperand;
  const int limbs = (primeBits + 63) / 64;
  if (limbs > kMaxLimbs) return FixedBigNum::kCapacityExceeded;
  const int words = p.length;

  u64 pl[kMaxLimbs] = {}, al[kMaxLimbs];
  ec_limb::WordsToLimbs(p.words, words, pl, limbs);
  int rc = ToFieldLimbs(a, p, limbs, al);
  if (rc != 0) return rc;
  const ec_limb::PrimeCurve* curve = ec_limb::FindNamedPrimeCurve(pl, limbs, al);
  ec_limb::PrimeCurve local;
  if (curve == nullptr) {
    local.Init(pl, limbs, al);
    curve = &local;
  }
  if (!curve->IsWeierstrass()) return kNotWeierstrass;

  u64 x[kMaxLimbs] = {}, y[kMaxLimbs] = {};
  bool finite = false;
  if (gx.length > 0) {
    u64 px[kMaxLimbs], py[kMaxLimbs];
    rc = ToFieldLimbs(gx, p, limbs, px);
    if (rc == 0) rc = ToFieldLimbs(gy, p, limbs, py);
    if (rc != 0) return rc;
    // The scalar's magnitude on limbs: its length in limbs is public, and at
    // least the order's (or the field's) so that short scalars cost the same.
    const int kWords = ScalarWords(k);
    const int floorLimbs = curve->HasBase() ? curve->OrderLimbs() : curve->Limbs();
    int kLimbs = (kWords + 1) / 2;
    if (kLimbs < floorLimbs) kLimbs = floorLimbs;
    u64 kl[FixedBigNum::kCapacity / 2 + kMaxLimbs];
    ec_limb::WordsToLimbs(k.words, kWords, kl, kLimbs);
    if (curve->IsBase(px, py)) {
      finite = curve->MultiplyBase(kl, kLimbs, x, y);
    } else {
      finite = curve->MultiplyPoint(px, py, kl, kLimbs, x, y);
    }
  }
  if (!finite) {
    FieldSetZero(outY, p);
    outX.length = 0;
    return 0;
  }
  WriteCoordinate(x, words, outX);
  WriteCoordinate(y, words, outY);
  return 0;
}

int EcPointArithmetic::MultiplyAdd(const F& gx, const F& gy, const F& u1, const F& qx, const F& qy, const F& u2,
                                   const F& p, const F& a, int reductionCode, F& outX, F& outY) {
  const ec_limb::PrimeCurve* curve = nullptr;
  const int limbs = p.length >= 1 && p.length <= FixedBigNum::kCapacity ? (FixedBigNum::BitLength(p) + 63) / 64 : 0;
  u64 pl[kMaxLimbs] = {}, al[kMaxLimbs] = {}, gxl[kMaxLimbs] = {}, gyl[kMaxLimbs] = {};
  u64 qxl[kMaxLimbs] = {}, qyl[kMaxLimbs] = {};
  if (limbs >= 1 && limbs <= kMaxLimbs && !FixedBigNum::IsEven(p) && qx.length > 0) {
    ec_limb::WordsToLimbs(p.words, p.length, pl, limbs);
    if (ToFieldLimbs(a, p, limbs, al) == 0) curve = ec_limb::FindNamedPrimeCurve(pl, limbs, al);
  }
  if (curve != nullptr && curve->HasBase() && curve->IsWeierstrass() && ToFieldLimbs(gx, p, limbs, gxl) == 0 &&
      ToFieldLimbs(gy, p, limbs, gyl) == 0 && curve->IsBase(gxl, gyl) && ToFieldLimbs(qx, p, limbs, qxl) == 0 &&
      ToFieldLimbs(qy, p, limbs, qyl) == 0) {
    const int words[2] = {ScalarWords(u1), ScalarWords(u2)};
    int kLimbs = ((words[0] > words[1] ? words[0] : words[1]) + 1) / 2;
    if (kLimbs < curve->OrderLimbs()) kLimbs = curve->OrderLimbs();
    u64 k1[FixedBigNum::kCapacity / 2 + kMaxLimbs], k2[FixedBigNum::kCapacity / 2 + kMaxLimbs];
    ec_limb::WordsToLimbs(u1.words, words[0], k1, kLimbs);
    ec_limb::WordsToLimbs(u2.words, words[1], k2, kLimbs);
    u64 x[kMaxLimbs] = {}, y[kMaxLimbs] = {};
    if (!curve->MultiplyAddBase(k1, qxl, qyl, k2, kLimbs, x, y)) {
      FieldSetZero(outY, p);
      outX.length = 0;
      return 0;
    }
    WriteCoordinate(x, p.length, outX);
    WriteCoordinate(y, p.length, outY);
    return 0;
  }
  F x1, y1, x2, y2;
  int rc = ScalarMultiply(gx, gy, p, a, u1, reductionCode, x1, y1);
  if (rc == 0) rc = ScalarMultiply(qx, qy, p, a, u2, reductionCode, x2, y2);
  if (rc == 0) rc = AffineAdd(x1, y1, x2, y2, p, a, reductionCode, outX, outY);
  return rc;
}

namespace {

// The named curve with an order whose prime and coefficient p and a are;
// null for none.
const ec_limb::PrimeCurve* NamedCurveWithOrder(const F& p, const F& a) {
  if (p.length < 1 || p.length > 2 * kMaxLimbs || a.length < 0 || a.length > 2 * kMaxLimbs) return nullptr;
  const int limbs = (FixedBigNum::BitLength(p) + 63) / 64;
  if (limbs < 1) return nullptr;
  u64 pl[kMaxLimbs] = {}, al[kMaxLimbs] = {};
  ec_limb::WordsToLimbs(p.words, p.length, pl, limbs);
  ec_limb::WordsToLimbs(a.words, a.length, al, limbs);
  const ec_limb::PrimeCurve* curve = ec_limb::FindNamedPrimeCurve(pl, limbs, al);
  return curve != nullptr && curve->HasBase() ? curve : nullptr;
}

// Scalars moved onto limbs for the order operations, each at one length in
// limbs that is public (the longest of them, at least the order's); wiped
// when they go.
class OrderOperands {
 public:
  OrderOperands(const ec_limb::PrimeCurve& curve, std::initializer_list<const F*> values) {
    int words = 0;
    for (const F* v : values) words = ScalarWords(*v) > words ? ScalarWords(*v) : words;
    limbs_ = (words + 1) / 2;
    if (limbs_ < curve.OrderLimbs()) limbs_ = curve.OrderLimbs();
    for (const F* v : values) ec_limb::WordsToLimbs(v->words, ScalarWords(*v), rows_[count_++], limbs_);
  }
  ~OrderOperands() { SecureZero(rows_, sizeof rows_[0] * static_cast<std::size_t>(count_)); }
  OrderOperands(const OrderOperands&) = delete;
  OrderOperands& operator=(const OrderOperands&) = delete;

  const u64* At(int i) const { return rows_[i]; }
  int Limbs() const { return limbs_; }

 private:
  u64 rows_[3][FixedBigNum::kCapacity / 2 + kMaxLimbs];
  int limbs_ = 0;
  int count_ = 0;
};

// out := the order operation's limbs at the order's length in words.
void WriteOrderValue(const ec_limb::PrimeCurve& curve, const u64* value, F& out) {
  const int words = 2 * curve.OrderLimbs();
  ec_limb::LimbsToWords(value, curve.OrderLimbs(), out.words, words);
  out.length = words;
  out.nonNegative = 1;
}

}  // namespace

int EcPointArithmetic::HasNamedOrder(const F& p, const F& a) { return NamedCurveWithOrder(p, a) != nullptr ? 1 : 0; }

int EcPointArithmetic::InvertModOrder(const F& p, const F& a, const F& k, F& out) {
  const ec_limb::PrimeCurve* curve = NamedCurveWithOrder(p, a);
  if (curve == nullptr) return 0;
  // k's length in limbs is public; its value is not looked at.
  const OrderOperands operands(*curve, {&k});
  u64 inverse[kMaxLimbs + 1] = {};
  if (!curve->InvertModOrder(operands.At(0), operands.Limbs(), inverse)) return 0;
  WriteOrderValue(*curve, inverse, out);
  SecureZero(inverse, sizeof inverse);
  return 1;
}

int EcPointArithmetic::MultiplyAddModOrder(const F& p, const F& a, const F& x, const F& y, const F& z, F& out) {
  const ec_limb::PrimeCurve* curve = NamedCurveWithOrder(p, a);
  if (curve == nullptr) return 0;
  const OrderOperands operands(*curve, {&x, &y, &z});
  u64 value[kMaxLimbs + 1] = {};
  if (!curve->MultiplyAddModOrder(operands.At(0), operands.At(1), operands.At(2), operands.Limbs(), value)) return 0;
  WriteOrderValue(*curve, value, out);
  SecureZero(value, sizeof value);
  return 1;
}

}  // namespace velquor
