// UserCodecStream: a codec stream over a caller's DataStream, read with
// repeated stream reads (lines byte by byte) and written with repeated stream
// writes. Text mode until the caller sets it binary. A failed read or write
// of the caller's stream is recorded (5 or 6), never taken for the end of
// the data. Closes the caller's stream at the end when asked to; never
// deletes it.
#pragma once

#include "codec/streams/codec_stream.h"

namespace velquor {

class DataStream;

class UserCodecStream : public CodecStream {
 public:
  UserCodecStream(DataStream* stream, bool closeAtEnd, CodecProgressCallback callback = nullptr,
                  void* context = nullptr, uint16_t progressStep = 0);
  ~UserCodecStream() override;

  int Open(const char*, int, int, int64_t) override { return 0; }
  // Repeated reads until count bytes or the end.
  int Read(void* buffer, int count) override;
  // Byte by byte up to an LF or a NUL byte (both included), at most count - 1
  // bytes and no more than the stream's length leaves (when it tells one).
  int ReadLine(char* buffer, int count) override;
  int PutChar(int byte) override;
  // The caller's DataStream has no flush operation: 0.
  int Flush() override { return 0; }
  // 6 (recorded) when the stream refuses bytes.
  int WriteString(const void* bytes, int length) override;
  // Closes the caller's stream when close-at-end is set and forgets it.
  int Close() override;

 private:
  DataStream* stream_;
  bool closeAtEnd_;
};

}  // namespace velquor
