#include <cstring>

#include "crypto/bigint/big_integer.h"
#include "crypto/bigint/word_arith.h"

namespace velquor {
namespace {

// Digits per group (largest k with radix^k < 2^31) and radix^k, by radix.
struct RadixGroup {
  int digits;
  uint32_t power;
};

RadixGroup GroupFor(int radix) {
  int k = 0;
  uint64_t p = 1;
  while (p * static_cast<uint64_t>(radix) < (1ull << 31)) {
    p *= static_cast<uint64_t>(radix);
    ++k;
  }
  return {k, static_cast<uint32_t>(p)};
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

}  // namespace

BigInteger::BigInteger(const char* text, int textLength, int radix, int signValue) {
  if (text == nullptr || textLength <= 0 || radix < 2 || radix > 32) return;
  for (int i = 0; i < textLength; ++i) {
    if (DigitValue(text[i]) >= radix) return;  // not a digit of the radix: zero
  }
  int start = 0;
  while (start < textLength && text[start] == '0') ++start;
  int numDigits = textLength - start;
  if (numDigits == 0) return;
  // Upper bound of the bits: bits per digit rounded up.
  int bitsPerDigit = bigint_detail::WordBitLength(static_cast<uint32_t>(radix - 1));
  int64_t bits = static_cast<int64_t>(numDigits) * bitsPerDigit;
  int n = static_cast<int>((bits + 31) / 32);
  uint32_t* w = bigint_detail::AllocateWords(n);
  std::memset(w, 0, sizeof(uint32_t) * static_cast<std::size_t>(n));
  RadixGroup group = GroupFor(radix);
  int first = numDigits % group.digits;
  if (first == 0) first = group.digits;
  int pos = start;
  auto groupValue = [&](int count) {
    uint32_t v = 0;
    for (int i = 0; i < count; ++i) v = v * static_cast<uint32_t>(radix) + static_cast<uint32_t>(DigitValue(text[pos++]));
    return v;
  };
  w[n - 1] = groupValue(first);
  while (pos < textLength) {
    uint32_t add = groupValue(group.digits);
    // w = w * radix^k + add, over the whole array (it never overflows: the
    // array was sized for every digit).
    uint64_t carry = add;
    for (int i = n - 1; i >= 0; --i) {
      uint64_t p = static_cast<uint64_t>(w[i]) * group.power + carry;
      w[i] = static_cast<uint32_t>(p);
      carry = p >> 32;
    }
  }
  AdoptWords(w, n, signValue < 0 ? -1 : 1);
}

}  // namespace velquor
