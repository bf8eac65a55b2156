// The platform's character sets: one table that maps IANA names (with their
// usual aliases, compared without regard to ASCII case) and code-page numbers
// to a charset, and strict conversion between any two of them over iconv.
// A charset is a small non-negative number; kNoCharset means "not known".
#pragma once

#include <cstddef>

namespace velquor {
namespace platform {

inline constexpr int kNoCharset = -1;

// The charset that an IANA name or alias stands for, or kNoCharset. A
// language suffix of RFC 2231 ("us-ascii*en") is ignored.
int CharsetFromName(const char* name);
// The charset of a code-page number (0 is UTF-8), or kNoCharset.
int CharsetFromCodePage(int codePage);
// The preferred MIME name of a charset ("UTF-8", "Shift_JIS"), or null.
const char* CharsetMimeName(int charset);
// The code page of a charset, or -1 when it has none.
int CharsetCodePage(int charset);
// Nonzero for UTF-8.
int CharsetIsUtf8(int charset);

// Foundation's NSStringEncoding for a code-page number, for the Objective-C
// binding: 0 and 65001 give UTF-8 (4); a code page of the table gives its
// charset's encoding; a negative number gives ISO Latin 1 (5), which keeps
// every byte as one character; any other number is returned unchanged.
unsigned int StringEncodingOfCodePage(int codePage);

// Converts `inLength` bytes from charset `from` to charset `to` into `out`,
// which holds `outRoom` bytes. No replacement and no transliteration: returns
// 1 and sets *outLength on success; 0 when a charset is unknown, a byte
// sequence is invalid or incomplete in `from`, a character has no form in
// `to`, or the room is short.
int ConvertCharset(int from, int to, const unsigned char* in, std::size_t inLength, unsigned char* out,
                   std::size_t outRoom, std::size_t* outLength);

// The byte length of the character at the start of `text` in `charset` (at
// most `available`); 1 for a byte that starts no valid character, and for
// charsets that are not multi-byte. Used to cut text at character boundaries.
int CharsetCharacterLength(int charset, const unsigned char* text, std::size_t available);

// Whether a charset writes ASCII text as the ASCII bytes (UTF-8 and the
// single-byte and multi-byte charsets; not UTF-16 or UTF-32).
int CharsetIsAsciiCompatible(int charset);

// Incremental conversion between two charsets, for text that arrives in
// chunks: the shift state of a stateful charset carries from one call to the
// next, and a character cut by the end of the input is left unconsumed for
// the caller to pass again with the bytes that complete it.
class CharsetStream {
 public:
  enum Result { kConverted, kIncomplete, kInvalid, kOutputFull };

  CharsetStream() = default;
  ~CharsetStream() { Close(); }
  CharsetStream(const CharsetStream&) = delete;
  CharsetStream& operator=(const CharsetStream&) = delete;

  // False when either charset is unknown or the conversion is not available.
  bool Open(int from, int to);
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }
  // Converts from `in` into `out` and says how far it got in *consumed and
  // *produced: kConverted (all input used), kIncomplete (the input ends
  // inside a character), kInvalid (the bytes at `in + *consumed` form no
  // character), kOutputFull (`out` has no room for the next character).
  Result Convert(const unsigned char* in, std::size_t inLength, unsigned char* out, std::size_t outRoom,
                 std::size_t* consumed, std::size_t* produced);

 private:
  void* handle_ = nullptr;
};

// Bytes of a code page to UTF-8, for InlineString::ConvertToUtf8; the same
// results as ConvertCharset.
int ConvertCodePageToUtf8(int codePage, const unsigned char* in, std::size_t inLength, unsigned char* out,
                          std::size_t outRoom, std::size_t* outLength);

}  // namespace platform
}  // namespace velquor
