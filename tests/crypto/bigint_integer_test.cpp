/*
 * Checks signed big integer arithmetic against small tables of worked values, covering
 * conversions, division, inverses, powers, shifts, bit access, comparison and random numbers. A
 * value is a sign plus a magnitude in 32-bit words, most significant first, while the byte and bit
 * views behave as two's complement. Calls that can fail return a code, 0 for success, and write
 * through out-parameters, which several tests preload to see what a call leaves there. Two tests
 * hook the allocator through memory_test_seam and reset it before checking results.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "crypto/bigint/big_integer.h"
#include "foundation/core/memory.h"

namespace velquor {
namespace {

BigInteger I(int64_t v) { return BigInteger(v); }

std::string HexBytes(const BigInteger& x) {
  ByteString out;
  // Uses EXPECT because the ASSERT macros return without a value and do not compile in a function
  // that returns a string.
  EXPECT_EQ(x.ToBytes(out), 0);
  std::string s;
  char buf[3];
  for (int i = 0; i < out.Length(); ++i) {
    std::snprintf(buf, sizeof buf, "%02X", out.Bytes()[i]);
    s += buf;
  }
  return s;
}

std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> v;
  for (int b : list) v.push_back(static_cast<uint8_t>(b));
  return v;
}

TEST(BigInteger, SharedConstants) {
  EXPECT_EQ(BigInteger::Zero.sign, 0);
  EXPECT_EQ(BigInteger::Zero.length, 0);
  EXPECT_EQ(BigInteger::Zero.words, nullptr);
  EXPECT_TRUE(BigInteger::One.IsOne());
  EXPECT_TRUE(BigInteger::Zero.Equals(I(0)));
}

TEST(BigInteger, ToBytesTwosComplement) {
  // The expected bytes are the shortest two's complement form: 128 needs a leading 00, since 80
  // alone reads as -128, and zero still takes one byte.
  struct Case {
    int64_t value;
    const char* hex;
  } cases[] = {{0, "00"},   {127, "7F"}, {128, "0080"}, {255, "00FF"},
               {256, "0100"}, {-1, "FF"}, {-128, "80"}, {-129, "FF7F"},
               {-256, "FF00"}, {INT64_MIN, "8000000000000000"}, {4294967296LL, "0100000000"}};
  for (const Case& c : cases) EXPECT_EQ(HexBytes(I(c.value)), c.hex) << c.value;
}

TEST(BigInteger, ToBytesReportsExhaustedMemory) {
  BigInteger big = BigInteger::One.ShiftLeft(2000);  // 251 bytes: beyond the inline area
  ByteString out;
  // Armed only after big is built, so the failure falls inside ToBytes. Reset must come before the
  // retry, which has to succeed.
  memory_test_seam::FailAfter(0);
  int rc = big.ToBytes(out);
  memory_test_seam::Reset();
  EXPECT_EQ(rc, 200);
  EXPECT_EQ(out.Length(), 0);
  ASSERT_EQ(big.ToBytes(out), 0);
  EXPECT_EQ(out.Length(), 251);
}

TEST(BigInteger, FromBytes) {
  auto one = Bytes({0, 0, 1});
  BigInteger a(one.data(), 3, 1);
  EXPECT_EQ(a.length, 1);
  EXPECT_TRUE(a.IsOne());
  auto zeros = Bytes({0, 0, 0});
  EXPECT_TRUE(BigInteger(zeros.data(), 3, 1).Equals(BigInteger::Zero));
  EXPECT_TRUE(BigInteger(zeros.data(), 0, -1).Equals(I(0)));
  EXPECT_EQ(BigInteger(zeros.data(), 3, -1).sign, 0);

  // Without a sign argument the bytes are read as two's complement, so FF 00 is 0xFF00 - 0x10000 =
  // -256 and repeated FF bytes shrink to -1.
  struct Case {
    std::vector<uint8_t> bytes;
    int64_t value;
  } cases[] = {{Bytes({0xFF}), -1},       {Bytes({0x80}), -128}, {Bytes({0x00, 0x80}), 128},
               {Bytes({0xFF, 0x00}), -256}, {Bytes({0xFF, 0xFF, 0xFF}), -1}, {Bytes({0x00, 0x00}), 0}};
  for (const Case& c : cases) {
    BigInteger x(c.bytes.data(), static_cast<int>(c.bytes.size()));
    EXPECT_TRUE(x.Equals(I(c.value))) << c.value;
  }
}

TEST(BigInteger, FromInt64) {
  // The magnitude 2^63 does not fit in int64_t, so plain negation of the argument would overflow.
  BigInteger m(INT64_MIN);
  EXPECT_EQ(m.sign, -1);
  ASSERT_EQ(m.length, 2);
  EXPECT_EQ(m.words[0], 0x80000000u);
  EXPECT_EQ(m.words[1], 0u);
  EXPECT_EQ(I(0xFFFFFFFFLL).length, 1);
  EXPECT_EQ(I(-0x100000000LL).length, 2);
}

TEST(BigInteger, MagnitudeFromBytesReplacesInPlace) {
  BigInteger x(12345);
  auto bytes = Bytes({0x00, 0x01, 0x02, 0x03, 0x04, 0x05});
  // Receives just the word array and its length, so the sign has to be set afterwards.
  BigInteger::MagnitudeFromBytes(x.words, x.length, bytes.data(), 6);
  x.sign = x.length != 0 ? 1 : 0;
  ASSERT_EQ(x.length, 2);
  EXPECT_EQ(x.words[0], 0x01u);
  EXPECT_EQ(x.words[1], 0x02030405u);
}

TEST(BigInteger, DivisionTruncatesTowardZero) {
  // The remainder takes the dividend's sign, which keeps a = q * b + r: for -7 / 2 that is -3 * 2
  // - 1.
  struct Case {
    int64_t a, b, q, r;
  } cases[] = {{-7, 2, -3, -1}, {7, -2, -3, 1}, {-7, -2, 3, -1}, {7, 2, 3, 1}, {0, 5, 0, 0}};
  for (const Case& c : cases) {
    BigInteger q, r;
    ASSERT_EQ(I(c.a).DivideAndRemainder(I(c.b), q, r), 0);
    EXPECT_TRUE(q.Equals(I(c.q))) << c.a << "/" << c.b;
    EXPECT_TRUE(r.Equals(I(c.r))) << c.a << "%" << c.b;
  }
}

TEST(BigInteger, DivisionByZeroIsAnError) {
  // Both start at 9 so that the checks show a refused division clearing its outputs.
  BigInteger q(9), r(9);
  EXPECT_EQ(I(42).DivideAndRemainder(BigInteger::Zero, q, r), 2001);
  EXPECT_TRUE(q.IsZero());
  EXPECT_TRUE(r.IsZero());
  EXPECT_EQ(I(42).Divide(I(0), q), 2001);
  EXPECT_EQ(I(42).Remainder(I(0), r), 2001);
}

TEST(BigInteger, ModAndInverse) {
  BigInteger out;
  // Mod lands in 0..m-1, so -7 mod 2 is 1 although the truncated remainder is -1.
  ASSERT_EQ(I(-7).Mod(I(2), out), 0);
  EXPECT_TRUE(out.IsOne());
  for (int64_t bad : {0, -5}) {
    out = I(3);
    EXPECT_EQ(I(10).Mod(I(bad), out), 2003);
    EXPECT_TRUE(out.IsZero());
    out = I(3);
    EXPECT_EQ(I(10).ModInverse(I(bad), out), 2003);
    EXPECT_TRUE(out.IsZero());
  }
  // Negative operands count by their residue: -3 is 4 mod 7, and 4 * 2 = 8 = 1. Modulus 1 succeeds
  // with 0, while a shared factor, as in 2 mod 4, gives 2002 and a zeroed output.
  struct Case {
    int64_t a, m;
    int rc;
    int64_t inverse;
  } cases[] = {{3, 7, 0, 5}, {123, 1, 0, 0}, {2, 4, 2002, 0}, {0, 7, 2002, 0},
               {-3, 7, 0, 2}, {3, 10, 0, 7}, {7, 16, 0, 7}, {8, 7, 0, 1}, {5, 12, 0, 5}};
  for (const Case& c : cases) {
    out = I(99);
    EXPECT_EQ(I(c.a).ModInverse(I(c.m), out), c.rc) << c.a << " mod " << c.m;
    EXPECT_TRUE(out.Equals(I(c.inverse))) << c.a << " mod " << c.m;
  }
  // The out-parameter may be the operand itself.
  BigInteger x(10);
  ASSERT_EQ(x.Mod(I(7), x), 0);
  EXPECT_TRUE(x.Equals(I(3)));
}

TEST(BigInteger, Pow) {
  // 0^0 counts as 1, and a negative exponent is refused with 2004 and a zero result.
  struct Case {
    int64_t base;
    int exponent;
    int rc;
    int64_t result;
  } cases[] = {{0, 0, 0, 1}, {0, 5, 0, 0}, {-2, 3, 0, -8}, {-2, 4, 0, 16}, {7, 1, 0, 7}, {2, -1, 2004, 0}};
  for (const Case& c : cases) {
    BigInteger out(7);
    EXPECT_EQ(I(c.base).Pow(c.exponent, out), c.rc);
    EXPECT_TRUE(out.Equals(I(c.result))) << c.base << "^" << c.exponent;
  }
  BigInteger big;
  ASSERT_EQ(I(3).Pow(40, big), 0);
  EXPECT_EQ(HexBytes(big), "00A8B8B452291FE821");  // 3^40 = 12157665459056928801
}

TEST(BigInteger, Shifts) {
  // Right shifts round toward minus infinity, so -5 >> 1 is -3 and a negative value shifted far
  // enough ends at -1, not 0. A negative count shifts the other way, which lets one table serve
  // both directions.
  struct Case {
    int64_t value;
    int n;
    int64_t right;
  } cases[] = {{-5, 1, -3}, {-4, 1, -2}, {5, 40, 0}, {-5, 40, -1}, {-(4294967296LL + 1), 32, -2},
               {-4294967296LL, 32, -1}, {7, 0, 7}, {0, 3, 0}};
  for (const Case& c : cases) {
    EXPECT_TRUE(I(c.value).ShiftRight(c.n).Equals(I(c.right))) << c.value << ">>" << c.n;
    EXPECT_TRUE(I(c.value).ShiftLeft(-c.n).Equals(I(c.right))) << c.value << "<<-" << c.n;
  }
  EXPECT_TRUE(I(-3).ShiftLeft(33).Equals(I(-3LL << 33)));
  EXPECT_TRUE(I(5).ShiftRight(-2).Equals(I(20)));
}

TEST(BigInteger, BitsOfTheTwosComplementForm) {
  // The bit length leaves out the sign bit: -128 is 1000 0000, so 7, and -1 needs none. Zero has
  // no set bit, reported as -1.
  struct Case {
    int64_t value;
    int bitLength;
    int lowest;
  } cases[] = {{0, 0, -1}, {255, 8, 0}, {256, 9, 8}, {-128, 7, 7}, {-129, 8, 0}, {-1, 0, 0},
               {-4294967296LL, 32, 32}};
  for (const Case& c : cases) {
    EXPECT_EQ(I(c.value).BitLength(), c.bitLength) << c.value;
    EXPECT_EQ(I(c.value).LowestSetBit(), c.lowest) << c.value;
  }
  BigInteger m(-4294967296LL);  // ...FFFF 00000000
  // GetWord counts from the least significant word, opposite to the words array. Past the top it
  // repeats the sign, and a negative index reads as 0.
  EXPECT_EQ(m.GetWord(0), 0u);
  EXPECT_EQ(m.GetWord(1), 0xFFFFFFFFu);
  EXPECT_EQ(m.GetWord(5), 0xFFFFFFFFu);
  EXPECT_EQ(m.GetWord(-1), 0u);
  BigInteger n(-0x123456789LL);
  EXPECT_EQ(n.GetWord(0), static_cast<uint32_t>(-0x123456789LL));
  // The low word is nonzero here, so negation carries nothing into this one: ~1 = FFFFFFFE. In m
  // the low word is zero and the carry makes it FFFFFFFF.
  EXPECT_EQ(n.GetWord(1), static_cast<uint32_t>((-0x123456789LL) >> 32));
  EXPECT_TRUE(n.TestBit(200));
  EXPECT_FALSE(I(5).TestBit(1));
  EXPECT_TRUE(I(5).TestBit(2));
}

TEST(BigInteger, FromText) {
  // A constructor has no return code, so bad input shows up as zero, such as a digit outside the
  // radix (12a in base 10) or a radix of 1 or 36. In base 32, vv is 31 * 32 + 31 = 1023.
  struct Case {
    const char* text;
    int radix;
    int sign;
    int64_t value;
  } cases[] = {{"00ff", 16, 1, 255},  {"FF", 16, 1, 255},  {"2", 10, 1, 2},    {"zz", 36, 1, 0},
               {"0000", 10, 1, 0},    {"101", 2, -1, -5},  {"vv", 32, 1, 1023}, {"12a", 10, 1, 0},
               {"9223372036854775807", 10, 1, INT64_MAX}, {"1", 1, 1, 0}, {"", 10, 1, 0}};
  for (const Case& c : cases) {
    BigInteger x(c.text, static_cast<int>(std::strlen(c.text)), c.radix, c.sign);
    EXPECT_TRUE(x.Equals(I(c.value))) << c.text << " radix " << c.radix;
  }
  const char* longText = "340282366920938463463374607431768211457";  // 2^128 + 1
  BigInteger big(longText, static_cast<int>(std::strlen(longText)), 10, 1);
  EXPECT_EQ(HexBytes(big), "0100000000000000000000000000000001");
}

TEST(BigInteger, Comparisons) {
  // The value is 1 behind a leading zero word, yet it must rank above FFFFFFFF: the longer array
  // wins, so callers have to strip leading zeros first.
  uint32_t two[2] = {0, 1};
  uint32_t one[1] = {0xFFFFFFFF};
  EXPECT_EQ(BigInteger::CompareMagnitudes(two, 2, one, 1), 1);
  EXPECT_EQ(BigInteger::CompareMagnitudes(nullptr, 0, one, 1), -1);
  EXPECT_EQ(BigInteger::CompareMagnitudes(nullptr, 0, nullptr, 0), 0);
  EXPECT_EQ(I(-5).CompareTo(I(-3)), -1);
  EXPECT_EQ(I(-5).CompareTo(I(3)), -1);
  EXPECT_EQ(I(5).CompareTo(I(3)), 1);
  EXPECT_EQ(I(0).CompareTo(I(0)), 0);
  BigInteger x(77);
  EXPECT_EQ(x.Equals(x), 1);
  EXPECT_EQ(I(5).Subtract(I(5)).sign, 0);
  EXPECT_EQ(I(5).Multiply(I(0)).length, 0);
}

TEST(BigInteger, RandomBits) {
  RandomSource random;
  // The sizes sit around the 32-bit word boundaries. BitLength must match exactly, so the top bit
  // has to be set in each number drawn.
  for (int bits : {1, 2, 31, 32, 33, 64, 65, 1000}) {
    BigInteger x;
    BigInteger::RandomBits(x, bits, random);
    EXPECT_EQ(x.sign, 1);
    EXPECT_EQ(x.BitLength(), bits);
  }
  BigInteger bound(1000);
  for (int i = 0; i < 200; ++i) {
    BigInteger x;
    BigInteger::RandomBelow(x, bound, random);
    EXPECT_GE(x.CompareTo(I(0)), 0);
    EXPECT_LT(x.CompareTo(bound), 0);
  }
}

// Values may be key material: every word array is zeroed before release.
TEST(BigInteger, ReleasedWordsAreWiped) {
  struct Seen {
    int blocks = 0;
    int dirty = 0;
  } seen;
  // The observer keeps a pointer to seen, which must therefore stay alive until Reset.
  memory_test_seam::SetFreeObserver(
      [](const void* block, std::size_t size, void* context) {
        auto* s = static_cast<Seen*>(context);
        ++s->blocks;
        const auto* p = static_cast<const uint8_t*>(block);
        for (std::size_t i = 0; i < size; ++i) {
          if (p[i] != 0) {
            ++s->dirty;
            break;
          }
        }
      },
      &seen);
  {
    // This inner block closes before Reset, so the destructors of these numbers run while frees
    // are still being watched.
    RandomSource random;
    BigInteger a, m;
    BigInteger::RandomBits(a, 1000, random);
    BigInteger::RandomBits(m, 999, random);
    m = m.Add(m.IsOdd() ? BigInteger::Zero : BigInteger::One);
    BigInteger q, r, p;
    a.Square().DivideAndRemainder(m, q, r);
    a.ModPow(q, m, p);
  }
  memory_test_seam::Reset();
  // Guards against an empty pass: with no blocks observed, dirty would be 0 as well.
  EXPECT_GT(seen.blocks, 10);
  EXPECT_EQ(seen.dirty, 0);
}

}  // namespace
}  // namespace velquor
