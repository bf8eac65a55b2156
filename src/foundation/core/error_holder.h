// ErrorHolder: the last error of an object, a code and a text. Component
// engines hold it through ComponentBase; parsers, codecs, crypto objects and
// certificate handles hold it directly, so that they carry their errors
// without the component frame. The rules are the same everywhere: an
// operation returns its code, and the text of its failure stays readable
// here until the next failure or a clear. Texts are C strings; null counts
// as empty.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

class ErrorHolder {
 public:
  // Back to "no error": code 0, text empty. Most calls find nothing set
  // (Get runs it on every read): then the text is left alone.
  void ClearLastError() {
    if (!lastErrorText.IsEmpty() || !lastErrorText.IsInline()) lastErrorText.Clear();
    lastErrorCode = 0;
  }
  // Sets "Out of memory." when code is 200; returns code.
  int SetOutOfMemoryText(int code);
  // lastErrorText = text; the code is untouched. 0 or 200.
  int SetLastErrorText(const char* text);
  // lastErrorText = text, the code is left to the caller's caller; returns code.
  int SetError(int code, const char* text);
  // lastErrorCode = 0, lastErrorText = prefix + decimal number + suffix. 0 or 200.
  int SetLastErrorText(const char* prefix, int number, const char* suffix);
  // lastErrorCode = 0, lastErrorText = a + b + c + d. 0 or 200.
  int SetLastErrorText(const char* a, const char* b, const char* c, const char* d);
  int AppendLastErrorText(const char* text);
  int AppendLastErrorText(const char* prefix, int number, const char* suffix);
  // text + " (error 0x<errno in hex>)." 0 or 200.
  int SetLastErrorTextWithErrno(const char* text);

  int32_t lastErrorCode = 0;
  ByteString lastErrorText;

 protected:
  ~ErrorHolder() = default;
};

}  // namespace velquor
