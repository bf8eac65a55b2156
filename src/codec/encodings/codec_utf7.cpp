// UTF-7 between codec streams: RFC 2152 and the modified form of IMAP
// mailbox names. The 8-bit side is text of a code page, converted through
// UTF-16 in both directions.
#include <cstring>

#include "codec/encodings/codec_functions.h"
#include "codec/encodings/codec_support.h"
#include "codec/streams/codec_stream.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

namespace {

// Characters written as themselves. RFC 2152: letters, digits, ' ( ) , - .
// / : ? and TAB, LF, CR, space. Modified form: every code from 32 to 126.
bool IsDirect(uint32_t unit, int modified) {
  if (modified) return unit >= 32 && unit <= 126;
  if ((unit >= 'A' && unit <= 'Z') || (unit >= 'a' && unit <= 'z') || (unit >= '0' && unit <= '9')) return true;
  switch (unit) {
    case '\'': case '(': case ')': case ',': case '-': case '.': case '/': case ':': case '?':
    case '\t': case '\n': case '\r': case ' ':
      return true;
    default:
      return false;
  }
}

bool IsBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Decodes one closed run (Base64 of big-endian UTF-16) into the code page
// text at out. A partial unit left by the last Base64 bits is dropped.
// 0, 26, 200 or 434.
int DecodeRun(ByteString& run, ByteString& units, ByteString& out, int codePage) {
  while (run.Length() % 4 != 0) {
    if (run.AppendChar('=') != 0) return kOutOfMemory;
  }
  units.CopyFrom(run);
  if (units.DecodeBase64(0, 1, 0) != 0) return kCodecInvalidBase64;
  if (units.Length() % 2 != 0) units.Resize(units.Length() - 1);
  return out.AppendUtf16BeAsCodePage(units.Data(), units.Length(), codePage);
}

}  // namespace

int CodecFunctions::Utf7FlushRun(CodecStream& sink, ByteString& run, const char* shiftAndEnd, int modified) {
  if (run.IsEmpty()) return 0;
  ByteString text;
  int rc = text.AppendChar(shiftAndEnd[0]);
  if (rc == 0) rc = text.AppendBase64(run.Data(), run.Length(), 0, 0, 0);
  if (rc != 0) return rc;
  int length = text.Length();
  while (length > 1 && text[length - 1] == '=') --length;
  text.Resize(length);
  if (modified) text.ReplaceAll("/", ",");
  rc = text.AppendChar(shiftAndEnd[1]);
  if (rc == 0) rc = sink.WriteString(text.Data(), text.Length());
  run.Clear();
  return rc;
}

int CodecFunctions::Utf7Decode(CodecStream& source, CodecStream& sink, int modified, int codePage) {
  source.SetCompletionMark(1);
  const char shift = modified ? '&' : '+';
  codec_support::SinkWriter writer(sink);
  ByteString run;
  ByteString units;
  ByteString text;
  bool inside = false;
  // Decodes the closed run and writes its text; on a failure what came
  // before the run is still written.
  auto writeRun = [&]() {
    text.Clear();
    const int rc = DecodeRun(run, units, text, codePage);
    if (rc != 0) {
      writer.Flush();
      return rc;
    }
    writer.Write(text.Data(), text.Length());
    return 0;
  };
  unsigned char block[4096];
  for (;;) {
    const int n = source.Read(block, sizeof block);
    if (n <= 0) break;
    for (int i = 0; i < n; ++i) {
      const char c = static_cast<char>(block[i] & 0x7F);
      if (!inside) {
        if (c == shift) {
          inside = true;
          run.Clear();
        } else {
          writer.Put(c);
        }
        continue;
      }
      // An RFC 2152 run also ends at the first character outside Base64,
      // which then stands for itself; a modified run ends only at "-".
      const bool ends = c == '-' || (!modified && !IsBase64Char(c));
      if (!ends) {
        if (run.AppendChar(modified && c == ',' ? '/' : c) != 0) return codec_support::Fail(source, kOutOfMemory);
        continue;
      }
      inside = false;
      if (run.IsEmpty() && c == '-') {
        writer.Put(shift);
        continue;
      }
      const int rc = writeRun();
      if (rc != 0) return codec_support::Fail(source, rc);
      if (c != '-') writer.Put(c);
    }
    if (writer.Flush() != 0) return codec_support::Fail(source, writer.Failure());
  }
  // A run still open at the end: RFC 2152 lets the end of the text close
  // it; an unclosed modified run is dropped.
  if (inside && !modified && !run.IsEmpty()) {
    const int rc = writeRun();
    if (rc != 0) return codec_support::Fail(source, rc);
  }
  writer.Flush();
  return codec_support::Fail(source, writer.Failure());
}

int CodecFunctions::Utf7Encode(CodecStream& source, CodecStream& sink, int modified, int codePage) {
  source.SetCompletionMark(1);
  ByteString whole;
  char line[1022 + 1];
  for (;;) {
    const int n = source.ReadLine(line, 1022);
    if (n <= 0) break;
    const int taken = sink.TakeError();
    if (taken != 0) return codec_support::Fail(source, taken);
    if (line[0] == '\0') return codec_support::Fail(source, kInvalidEncoding);
    const int length = static_cast<int>(std::strlen(line));
    if (whole.AppendBytes(line, length < n ? length : n) != 0) return codec_support::Fail(source, kOutOfMemory);
  }
  ByteString units;
  int rc = units.AppendCodePageAsUtf16Be(whole.Data(), whole.Length(), codePage);
  if (rc != 0) return codec_support::Fail(source, rc);
  whole.Clear();

  const char shiftAndEnd[3] = {modified ? '&' : '+', '-', 0};
  ByteString run;
  codec_support::SinkWriter writer(sink);
  const unsigned char* u = units.Bytes();
  for (int i = 0; i + 1 < units.Length() && rc == 0; i += 2) {
    const uint32_t unit = static_cast<uint32_t>(u[i] << 8 | u[i + 1]);
    if (unit == static_cast<unsigned char>(shiftAndEnd[0]) || IsDirect(unit, modified)) {
      if (!run.IsEmpty()) {
        writer.Flush();
        rc = Utf7FlushRun(sink, run, shiftAndEnd, modified);
      }
      if (unit == static_cast<unsigned char>(shiftAndEnd[0])) {
        writer.Write(shiftAndEnd, 2);
      } else {
        writer.Put(static_cast<char>(unit));
      }
    } else {
      rc = run.AppendBytes(u + i, 2);
    }
  }
  writer.Flush();
  if (rc == 0) rc = Utf7FlushRun(sink, run, shiftAndEnd, modified);
  if (rc == 0) rc = writer.Failure();
  if (rc == 0) rc = sink.TakeError();
  return codec_support::Fail(source, rc);
}

}  // namespace velquor
