// Pattern matching behind host-name checks, over the library's one wildcard
// matcher.

#include <cstring>

#include "foundation/strings/wildcard_matcher.h"
#include "pki/formats/certificate_formats.h"

namespace velquor {

namespace {

// Whether a '[' of the pattern opens a set that never closes; such a set
// matches nothing, so neither does the pattern.
bool HasUnclosedSet(const char* pattern) {
  for (const char* p = pattern; *p != 0; ++p) {
    if (*p == '\\') {
      if (*++p == 0) break;
    } else if (*p == '[') {
      p = std::strchr(p + 1, ']');
      if (p == nullptr) return true;
    }
  }
  return false;
}

}  // namespace

int CertificateFormats::WildcardMatch(const char* text, int textPos, const char* pattern, int patternPos,
                                      int ignoreCase) {
  if (text == nullptr) text = "";
  if (pattern == nullptr) pattern = "";
  const int textLength = static_cast<int>(std::strlen(text));
  const int patternLength = static_cast<int>(std::strlen(pattern));
  // A position outside its string matches nothing rather than reading past it.
  if (textPos < 0 || textPos > textLength || patternPos < 0 || patternPos > patternLength) return 0;
  if (HasUnclosedSet(pattern + patternPos)) return 0;
  return WildcardMatcher::Match(text + textPos, textLength - textPos, pattern + patternPos,
                                patternLength - patternPos, ignoreCase != 0)
             ? 1
             : 0;
}

}  // namespace velquor
