// Running a codec function between strings: the source is a memory block
// (binary unless asked for text mode), the sink a growing ByteString.
#pragma once

#include <string>

#include "codec/encodings/codec_functions.h"
#include "codec/streams/buffer_codec_stream.h"
#include "codec/streams/memory_codec_stream.h"
#include "test_util.h"

namespace velquor::codec_test {

// Deterministic test data: n bytes from a linear congruential sequence;
// with a span, characters from ' ' (or 'A') on, span values wide, so that
// the data compresses but not trivially.
inline std::string PseudoRandom(size_t n, uint32_t seed, int span = 256, char first = ' ') {
  std::string s(n, '\0');
  for (auto& c : s) {
    seed = seed * 1103515245 + 12345;
    const int v = static_cast<int>(seed >> 24);
    c = static_cast<char>(span == 256 ? v : v % span + first);
  }
  return s;
}

template <class Codec>
int RunCodec(const std::string& input, std::string* output, Codec codec, bool textSource = false) {
  MemoryCodecStream source(const_cast<char*>(input.data()), static_cast<int64_t>(input.size()));
  source.Open(nullptr, 0, textSource ? 0 : 1, 0);
  ByteString sinkBuffer;
  BufferCodecStream sink(sinkBuffer);
  const int rc = codec(source, sink);
  *output = test_util::Str(sinkBuffer);
  return rc;
}

}  // namespace velquor::codec_test
