// The UTF-8 form of one code point, and a check of UTF-8 text that comes
// in pieces.
#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/strings/inline_string.h"

namespace velquor {

// Writes the one to four bytes of code (below 0x110000) at b; their count.
inline int EncodeUtf8CodePoint(uint32_t code, char* b) {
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
  return n;
}

// Appends the one to four bytes of code (below 0x110000); 0 or 200.
inline int AppendUtf8CodePoint(uint32_t code, ByteString& out) {
  char b[4];
  return out.AppendBytes(b, EncodeUtf8CodePoint(code, b));
}

// What the lead byte c calls for (RFC 3629): *need continuation bytes, the
// first of them in [*low, *high]; false when c starts no sequence.
inline bool Utf8Lead(unsigned char c, int* need, unsigned char* low, unsigned char* high) {
  *low = 0x80;
  *high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    *need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    *need = 2;
    if (c == 0xE0) *low = 0xA0;
    if (c == 0xED) *high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    *need = 3;
    if (c == 0xF0) *low = 0x90;
    if (c == 0xF4) *high = 0x8F;
  } else {
    return false;
  }
  return true;
}

// Checks text given in any number of pieces against RFC 3629: no overlong
// forms, no surrogates, nothing past U+10FFFF. A code point may be split
// between pieces; AtBoundary tells whether the text so far ends between
// code points.
class Utf8StreamCheck {
 public:
  // false once the text holds a byte that cannot be UTF-8 there; stays
  // false until Reset.
  bool Feed(const void* data, int length) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (int i = 0; i < length && valid_; ++i) {
      const unsigned char c = p[i];
      if (need_ == 0) {
        if (c < 0x80) {
          // A run of ASCII, eight bytes at a time.
          while (i + 8 <= length) {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            if ((word & UINT64_C(0x8080808080808080)) != 0) break;
            i += 8;
          }
          if (i < length && p[i] >= 0x80) --i;
          continue;
        }
        Start(c);
      } else if (c < low_ || c > high_) {
        valid_ = false;
      } else {
        low_ = 0x80;
        high_ = 0xBF;
        --need_;
      }
    }
    return valid_;
  }
  bool AtBoundary() const { return valid_ && need_ == 0; }
  void Reset() {
    need_ = 0;
    valid_ = true;
  }

 private:
  // The lead byte c: how many continuation bytes follow and the range of
  // the first of them.
  void Start(unsigned char c) {
    if (!Utf8Lead(c, &need_, &low_, &high_)) valid_ = false;
  }

  int need_ = 0;
  unsigned char low_ = 0x80;
  unsigned char high_ = 0xBF;
  bool valid_ = true;
};

}  // namespace velquor
