/*
 * Serves codec reads and writes directly from a memory range: block_ is its start, totalSize_ its
 * usable bytes and position_ the next byte to take or fill. The write methods ask Room first,
 * which in the growable case may enlarge the string and then refreshes block_ and totalSize_
 * together. Nothing is buffered, so Flush has only the recorded error to give.
 */
#include "codec/streams/memory_codec_stream.h"

#include <cstring>

namespace velquor {

MemoryCodecStream::MemoryCodecStream(void* block, int64_t length, CodecProgressCallback callback, void* context,
                                     uint16_t progressStep)
    : CodecStream(callback, context, progressStep), block_(static_cast<unsigned char*>(block)) {
  totalSize_ = block == nullptr || length < 0 ? 0 : length;
  binary_ = 1;
  if (callback != nullptr) ReportProgress(0);
}

// The string's present length counts as free room, not as data. Nothing else may resize the string
// while the stream is in use, since block_ points into its bytes.
MemoryCodecStream::MemoryCodecStream(ByteString& growable)
    : CodecStream(nullptr, nullptr, 0),
      block_(reinterpret_cast<unsigned char*>(growable.MutableData())),
      growable_(&growable) {
  totalSize_ = growable.Length();
  binary_ = 1;
}

bool MemoryCodecStream::Room(int64_t count) {
  if (position_ + count <= totalSize_) return true;
  if (growable_ == nullptr) return false;
  // Growing by half keeps small writes from resizing each time: 1000 bytes become 2524. The cap
  // below keeps the size within the int that Resize takes.
  int64_t wanted = totalSize_ + totalSize_ / 2 + 1024;
  if (wanted < position_ + count) wanted = position_ + count;
  if (wanted > INT32_MAX - 1) wanted = INT32_MAX - 1;
  if (wanted < position_ + count || growable_->Resize(static_cast<int>(wanted)) != 0) return false;
  block_ = reinterpret_cast<unsigned char*>(growable_->MutableData());
  totalSize_ = growable_->Length();
  return true;
}

int MemoryCodecStream::Open(const char*, int, int binary, int64_t) {
  SetBinary(binary);
  return 0;
}

int MemoryCodecStream::Read(void* buffer, int count) {
  const int64_t left = totalSize_ - position_;
  const int n = count <= 0 || left <= 0 ? 0 : (left < count ? static_cast<int>(left) : count);
  if (n > 0) std::memcpy(buffer, block_ + position_, static_cast<std::size_t>(n));
  ReportProgress(n);
  return n;
}

int MemoryCodecStream::ReadLine(char* buffer, int count) {
  const int64_t left = totalSize_ - position_;
  // One byte is kept back for the closing NUL.
  int limit = count - 1;
  if (left < limit) limit = left <= 0 ? 0 : static_cast<int>(left);
  const char* at = reinterpret_cast<const char*>(block_ + position_);
  int n = codec_stream_detail::LineLength(at, limit, true);
  if (n > 0) std::memcpy(buffer, at, static_cast<std::size_t>(n));
  if (count > 0) buffer[n] = '\0';
  ReportProgress(n);
  return codec_stream_detail::FoldLineEnd(buffer, n, binary_ == 0);
}

int MemoryCodecStream::PutChar(int byte) {
  const bool crlf = binary_ == 0 && byte == '\n';
  // Room for both bytes is asked at once, so a CR is never stored without its LF.
  if (!Room(crlf ? 2 : 1)) return Record(growable_ != nullptr ? 200 : kCodecSinkFull);
  if (crlf) block_[position_++] = '\r';
  block_[position_++] = static_cast<unsigned char>(byte);
  return 0;
}

int MemoryCodecStream::WriteString(const void* bytes, int length) {
  if (binary_ == 0 || bytes == nullptr || length <= 0) return CodecStream::WriteString(bytes, length);
  // A string that cannot grow takes nothing; a fixed block takes what fits. With 10 bytes left, 16
  // given bytes store 10 and record the full sink.
  if (!Room(length) && growable_ != nullptr) return Record(200);
  const int64_t room = totalSize_ - position_;
  const int n = room < length ? (room <= 0 ? 0 : static_cast<int>(room)) : length;
  if (n > 0) std::memcpy(block_ + position_, bytes, static_cast<std::size_t>(n));
  position_ += n;
  return n < length ? Record(kCodecSinkFull) : 0;
}

}  // namespace velquor
