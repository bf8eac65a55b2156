// Address and unstructured mail headers with Japanese text.
#include "foundation/text/header_text_encoder.h"

#include <cstring>

namespace velquor {
namespace {

// Encodes whole mail header values that may hold Japanese text and folds them to a line length.
// Plain ASCII values go straight to AssignEncodedHeader; otherwise the mode chooses between words
// of a named charset and ISO-2022-JP words made from Shift_JIS input. Address headers are taken
// apart so that only display text is encoded, then rebuilt and folded as a whole. Text headers are
// cut into segments and get their folds while they are written. Results are collected in a
// separate string and assigned at the end.
bool IsLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF); }

bool HasHighByte(const char* p, int n) {
  for (int i = 0; i < n; ++i) {
    if (static_cast<unsigned char>(p[i]) >= 0x80) return true;
  }
  return false;
}

enum class ItemKind { kSpace, kAngle, kQuoted, kWord, kComma };

// A range of the scanned text, not a copy: start and length are byte positions, valid only as long
// as that text is.
struct Item {
  ItemKind kind;
  int start;
  int length;
};

// The next item of an address header at text[i]: blanks, an <addr-spec>, a
// quoted string, a comma, or a word up to the next of these.
Item NextItem(const char* text, int n, int i) {
  // The caller must ensure i < n. An item is at least one byte long, so loops that step by its
  // length always advance.
  const char c = text[i];
  int j = i + 1;
  if (c == ' ' || c == '\t') {
    while (j < n && (text[j] == ' ' || text[j] == '\t')) ++j;
    return {ItemKind::kSpace, i, j - i};
  }
  if (c == '<') {
    while (j < n && text[j] != '>') ++j;
    return {ItemKind::kAngle, i, (j < n ? j + 1 : n) - i};
  }
  // A backslash takes the next byte with it, so in "a\"b" the inner quote does not end the item.
  // Without a closing quote the item runs to the end of the text.
  if (c == '"') {
    while (j < n && text[j] != '"') j += text[j] == '\\' && j + 1 < n ? 2 : 1;
    return {ItemKind::kQuoted, i, (j < n ? j + 1 : n) - i};
  }
  if (c == ',') return {ItemKind::kComma, i, 1};
  while (j < n && text[j] != ' ' && text[j] != '\t' && text[j] != '<' && text[j] != '"' && text[j] != ',') ++j;
  return {ItemKind::kWord, i, j - i};
}

// Angle-bracket items are excluded even if they hold high bytes, so an address is never turned
// into an encoded word.
bool Encodable(const char* text, const Item& item) {
  return (item.kind == ItemKind::kWord || item.kind == ItemKind::kQuoted) &&
         HasHighByte(text + item.start, item.length);
}

// Appends the text of an encodable item: a quoted string without its quotes.
int AppendItemText(ByteString& out, const char* text, const Item& item) {
  if (item.kind != ItemKind::kQuoted) return out.AppendBytes(text + item.start, item.length);
  // The closing quote may be missing when the text ended early. A closed string of 4 bytes gives 4
  // - 1 - 1 = 2 bytes of content, an unclosed one of 3 bytes gives 3 - 1 - 0 = 2.
  const int closed = item.length >= 2 && text[item.start + item.length - 1] == '"' ? 1 : 0;
  return out.AppendBytes(text + item.start + 1, item.length - 1 - closed);
}

}  // namespace

int HeaderTextEncoder::EncodeGenericAddressHeader(const char* text, int n, int lineLength, const char* charset) {
  // Words and quoted strings with non-ASCII text become encoded words (a run
  // of them, with the blanks between, as one); addresses in angle brackets,
  // commas and ASCII words stay as they are, so the addresses stay readable.
  CharsetString out;
  int i = 0;
  while (i < n) {
    Item item = NextItem(text, n, i);
    if (!Encodable(text, item)) {
      if (out.AppendBytes(text + item.start, item.length) != kOk) return kOutOfMemory;
      i = item.start + item.length;
      continue;
    }
    ByteString run;
    if (AppendItemText(run, text, item) != kOk) return kOutOfMemory;
    i = item.start + item.length;
    while (i < n) {
      const Item space = NextItem(text, n, i);
      // Blanks join the run only when another encodable item follows, because readers drop blanks
      // between neighbouring encoded words and the gap would be lost outside them. In all other
      // cases i still points at the blanks, and the outer loop copies them unchanged. The length
      // test also keeps NextItem from reading at the end of the text.
      if (space.kind != ItemKind::kSpace || space.start + space.length >= n) break;
      const Item next = NextItem(text, n, space.start + space.length);
      if (!Encodable(text, next)) break;
      if (run.AppendBytes(text + space.start, space.length) != kOk || AppendItemText(run, text, next) != kOk) {
        return kOutOfMemory;
      }
      i = next.start + next.length;
    }
    if (out.AppendEncodedWords(run.Data(), run.Length(), charset, 0) != kOk) return kOutOfMemory;
  }
  return AssignFolded(out.Data(), out.Length(), lineLength);
}

int HeaderTextEncoder::EncodeAddressHeader(const char* text, int lineLength, int mode, const char* charset) {
  Clear();
  if (text == nullptr) text = "";
  const int n = static_cast<int>(std::strlen(text));
  const bool high = HasHighByte(text, n);
  const bool haveCharset = charset != nullptr && *charset != 0;
  // From here on the text has high bytes, and mode 0 has a charset to name. Other modes do not use
  // charset beyond this line.
  if (!high || (mode == 0 && !haveCharset)) return AssignEncodedHeader(text, n, lineLength, charset, 0);
  if (mode == 0) return EncodeGenericAddressHeader(text, n, lineLength, charset);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  HeaderTextEncoder rebuilt;
  ByteString run;
  // Words joined by a blank, so that the fold below may break between them.
  auto flushRun = [&]() -> int {
    if (run.IsEmpty()) return kOk;
    const int rc = rebuilt.AppendIso2022JpWords(run.Data(), run.Length(), " ");
    run.Clear();
    return rc;
  };
  int i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    int rc = kOk;
    if (b >= 0x80) {
      // The second byte can be below 0x80, as in 0x83 0x5C, so it must be taken with its lead and
      // not be read as ASCII.
      const int len = IsLead(b) && i + 1 < n ? 2 : 1;
      rc = run.AppendBytes(p + i, len);
      i += len;
    } else if (b == '"') {
      rc = flushRun();
      const char* close = std::strchr(text + i + 1, '"');
      const int contentStart = i + 1;
      // With no closing quote, everything up to the end of the text counts as content.
      const int contentEnd = close != nullptr ? static_cast<int>(close - text) : n;
      const int contentLength = contentEnd - contentStart;
      if (rc == kOk) {
        // Encoded content loses its quotes, while pure ASCII content is copied with them.
        if (HasHighByte(text + contentStart, contentLength)) {
          rc = rebuilt.AppendIso2022JpWords(text + contentStart, contentLength, " ");
        } else {
          rc = rebuilt.AppendBytes(text + i, (close != nullptr ? contentEnd + 1 : n) - i);
        }
      }
      i = close != nullptr ? contentEnd + 1 : n;
    } else {
      rc = flushRun();
      if (rc == kOk) rc = rebuilt.AppendChar(static_cast<char>(b));
      ++i;
    }
    if (rc != kOk) return kOutOfMemory;
  }
  // A run is otherwise written only when an ASCII byte follows it, so one that reaches the end of
  // the text is written here.
  if (flushRun() != kOk) return kOutOfMemory;
  return AssignFolded(rebuilt.Data(), rebuilt.Length(), lineLength);
}

int HeaderTextEncoder::EncodeTextHeader(const char* text, int lineLength, int mode, const char* charset) {
  Clear();
  if (text == nullptr) text = "";
  const int n = static_cast<int>(std::strlen(text));
  if (mode == 0 || !HasHighByte(text, n)) return AssignEncodedHeader(text, n, lineLength, charset, 0);
  // The limit counts input bytes and leaves room for the growth by encoding. A lineLength of 76
  // gives 26.
  const int limit = lineLength < 51 ? 10 : lineLength - 50;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  HeaderTextEncoder out;
  ByteString segment;
  // Writes the segment; `ender` is the byte that ended it (0 for none).
  auto writeSegment = [&](char ender, bool commaWritten) -> int {
    // Must be read before the segment is cleared, since it decides below whether a fold follows.
    const bool wasLong = segment.Length() >= limit;
    int rc = kOk;
    if (HasHighByte(segment.Data(), segment.Length())) {
      rc = out.AppendIso2022JpWords(segment.Data(), segment.Length(), "\r\n\t");
    } else {
      rc = out.AppendString(segment);
    }
    segment.Clear();
    if (rc != kOk) return rc;
    const bool blank = ender == ' ' || ender == '\t';
    if (wasLong) {
      rc = out.AppendBytes("\r\n\t", 3);
      // After a long segment the fold takes the place of a blank, while another ending byte is
      // written behind the fold. A comma that is already in the segment is not written twice.
      if (rc == kOk && ender != 0 && !blank && !commaWritten) rc = out.AppendChar(ender);
    } else if (blank) {
      rc = out.AppendChar(ender);
    }
    return rc;
  };
  int i = 0;
  while (i < n) {
    unsigned char b = p[i];
    int rc = kOk;
    if (IsLead(b) && i + 1 < n) {
      // Pairs are still added at exactly the limit, so with 26 a segment can reach 28 bytes. That
      // is 14 characters, 34 bytes in JIS form and a word of 16 + 48 + 2 = 66 characters.
      if (segment.Length() > limit) rc = writeSegment(0, false);
      if (rc == kOk) rc = segment.AppendBytes(p + i, 2);
      i += 2;
    } else {
      // A CR or LF met as a single byte counts as a blank and ends the segment like one.
      if (b == '\r' || b == '\n') b = ' ';
      const char c = static_cast<char>(b);
      if (segment.Length() < limit) {
        if (c == ' ' || c == '\t') {
          rc = writeSegment(c, false);
        } else if (c == ',') {
          rc = segment.AppendChar(c);
          if (rc == kOk) rc = writeSegment(c, true);
        } else {
          rc = segment.AppendChar(c);
        }
      } else {
        if (c == ',') rc = segment.AppendChar(c);
        if (rc == kOk) rc = writeSegment(c, c == ',');
      }
      ++i;
    }
    if (rc != kOk) return kOutOfMemory;
  }
  // The last segment has no ending byte and gets no fold after it, so the header does not end in
  // an empty continuation line.
  if (!segment.IsEmpty()) {
    int rc = kOk;
    if (HasHighByte(segment.Data(), segment.Length())) {
      rc = out.AppendIso2022JpWords(segment.Data(), segment.Length(), "\r\n\t");
    } else {
      rc = out.AppendString(segment);
    }
    if (rc != kOk) return kOutOfMemory;
  }
  // The folds are already in place, hence a plain Assign and not AssignFolded as for addresses.
  return Assign(out.Data(), out.Length());
}

}  // namespace velquor
