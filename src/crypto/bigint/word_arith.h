// Word-array routines shared by the big-number code. Arrays hold 32-bit words
// most significant first; intermediates are 64-bit. Internal to the
// big-integer subsystem.
#pragma once

#include <cstdint>

namespace velquor {
namespace bigint_detail {

// Result codes of the big-integer arithmetic.
constexpr int kDivideByZero = 2001;
constexpr int kNoInverse = 2002;
constexpr int kBadModulus = 2003;
constexpr int kNegativeExponent = 2004;

// A word array from the core's allocator. The arithmetic has no way to report
// exhausted memory from its value operations, so running out ends the process.
uint32_t* AllocateWords(int count);
// Wipes and releases an array of `count` words (null is ignored).
void FreeWords(uint32_t* words, int count);

inline int WordBitLength(uint32_t w) { return w == 0 ? 0 : 32 - __builtin_clz(w); }
inline int TrailingZeros(uint32_t w) { return __builtin_ctz(w); }

// -1, 0 or 1 comparing two arrays of n words.
int CompareWords(const uint32_t* a, const uint32_t* b, int n);

// The inverse of an odd word modulo 2^32 (Newton iteration).
uint32_t InverseMod32(uint32_t x);

// z (xlen + ylen words) = x * y, schoolbook. z must not overlap x or y.
void MultiplyToLength(const uint32_t* x, int xlen, const uint32_t* y, int ylen, uint32_t* z);

// z (2 * len words) = x^2, each cross product formed once. z must not overlap x.
void SquareToLength(const uint32_t* x, int len, uint32_t* z);

// Montgomery reduction in place of n (2 * mlen words): afterwards the top
// mlen words n[0 .. mlen - 1] hold n * 2^(-32 mlen) mod m, in [0, m).
// inv is -m^-1 mod 2^32.
void MontgomeryReduce(uint32_t* n, int nlen, const uint32_t* m, int mlen, uint32_t inv);

#if defined(__SIZEOF_INT128__) && !defined(VELQUOR_BIGINT_NO_LIMB64)
#define VELQUOR_BIGINT_LIMB64 1
// The same arithmetic on 64-bit limbs, least significant first, with 128-bit
// products: the hot loops of multiplication, squaring and exponentiation
// convert into them (linear cost) and back.
void ToLimbs(const uint32_t* words, int wordCount, uint64_t* limbs);    // (wordCount + 1) / 2 limbs
void FromLimbs(const uint64_t* limbs, uint32_t* words, int wordCount);  // the low wordCount words
void MultiplyLimbs(const uint64_t* x, int xn, const uint64_t* y, int yn, uint64_t* z);  // xn + yn limbs
void SquareLimbs(const uint64_t* x, int n, uint64_t* z);                                 // 2n limbs
// Montgomery reduction of t (2n limbs, changed) into out (n limbs) with
// R = 2^(64 n); inv is -m^-1 mod 2^64.
void MontgomeryReduceLimbs(uint64_t* t, const uint64_t* m, int n, uint64_t inv, uint64_t* out);
uint64_t InverseMod64(uint64_t x);
// MultiplyToLength of equal operands of at least this many limbs uses
// Karatsuba; returns the previous threshold (a test seam; at least 4).
int SetKaratsubaThreshold(int limbs);
#endif

}  // namespace bigint_detail
}  // namespace velquor
