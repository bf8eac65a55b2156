/*
 * Wraps another codec stream so that a codec function can read compressed data or write data to be
 * decompressed without knowing it. On the source side, Read hands out output_ and calls Refill
 * when it is used up, which pulls plain blocks from the inner source. On the sink side, writes
 * gather in pending_ until Drain passes them through the codec to the inner sink. The sink has to
 * be flushed or closed for its last bytes to arrive, and only Close checks that the compressed
 * data was complete.
 */
#include "codec/streams/compressing_codec_stream.h"

#include <cstring>
#include <new>

#include "foundation/core/memory.h"

namespace velquor {

namespace {

constexpr int kBlock = 65536;

GzipBufferCodec* NewCodec(int format) {
  GzipBufferCodec* codec = new (std::nothrow) GzipBufferCodec();
  // Format 3 gives Mode 2 and format 2 gives Mode 1. A failed allocation leaves codec_ null, which
  // Refill and Drain report as 200.
  if (codec != nullptr) codec->Mode = format - 1;
  return codec;
}

}  // namespace

CompressingCodecStream::CompressingCodecStream(CodecStream* inner, int format, CodecProgressCallback callback,
                                               void* context, uint16_t progressStep)
    : CodecStream(callback, context, progressStep), inner_(inner), codec_(NewCodec(format)) {
  binary_ = 1;
}

CompressingCodecStream::~CompressingCodecStream() { Close(); }

int CompressingCodecStream::Refill() {
  output_.Resize(0);
  produced_ = handedOut_ = 0;
  if (codec_ == nullptr) return 200;
  ByteString block;
  if (block.Resize(kBlock) != 0) return 200;
  // The codec may take in a whole block without giving output, so the loop goes on until some
  // comes or the end is reached. An empty output_ after success therefore means that the data is
  // finished.
  while (output_.Length() == 0 && !finished_) {
    const int n = inner_->Read(block.MutableData(), kBlock);
    const uint8_t* out = nullptr;
    int outLength = 0;
    int rc;
    if (n > 0) {
      rc = codec_->CompressBuffer(block.Data(), n, false, out, outLength);
    } else {
      // The end of the inner source (or its failure, which ends it too).
      const int innerError = inner_->TakeError();
      // Checked before the codec is told to finish, so that a failed inner read is not turned into
      // a complete-looking compressed end. Running out of numbered parts is an ordinary end.
      if (innerError != 0 && innerError != kCodecNoMoreParts) return innerError;
      rc = codec_->CompressBuffer(nullptr, 0, true, out, outLength);
      finished_ = true;
    }
    if (rc != 0) return rc;
    if (outLength > 0 && output_.AppendBytes(out, outLength) != 0) return 200;
  }
  produced_ = output_.Length();
  return 0;
}

int CompressingCodecStream::Read(void* buffer, int count) {
  if (inner_ == nullptr || count <= 0 || error_ != 0) return 0;
  if (handedOut_ >= produced_) {
    const int rc = Refill();
    if (rc != 0) {
      Record(rc);
      return 0;
    }
    if (produced_ == 0) return 0;
  }
  const int n = produced_ - handedOut_ < count ? produced_ - handedOut_ : count;
  std::memcpy(buffer, output_.Data() + handedOut_, static_cast<std::size_t>(n));
  handedOut_ += n;
  ReportProgress(n);
  return n;
}

int CompressingCodecStream::Close() {
  // The codec's last error text goes with it, so ErrorText has to be asked before Close.
  delete codec_;
  codec_ = nullptr;
  if (inner_ != nullptr) {
    inner_->Close();
    delete inner_;
    inner_ = nullptr;
  }
  output_.Clear();
  produced_ = handedOut_ = 0;
  return 0;
}

DecompressingCodecStream::DecompressingCodecStream(CodecStream* inner, int format, CodecProgressCallback callback,
                                                   void* context, uint16_t progressStep)
    : CodecStream(callback, context, progressStep), inner_(inner), codec_(NewCodec(format)) {
  binary_ = 1;
}

DecompressingCodecStream::~DecompressingCodecStream() { Close(); }

int DecompressingCodecStream::Drain() {
  if (codec_ == nullptr || inner_ == nullptr) return Record(200);
  const uint8_t* out = nullptr;
  int outLength = 0;
  const int rc = codec_->DecompressBuffer(pending_.Data(), pending_.Length(), out, outLength);
  // The input is dropped even when the codec failed, so the same bytes are never fed to it twice.
  pending_.Resize(0);
  if (rc != 0) return Record(rc);
  if (outLength > 0) {
    const int w = inner_->WriteString(out, outLength);
    if (w != 0) return Record(w);
  }
  return 0;
}

int DecompressingCodecStream::WriteString(const void* bytes, int length) {
  if (bytes == nullptr) return 0;
  if (length == 0) length = static_cast<int>(std::strlen(static_cast<const char*>(bytes)));
  const char* p = static_cast<const char*>(bytes);
  while (length > 0) {
    // A block that is exactly full waits for the next byte or a Flush. Writing 70000 bytes to an
    // empty stream drains 65536 and leaves 4464 pending.
    if (pending_.Length() >= kDrainThreshold) {
      const int rc = Drain();
      if (rc != 0) return rc;
    }
    const int take = kDrainThreshold - pending_.Length() < length ? kDrainThreshold - pending_.Length() : length;
    if (pending_.AppendBytes(p, take) != 0) return Record(200);
    p += take;
    length -= take;
    position_ += take;
  }
  return 0;
}

int DecompressingCodecStream::PutChar(int byte) {
  const char c = static_cast<char>(byte);
  return WriteString(&c, 1);
}

int DecompressingCodecStream::Flush() {
  int rc = pending_.Length() > 0 ? Drain() : 0;
  if (rc == 0 && inner_ != nullptr) rc = inner_->Flush();
  return rc;
}

int DecompressingCodecStream::Close() {
  if (codec_ == nullptr && inner_ == nullptr) return 0;
  // The pending input has to pass through the codec first, or FinishDecompress would judge the
  // data without its tail.
  int rc = Flush();
  // Compressed data that stops before its end is an error, not a short file.
  if (rc == 0 && codec_ != nullptr) {
    rc = codec_->FinishDecompress();
    if (rc != 0) Record(rc);
  }
  if (inner_ != nullptr) {
    // The inner sink is closed even after a failure, but its code is returned only when nothing
    // failed earlier.
    const int closed = inner_->Close();
    if (rc == 0) rc = closed;
    delete inner_;
    inner_ = nullptr;
  }
  delete codec_;
  codec_ = nullptr;
  pending_.Clear();
  return rc;
}

}  // namespace velquor
