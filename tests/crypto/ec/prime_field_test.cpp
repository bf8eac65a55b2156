// Field arithmetic modulo the curve primes against Python's integers: the
// fast P-256, P-384 and P-521 reductions on edge values and random products,
// and every field operation on every named curve's prime.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/ec/ec_curve_parameters.h"
#include "crypto/ec/ec_point_arithmetic.h"
#include "ec_test_util.h"
#include "tool_oracle.h"

namespace velquor {
namespace {

using namespace ec_test;

// Runs `script` over the lines; its output lines come back.
std::vector<std::string> Oracle(const char* script, const std::string& input) {
  std::string out;
  if (!testing_oracle::RunPython(script, input, &out)) return {};
  std::vector<std::string> lines;
  std::istringstream stream(out);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

bool AtPrimeLength(const F& x, const F& p) { return x.length == p.length && x.nonNegative == 1; }

TEST(PrimeField, FastReductionsMatchPython) {
  if (!testing_oracle::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
  // Each line: p, x (x < p^2); Python answers x mod p.
  std::mt19937_64 rng(2026);
  std::string input;
  std::vector<std::pair<int, F>> cases;  // curve index, x
  const int curves[] = {0, 1, 2};
  for (int id : curves) {
    const Curve c(Named(id));
    F pMinus1, twoP, square;
    F::Subtract(c.p, F(1u), pMinus1);
    F::Add(c.p, c.p, twoP);
    F::Multiply(pMinus1, pMinus1, square);  // the largest product
    std::vector<F> xs = {F(0u), F(1u), c.p, twoP, pMinus1, square};
    // Products with many all-ones and all-zero words stress the carries and
    // the borrows of the term sums.
    for (int i = 0; i < 40; ++i) {
      F a = RandomBits(rng, F::BitLength(c.p)), b = RandomBits(rng, F::BitLength(c.p));
      for (int w = 0; w < c.p.length; ++w) {
        const int pick = static_cast<int>(rng() % 4);
        if (pick == 0) a.words[w] = 0xffffffff;
        if (pick == 1) b.words[w] = 0;
      }
      a.length = b.length = c.p.length;
      F ra, rb, product;
      F::Mod(a, c.p, ra);
      F::Mod(b, c.p, rb);
      F::Multiply(ra, rb, product);
      xs.push_back(product);
    }
    if (id == 0) {
      // d1..d4 outweigh the s terms by more than p.
      xs.push_back(FromHex("00000000" "65c20916" "00000000" "00000000" "ffffffff" "ffffffff" "a93efe6f" "ffffffff"
                           "00000000" "00000000" "00000000" "00000000" "00000001" "00000000" "8a31f291" "895bc0ce"));
    }
    for (const F& x : xs) {
      cases.emplace_back(id, x);
      input += ToHex(c.p) + " " + ToHex(x) + "\n";
    }
  }
  const auto want = Oracle(
      "import sys\n"
      "for line in open(sys.argv[1]):\n"
      "    p, x = (int(v, 16) for v in line.split())\n"
      "    print(format(x % p, 'x'))\n",
      input);
  ASSERT_EQ(want.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const Curve c(Named(cases[i].first));
    F x = cases[i].second, s1, s2;
    ASSERT_EQ(E::FieldReduce(x, c.p, s1, s2, c.code), 0);
    EXPECT_TRUE(AtPrimeLength(x, c.p));
    EXPECT_EQ(ToHex(x), want[i]) << "curve " << c.Id() << " x = " << ToHex(cases[i].second);
  }
}

// Every field operation on every named prime, against Python.
TEST(PrimeField, OperationsMatchPython) {
  if (!testing_oracle::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
  std::mt19937_64 rng(7748);
  struct Case {
    int id;
    F a, b;
  };
  std::vector<Case> cases;
  std::string input;
  for (const EcCurveParameters& params : EcCurveParameters::namedCurves) {
    const Curve c(params);
    F pMinus1;
    F::Subtract(c.p, F(1u), pMinus1);
    std::vector<std::pair<F, F>> pairs = {{F(0u), F(1u)}, {F(1u), pMinus1}, {pMinus1, pMinus1},
                                          {pMinus1, F(1u)}, {F(4u), F(2u)}, {F(1u), F(1u)}};
    for (int i = 0; i < 6; ++i) {
      F a, b;
      F::Mod(RandomBits(rng, F::BitLength(c.p)), c.p, a);
      F::Mod(RandomBits(rng, F::BitLength(c.p)), c.p, b);
      if (F::IsZero(b)) b = F(1u);
      pairs.emplace_back(a, b);
    }
    for (auto& [a0, b0] : pairs) {
      Case k{c.Id(), a0, b0};
      for (F* v : {&k.a, &k.b}) {
        for (int w = v->length; w < c.p.length; ++w) v->words[w] = 0;
        v->length = c.p.length;
      }
      cases.push_back(k);
      input += ToHex(c.p) + " " + ToHex(k.a) + " " + ToHex(k.b) + "\n";
    }
  }
  // add sub mul sqr half inverse(b) a/b a^b legendre(a)
  const auto want = Oracle(
      "import sys\n"
      "for line in open(sys.argv[1]):\n"
      "    p, a, b = (int(v, 16) for v in line.split())\n"
      "    inv = pow(b, -1, p)\n"
      "    leg = 1 if a == 0 or pow(a, (p - 1) // 2, p) == 1 else 0\n"
      "    r = [(a + b) % p, (a - b) % p, a * b % p, a * a % p, a * pow(2, -1, p) % p, inv, a * inv % p,\n"
      "         pow(a, b, p), leg]\n"
      "    print(' '.join(format(v, 'x') for v in r))\n",
      input);
  ASSERT_EQ(want.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& k = cases[i];
    const Curve c(Named(k.id));
    F add, sub, mul, sqr, half, inv, div, pow, root, s1, s2;
    ASSERT_EQ(E::FieldAdd(k.a, k.b, c.p, add), 0);
    ASSERT_EQ(E::FieldSubtract(k.a, k.b, c.p, sub), 0);
    ASSERT_EQ(E::FieldMultiply(k.a, k.b, c.p, s1, s2, c.code, mul), 0);
    ASSERT_EQ(E::FieldSquare(k.a, c.p, s1, s2, c.code, sqr), 0);
    ASSERT_EQ(E::FieldHalf(k.a, c.p, half), 0);
    ASSERT_EQ(E::FieldInverse(k.b, c.p, inv), 0);
    ASSERT_EQ(E::FieldDivide(k.a, k.b, c.p, div), 0);
    ASSERT_EQ(E::FieldPow(k.a, k.b, c.p, pow), 0);
    int found = -1;
    ASSERT_EQ(E::FieldSqrt(k.a, c.p, c.code, found, root), 0);
    std::string got;
    for (const F* v : {&add, &sub, &mul, &sqr, &half, &inv, &div, &pow}) {
      EXPECT_TRUE(AtPrimeLength(*v, c.p));
      got += ToHex(*v) + " ";
    }
    got += std::to_string(found);
    EXPECT_EQ(got, want[i]) << "curve " << k.id << " a = " << ToHex(k.a) << " b = " << ToHex(k.b);
    if (found == 1) {
      F square;
      E::FieldSquare(root, c.p, s1, s2, c.code, square);
      EXPECT_EQ(ToHex(square), ToHex(k.a)) << "root of " << ToHex(k.a) << " on curve " << k.id;
    }
  }
}

TEST(PrimeField, EdgeValues) {
  for (int id : {0, 2, 12, 70}) {
    const Curve c(Named(id));
    F pMinus1, out, one, zero, s1, s2;
    F::Subtract(c.p, F(1u), pMinus1);
    E::FieldSetOne(one, c.p);
    E::FieldSetZero(zero, c.p);
    E::FieldAdd(pMinus1, one, c.p, out);
    EXPECT_TRUE(E::FieldIsZero(out, c.p));
    EXPECT_TRUE(AtPrimeLength(out, c.p));
    E::FieldSubtract(zero, one, c.p, out);
    EXPECT_EQ(ToHex(out), ToHex(pMinus1));
    E::FieldHalf(one, c.p, out);
    F half;
    F::Add(c.p, F(1u), half);
    F::ShiftRightOne(half);
    EXPECT_EQ(ToHex(out), ToHex(half));
    // 1 is held at the prime's length (17 words on P-521).
    EXPECT_EQ(one.length, c.p.length);
    EXPECT_TRUE(E::FieldIsOne(one, c.p));
    // Inverting or dividing by zero is refused.
    EXPECT_EQ(E::FieldInverse(zero, c.p, out), F::kZeroOperand);
    EXPECT_EQ(E::FieldDivide(one, zero, c.p, out), F::kZeroOperand);
    // sqrt(4) is 2 or p - 2.
    int found = 0;
    F four, root, pMinus2;
    E::FieldSetWord(four, c.p, 4);
    ASSERT_EQ(E::FieldSqrt(four, c.p, c.code, found, root), 0);
    F::Subtract(c.p, F(2u), pMinus2);
    EXPECT_EQ(found, 1);
    EXPECT_TRUE(ToHex(root) == "2" || ToHex(root) == ToHex(pMinus2)) << ToHex(root);
    (void)s1;
    (void)s2;
  }
}

// Non-residues on both kinds of prime leave the root untouched; on secp224k1
// (p = 5 mod 8, Atkin's method) every square gets a root.
TEST(PrimeField, SquareRootsOnBothPrimeKinds) {
  std::mt19937_64 rng(224);
  for (int id : {12, 3, 0, 14}) {
    const Curve c(Named(id));
    int roots = 0, nonResidues = 0;
    for (int i = 0; i < 30; ++i) {
      F a, square, s1, s2, root = F(77u);
      F::Mod(RandomBits(rng, F::BitLength(c.p)), c.p, a);
      for (int w = a.length; w < c.p.length; ++w) a.words[w] = 0;
      a.length = c.p.length;
      ASSERT_EQ(E::FieldSquare(a, c.p, s1, s2, c.code, square), 0);
      int found = 0;
      ASSERT_EQ(E::FieldSqrt(square, c.p, c.code, found, root), 0);
      EXPECT_EQ(found, 1) << "curve " << id;
      roots += found;
      // -square is a non-residue when -1 is one (p = 3 mod 4); on the other
      // primes look at a few random values instead.
      F other;
      if ((c.p.words[0] & 3) == 3) {
        E::FieldSubtract(F(0u), square, c.p, other);
      } else {
        F::Mod(RandomBits(rng, F::BitLength(c.p)), c.p, other);
        for (int w = other.length; w < c.p.length; ++w) other.words[w] = 0;
        other.length = c.p.length;
      }
      if (E::FieldIsZero(other, c.p)) continue;
      F untouched = F(77u);
      ASSERT_EQ(E::FieldSqrt(other, c.p, c.code, found, untouched), 0);
      if (found == 0) {
        ++nonResidues;
        EXPECT_EQ(ToHex(untouched), "4d");
      } else {
        E::FieldSquare(untouched, c.p, s1, s2, c.code, square);
        EXPECT_EQ(ToHex(square), ToHex(other));
      }
    }
    EXPECT_EQ(roots, 30);
    EXPECT_GT(nonResidues, 0) << "curve " << id;
  }
}

}  // namespace
}  // namespace velquor
