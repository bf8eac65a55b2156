// MemoryStream: reads, overwriting writes and seeks over a byte string.
#include "foundation/io/memory_stream.h"

#include <climits>
#include <cstring>

namespace velquor {

// Serves reads, writes and seeks from one byte string and one position that all three share. A
// read or write starts at the position and moves it by the bytes it handled, while a seek sets it
// directly. Failed calls leave the position where it was.
int MemoryStream::Read(void* buffer, int count) {
  if (count <= 0 || position_ >= data_.Length()) return 0;
  if (buffer == nullptr) return -1;
  const int available = data_.Length() - position_;
  const int n = count < available ? count : available;
  std::memcpy(buffer, data_.Data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int MemoryStream::Write(const void* buffer, int count) {
  if (count <= 0) return 0;
  if (buffer == nullptr) return -1;
  // Summed in 64 bits so that the limit check sees the true end, not a wrapped one.
  const int64_t end = static_cast<int64_t>(position_) + count;
  if (end > INT_MAX - 1) return -1;
  // With length 5 and position 3, a write of 4 bytes gives end 7: the string grows by 2, then the
  // copy overwrites 2 old bytes and fills the 2 new ones.
  if (end > data_.Length() && data_.SetLengthZeroFill(static_cast<int>(end)) != kOk) return -1;
  std::memcpy(data_.MutableData() + position_, buffer, static_cast<size_t>(count));
  position_ = static_cast<int32_t>(end);
  return count;
}

int64_t MemoryStream::Seek(int64_t offset, int whence) {
  const int64_t length = data_.Length();
  int64_t target;
  switch (whence) {
    case 0: target = offset; break;
    case 1: target = position_ + offset; break;
    case 2: target = length - offset; break;
    default: target = position_; break;
  }
  if (target < 0 || target > length) return -1;
  position_ = static_cast<int32_t>(target);
  return target;
}

}  // namespace velquor
