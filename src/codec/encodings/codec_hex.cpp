// Hexadecimal between codec streams.
#include "codec/encodings/codec_functions.h"
#include "codec/encodings/codec_support.h"
#include "codec/streams/codec_stream.h"
#include "foundation/strings/text_utils.h"

namespace velquor {

using codec_support::Fail;

int CodecFunctions::HexEncode(CodecStream& source, CodecStream& sink, uint64_t) {
  source.SetCompletionMark(1);
  char in[1022 + 1];
  char out[2 * 1022];
  for (;;) {
    const int n = source.ReadLine(in, 1022);
    if (n <= 0) break;
    WriteHexDigits(in, n, out, 0);
    sink.WriteString(out, 2 * n);
  }
  return codec_support::FinishEncode(source, sink);
}

int CodecFunctions::HexDecode(CodecStream& source, CodecStream& sink) {
  source.SetCompletionMark(1);
  char in[1022 + 1];
  uint8_t out[512];
  // A digit whose partner is still to come; it may stand on the next line.
  int high = -1;
  for (;;) {
    const int n = source.ReadLine(in, 1022);
    if (n <= 0) break;
    int written = 0;
    for (int i = 0; i < n; ++i) {
      const int v = HexDigitValue(static_cast<unsigned char>(in[i]));
      if (v < 0) continue;
      if (high < 0) {
        high = v;
      } else {
        out[written++] = static_cast<uint8_t>(high << 4 | v);
        high = -1;
      }
    }
    if (written > 0) sink.WriteString(out, written);
    const int rc = sink.TakeError();
    if (rc != 0) return Fail(source, rc);
  }
  const int rc = codec_support::FinishDecode(source, sink);
  if (rc != 0) return rc;
  // A digit without a partner at the end of the input.
  return high >= 0 ? kCodecOddHexDigits : 0;
}

}  // namespace velquor
