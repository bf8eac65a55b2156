// URL percent-encoding between codec streams.
#include "codec/encodings/codec_functions.h"
#include "codec/encodings/codec_support.h"
#include "codec/streams/codec_stream.h"
#include "foundation/strings/text_utils.h"

namespace velquor {

using codec_support::Fail;
using codec_support::SinkWriter;

namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";

// Flags of the codes 32 to 127 that stay literal: the unreserved characters
// of RFC 3986 and the printable ones of `extra`.
void MarkLiterals(bool (&literal)[96], const char* extra) {
  for (int c = 32; c < 128; ++c) {
    literal[c - 32] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~';
  }
  for (const char* p = extra; p != nullptr && *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 32 && c < 128) literal[c - 32] = true;
  }
}

}  // namespace

int CodecFunctions::UrlEncode(CodecStream& source, CodecStream& sink, const char* extraLiterals) {
  source.SetCompletionMark(1);
  bool literal[96];
  MarkLiterals(literal, extraLiterals);
  uint8_t in[1022];
  SinkWriter out(sink);
  for (;;) {
    const int n = source.Read(in, 1022);
    if (n <= 0) break;
    for (int i = 0; i < n; ++i) {
      const uint8_t b = in[i];
      if (b >= 33 && b <= 127 && literal[b - 32]) {
        out.Put(static_cast<char>(b));
      } else {
        const char escape[3] = {'%', kUpperHex[b >> 4], kUpperHex[b & 15]};
        out.Write(escape, 3);
      }
    }
    out.Flush();
  }
  return codec_support::FinishEncode(source, sink);
}

int CodecFunctions::UrlDecode(CodecStream& source, CodecStream& sink) {
  source.SetCompletionMark(1);
  char in[1023 + 1];
  // An escape carries across lines: the characters after "%" seen so far.
  int escapeChars = -1;
  char first = 0;
  SinkWriter out(sink);
  const auto plain = [](char c) { return c == '+' ? ' ' : c; };
  for (;;) {
    const int n = source.ReadLine(in, 1023);
    if (n <= 0) break;
    for (int i = 0; i < n; ++i) {
      const char c = in[i];
      if (c == '\0') break;
      if (c == '\n' && i == n - 1) break;
      if (escapeChars == 0 || escapeChars == 1) {
        const int hi = HexDigitValue(static_cast<unsigned char>(escapeChars == 0 ? c : first));
        const int lo = escapeChars == 0 ? 0 : HexDigitValue(static_cast<unsigned char>(c));
        if (hi >= 0 && lo >= 0) {
          if (escapeChars == 0) {
            first = c;
            escapeChars = 1;
          } else {
            out.Put(static_cast<char>(hi << 4 | lo));
            escapeChars = -1;
          }
          continue;
        }
        // Not an escape: the "%" and what came after it stand as they are,
        // and this character is read afresh (it may open an escape).
        out.Put('%');
        if (escapeChars == 1) out.Put(first);
        escapeChars = -1;
      }
      if (c == '%') {
        escapeChars = 0;
      } else {
        out.Put(plain(c));
      }
    }
    out.Flush();
    const int rc = sink.TakeError();
    if (rc != 0) return Fail(source, rc);
  }
  // An escape cut short by the end stands as it is.
  if (escapeChars >= 0) out.Put('%');
  if (escapeChars == 1) out.Put(first);
  out.Flush();
  return codec_support::FinishDecode(source, sink);
}

}  // namespace velquor
