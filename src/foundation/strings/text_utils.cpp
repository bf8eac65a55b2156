// In-place cutting of C strings, list splitting and byte order.
#include <cstring>

#include "foundation/strings/packed_string_list.h"
#include "foundation/strings/text_utils.h"

namespace velquor {

char* CutAtChar(char* text, char c) {
  if (text == nullptr) return nullptr;
  // strchr would find the terminator for a zero c, and the return below would then point past the
  // string; a zero c therefore counts as not found.
  char* p = c != 0 ? std::strchr(text, c) : nullptr;
  // Without a cut the result points at the text's own NUL, so a caller can loop until the rest is
  // empty.
  if (p == nullptr) return text + std::strlen(text);
  *p = 0;
  return p + 1;
}

char CutAtAnyOf(char* text, const char* delimiters, char** rest) {
  if (text == nullptr) {
    if (rest != nullptr) *rest = nullptr;
    return 0;
  }
  const std::size_t at = (delimiters != nullptr && *delimiters != 0) ? std::strcspn(text, delimiters) : std::strlen(text);
  char* p = text + at;
  if (*p == 0) {
    if (rest != nullptr) *rest = p;
    return 0;
  }
  // The delimiter is saved before the NUL replaces it: "a=b;c" cut at "=;" returns '=' and leaves
  // "b;c" as the rest.
  const char found = *p;
  *p = 0;
  if (rest != nullptr) *rest = p + 1;
  return found;
}

// Digits are produced lowest first and written in reverse: value 7, width 3 and pad '0' give
// "007". The width is a minimum, so 1234 at width 2 keeps its four digits. The cursor ends on the
// NUL, which the next call overwrites; the buffer needs room for it.
void FormatUIntPadded(char** cursor, uint32_t value, int width, char pad) {
  if (cursor == nullptr || *cursor == nullptr) return;
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  char* out = *cursor;
  for (int i = n; i < width; ++i) *out++ = pad;
  while (n > 0) *out++ = digits[--n];
  *out = 0;
  *cursor = out;
}

int SplitString(const char* text, char separator, PackedStringList& list) {
  if (text == nullptr) return kOk;
  const char* p = text;
  for (;;) {
    const char* end = std::strchr(p, separator);
    if (separator == 0 || end == nullptr) end = p + std::strlen(p);
    const char* b = p;
    const char* e = end;
    while (b < e && *b == ' ') ++b;
    while (e > b && e[-1] == ' ') --e;
    if (e > b) {
      int rc = list.AppendBytes(b, static_cast<int>(e - b));
      // Pieces appended before the failure stay in the list.
      if (rc != kOk) return rc;
    }
    if (*end == 0) return kOk;
    p = end + 1;
  }
}

uint32_t ReadUInt32BE(const void* p) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) | (static_cast<uint32_t>(b[2]) << 8) |
         b[3];
}

uint32_t ReadUInt32(const void* p) {
  uint32_t v;
  // memcpy allows p to have any alignment, and the bytes keep the machine's own order, unlike in
  // ReadUInt32BE.
  std::memcpy(&v, p, sizeof v);
  return v;
}

void WriteUInt32BE(void* p, uint32_t v) {
  unsigned char* b = static_cast<unsigned char*>(p);
  b[0] = static_cast<unsigned char>(v >> 24);
  b[1] = static_cast<unsigned char>(v >> 16);
  b[2] = static_cast<unsigned char>(v >> 8);
  b[3] = static_cast<unsigned char>(v);
}

}  // namespace velquor
