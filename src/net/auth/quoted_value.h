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
// Lower-case hexadecimal MD5 of the bytes, appended to out. 0 or the provider's code.
int AppendMd5Hex(ByteString& out, const void* data, int length);

}  // namespace velquor
