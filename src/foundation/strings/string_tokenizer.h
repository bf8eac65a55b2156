// StringTokenizer: cuts its own copy of a text into tokens in place. Each
// token is terminated by overwriting the delimiter after it with NUL, so no
// token allocates; tokens stay valid until the text is replaced.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

class StringTokenizer {
 public:
  // The default delimiter set: space, CR, LF and TAB.
  static constexpr const char* kDefaultDelimiters = " \r\n\t";
  // status after a call that found no token left.
  static constexpr int kNoMoreTokens = 111;

  StringTokenizer();
  StringTokenizer(const StringTokenizer&) = delete;
  StringTokenizer& operator=(const StringTokenizer&) = delete;

  // Empty text, default delimiters, position 0, status 0, skipping on.
  void Reset();
  // Reset, then copies text (null = empty). 0 or 200.
  int SetText(const char* text);
  // Reset, then copies length bytes (negative = 0) and sets the delimiter
  // set (null = empty). 0 or 200.
  int SetText(const char* bytes, int length, const char* delimiterSet);

  // The next token, or an empty text with status 111 when none is left.
  char* NextToken();
  // Replaces the delimiter set (null = empty), then NextToken().
  char* NextToken(const char* delimiterSet);

  ByteString text;
  ByteString delimiters;
  int32_t position = 0;
  int32_t status = 0;
  bool skipLeadingDelimiters = true;

 private:
  bool IsDelimiter(char c) const;
};

}  // namespace velquor
