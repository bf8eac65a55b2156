// Every stream decoder of the codec functions over peer bytes: the first
// byte picks the decoder, its options and the source mode; the sink is
// either a growing buffer or a small fixed block (full-sink path). A strict
// Base64 success must encode back to a text that decodes to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "codec/encodings/codec_functions.h"
#include "codec/streams/buffer_codec_stream.h"
#include "codec/streams/memory_codec_stream.h"
#include "foundation/strings/inline_string.h"

using namespace velquor;

namespace {

int Decode(int which, int option, CodecStream& source, CodecStream& sink) {
  ByteString found;
  char mode[10];
  switch (which) {
    case 0: return CodecFunctions::Base64Decode(source, sink, option & 1, option & 2);
    case 1: return CodecFunctions::Base32Decode(source, sink, option & 1);
    case 2: return CodecFunctions::HexDecode(source, sink);
    case 3: return CodecFunctions::QuotedPrintableDecode(source, sink, option & 1);
    case 4: return CodecFunctions::UrlDecode(source, sink);
    case 5: return CodecFunctions::UuDecode(source, sink, nullptr, &found, option & 1, mode, 1);
    default: return CodecFunctions::YencDecode(source, sink, &found);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 16) return 0;
  const int flags = data[0];
  const int which = (flags & 7) % 7;
  const int option = flags >> 3;
  std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  MemoryCodecStream source(input.data(), static_cast<int64_t>(input.size()));
  source.Open(nullptr, 0, (option & 4) ? 0 : 1, 0);
  if (option & 8) {
    char block[37];
    MemoryCodecStream sink(block, sizeof block);
    Decode(which, option, source, sink);
    return 0;
  }
  ByteString out;
  BufferCodecStream sink(out);
  const int rc = Decode(which, option, source, sink);
  if (which == 0 && rc == 0 && (option & 1)) {
    ByteString text, back;
    BufferCodecStream again(out);
    BufferCodecStream textSink(text);
    if (CodecFunctions::Base64Encode(again, textSink, 0, 0, 1, option & 2) != 0) std::abort();
    BufferCodecStream textSource(text);
    BufferCodecStream backSink(back);
    if (CodecFunctions::Base64Decode(textSource, backSink, 1, option & 2) != 0 || !back.Equals(out)) std::abort();
  }
  return 0;
}
