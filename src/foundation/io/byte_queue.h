// ByteQueue: the fixed-capacity receive buffer of the connection layer. The
// socket code asks for free room, receives into it directly and commits what
// arrived; the buffered bytes then come out as they are or line by line, split
// at a delimiter or, in CR/LF line mode, at any of CR, LF, CR LF and LF CR.
// The capacity is the longest line: a line end is only looked for within the
// first Capacity() bytes. The buffer itself may be larger (GrowRoom), so that
// one receive can take more than a line's worth; it never grows by itself:
// data that does not fit is refused. Room is made by moving the buffered
// bytes to the front (compaction). Pointers handed out point into the queue's
// buffer and stay valid until the next call that changes the queue. The
// buffer is made when bytes first come (Append, GetWriteSpace) and can be
// given back while the queue is empty (ReleaseStorage), so that an idle
// connection holds none.
#pragma once

#include <cstdint>

namespace velquor {

class ByteQueue {
 public:
  ByteQueue() = default;
  ByteQueue(const ByteQueue&) = delete;
  ByteQueue& operator=(const ByteQueue&) = delete;
  ~ByteQueue() { Dispose(); }

  // Frees the buffer and the delimiter and zeroes every field. Returns 1.
  int Reset();
  int Dispose();

  // Gives the queue capacity n (emptying it); its buffer is made when bytes
  // first come. With the current capacity only empties it. Returns 1.
  int Allocate(uint32_t capacity);

  // Enlarges the buffer to room bytes (never below the capacity), keeping
  // what it holds; the capacity stays. A smaller room changes nothing; a
  // queue whose buffer is not made yet only notes the room. Returns 1, or 0
  // when the block cannot be allocated or the queue was never given a
  // capacity (the queue is then unchanged).
  int GrowRoom(uint32_t room);

  // Frees the buffer when nothing is buffered (capacity, room and the line
  // settings stay; the next bytes make it again), so that an idle connection
  // holds none. Returns 1 when a buffer was freed.
  int ReleaseStorage();
  // Whether the queue holds a buffer now.
  bool HasStorage() const { return buffer_ != nullptr; }

  // Sets the line delimiter (length 0: none). Returns 1, or 0 when the copy
  // cannot be allocated (the queue then has no delimiter).
  int SetDelimiter(const char* bytes, uint32_t length);

  // On: delimiter CR LF and CR/LF line mode. Off: neither. Both clear a
  // pending line-end partner.
  void SetLineMode(bool on);

  // Copies count bytes in behind the buffered data. Returns 1, or 0 (nothing
  // copied) when the free room is below count or the buffer cannot be made.
  int Append(const void* bytes, uint32_t count);

  // Hands out the room behind the buffered data. *size holds the wanted size
  // on entry and the room handed out on return. Returns 1 when the wanted size
  // fits, else 0 (the whole free room, possibly 0, is still handed out; none
  // when the buffer cannot be made).
  int GetWriteSpace(char** space, uint32_t* size);

  // Adds count bytes written into the write space. Returns 1, or 0 when count
  // exceeds the room behind the data.
  int CommitWrite(uint32_t count);

  // Hands out and consumes the first min(*length, buffered) bytes (all of them
  // for *length 0). Returns 1 when bytes remain buffered, else 0.
  int ReadAvailable(const char** data, uint32_t* length);

  // Hands out the next line without its end. Returns 1 when a complete line
  // was handed out, 0 when none is buffered yet (see the .cpp for the modes).
  int ReadLine(const char** data, uint32_t* length);

  uint32_t Capacity() const { return capacity_; }
  uint32_t BufferedLength() const { return dataLength_; }
  uint32_t ReadOffset() const { return readOffset_; }
  // The size of the buffer: the capacity, or more after GrowRoom.
  uint32_t Room() const { return room_; }
  uint32_t FreeRoom() const { return room_ - dataLength_; }
  bool LineMode() const { return lineMode_ != 0; }
  bool HasDelimiter() const { return delimiter_ != nullptr; }
  // The delimiter's bytes (null when none is set) and their count.
  const char* Delimiter(uint32_t* length) const {
    if (length != nullptr) *length = delimiterLength_;
    return delimiter_;
  }
  // CR or LF while the second byte of a split line-end pair is still expected.
  unsigned char PendingPartner() const { return pendingPartner_; }

 private:
  uint32_t TailRoom() const { return room_ - readOffset_ - dataLength_; }
  // The bytes a line end is looked for in.
  uint32_t LineSpan() const { return dataLength_ < capacity_ ? dataLength_ : capacity_; }
  void Compact();
  // Makes the buffer of room_ bytes when there is none. False when it cannot
  // be allocated or room_ is 0.
  bool EnsureStorage();
  void Consume(uint32_t count);
  int ReadCrLfLine(const char** data, uint32_t* length);

  char* buffer_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t room_ = 0;
  uint32_t readOffset_ = 0;
  uint32_t dataLength_ = 0;
  char* delimiter_ = nullptr;
  uint32_t delimiterLength_ = 0;
  unsigned char lineMode_ = 0;
  unsigned char pendingPartner_ = 0;
};

}  // namespace velquor
