// Pattern matching behind host-name checks, over the library's one wildcard
// matcher.

#include <cstring>

#include "foundation/strings/wildcard_matcher.h"
#include "pki/formats/certificate_formats.h"

namespace velquor {

int CertificateFormats::WildcardMatch(const char* text, int textPos, const char* pattern, int patternPos,
                                      int ignoreCase) {
  if (text == nullptr) text = "";
  if (pattern == nullptr) pattern = "";
  const int textLength = static_cast<int>(std::strlen(text));
  const int patternLength = static_cast<int>(std::strlen(pattern));
  // A position outside its string matches nothing rather than reading past it.
  if (textPos < 0 || textPos > textLength || patternPos < 0 || patternPos > patternLength) return 0;
  return WildcardMatcher::Match(text + textPos, textLength - textPos, pattern + patternPos,
                                patternLength - patternPos, ignoreCase != 0)
             ? 1
             : 0;
}

}  // namespace velquor
