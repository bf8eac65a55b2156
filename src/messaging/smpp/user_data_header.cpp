// User data headers of short messages.
#include "messaging/smpp/user_data_header.h"

namespace velquor {

int UserDataHeaderLength(const char* text, int length) {
  if (length < 1) return 0;
  const int l = static_cast<signed char>(text[0]);
  if (l < 2 || l >= length) return 0;
  int at = 1;
  int elements = 0;
  while (at < l + 1) {
    if (at + 1 >= length) return 0;
    at += 2 + static_cast<unsigned char>(text[at + 1]);
    ++elements;
  }
  return at == l + 1 && elements > 0 ? l + 1 : 0;
}

bool FindConcatenation(const char* header, int headerLength, SmsConcatenation& out) {
  const auto* h = reinterpret_cast<const unsigned char*>(header);
  for (int at = 1; at + 1 < headerLength; at += 2 + h[at + 1]) {
    const int id = h[at];
    const int length = h[at + 1];
    if (at + 2 + length > headerLength) return false;
    if (id == 0x00 && length == 3) {
      out = {h[at + 2], h[at + 3], h[at + 4]};
      return true;
    }
    if (id == 0x08 && length == 4) {
      out = {(h[at + 2] << 8) | h[at + 3], h[at + 4], h[at + 5]};
      return true;
    }
  }
  return false;
}

int ReadConcatenationHeader(const char* text, int length, SmsConcatenation& out) {
  const int h = UserDataHeaderLength(text, length);
  return h > 0 && FindConcatenation(text, h, out) ? h : 0;
}

}  // namespace velquor
