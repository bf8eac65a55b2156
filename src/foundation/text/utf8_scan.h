// How far a text is well-formed UTF-8 (RFC 3629: no overlong form, no
// surrogate, nothing past U+10FFFF), and the sequence that one non-ASCII
// byte starts. The scan takes the variant of the byte scans' dispatch: with
// AVX2, 64-byte blocks are checked at once (a table lookup by the nibbles of
// each byte and the one before it, as Keiser and Lemire describe); the other
// variants pass over ASCII with the byte scan and check each sequence where
// a byte is not ASCII.
#pragma once

#include <cstdint>

#include "foundation/text/byte_scan.h"
#include "foundation/text/utf8_code_point.h"

namespace velquor::byte_scan {

enum class Utf8Sequence { kWhole, kCut, kBroken };

// The sequence that the non-ASCII byte at p starts, with avail (at least 1)
// bytes readable: kWhole with its *length; kCut when every byte there is a
// right start but the sequence goes on past them; kBroken with *length the
// bytes of its longest right start (at least the first). Inline: a decoder
// calls it for every non-ASCII character it checks.
inline Utf8Sequence ReadUtf8Sequence(const unsigned char* p, uint32_t avail, uint32_t* length) {
  const unsigned char c = p[0];
  // The common two-byte form first.
  if (c >= 0xC2 && c <= 0xDF && avail >= 2 && (p[1] & 0xC0) == 0x80) {
    *length = 2;
    return Utf8Sequence::kWhole;
  }
  int need = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (!Utf8Lead(c, &need, &low, &high)) {
    *length = 1;
    return Utf8Sequence::kBroken;
  }
  for (uint32_t k = 1; k <= static_cast<uint32_t>(need); ++k) {
    if (k >= avail) return Utf8Sequence::kCut;
    const unsigned char b = p[k];
    if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) {
      *length = k;
      return Utf8Sequence::kBroken;
    }
  }
  *length = static_cast<uint32_t>(need) + 1;
  return Utf8Sequence::kWhole;
}

// The end of the longest prefix of [p, end) that is well-formed UTF-8 made
// of whole sequences (p must start a sequence or be ASCII). Every variant
// reads only inside [p, end).
const char* WellFormedUtf8End(const char* p, const char* end, Level level);

namespace detail {
const char* WellFormedUtf8EndAvx2(const char* p, const char* end);
}  // namespace detail

}  // namespace velquor::byte_scan
