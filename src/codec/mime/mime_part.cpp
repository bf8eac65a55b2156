/*
 * Builds the header block that precedes a part's body in an encoded message. BuildHeaders appends
 * a line for each descriptive field that is set and hands name parameters to AppendNameParameter,
 * which looks at the bytes to pick a quoted string or the percent-escaped RFC 2231 form. The block
 * starts empty on each call, so the fields must be set first. A failed append ends the build at
 * once and leaves the block partly written.
 */
#include "codec/mime/mime_part.h"

#include <cstring>

#include "codec/mime/mime_header_parsing.h"
#include "foundation/core/result_codes.h"

namespace velquor {

namespace {

// The bytes that RFC 2231 writes as themselves (attr-char); all others as %XX.
bool IsAttributeChar(unsigned char c) {
  // The zero test is needed because strchr also finds the terminating NUL, which would let a zero
  // byte through unescaped.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         (c != 0 && std::strchr("!#$&+-.^_`|~", c) != nullptr);
}

// A value that a quoted string cannot carry as it is: bytes of 128 and above
// and control characters.
bool NeedsExtendedForm(const ByteString& value) {
  for (int i = 0; i < value.Length(); ++i) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    // Tab stays in the quoted form, DEL does not. CR and LF count as control characters, so a name
    // holding them cannot end the header line early.
    if (c >= 0x80 || (c < 0x20 && c != '\t') || c == 0x7F) return true;
  }
  return false;
}

// Appends a name parameter: ASCII text as a quoted string ('"' and '\'
// escaped); other text in the RFC 2231 form parameter*=charset''%XX..., in
// UTF-8, or in charset mode 1 the Shift_JIS text as ISO-2022-JP on a line of
// its own. 0 or 200.
int AppendNameParameter(EncodedWordText& block, const char* parameter, const ByteString& value, int charsetMode) {
  if (!NeedsExtendedForm(value)) {
    if (block.AppendBytes("; ", 2) != kOk || block.AppendText(parameter) != kOk || block.AppendBytes("=\"", 2) != kOk) {
      return kOutOfMemory;
    }
    for (int i = 0; i < value.Length(); ++i) {
      const char c = value[i];
      // The backslash goes in just before the character it protects: the value a"b is written as
      // "a\"b".
      if ((c == '"' || c == '\\') && block.AppendChar('\\') != kOk) return kOutOfMemory;
      if (block.AppendChar(c) != kOk) return kOutOfMemory;
    }
    return block.AppendChar('"') == kOk ? kOk : kOutOfMemory;
  }
  EncodedWordText bytes;
  const char* charset = "UTF-8";
  if (charsetMode == 1) {
    // The escape sequences of ISO-2022-JP start with the control byte 0x1B, which the loop below
    // writes as %1B.
    if (bytes.AppendShiftJisAsJis(value.Data(), value.Length()) != kOk) return kOutOfMemory;
    charset = "ISO-2022-JP";
    if (block.AppendBytes(";\r\n\t", 4) != kOk) return kOutOfMemory;
  } else {
    // Nothing converts the text here, so the value must already be UTF-8 to match the charset tag.
    if (bytes.Assign(value.Data(), value.Length()) != kOk || block.AppendBytes("; ", 2) != kOk) return kOutOfMemory;
  }
  // The two quotes enclose the language field of RFC 2231, left empty.
  if (block.AppendText(parameter) != kOk || block.AppendBytes("*=", 2) != kOk || block.AppendText(charset) != kOk ||
      block.AppendBytes("''", 2) != kOk) {
    return kOutOfMemory;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int i = 0; i < bytes.Length(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (IsAttributeChar(c)) {
      if (block.AppendChar(static_cast<char>(c)) != kOk) return kOutOfMemory;
    } else {
      // c is unsigned, so both indexes stay within 0-15: byte 0xE9 gives 14 and 9, written as %E9.
      const char escape[3] = {'%', kHex[c >> 4], kHex[c & 15]};
      if (block.AppendBytes(escape, 3) != kOk) return kOutOfMemory;
    }
  }
  return kOk;
}

}  // namespace

int MimePart::BuildHeaders(int charsetMode) {
  headers.Clear();
  ByteString nameCopy;
  ByteString fileNameCopy;
  if (nameCopy.CopyFrom(name) != kOk || fileNameCopy.CopyFrom(fileName) != kOk) return kOutOfMemory;
  EncodedWordText& h = headers;
  // Without a content type the whole line is dropped, and the name can then appear only in the
  // disposition.
  if (!contentType.IsEmpty()) {
    if (h.AppendText("Content-Type: ") != kOk || h.AppendString(contentType) != kOk) return kOutOfMemory;
    if (!nameCopy.IsEmpty() && AppendNameParameter(h, "name", nameCopy, charsetMode) != kOk) return kOutOfMemory;
    // The extra parameters are copied as they stand, so they must be properly quoted and start
    // without a semicolon.
    if (!contentTypeParams.IsEmpty() && (h.AppendBytes("; ", 2) != kOk || h.AppendString(contentTypeParams) != kOk)) {
      return kOutOfMemory;
    }
    if (h.AppendBytes("\r\n", 2) != kOk) return kOutOfMemory;
  }
  if (!contentId.IsEmpty()) {
    if (h.AppendText("Content-Id: ") != kOk || h.AppendString(contentId) != kOk || h.AppendBytes("\r\n", 2) != kOk) {
      return kOutOfMemory;
    }
  }
  // A file name travels in the disposition: "attachment" when none is set.
  if (!contentDisposition.IsEmpty() || !fileNameCopy.IsEmpty()) {
    if (h.AppendText("Content-Disposition: ") != kOk ||
        (contentDisposition.IsEmpty() ? h.AppendText("attachment") : h.AppendString(contentDisposition)) != kOk) {
      return kOutOfMemory;
    }
    if (!nameCopy.IsEmpty() && AppendNameParameter(h, "name", nameCopy, charsetMode) != kOk) return kOutOfMemory;
    if (!fileNameCopy.IsEmpty() && AppendNameParameter(h, "filename", fileNameCopy, charsetMode) != kOk) {
      return kOutOfMemory;
    }
    if (!contentDispositionParams.IsEmpty() &&
        (h.AppendBytes("; ", 2) != kOk || h.AppendString(contentDispositionParams) != kOk)) {
      return kOutOfMemory;
    }
    if (h.AppendBytes("\r\n", 2) != kOk) return kOutOfMemory;
  }
  // The text already ends in CR LF, so none is added as for the other lines. The blank line that
  // ends a header block is not written here either.
  const char* line = MimeEncodingLine(encoding);
  if (line != nullptr && (h.AppendText("Content-Transfer-Encoding: ") != kOk || h.AppendText(line) != kOk)) {
    return kOutOfMemory;
  }
  return kOk;
}

}  // namespace velquor
