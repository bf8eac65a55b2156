// CertificateFormats: the stateless codecs of the certificate and key formats
// (static members only). Each member works only on the objects it is given.
#pragma once

#include "foundation/strings/inline_string.h"

namespace velquor {

namespace certificate_format_codes {
constexpr int kMalformedName = 446;  // CanonicalDistinguishedName: text that is no name
}  // namespace certificate_format_codes

class CertificateFormats {
 public:
  CertificateFormats() = delete;

  // out := the canonical text of a distinguished-name display text: pairs
  // keyword=value joined by ",", keywords upper-cased with their aliases
  // folded, sorted by keyword and then value. Empty text gives "" and 0.
  // Text that is no name gives "" and 446, so that a malformed name equals
  // nothing, not even the empty name. When memory runs out during the
  // build, out is the input unchanged (0, or the copy's code).
  static int CanonicalDistinguishedName(const char* text, ByteString& out);
  // Reads one token at cursor: a double-quoted run (backslash escapes kept),
  // a single "=" or ",", or the trimmed text up to the next unescaped "=" or
  // ",". An unclosed quote gives an empty token and leaves cursor where it
  // was, as does the end of the text. 0 or 200.
  static int NextNameToken(const char*& cursor, ByteString& token);
  // Digits and single dots, at least one dot, none at either end.
  static bool IsDottedOid(const char* text);
};

}  // namespace velquor
