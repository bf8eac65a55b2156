/*
 * Feeds a codec from a caller's DataStream, with a block buffer between line reads and the stream.
 * ReadLine refills the block through Fill; Read first uses up what a line read left in the block
 * and then asks the stream directly, so the two can be mixed without losing or reordering bytes.
 * Close closes the stream only if the constructor was told to, and forgets it either way.
 */
#include "codec/streams/buffered_user_codec_stream.h"

#include <cstring>

#include "foundation/io/data_stream.h"

namespace velquor {

BufferedUserCodecStream::BufferedUserCodecStream(DataStream* stream, bool closeAtEnd, CodecProgressCallback callback,
                                                 void* context, uint16_t progressStep)
    : CodecStream(callback, context, progressStep), stream_(stream), closeAtEnd_(closeAtEnd) {
  binary_ = 1;
  // Progress percentages rest on this length, taken once, while Size asks the stream again.
  if (stream != nullptr) totalSize_ = stream->GetLength();
  if (callback != nullptr) ReportProgress(0);
}

BufferedUserCodecStream::~BufferedUserCodecStream() { Close(); }

bool BufferedUserCodecStream::Fill() {
  block_.Resize(0);
  blockUsed_ = 0;
  if (stream_ == nullptr) return false;
  if (block_.Resize(4096) != 0) return false;
  const int n = stream_->Read(block_.MutableData(), 4096);
  if (n < 0) Record(kCodecReadFailed);
  // A failed read leaves an empty block just as the end of the data does; only the recorded error
  // tells the two apart.
  block_.Resize(n > 0 ? (n > 4096 ? 4096 : n) : 0);
  return block_.Length() > 0;
}

int BufferedUserCodecStream::ReadLine(char* buffer, int count) {
  int n = 0;
  while (n < count) {
    if (blockUsed_ >= block_.Length() && !Fill()) break;
    const int avail = block_.Length() - blockUsed_;
    const int room = count - n < avail ? count - n : avail;
    const int take = codec_stream_detail::LineLength(block_.Data() + blockUsed_, room, false);
    std::memcpy(buffer + n, block_.Data() + blockUsed_, static_cast<std::size_t>(take));
    blockUsed_ += take;
    n += take;
    // Both room and avail are at least 1 here, so take is too and buffer[n - 1] exists.
    if (buffer[n - 1] == '\n') break;
  }
  if (count >= 0) buffer[n] = '\0';
  ReportProgress(n);
  return n;
}

int BufferedUserCodecStream::Read(void* buffer, int count) {
  int n = 0;
  char* out = static_cast<char*>(buffer);
  const int avail = block_.Length() - blockUsed_;
  if (avail > 0 && count > 0) {
    n = count < avail ? count : avail;
    std::memcpy(out, block_.Data() + blockUsed_, static_cast<std::size_t>(n));
    blockUsed_ += n;
  }
  // The rest straight from the stream, until count bytes or its end.
  while (n < count && stream_ != nullptr) {
    const int got = stream_->Read(out + n, count - n);
    if (got < 0) {
      Record(kCodecReadFailed);
      break;
    }
    if (got == 0) break;
    n += got > count - n ? count - n : got;
  }
  ReportProgress(n);
  return n;
}

int BufferedUserCodecStream::WriteString(const void* bytes, int length) {
  if (codec_stream_detail::WriteToDataStream(stream_, bytes, length, &position_) != 0) return Record(kCodecNotAvailable);
  return 0;
}

int BufferedUserCodecStream::Close() {
  int rc = 0;
  if (stream_ != nullptr && closeAtEnd_) rc = stream_->Close();
  // Forgetting the stream makes a second Close, such as the destructor's, do nothing.
  stream_ = nullptr;
  return rc;
}

int64_t BufferedUserCodecStream::Size() { return stream_ != nullptr ? stream_->GetLength() : totalSize_; }

}  // namespace velquor
