// Wildcard matching on arbitrary bytes: the first input byte splits the rest
// into a pattern and a text. Beyond memory safety it checks two properties:
// "*" matches every text, and a pattern that escapes every byte of a text
// matches exactly that text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/strings/wildcard_matcher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t split = 1 + (data[0] % size);
  const std::string pattern(reinterpret_cast<const char*>(data) + 1, split - 1);
  const std::string text(reinterpret_cast<const char*>(data) + split, size - split);
  const int pl = static_cast<int>(pattern.size()), tl = static_cast<int>(text.size());
  velquor::WildcardMatcher::Match(text.data(), tl, pattern.data(), pl, false);
  velquor::WildcardMatcher::Match(text.data(), tl, pattern.data(), pl, true);

  if (!velquor::WildcardMatcher::Match(text.data(), tl, "*", 1, false)) std::abort();
  std::string escaped;
  for (char c : text) {
    escaped += '\\';
    escaped += c;
  }
  if (!velquor::WildcardMatcher::Match(text.data(), tl, escaped.data(), static_cast<int>(escaped.size()), false)) {
    std::abort();
  }
  return 0;
}
