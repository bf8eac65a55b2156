/*
 * Finds primes at random or in an arithmetic progression, crossing out multiples of small primes
 * first so that few candidates reach PassesMillerRabin. The random-prime constructor sieves a
 * window of odd numbers above an even random base and takes the first survivor that passes, moving
 * on or redrawing when none fits. The range search tries random windows, then an ordered walk,
 * both through FindPrimeInProgression, which pulls terms from a ProgressionSieve that rebuilds its
 * flags window by window. The first sieve takes its primes from SmallPrimeSieve, which must be
 * built before use; the second reads a table made at compile time.
 */
#include <cstring>

#include "crypto/bigint/primality.h"
#include "crypto/bigint/prime_sieve.h"
#include "crypto/bigint/word_arith.h"
#include "foundation/core/memory.h"

namespace velquor {
namespace {

// PassesMillerRabin settles values below 2 * 9600 = 19200 from this sieve alone, so the size also
// sets where its rounds begin.
constexpr int kSmallSieveBits = 9600;

// Remainder of a non-negative value by a small divisor.
uint32_t WordRemainder(const BigInteger& x, uint32_t divisor) {
  uint64_t r = 0;
  // Words run from the most significant down. r stays below the 32-bit divisor, so r << 32 with
  // the next word fits in 64 bits. Words {1, 5} by 7: r = 1, then (2^32 + 5) mod 7 = 2.
  for (int i = 0; i < x.length; ++i) r = ((r << 32) | x.words[i]) % divisor;
  return static_cast<uint32_t>(r);
}

// Inverse of a modulo a prime p (0 < a < p), by the extended Euclidean algorithm.
uint32_t SmallInverse(uint32_t a, uint32_t p) {
  // Each r keeps r = t * a (mod p), so when r reaches 1, t is the inverse. It may end negative but
  // above -p, hence the single correction: a = 3, p = 7 ends at t = -2, giving 5, and 3 * 5 = 15 =
  // 1 mod 7.
  int64_t t = 0, newT = 1;
  int64_t r = p, newR = a;
  while (newR != 0) {
    int64_t q = r / newR;
    int64_t tmp = t - q * newT;
    t = newT;
    newT = tmp;
    tmp = r - q * newR;
    r = newR;
    newR = tmp;
  }
  if (t < 0) t += p;
  return static_cast<uint32_t>(t);
}

// 1 and the odd primes up to 32719, by a sieve over the odd numbers (cheap
// enough for every compiler's constant-evaluation limit).
constexpr std::array<uint16_t, kProgressionPrimeCount> BuildProgressionTable() {
  constexpr int kOdd = (32719 - 1) / 2 + 1;  // odd numbers 1 .. 32719, index i for 2i + 1
  bool composite[kOdd] = {};
  for (int i = 1; (2 * i + 1) * (2 * i + 1) <= 32719; ++i) {
    if (composite[i]) continue;
    const int p = 2 * i + 1;
    // Starts at the index of p * p, since smaller multiples have a smaller prime factor; p index
    // steps are 2p in value. For p = 3, j = 4 stands for 9.
    for (int j = (p * p - 1) / 2; j < kOdd; j += p) composite[j] = true;
  }
  std::array<uint16_t, kProgressionPrimeCount> t{};
  t[0] = 1;
  int n = 1;
  for (int i = 1; i < kOdd && n < kProgressionPrimeCount; ++i) {
    if (!composite[i]) t[n++] = static_cast<uint16_t>(2 * i + 1);
  }
  return t;
}

BigInteger Gcd(BigInteger a, BigInteger b) {
  a = a.Abs();
  b = b.Abs();
  while (!b.IsZero()) {
    BigInteger r;
    a.Remainder(b, r);
    a = static_cast<BigInteger&&>(b);
    b = static_cast<BigInteger&&>(r);
  }
  return a;
}

constexpr std::array<uint16_t, kProgressionPrimeCount> kProgressionTable = BuildProgressionTable();
// Ties the count to the limit: with too few primes the table would end in zeros, which BuildWindow
// would use as divisors.
static_assert(kProgressionTable[1] == 3 && kProgressionTable[kProgressionPrimeCount - 1] == 32719,
              "progression sieve table");

}  // namespace

// The priority builds this before globals that have none, in other translation units too, so their
// initializers may already search for primes. Small must not read SmallPrimeSieve itself.
__attribute__((init_priority(201))) const PrimeSieve SmallPrimeSieve = PrimeSieve::Small(kSmallSieveBits);

std::array<uint16_t, kProgressionPrimeCount> const& ProgressionPrimeTable() { return kProgressionTable; }

// ---- PrimeSieve

PrimeSieve::PrimeSieve(int bitCount) : length(bitCount < 0 ? 0 : bitCount) {
  int wordCount = (length + 63) / 64;
  // At least one 64-bit word is allocated, even for length 0. AllocateWords counts 32-bit words,
  // hence size / 4; the destructor derives the same count from length, so length must not change
  // in between.
  std::size_t size = sizeof(uint64_t) * static_cast<std::size_t>(wordCount < 1 ? 1 : wordCount);
  bits = reinterpret_cast<uint64_t*>(bigint_detail::AllocateWords(static_cast<int>(size / 4)));
  std::memset(bits, 0, size);
}

PrimeSieve::PrimeSieve(PrimeSieve&& other) noexcept : bits(other.bits), length(other.length) {
  other.bits = nullptr;
  other.length = 0;
}

PrimeSieve::~PrimeSieve() {
  int wordCount = (length + 63) / 64;
  bigint_detail::FreeWords(reinterpret_cast<uint32_t*>(bits), 2 * (wordCount < 1 ? 1 : wordCount));
}

PrimeSieve PrimeSieve::Small(int bitCount) {
  PrimeSieve s(bitCount);
  s.Set(0);  // 1 is not prime
  for (int i = 1; i < bitCount; ++i) {
    if (s.IsSet(i)) continue;
    int p = 2 * i + 1;
    // i + p is the index of 3p, the first odd multiple after p: for p = 5, i = 2 and j = 7 stands
    // for 15.
    for (int64_t j = static_cast<int64_t>(i) + p; j < bitCount; j += p) s.Set(static_cast<int>(j));
  }
  return s;
}

PrimeSieve::PrimeSieve(const BigInteger& base, int searchLength) : PrimeSieve(searchLength) {
  const PrimeSieve& small = SmallPrimeSieve;
  for (int k = 1; k < small.length; ++k) {
    if (small.IsSet(k)) continue;
    uint32_t p = static_cast<uint32_t>(2 * k + 1);
    uint32_t r = WordRemainder(base, p);
    // base + s is the first multiple of p above base. Only odd offsets have a bit, so an even s
    // moves on by the odd p. Base 100, p = 7: r = 2, s = 5, and bit 2 stands for 105. A prime p
    // inside the window is crossed out too, which costs the random search nothing: it wants at
    // least 20 bits and p has at most 15.
    uint32_t s = p - r;
    if ((s & 1) == 0) s += p;
    for (int64_t i = (s - 1) / 2; i < length; i += p) Set(static_cast<int>(i));
  }
}

bool PrimeSieve::Retrieve(const BigInteger& base, int certainty, RandomSource& random, BigInteger& out) const {
  for (int i = 0; i < length; ++i) {
    if (IsSet(i)) continue;
    // Must be the base the sieve was built with, or the bits describe other numbers.
    BigInteger candidate = base.Add(BigInteger(static_cast<int64_t>(2) * i + 1));
    if (PassesMillerRabin(candidate, certainty, random)) {
      out = static_cast<BigInteger&&>(candidate);
      return true;
    }
  }
  return false;
}

// ---- Random-prime constructor

BigInteger::BigInteger(int bitLength, int certainty, RandomSource& random) {
  if (bitLength < 2) return;  // no prime has fewer than two bits
  if (bitLength < 20) {
    // Too short for a sieve: draw odd numbers of the exact length.
    for (;;) {
      BigInteger p;
      RandomBits(p, bitLength, random);
      p = p.Add(p.IsOdd() ? Zero : One);
      // Making p odd cannot lengthen it, but a short draw is rejected here. For bitLength 2 the
      // only odd value is 3, so 2 is never returned.
      if (p.BitLength() == bitLength && PassesMillerRabin(p, certainty, random)) {
        *this = static_cast<BigInteger&&>(p);
        return;
      }
    }
  }
  // The window grows with the length, as primes thin out: 1024 bits give 51 * 64 = 3264 odd
  // numbers. Below 20 bits this would be 0, hence the branch above.
  int searchLength = (bitLength / 20) * 64;
  BigInteger p;
  RandomBits(p, bitLength, random);
  if (p.IsOdd()) p = p.Subtract(One);
  BigInteger found;
  bool ok = PrimeSieve(p, searchLength).Retrieve(p, certainty, random, found);
  BigInteger advance(2 * static_cast<int64_t>(searchLength));
  // A hit can still have the wrong length, as when the window runs past 2^bitLength. Adding
  // advance starts the next window right after the last candidate; once the base itself has the
  // wrong length, it is redrawn.
  while (!ok || found.BitLength() != bitLength) {
    p = p.Add(advance);
    if (p.BitLength() != bitLength) RandomBits(p, bitLength, random);
    if (p.IsOdd()) p = p.Subtract(One);
    ok = PrimeSieve(p, searchLength).Retrieve(p, certainty, random, found);
  }
  *this = static_cast<BigInteger&&>(found);
}

// ---- Progression sieve

ProgressionSieve::ProgressionSieve(const BigInteger& s, const BigInteger& l, const BigInteger& st)
    : start(s), limit(l), step(st) {
  BuildWindow();
}

ProgressionSieve::~ProgressionSieve() { ReleaseFlags(); }

void ProgressionSieve::ReleaseFlags() {
  if (flags != nullptr) FreeBlock(flags, sizeof(uint16_t) * static_cast<std::size_t>(flagCount_));
  flags = nullptr;
  flagCount_ = 0;
  count = 0;
}

int ProgressionSieve::BuildWindow() {
  ReleaseFlags();
  position = 0;
  // An empty progression returns 0 with count 0, which NextCandidate reads as the end. A failed
  // allocation also leaves count 0, so the constructor can ignore the result.
  if (step.sign <= 0 || limit.CompareTo(start) < 0) return 0;
  BigInteger terms;
  limit.Subtract(start).Divide(step, terms);
  terms = terms.Add(BigInteger::One);
  // Both ends count: start 1, limit 31, step 10 give 30 / 10 + 1 = 4 terms. The last word is the
  // least significant and holds the whole number once it is at most 32768.
  int n = terms.CompareTo(BigInteger(32768)) > 0 ? 32768 : static_cast<int>(terms.words[terms.length - 1]);
  flags = static_cast<uint16_t*>(AllocateBlock(sizeof(uint16_t) * static_cast<std::size_t>(n)));
  if (flags == nullptr) return 200;
  std::memset(flags, 0, sizeof(uint16_t) * static_cast<std::size_t>(n));
  flagCount_ = n;
  count = n;
  const bool smallStart = start.BitLength() < 33;
  const uint64_t startValue = smallStart ? (static_cast<uint64_t>(start.GetWord(1)) << 32) | start.GetWord(0) : 0;
  const uint64_t stepValue = step.BitLength() < 33 ? (static_cast<uint64_t>(step.GetWord(1)) << 32) | step.GetWord(0) : 0;
  for (int k = 1; k < kProgressionPrimeCount; ++k) {
    uint32_t p = kProgressionTable[k];
    uint32_t stepRem = WordRemainder(step, p);
    if (stepRem == 0) continue;  // p divides every term or none: nothing to mark
    uint32_t c = SmallInverse(stepRem, p);
    uint32_t r = WordRemainder(start, p);
    // Solves start + i * step = 0 (mod p) for the smallest i. Start 11, step 12, p = 5: the
    // inverse of 2 is 3, r = 1, i = 3 * 4 mod 5 = 2, and term 2 is 35.
    uint32_t i = static_cast<uint32_t>((static_cast<uint64_t>(c) * (p - r)) % p);
    // A table prime is never crossed out as its own multiple.
    if (smallStart && stepValue != 0 && startValue + static_cast<uint64_t>(i) * stepValue == p) i += p;
    for (uint32_t j = i; j < static_cast<uint32_t>(n); j += p) flags[j] = 1;
  }
  return 0;
}

int ProgressionSieve::NextCandidate(BigInteger& out) {
  for (;;) {
    while (position < count) {
      int i = position++;
      if (flags[i] == 0) {
        out = start.Add(step.Multiply(BigInteger(static_cast<int64_t>(i))));
        return 1;
      }
    }
    if (count == 0) return 0;
    // Flags are relative to start, so start moves past the finished window before the rebuild,
    // which also resets position.
    start = start.Add(step.Multiply(BigInteger(static_cast<int64_t>(count))));
    if (start.CompareTo(limit) > 0) return 0;
    if (BuildWindow() != 0) return 0;
  }
}

// ---- Searches

int BigInteger::FindPrimeInProgression(BigInteger& x, const BigInteger& limit, const BigInteger& residue,
                                       const BigInteger& step) {
  if (step.sign <= 0) return 0;
  BigInteger st = step;
  BigInteger res = residue;
  if (step.IsOdd()) {
    // Doubling an odd step and making the residue odd skips the even terms, 2 included. Step 5,
    // residue 2 become 10 and 7; from x = 20 the first term is 27.
    st = step.ShiftLeft(1);
    if (!residue.IsOdd()) res = residue.Add(step);
  }
  BigInteger adjust;
  res.Subtract(x).Mod(st, adjust);
  BigInteger start = x.Add(adjust);
  if (start.CompareTo(limit) > 0) return 0;
  ProgressionSieve sieve(start, limit, st);
  BigInteger candidate;
  RandomSource random;
  while (sieve.NextCandidate(candidate)) {
    if (candidate.CompareTo(limit) > 0) return 0;
    // Runs at most 5 rounds, 4 from 1024 bits on. x changes only on success.
    if (PassesMillerRabin(candidate, 5, random)) {
      x = static_cast<BigInteger&&>(candidate);
      return 1;
    }
  }
  return 0;
}

int BigInteger::FindPrimeInRange(const BigInteger& low, const BigInteger& high, const BigInteger& residue,
                                 const BigInteger& step, RandomSource& random, BigInteger& out) {
  // Cleared before the arguments are read, so out must not be the same object as any of them; it
  // stays zero on failure.
  out = Zero;
  if (step.sign <= 0 || high.CompareTo(low) < 0) return 0;
  // The search runs over odd terms (an odd step is doubled); when the odd
  // residue shares a factor with the step, no term is prime and the ordered
  // search below would walk the whole range for nothing.
  {
    BigInteger oddResidue = residue;
    if (step.IsOdd() && !residue.IsOdd()) oddResidue = residue.Add(step);
    if (!step.IsOdd() && !residue.IsOdd()) return 0;
    if (!Gcd(oddResidue, step).IsOne()) return 0;
  }
  constexpr int kRandomAttempts = 16;
  const BigInteger span = high.Subtract(low).Add(One);
  // As many steps as high has bits. Primes near high lie about 0.69 times that far apart on
  // average, so a window has a fair chance of holding one.
  const BigInteger window = step.Multiply(BigInteger(static_cast<int64_t>(high.BitLength())));
  for (int attempt = 0; attempt < kRandomAttempts; ++attempt) {
    // A uniformly random start in [low, high]; the window after it.
    BigInteger offset;
    RandomBelow(offset, span, random);
    BigInteger x = low.Add(offset);
    BigInteger windowLimit = x.Add(window);
    if (windowLimit.CompareTo(high) > 0) windowLimit = high;
    if (FindPrimeInProgression(x, windowLimit, residue, step)) {
      out = static_cast<BigInteger&&>(x);
      return 1;
    }
  }
  // The random windows found nothing: search the whole range in order, which
  // ends when the range holds no prime of the progression.
  BigInteger x = low;
  if (FindPrimeInProgression(x, high, residue, step)) {
    out = static_cast<BigInteger&&>(x);
    return 1;
  }
  return 0;
}

}  // namespace velquor
