// BigInteger: the library's arbitrary-precision signed integer. A value type:
// operations leave their operands unchanged and return a new value or write
// an out-parameter with an integer result code (0 for success); nothing
// throws. The magnitude is held in 32-bit words, most significant first;
// zero is sign 0 with no words. The fields are public because the
// public-key code builds values in place with MagnitudeFromBytes.
#pragma once

#include <cstdint>

#include "crypto/random_source.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

class BigMagnitude;

namespace bigint_codes {
constexpr int kDivideByZero = 2001;      // Divide, Remainder
constexpr int kNoInverse = 2002;         // ModInverse, ModPow with a negative exponent
constexpr int kBadModulus = 2003;        // modulus zero or negative
constexpr int kNegativeExponent = 2004;  // Pow
}  // namespace bigint_codes

class BigInteger {
 public:
  int32_t sign = 0;
  uint32_t* words = nullptr;
  int32_t length = 0;
  mutable int32_t bitLengthCache = -1;
  mutable int32_t lowestSetBitCache = -2;
  mutable int32_t firstNonzeroWordCache = -2;

  static const BigInteger Zero;
  static const BigInteger One;

  BigInteger() = default;
  explicit BigInteger(int64_t value);
  // Unsigned big-endian magnitude with the given sign (+1 or -1).
  BigInteger(const uint8_t* data, int byteLength, int sign);
  // Big-endian two's complement.
  BigInteger(const uint8_t* data, int byteLength);
  // Digits of radix 2 to 32 (no sign, no spaces); anything else gives zero.
  BigInteger(const char* text, int textLength, int radix, int sign);
  BigInteger(const BigMagnitude& magnitude, int sign);
  // A random probable prime of exactly bitLength bits (at least 2).
  BigInteger(int bitLength, int certainty, RandomSource& random);
  BigInteger(const BigInteger& other);
  BigInteger(BigInteger&& other) noexcept;
  BigInteger& operator=(const BigInteger& other);
  BigInteger& operator=(BigInteger&& other) noexcept;
  void Assign(const BigInteger& other) { *this = other; }
  ~BigInteger();

  // Replaces words/length by the magnitude of unsigned big-endian bytes,
  // releasing the array held before (of `length` words). Sign untouched.
  static void MagnitudeFromBytes(uint32_t*& words, int& length, const uint8_t* data, int byteLength);
  // out = a positive random value of exactly bitCount bits (top bit set).
  static void RandomBits(BigInteger& out, int bitCount, RandomSource& random);
  // out = a uniformly random value in [0, bound) for a positive bound.
  static void RandomBelow(BigInteger& out, const BigInteger& bound, RandomSource& random);
  // Big-endian two's complement; 0 or 200.
  int ToBytes(ByteString& out) const;

  bool IsZero() const { return sign == 0; }
  bool IsNegative() const { return sign < 0; }
  bool IsOne() const { return sign > 0 && length == 1 && words[0] == 1; }
  bool IsOdd() const { return length > 0 && (words[length - 1] & 1) != 0; }

  int CompareTo(const BigInteger& other) const;
  static int CompareMagnitudes(const uint32_t* a, int aLength, const uint32_t* b, int bLength);
  int Equals(const BigInteger& other) const;

  BigInteger Add(const BigInteger& other) const;
  BigInteger Subtract(const BigInteger& other) const;
  BigInteger Multiply(const BigInteger& other) const;
  BigInteger Square() const;
  BigInteger Negate() const;
  BigInteger Abs() const;
  BigInteger ShiftLeft(int n) const;
  // Rounds toward minus infinity.
  BigInteger ShiftRight(int n) const;

  // Division truncates toward zero; the remainder takes the dividend's sign.
  // Each returns 0, or 2001 for a zero divisor (outputs set to zero).
  int DivideAndRemainder(const BigInteger& divisor, BigInteger& quotient, BigInteger& remainder) const;
  int Divide(const BigInteger& divisor, BigInteger& quotient) const;
  int Remainder(const BigInteger& divisor, BigInteger& remainder) const;

  // out in [0, modulus); 0 or 2003.
  int Mod(const BigInteger& modulus, BigInteger& out) const;
  // 0, 2003 (modulus <= 0) or 2002 (no inverse).
  int ModInverse(const BigInteger& modulus, BigInteger& out) const;
  // 0 or 2004.
  int Pow(int exponent, BigInteger& out) const;
  // out = this^exponent mod modulus in [0, modulus), windowed Montgomery.
  // 0, 2003 (modulus <= 0, out untouched) or 2002 (negative exponent without
  // an inverse, out zero).
  int ModPow(const BigInteger& exponent, const BigInteger& modulus, BigInteger& out) const;
  // out = this^e1 * other^e2 mod modulus in [0, modulus), for public values
  // (signature verification): the two powers share one pass of squarings
  // (Straus), each exponent's sliding windows multiplied in where they end.
  // Negative exponents and bases are taken as ModPow takes them. 0, 2003
  // (modulus <= 0, out untouched) or 2002 (a negative exponent without an
  // inverse, out zero).
  int ModPowProduct(const BigInteger& e1, const BigInteger& other, const BigInteger& e2, const BigInteger& modulus,
                    BigInteger& out) const;
  // Plain square-and-multiply; a negative exponent gives the inverse power.
  // 0, 2003 (out one) or 2002 (out zero).
  int ModPowBinary(const BigInteger& exponent, const BigInteger& modulus, BigInteger& out) const;
  // out = this^exponent mod modulus for a secret exponent: fixed windows, the
  // table entry read by a masked pass over all entries, one-pass Montgomery
  // with a masked final subtraction, so neither branches nor addresses depend
  // on the exponent bits (only on its word count). 0, or 2003 unless the
  // modulus is odd and above 1 and the exponent non-negative (out untouched).
  int ModPowSecret(const BigInteger& exponent, const BigInteger& modulus, BigInteger& out) const;
  // out1 = this^e1 mod m1 and out2 = this^e2 mod m2 as two ModPowSecret
  // calls would give them (the CRT halves of an RSA private operation); on
  // processors where two such exponentiations run faster side by side, they
  // do. 0, or 2003 as ModPowSecret for either pair (both outs untouched).
  int ModPowSecretPair(const BigInteger& e1, const BigInteger& m1, const BigInteger& e2, const BigInteger& m2,
                       BigInteger& out1, BigInteger& out2) const;

  int BitLength() const;
  // Word n of the infinite two's-complement form, least significant first.
  uint32_t GetWord(int n) const;
  bool TestBit(int n) const;
  int LowestSetBit() const;

  // The test for numbers from outside (callers, files, peers): Baillie-PSW,
  // then the random Miller-Rabin rounds of the certainty; a null random uses
  // a source of its own. The library's prime searches use PassesMillerRabin.
  bool IsProbablePrime(int certainty, RandomSource* random) const;
  // 1 with out = a probable prime p in [low, high], p = residue mod step;
  // 0 when the range holds none.
  static int FindPrimeInRange(const BigInteger& low, const BigInteger& high, const BigInteger& residue,
                              const BigInteger& step, RandomSource& random, BigInteger& out);
  // 1 with x = the first odd probable prime from x up to limit congruent to
  // residue mod step; 0 when there is none.
  static int FindPrimeInProgression(BigInteger& x, const BigInteger& limit, const BigInteger& residue,
                                    const BigInteger& step);

  // Takes ownership of a word array of exactly `count` words (from the
  // big-integer allocator), strips leading zeros and sets the sign.
  void AdoptWords(uint32_t* array, int count, int newSign);

 private:
  // this + other, with `otherSign` standing for the sign of other (other.sign
  // adds it, -other.sign subtracts it).
  BigInteger AddSigned(const BigInteger& other, int otherSign) const;
  void Release();
  void ResetCaches() const {
    bitLengthCache = -1;
    lowestSetBitCache = -2;
    firstNonzeroWordCache = -2;
  }
  int FirstNonzeroWord() const;
};

}  // namespace velquor
