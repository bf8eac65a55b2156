// Address and unstructured mail headers with Japanese text.
#include "foundation/header_text_encoder.h"

#include <cstring>

namespace velquor {
namespace {

// Encodes mail header text that holds bytes of 0x80 and up as ISO-2022-JP words, provided mode is
// not 0; other text goes straight to AssignEncodedHeader. The address form gathers high bytes into
// a run, flushes it before each plain character or quoted string, and folds the rebuilt text at
// the end. The text form cuts at blanks and commas and writes its folds as it goes. Both build in
// a second encoder and assign the result to this one last.
bool IsLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF); }

bool HasHighByte(const char* p, int n) {
  for (int i = 0; i < n; ++i) {
    if (static_cast<unsigned char>(p[i]) >= 0x80) return true;
  }
  return false;
}

}  // namespace

int HeaderTextEncoder::EncodeAddressHeader(const char* text, int lineLength, int mode, const char* charset) {
  Clear();
  if (text == nullptr) text = "";
  const int n = static_cast<int>(std::strlen(text));
  if (mode == 0 || !HasHighByte(text, n)) return AssignEncodedHeader(text, n, lineLength, charset, 0);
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
      // A lead byte takes its trail byte along even when that is in the ASCII range: in 0x83 0x5C
      // the 0x5C joins the run instead of being copied as a backslash.
      const int len = IsLead(b) && i + 1 < n ? 2 : 1;
      rc = run.AppendBytes(p + i, len);
      i += len;
    } else if (b == '"') {
      rc = flushRun();
      const char* close = std::strchr(text + i + 1, '"');
      const int contentStart = i + 1;
      const int contentEnd = close != nullptr ? static_cast<int>(close - text) : n;
      const int contentLength = contentEnd - contentStart;
      if (rc == kOk) {
        // A quoted string with high bytes loses its quotes and becomes encoded words; a plain one
        // is copied with them. Without a closing quote the string runs to the end of the text.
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
  // Text that ends in high bytes leaves them in the run, as no plain character came to flush it.
  if (flushRun() != kOk) return kOutOfMemory;
  return AssignFolded(rebuilt.Data(), rebuilt.Length(), lineLength);
}

int HeaderTextEncoder::EncodeTextHeader(const char* text, int lineLength, int mode, const char* charset) {
  Clear();
  if (text == nullptr) text = "";
  const int n = static_cast<int>(std::strlen(text));
  if (mode == 0 || !HasHighByte(text, n)) return AssignEncodedHeader(text, n, lineLength, charset, 0);
  // A lineLength of 76 gives segments of about 26 bytes.
  const int limit = lineLength < 51 ? 10 : lineLength - 50;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  HeaderTextEncoder out;
  ByteString segment;
  // Writes the segment; `ender` is the byte that ended it (0 for none).
  auto writeSegment = [&](char ender, bool commaWritten) -> int {
    // Taken before Clear empties the segment, since it decides on the fold below.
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
    // The fold's tab stands in for a blank that ended a long segment, so that blank is dropped.
    if (wasLong) {
      rc = out.AppendBytes("\r\n\t", 3);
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
      // A pair still joins a segment of exactly limit bytes, so one can reach limit + 2.
      if (segment.Length() > limit) rc = writeSegment(0, false);
      if (rc == kOk) rc = segment.AppendBytes(p + i, 2);
      i += 2;
    } else {
      if (b == '\r' || b == '\n') b = ' ';
      const char c = static_cast<char>(b);
      if (segment.Length() < limit) {
        if (c == ' ' || c == '\t') {
          rc = writeSegment(c, false);
        } else if (c == ',') {
          rc = segment.AppendChar(c);
          // The comma counts: with limit 10, nine bytes and a comma make a long segment, folded
          // after the comma.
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
  // Not left to writeSegment, which would put a fold after a long last segment.
  if (!segment.IsEmpty()) {
    int rc = kOk;
    if (HasHighByte(segment.Data(), segment.Length())) {
      rc = out.AppendIso2022JpWords(segment.Data(), segment.Length(), "\r\n\t");
    } else {
      rc = out.AppendString(segment);
    }
    if (rc != kOk) return kOutOfMemory;
  }
  return Assign(out.Data(), out.Length());
}

}  // namespace velquor
