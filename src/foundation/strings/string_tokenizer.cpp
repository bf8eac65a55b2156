// Cutting a text into tokens in place.
#include "foundation/strings/string_tokenizer.h"

#include <cstring>

namespace velquor {

StringTokenizer::StringTokenizer() { delimiters.Assign(kDefaultDelimiters); }

void StringTokenizer::Reset() {
  text.Clear();
  delimiters.Assign(kDefaultDelimiters);  // fits inline: cannot fail
  position = 0;
  status = 0;
  skipLeadingDelimiters = true;
}

int StringTokenizer::SetText(const char* newText) {
  // Reset comes first, or the position reached in the previous text would carry over into the new
  // one.
  Reset();
  return text.Assign(newText);
}

int StringTokenizer::SetText(const char* bytes, int length, const char* delimiterSet) {
  Reset();
  if (bytes == nullptr || length < 0) length = 0;
  int rc = text.Assign(bytes, length);
  if (rc != kOk) return rc;
  return delimiters.Assign(delimiterSet);
}

bool StringTokenizer::IsDelimiter(char c) const {
  return delimiters.Length() > 0 &&
         std::memchr(delimiters.Data(), c, static_cast<std::size_t>(delimiters.Length())) != nullptr;
}

// With the default delimiters, "a", two spaces and "b" give "a" and then "b": the first call
// overwrites index 1 and leaves position at 2, the second skips index 2. With skipping off, the
// second call returns an empty token instead, so only status tells the end of the text from an
// empty token.
char* StringTokenizer::NextToken() {
  char* data = text.MutableData();
  const int length = text.Length();
  if (position < 0) position = 0;
  if (skipLeadingDelimiters) {
    while (position < length && IsDelimiter(data[position])) ++position;
  }
  if (position >= length) {
    position = length;
    status = kNoMoreTokens;
    return data + length;
  }
  char* token = data + position;
  while (position < length) {
    if (IsDelimiter(data[position])) {
      data[position++] = 0;
      return token;
    }
    ++position;
  }
  return token;
}

char* StringTokenizer::NextToken(const char* delimiterSet) {
  // A set that cannot be stored becomes empty, and the rest of the text then comes back as one
  // token.
  if (delimiters.Assign(delimiterSet) != kOk) delimiters.Clear();
  return NextToken();
}

}  // namespace velquor
