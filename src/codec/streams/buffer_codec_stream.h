// BufferCodecStream: a codec stream over a caller's ByteString: a source
// reads the string from its position on, a sink appends to it (without CR LF
// conversion; the position stays where it is). Binary; the string stays the
// caller's.
#pragma once

#include "codec/streams/codec_stream.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

class BufferCodecStream : public CodecStream {
 public:
  explicit BufferCodecStream(ByteString& buffer, CodecProgressCallback callback = nullptr, void* context = nullptr,
                             uint16_t progressStep = 0);

  int Open(const char*, int, int, int64_t) override { return 0; }
  int Read(void* buffer, int count) override;
  // Up to count bytes, stopping after an LF or a NUL byte.
  int ReadLine(char* buffer, int count) override;
  // Appends; 200 (recorded) when the string cannot grow.
  int PutChar(int byte) override;
  int WriteString(const void* bytes, int length) override;
  int Flush() override { return 0; }

 private:
  ByteString& buffer_;
};

}  // namespace velquor
