// Sieves that cut the candidates reaching the probable-prime test: the
// search sieve of the random-prime constructor (over odd numbers after an even
// base), the load-time sieve of small odd primes, and the sieve over an
// arithmetic progression used by the range search.
#pragma once

#include <array>
#include <cstdint>

#include "crypto/bigint/big_integer.h"

namespace velquor {

class PrimeSieve {
 public:
  uint64_t* bits = nullptr;  // a set bit marks a known composite
  int32_t length = 0;        // number of bits

  // The odd numbers 1 .. 2 * bitCount - 1 by the sieve of Eratosthenes
  // (bit i stands for 2i + 1).
  static PrimeSieve Small(int bitCount);
  // A search sieve of searchLength bits over base + 1, base + 3, ... for an
  // even base, crossed out with the primes of SmallPrimeSieve.
  PrimeSieve(const BigInteger& base, int searchLength);
  PrimeSieve(PrimeSieve&& other) noexcept;
  PrimeSieve(const PrimeSieve&) = delete;
  PrimeSieve& operator=(const PrimeSieve&) = delete;
  ~PrimeSieve();

  bool IsSet(int i) const { return ((bits[i >> 6] >> (i & 63)) & 1) != 0; }
  // The first clear-bit candidate that passes PassesMillerRabin; false if none.
  bool Retrieve(const BigInteger& base, int certainty, RandomSource& random, BigInteger& out) const;

 private:
  explicit PrimeSieve(int bitCount);
  void Set(int i) { bits[i >> 6] |= 1ull << (i & 63); }
};

// 9600 bits: the odd numbers 1 to 19199; built at load, read-only afterwards.
extern const PrimeSieve SmallPrimeSieve;

// 1 and the 3510 odd primes from 3 to 32719, by trial division at compile time.
constexpr int kProgressionPrimeCount = 3511;
std::array<uint16_t, kProgressionPrimeCount> const& ProgressionPrimeTable();

class ProgressionSieve {
 public:
  BigInteger start;
  BigInteger limit;
  BigInteger step;
  int32_t position = 0;
  uint16_t* flags = nullptr;  // 0 candidate, 1 crossed out
  int32_t count = 0;

  ProgressionSieve(const BigInteger& start, const BigInteger& limit, const BigInteger& step);
  ProgressionSieve(const ProgressionSieve&) = delete;
  ProgressionSieve& operator=(const ProgressionSieve&) = delete;
  ~ProgressionSieve();

  // 1 with out = the next term not crossed out; 0 past the limit.
  int NextCandidate(BigInteger& out);

 private:
  int BuildWindow();
  void ReleaseFlags();
  int32_t flagCount_ = 0;
};

}  // namespace velquor
