// Constant-time helpers: comparisons, masks and selection whose running time
// does not depend on the secret values they look at. Tag, MAC, padding and
// password checks all go through these.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velquor {
namespace ct {

// All ones when x is zero, else zero.
inline uint32_t IsZeroMask(uint32_t x) {
  return static_cast<uint32_t>(0) - (((~x) & (x - 1)) >> 31);
}

// All ones when a == b, else zero.
inline uint32_t EqualMask(uint32_t a, uint32_t b) { return IsZeroMask(a ^ b); }

// All ones when a < b (unsigned), else zero.
inline uint32_t LessThanMask(uint32_t a, uint32_t b) {
  return static_cast<uint32_t>(0) - ((a ^ ((a ^ b) | ((a - b) ^ a))) >> 31);
}

// All ones when a >= b (unsigned), else zero.
inline uint32_t GreaterOrEqualMask(uint32_t a, uint32_t b) { return ~LessThanMask(a, b); }

// mask ? a : b, for a mask of all ones or all zeros.
inline uint32_t Select(uint32_t mask, uint32_t a, uint32_t b) { return (a & mask) | (b & ~mask); }

// 1 when the first `length` bytes of a and b are equal, else 0; reads every byte.
inline int BytesEqual(const void* a, const void* b, std::size_t length) {
  const volatile unsigned char* pa = static_cast<const volatile unsigned char*>(a);
  const volatile unsigned char* pb = static_cast<const volatile unsigned char*>(b);
  uint32_t diff = 0;
  for (std::size_t i = 0; i < length; ++i) diff |= static_cast<uint32_t>(pa[i] ^ pb[i]);
  return static_cast<int>(IsZeroMask(diff) & 1);
}

// Copies `length` bytes of src over dst when mask is all ones; leaves dst when zero.
inline void ConditionalCopy(uint32_t mask, unsigned char* dst, const unsigned char* src, std::size_t length) {
  const unsigned char m = static_cast<unsigned char>(mask);
  for (std::size_t i = 0; i < length; ++i) dst[i] = static_cast<unsigned char>((src[i] & m) | (dst[i] & ~m));
}

// 64-bit forms for code that works on 64-bit limbs.

// Hides a value from the optimiser, so that masks built from secrets stay
// arithmetic instead of turning into branches.
inline uint64_t ValueBarrier64(uint64_t x) {
  __asm__("" : "+r"(x));
  return x;
}

// All ones when x is zero, else zero.
inline uint64_t IsZeroMask64(uint64_t x) {
  return ValueBarrier64(static_cast<uint64_t>(0) - (((~x) & (x - 1)) >> 63));
}

// mask ? a : b, for a mask of all ones or all zeros.
inline uint64_t Select64(uint64_t mask, uint64_t a, uint64_t b) { return (a & mask) | (b & ~mask); }

// 1 when the `length` bytes are all zero, else 0; reads every byte.
inline int BytesAreZero(const void* bytes, std::size_t length) {
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  uint32_t any = 0;
  for (std::size_t i = 0; i < length; ++i) any |= p[i];
  return static_cast<int>(IsZeroMask(any) & 1);
}

// Exchanges the n words of a and b when flag is 1, leaves them when 0.
inline void ConditionalSwapWords(uint64_t flag, uint64_t* a, uint64_t* b, std::size_t n) {
  const uint64_t mask = 0 - flag;
  for (std::size_t i = 0; i < n; ++i) {
    const uint64_t x = (a[i] ^ b[i]) & mask;
    a[i] ^= x;
    b[i] ^= x;
  }
}

// Copies the n words of src over dst when flag is 1, leaves dst when 0.
inline void ConditionalMoveWords(uint64_t flag, uint64_t* dst, const uint64_t* src, std::size_t n) {
  const uint64_t mask = 0 - flag;
  for (std::size_t i = 0; i < n; ++i) dst[i] ^= (dst[i] ^ src[i]) & mask;
}

}  // namespace ct
}  // namespace velquor
