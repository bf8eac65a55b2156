// ISO-2022-JP (JIS) and Shift_JIS between codec streams, and code-page text
// to UTF-8.
#include "codec/encodings/codec_functions.h"
#include "codec/encodings/codec_support.h"
#include "codec/streams/codec_stream.h"
#include "foundation/text/charset_converter.h"
#include "foundation/text/encoded_word_text.h"
#include "platform/charsets/charsets.h"

namespace velquor {

namespace {

// Converts the input line by line. A line is gathered up to its LF (or the
// end), so that neither a character nor the shift state is cut where the
// 1,022-byte read limit falls. The result: the source's error, else the
// sink's, else 0.
int ConvertJisLines(CodecStream& source, CodecStream& sink, bool toShiftJis) {
  source.SetCompletionMark(1);
  char piece[1022 + 1];
  ByteString line;
  EncodedWordText converted;
  for (;;) {
    const int n = source.ReadLine(piece, 1022);
    if (n > 0 && line.AppendBytes(piece, n) != 0) return codec_support::Fail(source, kOutOfMemory);
    if (n > 0 && piece[n - 1] != '\n') continue;
    if (!line.IsEmpty()) {
      converted.Clear();
      const int rc = toShiftJis ? converted.AppendJisAsShiftJis(line.Data(), line.Length())
                                : converted.AppendShiftJisAsJis(line.Data(), line.Length());
      if (rc != 0) return codec_support::Fail(source, rc);
      sink.WriteString(converted.Data(), converted.Length());
      line.Clear();
    }
    const int taken = sink.TakeError();
    if (taken != 0) return codec_support::Fail(source, taken);
    if (n <= 0) break;
  }
  return codec_support::FinishEncode(source, sink);
}

}  // namespace

int CodecFunctions::JisDecode(CodecStream& source, CodecStream& sink) { return ConvertJisLines(source, sink, true); }

int CodecFunctions::JisEncode(CodecStream& source, CodecStream& sink, uint64_t) {
  return ConvertJisLines(source, sink, false);
}

int CodecFunctions::CodePageToUtf8(CodecStream& source, CodecStream& sink, int codePage) {
  source.SetCompletionMark(1);
  const int charset = platform::CharsetFromCodePage(codePage);
  const bool whole = charset != platform::kNoCharset && !platform::CharsetIsAsciiCompatible(charset);
  CharsetStreamDecoder decoder;
  if (charset != platform::kNoCharset && !whole && decoder.Open(platform::CharsetMimeName(charset)) != 0) {
    return codec_support::Fail(source, kInvalidEncoding);
  }
  char piece[1022 + 1];
  ByteString out;
  for (;;) {
    const int n = source.ReadLine(piece, 1022);
    if (n <= 0) break;
    int rc = 0;
    if (whole) {
      // UTF-16 and UTF-32 have no line structure in bytes: converted at the end.
      rc = out.AppendBytes(piece, n);
    } else if (decoder.IsOpen()) {
      rc = decoder.Decode(reinterpret_cast<const unsigned char*>(piece), static_cast<uint32_t>(n), out);
    } else {
      rc = sink.WriteString(piece, n);
    }
    if (rc == 0 && !whole && out.Length() > 0) rc = sink.WriteString(out.Data(), out.Length());
    if (!whole) out.Clear();
    const int taken = sink.TakeError();
    if (rc == 0) rc = taken;
    if (rc != 0) return codec_support::Fail(source, rc);
  }
  if (decoder.IsOpen()) {
    // A character left incomplete at the end of the input.
    const int rc = decoder.Finish(out);
    if (rc != 0) return codec_support::Fail(source, rc);
  } else if (whole && out.ConvertToUtf8(codePage) != 0) {
    return codec_support::Fail(source, kOutOfMemory);
  }
  if (out.Length() > 0) sink.WriteString(out.Data(), out.Length());
  return codec_support::Fail(source, sink.TakeError());
}

}  // namespace velquor
