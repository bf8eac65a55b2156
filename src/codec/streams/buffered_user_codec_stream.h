// BufferedUserCodecStream: a binary codec source over a caller's DataStream
// that reads ahead in blocks of 4096 bytes, so that line reads do not cost
// one stream call per byte. Writing goes straight to the stream; the part
// and character operations do not exist for this kind (-1).
#pragma once

#include "codec/streams/codec_stream.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

class DataStream;

class BufferedUserCodecStream : public CodecStream {
 public:
  BufferedUserCodecStream(DataStream* stream, bool closeAtEnd, CodecProgressCallback callback = nullptr,
                          void* context = nullptr, uint16_t progressStep = 0);
  ~BufferedUserCodecStream() override;

  int Open(const char*, int, int, int64_t) override { return kCodecNotAvailable; }
  // Bytes read ahead first, then the stream until count bytes or the end; a
  // failed stream read records 5.
  int Read(void* buffer, int count) override;
  // Up to count bytes through the block buffer, stopping after an LF.
  int ReadLine(char* buffer, int count) override;
  int NextPart() override { return kCodecNotAvailable; }
  int PutChar(int) override { return kCodecNotAvailable; }
  int Flush() override { return 0; }
  // -1 (recorded) when the stream refuses bytes.
  int WriteString(const void* bytes, int length) override;
  int Close() override;
  // The stream's length now.
  int64_t Size() override;

 private:
  // Refills the empty block buffer; false at the end or on a failure.
  bool Fill();

  DataStream* stream_;
  bool closeAtEnd_;
  InlineString<4096> block_;
  int blockUsed_ = 0;
};

}  // namespace velquor
