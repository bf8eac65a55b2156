// ByteQueue: fixed-capacity receive buffer with delimiter and CR/LF line
// splitting.
#include "foundation/io/byte_queue.h"

#include <cstring>

#include "foundation/core/memory.h"
#include "foundation/core/process_flags.h"

namespace velquor {

namespace {
// Keeps received bytes in one block as a window that starts at readOffset_ and is dataLength_
// long. Writers add behind the window, readers hand out a pointer to its front and then move the
// front on through Consume, and Compact slides the window back to the start when the tail gets
// short or no line end is found. The block is made by EnsureStorage on the first write, with one
// byte more than room_ for a closing zero.
constexpr char kCr = '\r';
constexpr char kLf = '\n';
// Lets ReadAvailable hand out a readable empty text when nothing is buffered, where ReadLine gives
// null.
char g_emptyText[1] = {0};

// Received bytes may be secrets: wiped before release when "ZeroMemory" is set.
void ReleaseBlock(char* block, uint32_t capacity) {
  if (block == nullptr) return;
  // Must equal the allocated size, so callers pass room_, not capacity_, and do so before changing
  // room_. The sum is made in size_t so that the largest uint32_t does not wrap to 0.
  const std::size_t size = static_cast<std::size_t>(capacity) + 1;
  if (ZeroMemoryFlag() != 0) SecureZero(block, size);
  FreeBlock(block, size);
}
}  // namespace

int ByteQueue::Reset() {
  ReleaseBlock(buffer_, room_);
  if (delimiter_ != nullptr) FreeBlock(delimiter_, static_cast<std::size_t>(delimiterLength_) + 1);
  buffer_ = nullptr;
  capacity_ = 0;
  room_ = 0;
  readOffset_ = 0;
  dataLength_ = 0;
  delimiter_ = nullptr;
  delimiterLength_ = 0;
  lineMode_ = 0;
  pendingPartner_ = 0;
  return 1;
}

int ByteQueue::Dispose() { return Reset(); }

int ByteQueue::Allocate(uint32_t capacity) {
  readOffset_ = 0;
  dataLength_ = 0;
  // The same capacity keeps the block, grown or not: capacity 1024 with room 8192 stays at 8192.
  // Another capacity drops the block and the extra room.
  if (capacity_ == capacity && room_ >= capacity) return 1;
  ReleaseBlock(buffer_, room_);
  buffer_ = nullptr;
  capacity_ = capacity;
  room_ = capacity;
  return 1;
}

bool ByteQueue::EnsureStorage() {
  if (buffer_ != nullptr) return true;
  if (room_ == 0) return false;
  char* block = static_cast<char*>(AllocateBlock(static_cast<std::size_t>(room_) + 1));
  if (block == nullptr) return false;
  block[room_] = 0;
  buffer_ = block;
  readOffset_ = 0;
  return true;
}

int ByteQueue::ReleaseStorage() {
  // A read that drained the queue has handed out a pointer into this block, so the caller must be
  // done with those bytes first.
  if (buffer_ == nullptr || dataLength_ != 0) return 0;
  ReleaseBlock(buffer_, room_);
  buffer_ = nullptr;
  readOffset_ = 0;
  return 1;
}

int ByteQueue::GrowRoom(uint32_t room) {
  if (buffer_ == nullptr && room_ == 0) return 0;
  if (room <= room_) return 1;
  if (buffer_ == nullptr) {
    room_ = room;
    return 1;
  }
  // The new block is allocated before the old one is released, so a failure leaves the queue as it
  // was.
  char* block = static_cast<char*>(AllocateBlock(static_cast<std::size_t>(room) + 1));
  if (block == nullptr) return 0;
  if (dataLength_ > 0) std::memcpy(block, buffer_ + readOffset_, dataLength_);
  block[room] = 0;
  ReleaseBlock(buffer_, room_);
  buffer_ = block;
  room_ = room;
  readOffset_ = 0;
  return 1;
}

int ByteQueue::SetDelimiter(const char* bytes, uint32_t length) {
  // The old delimiter goes first, so bytes must not be the pointer that Delimiter() returned.
  if (delimiter_ != nullptr) FreeBlock(delimiter_, static_cast<std::size_t>(delimiterLength_) + 1);
  delimiter_ = nullptr;
  delimiterLength_ = 0;
  if (length == 0 || bytes == nullptr) return 1;
  char* copy = static_cast<char*>(AllocateBlock(static_cast<std::size_t>(length) + 1));
  if (copy == nullptr) return 0;
  std::memcpy(copy, bytes, length);
  copy[length] = 0;
  delimiter_ = copy;
  delimiterLength_ = length;
  return 1;
}

void ByteQueue::SetLineMode(bool on) {
  pendingPartner_ = 0;
  if (on) {
    lineMode_ = 1;
    // ReadLine looks at the delimiter before the mode, so line mode needs one set although
    // ReadCrLfLine never reads it.
    SetDelimiter("\r\n", 2);
  } else {
    lineMode_ = 0;
    SetDelimiter(nullptr, 0);
  }
}

void ByteQueue::Compact() {
  if (buffer_ == nullptr || readOffset_ == 0) return;
  if (dataLength_ > 0) std::memmove(buffer_, buffer_ + readOffset_, dataLength_);
  readOffset_ = 0;
}

void ByteQueue::Consume(uint32_t count) {
  // Draining the queue rewinds the offset, which frees the whole room without moving a byte.
  if (count >= dataLength_) {
    readOffset_ = 0;
    dataLength_ = 0;
    return;
  }
  readOffset_ += count;
  dataLength_ -= count;
}

int ByteQueue::Append(const void* bytes, uint32_t count) {
  if (FreeRoom() < count) return 0;
  if (count == 0) return 1;
  if (bytes == nullptr || !EnsureStorage()) return 0;
  // The free room was checked above, so compaction is sure to make enough tail. With room 10,
  // offset 6 and 3 bytes buffered the tail is 1; afterwards it is 7.
  if (TailRoom() < count) Compact();
  std::memcpy(buffer_ + readOffset_ + dataLength_, bytes, count);
  dataLength_ += count;
  return 1;
}

int ByteQueue::GetWriteSpace(char** space, uint32_t* size) {
  const uint32_t wanted = *size;
  if (!EnsureStorage()) {
    *space = nullptr;
    *size = 0;
    return 0;
  }
  if (dataLength_ == room_ || TailRoom() == 0) Compact();
  // With room 10, offset 4 and 4 bytes buffered, a wanted 2 gets the tail of 2 as it is, 5
  // compacts and gets 6, and 8 returns 0 but still hands out 6.
  if (FreeRoom() > 0 && wanted <= FreeRoom()) {
    if (wanted > TailRoom()) Compact();
    *space = buffer_ + readOffset_ + dataLength_;
    *size = TailRoom();
    return *size > 0 ? 1 : 0;
  }
  Compact();
  *space = buffer_ + readOffset_ + dataLength_;
  *size = TailRoom();
  return 0;
}

// Belongs right after GetWriteSpace and the write into its space: a call that moves the window in
// between would make these bytes count at the wrong place.
int ByteQueue::CommitWrite(uint32_t count) {
  if (count > FreeRoom() || count > TailRoom()) return 0;
  dataLength_ += count;
  return 1;
}

int ByteQueue::ReadAvailable(const char** data, uint32_t* length) {
  if (dataLength_ == 0) {
    readOffset_ = 0;
    *data = g_emptyText;
    *length = 0;
    return 0;
  }
  uint32_t n = *length;
  if (n == 0 || n > dataLength_) n = dataLength_;
  *data = buffer_ + readOffset_;
  *length = n;
  // Comes after the pointer is taken, because Consume may set readOffset_ back to 0.
  Consume(n);
  return dataLength_ > 0 ? 1 : 0;
}

int ByteQueue::ReadLine(const char** data, uint32_t* length) {
  // On this path *length is also an input, the most bytes wanted, so the caller must set it before
  // the call.
  if (delimiter_ == nullptr) return ReadAvailable(data, length);
  if (lineMode_ != 0) return ReadCrLfLine(data, length);
  if (dataLength_ == 0) {
    readOffset_ = 0;
    *data = nullptr;
    *length = 0;
    return 0;
  }
  const char* start = buffer_ + readOffset_;
  // The delimiter must lie wholly within the span: capacity 10 and a two-byte delimiter allow
  // lines of up to 8 bytes.
  const uint32_t span = LineSpan();
  if (span >= delimiterLength_) {
    // Candidates are found by their first byte; a delimiter starts at most
    // at `last`.
    const char* at = start;
    const char* last = start + (span - delimiterLength_);
    while (at <= last) {
      const char* hit = static_cast<const char*>(
          std::memchr(at, static_cast<unsigned char>(delimiter_[0]), static_cast<std::size_t>(last - at) + 1));
      if (hit == nullptr) break;
      if (std::memcmp(hit, delimiter_, delimiterLength_) == 0) {
        const uint32_t i = static_cast<uint32_t>(hit - start);
        *data = start;
        *length = i;
        // The delimiter is consumed but not counted in the length: "ab;cd" split at ";" gives "ab"
        // and leaves "cd".
        Consume(i + delimiterLength_);
        return 1;
      }
      at = hit + 1;
    }
  }
  // Gives the next receive the longest tail; the next call searches again from the front.
  Compact();
  *data = nullptr;
  *length = 0;
  return 0;
}

// CR/LF line mode. A line end that was the last buffered byte leaves its
// partner pending, so that a CR LF or LF CR pair split across two receives
// counts as one line end. The partner only ever matches the very next byte:
// it is cleared as soon as that byte has been looked at, so a following line
// end of its own ("a\r", "\n", "\r", "\n") still ends an (empty) line.
int ByteQueue::ReadCrLfLine(const char** data, uint32_t* length) {
  *data = nullptr;
  *length = 0;
  if (dataLength_ == 0) return 0;
  if (pendingPartner_ != 0) {
    const bool matches = buffer_[readOffset_] == static_cast<char>(pendingPartner_);
    pendingPartner_ = 0;
    if (matches) {
      Consume(1);
      if (dataLength_ == 0) {
        Compact();
        return 0;
      }
    }
  }
  const char* start = buffer_ + readOffset_;
  const uint32_t span = LineSpan();
  uint32_t i = 0;
  while (i < span && start[i] != kCr && start[i] != kLf) ++i;
  if (i == span) {
    Compact();
    return 0;
  }
  *data = start;
  *length = i;
  const char end = start[i];
  const char partner = end == kCr ? kLf : kCr;
  // The line is handed out at once instead of waiting for a partner that may never come.
  if (i + 1 == dataLength_) {
    Consume(i + 1);
    pendingPartner_ = static_cast<unsigned char>(partner);
    return 1;
  }
  // "a\r\nb" consumes 3 bytes. "a\n\nb" consumes 2, since LF is no partner of LF, and the next
  // call returns an empty line.
  Consume(start[i + 1] == partner ? i + 2 : i + 1);
  pendingPartner_ = 0;
  return 1;
}

}  // namespace velquor
