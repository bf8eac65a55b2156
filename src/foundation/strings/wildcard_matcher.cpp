// Wildcard matching without exponential backtracking. Every pattern element
// other than `*` consumes exactly one text byte, so when a later element
// fails only the most recent `*` needs to take one more byte: earlier stars
// can gain nothing by absorbing more. This gives the same answers as trying
// every split recursively, in O(text length x pattern length).
#include "foundation/strings/wildcard_matcher.h"

#include <cstring>

namespace velquor {
namespace {

inline unsigned char UpperAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }

struct Pattern {
  const char* bytes;
  int length;
  bool caseInsensitive;
};

// Whether the set opening at pattern[open] ('[') contains c; on a match,
// *next is the position after the set (its ']', or the end of the pattern
// when it is not closed).
bool MatchSet(const Pattern& pattern, int open, char c, int* next) {
  const signed char value = static_cast<signed char>(c);
  int k = open + 1;
  for (;;) {
    if (k >= pattern.length || pattern.bytes[k] == ']') return false;  // closed or ran out, no match
    const signed char low = static_cast<signed char>(pattern.bytes[k]);
    bool hit;
    if (k + 2 < pattern.length && pattern.bytes[k + 1] == '-' && pattern.bytes[k + 2] != ']') {
      const signed char high = static_cast<signed char>(pattern.bytes[k + 2]);
      hit = low <= high ? (value >= low && value <= high) : (value >= high && value <= low);
      k += 3;
    } else {
      hit = value == low;
      k += 1;
    }
    if (hit) {
      while (k < pattern.length && pattern.bytes[k] != ']') ++k;
      *next = k < pattern.length ? k + 1 : pattern.length;
      return true;
    }
  }
}

// Whether the pattern element at p (not a '*') matches c; on a match *next
// is the position of the following element.
bool MatchElement(const Pattern& pattern, int p, char c, int* next) {
  if (p >= pattern.length) return false;
  char expected = pattern.bytes[p];
  switch (expected) {
    case '?':
      *next = p + 1;
      return true;
    case '[':
      return MatchSet(pattern, p, c, next);
    case '\\':
      if (p + 1 >= pattern.length) return false;  // a trailing backslash never matches
      expected = pattern.bytes[++p];
      break;
    default:
      break;
  }
  *next = p + 1;
  const unsigned char a = static_cast<unsigned char>(expected);
  const unsigned char b = static_cast<unsigned char>(c);
  return pattern.caseInsensitive ? UpperAscii(a) == UpperAscii(b) : a == b;
}

}  // namespace

bool WildcardMatcher::Match(const char* text, const char* pattern, bool caseInsensitive) {
  const int textLength = text != nullptr ? static_cast<int>(std::strlen(text)) : 0;
  const int patternLength = pattern != nullptr ? static_cast<int>(std::strlen(pattern)) : 0;
  return Match(text, textLength, pattern, patternLength, caseInsensitive);
}

bool WildcardMatcher::Match(const char* text, int textLength, const char* pattern, int patternLength,
                            bool caseInsensitive) {
  if (text == nullptr || textLength < 0) textLength = 0;
  if (pattern == nullptr || patternLength < 0) patternLength = 0;
  const Pattern pat{pattern, patternLength, caseInsensitive};

  int p = 0, t = 0;
  int starPattern = -1;  // element after the most recent star
  int starText = 0;      // text position that star's run ends at
  while (t < textLength) {
    if (p < patternLength && pattern[p] == '*') {
      while (p < patternLength && pattern[p] == '*') ++p;
      if (p == patternLength) return true;  // a final star takes the rest
      starPattern = p;
      starText = t;
      continue;
    }
    int next;
    if (MatchElement(pat, p, text[t], &next)) {
      p = next;
      ++t;
    } else if (starPattern >= 0) {
      p = starPattern;
      t = ++starText;
    } else {
      return false;
    }
  }
  while (p < patternLength && pattern[p] == '*') ++p;
  return p == patternLength;
}

}  // namespace velquor
