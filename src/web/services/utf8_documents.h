// The UTF-8 test of the response documents that REST and SOAP read: JSON is
// UTF-8 (RFC 8259 section 8.1), and so is XML without a byte-order mark or a
// declaration naming another encoding (XML 1.0 section 4.3.3). Such a
// document holding a byte sequence that is no UTF-8 (a stray continuation
// byte, an overlong form, an encoded surrogate, a cut-off character) is
// refused whole: its bytes would reach the host as text.
#pragma once

#include <strings.h>

#include <cstring>

#include "foundation/core/result_codes.h"
#include "foundation/strings/text_utils.h"

namespace velquor {

constexpr int kMalformedUtf8 = kInvalidEncoding;
constexpr char kMalformedUtf8Text[] = "The document is not valid UTF-8.";

inline bool IsWellFormedUtf8(const char* data, int length) {
  int units = 0;
  return Utf8ToUtf16Le(nullptr, &units, reinterpret_cast<const unsigned char*>(data), length) != 0;
}

// Whether an XML document says it is not UTF-8 (XML 1.0 appendix F): a
// UTF-16 or UTF-32 byte-order mark or first characters, or a declaration
// whose encoding names another charset.
inline bool XmlNamesOtherEncoding(const char* data, int length) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
  if (length >= 2 && ((p[0] == 0xFE && p[1] == 0xFF) || (p[0] == 0xFF && p[1] == 0xFE))) return true;
  if (length >= 2 && (p[0] == 0 || p[1] == 0)) return true;
  if (length >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return false;
  if (length < 5 || std::memcmp(data, "<?xml", 5) != 0) return false;
  // The declaration ends at the first '>'; its encoding is a quoted name.
  const void* close = std::memchr(data, '>', static_cast<size_t>(length));
  const int end = close != nullptr ? static_cast<int>(static_cast<const char*>(close) - data) : length;
  for (int i = 5; i + 8 <= end; ++i) {
    if (std::memcmp(data + i, "encoding", 8) != 0) continue;
    int at = i + 8;
    while (at < end && (data[at] == ' ' || data[at] == '\t' || data[at] == '\r' || data[at] == '\n' || data[at] == '=')) ++at;
    if (at >= end || (data[at] != '"' && data[at] != '\'')) return false;
    const char quote = data[at++];
    int stop = at;
    while (stop < end && data[stop] != quote) ++stop;
    return !(stop - at == 5 && strncasecmp(data + at, "UTF-8", 5) == 0);
  }
  return false;
}

}  // namespace velquor
