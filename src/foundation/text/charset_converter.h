// CharsetConverter: decoding of received header text into a code page. It
// decodes RFC 2047 encoded words (B and Q forms) and RFC 2231 extended
// parameter values, and converts the decoded bytes from their named charset to
// the target code page (0 = UTF-8, negative = decode only, unknown = keep the
// bytes). Every operation works in place and returns 0 or 200.
#pragma once

#include "foundation/strings/inline_string.h"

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

}  // namespace velquor
