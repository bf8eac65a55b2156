// The constant-time exponentiation against the windowed ModPow (itself
// checked against GMP) over random sizes, window-size boundaries and edge
// operands, on each kernel the processor has, and its refusals.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "crypto/bigint/big_integer.h"
#include "foundation/core/cpu_features.h"

namespace velquor {
namespace {

BigInteger RandomNumber(std::mt19937& rng, int bytes, bool odd, bool topBit = true) {
  std::vector<uint8_t> b(static_cast<size_t>(bytes));
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  if (topBit && !b.empty()) b[0] |= 0x80;
  if (odd && !b.empty()) b.back() |= 1;
  return BigInteger(b.data(), bytes, 1);
}

TEST(ModPowSecret, SameAsModPowOverSizes) {
  std::mt19937 rng(29);
  for (int bytes : {1, 8, 9, 16, 63, 64, 65, 128, 256, 384}) {
    for (int trial = 0; trial < (bytes >= 256 ? 2 : 6); ++trial) {
      const BigInteger m = RandomNumber(rng, bytes, true);
      const BigInteger base = RandomNumber(rng, bytes + trial % 3, false, false);  // sometimes above m
      // Exponents around the window thresholds (64 and 512 bits) and full size.
      const int ebytes = trial % 3 == 0 ? bytes : (trial % 3 == 1 ? 8 : 64 + trial);
      const BigInteger e = RandomNumber(rng, ebytes, false, trial % 2 == 0);
      BigInteger expected, got;
      ASSERT_EQ(base.ModPow(e, m, expected), 0);
      ASSERT_EQ(base.ModPowSecret(e, m, got), 0);
      ASSERT_TRUE(got.Equals(expected)) << "modulus bytes " << bytes << " trial " << trial;
    }
  }
}

TEST(ModPowSecret, EdgeOperands) {
  std::mt19937 rng(31);
  const BigInteger m = RandomNumber(rng, 128, true);
  const BigInteger mMinus1 = m.Subtract(BigInteger::One);
  const BigInteger three(3);
  const struct {
    BigInteger base, exponent, modulus;
  } kCases[] = {
      {BigInteger(int64_t{5}), BigInteger::Zero, m},  // x^0 = 1
      {BigInteger::Zero, BigInteger(int64_t{7}), m},
      {BigInteger::Zero, BigInteger::Zero, m},
      {mMinus1, BigInteger(int64_t{2}), m},              // (-1)^2 = 1
      {mMinus1, BigInteger(int64_t{3}), m},              // (-1)^3 = m - 1
      {m, BigInteger(int64_t{3}), m},                    // base = modulus
      {BigInteger(int64_t{-2}), BigInteger(int64_t{5}), m},       // negative base
      {BigInteger(int64_t{2}), mMinus1, three},          // tiny modulus
      {RandomNumber(rng, 128, false), RandomNumber(rng, 128, false), m},
      // Bases longer than the modulus are reduced in modulus-sized chunks.
      {RandomNumber(rng, 384, false), RandomNumber(rng, 16, false), m},
      {RandomNumber(rng, 300, false).Negate(), RandomNumber(rng, 16, false), m},
      {m.Multiply(RandomNumber(rng, 200, false)), BigInteger(int64_t{3}), m},  // a multiple of m
      {m.Multiply(m).Negate(), BigInteger(int64_t{1}), m},
      {RandomNumber(rng, 40, false), BigInteger(int64_t{5}), RandomNumber(rng, 9, true)},  // 65-bit modulus
  };
  for (const auto& c : kCases) {
    BigInteger expected, got;
    ASSERT_EQ(c.base.ModPow(c.exponent, c.modulus, expected), 0);
    ASSERT_EQ(c.base.ModPowSecret(c.exponent, c.modulus, got), 0);
    EXPECT_TRUE(got.Equals(expected));
  }
}

// The RSA sizes (CRT halves of 2048-, 3072- and 4096-bit keys) run in radix
// 2^52 with AVX-512 IFMA, else with the mulx/adx rows, else portably: each
// kernel the processor has, on random and edge operands.
TEST(ModPowSecret, SameAsModPowOnEachKernel) {
  const struct {
    const char* name;
    uint32_t mask;
  } kKernels[] = {{"ifma", ~0u},
                  {"adx", ~static_cast<uint32_t>(kCpuAvx512Ifma)},
                  {"portable", ~static_cast<uint32_t>(kCpuAvx512Ifma | kCpuAdx)}};
  std::mt19937 rng(37);
  for (int bytes : {128, 192, 256}) {
    const BigInteger m = RandomNumber(rng, bytes, true);
    const BigInteger small = RandomNumber(rng, bytes, true, false);  // top bit clear
    const BigInteger mMinus1 = m.Subtract(BigInteger::One);
    const struct {
      BigInteger base, exponent, modulus;
    } kCases[] = {
        {RandomNumber(rng, bytes, false, false), RandomNumber(rng, bytes, false), m},
        {RandomNumber(rng, 2 * bytes, false), RandomNumber(rng, bytes / 2, false), m},  // a CRT base
        {RandomNumber(rng, bytes, false, false).Negate(), RandomNumber(rng, 8, false), m},
        {RandomNumber(rng, bytes, false, false), RandomNumber(rng, bytes, false), small},
        {mMinus1, RandomNumber(rng, bytes, false), m},
        {mMinus1, BigInteger(int64_t{3}), m},
        {BigInteger::Zero, RandomNumber(rng, bytes, false), m},
        {m, BigInteger(int64_t{5}), m},
        {RandomNumber(rng, bytes, false, false), BigInteger::Zero, m},
        {BigInteger::One, mMinus1, m},
    };
    for (const auto& kernel : kKernels) {
      if (kernel.mask == ~0u && !HasCpuFeature(kCpuAvx512 | kCpuAvx512Ifma)) continue;
      if (kernel.mask != ~0u && (kernel.mask & kCpuAdx) != 0 && !HasCpuFeature(kCpuAdx | kCpuBmi2)) continue;
      ScopedCpuFeatures features(kernel.mask);
      for (size_t i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
        const auto& c = kCases[i];
        BigInteger expected, got;
        ASSERT_EQ(c.base.ModPow(c.exponent, c.modulus, expected), 0);
        ASSERT_EQ(c.base.ModPowSecret(c.exponent, c.modulus, got), 0);
        EXPECT_TRUE(got.Equals(expected)) << kernel.name << ", modulus bytes " << bytes << ", case " << i;
      }
    }
  }
}

// The pair (the CRT halves side by side where the processor allows) against
// the public exponentiation: equal and unequal modulus sizes, exponents of
// different lengths, bases above, below and at the moduli, on each kernel.
TEST(ModPowSecret, PairSameAsModPowOnEachKernel) {
  std::mt19937 rng(41);
  for (uint32_t mask : {~0u, ~static_cast<uint32_t>(kCpuAvx512Ifma)}) {
    ScopedCpuFeatures features(mask);
    for (int bytes : {64, 128, 192, 256}) {
      const BigInteger p = RandomNumber(rng, bytes, true), q = RandomNumber(rng, bytes, true);
      const BigInteger shorter = RandomNumber(rng, bytes - 8, true);
      const struct {
        BigInteger base, e1, m1, e2, m2;
      } kCases[] = {
          {RandomNumber(rng, 2 * bytes, false), RandomNumber(rng, bytes, false), p, RandomNumber(rng, bytes, false), q},
          {RandomNumber(rng, bytes, false), RandomNumber(rng, bytes, false), p, RandomNumber(rng, 8, false), q},
          {p, RandomNumber(rng, bytes, false), p, BigInteger::Zero, q},
          {BigInteger(int64_t{-3}), RandomNumber(rng, bytes, false), p, RandomNumber(rng, bytes, false), q},
          {RandomNumber(rng, 2 * bytes, false), RandomNumber(rng, bytes, false), p, RandomNumber(rng, bytes, false),
           shorter},
      };
      for (size_t i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
        const auto& c = kCases[i];
        BigInteger expected1, expected2, got1, got2;
        ASSERT_EQ(c.base.ModPow(c.e1, c.m1, expected1), 0);
        ASSERT_EQ(c.base.ModPow(c.e2, c.m2, expected2), 0);
        ASSERT_EQ(c.base.ModPowSecretPair(c.e1, c.m1, c.e2, c.m2, got1, got2), 0);
        EXPECT_TRUE(got1.Equals(expected1)) << "mask " << mask << ", bytes " << bytes << ", case " << i;
        EXPECT_TRUE(got2.Equals(expected2)) << "mask " << mask << ", bytes " << bytes << ", case " << i;
      }
    }
  }
  // A bad half leaves both outputs as they were.
  const BigInteger untouched(42), base(7), e(5);
  BigInteger out1 = untouched, out2 = untouched;
  EXPECT_EQ(base.ModPowSecretPair(e, BigInteger(int64_t{11}), e, BigInteger(int64_t{10}), out1, out2),
            bigint_codes::kBadModulus);
  EXPECT_TRUE(out1.Equals(untouched));
  EXPECT_TRUE(out2.Equals(untouched));
}

TEST(ModPowSecret, RefusesEvenOneAndNegativeModuliAndNegativeExponents) {
  const BigInteger base(7), e(5), untouched(42);
  for (const BigInteger& modulus : {BigInteger(int64_t{10}), BigInteger::One, BigInteger::Zero, BigInteger(int64_t{-7})}) {
    BigInteger out = untouched;
    EXPECT_EQ(base.ModPowSecret(e, modulus, out), bigint_codes::kBadModulus);
    EXPECT_TRUE(out.Equals(untouched));
  }
  BigInteger out = untouched;
  EXPECT_EQ(base.ModPowSecret(BigInteger(int64_t{-1}), BigInteger(int64_t{11}), out), bigint_codes::kBadModulus);
  EXPECT_TRUE(out.Equals(untouched));
}

}  // namespace
}  // namespace velquor
