/*
 * Both checks read text by pointer and length and keep no state; the host check walks once from
 * left to right, host first, then port, and fails at the first byte that does not fit.
 */
#include "http/engine/http_field_values.h"

#include <cstdint>
#include <cstring>

#include "foundation/strings/text_utils.h"
#include "platform/sockets/name_resolution.h"

namespace velquor {

namespace {

// unreserved and sub-delims of RFC 3986 but the comma.
bool IsNameChar(char c) {
  // strchr also finds the terminating NUL, so c == 0 is ruled out first.
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c != 0 && std::strchr("-._~!$&'()*+;=", c) != nullptr);
}

}  // namespace

bool HoldsLineBreak(const char* text, int length) {
  for (int i = 0; i < length; ++i) {
    if (text[i] == '\r' || text[i] == '\n' || text[i] == 0) return true;
  }
  return false;
}

bool IsHostAndPort(const char* text, int length) {
  if (text == nullptr || length <= 0) return false;
  const char* p = text;
  const char* end = text + length;
  if (*p == '[') {
    const char* close = static_cast<const char*>(std::memchr(p, ']', static_cast<size_t>(length)));
    char address[64];
    // A missing ']' gives 0, the same as "[]", and both are refused below.
    const int n = close != nullptr ? static_cast<int>(close - p - 1) : 0;
    if (n <= 0 || n >= static_cast<int>(sizeof address)) return false;
    std::memcpy(address, p + 1, static_cast<size_t>(n));
    address[n] = 0;
    uint8_t bytes[16];
    if (platform::ParseAddressLiteral(address, bytes) != 16) return false;
    p = close + 1;
  } else {
    const char* start = p;
    while (p < end && *p != ':') {
      if (*p == '%') {
        // The length test comes first, so "a%4" fails without a read past the end.
        if (end - p < 3 || !IsHexDigit(p[1]) || !IsHexDigit(p[2])) return false;
        p += 3;
      } else if (IsNameChar(*p)) {
        ++p;
      } else {
        return false;
      }
    }
    if (p == start) return false;
  }
  // After ']' any byte may follow: "[::1]x" fails here, while "[::1]:" passes with an empty port.
  if (p < end && *p++ != ':') return false;
  for (; p < end; ++p) {
    if (!IsDigit(*p)) return false;
  }
  return true;
}

}  // namespace velquor
