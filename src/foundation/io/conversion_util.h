// ConversionUtil: little-endian integer bytes, counted decimal text,
// hexadecimal text and a Base64-alphabet test.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

class ConversionUtil {
 public:
  // Replaces out by the count lowest bytes of value, least significant first
  // (sign bytes beyond the 64-bit width). 1, or 0 when memory runs out.
  static int IntToLittleEndian(int64_t value, ByteString& out, int count);
  // Parses the counted text (optional sign and digits) and stores the low 32
  // bits. 1, or 0 when the text could not be copied.
  static int ParseDecimal(const char* text, int length, int& out);
  // Shifts in four bits per character: the digit value for 0-9, a-f, A-F, the
  // character's low four bits for anything else.
  static uint32_t ParseHex(const char* text);
  // 1 when every character is a letter, digit, "+", "/" or "=" and nothing
  // but "=" follows an "="; 1 for empty text; else 0.
  static int IsBase64Text(const char* text, int length);
  static int IsBase64Text(const char* text);
};

}  // namespace velquor
