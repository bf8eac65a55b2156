// EcPointArithmetic::InvertModOrder: the operands onto 64-bit limbs and the
// Fermat inversion of ec/limb modulo the order of the named curve they name.
#include "crypto/ec/ec_point_arithmetic.h"
#include "crypto/ec/limb/prime_curve.h"
#include "foundation/core/memory.h"

namespace velquor {

int EcPointArithmetic::InvertModOrder(const FixedBigNum& p, const FixedBigNum& a, const FixedBigNum& k,
                                      FixedBigNum& out) {
  using ec_limb::kMaxLimbs;
  using ec_limb::u64;
  if (p.length < 1 || p.length > 2 * kMaxLimbs || a.length < 0 || a.length > 2 * kMaxLimbs) return 0;
  const int limbs = (FixedBigNum::BitLength(p) + 63) / 64;
  if (limbs < 1) return 0;
  u64 pl[kMaxLimbs] = {}, al[kMaxLimbs] = {};
  ec_limb::WordsToLimbs(p.words, p.length, pl, limbs);
  ec_limb::WordsToLimbs(a.words, a.length, al, limbs);
  const ec_limb::PrimeCurve* curve = ec_limb::FindNamedPrimeCurve(pl, limbs, al);
  if (curve == nullptr || !curve->HasBase()) return 0;
  // k's length in limbs is public; its value is not looked at.
  const int kWords = k.length < 0 ? 0 : (k.length > FixedBigNum::kCapacity ? FixedBigNum::kCapacity : k.length);
  int kLimbs = (kWords + 1) / 2;
  if (kLimbs < curve->OrderLimbs()) kLimbs = curve->OrderLimbs();
  u64 kl[FixedBigNum::kCapacity / 2 + kMaxLimbs];
  ec_limb::WordsToLimbs(k.words, kWords, kl, kLimbs);
  u64 inverse[kMaxLimbs + 1] = {};
  if (!curve->InvertModOrder(kl, kLimbs, inverse)) return 0;
  const int words = 2 * curve->OrderLimbs();
  ec_limb::LimbsToWords(inverse, curve->OrderLimbs(), out.words, words);
  out.length = words;
  out.nonNegative = 1;
  SecureZero(kl, sizeof(u64) * static_cast<std::size_t>(kLimbs));
  SecureZero(inverse, sizeof inverse);
  return 1;
}

}  // namespace velquor
