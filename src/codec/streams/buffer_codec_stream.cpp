/*
 * Runs codec input and output over a caller's ByteString held by reference. Reads copy from
 * position_ onward and advance it through ReportProgress, while writes append at the end without
 * moving it, so appended bytes can be read back through the same object.
 */
#include "codec/streams/buffer_codec_stream.h"

#include <cstring>

namespace velquor {

BufferCodecStream::BufferCodecStream(ByteString& buffer, CodecProgressCallback callback, void* context,
                                     uint16_t progressStep)
    : CodecStream(callback, context, progressStep), buffer_(buffer) {
  totalSize_ = buffer.Length();
  binary_ = 1;
  if (callback != nullptr) ReportProgress(0);
}

int BufferCodecStream::Read(void* buffer, int count) {
  // The length is taken afresh on each read: with 10 bytes held, position_ 8 and count 4, left is
  // 2 and so is n.
  totalSize_ = buffer_.Length();
  const int64_t left = totalSize_ - position_;
  const int n = count <= 0 || left <= 0 ? 0 : (left < count ? static_cast<int>(left) : count);
  if (n > 0) std::memcpy(buffer, buffer_.Data() + position_, static_cast<std::size_t>(n));
  ReportProgress(n);
  return n;
}

int BufferCodecStream::ReadLine(char* buffer, int count) {
  const int64_t left = buffer_.Length() - position_;
  int limit = count;
  if (left < limit) limit = left <= 0 ? 0 : static_cast<int>(left);
  const char* at = buffer_.Data() + position_;
  const int n = codec_stream_detail::LineLength(at, limit, true);
  if (n > 0) std::memcpy(buffer, at, static_cast<std::size_t>(n));
  if (count >= 0) buffer[n] = '\0';
  // Progress counts the raw bytes, so a CR LF that the fold below shortens still moves position_
  // by two.
  ReportProgress(n);
  return codec_stream_detail::FoldLineEnd(buffer, n, binary_ == 0);
}

int BufferCodecStream::PutChar(int byte) {
  if (buffer_.AppendChar(static_cast<char>(byte)) != 0) return Record(200);
  totalSize_ = buffer_.Length();
  return 0;
}

int BufferCodecStream::WriteString(const void* bytes, int length) {
  if (bytes == nullptr) return 0;
  if (length == 0) length = static_cast<int>(std::strlen(static_cast<const char*>(bytes)));
  if (length < 0) return 0;
  if (buffer_.AppendBytes(bytes, length) != 0) return Record(200);
  totalSize_ = buffer_.Length();
  return 0;
}

}  // namespace velquor
