// Utf16WideningString: a ByteString that keeps a UTF-16LE copy of its text,
// for the NTLM and SMPP code. UTF-8 text is decoded; text that is not valid
// UTF-8 is taken byte by byte as ISO-8859-1.
#pragma once

#include "foundation/strings/inline_string.h"

namespace velquor {

class Utf16WideningString : public ByteString {
 public:
  using ByteString::ByteString;
  using ByteString::operator=;
  Utf16WideningString() = default;

  // The UTF-16LE copy of the text followed by two zero bytes, kept in the
  // wide buffer until the next call; "" for an empty text or when memory
  // runs out.
  const char* GetUtf16();
  // Length in bytes of the last copy made by GetUtf16, without the two zeros.
  int Utf16Length() const { return wide_.Length() >= 2 ? wide_.Length() - 2 : 0; }

  // Writes the UTF-16LE units of source (sourceLength < 1: strlen) to target
  // and returns their number. targetUnits < 1 only returns the number needed;
  // 0 and nothing written when they do not fit in targetUnits.
  static int WidenBytes(const char* source, int sourceLength, unsigned char* target, int targetUnits);

 private:
  ByteString wide_;
};

}  // namespace velquor
