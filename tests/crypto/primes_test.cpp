/*
 * Checks primality testing, prime sieves and prime searches on BigInteger against known values,
 * with GMP as an independent judge. Small helpers carry numbers between BigInteger and GMP, and
 * two loaders read published numbers and prepared pseudoprimes from the test data. The tests go
 * from single numbers through composites picked to fool one part of the primality test, then to
 * the sieves that discard candidates, and last to the searches and random primes built on them.
 * Some tests draw random bases, so their limits on pass counts leave room for chance.
 */
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/bigint/big_integer.h"
#include "crypto/bigint/primality.h"
#include "crypto/bigint/prime_sieve.h"

namespace velquor {
namespace {

BigInteger I(int64_t v) { return BigInteger(v); }

BigInteger Hex(const std::string& hex) { return BigInteger(hex.data(), static_cast<int>(hex.size()), 16, 1); }

// 2^k - c for a small c.
BigInteger PowerOfTwoMinus(int k, int64_t c) { return BigInteger::One.ShiftLeft(k).Subtract(I(c)); }

// Goes through big-endian bytes: mpz_export with order 1 and size 1 writes the most significant
// byte first and reports the bytes used in count. The buffer rounds up with one byte to spare, so
// 10 bits get 10 / 8 + 2 = 3 bytes where 2 are needed. The sign is not carried over.
BigInteger FromMpz(const mpz_t x) {
  std::vector<uint8_t> bytes(mpz_sizeinbase(x, 2) / 8 + 2);
  size_t count = 0;
  mpz_export(bytes.data(), &count, 1, 1, 0, 0, x);
  return BigInteger(bytes.data(), static_cast<int>(count), 1);
}

// The words are 32 bits each, most significant first, in the machine's own byte order. mpz_import
// reads a magnitude only, so a negative sign is applied afterwards. The caller must have
// initialised out.
void ToMpz(const BigInteger& x, mpz_t out) {
  mpz_import(out, static_cast<size_t>(x.length), 1, sizeof(uint32_t), 0, 0, x.words);
  if (x.sign < 0) mpz_neg(out, out);
}

bool GmpPrime(const BigInteger& x) {
  mpz_t t;
  mpz_init(t);
  ToMpz(x, t);
  // GMP answers 2 for a proven prime, 1 for a probable one and 0 for a composite; both positive
  // answers count as prime here.
  bool prime = mpz_probab_prime_p(t, 40) > 0;
  mpz_clear(t);
  return prime;
}

// Reads pairs of a name and a hex number separated by white space; a name starting with # drops
// the rest of its line. An unreadable file gives an empty map, so callers have to check that a
// name is present.
std::map<std::string, BigInteger> LoadWycheproofNumbers() {
  std::map<std::string, BigInteger> values;
  std::ifstream in(std::string(VELQUOR_TEST_DATA) + "/bigint/wycheproof_numbers.txt");
  std::string name, hex;
  while (in >> name) {
    if (name[0] == '#') {
      std::getline(in, hex);
      continue;
    }
    in >> hex;
    values.emplace(name, Hex(hex));
  }
  return values;
}

TEST(ProbablePrime, SmallNumbers) {
  // 561 = 3 * 11 * 17 is a Carmichael number. 19199 = 73 * 263 and 19201 = 7 * 13 * 211 lie on
  // either side of 19200, where the small prime sieve ends, as do the primes 19183 and 19207
  // below.
  for (int64_t n : {0, 4, 1000, 9, 15, 1, -7, 561, 19199, 19201}) {
    for (int certainty : {1, 5, 100}) EXPECT_FALSE(I(n).IsProbablePrime(certainty, nullptr)) << n;
  }
  for (int64_t n : {2, 3, 5, 7, 65537, 19183, 19207, 32719}) {
    for (int certainty : {1, 5, 100}) EXPECT_TRUE(I(n).IsProbablePrime(certainty, nullptr)) << n;
  }
  // No round at certainty 0: any odd number passes.
  EXPECT_TRUE(I(9).IsProbablePrime(0, nullptr));
  // Even numbers do not depend on the rounds: 2 still passes and 4 still fails.
  EXPECT_TRUE(I(2).IsProbablePrime(0, nullptr));
  EXPECT_FALSE(I(4).IsProbablePrime(0, nullptr));
}

TEST(ProbablePrime, KnownPrimes) {
  RandomSource random;
  const BigInteger primes[] = {
      PowerOfTwoMinus(89, 1),   PowerOfTwoMinus(127, 1),  PowerOfTwoMinus(521, 1), PowerOfTwoMinus(607, 1),
      PowerOfTwoMinus(1279, 1), PowerOfTwoMinus(255, 19), PowerOfTwoMinus(61, 1),
      // P-256 and P-384 field primes.
      BigInteger::One.ShiftLeft(256).Subtract(BigInteger::One.ShiftLeft(224)).Add(BigInteger::One.ShiftLeft(192))
          .Add(BigInteger::One.ShiftLeft(96)).Subtract(BigInteger::One),
      BigInteger::One.ShiftLeft(384).Subtract(BigInteger::One.ShiftLeft(128)).Subtract(BigInteger::One.ShiftLeft(96))
          .Add(BigInteger::One.ShiftLeft(32)).Subtract(BigInteger::One),
  };
  // Miller-Rabin never rejects a prime, whatever base is drawn, so these checks cannot fail by
  // chance at either certainty.
  for (const BigInteger& p : primes) {
    EXPECT_TRUE(p.IsProbablePrime(100, &random)) << p.BitLength() << " bits";
    EXPECT_TRUE(p.IsProbablePrime(1, &random)) << p.BitLength() << " bits";
  }
  auto published = LoadWycheproofNumbers();
  for (const char* name : {"dsa2048_p", "dsa2048_q", "rsa2048_prime1", "rsa2048_prime2"}) {
    ASSERT_EQ(published.count(name), 1u) << name;
    EXPECT_TRUE(published[name].IsProbablePrime(100, &random)) << name;
  }
  EXPECT_FALSE(published["rsa2048_modulus"].IsProbablePrime(100, &random));
}

TEST(ProbablePrime, KnownComposites) {
  RandomSource random;
  // 67 and 101 are prime, yet 2^67 - 1 and 2^101 - 1 are not; 2^2048 - 1 is a multiple of 3
  // because its exponent is even.
  const BigInteger composites[] = {
      PowerOfTwoMinus(67, 1),  PowerOfTwoMinus(101, 1), PowerOfTwoMinus(2048, 1),
      BigInteger::One.ShiftLeft(32).Add(BigInteger::One),        // F5 = 641 * 6700417
      BigInteger::One.ShiftLeft(128).Add(BigInteger::One),       // F7
      I(3215031751LL),                                           // strong pseudoprime to 2, 3, 5, 7
      Hex("3515A9F0D2EC22FB"),                                   // 3825123056546413051: to 2 .. 23
      PowerOfTwoMinus(127, 1).Square(),                          // a prime square
      PowerOfTwoMinus(89, 1).Multiply(PowerOfTwoMinus(107, 1)),  // two primes
  };
  for (const BigInteger& n : composites) {
    EXPECT_FALSE(n.IsProbablePrime(100, &random)) << n.BitLength() << " bits";
  }
}

// The expected counts are the smaller of the certainty and a limit that falls as the number grows.
// At 200 bits certainty 100 is cut to 43 while 5 stays 5; at 1024 bits both come down to 4.
TEST(ProbablePrime, RoundCounts) {
  EXPECT_EQ(ProbablePrimeRounds(1024, 100), 4);
  EXPECT_EQ(ProbablePrimeRounds(1024, 5), 4);
  EXPECT_EQ(ProbablePrimeRounds(200, 100), 43);
  EXPECT_EQ(ProbablePrimeRounds(200, 5), 5);
  EXPECT_EQ(ProbablePrimeRounds(99, 1000), 100);
  EXPECT_EQ(ProbablePrimeRounds(300, 100), 30);
  EXPECT_EQ(ProbablePrimeRounds(600, 100), 16);
  EXPECT_EQ(ProbablePrimeRounds(900, 100), 8);
  EXPECT_EQ(ProbablePrimeRounds(4096, 100), 4);
  EXPECT_EQ(ProbablePrimeRounds(512, 0), 0);
}

// Carmichael numbers pass a Fermat test for every coprime base; the
// Miller-Rabin test rejects them.
class Carmichael : public ::testing::Test {
 protected:
  // (6k + 1)(12k + 1)(18k + 1) with all three factors prime is a Carmichael
  // number (Chernick); k is searched from a seeded random start.
  static BigInteger Chernick(int kBits, uint64_t seed) {
    gmp_randstate_t state;
    gmp_randinit_mt(state);
    // A fixed seed gives the same start for k, so the same number comes back on each run.
    gmp_randseed_ui(state, seed);
    mpz_t k, a, b, c, n;
    mpz_inits(k, a, b, c, n, nullptr);
    mpz_urandomb(k, state, static_cast<mp_bitcnt_t>(kBits));
    for (;;) {
      // Stepping before the test keeps k above 0. The smallest result possible is k = 1, 7 * 13 *
      // 19 = 1729.
      mpz_add_ui(k, k, 1);
      mpz_mul_ui(a, k, 6);
      mpz_add_ui(a, a, 1);
      mpz_mul_ui(b, k, 12);
      mpz_add_ui(b, b, 1);
      mpz_mul_ui(c, k, 18);
      mpz_add_ui(c, c, 1);
      if (mpz_probab_prime_p(a, 25) && mpz_probab_prime_p(b, 25) && mpz_probab_prime_p(c, 25)) break;
    }
    mpz_mul(n, a, b);
    mpz_mul(n, n, c);
    // The value has to be copied out before mpz_clears releases n.
    BigInteger result = FromMpz(n);
    mpz_clears(k, a, b, c, n, nullptr);
    gmp_randclear(state);
    return result;
  }
};

TEST_F(Carmichael, RejectedAtFullCertainty) {
  RandomSource random;
  std::vector<BigInteger> numbers;
  for (int64_t n : {561, 1105, 1729, 2465, 2821, 6601, 8911, 41041, 62745, 63973, 75361, 101101, 126217, 172081,
                    188461, 252601, 278545, 294409, 314821, 334153, 340561, 399001, 410041, 449065, 488881, 512461}) {
    numbers.push_back(I(n));
  }
  // The smallest factor of these is 6k + 1, close to the cube root of n, so no small divisor gives
  // them away as 3 does for 561.
  numbers.push_back(Chernick(60, 1));
  numbers.push_back(Chernick(100, 2));
  numbers.push_back(Chernick(200, 3));
  for (const BigInteger& n : numbers) {
    // A Fermat round with base 2 passes (all these are odd and coprime to 2).
    BigInteger fermat;
    // Shows that the input really fools a Fermat test before its rejection is checked: 2^560 mod
    // 561 is 1 although 561 is composite.
    ASSERT_EQ(I(2).ModPow(n.Subtract(BigInteger::One), n, fermat), 0);
    EXPECT_TRUE(fermat.IsOne());
    EXPECT_FALSE(n.IsProbablePrime(100, &random)) << n.BitLength() << " bits";
  }
}

// One Miller-Rabin round lets a Carmichael number through for far fewer
// bases than a Fermat round (which passes every coprime base).
TEST_F(Carmichael, SingleRoundRarelyPasses) {
  RandomSource random;
  const BigInteger n = Chernick(100, 4);
  int passes = 0;
  // At most a quarter of the bases let an odd composite through, so no more than 50 passes are
  // expected in 200 rounds; the limit of 60 allows for scatter.
  for (int i = 0; i < 200; ++i) passes += PassesMillerRabin(n, 1, random) ? 1 : 0;
  EXPECT_LT(passes, 60);
}

// Composites built to fool parts of the test (tests/data/bigint/
// make_pseudoprimes.py, checked there against sympy): strong pseudoprimes to
// base 2 and strong Lucas pseudoprimes below 200000, products p(2p - 1) for
// which a quarter of all bases are strong liars, and products of three primes
// that are strong pseudoprimes to every prime base up to a bound.
class Pseudoprimes : public ::testing::Test {
 protected:
  struct Entry {
    std::string kind;
    // Stays 0 for kinds whose lines carry no size, which also switches off the bit length check.
    int bits = 0;
    BigInteger n;
    std::vector<BigInteger> factors;
    // Bases for which n passes the strong test; empty when the line lists none.
    std::vector<int64_t> bases;
  };
  // Loaded on the first call and then shared by the tests of this fixture, which only read it.
  static const std::vector<Entry>& Table() {
    static const std::vector<Entry> table = Load();
    return table;
  }
  static BigInteger Decimal(const std::string& text) {
    return BigInteger(text.data(), static_cast<int>(text.size()), 10, 1);
  }
  // A line holds the kind, the size for worst and arnault only, n in decimal, the factors, and an
  // optional list of bases joined by commas. Fields are taken by position. An unreadable file
  // yields an empty table, which the counts in TableIsComplete catch.
  static std::vector<Entry> Load() {
    std::vector<Entry> entries;
    std::ifstream in(std::string(VELQUOR_TEST_DATA) + "/bigint/pseudoprimes.txt");
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      Entry e;
      std::string n;
      fields >> e.kind;
      if (e.kind == "worst" || e.kind == "arnault") fields >> e.bits;
      fields >> n;
      e.n = Decimal(n);
      // Must match the file, since whatever follows the factors is read as the list of bases.
      const int factorCount = e.kind == "worst" ? 2 : e.kind == "arnault" ? 3 : 0;
      for (int i = 0; i < factorCount; ++i) {
        std::string f;
        fields >> f;
        e.factors.push_back(Decimal(f));
      }
      std::string bases;
      if (fields >> bases) {
        std::istringstream list(bases);
        std::string b;
        while (std::getline(list, b, ',')) e.bases.push_back(std::stoll(b));
      }
      entries.push_back(std::move(e));
    }
    return entries;
  }
  static int Count(const std::string& kind) {
    int count = 0;
    for (const Entry& e : Table()) count += e.kind == kind ? 1 : 0;
    return count;
  }
};

TEST_F(Pseudoprimes, TableIsComplete) {
  // The smallest of each kind, as the script's sympy cross-check found them.
  ASSERT_GT(Count("spsp2"), 10);
  ASSERT_GT(Count("slpsp"), 10);
  // front() needs an entry, which the fatal checks above guarantee. 2047 = 23 * 89 is the smallest
  // strong pseudoprime to base 2.
  EXPECT_EQ(Table().front().n.Equals(I(2047)), 1);
  ASSERT_GE(Count("worst"), 20);
  ASSERT_GE(Count("arnault"), 8);
}

TEST_F(Pseudoprimes, EveryCompositeIsRejectedAndTheFoolingPartPasses) {
  RandomSource random;
  for (const Entry& e : Table()) {
    SCOPED_TRACE(e.kind + " " + std::to_string(e.n.BitLength()) + " bits");
    if (e.bits != 0) {
      EXPECT_EQ(e.n.BitLength(), e.bits);
    }
    BigInteger product = BigInteger::One;
    for (const BigInteger& f : e.factors) product = product.Multiply(f);
    if (!e.factors.empty()) {
      EXPECT_TRUE(product.Equals(e.n));
    }
    // What each kind fools, so the rejection below is not by luck.
    if (e.kind == "spsp2") {
      // For 2047, n - 1 = 2 * 1023 and 2^11 = 2048 leaves 1; as 1023 = 11 * 93, 2^1023 leaves 1
      // too and the strong test passes.
      EXPECT_TRUE(IsStrongProbablePrime(e.n, BigInteger(2)));
    }
    if (e.kind == "slpsp") {
      EXPECT_TRUE(IsStrongLucasProbablePrime(e.n));
    }
    for (int64_t base : e.bases) EXPECT_TRUE(IsStrongProbablePrime(e.n, BigInteger(base))) << "base " << base;
    EXPECT_FALSE(GmpPrime(e.n));
    EXPECT_FALSE(IsBailliePswProbablePrime(e.n));
    // Certainty 1 permits at most one random round, which a worst entry passes about one time in
    // four. Rejection on every run therefore cannot rest on the random rounds alone.
    for (int certainty : {1, 5, 100}) EXPECT_FALSE(e.n.IsProbablePrime(certainty, &random));
  }
}

// The share of fooled bases claimed for an entry depends on its factors being prime. The same loop
// shows that the stricter tests still accept real primes.
TEST_F(Pseudoprimes, FactorsArePrime) {
  RandomSource random;
  for (const Entry& e : Table()) {
    for (const BigInteger& f : e.factors) {
      EXPECT_TRUE(f.IsProbablePrime(100, &random)) << f.BitLength() << " bits";
      EXPECT_TRUE(IsBailliePswProbablePrime(f));
      EXPECT_TRUE(GmpPrime(f));
    }
  }
}

// The fault the Baillie-PSW stage closes: with the few rounds of a large
// candidate, p(2p - 1) passes each random round with probability 1/4.
TEST_F(Pseudoprimes, WorstCaseFoolsSingleRandomRounds) {
  RandomSource random;
  for (const Entry& e : Table()) {
    if (e.kind != "worst" || e.bits != 1025) continue;
    // Four rounds alone would accept such a number with probability (1/4)^4 = 1/256.
    EXPECT_EQ(ProbablePrimeRounds(e.bits, 100), 4);
    int passes = 0;
    for (int i = 0; i < 400; ++i) passes += PassesMillerRabin(e.n, 1, random) ? 1 : 0;
    EXPECT_GT(passes, 50);  // 100 expected, standard deviation about 9
    EXPECT_LT(passes, 150);
    EXPECT_FALSE(e.n.IsProbablePrime(100, &random));
    // One entry of this size is enough; the failure below is reached only if the table has none.
    return;
  }
  FAIL() << "no 1025-bit worst case in the table";
}

// Perfect squares stop the Lucas test (no D with (D / n) = -1 exists).
TEST(ProbablePrime, PerfectSquares) {
  const BigInteger p = PowerOfTwoMinus(127, 1);
  EXPECT_TRUE(IsPerfectSquare(p.Square()));
  // The direct neighbours of a large square show that the root is checked exactly and not by an
  // approximation.
  EXPECT_FALSE(IsPerfectSquare(p.Square().Add(BigInteger::One)));
  EXPECT_FALSE(IsPerfectSquare(p.Square().Subtract(BigInteger::One)));
  for (int64_t v : {0, 1, 4, 9, 144, 1 << 30}) EXPECT_TRUE(IsPerfectSquare(I(v))) << v;
  for (int64_t v : {2, 3, 8, 17, 145, (1 << 30) + 1}) EXPECT_FALSE(IsPerfectSquare(I(v))) << v;
  // (D / p^2) equals (D / p) squared, so it is 1 or 0 and never -1. A search for D without a check
  // for squares would not end.
  EXPECT_FALSE(IsStrongLucasProbablePrime(p.Square()));
  EXPECT_FALSE(IsStrongLucasProbablePrime(I(5777).Square()));
}

TEST(PrimeSieves, SmallPrimeSieveHoldsTheOddPrimesBelow19200) {
  const PrimeSieve& sieve = SmallPrimeSieve;
  ASSERT_EQ(sieve.length, 9600);
  EXPECT_TRUE(sieve.IsSet(0));  // 1
  int primes = 0;
  for (int i = 1; i < sieve.length; ++i) {
    // Entry i stands for the odd number 2i + 1 and a set bit means not prime, so 9600 entries
    // reach 19199 and 19183 sits at index 9591.
    int n = 2 * i + 1;
    bool prime = true;
    for (int d = 3; d * d <= n && prime; d += 2) prime = n % d != 0;
    EXPECT_EQ(!sieve.IsSet(i), prime) << n;
    primes += prime ? 1 : 0;
  }
  EXPECT_FALSE(sieve.IsSet((19183 - 1) / 2));  // the largest prime below 19200
  EXPECT_EQ(primes, 2175);                      // pi(19199) = 2176, without 2
}

TEST(PrimeSieves, ProgressionTable) {
  const auto& table = ProgressionPrimeTable();
  ASSERT_EQ(table.size(), 3511u);
  EXPECT_EQ(table[0], 1);
  EXPECT_EQ(table[1], 3);
  EXPECT_EQ(table[3510], 32719);
  // Entry 0 is the number 1, not a prime, so the loop starts behind it. There are exactly 3510 odd
  // primes up to 32719, so the count, the rising order and the primality together rule out a gap.
  for (size_t i = 1; i < table.size(); ++i) {
    EXPECT_TRUE(I(table[i]).IsProbablePrime(100, nullptr)) << table[i];
    if (i > 1) {
      EXPECT_GT(table[i], table[i - 1]);
    }
  }
}

TEST(PrimeSieves, SearchSieveMarksOnlyComposites) {
  RandomSource random;
  BigInteger base;
  BigInteger::RandomBits(base, 256, random);
  // Candidates are base + 2i + 1, which are odd only if base is even.
  if (base.IsOdd()) base = base.Subtract(BigInteger::One);
  PrimeSieve sieve(base, 640);
  for (int i = 0; i < sieve.length; ++i) {
    BigInteger candidate = base.Add(I(2 * i + 1));
    // Checked in one direction only: a composite may stay unmarked, as a later test can discard
    // it, but a marked prime would be lost to the search.
    if (GmpPrime(candidate)) {
      EXPECT_FALSE(sieve.IsSet(i)) << i;
    }
  }
  BigInteger found;
  // A window may hold no prime, so finding none is not a failure.
  if (sieve.Retrieve(base, 100, random, found)) {
    EXPECT_TRUE(GmpPrime(found));
  }
}

TEST(PrimeSearch, Progressions) {
  struct Case {
    // The search starts at x, ends at limit and accepts numbers equal to residue modulo step. From
    // 100 with residue 1 and step 6 it passes over the prime 101 = 6 * 16 + 5 and stops at 103 = 6
    // * 17 + 1.
    int64_t x, limit, residue, step;
    int found;
    int64_t prime;
  } cases[] = {{90, 100, 0, 1, 1, 97}, {100, 200, 1, 6, 1, 103}, {24, 28, 0, 1, 0, 0}, {90, 96, 0, 1, 0, 0},
               {2, 100, 0, 1, 1, 3},   {114, 126, 0, 1, 0, 0},   {1, 1000, 4, 3, 1, 7}};
  for (const Case& c : cases) {
    // x is both start and result, so each case needs a fresh one.
    BigInteger x = I(c.x);
    EXPECT_EQ(BigInteger::FindPrimeInProgression(x, I(c.limit), I(c.residue), I(c.step)), c.found) << c.x;
    if (c.found) {
      EXPECT_TRUE(x.Equals(I(c.prime))) << c.x;
    }
  }
  // Residue 4 with step 3: odd numbers that are 1 modulo 3, i.e. 7 modulo 6.
  std::mt19937 rng(3);
  for (int i = 0; i < 50; ++i) {
    // Starts lie between 1000 and 100999, far enough below the limit that a prime must be found
    // each time.
    BigInteger x = I(1000 + rng() % 100000);
    ASSERT_EQ(BigInteger::FindPrimeInProgression(x, I(1000000), I(4), I(3)), 1);
    BigInteger r;
    ASSERT_EQ(x.Mod(I(6), r), 0);
    EXPECT_TRUE(r.Equals(I(1)));
    EXPECT_TRUE(GmpPrime(x));
  }
}

TEST(PrimeSearch, RangesAreBounded) {
  RandomSource random;
  struct Case {
    int64_t low, high;
    std::vector<int64_t> allowed;  // empty: no prime in range
  } cases[] = {{24, 28, {}}, {90, 100, {97}}, {107, 126, {107, 109, 113}}, {114, 126, {}}, {3, 3, {3}}};
  for (const Case& c : cases) {
    // The result depends on the random source, so each range is tried repeatedly. The range 3 to 3
    // shows that both ends are included.
    for (int round = 0; round < 20; ++round) {
      BigInteger out;
      int found = BigInteger::FindPrimeInRange(I(c.low), I(c.high), I(0), I(1), random, out);
      ASSERT_EQ(found, c.allowed.empty() ? 0 : 1) << c.low << ".." << c.high;
      if (!found) continue;
      bool ok = false;
      for (int64_t p : c.allowed) ok = ok || out.Equals(I(p));
      EXPECT_TRUE(ok) << c.low << ".." << c.high;
    }
  }
}

// A progression whose terms all share a factor holds no prime: refused at
// once instead of walking a range of 2^512 numbers.
TEST(PrimeSearch, ProgressionWithoutPrimes) {
  RandomSource random;
  // Starting at 2^511 keeps the shared factor itself out of range: 3 + 6k does contain a prime, 3,
  // but only at k = 0.
  BigInteger low = BigInteger::One.ShiftLeft(511);
  BigInteger high = BigInteger::One.ShiftLeft(512);
  BigInteger out;
  EXPECT_EQ(BigInteger::FindPrimeInRange(low, high, I(0), I(6), random, out), 0);  // even terms
  EXPECT_EQ(BigInteger::FindPrimeInRange(low, high, I(3), I(6), random, out), 0);  // multiples of 3
  EXPECT_EQ(BigInteger::FindPrimeInRange(low, high, I(5), I(15), random, out), 0);  // multiples of 5
  EXPECT_TRUE(out.IsZero());
}

// The two searches of key generation: odd primes in an RSA-style range, and
// p = 1 modulo a prime q in a DSA-style range.
TEST(PrimeSearch, KeyGenerationRanges) {
  RandomSource random;
  BigInteger low = BigInteger::One.ShiftLeft(511);
  // The range from 2^511 to 2^512 - 1 holds exactly the numbers of 512 bits, which the length
  // check below relies on.
  BigInteger high = BigInteger::One.ShiftLeft(512).Subtract(BigInteger::One);
  BigInteger p;
  ASSERT_EQ(BigInteger::FindPrimeInRange(low, high, I(0), I(1), random, p), 1);
  EXPECT_EQ(p.BitLength(), 512);
  EXPECT_TRUE(GmpPrime(p));

  BigInteger q(160, 100, random);
  BigInteger dsaP;
  // Residue 1 with step q makes the result 1 + kq, so q divides dsaP - 1.
  ASSERT_EQ(BigInteger::FindPrimeInRange(low, high, I(1), q, random, dsaP), 1);
  EXPECT_GE(dsaP.CompareTo(low), 0);
  EXPECT_LE(dsaP.CompareTo(high), 0);
  BigInteger r;
  ASSERT_EQ(dsaP.Subtract(BigInteger::One).Mod(q, r), 0);
  EXPECT_TRUE(r.IsZero());
  EXPECT_TRUE(GmpPrime(dsaP));
}

class RandomPrime : public ::testing::TestWithParam<int> {};

TEST_P(RandomPrime, HasExactlyTheBitLength) {
  RandomSource random;
  const int bits = GetParam();
  BigInteger p(bits, 100, random);
  EXPECT_EQ(p.BitLength(), bits);
  EXPECT_TRUE(p.IsOdd());
  EXPECT_TRUE(p.TestBit(bits - 1));
  EXPECT_TRUE(p.IsProbablePrime(100, &random));
  EXPECT_TRUE(GmpPrime(p));
}

// The smallest sizes leave hardly any choice: with 2 bits the only odd prime is 3, with 3 bits
// there are just 5 and 7.
INSTANTIATE_TEST_SUITE_P(Sizes, RandomPrime, ::testing::Values(2, 3, 12, 20, 64, 512, 1024, 2048));

}  // namespace
}  // namespace velquor
