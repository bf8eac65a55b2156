/*
 * Checks big-number arithmetic first on small cases worked by hand and then on random operands
 * against GMP. Numbers are a sign flag plus 32-bit words, lowest first, with a separate length.
 * The fixed cases build operands from words or small integers and read results back as int64_t,
 * while the random test converts GMP values in through bytes and compares results by value.
 * Operations return 0 on success and 20480 or 20481 for operands they refuse, so status is
 * asserted before a result is read.
 */
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "crypto/bigint/fixed_big_num.h"

namespace velquor {
namespace {

using F = FixedBigNum;

// The length is taken as given and high zero words are kept, so Make({5, 0}) is 5 with length 2,
// the form the Montgomery test needs.
F Make(std::vector<uint32_t> wordsLowFirst, bool negative = false) {
  F x;
  x.length = static_cast<int32_t>(wordsLowFirst.size());
  for (size_t i = 0; i < wordsLowFirst.size(); ++i) x.words[i] = wordsLowFirst[i];
  x.nonNegative = negative ? 0 : 1;
  return x;
}

// Holds a single word, so the magnitude must be below 2^32. Zero gets length 1, not 0.
F Small(int64_t v) { return Make({static_cast<uint32_t>(v < 0 ? -v : v)}, v < 0); }

// Reads only the two lowest words, so it suits results whose magnitude is below 2^63. A length of
// 0 reads as zero.
int64_t Value(const F& x) {
  uint64_t m = x.length > 0 ? x.words[0] : 0;
  if (x.length > 1) m |= static_cast<uint64_t>(x.words[1]) << 32;
  return x.nonNegative ? static_cast<int64_t>(m) : -static_cast<int64_t>(m);
}

void ToMpz(const F& x, mpz_t out) {
  if (x.length < 1) {
    mpz_set_ui(out, 0);
    return;
  }
  // The -1 tells GMP that the least significant word comes first. The import is unsigned, so the
  // sign is applied afterwards.
  mpz_import(out, static_cast<size_t>(x.length), -1, sizeof(uint32_t), 0, 0, x.words);
  if (!x.nonNegative) mpz_neg(out, out);
}

void FromMpz(const mpz_t v, F& out) {
  // The division rounds down and the 2 makes up for it: a 9-bit value needs 2 bytes and gets 9 / 8
  // + 2 = 3.
  std::vector<uint8_t> bytes(mpz_sizeinbase(v, 2) / 8 + 2);
  size_t count = 0;
  mpz_export(bytes.data(), &count, 1, 1, 0, 0, v);
  out.nonNegative = 1;
  F::FromBytes(bytes.data(), static_cast<int>(count), out);
  // GMP exports no bytes for zero, and FromBytes leaves length 0 for an empty input, so zero is
  // written explicitly.
  if (count == 0) F::SetZero(out);
  // The export drops the sign, so it is restored last, after the magnitude is in place.
  out.nonNegative = mpz_sgn(v) < 0 ? 0 : 1;
}

// Compares by value: extra high zero words or a sign flag on zero make no difference.
bool Same(const F& x, const mpz_t want) {
  mpz_t t;
  mpz_init(t);
  ToMpz(x, t);
  bool same = mpz_cmp(t, want) == 0;
  mpz_clear(t);
  return same;
}

TEST(FixedBigNum, FromBytes) {
  const uint8_t five[] = {1, 2, 3, 4, 5};
  F x;
  F::FromBytes(five, 5, x);
  EXPECT_EQ(x.length, 2);
  // Input is big-endian and words are filled from its end: 02 03 04 05 becomes word 0 and the
  // leftover 01 becomes word 1.
  EXPECT_EQ(x.words[0], 0x02030405u);
  EXPECT_EQ(x.words[1], 0x01u);
  const uint8_t padded[] = {0, 0, 0, 0, 0, 7};
  F::FromBytes(padded, 6, x);
  EXPECT_EQ(x.length, 1);
  EXPECT_EQ(x.words[0], 7u);
  // x still holds the 7 from the previous call, so this also checks that old words don't count
  // once the length is 0.
  F::FromBytes(five, 0, x);
  EXPECT_EQ(x.length, 0);
  EXPECT_EQ(F::IsZero(x), 1);
  EXPECT_EQ(F::BitLength(x), 0);
}

TEST(FixedBigNum, SignedAddAndSubtract) {
  struct Case {
    // The rows mix signs and sizes: 3 - 10 has to subtract the smaller magnitude from the larger
    // and flip the sign to reach -7.
    int64_t a, b, sum, difference;
  } cases[] = {{-3, -4, -7, 1}, {5, -5, 0, 10}, {3, 10, 13, -7}, {-10, 3, -7, -13}, {10, -3, 7, 13}};
  for (const Case& c : cases) {
    F a = Small(c.a), b = Small(c.b), out;
    ASSERT_EQ(F::Add(a, b, out), 0);
    EXPECT_EQ(Value(out), c.sum) << c.a << "+" << c.b;
    ASSERT_EQ(F::Subtract(a, b, out), 0);
    EXPECT_EQ(Value(out), c.difference) << c.a << "-" << c.b;
    // In place, into either operand.
    F a1 = a;
    ASSERT_EQ(F::Add(a1, b, a1), 0);
    EXPECT_EQ(Value(a1), c.sum);
    F b1 = b;
    // Here the output is the right-hand operand, so its words and sign must not be overwritten
    // before they have been used.
    ASSERT_EQ(F::Subtract(a, b1, b1), 0);
    EXPECT_EQ(Value(b1), c.difference);
    EXPECT_EQ(Value(a), c.a);  // operands keep their signs
    EXPECT_EQ(Value(b), c.b);
  }
  F a = Small(12345), z;
  F::Subtract(a, a, z);
  F fresh(0u);
  // Gives zero a negative sign flag: it must still equal an ordinary zero.
  z.nonNegative = 0;
  EXPECT_EQ(F::Equals(z, fresh), 1);
  EXPECT_EQ(F::IsZero(z), 1);
  F tooLong = Small(1);
  tooLong.length = 385;
  EXPECT_EQ(F::Add(tooLong, a, z), 20480);
}

TEST(FixedBigNum, AddWordCarries) {
  // The carry stops at the second word (5 becomes 6), but the third word still has to be copied to
  // the output.
  F x = Make({0xFFFFFFFF, 5, 7});
  F out;
  ASSERT_EQ(F::Add(x, 1u, out), 0);
  EXPECT_EQ(out.length, 3);
  EXPECT_EQ(out.words[0], 0u);
  EXPECT_EQ(out.words[1], 6u);
  EXPECT_EQ(out.words[2], 7u);
  // 2^64 - 1 plus 1 carries out of both words, so the number must grow to a third word while being
  // updated in place.
  F ones = Make({0xFFFFFFFF, 0xFFFFFFFF});
  ASSERT_EQ(F::Add(ones, 1u, ones), 0);
  EXPECT_EQ(ones.length, 3);
  EXPECT_EQ(ones.words[2], 1u);
}

TEST(FixedBigNum, ComparisonsMultiplyShifts) {
  EXPECT_EQ(F::IsGreater(Small(5), Small(5)), 0);
  EXPECT_EQ(F::IsGreater(Make({0, 1}), Make({0xFFFFFFFF})), 1);
  F out;
  ASSERT_EQ(F::Multiply(Small(-2), Small(-3), out), 0);
  EXPECT_EQ(Value(out), 6);
  ASSERT_EQ(F::Multiply(Small(-2), Small(3), out), 0);
  EXPECT_EQ(Value(out), -6);
  // A zero product has length 1 with a zero word, unlike the length 0 that empty bytes give.
  ASSERT_EQ(F::Multiply(Small(7), Small(0), out), 0);
  EXPECT_EQ(out.length, 1);
  EXPECT_EQ(out.words[0], 0u);
  F x = Make({1, 2, 3});
  // Shift by 0 is a case of its own: moving bits between words by 32 - 0 places would be undefined
  // for a 32-bit word.
  F::ShiftRight(x, 0);
  EXPECT_EQ(x.length, 3);
  F::ShiftRight(x, 96);
  EXPECT_EQ(F::IsZero(x), 1);
  F y = Make({0x80000000});
  F::ShiftLeftOne(y);
  EXPECT_EQ(y.length, 2);
  F::ShiftRightOne(y);
  EXPECT_EQ(y.length, 1);
  EXPECT_EQ(y.words[0], 0x80000000u);
}

TEST(FixedBigNum, ModAndInverse) {
  F out;
  EXPECT_EQ(F::Mod(Small(5), Small(0), out), 20481);
  // Mod works on the magnitude: -5 mod 7 gives 5 here, not the mathematical residue 2.
  ASSERT_EQ(F::Mod(Small(-5), Small(7), out), 0);
  EXPECT_EQ(Value(out), 5);
  ASSERT_EQ(F::Mod(Small(7), Small(7), out), 0);
  EXPECT_EQ(F::IsZero(out), 1);
  struct Case {
    // The coefficient c satisfies a * c = gcd (mod m) but need not be below m: 6287 - 4435 = 1852,
    // and 2263 * 1852 = 945 * 4435 + 1.
    int64_t a, m, gcd, c;
  } cases[] = {{3, 7, 1, 5}, {4, 8, 4, 1}, {2263, 4435, 1, 6287}};
  for (const Case& c : cases) {
    F gcd, coefficient;
    ASSERT_EQ(F::ModInverse(Small(c.a), Small(c.m), gcd, coefficient), 0);
    EXPECT_EQ(Value(gcd), c.gcd) << c.a << " mod " << c.m;
    EXPECT_EQ(Value(coefficient), c.c) << c.a << " mod " << c.m;
  }
  F gcd, coefficient;
  EXPECT_EQ(F::ModInverse(Small(0), Small(7), gcd, coefficient), 20481);
}

TEST(FixedBigNum, MontgomeryMultiplyKeepsModulusLength) {
  // m = 2^64 - 59 (two words); a * b * 2^-64 mod m.
  F m = Make({0xFFFFFFC5, 0xFFFFFFFF});
  uint32_t inv = 1;
  // Newton's iteration for the inverse of the low modulus word modulo 2^32. The word is odd, so 1
  // is right in the lowest bit, and each round doubles the correct bits: 2, 4, 8, 16, 32. The
  // multiply takes the negated inverse, hence 0u - inv.
  for (int i = 0; i < 5; ++i) inv *= 2 - m.words[0] * inv;
  F a = Make({0, 0});  // zero at the modulus's length
  F b = Make({5, 0});
  F out;
  ASSERT_EQ(F::MontgomeryMultiply(a, b, m, 0u - inv, 2, out), 0);
  // The result must keep the modulus's two words even when the high ones are zero.
  EXPECT_EQ(out.length, 2);
  EXPECT_EQ(F::IsZero(out), 1);
  // R mod m is 59, and (R mod m) * 1 * R^-1 = 1.
  F r = Make({59, 0});
  F one = Make({1, 0});
  ASSERT_EQ(F::MontgomeryMultiply(r, one, m, 0u - inv, 2, out), 0);
  EXPECT_EQ(out.length, 2);
  EXPECT_EQ(out.words[0], 1u);
  EXPECT_EQ(out.words[1], 0u);
}

TEST(FixedBigNum, ModPowOddAndEvenModuli) {
  // The 99 is a marker: a call that returns 0 without writing its output would be noticed.
  F out = Small(99);
  ASSERT_EQ(F::ModPow(Small(4), Small(13), Small(497), out), 0);
  EXPECT_EQ(Value(out), 445);
  ASSERT_EQ(F::ModPow(Small(12), Small(1), Small(7), out), 0);
  EXPECT_EQ(Value(out), 5);
  // An even modulus is computed, not skipped.
  out = Small(99);
  // 3^5 = 243 = 20 * 12 + 3, and below 7^3 = 343 = 21 * 16 + 7.
  ASSERT_EQ(F::ModPow(Small(3), Small(5), Small(12), out), 0);
  EXPECT_EQ(Value(out), 3);
  ASSERT_EQ(F::ModPow(Small(7), Small(3), Small(16), out), 0);
  EXPECT_EQ(Value(out), 7);
  ASSERT_EQ(F::ModPow(Small(3), Small(0), Small(5), out), 0);
  EXPECT_EQ(Value(out), 1);
  EXPECT_EQ(F::ModPow(Small(3), Small(2), Small(0), out), 20481);
}

// Random operands against GMP, up to the sizes the curve code uses and beyond.
TEST(FixedBigNum, AgainstGmp) {
  std::mt19937_64 rng(20240101);
  mpz_t a, b, m, want, want2;
  mpz_inits(a, b, m, want, want2, nullptr);
  auto random = [&](mpz_t out, int bits, bool sign) {
    std::vector<uint32_t> w(static_cast<size_t>((bits + 31) / 32));
    // About one word in five is all ones, which provokes long carry and borrow chains that plain
    // random words rarely produce.
    for (auto& x : w) x = rng() % 5 == 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(rng());
    // Word 0 is the most significant here. For 33 bits there are two words and the mask keeps 33 %
    // 32 = 1 bit of the first.
    if (!w.empty() && bits % 32) w[0] &= (1u << (bits % 32)) - 1;
    mpz_import(out, w.size(), 1, 4, 0, 0, w.data());
    if (sign && rng() % 2) mpz_neg(out, out);
  };
  auto fa = std::make_unique<F>(), fb = std::make_unique<F>(), fm = std::make_unique<F>();
  auto out = std::make_unique<F>(), out2 = std::make_unique<F>();
  for (int i = 0; i < 600; ++i) {
    int bits = 1 + static_cast<int>(rng() % (i < 500 ? 600 : 3000));
    random(a, bits, true);
    random(b, 1 + static_cast<int>(rng() % bits), true);
    FromMpz(a, *fa);
    FromMpz(b, *fb);
    ASSERT_EQ(F::Add(*fa, *fb, *out), 0);
    mpz_add(want, a, b);
    EXPECT_TRUE(Same(*out, want)) << "add " << i;
    ASSERT_EQ(F::Subtract(*fa, *fb, *out), 0);
    mpz_sub(want, a, b);
    EXPECT_TRUE(Same(*out, want)) << "subtract " << i;
    ASSERT_EQ(F::Multiply(*fa, *fb, *out), 0);
    mpz_mul(want, a, b);
    EXPECT_TRUE(Same(*out, want)) << "multiply " << i;
    if (mpz_sgn(b) == 0) continue;
    mpz_abs(m, b);
    FromMpz(m, *fm);
    ASSERT_EQ(F::Mod(*fa, *fm, *out), 0);
    // Matches Mod's use of the magnitude, so GMP is given the absolute value of a.
    mpz_abs(want2, a);
    mpz_mod(want, want2, m);
    EXPECT_TRUE(Same(*out, want)) << "mod " << i;
    if (i % 3 == 0 && mpz_cmp_ui(m, 1) > 0 && bits <= 600) {
      // ModInverse: c * a = gcd (mod m).
      mpz_abs(want2, a);
      // ModInverse refuses zero. This also skips the power check for the round.
      if (mpz_sgn(want2) == 0) continue;
      F absA = *fa;
      absA.nonNegative = 1;
      ASSERT_EQ(F::ModInverse(absA, *fm, *out, *out2), 0);
      mpz_gcd(want, want2, m);
      EXPECT_TRUE(Same(*out, want)) << "gcd " << i;
      mpz_t c;
      mpz_init(c);
      ToMpz(*out2, c);
      EXPECT_GE(mpz_sgn(c), 0);
      mpz_mul(c, c, want2);
      // want still holds the gcd, so c * |a| - gcd must be a multiple of m. The coefficient itself
      // is not compared, as it may differ from GMP's by multiples of m.
      mpz_sub(c, c, want);
      EXPECT_TRUE(mpz_divisible_p(c, m)) << "coefficient " << i;
      mpz_clear(c);
    }
    if (i % 4 == 0 && bits <= 1200) {
      // ModPow with an odd and with an even modulus.
      random(b, 1 + static_cast<int>(rng() % 300), false);
      FromMpz(b, *fb);
      if (mpz_sgn(b) == 0) continue;
      for (int parity = 0; parity < 2; ++parity) {
        // The same modulus is tried odd and then even, for example 13 and then 12. Values below 2
        // are skipped further down.
        if (parity == 0) {
          mpz_setbit(m, 0);
        } else {
          mpz_clrbit(m, 0);
        }
        if (mpz_cmp_ui(m, 2) < 0) continue;
        FromMpz(m, *fm);
        mpz_abs(want2, a);
        F absA = *fa;
        absA.nonNegative = 1;
        ASSERT_EQ(F::ModPow(absA, *fb, *fm, *out), 0) << i;
        mpz_powm(want, want2, b, m);
        EXPECT_TRUE(Same(*out, want)) << "modPow " << i << (parity ? " even" : " odd");
      }
    }
  }
  mpz_clears(a, b, m, want, want2, nullptr);
}

}  // namespace
}  // namespace velquor
