// EncodedWordText: header text for Japanese mail. Beside CharsetString it
// converts between Shift_JIS (the caller's text) and ISO-2022-JP (the form
// mail uses), writes and reads ISO-2022-JP encoded words, writes MIME
// parameters name="value", and decodes encoded words into a code page.
// Operations append (or assign) and return 0 or 200.
#pragma once

#include "foundation/text/charset_string.h"

namespace velquor {

class EncodedWordText : public CharsetString {
 public:
  using CharsetString::CharsetString;
  using CharsetString::operator=;
  EncodedWordText() = default;

  // Appends Shift_JIS text converted to ISO-2022-JP (half-width katakana
  // become full-width, combined with a following voiced or semi-voiced mark).
  // The text always ends in ASCII mode.
  int AppendShiftJisAsJis(const char* text);
  int AppendShiftJisAsJis(const char* text, int length);
  // Appends ISO-2022-JP text converted to Shift_JIS.
  int AppendJisAsShiftJis(const char* text);
  int AppendJisAsShiftJis(const char* text, int length);
  // Appends "=?ISO-2022-JP?B?" + Base64 of the text in ISO-2022-JP + "?=".
  // With lineBreaks the text is cut at character boundaries into words of at
  // most 75 characters, each ending in ASCII mode, folded with CR LF TAB.
  int AppendIso2022JpWord(const char* shiftJisText, int lineBreaks);
  // Appends a MIME parameter: name="value", the value encoded as ISO-2022-JP
  // words (mode 1, Shift_JIS text) or as encoded words of charset when it
  // holds non-ASCII bytes or control characters; otherwise quoted with '"'
  // and '\' escaped.
  int EncodeHeaderText(const char* name, const char* value, int length, int mode, const char* charset, int chunk);
  // Appends the text with its ISO-2022-JP encoded words decoded into Shift_JIS.
  int AppendDecodedIso2022JpWords(const char* text);
  // Append the text of one ISO-2022-JP word (B or Q form) as Shift_JIS.
  int DecodeIso2022JpWord(const char* word, int length);
  int DecodeIso2022JpQWord(const char* word, int length);
  // Assigns the text with its encoded words decoded into codePage.
  int AssignDecodedWords(const char* text, int codePage);

 protected:
  // Appends the Shift_JIS text as ISO-2022-JP words of at most 75 characters,
  // cut at character boundaries and joined by separator.
  int AppendIso2022JpWords(const char* text, int length, const char* separator);
};

}  // namespace velquor
