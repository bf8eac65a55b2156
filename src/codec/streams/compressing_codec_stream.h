// The compressing kinds of codec stream, around a GzipBufferCodec:
// CompressingCodecStream is a source whose bytes are the compressed form of
// an inner source; DecompressingCodecStream is a sink that decompresses what
// is written to it into an inner sink. The format picks the framing: 3 gzip,
// 2 zlib, any other raw deflate. Both own their inner stream (deleted by
// Close and by the destructor) and work in blocks of 65536 bytes.
#pragma once

#include "codec/compression/gzip_buffer_codec.h"
#include "codec/streams/codec_stream.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

class CompressingCodecStream : public CodecStream {
 public:
  CompressingCodecStream(CodecStream* inner, int format, CodecProgressCallback callback = nullptr,
                         void* context = nullptr, uint16_t progressStep = 0);
  ~CompressingCodecStream() override;

  int Open(const char*, int, int, int64_t) override { return 0; }
  // Compressed bytes; 0 at the end. A codec failure is recorded and ends the data.
  int Read(void* buffer, int count) override;
  int ReadLine(char*, int) override { return 0; }
  int PutChar(int) override { return 0; }
  int Flush() override { return 0; }
  // Deletes the codec and the inner source; 0.
  int Close() override;

  // The codec's last error text (after a recorded failure).
  const char* ErrorText() const { return codec_ != nullptr ? codec_->lastErrorText.CStr() : ""; }

 private:
  // Empties the output and compresses inner blocks until some output comes
  // (or the end); 0 or the codec's code.
  int Refill();

  CodecStream* inner_;
  GzipBufferCodec* codec_;
  ByteString output_;
  int produced_ = 0;
  int handedOut_ = 0;
  bool finished_ = false;
};

class DecompressingCodecStream : public CodecStream {
 public:
  static constexpr int kDrainThreshold = 65536;

  DecompressingCodecStream(CodecStream* inner, int format, CodecProgressCallback callback = nullptr,
                           void* context = nullptr, uint16_t progressStep = 0);
  ~DecompressingCodecStream() override;

  int Open(const char*, int, int, int64_t) override { return 0; }
  int Read(void*, int) override { return 0; }
  int ReadLine(char*, int) override { return 0; }
  int PutChar(int byte) override;
  // Appends to the pending input, decompressing each 65536 bytes; the codec's
  // or the inner sink's failure (also recorded).
  int WriteString(const void* bytes, int length) override;
  // Decompresses what is pending, then flushes the inner sink.
  int Flush() override;
  // Flushes, reports compressed data cut short (101), then deletes the inner
  // sink and the codec; the first failure.
  int Close() override;

  // Bound on the decompressed bytes (0: none), for the codec.
  void SetMaxOutput(int64_t bytes) {
    if (codec_ != nullptr) codec_->MaxOutput = bytes;
  }
  const char* ErrorText() const { return codec_ != nullptr ? codec_->lastErrorText.CStr() : ""; }
  int PendingLength() const { return pending_.Length(); }

 private:
  int Drain();

  CodecStream* inner_;
  GzipBufferCodec* codec_;
  ByteString pending_;
};

}  // namespace velquor
