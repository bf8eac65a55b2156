// PemArmor: the text armour of certificates and keys. Encode writes a BEGIN
// line, an optional header block, the Base64 body and an END line, in the
// five-dash style of PEM files or the four-dash style of SSH2 key files;
// Decode takes the Base64 body of one labelled block back out of a text.
// Every operation replaces the whole contents; every line written ends in
// CR LF.
#pragma once

#include "foundation/text/encoded_word_text.h"

namespace velquor {

class PemArmor : public EncodedWordText {
 public:
  using EncodedWordText::EncodedWordText;
  PemArmor() = default;

  // The armour of the data: min(dashCount, 5) dashes and 5 - dashCount
  // spaces around "BEGIN label" and "END label"; the header text (trailing
  // CR and LF removed) and one empty line when headers is non-empty; Base64
  // lines of lineWidth characters when it is a positive multiple of 4, else
  // 64. Null or empty data leaves the contents empty. 0 or 200 (contents
  // emptied).
  int Encode(const char* label, const char* data, int length, int dashCount, int lineWidth, const char* headers);
  // Five-dash armour with 64-character lines; 0 bytes give the BEGIN line,
  // an empty line and the END line. 0 or 200 (contents emptied).
  int Encode(const char* label, const char* data, int length);
  // The bytes of the block that the label names: data holding a byte of
  // 0x80 or above is DER and is copied unchanged; a text without the label
  // is Base64-decoded whole; otherwise the body between the label's line
  // and the first "---" after it. 0 or 200.
  int Decode(const char* label, const char* data, int length);

  // Whether the bytes hold one of 0x80 or above: DER, not PEM text.
  static bool HoldsDer(const char* data, int length);
  // Removes the bytes before the end of the line that holds position: the
  // first LF at or after it, or a CR not followed by LF, or the end. 0 or 200.
  int DropToLineEnd(int position);

 private:
  int WriteArmour(const char* label, const char* data, int length, int dashCount, int lineWidth, const char* headers);
};

}  // namespace velquor
