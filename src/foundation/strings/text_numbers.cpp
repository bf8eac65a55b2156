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
    // The NUL is no digit either, so the loop ends with the text. Leading spaces and a 0x prefix
    // are not skipped: "0x1F" in base 16 stops at the x and gives 0.
    if (digit < 0) break;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
  }
  // Negation in unsigned arithmetic: "-5" becomes 2^64 - 5, which the signed callers turn back
  // into -5.
  return *negative ? (~value + 1) : value;
}

}  // namespace

// The result is a difference, not just a sign: "a" against "C" gives 97 - 99 = -2. Bytes are
// compared unsigned, so those from 0x80 up sort after ASCII.
int CompareNoCase(const char* a, const char* b) {
  const unsigned char* x = reinterpret_cast<const unsigned char*>(a != nullptr ? a : "");
  const unsigned char* y = reinterpret_cast<const unsigned char*>(b != nullptr ? b : "");
  for (;; ++x, ++y) {
    int d = Fold(*x) - Fold(*y);
    // When d is 0 and *x is 0, *y is 0 too, so neither pointer moves past its terminator.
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
  // The empty haystack was refused above, so an empty needle matches at the start of a non-empty
  // haystack only.
  if (needle == nullptr || *needle == 0) return haystack;
  const int n = static_cast<int>(std::strlen(needle));
  for (const char* p = haystack; *p != 0; ++p) {
    // A needle longer than the rest of the haystack does not read past it: the comparison ends at
    // the haystack's NUL, which differs from the needle's byte there.
    if (CompareNoCaseN(p, needle, n) == 0) return p;
  }
  return nullptr;
}

namespace {

struct HexTables {
  signed char value[256];
  char pairs[2][512];  // the two digits of each byte, lower and upper case
};

// Evaluated at compile time, so the tables need no set-up at run time. Byte 0xAF (175), for
// example, has its digits 'a' and 'f' at pairs[0][350] and pairs[0][351].
constexpr HexTables MakeHexTables() {
  HexTables t{};
  for (int c = 0; c < 256; ++c) {
    t.value[c] = -1;
    if (c >= '0' && c <= '9') t.value[c] = static_cast<signed char>(c - '0');
    if (c >= 'a' && c <= 'f') t.value[c] = static_cast<signed char>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') t.value[c] = static_cast<signed char>(c - 'A' + 10);
    for (int u = 0; u < 2; ++u) {
      const char* digits = u == 0 ? "0123456789abcdef" : "0123456789ABCDEF";
      t.pairs[u][2 * c] = digits[c >> 4];
      t.pairs[u][2 * c + 1] = digits[c & 15];
    }
  }
  return t;
}

constexpr HexTables kHexTables = MakeHexTables();

}  // namespace

// The elements are compile-time constants, so the table is ready before any dynamic initialiser
// can use it. Each VELQUOR_HEX_ROWS spans 32 entries, and the eight starts from 0 to 224 cover all
// 256.
const signed char kHexDigitValues[256] = {
#define VELQUOR_HEX_ROW(r) \
  kHexTables.value[r], kHexTables.value[r + 1], kHexTables.value[r + 2], kHexTables.value[r + 3], \
  kHexTables.value[r + 4], kHexTables.value[r + 5], kHexTables.value[r + 6], kHexTables.value[r + 7]
#define VELQUOR_HEX_ROWS(r) VELQUOR_HEX_ROW(r), VELQUOR_HEX_ROW(r + 8), VELQUOR_HEX_ROW(r + 16), VELQUOR_HEX_ROW(r + 24)
    VELQUOR_HEX_ROWS(0),   VELQUOR_HEX_ROWS(32),  VELQUOR_HEX_ROWS(64),  VELQUOR_HEX_ROWS(96),
    VELQUOR_HEX_ROWS(128), VELQUOR_HEX_ROWS(160), VELQUOR_HEX_ROWS(192), VELQUOR_HEX_ROWS(224),
#undef VELQUOR_HEX_ROWS
#undef VELQUOR_HEX_ROW
};

void WriteHexDigits(const void* data, int length, char* out, int upperCase) {
  const unsigned char* in = static_cast<const unsigned char*>(data);
  const char* pairs = kHexTables.pairs[upperCase ? 1 : 0];
  // Exactly two characters are written for each byte and no NUL follows; a caller that wants a C
  // string adds its own.
  for (int i = 0; i < length; ++i) std::memcpy(out + 2 * i, pairs + 2 * in[i], 2);
}

int32_t ParseInt32(const char* text) {
  bool negative;
  // Only the low 32 bits of the 64-bit value are kept: "4294967297" (2^32 + 1) gives 1.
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

bool ReadDecimalAtMost(const char*& p, uint64_t limit, uint64_t& value) {
  const char* q = p;
  uint64_t v = 0;
  if (q == nullptr || !IsDigit(*q)) return false;
  for (; IsDigit(*q); ++q) {
    const uint64_t digit = static_cast<uint64_t>(*q - '0');
    // Both tests run before v grows, so nothing can wrap. With limit 255 and v at 25, digit 5
    // passes (255 - 250 = 5) and 6 fails; with v at 26 the first test already refuses a further
    // digit.
    if (v > limit / 10 || digit > limit - v * 10) return false;
    v = v * 10 + digit;
  }
  // The outputs are set only after the whole number has passed, so a failure leaves value
  // unchanged as well as p.
  value = v;
  p = q;
  return true;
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
  // This return comes before p[1] is read, so an empty string is not read past its NUL.
  if (hi < 0) return -1;
  int lo = HexDigitValue(static_cast<unsigned char>(p[1]));
  if (lo < 0) return -1;
  return static_cast<signed char>(static_cast<unsigned char>(hi * 16 + lo));
}

}  // namespace velquor
