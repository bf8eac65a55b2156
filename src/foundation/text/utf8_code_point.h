// The UTF-8 form of one code point.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

// Appends the one to four bytes of code (below 0x110000); 0 or 200.
inline int AppendUtf8CodePoint(uint32_t code, ByteString& out) {
  char b[4];
  int n = 0;
  if (code < 0x80) {
    b[n++] = static_cast<char>(code);
  } else if (code < 0x800) {
    b[n++] = static_cast<char>(0xC0 | (code >> 6));
    b[n++] = static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    b[n++] = static_cast<char>(0xE0 | (code >> 12));
    b[n++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    b[n++] = static_cast<char>(0x80 | (code & 0x3F));
  } else {
    b[n++] = static_cast<char>(0xF0 | (code >> 18));
    b[n++] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    b[n++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    b[n++] = static_cast<char>(0x80 | (code & 0x3F));
  }
  return out.AppendBytes(b, n);
}

}  // namespace velquor
