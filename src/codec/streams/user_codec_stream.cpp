/*
 * Passes codec reads and writes on to the caller's DataStream without a buffer of its own, keeping
 * position_ as the count of bytes moved. Stream failures are turned into recorded codec errors,
 * while the bytes obtained before a failure are still returned. Once Close has run, stream_ is
 * null and reads yield nothing.
 */
#include "codec/streams/user_codec_stream.h"

#include <cstring>

#include "foundation/io/data_stream.h"

namespace velquor {

UserCodecStream::UserCodecStream(DataStream* stream, bool closeAtEnd, CodecProgressCallback callback, void* context,
                                 uint16_t progressStep)
    : CodecStream(callback, context, progressStep), stream_(stream), closeAtEnd_(closeAtEnd) {
  totalSize_ = stream != nullptr ? stream->GetLength() : 0;
}

UserCodecStream::~UserCodecStream() { Close(); }

int UserCodecStream::Read(void* buffer, int count) {
  int got = 0;
  while (stream_ != nullptr && got < count) {
    const int n = stream_->Read(static_cast<char*>(buffer) + got, count - got);
    if (n < 0) {
      Record(kCodecReadFailed);
      break;
    }
    if (n == 0) break;
    // The clamp keeps got within count even if the stream reports more than was asked.
    got += n > count - got ? count - got : n;
  }
  position_ += got;
  return got;
}

int UserCodecStream::ReadLine(char* buffer, int count) {
  // A stream that tells its length is read no further than it (a length of
  // 0 or less is taken as unknown).
  int64_t limit = count;
  // The extra 1 stands for the closing NUL: with length 10, position 8 and count 80 the limit is
  // 3, so at most 2 bytes are read.
  if (totalSize_ > 0 && totalSize_ - position_ + 1 < limit) limit = totalSize_ - position_ + 1;
  int n = 0;
  if (limit > 1 && stream_ != nullptr) {
    while (n < limit - 1) {
      char c;
      const int got = stream_->Read(&c, 1);
      if (got < 0) {
        Record(kCodecReadFailed);
        break;
      }
      if (got == 0) break;
      buffer[n++] = c;
      if (c == '\n' || c == '\0') break;
    }
  }
  if (count > 0) buffer[n] = '\0';
  ReportProgress(n);
  return codec_stream_detail::FoldLineEnd(buffer, n, binary_ == 0);
}

int UserCodecStream::PutChar(int byte) {
  const char c = static_cast<char>(byte);
  return WriteString(&c, 1);
}

int UserCodecStream::WriteString(const void* bytes, int length) {
  if (codec_stream_detail::WriteToDataStream(stream_, bytes, length, &position_) != 0) return Record(kCodecWriteFailed);
  return 0;
}

int UserCodecStream::Close() {
  int rc = 0;
  if (stream_ != nullptr && closeAtEnd_) rc = stream_->Close();
  // Forgetting the stream makes a second Close, such as the destructor's, return 0 without closing
  // twice. Call Close directly to learn its result.
  stream_ = nullptr;
  return rc;
}

}  // namespace velquor
