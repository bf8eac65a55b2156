// WildcardMatcher: matches a text against a pattern. `?` matches any one
// byte, `*` any run of bytes (the empty run included), a backslash makes the
// next pattern byte literal, and `[...]` is a set of bytes and ranges such as
// a-z (either bound may be the larger, no negation). Set members compare
// exactly, as signed bytes; other bytes compare case-insensitively (ASCII)
// on request. The match runs in time proportional to text length times
// pattern length: it never backtracks exponentially.
#pragma once

namespace velquor {

class WildcardMatcher {
 public:
  // Lengths by strlen; null counts as the empty text.
  static bool Match(const char* text, const char* pattern, bool caseInsensitive);
  // True when the whole text matches the whole pattern.
  static bool Match(const char* text, int textLength, const char* pattern, int patternLength,
                    bool caseInsensitive);
};

}  // namespace velquor
