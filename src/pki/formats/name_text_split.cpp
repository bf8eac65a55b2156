// Splitting a distinguished-name text into its entries.

#include <cstring>

#include "foundation/strings/text_utils.h"
#include "pki/formats/certificate_formats.h"

namespace velquor {

namespace {

// The zero check is needed because strchr also matches the terminating zero of its list.
bool IsSpecial(char c) { return c != 0 && std::strchr("\"#+,:;<=>\\", c) != nullptr; }

// Trims the bytes 0x00-0x20 from both ends and appends the entry.
int AppendEntry(ByteString& entry, PackedStringList& entries, bool keepEmpty) {
  const unsigned char* p = entry.Bytes();
  int start = 0;
  int end = entry.Length();
  while (start < end && p[start] <= 0x20) ++start;
  while (end > start && p[end - 1] <= 0x20) --end;
  int rc = 0;
  // A comma keeps an empty entry and the end of the text does not: "a,,b" gives "a", "" and "b",
  // while "a," gives only "a".
  if (end > start || keepEmpty) rc = entries.AppendBytes(entry.Data() + start, end - start);
  // The buffer is emptied here so that the caller can collect the next entry in it.
  entry.Clear();
  return rc;
}

}  // namespace

int CertificateFormats::SplitDistinguishedName(const char* text, PackedStringList& entries) {
  if (text == nullptr) text = "";
  const int n = static_cast<int>(std::strlen(text));
  ByteString entry;
  bool quoted = false;
  int rc = 0;
  for (int i = 0; rc == 0 && i < n; ++i) {
    const char c = text[i];
    if (c == '\\' && i + 1 < n) {
      const char next = text[++i];
      // Inside quotes, or before a special character, the next character is taken literally, so an
      // escaped comma does not split. Outside quotes two hex digits form one byte: \2C becomes 2 *
      // 16 + 12 = 44, a comma that is data.
      if (quoted || IsSpecial(next)) {
        rc = entry.AppendChar(next);
      } else if (i + 1 < n && HexDigitValue(static_cast<unsigned char>(next)) >= 0 &&
                 HexDigitValue(static_cast<unsigned char>(text[i + 1])) >= 0) {
        rc = entry.AppendChar(static_cast<char>(HexDigitValue(static_cast<unsigned char>(next)) * 16 +
                                                HexDigitValue(static_cast<unsigned char>(text[i + 1]))));
        ++i;
      } else {
        rc = entry.AppendChar(next);
      }
    } else if (c == '\\') {
      // A backslash that ends the text escapes nothing.
    } else if (c == '"') {
      // The quote only switches the state and is not stored. An unclosed quote is no error; the
      // rest of the text joins the last entry.
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      rc = AppendEntry(entry, entries, true);
    } else {
      rc = entry.AppendChar(c);
    }
  }
  return rc != 0 ? rc : AppendEntry(entry, entries, false);
}

}  // namespace velquor
