// ConversionUtil: small integer and text conversions for wire formats.
#include "foundation/io/conversion_util.h"

#include <cstring>

#include "foundation/strings/text_utils.h"

namespace velquor {

// Converts integers to bytes and text to integers, and tests text for Base64 characters, keeping
// no state between calls. A 0 from the first two means that memory ran out; odd characters in a
// number are not reported.
int ConversionUtil::IntToLittleEndian(int64_t value, ByteString& out, int count) {
  out.Clear();
  if (count < 1) return 1;
  if (out.SetLengthZeroFill(count) != kOk) return 0;
  unsigned char* p = reinterpret_cast<unsigned char*>(out.MutableData());
  // From the ninth byte on the shift stays at 63, as 64 or more would be undefined, and yields the
  // sign: -2 with count 10 gives FE and nine FF.
  for (int i = 0; i < count; ++i) p[i] = static_cast<unsigned char>(value >> (i < 8 ? 8 * i : 63));
  return 1;
}

int ConversionUtil::ParseDecimal(const char* text, int length, int& out) {
  ByteString copy;
  // ParseInt64 gets no length, so the counted text is copied to end it with a zero.
  if (text != nullptr && length > 0 && copy.Assign(text, length) != kOk) return 0;
  // Higher bits are cut off: 4294967295 becomes -1.
  out = static_cast<int>(static_cast<uint32_t>(ParseInt64(copy.CStr())));
  return 1;
}

uint32_t ConversionUtil::ParseHex(const char* text) {
  uint32_t value = 0;
  if (text == nullptr) return 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    const int digit = HexDigitValue(*p);
    // "0x1F" gives 0x081F, as "x" counts as 8; past eight characters the first ones drop out.
    value = (value << 4) | static_cast<uint32_t>(digit >= 0 ? digit : (*p & 0x0F));
  }
  return value;
}

int ConversionUtil::IsBase64Text(const char* text, int length) {
  if (text == nullptr || length <= 0) return 1;
  bool padding = false;
  for (int i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '=') {
      padding = true;
      continue;
    }
    if (padding) return 0;
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    if (!ok) return 0;
  }
  return 1;
}

int ConversionUtil::IsBase64Text(const char* text) {
  return IsBase64Text(text, text == nullptr ? 0 : static_cast<int>(std::strlen(text)));
}

}  // namespace velquor
