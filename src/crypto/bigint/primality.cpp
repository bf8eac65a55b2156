// Probable-prime tests: Miller-Rabin rounds, the strong Lucas test and
// Baillie-PSW. No composite is known to pass Baillie-PSW; Miller-Rabin with a
// few random bases is only sound for random candidates, since numbers built
// to fool it (products like p(2p - 1)) have a quarter of all bases as liars.
#include "crypto/bigint/primality.h"

#include "crypto/bigint/prime_sieve.h"

namespace velquor {
namespace {

// Jacobi symbol (a / n) for an odd positive n; a may be negative.
int Jacobi(int64_t a, const BigInteger& n) {
  BigInteger x;
  BigInteger(a).Mod(n, x);
  BigInteger m = n;
  int result = 1;
  while (!x.IsZero()) {
    const int zeros = x.LowestSetBit();
    x = x.ShiftRight(zeros);
    const uint32_t m8 = m.GetWord(0) & 7;
    if ((zeros & 1) != 0 && (m8 == 3 || m8 == 5)) result = -result;
    if ((x.GetWord(0) & 3) == 3 && (m.GetWord(0) & 3) == 3) result = -result;
    BigInteger r;
    m.Mod(x, r);
    m = static_cast<BigInteger&&>(x);
    x = static_cast<BigInteger&&>(r);
  }
  return m.IsOne() ? result : 0;
}

// x / 2 mod n for x in [0, n), n odd.
BigInteger Half(const BigInteger& x, const BigInteger& n) {
  return (x.IsOdd() ? x.Add(n) : x).ShiftRight(1);
}

BigInteger MulMod(const BigInteger& a, const BigInteger& b, const BigInteger& n) {
  BigInteger r;
  a.Multiply(b).Mod(n, r);
  return r;
}

}  // namespace

int ProbablePrimeRounds(int bitLength, int certainty) {
  int rounds = bitLength < 100 ? 100 : bitLength < 256 ? 43 : bitLength < 512 ? 30 : bitLength < 768 ? 16
               : bitLength < 1024 ? 8 : 4;
  if (certainty < rounds) rounds = certainty < 0 ? 0 : certainty;
  return rounds;
}

bool IsPerfectSquare(const BigInteger& n) {
  if (n.sign < 0) return false;
  if (n.IsZero()) return true;
  // Squares are 0, 1, 4 or 9 mod 16: most numbers stop here.
  const uint32_t low = n.GetWord(0) & 15;
  if (low != 0 && low != 1 && low != 4 && low != 9) return false;
  // Newton's iteration from above: r = floor(sqrt(n)).
  BigInteger r = BigInteger::One.ShiftLeft((n.BitLength() + 1) / 2);
  for (;;) {
    BigInteger q;
    n.Divide(r, q);
    BigInteger next = r.Add(q).ShiftRight(1);
    if (next.CompareTo(r) >= 0) break;
    r = static_cast<BigInteger&&>(next);
  }
  return r.Square().Equals(n) != 0;
}

bool IsStrongProbablePrime(const BigInteger& n, const BigInteger& base) {
  const BigInteger nMinusOne = n.Subtract(BigInteger::One);
  const int s = nMinusOne.LowestSetBit();
  const BigInteger d = nMinusOne.ShiftRight(s);
  BigInteger x;
  base.ModPow(d, n, x);
  if (x.IsOne() || x.Equals(nMinusOne)) return true;
  for (int r = 1; r < s; ++r) {
    x = MulMod(x, x, n);
    if (x.Equals(nMinusOne)) return true;
    if (x.IsOne()) return false;  // 1 reached without passing -1: a nontrivial root of 1
  }
  return false;
}

bool IsStrongLucasProbablePrime(const BigInteger& n) {
  if (IsPerfectSquare(n)) return false;  // no D with (D / n) = -1 exists
  // Selfridge: the first D of 5, -7, 9, -11, ... with (D / n) = -1.
  int64_t d = 5;
  for (;;) {
    const int j = Jacobi(d, n);
    if (j == -1) break;
    // (D / n) = 0: D shares a factor with n, which is composite unless it is |D|.
    if (j == 0 && BigInteger(d < 0 ? -d : d).Equals(n) == 0) return false;
    d = d > 0 ? -(d + 2) : -d + 2;
  }
  BigInteger dd;
  BigInteger(d).Mod(n, dd);
  BigInteger q;
  BigInteger((1 - d) / 4).Mod(n, q);
  // n + 1 = 2^s * k with k odd; U_k and V_k by the binary method from U_1 = V_1 = 1 (P = 1).
  const BigInteger nPlusOne = n.Add(BigInteger::One);
  const int s = nPlusOne.LowestSetBit();
  const BigInteger k = nPlusOne.ShiftRight(s);
  BigInteger u = BigInteger::One, v = BigInteger::One, qk = q;  // qk = Q^(index)
  for (int bit = k.BitLength() - 2; bit >= 0; --bit) {
    // Doubling: U_2i = U_i V_i, V_2i = (V_i^2 + D U_i^2) / 2.
    BigInteger u2 = MulMod(u, v, n);
    BigInteger v2;
    v.Square().Add(dd.Multiply(u.Square())).Mod(n, v2);
    u = static_cast<BigInteger&&>(u2);
    v = Half(v2, n);
    qk = MulMod(qk, qk, n);
    if (k.TestBit(bit)) {
      // Step: U_i+1 = (U_i + V_i) / 2, V_i+1 = (D U_i + V_i) / 2.
      BigInteger su, sv;
      u.Add(v).Mod(n, su);
      dd.Multiply(u).Add(v).Mod(n, sv);
      u = Half(su, n);
      v = Half(sv, n);
      qk = MulMod(qk, q, n);
    }
  }
  if (u.IsZero() || v.IsZero()) return true;
  // V_(2^r k) = V^2 - 2 Q^(2^(r-1) k) for r = 1 .. s - 1.
  for (int r = 1; r < s; ++r) {
    BigInteger next;
    v.Square().Subtract(qk.ShiftLeft(1)).Mod(n, next);
    v = static_cast<BigInteger&&>(next);
    if (v.IsZero()) return true;
    qk = MulMod(qk, qk, n);
  }
  return false;
}

bool IsBailliePswProbablePrime(const BigInteger& n) {
  return IsStrongProbablePrime(n, BigInteger(2)) && IsStrongLucasProbablePrime(n);
}

bool PassesMillerRabin(const BigInteger& n, int certainty, RandomSource& random) {
  if (n.sign <= 0) return false;
  if (n.length == 1 && n.words[0] == 2) return true;
  if (!n.IsOdd()) return false;
  if (certainty <= 0) return true;
  if (n.length == 1 && n.words[0] < 2u * static_cast<uint32_t>(SmallPrimeSieve.length)) {
    return !SmallPrimeSieve.IsSet(static_cast<int>(n.words[0] / 2));
  }
  const int rounds = ProbablePrimeRounds(n.BitLength(), certainty);
  const BigInteger baseRange = n.Subtract(BigInteger(3));  // bases 2 .. n - 2
  const BigInteger two(2);
  for (int round = 0; round < rounds; ++round) {
    BigInteger b;
    BigInteger::RandomBelow(b, baseRange, random);
    if (!IsStrongProbablePrime(n, b.Add(two))) return false;
  }
  return true;
}

bool BigInteger::IsProbablePrime(int certainty, RandomSource* random) const {
  RandomSource own;
  RandomSource& rng = random != nullptr ? *random : own;
  // Small values, even values and a certainty of 0 are settled without rounds.
  const bool settled = sign <= 0 || !IsOdd() || certainty <= 0 ||
                       (length == 1 && words[0] < 2u * static_cast<uint32_t>(SmallPrimeSieve.length));
  if (settled) return PassesMillerRabin(*this, certainty, rng);
  return IsBailliePswProbablePrime(*this) && PassesMillerRabin(*this, certainty, rng);
}

}  // namespace velquor
