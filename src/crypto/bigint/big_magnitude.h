// BigMagnitude: the mutable unsigned working number behind BigInteger. Its
// operations change the number in place and keep spare room in its word
// array, so long division and modular inversion need few allocations.
// Words are 32-bit, most significant first; the value is
// words[offset .. offset + length - 1]. Internal to the big-integer code.
#pragma once

#include <cstdint>

#include "crypto/bigint/word_arith.h"

namespace velquor {

class BigMagnitude {
 public:
  uint32_t* words = nullptr;
  int32_t capacity = 0;
  int32_t length = 0;
  int32_t offset = 0;
  int32_t owned = 0;

  BigMagnitude();                                   // zero, one-word array
  explicit BigMagnitude(uint32_t value);            // a one-word value (zero for 0)
  BigMagnitude(const uint32_t* source, int count);  // copies the words, not normalized
  BigMagnitude(const BigMagnitude& other);
  BigMagnitude& operator=(const BigMagnitude& other);
  virtual ~BigMagnitude();

  bool IsZero() const { return length == 0; }
  bool IsOne() const { return length == 1 && words[offset] == 1; }
  bool IsOdd() const { return length > 0 && (words[offset + length - 1] & 1) != 0; }
  uint32_t LastWord() const { return words[offset + length - 1]; }
  void Clear() { length = 0; offset = 0; }
  // Replaces the value by `count` words (normalized afterwards).
  void SetWords(const uint32_t* source, int count);
  void SetWord(uint32_t value);
  // Makes the value occupy words[0 .. length - 1] (offset 0).
  void Compact();
  // Exchanges the whole state with another number (no copying).
  void Swap(BigMagnitude& other);

  void Add(const BigMagnitude& other);
  // this = |this - other|; returns the sign of this - other.
  int Subtract(const BigMagnitude& other);
  int Compare(const BigMagnitude& other) const;
  void Normalize();
  // Index of the lowest 1 bit; -1 for zero.
  int LowestSetBit() const;
  void ShiftLeft(int n);
  void ShiftRight(int n);
  void MultiplyWord(uint32_t w, BigMagnitude& out) const;
  void Multiply(const BigMagnitude& other, BigMagnitude& out) const;
  // quotient = this / divisor (divisor nonzero); returns the remainder.
  uint32_t DivideOneWord(uint32_t divisor, BigMagnitude& quotient) const;
  // 0, or 2001 for a zero divisor (outputs untouched).
  int Divide(const BigMagnitude& divisor, BigMagnitude& quotient, BigMagnitude& remainder) const;
  // out = this^-1 mod an odd modulus; 0 or 2002.
  int ModInverse(const BigMagnitude& modulus, BigMagnitude& out) const;
  // out = this^-1 mod 2^k for an odd this; 0 or 2002.
  int ModInversePowerOfTwo(int k, BigMagnitude& out) const;
  int EuclidModInverse(int k, BigMagnitude& out) const;
  // out = this^-1 mod any modulus; 0 or 2002.
  int GeneralModInverse(const BigMagnitude& modulus, BigMagnitude& out) const;

  // c * 2^-k mod p for an odd p.
  static BigMagnitude Fixup(const BigMagnitude& c, const BigMagnitude& p, int k);
  // 2^-k mod an odd modulus.
  static BigMagnitude InversePowerOfTwo(const BigMagnitude& modulus, int k);

 protected:
  // Division with 64-bit digits for divisors of three words or more.
  int DivideLimbs(const BigMagnitude& divisor, BigMagnitude& quotient, BigMagnitude& remainder) const;
  // Makes room for `count` words at the front of an owned array; the value
  // is dropped (callers rewrite it).
  void Reserve(int count);
};

class SignedBigMagnitude : public BigMagnitude {
 public:
  int32_t sign = 1;

  SignedBigMagnitude() = default;
  explicit SignedBigMagnitude(uint32_t value) : BigMagnitude(value) {}
  explicit SignedBigMagnitude(const BigMagnitude& value) : BigMagnitude(value) {}

  void SignedAdd(const SignedBigMagnitude& other);
  void SignedAdd(const BigMagnitude& other);  // other counted as positive
  void SignedSubtract(const SignedBigMagnitude& other);
};

}  // namespace velquor
