// Small routines on bytes and C strings shared by the whole core: ASCII
// case-insensitive comparison and search, character classes, number parsing,
// in-place cutting, GUID text, list splitting, byte order, UTF-8 / UTF-16LE
// conversion and Punycode. Case folding is ASCII only. Nothing here throws.
#pragma once

#include <cstdint>

namespace velquor {

class PackedStringList;

// Comparison, search and character classes.
int CompareNoCase(const char* a, const char* b);
int CompareNoCaseN(const char* a, const char* b, int n);
const char* FindNoCase(const char* haystack, const char* needle);
inline int IsDigit(int c) { return c >= '0' && c <= '9'; }
inline int IsHexDigit(int c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
inline int IsSpace(int c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
inline int GreaterThan(int64_t a, int64_t b) { return a > b; }
// Whether any of the n bytes at p lies outside ASCII (0x80 and above).
inline bool HasHighByte(const char* p, int n) {
  for (int i = 0; i < n; ++i) {
    if (static_cast<unsigned char>(p[i]) >= 0x80) return true;
  }
  return false;
}
// Whether a C string (null: none) holds CR or LF: a command or header value
// with one would end its line and start another.
inline bool HasLineBreak(const char* text) {
  if (text == nullptr) return false;
  for (; *text != 0; ++text) {
    if (*text == '\r' || *text == '\n') return true;
  }
  return false;
}

// Number parsing. A null text gives 0; values wrap (computed unsigned, so the
// wrap is defined) instead of failing on overflow.
int32_t ParseInt32(const char* text);
int64_t ParseInt64(const char* text);
uint64_t ParseUInt64(const char* text);
int64_t ParseHexInt64(const char* text);
// The decimal digits at p (at least one, no sign) as a value of at most
// limit; p moves past them. False, p unchanged, when p holds no digit or the
// value passes limit: for numbers a peer sends, which must not wrap.
bool ReadDecimalAtMost(const char*& p, uint64_t limit, uint64_t& value);
int32_t ParseHexInt32(const char* text);
// The two hex digits at p as a signed byte (0x80-0xFF come back negative); -1
// when either is not a hex digit.
int HexPairValue(const char* p);
// Value of each byte as a hex digit (either case), -1 for the others.
extern const signed char kHexDigitValues[256];
// Value of one hex digit, or -1.
inline int HexDigitValue(int c) { return c >= 0 && c < 256 ? kHexDigitValues[c] : -1; }
// Writes two hex digits per byte (lower case unless upperCase) to out,
// which holds 2 * length bytes.
void WriteHexDigits(const void* data, int length, char* out, int upperCase);

// Cutting C strings in place.
char* CutAtChar(char* text, char c);
char CutAtAnyOf(char* text, const char* delimiters, char** rest);
void FormatUIntPadded(char** cursor, uint32_t value, int width, char pad);

// GUIDs.
struct Guid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};
void GuidToText(char* destination, const Guid& guid);  // writes 36 characters and a NUL
void GuidFromText(const char* text, Guid* guid);

// Appends every piece of text between separators, trimmed of spaces, skipping
// empty pieces. 0 or 200.
int SplitString(const char* text, char separator, PackedStringList& list);

// Byte order.
uint32_t ReadUInt32BE(const void* p);
uint32_t ReadUInt32(const void* p);
void WriteUInt32BE(void* p, uint32_t v);

// UTF-8 and UTF-16LE. The output may be null to measure only; *outLength
// receives the output byte count. Return 1 on success, 0 on failure.
int Utf8ToUtf16Le(unsigned char* out, int* outLength, const unsigned char* in, int inLength);
int Utf16LeToUtf8(unsigned char* out, int* outLength, const unsigned char* in, int inLength);

// RFC 3492 Punycode. *outLength holds the room on entry and the length
// produced on return. 0, or -1 on overflow or a bad digit.
int PunycodeEncode(unsigned char* out, int* outLength, const unsigned char* utf16le, int inLength);
int PunycodeDecode(unsigned char* out, int* outLength, const char* text);

}  // namespace velquor
