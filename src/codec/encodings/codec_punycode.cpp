// Punycode (RFC 3492) between codec streams: the whole input is one string.
#include <cstring>

#include "codec/encodings/codec_functions.h"
#include "codec/encodings/codec_support.h"
#include "codec/streams/codec_stream.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/text_utils.h"

namespace velquor {

namespace {

// The whole source into text; 0, 200 or the sink's pending error.
int ReadWhole(CodecStream& source, CodecStream& sink, ByteString& text) {
  char line[1022 + 1];
  for (;;) {
    const int n = source.ReadLine(line, 1022);
    if (n <= 0) return 0;
    const int taken = sink.TakeError();
    if (taken != 0) return taken;
    if (text.AppendBytes(line, n) != 0) return kOutOfMemory;
  }
}

}  // namespace

int CodecFunctions::PunycodeDecode(CodecStream& source, CodecStream& sink) {
  source.SetCompletionMark(1);
  ByteString text;
  int rc = ReadWhole(source, sink, text);
  if (rc != 0) return codec_support::Fail(source, rc);
  // A NUL inside the text is no Punycode digit.
  if (static_cast<int>(std::strlen(text.Data())) != text.Length()) return codec_support::Fail(source, -1);
  int length = 0;
  if (velquor::PunycodeDecode(nullptr, &length, text.Data()) != 0) return codec_support::Fail(source, -1);
  ByteString units;
  if (units.Resize(length) != 0) return codec_support::Fail(source, kOutOfMemory);
  velquor::PunycodeDecode(reinterpret_cast<unsigned char*>(units.MutableData()), &length, text.Data());
  rc = units.Utf16LeToUtf8InPlace();
  if (rc == 0 && units.Length() > 0) rc = sink.WriteString(units.Data(), units.Length());
  return codec_support::Fail(source, rc);
}

int CodecFunctions::PunycodeEncode(CodecStream& source, CodecStream& sink) {
  source.SetCompletionMark(1);
  ByteString text;
  int rc = ReadWhole(source, sink, text);
  if (rc != 0) return codec_support::Fail(source, rc);
  int bytes = 0;
  if (!Utf8ToUtf16Le(nullptr, &bytes, text.Bytes(), text.Length()))
    return codec_support::Fail(source, kInvalidEncoding);
  ByteString units;
  if (units.Resize(bytes) != 0) return codec_support::Fail(source, kOutOfMemory);
  Utf8ToUtf16Le(reinterpret_cast<unsigned char*>(units.MutableData()), &bytes, text.Bytes(), text.Length());
  int length = 0;
  if (velquor::PunycodeEncode(nullptr, &length, units.Bytes(), units.Length()) != 0) {
    return codec_support::Fail(source, -1);
  }
  ByteString out;
  if (out.Resize(length) != 0) return codec_support::Fail(source, kOutOfMemory);
  velquor::PunycodeEncode(reinterpret_cast<unsigned char*>(out.MutableData()), &length, units.Bytes(), units.Length());
  if (length > 0) rc = sink.WriteString(out.Data(), length);
  return codec_support::Fail(source, rc);
}

}  // namespace velquor
