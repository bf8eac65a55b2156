// The pieces of the probable-prime tests. BigInteger::IsProbablePrime, the
// test for numbers that come from outside (callers, files, peers), runs
// Baillie-PSW (a strong test to base 2 and a strong Lucas test) and then the
// random Miller-Rabin rounds; the library's own prime searches, whose
// candidates are random, run only the Miller-Rabin rounds.
#pragma once

#include "crypto/bigint/big_integer.h"

namespace velquor {

// Miller-Rabin rounds for a candidate of bitLength bits at a certainty: the
// smaller of the certainty and 100, 43, 30, 16, 8 or 4 rounds below 100, 256,
// 512, 768, 1024 bits and from 1024 bits on.
int ProbablePrimeRounds(int bitLength, int certainty);

// n odd and above 3, base in [2, n - 2]: true when n is a strong probable prime to the base.
bool IsStrongProbablePrime(const BigInteger& n, const BigInteger& base);

// n odd and above 3: the strong Lucas test with Selfridge's parameters (the
// first D of 5, -7, 9, -11, ... with Jacobi(D / n) = -1, P = 1, Q = (1 - D) / 4).
// A perfect square is never a Lucas probable prime.
bool IsStrongLucasProbablePrime(const BigInteger& n);

// Baillie-PSW for an odd n above 3: strong to base 2 and strong Lucas.
bool IsBailliePswProbablePrime(const BigInteger& n);

// The search test: odd n, small n by the sieve, then the random Miller-Rabin
// rounds of ProbablePrimeRounds (a certainty of 0 runs none).
bool PassesMillerRabin(const BigInteger& n, int certainty, RandomSource& random);

// True when n (non-negative) is the square of an integer.
bool IsPerfectSquare(const BigInteger& n);

}  // namespace velquor
