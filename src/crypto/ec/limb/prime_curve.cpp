/*
 * Prepares prime curves and computes point multiples and scalar arithmetic modulo the group order
 * on them. Init settles the field and must run before SetNamed, which adds base point and order.
 * WithField and WithMontField turn the run-time choice into a field type and hand it to a generic
 * lambda, so each operation is compiled once per field. Products run in Jacobian coordinates and
 * return to affine limbs only when they are not the point at infinity. The fixed-base table is
 * built under a once flag, and the lookups at the end return pointers into one static set of
 * curves.
 */
#include "crypto/ec/limb/prime_curve.h"

#include <cstring>
#include <type_traits>

#include "crypto/batch_invert.h"
#include "crypto/bigint/fixed_big_num.h"
#include "crypto/ec/limb/mont_field_adx.h"
#include "crypto/ec/limb/p256_field.h"
#include "crypto/ec/limb/p256_field_adx.h"
#include "crypto/ec/limb/p521_field.h"
#include "crypto/ec/limb/scalar_mult.h"
#include "crypto/ec/named_curve_table.h"
#include "foundation/core/cpu_features.h"
#include "foundation/core/memory.h"
#include "foundation/strings/inline_string.h"

namespace velquor::ec_limb {

namespace {

// memcmp may stop at the first difference, so the callers pass primes, coefficients and point
// coordinates here, not scalars.
bool SameLimbs(const u64* a, const u64* b, int n) { return std::memcmp(a, b, sizeof(u64) * n) == 0; }

// Position of the highest set bit plus one: limbs {0, 1} give 64 * 1 + 64 - 63 = 65. Zero limbs
// are skipped because __builtin_clzll is undefined for 0; an all-zero value gives 0.
int BitLengthOf(const u64* x, int limbs) {
  for (int i = limbs - 1; i >= 0; --i) {
    if (x[i] != 0) return 64 * i + 64 - __builtin_clzll(x[i]);
  }
  return 0;
}

// The limb count the Montgomery field works with: the instantiated widths.
int MontgomeryLimbs(int limbs) {
  // Rounds up to a width WithMontField has a case for: a 7-limb modulus runs as 8 limbs with a
  // zero on top. Values passed to such a field therefore need the wider, zero-padded length.
  if (limbs <= 3) return 3;
  if (limbs == 7) return 8;
  return limbs;
}

// Calls fn with the Montgomery arithmetic of the constants' width (one of
// the instantiated widths of MontgomeryLimbs; four limbs with mulx/adx where
// the processor has them).
template <class Fn>
void WithMontField(const MontConstants& m, Fn&& fn) {
  switch (m.limbs) {
    case 3:
      fn(MontField<3>(m));
      return;
    case 4:
#if defined(VELQUOR_EC_MONT4_ADX)
      if (HasCpuFeature(kCpuAdx | kCpuBmi2)) {
        fn(MontField4Adx(m));
        return;
      }
#endif
      fn(MontField<4>(m));
      return;
    case 5:
      fn(MontField<5>(m));
      return;
    case 6:
      fn(MontField<6>(m));
      return;
    case 8:
      fn(MontField<8>(m));
      return;
    default:
      fn(MontField<9>(m));
      return;
  }
}

// Calls fn with the field object of the curve: the dedicated P-256 field
// (with mulx/adx where the processor has them) or P-521 field, else
// Montgomery arithmetic at the curve's width. The choice is made once per
// scalar multiplication.
template <class Fn>
void WithField(const PrimeCurve& c, Fn&& fn) {
  switch (c.Shape()) {
    case FieldShape::kP256:
#if defined(VELQUOR_EC_P256_ADX)
      if (HasCpuFeature(kCpuAdx | kCpuBmi2)) {
        fn(P256FieldAdx{});
        return;
      }
#endif
      fn(P256Field{});
      return;
    case FieldShape::kP521:
      fn(P521Field{});
      return;
    case FieldShape::kMontgomery:
      break;
  }
  WithMontField(c.Montgomery(), fn);
}

// The converted coefficient goes into the caller's variable, which each caller declares just
// before the ops so that it outlives them.
template <class F>
JacobianOps<F> MakeOps(const F& f, const PrimeCurve& c, typename F::Elem& a) {
  f.ToField(a, c.Coefficient());
  return JacobianOps<F>(f, c.Kind(), a);
}

// r (nLimbs limbs) = k mod n for k of kLimbs limbs, n of nBits bits; the
// running time depends on the lengths only. The top nBits - 1 bits of k are
// below n already; each further bit is shifted in and n subtracted under a
// mask.
void ReduceScalar(const u64* k, int kLimbs, const u64* n, int nLimbs, int nBits, u64* r) {
  u64 acc[kMaxLimbs + 2] = {};
  const int total = 64 * kLimbs;
  // Here k < 2^total <= 2^(nBits - 1) <= n, so k is reduced already and only needs padding. Past
  // this test start is at least 1.
  if (total < nBits) {
    for (int i = 0; i < nLimbs; ++i) r[i] = i < kLimbs ? k[i] : 0;
    return;
  }
  // Loads k >> start, which has nBits - 1 bits. For a 4-limb k and a 256-bit n, start is 1 and one
  // bit is left for the loop below; for 9 limbs and 521 bits, start is 56.
  const int start = total - (nBits - 1);
  const int shift = start & 63;
  for (int i = 0; i <= nLimbs; ++i) {
    const int limb = (start >> 6) + i;
    u64 v = limb < kLimbs ? k[limb] >> shift : 0;
    // The test on shift matters: with shift 0 this would shift by 64, which is undefined.
    if (shift != 0 && limb + 1 < kLimbs) v |= k[limb + 1] << (64 - shift);
    acc[i] = v;
  }
  // Invariant: acc < n before each round. Doubling and adding a bit gives at most 2n - 1, so one
  // subtraction restores it, and the extra limb holds the bit that may spill over nLimbs.
  for (int bit = start - 1; bit >= 0; --bit) {
    u64 carry = (k[bit >> 6] >> (bit & 63)) & 1;
    for (int i = 0; i <= nLimbs; ++i) {
      const u64 next = acc[i] >> 63;
      acc[i] = (acc[i] << 1) | carry;
      carry = next;
    }
    u64 diff[kMaxLimbs + 2];
    u64 borrow = 0;
    for (int i = 0; i <= nLimbs; ++i) {
      const u128 d = static_cast<u128>(acc[i]) - (i < nLimbs ? n[i] : 0) - borrow;
      diff[i] = static_cast<u64>(d);
      borrow = static_cast<u64>(d >> 64) & 1;
    }
    // A final borrow means acc < n: keep becomes all ones and acc stays. Otherwise keep is 0 and
    // the difference is taken. Both are computed each round, so no branch depends on k.
    const u64 keep = static_cast<u64>(0) - borrow;
    for (int i = 0; i <= nLimbs; ++i) acc[i] = ct::Select64(keep, acc[i], diff[i]);
  }
  for (int i = 0; i < nLimbs; ++i) r[i] = acc[i];
}

}  // namespace

// The table is null if it was never asked for or its memory ran out; otherwise this object owns
// the block, and tableBytes_ is the size it was allocated with.
PrimeCurve::~PrimeCurve() {
  if (table_ != nullptr) FreeBlock(table_, tableBytes_);
}

// The limb count kept in limbs_ can exceed the argument (7 becomes 8), and it is the length of the
// coordinates the other methods read. The Montgomery constants are set only for the general shape,
// the only one for which WithField uses them.
void PrimeCurve::Init(const u64* p, int limbs, const u64* a) {
  u64 padded[kMaxLimbs] = {};
  for (int i = 0; i < limbs; ++i) padded[i] = p[i];
  if (limbs == 4 && SameLimbs(padded, p256::kPrime, 4)) {
    shape_ = FieldShape::kP256;
    limbs_ = 4;
  } else if (limbs == 9 && SameLimbs(padded, p521::kPrime, 9)) {
    shape_ = FieldShape::kP521;
    limbs_ = 9;
  } else {
    shape_ = FieldShape::kMontgomery;
    limbs_ = MontgomeryLimbs(limbs);
    mont_.Init(padded, limbs_);
  }
  std::memcpy(p_, padded, sizeof p_);
  primeBits_ = BitLengthOf(p_, limbs_);
  std::memcpy(pMinus2_, p_, sizeof p_);
  pMinus2_[0] -= 2;  // p is odd and at least 3: no borrow
  for (int i = 0; i < kMaxLimbs; ++i) a_[i] = i < limbs ? a[i] : 0;
  static constexpr u64 kThree[kMaxLimbs] = {3};
  u64 aPlus3[kMaxLimbs];
  // Finds a = -3 without a special constant: for a = p - 3 the modular sum is 0. All arrays are
  // zero-padded to kMaxLimbs, so one width serves every prime.
  AddMod<kMaxLimbs>(aPlus3, a_, kThree, p_);
  u64 zero[kMaxLimbs] = {};
  if (SameLimbs(a_, zero, kMaxLimbs)) {
    kind_ = CoefficientKind::kZero;
  } else if (SameLimbs(aPlus3, zero, kMaxLimbs)) {
    kind_ = CoefficientKind::kMinus3;
  } else {
    kind_ = CoefficientKind::kGeneral;
  }
}

// Needs Init first, since limbs_ decides how much of gx and gy is read; both must have that many
// limbs, 8 for a 7-limb prime.
void PrimeCurve::SetNamed(int curveId, bool weierstrass, const u64* gx, const u64* gy, const u64* n, int nLimbs) {
  curveId_ = curveId;
  weierstrass_ = weierstrass;
  for (int i = 0; i < kMaxLimbs; ++i) {
    gx_[i] = i < limbs_ ? gx[i] : 0;
    gy_[i] = i < limbs_ ? gy[i] : 0;
  }
  for (int i = 0; i <= kMaxLimbs; ++i) n_[i] = i < nLimbs ? n[i] : 0;
  orderBits_ = BitLengthOf(n_, kMaxLimbs + 1);
  // Rounds up to whole limbs: 521 bits give 584 / 64 = 9. An order of zero gives 0 limbs, which
  // makes HasBase false.
  orderLimbs_ = (orderBits_ + 63) / 64;
  // n is prime and odd: Montgomery arithmetic modulo n and the exponent
  // n - 2 of Fermat inversion.
  if (orderLimbs_ >= 1 && orderLimbs_ <= kMaxLimbs && (n_[0] & 1) != 0) {
    // Also marks the order as usable: InvertModOrder and MultiplyAddModOrder refuse to work while
    // orderMont_.limbs is 0.
    orderMont_.Init(n_, MontgomeryLimbs(orderLimbs_));
    if (orderLimbs_ <= 4) orderGcd_ = MakeSafeGcdModulus(n_);
    // The 2 to subtract starts as the borrow, which is at most 1 from the next limb on. For n =
    // 2^64 + 1 the low limb 1 - 2 wraps to all ones and borrows, leaving 0 above: 2^64 - 1.
    u64 borrow = 2;
    for (int i = 0; i < kMaxLimbs; ++i) {
      nMinus2_[i] = n_[i] - borrow;
      borrow = n_[i] < borrow ? 1 : 0;
    }
  }
}

bool PrimeCurve::InvertModOrder(const u64* k, int kLimbs, u64* out) const {
  if (orderMont_.limbs == 0) return false;
  u64 reduced[kMaxLimbs + 1] = {};
  ReduceScalar(k, kLimbs, n_, orderLimbs_, orderBits_, reduced);
  // Same bound as in SetNamed, which prepares orderGcd_ only up to four limbs. SafeGcdInvert
  // writes four limbs whatever the order's length, hence the local array before the copy to out.
  if (orderLimbs_ <= 4) {
    u64 inverse[4];
    SafeGcdInvert(inverse, reduced, n_, orderGcd_);
    for (int i = 0; i < orderLimbs_; ++i) out[i] = inverse[i];
    SecureZero(inverse, sizeof inverse);
    SecureZero(reduced, sizeof reduced);
    return true;
  }
  WithMontField(orderMont_, [&](const auto& f) {
    using F = std::decay_t<decltype(f)>;
    typename F::Elem a, r;
    f.ToField(a, reduced);
    // The exponent is a constant of the curve, so the sequence of operations need not hide it;
    // only the base comes from k. A zero base stays 0.
    PowPublic(f, r, a, nMinus2_, orderBits_);
    // The field can be wider than the order: 8 limbs for an order of 7. The result goes through a
    // local array so that out receives only orderLimbs_ limbs.
    u64 limbs[F::kLimbs];
    f.FromField(limbs, r);
    for (int i = 0; i < orderLimbs_; ++i) out[i] = limbs[i];
    SecureZero(&a, sizeof a);
    SecureZero(&r, sizeof r);
  });
  SecureZero(reduced, sizeof reduced);
  return true;
}

bool PrimeCurve::MultiplyAddModOrder(const u64* x, const u64* y, const u64* z, int kLimbs, u64* out) const {
  if (orderMont_.limbs == 0) return false;
  u64 xr[kMaxLimbs + 1] = {}, yr[kMaxLimbs + 1] = {}, zr[kMaxLimbs + 1] = {};
  // The padded arrays let ToField read the field's full width, and all three operands enter the
  // field below n.
  ReduceScalar(x, kLimbs, n_, orderLimbs_, orderBits_, xr);
  ReduceScalar(y, kLimbs, n_, orderLimbs_, orderBits_, yr);
  ReduceScalar(z, kLimbs, n_, orderLimbs_, orderBits_, zr);
  WithMontField(orderMont_, [&](const auto& f) {
    using F = std::decay_t<decltype(f)>;
    // x R and y R make x y R; with z R added, leaving the form gives the value.
    typename F::Elem a, b, c, r;
    f.ToField(a, xr);
    f.ToField(b, yr);
    f.ToField(c, zr);
    // With n = 13, R = 16 and x, y, z = 5, 7, 6: the forms are 2, 8 and 5, the product is 2 * 8 /
    // 16 = 1, the sum 6, and 6 / 16 mod 13 = 2, which is 41 mod 13.
    f.Mul(r, a, b);
    f.Add(r, r, c);
    u64 limbs[F::kLimbs];
    f.FromField(limbs, r);
    for (int i = 0; i < orderLimbs_; ++i) out[i] = limbs[i];
    SecureZero(&a, sizeof a);
    SecureZero(&b, sizeof b);
    SecureZero(&c, sizeof c);
    SecureZero(&r, sizeof r);
    SecureZero(limbs, sizeof limbs);
  });
  SecureZero(xr, sizeof xr);
  SecureZero(yr, sizeof yr);
  SecureZero(zr, sizeof zr);
  return true;
}

// Compares limbs as given, so px and py must be canonical: the same point with p added to a
// coordinate does not match. Without an order the answer is false.
bool PrimeCurve::IsBase(const u64* px, const u64* py) const {
  return HasBase() && SameLimbs(px, gx_, limbs_) && SameLimbs(py, gy_, limbs_);
}

// The scalar is not reduced modulo n, because an unnamed curve has no order here. The flag is
// tested before ToAffine, which has to invert Z, and x and y are written only after that test.
bool PrimeCurve::MultiplyPoint(const u64* px, const u64* py, const u64* k, int kLimbs, u64* x, u64* y) const {
  bool finite = false;
  WithField(*this, [&](const auto& f) {
    using F = std::decay_t<decltype(f)>;
    typename F::Elem a;
    const JacobianOps<F> ops = MakeOps(f, *this, a);
    AffinePoint<F> point;
    f.ToField(point.x, px);
    f.ToField(point.y, py);
    JacobianPoint<F> r;
    MultiplyVariable(ops, r, point, k, kLimbs);
    // Whether the product is the point at infinity shows in the result anyway.
    finite = f.ZeroMask(r.Z) == 0;
    if (finite) ToAffine(f, r, pMinus2_, primeBits_, x, y);
  });
  return finite;
}

// r = k * G from the fixed-base table at the curve's window width; k has
// the order's limbs and is below n.
template <class F>
void PrimeCurve::MultiplyFromTable(const JacobianOps<F>& ops, JacobianPoint<F>& r, const AffinePoint<F>* table,
                                   const u64* k) const {
  // The width is a template argument, so the run-time width is matched to an instantiation. It
  // must equal the one BuildBaseTable used, which is why both ask BaseWindowBits. Call this only
  // after BaseTable has returned a table, since that call also sets tableWindows_.
  if (BaseWindowBits() == 6) {
    ec_limb::MultiplyBase<6>(ops, r, table, tableWindows_, k, orderLimbs_);
  } else {
    ec_limb::MultiplyBase<kWindowBits>(ops, r, table, tableWindows_, k, orderLimbs_);
  }
}

bool PrimeCurve::MultiplyBase(const u64* k, int kLimbs, u64* x, u64* y) const {
  u64 reduced[kMaxLimbs + 1] = {};
  ReduceScalar(k, kLimbs, n_, orderLimbs_, orderBits_, reduced);
  const u64* table = BaseTable();
  // Without a table the general product gives the same answer, only slower. It gets the reduced
  // scalar at the order's length, so its length does not depend on kLimbs.
  if (table == nullptr) return MultiplyPoint(gx_, gy_, reduced, orderLimbs_, x, y);
  bool finite = false;
  WithField(*this, [&](const auto& f) {
    using F = std::decay_t<decltype(f)>;
    typename F::Elem a;
    const JacobianOps<F> ops = MakeOps(f, *this, a);
    JacobianPoint<F> r;
    // The table is stored as plain limbs in the form of the field that built it. The cast relies
    // on WithField choosing the same field type for this curve now as it did then.
    MultiplyFromTable(ops, r, reinterpret_cast<const AffinePoint<F>*>(table), reduced);
    finite = f.ZeroMask(r.Z) == 0;
    if (finite) ToAffine(f, r, pMinus2_, primeBits_, x, y);
  });
  return finite;
}

bool PrimeCurve::MultiplyAddBase(const u64* u1, const u64* px, const u64* py, const u64* u2, int kLimbs, u64* x,
                                 u64* y) const {
  u64 reduced[kMaxLimbs + 1] = {};
  ReduceScalar(u1, kLimbs, n_, orderLimbs_, orderBits_, reduced);
  const u64* table = BaseTable();
  bool finite = false;
  WithField(*this, [&](const auto& f) {
    using F = std::decay_t<decltype(f)>;
    typename F::Elem a;
    const JacobianOps<F> ops = MakeOps(f, *this, a);
    JacobianPoint<F> r1, r2;
    AffinePoint<F> point;
    // The length test protects u2Limbs, which holds kMaxLimbs + 1 limbs. Longer scalars, or a
    // missing table, take the two separate products below.
    if (table != nullptr && kLimbs <= kMaxLimbs + 1) {
      // The scalars are public: the joint pass in variable time.
      u64 u2Limbs[kMaxLimbs + 1] = {};
      for (int i = 0; i < kLimbs; ++i) u2Limbs[i] = u2[i];
      f.ToField(point.x, px);
      f.ToField(point.y, py);
      // Both scalars are read at the longer of the two lengths; reduced and u2Limbs are
      // zero-padded, so the shorter one reads as zeros on top.
      MultiplyAddPublic(ops, r1, reinterpret_cast<const AffinePoint<F>*>(table), reduced, point, u2Limbs,
                        kLimbs > orderLimbs_ ? kLimbs : orderLimbs_);
      finite = f.ZeroMask(r1.Z) == 0;
      if (finite) ToAffine(f, r1, pMinus2_, primeBits_, x, y);
      return;
    }
    if (table != nullptr) {
      MultiplyFromTable(ops, r1, reinterpret_cast<const AffinePoint<F>*>(table), reduced);
    } else {
      f.ToField(point.x, gx_);
      f.ToField(point.y, gy_);
      MultiplyVariable(ops, r1, point, reduced, orderLimbs_);
    }
    // The variable point is reused: by now r1 holds the base product, so its coordinates may be
    // overwritten with P.
    f.ToField(point.x, px);
    f.ToField(point.y, py);
    MultiplyVariable(ops, r2, point, u2, kLimbs);
    ops.Add(r1, r1, r2);
    finite = f.ZeroMask(r1.Z) == 0;
    if (finite) ToAffine(f, r1, pMinus2_, primeBits_, x, y);
  });
  return finite;
}

const u64* PrimeCurve::BaseTable() const {
  if (!HasBase() || !weierstrass_) return nullptr;
  // Concurrent first callers wait here until the table is complete. A build that ran out of memory
  // also counts as done: it is not tried again, and the callers stay on their paths without a
  // table.
  std::call_once(tableOnce_, [this] { BuildBaseTable(); });
  return table_;
}

// Row i holds (1..2^(W-1)) * 2^(W i) * G for W = BaseWindowBits(); the rows
// are computed in Jacobian coordinates and brought to affine form together
// with one inversion (BatchInvertWith over every Z).
void PrimeCurve::BuildBaseTable() const {
  // On P-256 the windows are 6 bits wide: 43 rows of 32 points, 1376 points of 64 bytes, 88064
  // bytes in all.
  const int windowBits = BaseWindowBits();
  const int rowSize = TableSizeOf(windowBits);
  const int windows = WindowCount(orderBits_, windowBits);
  const int count = windows * rowSize;
  WithField(*this, [&](const auto& f) {
    using F = std::decay_t<decltype(f)>;
    using Elem = typename F::Elem;
    const std::size_t outBytes = sizeof(AffinePoint<F>) * count;
    const std::size_t jacobianBytes = sizeof(JacobianPoint<F>) * count;
    const std::size_t elemBytes = sizeof(Elem) * count;
    auto* out = static_cast<AffinePoint<F>*>(AllocateBlock(outBytes));
    auto* points = static_cast<JacobianPoint<F>*>(AllocateBlock(jacobianBytes));
    auto* zs = static_cast<Elem*>(AllocateBlock(elemBytes));
    auto* prefix = static_cast<Elem*>(AllocateBlock(elemBytes));
    if (out != nullptr && points != nullptr && zs != nullptr && prefix != nullptr) {
      Elem a;
      const JacobianOps<F> ops = MakeOps(f, *this, a);
      JacobianPoint<F> rowBase;
      f.ToField(rowBase.X, gx_);
      f.ToField(rowBase.Y, gy_);
      rowBase.Z = f.One();
      for (int w = 0; w < windows; ++w) {
        JacobianPoint<F>* row = points + w * rowSize;
        row[0] = rowBase;
        // The second entry is a doubling because both operands would be the same point. From
        // row[2] on, the sum is a larger multiple plus row[0], so the operands differ.
        ops.Double(row[1], row[0]);
        for (int i = 2; i < rowSize; ++i) ops.Add(row[i], row[i - 1], row[0]);
        // The last entry is 2^(W-1) times the row's base, so doubling it gives the next base: with
        // W = 6, 32 B becomes 64 B.
        ops.Double(rowBase, row[rowSize - 1]);
      }
      for (int i = 0; i < count; ++i) zs[i] = points[i].Z;
      // Replaces each Z by its inverse. One zero would spoil the shared product, but no entry is
      // the point at infinity: its multiple of G is a small number times a power of two, which a
      // large prime n does not divide.
      BatchInvertWith(
          zs, count, prefix, [&f](Elem& r, const Elem& x, const Elem& y) { f.Mul(r, x, y); },
          [&](Elem& r, const Elem& x) { InvertField(f, r, x, pMinus2_, primeBits_); });
      for (int i = 0; i < count; ++i) {
        // Jacobian to affine: x = X / Z^2 and y = Y / Z^3, with zs[i] now holding 1 / Z.
        Elem zInv2, zInv3;
        f.Sqr(zInv2, zs[i]);
        f.Mul(zInv3, zInv2, zs[i]);
        f.Mul(out[i].x, points[i].X, zInv2);
        f.Mul(out[i].y, points[i].Y, zInv3);
      }
      table_ = reinterpret_cast<u64*>(out);
      tableWindows_ = windows;
      tableBytes_ = outBytes;
      // Ownership has passed to table_; clearing out keeps the cleanup below from freeing the
      // table. After a failed allocation out is still set, so it is freed and table_ stays null.
      out = nullptr;
    }
    if (out != nullptr) FreeBlock(out, outBytes);
    if (points != nullptr) FreeBlock(points, jacobianBytes);
    if (zs != nullptr) FreeBlock(zs, elemBytes);
    if (prefix != nullptr) FreeBlock(prefix, elemBytes);
  });
}

namespace {

// Canonical limbs of a hexadecimal table value.
void HexToLimbs(const char* hex, u64* limbs, int limbCount) {
  ByteString bytes;
  bytes.AppendHexDecoded(hex);
  FixedBigNum value;
  value.nonNegative = 1;
  FixedBigNum::FromBytes(bytes.Bytes(), bytes.Length(), value);
  WordsToLimbs(value.words, value.length, limbs, limbCount);
}

// The named curves, prepared together on first use (the fixed-base tables
// stay lazy, per curve).
struct NamedCurveSet {
  PrimeCurve curves[kNamedCurveCount];

  NamedCurveSet() {
    for (int i = 0; i < kNamedCurveCount; ++i) {
      const NamedCurveSpec& spec = kNamedCurveSpecs[i];
      u64 p[kMaxLimbs], a[kMaxLimbs], gx[kMaxLimbs], gy[kMaxLimbs], n[kMaxLimbs + 1];
      HexToLimbs(spec.prime, p, kMaxLimbs);
      HexToLimbs(spec.a, a, kMaxLimbs);
      HexToLimbs(spec.baseX, gx, kMaxLimbs);
      HexToLimbs(spec.baseY, gy, kMaxLimbs);
      HexToLimbs(spec.order, n, kMaxLimbs + 1);
      // Init needs the prime's true length, not the array's: it recognises P-256 only at 4 limbs
      // and P-521 only at 9. A 448-bit prime gives 7.
      const int limbs = (BitLengthOf(p, kMaxLimbs) + 63) / 64;
      curves[i].Init(p, limbs, a);
      // Curve 4 carries the Montgomery coefficients of Curve448.
      curves[i].SetNamed(spec.curveId, spec.curveId != 4, gx, gy, n, kMaxLimbs + 1);
    }
  }
};

// The language guarantees that a local static is constructed once even with concurrent first
// callers. The set then lives until the program ends, so pointers to its curves stay valid.
const NamedCurveSet& NamedCurves() {
  static const NamedCurveSet set;
  return set;
}

}  // namespace

// Inputs are padded with zeros to match the stored width. The coefficient must be canonical, so a
// = -3 is found only as p - 3.
const PrimeCurve* FindNamedPrimeCurve(const u64* p, int limbs, const u64* a) {
  u64 paddedP[kMaxLimbs] = {}, paddedA[kMaxLimbs] = {};
  for (int i = 0; i < limbs && i < kMaxLimbs; ++i) {
    paddedP[i] = p[i];
    paddedA[i] = a[i];
  }
  for (const PrimeCurve& c : NamedCurves().curves) {
    if (SameLimbs(c.Prime(), paddedP, kMaxLimbs) && SameLimbs(c.Coefficient(), paddedA, kMaxLimbs)) return &c;
  }
  return nullptr;
}

// Searches by the stored id, so ids need not match positions in the array.
const PrimeCurve* NamedPrimeCurve(int curveId) {
  for (const PrimeCurve& c : NamedCurves().curves) {
    if (c.CurveId() == curveId) return &c;
  }
  return nullptr;
}

}  // namespace velquor::ec_limb
