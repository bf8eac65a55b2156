// MemoryCodecStream: a codec stream over a caller's memory block of fixed
// length: a source reads it from the front, a sink fills it and fails with 9
// once it is full. Over a caller's ByteString the sink grows the string
// instead (the string's length is the room; the caller cuts it to Position()
// at the end). Binary until Open says otherwise; the block stays the caller's.
#pragma once

#include "codec/streams/codec_stream.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

class MemoryCodecStream : public CodecStream {
 public:
  MemoryCodecStream(void* block, int64_t length, CodecProgressCallback callback = nullptr, void* context = nullptr,
                    uint16_t progressStep = 0);
  // A sink that starts in the string's bytes and grows the string by half
  // when they are full; 200 (recorded) when it cannot grow.
  explicit MemoryCodecStream(ByteString& growable);

  // Takes the binary flag; 0.
  int Open(const char* name, int openFlags, int binary, int64_t expectedSize) override;
  int Read(void* buffer, int count) override;
  // At most count - 1 bytes, stopping after an LF or a NUL byte.
  int ReadLine(char* buffer, int count) override;
  // 9 (recorded) when a fixed block is full; in text mode an LF needs room for CR LF.
  int PutChar(int byte) override;
  int WriteString(const void* bytes, int length) override;
  // The recorded error, left in place.
  int Flush() override { return error_; }

 private:
  // Room for `count` more bytes: true when it is there or the string grew.
  bool Room(int64_t count);

  unsigned char* block_;
  ByteString* growable_ = nullptr;
};

}  // namespace velquor
