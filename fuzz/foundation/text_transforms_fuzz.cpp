// The decoders of outside text among the text transforms: HTML entities,
// UTF-7 (both forms), JIS, code page to UTF-8 and Punycode, over peer bytes.
// The first byte picks the decoder, the code page and the sink (a growing
// buffer or a small fixed block). Decoded UTF-7 and Punycode in UTF-8 must
// encode to a text that decodes to the same bytes again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "codec/encodings/codec_functions.h"
#include "codec/streams/buffer_codec_stream.h"
#include "codec/streams/memory_codec_stream.h"
#include "foundation/strings/inline_string.h"

using namespace velquor;

namespace {

constexpr int kCodePages[] = {0, 28591, 1252, 932, 50220, 1200};

int Decode(int which, int modified, int codePage, CodecStream& source, CodecStream& sink) {
  switch (which) {
    case 0: return CodecFunctions::HtmlDecode(source, sink, codePage);
    case 1: return CodecFunctions::Utf7Decode(source, sink, modified, codePage);
    case 2: return CodecFunctions::JisDecode(source, sink);
    case 3: return CodecFunctions::CodePageToUtf8(source, sink, codePage);
    default: return CodecFunctions::PunycodeDecode(source, sink);
  }
}

int Encode(int which, int modified, CodecStream& source, CodecStream& sink) {
  return which == 1 ? CodecFunctions::Utf7Encode(source, sink, modified, 0)
                    : CodecFunctions::PunycodeEncode(source, sink);
}

std::string RunOnce(int which, int modified, int codePage, const std::string& in, int textMode, int* rc, bool encode) {
  MemoryCodecStream source(const_cast<char*>(in.data()), static_cast<int64_t>(in.size()));
  source.Open(nullptr, 0, textMode ? 0 : 1, 0);
  ByteString out;
  BufferCodecStream sink(out);
  *rc = encode ? Encode(which, modified, source, sink) : Decode(which, modified, codePage, source, sink);
  return std::string(out.Data(), static_cast<size_t>(out.Length()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 14) return 0;
  const int flags = data[0];
  const int which = (flags & 7) % 5;
  const int modified = (flags >> 3) & 1;
  const int codePage = kCodePages[((flags >> 4) & 7) % 6];
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  if (flags & 0x80) {
    MemoryCodecStream source(const_cast<char*>(input.data()), static_cast<int64_t>(input.size()));
    char block[29];
    MemoryCodecStream sink(block, sizeof block);
    Decode(which, modified, codePage, source, sink);
    return 0;
  }
  int rc = 0;
  const std::string decoded = RunOnce(which, modified, codePage, input, 1, &rc, false);
  // Round trips of the decoders whose output is UTF-8 text.
  // (A NUL ends an encoder's line, so texts holding one do not come back.)
  if (rc == 0 && (which == 1 || which == 4) && codePage == 0 && decoded.find('\0') == std::string::npos) {
    int encodeRc = 0;
    const std::string again = RunOnce(which, modified, 0, decoded, 0, &encodeRc, true);
    if (encodeRc == 0) {
      int back = 0;
      // Read back as bytes: a text-mode read would fold a CR LF that the
      // decoded text holds as two characters.
      const std::string twice = RunOnce(which, modified, 0, again, 0, &back, false);
      if (back != 0 || twice != decoded) std::abort();
    }
  }
  return 0;
}
