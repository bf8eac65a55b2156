// Quoted-printable (RFC 2045) between codec streams.
#include "codec/encodings/codec_functions.h"
#include "codec/encodings/codec_support.h"
#include "codec/streams/codec_stream.h"
#include "foundation/strings/text_utils.h"

namespace velquor {

using codec_support::Fail;
using codec_support::SinkWriter;

namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";
constexpr int kSoftLimit = 75;  // a soft break before the column passes this

// One line read for the decoder: the bytes without their line end (LF, or
// CR LF), and whether a line feed ended them.
struct QpLine {
  char text[1023 + 1];
  int length = 0;
  bool complete = false;
  bool crlf = false;  // the line feed came after a CR
};

int ReadQpLine(CodecStream& source, QpLine& line) {
  const int n = source.ReadLine(line.text, 1023);
  line.length = n < 0 ? 0 : n;
  line.complete = line.length > 0 && line.text[line.length - 1] == '\n';
  line.crlf = false;
  if (line.complete) {
    --line.length;
    // A CR that the source kept (binary mode) belongs to the line end too.
    line.crlf = line.length > 0 && line.text[line.length - 1] == '\r';
    if (line.crlf) --line.length;
  }
  line.text[line.length] = '\0';
  return n;
}

}  // namespace

int CodecFunctions::QuotedPrintableDecode(CodecStream& source, CodecStream& sink, int lenient, int keepLineEnds) {
  source.SetCompletionMark(1);
  QpLine line;
  QpLine next;
  SinkWriter out(sink);
  for (;;) {
    const int n = ReadQpLine(source, line);
    if (n <= 0) break;
    const char* p = line.text;
    int len = line.length;
    bool softBreak = false;
    for (int i = 0; i < len; ++i) {
      const char c = p[i];
      if (c != '=') {
        out.Put(c);
        continue;
      }
      if (i == len - 1) {
        softBreak = true;
        break;
      }
      if (i == len - 2 && p[i + 1] == '=') {
        // "==" ends the line: the escape's two digits open the next line.
        if (ReadQpLine(source, next) <= 0 || next.length < 2) return -1;
        const int hi = HexDigitValue(static_cast<unsigned char>(next.text[0]));
        const int lo = HexDigitValue(static_cast<unsigned char>(next.text[1]));
        if (hi < 0 || lo < 0) return -1;
        out.Put(static_cast<char>(hi << 4 | lo));
        // Go on with the rest of that line in place of this one.
        line.length = next.length - 2;
        for (int k = 0; k <= line.length; ++k) line.text[k] = next.text[k + 2];
        len = line.length;
        i = -1;
        continue;
      }
      const int hi = HexDigitValue(static_cast<unsigned char>(p[i + 1]));
      const int lo = i + 2 < len ? HexDigitValue(static_cast<unsigned char>(p[i + 2])) : -1;
      if (hi >= 0 && lo >= 0) {
        out.Put(static_cast<char>(hi << 4 | lo));
        i += 2;
        continue;
      }
      if (!lenient) {
        out.Flush();
        return -1;
      }
      out.Put('=');
      out.Put(p[i + 1]);
      ++i;
    }
    // The line end, unless the line was cut (soft break, or a piece of a
    // longer line) or it was the last one and had none.
    if (!softBreak && line.complete) {
      if (keepLineEnds == 0 || line.crlf) {
        out.Write("\r\n", 2);
      } else {
        out.Put('\n');
      }
    }
    out.Flush();
    const int rc = sink.TakeError();
    if (rc != 0) return Fail(source, rc);
  }
  return codec_support::FinishDecode(source, sink);
}

int CodecFunctions::QuotedPrintableEncode(CodecStream& source, CodecStream& sink, uint64_t maxPartSize) {
  source.SetCompletionMark(1);
  const uint64_t partLimit = maxPartSize > 76 ? maxPartSize - 76 : 0;
  // One piece read ahead, so the last byte of the input is known as such.
  char pieces[2][1022 + 1];
  int lengths[2] = {0, 0};
  int cur = 0;
  lengths[cur] = source.ReadLine(pieces[cur], 1022);
  int column = 0;
  SinkWriter out(sink);
  while (lengths[cur] > 0) {
    const int nx = cur ^ 1;
    lengths[nx] = source.ReadLine(pieces[nx], 1022);
    const bool lastPiece = lengths[nx] <= 0;
    if (maxPartSize != 0 && static_cast<uint64_t>(sink.Position()) > partLimit) {
      out.Flush();
      const int rc = sink.NextPart();
      if (rc != 0) return Fail(source, rc);
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pieces[cur]);
    const int n = lengths[cur];
    for (int i = 0; i < n; ++i) {
      if (column >= kSoftLimit) {
        out.Write("=\r\n", 3);
        column = 0;
      }
      const unsigned char b = p[i];
      if (b == '\r' && i + 1 < n && p[i + 1] == '\n') {
        out.Write("\r\n", 2);
        column = 0;
        ++i;
      } else if (b == ' ' || b == '\t') {
        const bool beforeBreak = i + 2 < n && p[i + 1] == '\r' && p[i + 2] == '\n';
        const bool lastByte = i == n - 1 && lastPiece;
        if (beforeBreak || lastByte) {
          out.Write(b == ' ' ? "=20" : "=09", 3);
        } else {
          out.Put(static_cast<char>(b));
          ++column;
        }
      } else if (b >= 33 && b <= 126 && b != '=') {
        out.Put(static_cast<char>(b));
        ++column;
      } else {
        if (column >= 73) {
          out.Write("=\r\n", 3);
          column = 0;
        }
        const char escape[3] = {'=', kUpperHex[b >> 4], kUpperHex[b & 15]};
        out.Write(escape, 3);
        column += 3;
      }
    }
    out.Flush();
    cur = nx;
  }
  return codec_support::FinishEncode(source, sink);
}

}  // namespace velquor
