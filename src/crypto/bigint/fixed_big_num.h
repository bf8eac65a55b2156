// FixedBigNum: the allocation-free signed integer of the prime-curve code. A
// value lives in a fixed array of 384 words (least significant first); every
// operation is static, reads its operands and writes a caller-supplied
// result. Results: 0, 20480 (capacity exceeded) or 20481 (zero modulus or
// operand where a nonzero one is needed).
#pragma once

#include <cstdint>

#include "crypto/random_source.h"

namespace velquor {

struct FixedBigNum {
  static constexpr int kCapacity = 384;
  static constexpr int kCapacityExceeded = 20480;
  static constexpr int kZeroOperand = 20481;

  int32_t length;
  uint32_t words[kCapacity];
  int32_t nonNegative;

  // The value 1 (the other words are left as they are).
  FixedBigNum() : length(1), nonNegative(1) { words[0] = 1; }
  explicit FixedBigNum(uint32_t w) : length(1), nonNegative(1) { words[0] = w; }

  static const FixedBigNum One;

  // Big-endian bytes; an empty input, or one of more than 1,536 significant
  // bytes, gives length 0. The sign flag is left as it was.
  static void FromBytes(const uint8_t* data, int count, FixedBigNum& out);
  static void RandomFill(FixedBigNum& out, int wordCount, RandomSource& random);
  static void Copy(FixedBigNum& out, const FixedBigNum& x);
  static void SetZero(FixedBigNum& x);
  static int Add(const FixedBigNum& a, const FixedBigNum& b, FixedBigNum& out);
  static int Add(const FixedBigNum& a, uint32_t w, FixedBigNum& out);
  static int Subtract(const FixedBigNum& a, const FixedBigNum& b, FixedBigNum& out);
  static void AddMagnitudes(const FixedBigNum& a, const FixedBigNum& b, FixedBigNum& out);
  static void SubtractMagnitudes(const FixedBigNum& a, const FixedBigNum& b, FixedBigNum& out);
  static int Multiply(const FixedBigNum& a, const FixedBigNum& b, FixedBigNum& out);
  static void ShiftLeftOne(FixedBigNum& x);
  static void ShiftRightOne(FixedBigNum& x);
  static void ShiftRight(FixedBigNum& x, int bits);
  static int IsZero(const FixedBigNum& x);
  static int IsEven(const FixedBigNum& x);
  static int TestBit(const FixedBigNum& x, int i);
  static int IsGreater(const FixedBigNum& a, const FixedBigNum& b);
  static int Equals(const FixedBigNum& a, const FixedBigNum& b);
  static int BitLength(const FixedBigNum& x);
  // out = |a| mod m.
  static int Mod(const FixedBigNum& a, const FixedBigNum& m, FixedBigNum& out);
  // gcd(a, m) and a non-negative c with c * a = gcd (mod m), c not reduced.
  static int ModInverse(const FixedBigNum& a, const FixedBigNum& m, FixedBigNum& gcd, FixedBigNum& c);
  // out = a * b * 2^(-32n) mod m, held at length n.
  static int MontgomeryMultiply(const FixedBigNum& a, const FixedBigNum& b, const FixedBigNum& m, uint32_t mPrime,
                                int n, FixedBigNum& out);
  // out = base^exponent mod m for exponent >= 0. An odd m (at most 383 words)
  // takes the Montgomery ladder of squarings; an even m (at most 192 words)
  // plain square-and-multiply with Mod.
  static int ModPow(const FixedBigNum& base, const FixedBigNum& exponent, const FixedBigNum& m, FixedBigNum& out);

 private:
  void Normalize();
};

}  // namespace velquor
