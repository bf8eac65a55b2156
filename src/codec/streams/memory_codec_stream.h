// MemoryCodecStream: a codec stream over a caller's memory block of fixed
// length: a source reads it from the front, a sink fills it and fails with 9
// once it is full. Binary until Open says otherwise; the block stays the
// caller's.
#pragma once

#include "codec/streams/codec_stream.h"

namespace velquor {

class MemoryCodecStream : public CodecStream {
 public:
  MemoryCodecStream(void* block, int64_t length, CodecProgressCallback callback = nullptr, void* context = nullptr,
                    uint16_t progressStep = 0);

  // Takes the binary flag; 0.
  int Open(const char* name, int openFlags, int binary, int64_t expectedSize) override;
  int Read(void* buffer, int count) override;
  // At most count - 1 bytes, stopping after an LF or a NUL byte.
  int ReadLine(char* buffer, int count) override;
  // 9 (recorded) when the block is full; in text mode an LF needs room for CR LF.
  int PutChar(int byte) override;
  int WriteString(const void* bytes, int length) override;
  // The recorded error, left in place.
  int Flush() override { return error_; }

 private:
  unsigned char* block_;
};

}  // namespace velquor
