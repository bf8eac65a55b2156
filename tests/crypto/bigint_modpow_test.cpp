/*
 * Checks ModPow against hand-worked values, against the simpler ModPowBinary and against a
 * published RSA key. Random operands go through both routines, which must agree, so no expected
 * numbers need storing for large sizes. The cases aim at the points where the method changes:
 * exponent lengths around window thresholds, even moduli, negative exponents and the exponent
 * 65537. The key test loads its numbers from a data file and ties inversion, multiplication and
 * exponentiation together in one round trip.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <string>

#include "crypto/bigint/big_integer.h"

namespace velquor {
namespace {

BigInteger I(int64_t v) { return BigInteger(v); }

// For failing cases result is still checked, as the value the output must hold next to the error
// code.
struct PowCase {
  int64_t base, exponent, modulus;
  int rc;
  int64_t result;
};

TEST(ModPow, SmallValues) {
  // A negative exponent inverts the base first: for (-3)^-3 mod 10, -3 is 7, its inverse is 3, and
  // 3^3 = 27 = 7. Modulus 1 gives 0 even for exponent 0.
  const PowCase cases[] = {
      {4, 13, 497, 0, 445}, {3, 0, 1, 0, 0},   {3, 0, 5, 0, 1},   {0, 5, 7, 0, 0},   {-1, 4, 5, 0, 1},
      {-1, 3, 5, 0, 4},     {-2, 3, 5, 0, 2},  {3, -1, 7, 0, 5},  {2, -1, 4, 2002, 0}, {3, 5, 12, 0, 3},
      {7, 3, 16, 0, 7},     {5, 3, 10, 0, 5},  {1, 9, 1, 0, 0},   {5, 1, 7, 0, 5},   {12, 1, 7, 0, 5},
      {2, 10, 1024, 0, 0},  {3, -2, 8, 0, 1},  {6, 2, 4, 0, 0},   {-3, -3, 10, 0, 7},
  };
  for (const PowCase& c : cases) {
    BigInteger out(99);
    EXPECT_EQ(I(c.base).ModPow(I(c.exponent), I(c.modulus), out), c.rc)
        << c.base << "^" << c.exponent << " mod " << c.modulus;
    EXPECT_TRUE(out.Equals(I(c.result))) << c.base << "^" << c.exponent << " mod " << c.modulus;
  }
}

TEST(ModPow, BadModulus) {
  for (int64_t m : {0, -7}) {
    // The two routines refuse alike but leave different outputs: ModPow keeps the 42, ModPowBinary
    // has already set 1. Callers must look at the code before using the value.
    BigInteger out(42);
    EXPECT_EQ(I(3).ModPow(I(2), I(m), out), 2003);
    EXPECT_TRUE(out.Equals(I(42)));  // untouched
    EXPECT_EQ(I(3).ModPowBinary(I(2), I(m), out), 2003);
    EXPECT_TRUE(out.IsOne());
  }
}

// A negative exponent is the inverse power, or 2002 when there is none.
TEST(ModPowBinary, NegativeExponentIsTheInversePower) {
  // 3^-2 mod 7 is 5^2 = 25 = 4, as 5 is the inverse of 3. 6 and 9 share the factor 3, hence 2002
  // and a zero result.
  const PowCase cases[] = {
      {4, 13, 497, 0, 445}, {3, -1, 7, 0, 5}, {3, -2, 7, 0, 4}, {2, -1, 4, 2002, 0},
      {-2, 3, 5, 0, 2},     {3, 0, 1, 0, 0},  {3, 0, 5, 0, 1},  {6, -3, 9, 2002, 0},
  };
  for (const PowCase& c : cases) {
    BigInteger out(99);
    EXPECT_EQ(I(c.base).ModPowBinary(I(c.exponent), I(c.modulus), out), c.rc)
        << c.base << "^" << c.exponent << " mod " << c.modulus;
    EXPECT_TRUE(out.Equals(I(c.result))) << c.base << "^" << c.exponent << " mod " << c.modulus;
  }
}

// Exponents on both sides of every window-size threshold, and 65537 (which
// takes no table), agree with plain square-and-multiply.
TEST(ModPow, WindowThresholdsAgreeWithBinary) {
  RandomSource random;
  BigInteger modulus;
  BigInteger::RandomBits(modulus, 2048, random);
  // Adding one to an even number only sets its lowest bit, so the modulus becomes odd and stays
  // 2048 bits long.
  if (!modulus.IsOdd()) modulus = modulus.Add(BigInteger::One);
  BigInteger base;
  BigInteger::RandomBits(base, 2000, random);
  for (int bits : {1, 2, 7, 8, 25, 26, 81, 82, 241, 242, 673, 674}) {
    BigInteger e;
    // RandomBits sets the top bit, so each exponent has exactly the length under test and cannot
    // slip below the threshold.
    BigInteger::RandomBits(e, bits, random);
    BigInteger fast, slow;
    ASSERT_EQ(base.ModPow(e, modulus, fast), 0);
    ASSERT_EQ(base.ModPowBinary(e, modulus, slow), 0);
    EXPECT_TRUE(fast.Equals(slow)) << bits << "-bit exponent";
  }
  BigInteger f4(65537);
  BigInteger fast, slow;
  ASSERT_EQ(base.ModPow(f4, modulus, fast), 0);
  ASSERT_EQ(base.ModPowBinary(f4, modulus, slow), 0);
  EXPECT_TRUE(fast.Equals(slow));
  // 65537 + 2^17 has the same bit length but goes through the windowed path.
  BigInteger other(65537 + (1 << 17));
  ASSERT_EQ(base.ModPow(other, modulus, fast), 0);
  ASSERT_EQ(base.ModPowBinary(other, modulus, slow), 0);
  EXPECT_TRUE(fast.Equals(slow));
}

// An even modulus with a large odd part and a large power of two.
TEST(ModPow, EvenModulusCombinesBothParts) {
  RandomSource random;
  BigInteger odd;
  BigInteger::RandomBits(odd, 300, random);
  if (!odd.IsOdd()) odd = odd.Add(BigInteger::One);
  // The shifts sit around the 32-bit word boundary, with 100 spanning several words. As odd has no
  // factor of two, the modulus holds exactly 2^p.
  for (int p : {1, 31, 32, 33, 100}) {
    BigInteger modulus = odd.ShiftLeft(p);
    BigInteger base;
    BigInteger::RandomBits(base, 500, random);
    BigInteger e;
    BigInteger::RandomBits(e, 150, random);
    BigInteger fast, slow;
    ASSERT_EQ(base.ModPow(e, modulus, fast), 0);
    ASSERT_EQ(base.ModPowBinary(e, modulus, slow), 0);
    EXPECT_TRUE(fast.Equals(slow)) << "2^" << p;
    ASSERT_EQ(base.Negate().ModPow(e, modulus, fast), 0);
    ASSERT_EQ(base.Negate().ModPowBinary(e, modulus, slow), 0);
    EXPECT_TRUE(fast.Equals(slow)) << "negative base, 2^" << p;
  }
  // A pure power of two.
  BigInteger out;
  // With a modulus of 2^40 the odd part is 1, so the power-of-two side has to supply the whole
  // result.
  ASSERT_EQ(I(3).ModPow(I(1000), I(1LL << 40), out), 0);
  BigInteger slow;
  ASSERT_EQ(I(3).ModPowBinary(I(1000), I(1LL << 40), slow), 0);
  EXPECT_TRUE(out.Equals(slow));
}

// A published RSA key: the private parts agree with each other under
// Multiply, Mod, ModInverse and ModPow, and a message survives a round trip.
TEST(ModPow, PublishedRsaKey) {
  std::map<std::string, BigInteger> v;
  std::ifstream in(std::string(VELQUOR_TEST_DATA) + "/bigint/wycheproof_numbers.txt");
  std::string name, hex;
  // The file holds pairs of a name and a hex number. A name starting with # marks a comment, whose
  // remaining text is read into hex and dropped.
  while (in >> name) {
    if (name[0] == '#') {
      std::getline(in, hex);
      continue;
    }
    in >> hex;
    v.emplace(name, BigInteger(hex.data(), static_cast<int>(hex.size()), 16, 1));
  }
  // The [] lookup inserts an entry for an unknown name, and std::map keeps earlier references
  // valid when it does.
  const BigInteger& n = v["rsa2048_modulus"];
  const BigInteger& e = v["rsa2048_publicExponent"];
  const BigInteger& d = v["rsa2048_privateExponent"];
  const BigInteger& p = v["rsa2048_prime1"];
  const BigInteger& q = v["rsa2048_prime2"];
  // Stops here if the key did not load, before the checks that depend on it.
  ASSERT_EQ(n.BitLength(), 2048);
  EXPECT_TRUE(p.Multiply(q).Equals(n));
  BigInteger t;
  // The stored CRT exponents are d reduced modulo p - 1 and q - 1, and the coefficient is the
  // inverse of q modulo p.
  ASSERT_EQ(d.Mod(p.Subtract(BigInteger::One), t), 0);
  EXPECT_TRUE(t.Equals(v["rsa2048_exponent1"]));
  ASSERT_EQ(d.Mod(q.Subtract(BigInteger::One), t), 0);
  EXPECT_TRUE(t.Equals(v["rsa2048_exponent2"]));
  ASSERT_EQ(q.ModInverse(p, t), 0);
  EXPECT_TRUE(t.Equals(v["rsa2048_coefficient"]));

  RandomSource random;
  BigInteger message;
  // 2000 bits keep the message below the 2048-bit modulus. A larger one would come back reduced
  // modulo n and fail the comparison.
  BigInteger::RandomBits(message, 2000, random);
  BigInteger cipher, plain, binary;
  ASSERT_EQ(message.ModPow(e, n, cipher), 0);
  ASSERT_EQ(message.ModPowBinary(e, n, binary), 0);
  EXPECT_TRUE(cipher.Equals(binary));
  ASSERT_EQ(cipher.ModPow(d, n, plain), 0);
  EXPECT_TRUE(plain.Equals(message));
  // The inverse of e modulo the key's lambda-or-phi gives an exponent that
  // decrypts as well.
  BigInteger phi = p.Subtract(BigInteger::One).Multiply(q.Subtract(BigInteger::One));
  BigInteger d2;
  // phi is a product of two even numbers, so this inversion also runs with a large even modulus.
  ASSERT_EQ(e.ModInverse(phi, d2), 0);
  ASSERT_EQ(cipher.ModPow(d2, n, plain), 0);
  EXPECT_TRUE(plain.Equals(message));
}

}  // namespace
}  // namespace velquor
