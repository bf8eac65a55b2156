// CharsetString: the byte string of header text. Beside ByteString it splits
// header lines, unfolds received headers and decodes their encoded words,
// folds headers for sending and turns their non-ASCII runs into RFC 2047
// encoded words, and dot-stuffs SMTP message bodies. Operations return 0 or
// 200 (out of memory); the string stays NUL-terminated.
#pragma once

#include "foundation/strings/inline_string.h"

namespace velquor {

class CharsetString : public ByteString {
 public:
  using ByteString::ByteString;
  using ByteString::operator=;
  CharsetString() = default;

  // Splits the held header line in place: the string becomes the name, and
  // the result points at the value inside the string's buffer (valid until
  // the string changes); null for an empty string. A line that begins with a
  // blank or tab is a continuation: empty name, the value is what follows
  // that first byte.
  char* SplitHeaderLine();

  // Replaces the contents with the unfolded data, then decodes its encoded
  // words into codePage.
  int AssignUnfoldedHeader(const char* data, int length, int codePage);

  // Replaces the contents with the data, line breaks turned into blanks, with
  // a fold (CR LF before a blank or tab) once lineLength - 1 bytes are on a
  // line; the blanks that end the data stay on the last line. lineLength 0
  // copies the data unchanged.
  int AssignFolded(const char* data, int length, int lineLength);

  // Replaces the contents with the header value ready for sending: folded, and
  // its segments with non-ASCII bytes written as B-encoded words of charset.
  int AssignEncodedHeader(const char* text, int length, int lineLength, const char* charset, int chunk);
  int AssignEncodedHeader(const char* text, int lineLength, const char* charset);

  // Appends the data as one or more B-encoded words of charset, each of at
  // most chunk bytes (0: as many as fit a 75-byte word), never cutting a
  // character of a charset that the platform knows; an empty charset appends
  // the bytes unchanged.
  int AppendEncodedWords(const char* data, int length, const char* charset, int chunk);

  // SMTP dot-stuffing: appends the data with a CR before every LF that has
  // none and a second dot before every dot that starts a line (after LF).
  // The line state carries over from one call to the next, so a body may be
  // stuffed block by block; a new body starts with BeginDotStuffing.
  // AssignDotStuffed empties the string first and keeps the line state.
  int AppendDotStuffed(const char* data, int length);
  int AssignDotStuffed(const char* data, int length);
  void BeginDotStuffing() {
    dotLineStart_ = true;
    dotAfterCr_ = false;
  }

 private:
  bool dotLineStart_ = true;
  bool dotAfterCr_ = false;
};

}  // namespace velquor
