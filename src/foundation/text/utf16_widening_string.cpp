// UTF-16LE copies of text for the NTLM and SMPP code.
#include "foundation/text/utf16_widening_string.h"

#include <cstdint>
#include <cstring>

#include "foundation/strings/text_utils.h"

namespace velquor {

int Utf16WideningString::WidenBytes(const char* source, int sourceLength, unsigned char* target, int targetUnits) {
  if (source == nullptr) return 0;
  if (sourceLength < 1) sourceLength = static_cast<int>(std::strlen(source));
  const unsigned char* in = reinterpret_cast<const unsigned char*>(source);
  int bytes = 0;
  // A null target makes this first pass only measure; its result also decides how the whole text
  // is read, so one bad byte turns all of it to the byte-by-byte form.
  const bool utf8 = Utf8ToUtf16Le(nullptr, &bytes, in, sourceLength) != 0;
  // The two bytes C3 A9 are valid UTF-8 and need one unit; a lone E9 is not, and also needs one,
  // written as E9 00.
  const int units = utf8 ? bytes / 2 : sourceLength;
  if (targetUnits < 1) return units;
  if (units > targetUnits || target == nullptr) return 0;
  if (utf8) {
    Utf8ToUtf16Le(target, &bytes, in, sourceLength);
  } else {
    for (int i = 0; i < sourceLength; ++i) {
      target[2 * i] = in[i];
      target[2 * i + 1] = 0;
    }
  }
  return units;
}

const char* Utf16WideningString::GetUtf16() {
  const int length = Length() != 0 ? Length() : static_cast<int>(std::strlen(Data()));
  if (length == 0) {
    wide_.Clear();
    return "";
  }
  const int units = WidenBytes(Data(), length, nullptr, 0);
  // The bound keeps units * 2 + 2 within an int: at the largest count let through, 1073741822, the
  // buffer takes 2147483646 bytes.
  if (units > (INT32_MAX - 3) / 2 || wide_.Resize(units * 2 + 2) != kOk) {
    wide_.Clear();
    return "";
  }
  unsigned char* out = reinterpret_cast<unsigned char*>(wide_.MutableData());
  WidenBytes(Data(), length, out, units);
  out[units * 2] = 0;
  out[units * 2 + 1] = 0;
  return wide_.Data();
}

}  // namespace velquor
