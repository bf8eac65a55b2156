#include "codec/encodings/codec_support.h"

namespace velquor::codec_support {

int DataFileBaseName(const char* text, int length, ByteString& out) {
  out.Clear();
  if (text == nullptr || length <= 0) return 0;
  int start = 0;
  for (int i = 0; i < length; ++i)
    if (text[i] == '/' || text[i] == '\\') start = i + 1;
  int end = length;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (start < end && blank(text[start])) ++start;
  while (end > start && blank(text[end - 1])) --end;
  const int n = end - start;
  if ((n == 1 && text[start] == '.') || (n == 2 && text[start] == '.' && text[start + 1] == '.')) return 0;
  // A NUL inside the name would cut it short as a C string: stop there.
  for (int i = start; i < end; ++i)
    if (text[i] == '\0') return out.Assign(text + start, i - start);
  return out.Assign(text + start, n);
}

}  // namespace velquor::codec_support
