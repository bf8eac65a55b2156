// HeaderTextEncoder: whole mail headers ready for sending. Address headers
// (From, Reply-To) and unstructured headers (Subject) in Shift_JIS become
// ISO-2022-JP encoded words for any nonzero mode; ASCII text, and mode 0
// subjects, go through the generic encoder of CharsetString, and mode 0
// addresses encode their non-ASCII words with charset. Both assign; 0 or 200.
#pragma once

#include "foundation/text/encoded_word_text.h"

namespace velquor {

class HeaderTextEncoder : public EncodedWordText {
 public:
  using EncodedWordText::EncodedWordText;
  using EncodedWordText::operator=;
  HeaderTextEncoder() = default;

  // Runs of Japanese text outside quotes, and quoted strings with Japanese
  // text (without their quotes), become encoded words; the result is folded
  // at lineLength.
  int EncodeAddressHeader(const char* text, int lineLength, int mode, const char* charset);
  // The text is cut into segments of about lineLength - 50 bytes (10 below
  // 51) at blanks, tabs and commas; segments with Japanese text become
  // encoded words, and long segments end with a CR LF TAB fold.
  int EncodeTextHeader(const char* text, int lineLength, int mode, const char* charset);

 private:
  // Mode 0 with non-ASCII text: only the phrase words become encoded words of
  // charset, never an address.
  int EncodeGenericAddressHeader(const char* text, int n, int lineLength, const char* charset);
};

}  // namespace velquor
