// Number parsing and case-insensitive comparison.
#include <cstring>

#include "foundation/strings/text_utils.h"

namespace velquor {
namespace {

inline unsigned char Fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

// Optional sign, then digits in `base` up to the first other byte. The value is
// accumulated unsigned, so overflow wraps with defined behaviour.
uint64_t ParseUnsigned(const char* text, int base, bool* negative) {
  *negative = false;
  if (text == nullptr) return 0;
  if (*text == '+' || *text == '-') {
    *negative = *text == '-';
    ++text;
  }
  uint64_t value = 0;
  for (;; ++text) {
    int digit = base == 16 ? HexDigitValue(static_cast<unsigned char>(*text))
                           : (IsDigit(static_cast<unsigned char>(*text)) ? *text - '0' : -1);
    if (digit < 0) break;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
  }
  return *negative ? (~value + 1) : value;
}

}  // namespace

int CompareNoCase(const char* a, const char* b) {
  const unsigned char* x = reinterpret_cast<const unsigned char*>(a != nullptr ? a : "");
  const unsigned char* y = reinterpret_cast<const unsigned char*>(b != nullptr ? b : "");
  for (;; ++x, ++y) {
    int d = Fold(*x) - Fold(*y);
    if (d != 0 || *x == 0) return d;
  }
}

int CompareNoCaseN(const char* a, const char* b, int n) {
  const unsigned char* x = reinterpret_cast<const unsigned char*>(a != nullptr ? a : "");
  const unsigned char* y = reinterpret_cast<const unsigned char*>(b != nullptr ? b : "");
  for (; n > 0; --n, ++x, ++y) {
    int d = Fold(*x) - Fold(*y);
    if (d != 0 || *x == 0) return d;
  }
  return 0;
}

const char* FindNoCase(const char* haystack, const char* needle) {
  if (haystack == nullptr || *haystack == 0) return nullptr;
  if (needle == nullptr || *needle == 0) return haystack;
  const int n = static_cast<int>(std::strlen(needle));
  for (const char* p = haystack; *p != 0; ++p) {
    if (CompareNoCaseN(p, needle, n) == 0) return p;
  }
  return nullptr;
}

int HexDigitValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int32_t ParseInt32(const char* text) {
  bool negative;
  return static_cast<int32_t>(static_cast<uint32_t>(ParseUnsigned(text, 10, &negative)));
}

int64_t ParseInt64(const char* text) {
  bool negative;
  return static_cast<int64_t>(ParseUnsigned(text, 10, &negative));
}

uint64_t ParseUInt64(const char* text) {
  bool negative;
  return ParseUnsigned(text, 10, &negative);
}

int64_t ParseHexInt64(const char* text) {
  bool negative;
  return static_cast<int64_t>(ParseUnsigned(text, 16, &negative));
}

int32_t ParseHexInt32(const char* text) {
  bool negative;
  return static_cast<int32_t>(static_cast<uint32_t>(ParseUnsigned(text, 16, &negative)));
}

int HexPairValue(const char* p) {
  if (p == nullptr) return -1;
  int hi = HexDigitValue(static_cast<unsigned char>(p[0]));
  if (hi < 0) return -1;
  int lo = HexDigitValue(static_cast<unsigned char>(p[1]));
  if (lo < 0) return -1;
  return static_cast<signed char>(static_cast<unsigned char>(hi * 16 + lo));
}

}  // namespace velquor
