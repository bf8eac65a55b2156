/*
 * Checks the unsigned magnitude arithmetic, and its signed accumulator variant, on values small
 * enough to verify by hand plus long divisions picked for their rare correction steps. Numbers are
 * built from 32-bit words, most significant first, worked on in place or through out-parameters,
 * and read back as plain vectors for comparison. Zero reads back as an empty vector, so results
 * must carry no leading zero words. Failing calls return 2001 for a zero divisor and 2002 for a
 * missing inverse.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "crypto/bigint/big_magnitude.h"

namespace velquor {
namespace {

BigMagnitude Mag(std::vector<uint32_t> words) {
  BigMagnitude m(words.data(), static_cast<int>(words.size()));
  m.Normalize();
  return m;
}

// The number occupies only length words starting at offset, so reading from the start of the
// buffer could pick up words that are not part of it.
std::vector<uint32_t> Words(const BigMagnitude& m) {
  return std::vector<uint32_t>(m.words + m.offset, m.words + m.offset + m.length);
}

TEST(BigMagnitude, SubtractReturnsSignAndLeavesDifference) {
  // Subtract leaves the absolute difference in the left operand and returns the sign separately: 3
  // - 5 gives -1 and {2}.
  struct Case {
    uint32_t a, b;
    int sign;
    std::vector<uint32_t> result;
  } cases[] = {{5, 5, 0, {}}, {3, 5, -1, {2}}, {5, 3, 1, {2}}};
  for (const Case& c : cases) {
    BigMagnitude a(c.a);
    EXPECT_EQ(a.Subtract(BigMagnitude(c.b)), c.sign) << c.a << " - " << c.b;
    EXPECT_EQ(Words(a), c.result);
    if (c.result.empty()) {
      // A zero result must also move the offset back to the start of the buffer.
      EXPECT_EQ(a.offset, 0);
    }
  }
}

TEST(BigMagnitude, AddCarriesIntoANewWord) {
  // 2^64 - 1 plus 1 is 2^64, which needs a third word.
  BigMagnitude a = Mag({0xFFFFFFFF, 0xFFFFFFFF});
  a.Add(BigMagnitude(1u));
  EXPECT_EQ(Words(a), (std::vector<uint32_t>{1, 0, 0}));
}

TEST(BigMagnitude, DivideSmallCases) {
  struct Case {
    uint32_t dividend, divisor, q, r;
  } cases[] = {{0, 7, 0, 0}, {6, 7, 0, 6}, {7, 7, 1, 0}, {100, 7, 14, 2}};
  for (const Case& c : cases) {
    BigMagnitude q, r;
    ASSERT_EQ(BigMagnitude(c.dividend).Divide(BigMagnitude(c.divisor), q, r), 0);
    EXPECT_EQ(Words(q), c.q ? std::vector<uint32_t>{c.q} : std::vector<uint32_t>{}) << c.dividend;
    EXPECT_EQ(Words(r), c.r ? std::vector<uint32_t>{c.r} : std::vector<uint32_t>{}) << c.dividend;
  }
}

TEST(BigMagnitude, DivideByZeroRefusesAndLeavesOutputs) {
  // Unlike the BigInteger division, which zeroes its outputs on a zero divisor, this one must
  // leave them as they were.
  BigMagnitude q(11u), r(13u);
  EXPECT_EQ(BigMagnitude(42u).Divide(BigMagnitude(), q, r), 2001);
  EXPECT_EQ(Words(q), std::vector<uint32_t>{11});
  EXPECT_EQ(Words(r), std::vector<uint32_t>{13});
}

// Long-division cases whose quotient estimate needs the add-back step or
// both corrections, and a divisor whose top bit is clear (normalizing shift).
TEST(BigMagnitude, LongDivisionCorrections) {
  // Each row satisfies u = q * v + r with r < v. For {80000000, 0, 3} / {20000000, 1}, v times {4,
  // 0} is {80000000, 4, 0}, just above u, so q is one less, {3, FFFFFFFF}, and r is {1FFFFFFC, 4}.
  struct Case {
    std::vector<uint32_t> u, v, q, r;
  } cases[] = {
      // Two corrections of the estimate.
      {{0xFFFFFFFF, 0x8000, 0x1}, {0x80000000, 0xFFFFFFFF}, {0x1, 0xFFFFFFFA}, {0x8007, 0xFFFFFFFB}},
      // The estimate is one too large after the corrections: add back.
      {{0x7FFFFFFF, 0x80000000, 0x1, 0x7FFFFFFF}, {0x8000, 0x80000000, 0x8000}, {0xFFFE, 0xFFFFFFFF},
       {0x8000, 0x8001, 0x80007FFF}},
      // A divisor whose first word has its top bit clear.
      {{0x80000000, 0, 3}, {0x20000000, 1}, {3, 0xFFFFFFFF}, {0x1FFFFFFC, 4}},
      {{0x7FFFFFFF, 0x80000000, 0, 0}, {0x80000000, 0, 1}, {0xFFFFFFFE}, {0x7FFFFFFF, 0xFFFFFFFF, 2}},
      // The same two cases for divisors of three words or more, which divide
      // with 64-bit digits.
      {{0x8000, 0x7FFF, 0x7FFFFFFF, 0x80000000, 0x7FFFFFFF, 0x8000, 0x8000, 0xFFFFFFFE},
       {0x8000, 0x80000000, 0xFFFFFFFE},
       {0xFFFF0001, 0xFFFB0006, 0xFFF8000D, 0xFFED000E, 0xFFEF0018},
       {0xFFEB8006, 0xFFDE002E}},
      {{0x7FFFFFFF, 0x7FFFFFFF, 0x8000, 0x1, 0x8000, 0x0, 0x8000, 0xFFFFFFFE},
       {0x7FFFFFFF, 0xFFFFFFFF, 0x7FFF, 0x8000, 0x7FFFFFFF, 0x1, 0x0},
       {0xFFFFFFFE},
       {0x7FFFFFFF, 0xFFFFFFFF, 0x7FFE, 0x80018001, 0xFFFFFFFD, 0x8002, 0xFFFFFFFE}},
  };
  for (const Case& c : cases) {
    BigMagnitude q, r;
    ASSERT_EQ(Mag(c.u).Divide(Mag(c.v), q, r), 0);
    EXPECT_EQ(Words(q), c.q);
    EXPECT_EQ(Words(r), c.r);
  }
}

TEST(BigMagnitude, DivideOneWord) {
  BigMagnitude value = Mag({1, 5});  // 2^32 + 5
  BigMagnitude q;
  // Returns the remainder and writes the quotient: 3 * 0x55555557 = 2^32 + 5 exactly. The dividend
  // must survive, since the next call divides it again.
  EXPECT_EQ(value.DivideOneWord(3, q), 0u);
  EXPECT_EQ(Words(q), std::vector<uint32_t>{0x55555557});
  EXPECT_EQ(value.DivideOneWord(7, q), 2u);
  EXPECT_EQ(Words(q), std::vector<uint32_t>{0x24924925});
}

TEST(BigMagnitude, Inverses) {
  BigMagnitude out;
  // 3 * 5 = 15 = 1 mod 7, whereas 7 and 21 share the factor 7 and have no inverse.
  EXPECT_EQ(BigMagnitude(3u).ModInverse(BigMagnitude(7u), out), 0);
  EXPECT_EQ(Words(out), std::vector<uint32_t>{5});
  EXPECT_EQ(BigMagnitude(7u).ModInverse(BigMagnitude(21u), out), 2002);

  // The first argument is the exponent k of the modulus 2^k: 3 * 11 = 33 = 1 mod 16. An even
  // number such as 4 has no inverse for such a modulus.
  EXPECT_EQ(BigMagnitude(3u).ModInversePowerOfTwo(4, out), 0);
  EXPECT_EQ(Words(out), std::vector<uint32_t>{11});
  EXPECT_EQ(BigMagnitude(3u).ModInversePowerOfTwo(64, out), 0);
  EXPECT_EQ(Words(out), (std::vector<uint32_t>{0xAAAAAAAA, 0xAAAAAAAB}));
  EXPECT_EQ(BigMagnitude(4u).ModInversePowerOfTwo(8, out), 2002);
  // Above 64 bits the extended Euclidean algorithm takes over: 3 * x = 1 mod 2^96.
  EXPECT_EQ(BigMagnitude(3u).ModInversePowerOfTwo(96, out), 0);
  EXPECT_EQ(Words(out), (std::vector<uint32_t>{0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAB}));

  // The modulus may be even here as long as no factor is shared: 3 * 7 = 21 = 1 mod 10.
  EXPECT_EQ(BigMagnitude(3u).GeneralModInverse(BigMagnitude(10u), out), 0);
  EXPECT_EQ(Words(out), std::vector<uint32_t>{7});
  EXPECT_EQ(BigMagnitude(4u).GeneralModInverse(BigMagnitude(10u), out), 2002);
  EXPECT_EQ(BigMagnitude(0u).ModInverse(BigMagnitude(7u), out), 2002);
}

// Both moduli are odd, which the operation depends on, because 2 has no inverse modulo an even
// number.
TEST(BigMagnitude, FixupRemovesPowersOfTwo) {
  // 2^3 = 1 mod 7, so 2^-5 = 2^1 = 2.
  EXPECT_EQ(Words(BigMagnitude::InversePowerOfTwo(BigMagnitude(7u), 5)), std::vector<uint32_t>{2});
  // 3 * 2^-40 mod 11: 2^10 = 1 mod 11, so it is 3.
  EXPECT_EQ(Words(BigMagnitude::Fixup(BigMagnitude(3u), BigMagnitude(11u), 40)), std::vector<uint32_t>{3});
}

TEST(BigMagnitude, ShiftsAndLowestSetBit) {
  BigMagnitude a(1u);
  // 65 is two whole words plus one bit, so both the word move and the bit shift run.
  a.ShiftLeft(65);
  EXPECT_EQ(Words(a), (std::vector<uint32_t>{2, 0, 0}));
  EXPECT_EQ(a.LowestSetBit(), 65);
  a.ShiftRight(64);
  EXPECT_EQ(Words(a), std::vector<uint32_t>{2});
  a.ShiftRight(2);
  EXPECT_TRUE(a.IsZero());
  EXPECT_EQ(a.LowestSetBit(), -1);
}

TEST(BigMagnitude, SignedArithmeticCrossesZero) {
  SignedBigMagnitude c(3u);
  SignedBigMagnitude d(5u);
  // The magnitude subtraction yields 2 and the sign flips, because the subtrahend is larger.
  c.SignedSubtract(d);  // -2
  EXPECT_EQ(c.sign, -1);
  EXPECT_EQ(Words(c), std::vector<uint32_t>{2});
  SignedBigMagnitude two(2u);
  c.SignedAdd(two);  // 0
  EXPECT_TRUE(c.IsZero());
  c.SignedAdd(d);  // a zero accumulator takes the addend with its sign
  EXPECT_EQ(c.sign, 1);
  EXPECT_EQ(Words(c), std::vector<uint32_t>{5});
  // A plain magnitude has no sign and is added as a non-negative number.
  c.SignedAdd(BigMagnitude(1u));
  EXPECT_EQ(Words(c), std::vector<uint32_t>{6});
}

}  // namespace
}  // namespace velquor
