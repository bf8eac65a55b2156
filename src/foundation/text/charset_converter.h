// CharsetConverter: decoding of received header text into a code page. It
// decodes RFC 2047 encoded words (B and Q forms) and RFC 2231 extended
// parameter values, and converts the decoded bytes from their named charset to
// the target code page (0 = UTF-8, negative = decode only, unknown = keep the
// bytes). Every operation works in place and returns 0 or 200.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"
#include "platform/charsets/charsets.h"

namespace velquor {

class CharsetConverter {
 public:
  // Replaces text by its decoded form: each encoded word by its text, adjacent
  // words of one charset joined before conversion, whitespace between two
  // encoded words dropped.
  static int DecodeEncodedWords(ByteString& text, int codePage);
  // Decodes one complete encoded word in place into its raw bytes; a word of
  // the wrong layout stays as it is.
  static int DecodeEncodedWordText(ByteString& word);
  // 1 when rest begins (after an optional fold) with another encoded word of
  // exactly this charset name; bytes gets its raw bytes and consumed the
  // characters it covers. Else 0.
  static int NextAdjacentWord(const char* rest, const char* charset, int& consumed, ByteString& bytes);
  // Replaces an RFC 2231 value (charset'language'percent-encoded) by its
  // decoded and converted text.
  static int DecodeRfc2231Value(ByteString& value, int codePage);
  // Converts bytes from the named charset to the code page in place. Unknown
  // names or code pages and bytes that do not convert leave them unchanged.
  // The result is cut at its first NUL. 0 or 200.
  static int ConvertFromCharset(ByteString& bytes, const char* charsetName, int codePage);
};

// Text in a named charset turned into UTF-8 chunk by chunk, as it arrives: a
// character cut by the end of one chunk is completed by the next, and a byte
// that starts no character of the charset becomes U+FFFD.
class CharsetStreamDecoder {
 public:
  // 0, or 434 when the name is no charset of the table, or one that does not
  // write ASCII as ASCII (UTF-16, UTF-32).
  int Open(const char* charsetName);
  void Close();
  bool IsOpen() const { return stream_.IsOpen(); }
  // The preferred MIME name of the open charset; "" when none is open.
  const char* Name() const;
  // Appends the UTF-8 form of the bytes to out; 0 or 200.
  int Decode(const unsigned char* bytes, uint32_t length, ByteString& out);
  // The end of the text: a character still incomplete becomes U+FFFD. 0 or 200.
  int Finish(ByteString& out);

 private:
  // Converts as far as whole characters go; the count of bytes used.
  uint32_t DecodeWhole(const unsigned char* bytes, uint32_t length, ByteString& out, int* status);

  platform::CharsetStream stream_;
  int charset_ = platform::kNoCharset;
  unsigned char carry_[8] = {};
  uint32_t carried_ = 0;
};

}  // namespace velquor
