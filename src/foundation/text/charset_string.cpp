// Header text: splitting, unfolding, folding, encoded words, dot-stuffing.
#include "foundation/text/charset_string.h"

#include <cstring>

#include "foundation/strings/text_utils.h"
#include "foundation/text/charset_converter.h"
#include "platform/charsets/charsets.h"

namespace velquor {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// The length of the next piece of an encoded word: at most chunk bytes and
// ending on a character boundary of the charset.
int PieceLength(int charset, const unsigned char* p, int remaining, int chunk) {
  // The last piece takes all that remains, without a boundary check.
  if (remaining <= chunk) return remaining;
  if (charset == platform::kNoCharset) {
    // Boundaries unknown: end the piece after an ASCII byte where one is near.
    int n = chunk;
    // Backs up from chunk to just after a byte below 0x80, but not under 2 bytes. With chunk 5 and
    // the bytes 'a' E9 'b' E9 E9, n goes from 5 to 3.
    if (chunk >= 3) {
      while (n > 2 && p[n - 1] >= 0x80) --n;
    }
    return n;
  }
  int n = 0;
  while (n < chunk) {
    const int step = platform::CharsetCharacterLength(charset, p + n, static_cast<std::size_t>(remaining - n));
    // A character that would cross the chunk limit is left for the next piece: two 3-byte
    // characters with chunk 4 give a piece of 3.
    if (n + step > chunk) break;
    n += step;
  }
  // The first character alone exceeds chunk. It is taken whole, because a piece of 0 would keep
  // the loop in AppendEncodedWords from advancing.
  if (n == 0) n = platform::CharsetCharacterLength(charset, p, static_cast<std::size_t>(remaining));
  return n;
}

}  // namespace

// Splits in place: a NUL ends the name, and the returned pointer to the value lies in this
// string's own buffer, so it holds only while that buffer is unchanged. "Subject:  Hi" gets its
// NUL at 7 and returns offset 10. Without a colon the value is the empty end of the text.
char* CharsetString::SplitHeaderLine() {
  if (IsEmpty()) return nullptr;
  char* p = MutableData();
  const int len = Length();
  // A line that opens with a blank has no name: the name becomes empty and the value starts at the
  // second character.
  if (IsBlank(p[0])) {
    p[0] = 0;
    return p + 1;
  }
  bool quoted = false;
  for (int i = 0; i < len; ++i) {
    if (p[i] == '"') {
      quoted = !quoted;
    } else if (p[i] == ':' && !quoted) {
      p[i] = 0;
      int v = i + 1;
      while (v < len && IsBlank(p[v])) ++v;
      return p + v;
    }
  }
  return p + len;
}

// The string is cleared before data is read, so data must not point into it.
int CharsetString::AssignUnfoldedHeader(const char* data, int length, int codePage) {
  Clear();
  if (data == nullptr || length < 1) return kOk;
  // The unfolded text is never longer than the data.
  if (Resize(length) != kOk) return kOutOfMemory;
  char* out = MutableData();
  int w = 0;
  for (int i = 0; i < length;) {
    if (data[i] == '\r' && i + 1 < length && data[i + 1] == '\n') {
      i += 2;
      // Of the blanks after a line break only the last is kept: "a\r\n \tb" becomes "a\tb". A CR
      // LF with no blank behind it is no fold and becomes a single LF.
      if (i < length && IsBlank(data[i])) {
        while (i + 1 < length && IsBlank(data[i + 1])) ++i;
        out[w++] = data[i++];
      } else {
        out[w++] = '\n';
      }
    } else {
      out[w++] = data[i++];
    }
  }
  if (Resize(w) != kOk) return kOutOfMemory;
  return CharsetConverter::DecodeEncodedWords(*this, codePage);
}

// Folds only at blanks, so a word longer than lineLength stays whole and its line runs over. A
// lineLength of 0 copies the text unchanged, line breaks included.
int CharsetString::AssignFolded(const char* data, int length, int lineLength) {
  if (data == nullptr || length < 1) return Clear();
  if (lineLength == 0) return Assign(data, length);
  // The blanks that end the text stay on their line: a fold among them
  // would leave a line of blanks alone.
  int tail = length;
  while (tail > 0 && (IsBlank(data[tail - 1]) || IsLineBreak(data[tail - 1]))) --tail;
  ByteString out;
  int counter = lineLength;
  for (int i = 0; i < length; ++i) {
    char c = data[i];
    // Each CR or LF of the input turns into its own space, so the only line breaks in the folded
    // result are those inserted here.
    if (IsLineBreak(c)) c = ' ';
    // With lineLength 10, nine characters bring counter to 1, and the next blank before tail opens
    // a new line. That blank is kept behind the CR LF and not counted.
    if (counter < 2 && IsBlank(c) && i < tail) {
      if (out.AppendBytes("\r\n", 2) != kOk || out.AppendChar(c) != kOk) return kOutOfMemory;
      counter = lineLength;
    } else {
      if (out.AppendChar(c) != kOk) return kOutOfMemory;
      --counter;
    }
  }
  return Assign(out.Data(), out.Length());
}

int CharsetString::AssignEncodedHeader(const char* text, int lineLength, const char* charset) {
  const int length = text == nullptr ? 0 : static_cast<int>(std::strlen(text));
  return AssignEncodedHeader(text, length, lineLength, charset, 0);
}

int CharsetString::AssignEncodedHeader(const char* text, int length, int lineLength, const char* charset, int chunk) {
  // Plain text, or text without a charset to name, needs no encoded words and is only folded.
  if (text == nullptr || length < 1 || charset == nullptr || *charset == 0 || !HasHighByte(text, length)) {
    return AssignFolded(text, length, lineLength);
  }
  // The text ends at its NUL when one comes before length.
  const void* nul = std::memchr(text, 0, static_cast<std::size_t>(length));
  const int n = nul != nullptr ? static_cast<int>(static_cast<const char*>(nul) - text) : length;
  CharsetString out;
  ByteString pending;
  bool previousEncoded = false;
  // Writes the pending segment; the chunk applies to the last one only.
  auto writeSegment = [&](int segmentChunk, bool last) -> int {
    // An encoded segment leaves its fold to the segment after it, while a plain one writes its own
    // below. This way no fold follows the last segment.
    if (previousEncoded && out.AppendBytes("\r\n ", 3) != kOk) return kOutOfMemory;
    if (HasHighByte(pending.Data(), pending.Length())) {
      if (out.AppendEncodedWords(pending.Data(), pending.Length(), charset, segmentChunk) != kOk) return kOutOfMemory;
      previousEncoded = true;
      return kOk;
    }
    // After an encoded segment, pending opens with the blank of the cut. The fold just written
    // already supplies a blank, so this one is skipped. An encoded successor keeps it inside its
    // bytes, since readers drop white space between encoded words.
    const int skip = previousEncoded && pending.Length() > 0 ? 1 : 0;
    if (out.AppendBytes(pending.Data() + skip, pending.Length() - skip) != kOk) return kOutOfMemory;
    if (!last && out.AppendBytes("\r\n ", 3) != kOk) return kOutOfMemory;
    previousEncoded = false;
    return kOk;
  };
  for (int i = 0; i < n; ++i) {
    char c = text[i];
    if (IsLineBreak(c)) c = ' ';
    const bool nextIsBlank = i + 1 < n && (IsBlank(text[i + 1]) || IsLineBreak(text[i + 1]));
    // Cuts only at the last blank of a run and never at the end of the text, so the next segment
    // starts with a word.
    if (IsBlank(c) && pending.Length() >= lineLength && i + 1 < n && !nextIsBlank) {
      const bool encoded = HasHighByte(pending.Data(), pending.Length());
      if (writeSegment(0, false) != kOk) return kOutOfMemory;
      pending.Clear();
      // After an encoded segment the cutting blank opens the next segment.
      if (encoded && pending.AppendChar(c) != kOk) return kOutOfMemory;
      continue;
    }
    if (pending.AppendChar(c) != kOk) return kOutOfMemory;
  }
  if (!pending.IsEmpty() && writeSegment(chunk, true) != kOk) return kOutOfMemory;
  return Assign(out.Data(), out.Length());
}

int CharsetString::AppendEncodedWords(const char* data, int length, const char* charset, int chunk) {
  if (data == nullptr || length < 1) return kOk;
  if (charset == nullptr || *charset == 0) return AppendBytes(data, length);
  const int nameLength = static_cast<int>(std::strlen(charset));
  // Leaves room for the name and the markup: "utf-8" gives 59 * 3 / 4 = 44 bytes, which are 60
  // Base64 characters and a word of 72, within the 75 that RFC 2047 allows.
  if (chunk <= 0) chunk = (64 - nameLength) * 3 / 4;
  if (chunk <= 0) chunk = 1;
  const int id = platform::CharsetFromName(charset);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
  const int old = Length();
  for (int start = 0; start < length;) {
    const int piece = PieceLength(id, p + start, length - start, chunk);
    int rc = kOk;
    if (start > 0) rc = AppendBytes("\r\n ", 3);
    if (rc == kOk) rc = AppendBytes("=?", 2);
    if (rc == kOk) rc = AppendBytes(charset, nameLength);
    if (rc == kOk) rc = AppendBytes("?B?", 3);
    if (rc == kOk) rc = AppendBase64(p + start, piece, 0, 0, 0);
    if (rc == kOk) rc = AppendBytes("?=", 2);
    if (rc != kOk) {
      // Removes the words already appended, so a failed call leaves the earlier text alone.
      Resize(old);
      return rc;
    }
    start += piece;
  }
  return kOk;
}

// Counts the added bytes in a first pass, then writes in a second with the same tests; the two
// must stay alike or the size is wrong. At a line start, ".a\n.b" needs 3 extra bytes and becomes
// "..a\r\n..b".
int CharsetString::AppendDotStuffed(const char* data, int length) {
  if (data == nullptr || length < 1) return kOk;
  // A line ends in CR LF only: an LF without its CR gets one, before the
  // dot of the line that follows is doubled.
  bool lineStart = dotLineStart_;
  bool afterCr = dotAfterCr_;
  int extra = 0;
  for (int i = 0; i < length; ++i) {
    if (data[i] == '.' && lineStart) ++extra;
    if (data[i] == '\n' && !afterCr) ++extra;
    lineStart = data[i] == '\n';
    afterCr = data[i] == '\r';
  }
  if (static_cast<int64_t>(Length()) + length + extra > INT32_MAX - 1) return kOutOfMemory;
  const int old = Length();
  if (Resize(old + length + extra) != kOk) return kOutOfMemory;
  // Taken after Resize, since growing may move the buffer.
  char* out = MutableData() + old;
  lineStart = dotLineStart_;
  afterCr = dotAfterCr_;
  for (int i = 0; i < length; ++i) {
    if (data[i] == '.' && lineStart) *out++ = '.';
    if (data[i] == '\n' && !afterCr) *out++ = '\r';
    *out++ = data[i];
    lineStart = data[i] == '\n';
    afterCr = data[i] == '\r';
  }
  // The state is stored only once the text is written, so a failed call does not disturb it. It
  // lets a CR LF or a leading dot be recognised across two calls.
  dotLineStart_ = lineStart;
  dotAfterCr_ = afterCr;
  return kOk;
}

int CharsetString::AssignDotStuffed(const char* data, int length) {
  Clear();
  return AppendDotStuffed(data, length);
}

}  // namespace velquor
