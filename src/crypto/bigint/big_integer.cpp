/*
 * Implements signed integers of arbitrary size as a sign (-1, 0, 1) and a magnitude of 32-bit
 * words, most significant first. A magnitude has no leading zero word, and zero has sign 0 and
 * length 0; comparisons and bit counts rely on this. Arithmetic writes its result into a fresh
 * array and hands it to AdoptWords, which restores that form. Byte output and bit queries go
 * through GetWord, which presents the number as endless two's complement. Bit positions are cached
 * on first use, so code that changes a value must also reset the caches.
 */
#include "crypto/bigint/big_integer.h"

#include <cstring>

#include "crypto/bigint/big_magnitude.h"
#include "crypto/bigint/word_arith.h"
#include "crypto/byte_order.h"

namespace velquor {

using bigint_detail::AllocateWords;
using bigint_detail::FreeWords;

// Built before ordinary static objects so that any load-time user finds them.
__attribute__((init_priority(200))) const BigInteger BigInteger::Zero;
__attribute__((init_priority(200))) const BigInteger BigInteger::One(1);

namespace {

// Returns a fresh array holding x + y (xlen >= ylen), with its word count.
uint32_t* AddWords(const uint32_t* x, int xlen, const uint32_t* y, int ylen, int* outLen) {
  // The extra top word takes the final carry, so the sum cannot overflow; when it stays zero,
  // AdoptWords strips it.
  uint32_t* r = AllocateWords(xlen + 1);
  uint64_t carry = 0;
  int xi = xlen - 1;
  int yi = ylen - 1;
  int ri = xlen;
  while (yi >= 0) {
    carry += static_cast<uint64_t>(x[xi--]) + y[yi--];
    r[ri--] = static_cast<uint32_t>(carry);
    carry >>= 32;
  }
  while (xi >= 0) {
    carry += x[xi--];
    r[ri--] = static_cast<uint32_t>(carry);
    carry >>= 32;
  }
  r[0] = static_cast<uint32_t>(carry);
  *outLen = xlen + 1;
  return r;
}

// Returns a fresh array holding big - small (big >= small in magnitude).
uint32_t* SubtractWords(const uint32_t* big, int blen, const uint32_t* small, int slen) {
  uint32_t* r = AllocateWords(blen);
  // borrow is 0 or -1. For 0 - 1, d is -1: the stored word is 0xFFFFFFFF and the shift carries -1
  // into the next word.
  int64_t borrow = 0;
  int bi = blen - 1;
  int si = slen - 1;
  while (si >= 0) {
    int64_t d = static_cast<int64_t>(big[bi]) - small[si--] + borrow;
    r[bi--] = static_cast<uint32_t>(d);
    borrow = d >> 32;
  }
  while (bi >= 0) {
    int64_t d = static_cast<int64_t>(big[bi]) + borrow;
    r[bi--] = static_cast<uint32_t>(d);
    borrow = d >> 32;
  }
  return r;
}

}  // namespace

// Takes ownership of array, which must come from AllocateWords with exactly count words and must
// not be this number's own, since that is released first. Leading zeros are dropped, and a newSign
// of 0 counts as positive unless the value is zero.
void BigInteger::AdoptWords(uint32_t* array, int count, int newSign) {
  Release();
  int skip = 0;
  while (skip < count && array[skip] == 0) ++skip;
  int n = count - skip;
  if (n == 0) {
    FreeWords(array, count);
    return;
  }
  if (skip == 0) {
    words = array;
  } else {
    // A shorter value moves to an array of its exact size, because length is also the word count
    // later given to FreeWords.
    words = AllocateWords(n);
    std::memcpy(words, array + skip, sizeof(uint32_t) * static_cast<std::size_t>(n));
    FreeWords(array, count);
  }
  length = n;
  sign = newSign < 0 ? -1 : 1;
}

void BigInteger::Release() {
  FreeWords(words, length);
  words = nullptr;
  length = 0;
  sign = 0;
  ResetCaches();
}

BigInteger::BigInteger(int64_t value) {
  if (value == 0) return;
  // Negating in unsigned arithmetic also handles the most negative int64_t, whose magnitude 2^63
  // has no signed form.
  uint64_t mag = value < 0 ? 0ull - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  sign = value < 0 ? -1 : 1;
  if (mag >> 32 == 0) {
    words = AllocateWords(1);
    words[0] = static_cast<uint32_t>(mag);
    length = 1;
  } else {
    words = AllocateWords(2);
    words[0] = static_cast<uint32_t>(mag >> 32);
    words[1] = static_cast<uint32_t>(mag);
    length = 2;
  }
}

BigInteger::BigInteger(const uint8_t* data, int byteLength, int signValue) {
  MagnitudeFromBytes(words, length, data, byteLength);
  // Zero bytes give sign 0 whatever signValue says; otherwise a signValue of 0 counts as positive.
  sign = length == 0 ? 0 : (signValue < 0 ? -1 : 1);
}

// Reads big-endian two's complement, so the top bit of the first byte decides the sign.
BigInteger::BigInteger(const uint8_t* data, int byteLength) {
  if (data == nullptr || byteLength <= 0) return;
  if (data[0] < 0x80) {
    MagnitudeFromBytes(words, length, data, byteLength);
    sign = length == 0 ? 0 : 1;
    return;
  }
  // Negative: the magnitude is the two's-complement negation of the bytes.
  uint8_t* neg = static_cast<uint8_t*>(static_cast<void*>(AllocateWords((byteLength + 3) / 4)));
  unsigned carry = 1;
  // Complement and add one from the last byte up: FF 38 becomes 00 C8, so the value is -200. No
  // carry leaves the first byte, as that would need all bytes to be zero.
  for (int i = byteLength - 1; i >= 0; --i) {
    unsigned v = static_cast<uint8_t>(~data[i]) + carry;
    neg[i] = static_cast<uint8_t>(v);
    carry = v >> 8;
  }
  MagnitudeFromBytes(words, length, neg, byteLength);
  FreeWords(static_cast<uint32_t*>(static_cast<void*>(neg)), (byteLength + 3) / 4);
  sign = length == 0 ? 0 : -1;
}

BigInteger::BigInteger(const BigMagnitude& magnitude, int signValue) {
  if (magnitude.length == 0) return;
  uint32_t* array = AllocateWords(magnitude.length);
  // The magnitude's digits begin at its offset, not necessarily at the start of its array.
  std::memcpy(array, magnitude.words + magnitude.offset, sizeof(uint32_t) * static_cast<std::size_t>(magnitude.length));
  AdoptWords(array, magnitude.length, signValue);
}

BigInteger::BigInteger(const BigInteger& other)
    : sign(other.sign),
      length(other.length),
      bitLengthCache(other.bitLengthCache),
      lowestSetBitCache(other.lowestSetBitCache),
      firstNonzeroWordCache(other.firstNonzeroWordCache) {
  if (length > 0) {
    words = AllocateWords(length);
    std::memcpy(words, other.words, sizeof(uint32_t) * static_cast<std::size_t>(length));
  }
}

// Takes over the array and leaves other as a proper zero; its caches must go too, or it would
// still report the old bit length.
BigInteger::BigInteger(BigInteger&& other) noexcept
    : sign(other.sign),
      words(other.words),
      length(other.length),
      bitLengthCache(other.bitLengthCache),
      lowestSetBitCache(other.lowestSetBitCache),
      firstNonzeroWordCache(other.firstNonzeroWordCache) {
  other.words = nullptr;
  other.length = 0;
  other.sign = 0;
  other.ResetCaches();
}

BigInteger& BigInteger::operator=(const BigInteger& other) {
  // Without this check Release would free the very words about to be copied.
  if (this == &other) return *this;
  Release();
  if (other.length > 0) {
    words = AllocateWords(other.length);
    std::memcpy(words, other.words, sizeof(uint32_t) * static_cast<std::size_t>(other.length));
  }
  length = other.length;
  sign = other.sign;
  bitLengthCache = other.bitLengthCache;
  lowestSetBitCache = other.lowestSetBitCache;
  firstNonzeroWordCache = other.firstNonzeroWordCache;
  return *this;
}

BigInteger& BigInteger::operator=(BigInteger&& other) noexcept {
  if (this == &other) return *this;
  Release();
  words = other.words;
  length = other.length;
  sign = other.sign;
  bitLengthCache = other.bitLengthCache;
  lowestSetBitCache = other.lowestSetBitCache;
  firstNonzeroWordCache = other.firstNonzeroWordCache;
  other.words = nullptr;
  other.length = 0;
  other.sign = 0;
  other.ResetCaches();
  return *this;
}

BigInteger::~BigInteger() { FreeWords(words, length); }

// Replaces the magnitude with big-endian bytes. The old array is freed first, so data must not
// point into it.
void BigInteger::MagnitudeFromBytes(uint32_t*& wordsRef, int& lengthRef, const uint8_t* data, int byteLength) {
  FreeWords(wordsRef, lengthRef);
  wordsRef = nullptr;
  lengthRef = 0;
  if (data == nullptr || byteLength <= 0) return;
  int start = 0;
  while (start < byteLength && data[start] == 0) ++start;
  int k = byteLength - start;
  if (k == 0) return;
  int n = (k + 3) / 4;
  uint32_t* w = AllocateWords(n);
  // Four bytes a word from the end, the top word's remaining bytes last.
  int b = byteLength;  // one past the next byte to take
  int i = n - 1;
  for (; b - 4 >= start; --i, b -= 4) w[i] = byte_order::LoadBe32(data + b - 4);
  // Here one to three leading bytes remain; with a multiple of four, i has already reached -1.
  // Five bytes give two words: the last four fill w[1] and the first byte goes to w[0].
  if (i == 0) {
    uint32_t v = 0;
    for (int j = start; j < b; ++j) v = (v << 8) | data[j];
    w[0] = v;
  }
  wordsRef = w;
  lengthRef = n;
}

// Gives a number of exactly bitCount bits, since the top bit is forced to one.
void BigInteger::RandomBits(BigInteger& out, int bitCount, RandomSource& random) {
  if (bitCount < 1) {
    out = BigInteger();
    return;
  }
  int n = (bitCount + 31) / 32;
  uint32_t* w = AllocateWords(n);
  random.Fill(reinterpret_cast<uint8_t*>(w), 0, 4 * n);
  int top = bitCount & 31;
  if (top != 0) {
    // For 33 bits there are two words and top is 1, so only the lowest bit of w[0] is kept, and
    // then set.
    w[0] &= (1u << top) - 1;
    w[0] |= 1u << (top - 1);
  } else {
    w[0] |= 0x80000000u;
  }
  out.AdoptWords(w, n, 1);
}

// Gives a number from 0 to bound - 1. out is written only once a draw is accepted, so it may be
// the same object as bound.
void BigInteger::RandomBelow(BigInteger& out, const BigInteger& bound, RandomSource& random) {
  if (bound.sign <= 0) {
    out = BigInteger();
    return;
  }
  int bits = bound.BitLength();
  int n = (bits + 31) / 32;
  int top = bits & 31;
  // Rejection sampling over bitLength(bound) bits: at most two draws expected.
  for (;;) {
    uint32_t* w = AllocateWords(n);
    random.Fill(reinterpret_cast<uint8_t*>(w), 0, 4 * n);
    // Cutting the draw to the bound's bit length keeps rejections few. For bound 5 the draws are 0
    // to 7, and 5, 6 and 7 are drawn again; reducing them instead would favour small values.
    if (top != 0) w[0] &= (1u << top) - 1;
    BigInteger candidate;
    candidate.AdoptWords(w, n, 1);
    if (CompareMagnitudes(candidate.words, candidate.length, bound.words, bound.length) < 0) {
      out = static_cast<BigInteger&&>(candidate);
      return;
    }
  }
}

int BigInteger::ToBytes(ByteString& out) const {
  // The added byte leaves room for a sign bit: 127 takes one byte, 128 takes two (00 80) and -128
  // takes one (80). Zero gives a single zero byte.
  int byteLen = BitLength() / 8 + 1;
  int rc = out.Resize(byteLen);
  if (rc != 0) return rc;
  uint8_t* p = reinterpret_cast<uint8_t*>(out.MutableData());
  int wordIndex = 0;
  uint32_t w = 0;
  for (int i = byteLen - 1, k = 0; i >= 0; --i, ++k) {
    if ((k & 3) == 0) w = GetWord(wordIndex++);
    p[i] = static_cast<uint8_t>(w);
    w >>= 8;
  }
  return 0;
}

int BigInteger::CompareMagnitudes(const uint32_t* a, int aLength, const uint32_t* b, int bLength) {
  if (a == nullptr || aLength <= 0) return (b == nullptr || bLength <= 0) ? 0 : -1;
  if (b == nullptr || bLength <= 0) return 1;
  // More words means a larger magnitude only because neither number has leading zero words.
  if (aLength != bLength) return aLength < bLength ? -1 : 1;
  return bigint_detail::CompareWords(a, b, aLength);
}

int BigInteger::CompareTo(const BigInteger& other) const {
  if (sign != other.sign) return sign < other.sign ? -1 : 1;
  if (sign == 0) return 0;
  int c = CompareMagnitudes(words, length, other.words, other.length);
  // Among negative numbers the larger magnitude is the smaller value.
  return sign > 0 ? c : -c;
}

int BigInteger::Equals(const BigInteger& other) const {
  if (this == &other) return 1;
  if (sign != other.sign || length != other.length) return 0;
  return bigint_detail::CompareWords(words, other.words, length) == 0 ? 1 : 0;
}

// Computes this number plus other's magnitude taken with otherSign, so that Subtract needs no
// negated copy of other.
BigInteger BigInteger::AddSigned(const BigInteger& other, int otherSign) const {
  if (otherSign == 0) return *this;
  if (sign == 0) return otherSign == other.sign ? other : other.Negate();
  BigInteger r;
  if (sign == otherSign) {
    int n;
    // The longer operand goes first, as AddWords requires.
    uint32_t* w = length >= other.length ? AddWords(words, length, other.words, other.length, &n)
                                         : AddWords(other.words, other.length, words, length, &n);
    r.AdoptWords(w, n, sign);
    return r;
  }
  // With opposite signs the smaller magnitude is taken from the larger, whose sign the result
  // gets: 5 + (-7) computes 7 - 5 and gives -2.
  int c = CompareMagnitudes(words, length, other.words, other.length);
  if (c == 0) return Zero;
  if (c > 0) {
    r.AdoptWords(SubtractWords(words, length, other.words, other.length), length, sign);
  } else {
    r.AdoptWords(SubtractWords(other.words, other.length, words, length), other.length, otherSign);
  }
  return r;
}

BigInteger BigInteger::Add(const BigInteger& other) const { return AddSigned(other, other.sign); }

BigInteger BigInteger::Subtract(const BigInteger& other) const { return AddSigned(other, -other.sign); }

BigInteger BigInteger::Multiply(const BigInteger& other) const {
  if (sign == 0 || other.sign == 0) return Zero;
  if (this == &other) return Square();
  // A product never needs more words than both factors together; AdoptWords drops a top word left
  // at zero.
  int n = length + other.length;
  uint32_t* w = AllocateWords(n);
  bigint_detail::MultiplyToLength(words, length, other.words, other.length, w);
  BigInteger r;
  r.AdoptWords(w, n, sign * other.sign);
  return r;
}

BigInteger BigInteger::Square() const {
  if (sign == 0) return Zero;
  int n = 2 * length;
  uint32_t* w = AllocateWords(n);
  bigint_detail::SquareToLength(words, length, w);
  BigInteger r;
  r.AdoptWords(w, n, 1);
  return r;
}

BigInteger BigInteger::Negate() const {
  BigInteger r(*this);
  r.sign = -sign;
  // The bit length depends on the sign (8 for 128, 7 for -128), so the copied cache may not stay.
  r.ResetCaches();
  return r;
}

BigInteger BigInteger::Abs() const { return sign < 0 ? Negate() : *this; }

BigInteger BigInteger::ShiftLeft(int n) const {
  if (n < 0) {
    // -n, guarding the most negative int.
    if (n == INT32_MIN) return sign < 0 ? BigInteger(-1) : Zero;
    return ShiftRight(-n);
  }
  if (n == 0 || sign == 0) return *this;
  int nw = n >> 5;
  int nb = n & 31;
  int newLen = length + nw + 1;
  uint32_t* w = AllocateWords(newLen);
  std::memset(w, 0, sizeof(uint32_t) * static_cast<std::size_t>(newLen));
  // Whole-word shifts are handled apart because 32 - nb would be 32, an undefined shift for a
  // 32-bit word. The low nw words keep the zeros from memset.
  if (nb == 0) {
    std::memcpy(w + 1, words, sizeof(uint32_t) * static_cast<std::size_t>(length));
  } else {
    w[0] = words[0] >> (32 - nb);
    for (int i = 0; i < length - 1; ++i) w[i + 1] = (words[i] << nb) | (words[i + 1] >> (32 - nb));
    w[length] = words[length - 1] << nb;
  }
  BigInteger r;
  r.AdoptWords(w, newLen, sign);
  return r;
}

// Rounds toward minus infinity like an arithmetic shift, by shifting the magnitude and then
// correcting negative results.
BigInteger BigInteger::ShiftRight(int n) const {
  if (n < 0) {
    if (n == INT32_MIN) return Zero;  // no caller shifts that far
    return ShiftLeft(-n);
  }
  if (n == 0 || sign == 0) return *this;
  int nw = n >> 5;
  int nb = n & 31;
  // With no word left, the result is 0 or, for a negative number, -1.
  if (nw >= length) return sign >= 0 ? Zero : BigInteger(-1);
  int newLen = length - nw;
  uint32_t* w = AllocateWords(newLen);
  if (nb == 0) {
    std::memcpy(w, words, sizeof(uint32_t) * static_cast<std::size_t>(newLen));
  } else {
    w[0] = words[0] >> nb;
    for (int i = 1; i < newLen; ++i) w[i] = (words[i] >> nb) | (words[i - 1] << (32 - nb));
  }
  bool lostOnes = false;
  // Only negative numbers need to know whether a one bit was dropped, either in a whole word or in
  // the low bits of the last kept word. For -5 >> 1 the magnitude 5 becomes 2 and loses a one, so
  // -2 is corrected to -3.
  if (sign < 0) {
    for (int i = length - 1; i >= newLen && !lostOnes; --i) lostOnes = words[i] != 0;
    if (!lostOnes && nb != 0) lostOnes = (words[newLen - 1] << (32 - nb)) != 0;
  }
  BigInteger r;
  r.AdoptWords(w, newLen, sign);
  if (lostOnes) {
    // Round toward minus infinity: the magnitude grows by one.
    return r.Subtract(One);
  }
  return r;
}

// Divides toward zero, and the remainder takes the dividend's sign: -7 by 2 gives quotient -3 and
// remainder -1.
int BigInteger::DivideAndRemainder(const BigInteger& divisor, BigInteger& quotient, BigInteger& remainder) const {
  if (divisor.sign == 0) {
    quotient = Zero;
    remainder = Zero;
    return bigint_codes::kDivideByZero;
  }
  BigMagnitude a(words, length);
  BigMagnitude b(divisor.words, divisor.length);
  BigMagnitude q;
  BigMagnitude r;
  a.Divide(b, q, r);
  quotient = BigInteger(q, sign * divisor.sign);
  // sign is read again here, after quotient was assigned, so for a correct remainder quotient must
  // not be the dividend itself.
  remainder = BigInteger(r, sign);
  return 0;
}

int BigInteger::Divide(const BigInteger& divisor, BigInteger& quotient) const {
  BigInteger r;
  return DivideAndRemainder(divisor, quotient, r);
}

int BigInteger::Remainder(const BigInteger& divisor, BigInteger& remainder) const {
  BigInteger q;
  return DivideAndRemainder(divisor, q, remainder);
}

// Mod, ModInverse and Pow leave zero in out when they fail; out may be one
// of the operands.
int BigInteger::Mod(const BigInteger& modulus, BigInteger& out) const {
  if (modulus.sign <= 0) {
    out = Zero;
    return bigint_codes::kBadModulus;
  }
  BigInteger r;
  // The result code can be ignored because the modulus is known to be positive.
  Remainder(modulus, r);
  // Brings the result into 0 to modulus - 1: -7 mod 5 leaves remainder -2, which becomes 3.
  if (r.sign < 0) r = r.Add(modulus);
  out = static_cast<BigInteger&&>(r);
  return 0;
}

int BigInteger::ModInverse(const BigInteger& modulus, BigInteger& out) const {
  if (modulus.sign <= 0) {
    out = Zero;
    return bigint_codes::kBadModulus;
  }
  // Modulo 1 every number is congruent to 0, so 0 serves as the inverse.
  if (modulus.IsOne()) {
    out = Zero;
    return 0;
  }
  BigInteger reduced;
  if (sign >= 0 && CompareMagnitudes(words, length, modulus.words, modulus.length) < 0) {
    reduced = *this;
  } else {
    Mod(modulus, reduced);
  }
  if (reduced.IsOne()) {
    out = One;
    return 0;
  }
  if (reduced.sign == 0) {
    out = Zero;
    return bigint_codes::kNoInverse;
  }
  // At this point reduced lies between 2 and modulus - 1, and the modulus is at least 3.
  BigMagnitude a(reduced.words, reduced.length);
  BigMagnitude m(modulus.words, modulus.length);
  BigMagnitude inv;
  int rc = a.GeneralModInverse(m, inv);
  if (rc != 0) {
    out = Zero;
    return rc;
  }
  out = BigInteger(inv, 1);
  return 0;
}

int BigInteger::Pow(int exponent, BigInteger& out) const {
  if (exponent < 0) {
    out = Zero;
    return bigint_codes::kNegativeExponent;
  }
  // Zero to the power zero is taken as one.
  if (sign == 0) {
    out = exponent == 0 ? One : Zero;
    return 0;
  }
  BigInteger result = One;
  BigInteger power = Abs();
  // Square and multiply over the exponent's bits: 13 is 1101 in binary, so result collects the
  // powers 1, 4 and 8.
  for (int e = exponent; e != 0; e >>= 1) {
    if (e & 1) result = result.Multiply(power);
    // Squaring is skipped after the last bit, where the doubled number would go unused.
    if (e >> 1) power = power.Square();
  }
  // Setting the sign directly leaves no stale cache: an odd exponent means result came from
  // Multiply, and its bit length has not been asked for since.
  if (sign < 0 && (exponent & 1)) result.sign = -1;
  out = static_cast<BigInteger&&>(result);
  return 0;
}

// Counts the bits of the two's complement form without the sign bit; zero gives 0.
int BigInteger::BitLength() const {
  if (bitLengthCache >= 0) return bitLengthCache;
  int bits = 0;
  if (length > 0) {
    bits = 32 * (length - 1) + bigint_detail::WordBitLength(words[0]);
    if (sign < 0) {
      // A negative power of two needs one bit less than its magnitude: -128 fits in 7 bits besides
      // the sign, -129 needs 8. It has a single one bit in the top word and zeros below.
      bool powerOfTwo = (words[0] & (words[0] - 1)) == 0;
      for (int i = 1; i < length && powerOfTwo; ++i) powerOfTwo = words[i] == 0;
      if (powerOfTwo) --bits;
    }
  }
  bitLengthCache = bits;
  return bits;
}

// Counts the zero words at the least significant end; -2 marks the cache as unset.
int BigInteger::FirstNonzeroWord() const {
  if (firstNonzeroWordCache != -2) return firstNonzeroWordCache;
  int i = 0;
  while (i < length && words[length - 1 - i] == 0) ++i;
  firstNonzeroWordCache = i;
  return i;
}

// Returns word n of the two's complement form, with word 0 the least significant. Past the stored
// words the sign repeats without end.
uint32_t BigInteger::GetWord(int n) const {
  if (n < 0) return 0;
  if (n >= length) return sign < 0 ? 0xFFFFFFFFu : 0;
  uint32_t w = words[length - 1 - n];
  if (sign >= 0) return w;
  // Negation is complement plus one, and the added one carries through the low zero words: they
  // stay zero, the first nonzero word is negated and those above are only complemented. For -2^32
  // words 0 and 1 are 0 and 0xFFFFFFFF.
  int first = FirstNonzeroWord();
  if (n < first) return 0;
  if (n == first) return 0u - w;
  return ~w;
}

bool BigInteger::TestBit(int n) const {
  if (n < 0) return false;
  return ((GetWord(n >> 5) >> (n & 31)) & 1) != 0;
}

// Zero has no set bit and gives -1, which is why -2 marks the unset cache. The search ends for any
// other value, as its magnitude has a nonzero word.
int BigInteger::LowestSetBit() const {
  if (lowestSetBitCache != -2) return lowestSetBitCache;
  int result = -1;
  if (sign != 0) {
    int i = 0;
    uint32_t w;
    while ((w = GetWord(i)) == 0) ++i;
    result = 32 * i + bigint_detail::TrailingZeros(w);
  }
  lowestSetBitCache = result;
  return result;
}

}  // namespace velquor
