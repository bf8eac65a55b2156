// Quoted-string values of the authentication headers and SASL messages.
#pragma once

#include "foundation/strings/inline_string.h"

namespace velquor {

// Appends value between double quotes with '"' and '\' escaped by a
// backslash. 0, 200, or kQuotedValueRefused (out unchanged) for a value with
// a CR or LF, which would end the header or message early.
constexpr int kQuotedValueRefused = 1;
int AppendQuotedValue(ByteString& out, const char* value, int length);
template <int N>
int AppendQuotedValue(ByteString& out, const InlineString<N>& value) {
  return AppendQuotedValue(out, value.Data(), value.Length());
}
// Reads the next auth-param of a challenge at text[at] (RFC 7235 section
// 2.1): a name, optional white space, "=", optional white space, then a
// quoted-string, whose backslash escapes are undone into value, or a value
// running to the next comma, trimmed of white space. Empty items of the
// comma list and names without "=" are passed over; at moves past the
// parameter and its comma. 1 with name and value set, 0 at the end of the
// text, 200 when memory runs out.
int NextAuthParam(const char* text, int length, int& at, const char*& name, int& nameLength, ByteString& value);
// Lower-case hexadecimal MD5 of the bytes, appended to out. 0 or the provider's code.
int AppendMd5Hex(ByteString& out, const void* data, int length);

}  // namespace velquor
