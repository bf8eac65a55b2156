#include <cstring>

#include "crypto/bigint/big_integer.h"
#include "crypto/bigint/big_magnitude.h"
#include "crypto/bigint/montgomery_rows.h"
#include "crypto/bigint/word_arith.h"
#include "foundation/core/cpu_features.h"

namespace velquor {

using bigint_detail::AllocateWords;
using bigint_detail::FreeWords;

namespace {

// A scratch word array that frees (and wipes) itself.
struct Scratch {
  uint32_t* words;
  int count;
  explicit Scratch(int n) : words(AllocateWords(n)), count(n) {}
  ~Scratch() { FreeWords(words, count); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
};

inline int ExponentBit(const BigInteger& e, int i) {
  return static_cast<int>((e.words[e.length - 1 - (i >> 5)] >> (i & 31)) & 1);
}

// Window size for an exponent of `ebits` bits; 65537 takes no table.
int WindowSize(const BigInteger& exponent, int ebits) {
  if (exponent.length == 1 && exponent.words[0] == 65537) return 0;
  static const int kThresholds[] = {7, 25, 81, 241, 673, 1793, 2147483647};
  int w = 0;
  while (ebits > kThresholds[w]) ++w;
  return w;
}

// The sliding windows of an exponent: marks[i] is set to the table entry +
// 1 (entry e standing for the odd power 2e + 1) to multiply in after the
// squaring for bit i, for a window of up to w + 1 bits ending there on a 1
// bit; marks (ebits entries) stays zero where no window ends.
void MarkWindows(const BigInteger& exponent, int ebits, int w, uint8_t* marks) {
  int i = ebits - 1;
  while (i >= 0) {
    if (ExponentBit(exponent, i) == 0) {
      --i;
      continue;
    }
    int low = i - w < 0 ? 0 : i - w;
    while (ExponentBit(exponent, low) == 0) ++low;
    uint32_t value = 0;
    for (int k = i; k >= low; --k) value = (value << 1) | static_cast<uint32_t>(ExponentBit(exponent, k));
    marks[low] = static_cast<uint8_t>((value - 1) / 2 + 1);
    i = low - 1;
  }
}

// The sliding window over the exponent, shared by both word sizes: calls
// square() for every exponent bit after the first window and
// multiply(entry) at each window's lowest 1 bit; start(entry) begins.
template <typename Start, typename Square, typename Multiply>
void SlideWindow(const BigInteger& exponent, int ebits, int w, Start start, Square square, Multiply multiply) {
  Scratch marks((ebits + 3) / 4);
  uint8_t* mark = reinterpret_cast<uint8_t*>(marks.words);
  std::memset(mark, 0, static_cast<std::size_t>(ebits));
  MarkWindows(exponent, ebits, w, mark);
  bool started = false;
  for (int i = ebits - 1; i >= 0; --i) {
    if (started) square();
    if (mark[i] == 0) continue;
    if (started) {
      multiply(mark[i] - 1);
    } else {
      start(mark[i] - 1);
      started = true;
    }
  }
}

// base * 2^shift mod modulus, right-aligned in `words` words (most significant first).
void ToMontgomeryForm(const BigInteger& base, const BigInteger& modulus, int shift, uint32_t* out, int words) {
  BigMagnitude x(base.words, base.length);
  x.ShiftLeft(shift);
  BigMagnitude mm(modulus.words, modulus.length);
  BigMagnitude q;
  BigMagnitude r;
  x.Divide(mm, q, r);
  std::memset(out, 0, sizeof(uint32_t) * static_cast<std::size_t>(words));
  std::memcpy(out + (words - r.length), r.words + r.offset, sizeof(uint32_t) * static_cast<std::size_t>(r.length));
}

#if defined(VELQUOR_BIGINT_LIMB64)
// The Montgomery square and product of the public exponentiations (R =
// 2^(64 n)): the fixed-length mulx kernels at 16, 24, 32 and 48 limbs where the
// processor has them, else a product and a separate reduction. t has 4n + 2
// limbs of scratch; results may overwrite an operand.
class PublicMontgomery {
 public:
  PublicMontgomery(const uint64_t* m, int n, uint64_t inv, uint64_t* t) : m_(m), n_(n), inv_(inv), t_(t) {
#if defined(VELQUOR_LIMB_ROWS_ADX)
    fixed_ = (n == 16 || n == 24 || n == 32 || n == 48) && HasCpuFeature(kCpuAdx | kCpuBmi2);
#endif
  }

  // x = x^2 / R mod m.
  void Square(uint64_t* x) const {
    using namespace bigint_detail;
#if defined(VELQUOR_LIMB_ROWS_ADX)
    if (fixed_) {
      if (n_ == 16) return MontSquareFixedAdx<16>(x, m_, inv_, t_, x);
      if (n_ == 24) return MontSquareFixedAdx<24>(x, m_, inv_, t_, x);
      if (n_ == 32) return MontSquareFixedAdx<32>(x, m_, inv_, t_, x);
      return MontSquareFixedAdx<48>(x, m_, inv_, t_, x);
    }
#endif
    SquareLimbs(x, n_, t_);
    MontgomeryReduceLimbs(t_, m_, n_, inv_, x);
  }

  // table[i] = base^(2i + 1) in Montgomery form for i < 2^w (base below
  // the modulus); sq has n limbs of scratch.
  void OddPowers(const BigInteger& base, const BigInteger& modulus, int w, uint64_t* table, uint64_t* sq) const {
    {
      Scratch entry(2 * n_);
      ToMontgomeryForm(base, modulus, 64 * n_, entry.words, 2 * n_);
      bigint_detail::ToLimbs(entry.words, 2 * n_, table);
    }
    if (w == 0) return;
    std::memcpy(sq, table, sizeof(uint64_t) * static_cast<std::size_t>(n_));
    Square(sq);
    for (int i = 1; i < (1 << w); ++i) Multiply(table + (i - 1) * n_, sq, table + i * n_);
  }

  // The value of x (Montgomery form) in `words` words: x times 1 reduced.
  BigInteger Leave(const uint64_t* x, int words) const {
    using namespace bigint_detail;
    const std::size_t rowBytes = sizeof(uint64_t) * static_cast<std::size_t>(n_);
    std::memcpy(t_, x, rowBytes);
    std::memset(t_ + n_, 0, rowBytes);
    MontgomeryReduceLimbs(t_, m_, n_, inv_, t_ + 2 * n_);
    return Value(t_ + 2 * n_, words);
  }

  // x (n limbs, plain) as a BigInteger of `words` words.
  static BigInteger Value(const uint64_t* x, int words) {
    uint32_t* out = AllocateWords(words);
    bigint_detail::FromLimbs(x, out, words);
    BigInteger result;
    result.AdoptWords(out, words, 1);
    return result;
  }

  // z = x y / R mod m.
  void Multiply(const uint64_t* x, const uint64_t* y, uint64_t* z) const {
    using namespace bigint_detail;
#if defined(VELQUOR_LIMB_ROWS_ADX)
    if (fixed_) {
      if (n_ == 16) return MontMulAdx<16>(x, y, m_, n_, inv_, t_, z);
      if (n_ == 24) return MontMulAdx<24>(x, y, m_, n_, inv_, t_, z);
      if (n_ == 32) return MontMulAdx<32>(x, y, m_, n_, inv_, t_, z);
      return MontMulAdx<48>(x, y, m_, n_, inv_, t_, z);
    }
#endif
    MultiplyLimbs(x, n_, y, n_, t_);
    MontgomeryReduceLimbs(t_, m_, n_, inv_, z);
  }

 private:
  const uint64_t* m_;
  int n_;
  uint64_t inv_;
  uint64_t* t_;
  bool fixed_ = false;
};

// base^exponent mod an odd modulus; base in [0, modulus), exponent > 0.
// Montgomery multiplication on 64-bit limbs with a left-to-right sliding
// window; R = 2^(64 n) for n limbs.
BigInteger OddModPow(const BigInteger& base, const BigInteger& exponent, const BigInteger& modulus) {
  using namespace bigint_detail;
  if (exponent.IsOne()) return base;
  if (base.IsZero()) return BigInteger::Zero;
  const int ebits = exponent.BitLength();
  const int w = WindowSize(exponent, ebits);
  const int n = (modulus.length + 1) / 2;
  const int tableSize = 1 << w;
  // Limb arrays: modulus, table, the products' scratch (2n + 2), the square
  // of the base, the accumulator.
  Scratch scratch(2 * (n + tableSize * n + 4 * n + 2 + n));
  uint64_t* m = reinterpret_cast<uint64_t*>(scratch.words);
  uint64_t* table = m + n;
  uint64_t* t = table + tableSize * n;
  uint64_t* sq = t + 2 * n + 2;
  uint64_t* acc = t + 4 * n + 2;
  ToLimbs(modulus.words, modulus.length, m);
  const uint64_t inv = 0 - InverseMod64(m[0]);
  const PublicMontgomery mont(m, n, inv, t);
  const std::size_t rowBytes = sizeof(uint64_t) * static_cast<std::size_t>(n);
  mont.OddPowers(base, modulus, w, table, sq);
  auto run = [&](const BigInteger& e) {
    SlideWindow(
        e, ebits, w, [&](int entry) { std::memcpy(acc, table + entry * n, rowBytes); }, [&]() { mont.Square(acc); },
        [&](int entry) { mont.Multiply(acc, table + entry * n, acc); });
  };
  if (w == 0 && ebits > 1 && exponent.IsOdd()) {
    // Single-bit windows (65537) end in a product with the base: taken with
    // the base outside Montgomery form, x^(e-1) R * x / R, it leaves the
    // form too, and the final reduction is saved.
    run(exponent.Subtract(BigInteger::One));
    std::memset(sq, 0, rowBytes);
    ToLimbs(base.words, base.length, sq);
    mont.Multiply(acc, sq, acc);
    return PublicMontgomery::Value(acc, modulus.length);
  }
  run(exponent);
  return mont.Leave(acc, modulus.length);
}

// b1^e1 * b2^e2 mod an odd modulus; bases in [0, modulus), exponents > 0.
// Each base gets its table of odd powers in Montgomery form; one run of
// squarings over the longer exponent serves both.
BigInteger OddModPowProduct(const BigInteger& b1, const BigInteger& e1, const BigInteger& b2, const BigInteger& e2,
                            const BigInteger& modulus) {
  using namespace bigint_detail;
  const BigInteger* bases[2] = {&b1, &b2};
  const BigInteger* exps[2] = {&e1, &e2};
  int ebits[2], w[2];
  for (int j = 0; j < 2; ++j) {
    ebits[j] = exps[j]->BitLength();
    w[j] = WindowSize(*exps[j], ebits[j]);
  }
  const int top = ebits[0] > ebits[1] ? ebits[0] : ebits[1];
  const int n = (modulus.length + 1) / 2;
  const int size0 = 1 << w[0], size1 = 1 << w[1];
  // Limb arrays: modulus, both tables, the products' scratch (2n + 2), the
  // square of a base, the accumulator.
  Scratch scratch(2 * (n + (size0 + size1) * n + 4 * n + 2 + n));
  uint64_t* m = reinterpret_cast<uint64_t*>(scratch.words);
  uint64_t* tables[2] = {m + n, m + n + size0 * n};
  uint64_t* t = tables[1] + size1 * n;
  uint64_t* sq = t + 2 * n + 2;
  uint64_t* acc = t + 4 * n + 2;
  Scratch marks((2 * top + 3) / 4);
  uint8_t* mark[2] = {reinterpret_cast<uint8_t*>(marks.words), reinterpret_cast<uint8_t*>(marks.words) + top};
  ToLimbs(modulus.words, modulus.length, m);
  const uint64_t inv = 0 - InverseMod64(m[0]);
  const PublicMontgomery mont(m, n, inv, t);
  const std::size_t rowBytes = sizeof(uint64_t) * static_cast<std::size_t>(n);
  for (int j = 0; j < 2; ++j) {
    mont.OddPowers(*bases[j], modulus, w[j], tables[j], sq);
    std::memset(mark[j], 0, static_cast<std::size_t>(top));
    MarkWindows(*exps[j], ebits[j], w[j], mark[j]);
  }
  bool started = false;
  for (int i = top - 1; i >= 0; --i) {
    if (started) mont.Square(acc);
    for (int j = 0; j < 2; ++j) {
      if (mark[j][i] == 0) continue;
      const uint64_t* entry = tables[j] + (mark[j][i] - 1) * n;
      if (!started) {
        std::memcpy(acc, entry, rowBytes);
        started = true;
      } else {
        mont.Multiply(acc, entry, acc);
      }
    }
  }
  return mont.Leave(acc, modulus.length);
}
#else
// base^exponent mod an odd modulus; base in [0, modulus), exponent > 0.
// Montgomery multiplication with a left-to-right sliding window.
BigInteger OddModPow(const BigInteger& base, const BigInteger& exponent, const BigInteger& modulus) {
  if (exponent.IsOne()) return base;
  if (base.IsZero()) return BigInteger::Zero;
  const int ebits = exponent.BitLength();
  const int w = WindowSize(exponent, ebits);
  const int mlen = modulus.length;
  const uint32_t* m = modulus.words;
  const uint32_t inv = 0u - bigint_detail::InverseMod32(m[mlen - 1]);
  const int tableSize = 1 << w;
  const std::size_t rowBytes = sizeof(uint32_t) * static_cast<std::size_t>(mlen);

  Scratch table(tableSize * mlen);
  Scratch a(2 * mlen);
  Scratch acc(mlen);
  ToMontgomeryForm(base, modulus, 32 * mlen, table.words, mlen);
  if (tableSize > 1) {
    // t = entry0^2 (Montgomery); entry i = entry i-1 * t.
    Scratch t(mlen);
    bigint_detail::SquareToLength(table.words, mlen, a.words);
    bigint_detail::MontgomeryReduce(a.words, 2 * mlen, m, mlen, inv);
    std::memcpy(t.words, a.words, rowBytes);
    for (int i = 1; i < tableSize; ++i) {
      bigint_detail::MultiplyToLength(table.words + (i - 1) * mlen, mlen, t.words, mlen, a.words);
      bigint_detail::MontgomeryReduce(a.words, 2 * mlen, m, mlen, inv);
      std::memcpy(table.words + i * mlen, a.words, rowBytes);
    }
  }
  SlideWindow(
      exponent, ebits, w, [&](int entry) { std::memcpy(acc.words, table.words + entry * mlen, rowBytes); },
      [&]() {
        bigint_detail::SquareToLength(acc.words, mlen, a.words);
        bigint_detail::MontgomeryReduce(a.words, 2 * mlen, m, mlen, inv);
        std::memcpy(acc.words, a.words, rowBytes);
      },
      [&](int entry) {
        bigint_detail::MultiplyToLength(acc.words, mlen, table.words + entry * mlen, mlen, a.words);
        bigint_detail::MontgomeryReduce(a.words, 2 * mlen, m, mlen, inv);
        std::memcpy(acc.words, a.words, rowBytes);
      });
  // Leave Montgomery form: reduce the accumulator padded with zero words.
  std::memset(a.words, 0, rowBytes);
  std::memcpy(a.words + mlen, acc.words, rowBytes);
  bigint_detail::MontgomeryReduce(a.words, 2 * mlen, m, mlen, inv);
  uint32_t* out = AllocateWords(mlen);
  std::memcpy(out, a.words, rowBytes);
  BigInteger result;
  result.AdoptWords(out, mlen, 1);
  return result;
}
#endif

// x mod 2^p for a non-negative x.
BigInteger ReducePowerOfTwo(const BigInteger& x, int p) {
  if (x.BitLength() <= p) return x;
  int n = (p + 31) / 32;
  if (n == 0) return BigInteger::Zero;
  uint32_t* w = AllocateWords(n);
  std::memcpy(w, x.words + (x.length - n), sizeof(uint32_t) * static_cast<std::size_t>(n));
  int excess = 32 * n - p;
  if (excess != 0) w[0] &= 0xFFFFFFFFu >> excess;
  BigInteger r;
  r.AdoptWords(w, n, 1);
  return r;
}

// base^exponent mod 2^p; base non-negative.
BigInteger ModPowPowerOfTwo(const BigInteger& base, const BigInteger& exponent, int p) {
  BigInteger result = BigInteger::One;
  BigInteger b = ReducePowerOfTwo(base, p);
  int limit = exponent.BitLength();
  // An odd base has order dividing 2^(p-1), so higher exponent bits add nothing.
  if (base.IsOdd() && p - 1 < limit) limit = p - 1;
  for (int i = 0; i < limit; ++i) {
    if (exponent.TestBit(i)) result = ReducePowerOfTwo(result.Multiply(b), p);
    if (i + 1 < limit) b = ReducePowerOfTwo(b.Square(), p);
  }
  // 2^p divides everything when p is 0 (modulus factor 1).
  return p == 0 ? BigInteger::Zero : result;
}

}  // namespace

int BigInteger::ModPow(const BigInteger& exponent, const BigInteger& modulus, BigInteger& out) const {
  if (modulus.sign <= 0) return bigint_codes::kBadModulus;
  if (exponent.IsZero() || IsOne()) {
    out = modulus.IsOne() ? Zero : One;
    return 0;
  }
  if (IsZero() && exponent.sign > 0) {
    out = Zero;
    return 0;
  }
  if (sign < 0 && length == 1 && words[0] == 1 && !exponent.IsOdd()) {
    out = modulus.IsOne() ? Zero : One;
    return 0;
  }
  const bool invert = exponent.sign < 0;
  BigInteger e = invert ? exponent.Negate() : exponent;
  BigInteger base;
  if (sign >= 0 && CompareMagnitudes(words, length, modulus.words, modulus.length) < 0) {
    base = *this;
  } else {
    Mod(modulus, base);
  }
  BigInteger result;
  if (modulus.IsOdd()) {
    result = OddModPow(base, e, modulus);
  } else {
    int p = modulus.LowestSetBit();
    BigInteger m1 = modulus.ShiftRight(p);
    BigInteger m2 = One.ShiftLeft(p);
    BigInteger base2;
    if (sign >= 0 && CompareMagnitudes(words, length, m1.words, m1.length) < 0) {
      base2 = *this;
    } else {
      Mod(m1, base2);
    }
    BigInteger a1 = m1.IsOne() ? Zero : OddModPow(base2, e, m1);
    BigInteger a2 = ModPowPowerOfTwo(base, e, p);
    BigInteger y1;
    BigInteger y2;
    m2.ModInverse(m1, y1);
    m1.ModInverse(m2, y2);
    BigInteger sum = a1.Multiply(m2).Multiply(y1).Add(a2.Multiply(m1).Multiply(y2));
    sum.Mod(modulus, result);
  }
  if (invert) return result.ModInverse(modulus, out);
  out = static_cast<BigInteger&&>(result);
  return 0;
}

int BigInteger::ModPowProduct(const BigInteger& e1, const BigInteger& other, const BigInteger& e2,
                              const BigInteger& modulus, BigInteger& out) const {
  if (modulus.sign <= 0) return bigint_codes::kBadModulus;
#if defined(VELQUOR_BIGINT_LIMB64)
  // The joint pass takes an odd modulus above 1, bases below it and positive
  // exponents; everything else is the two powers and a product.
  auto below = [&](const BigInteger& x) {
    return x.sign > 0 && CompareMagnitudes(x.words, x.length, modulus.words, modulus.length) < 0;
  };
  if (modulus.IsOdd() && !modulus.IsOne() && e1.sign > 0 && e2.sign > 0 && below(*this) && below(other)) {
    out = OddModPowProduct(*this, e1, other, e2, modulus);
    return 0;
  }
#endif
  BigInteger a, b;
  int rc = ModPow(e1, modulus, a);
  if (rc == 0) rc = other.ModPow(e2, modulus, b);
  if (rc != 0) {
    if (rc == bigint_codes::kNoInverse) out = Zero;
    return rc;
  }
  return a.Multiply(b).Mod(modulus, out);
}

int BigInteger::ModPowBinary(const BigInteger& exponent, const BigInteger& modulus, BigInteger& out) const {
  if (modulus.sign <= 0) {
    out = One;
    return bigint_codes::kBadModulus;
  }
  BigInteger result = One;
  BigInteger b;
  Mod(modulus, b);
  BigInteger e = exponent.Abs();
  while (e.sign > 0) {
    if (e.IsOdd()) result.Multiply(b).Mod(modulus, result);
    e = e.ShiftRight(1);
    if (e.sign > 0) b.Square().Mod(modulus, b);
  }
  // 1 mod 1 is 0.
  result.Mod(modulus, result);
  if (exponent.sign < 0) return result.ModInverse(modulus, out);
  out = static_cast<BigInteger&&>(result);
  return 0;
}

}  // namespace velquor
