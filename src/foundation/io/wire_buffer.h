// WireBuffer: a growable byte buffer for binary wire formats. Writes append
// big-endian integers and bytes at the end and advance the cursor; reads take
// bytes at the cursor, bounds-checked, and advance it; patches write at an
// absolute position and leave the cursor alone. A read never touches a byte
// outside the data. AttachBytes reads the caller's bytes where they lie,
// without a copy; the first write then copies them into its own block.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"
#include "foundation/io/shared_byte_buffer.h"

namespace velquor {

// A binary read needs more bytes than remain.
constexpr int kReadPastEnd = 1080;

class WireBuffer {
 public:
  WireBuffer() = default;
  // A new block holding a copy of the bytes, cursor 0 (empty when memory runs out).
  explicit WireBuffer(const ByteString& bytes);
  WireBuffer(const WireBuffer&) = delete;
  WireBuffer& operator=(const WireBuffer&) = delete;
  ~WireBuffer();

  // Writers: 0 or 200 (432 for a negative patch position).
  int PutByte(int value);
  int PutUInt16(uint32_t value);
  int PutUInt24(uint32_t value);
  int PutUInt32(uint32_t value);
  int PutUInt64(uint64_t value);
  int PutBytes(const void* bytes, int offset, int count);
  int PutUInt32Prefixed(const void* bytes, int count);
  int PutBitLengthPrefixed(const void* bytes, int count);
  int PatchUInt16(int position, uint32_t value);
  int PatchUInt24(int position, uint32_t value);
  int PatchUInt32(int position, uint32_t value);
  int WriteAt(const void* bytes, int position, int count);
  int AssignBytes(const void* bytes, int offset, int count);
  // Reads bytes[offset, offset + count) in place from now on, cursor 0: for a
  // block that is only read, so that it is not copied. The bytes must stay as
  // they are until the buffer is written to, reassigned or destroyed. 0.
  int AttachBytes(const void* bytes, int offset, int count);
  int CopyFrom(const WireBuffer& other);
  // Empty, with its storage given back (the shared block released).
  void Release();

  // Readers.
  // The byte at the cursor as 0..255 (cursor + 1), or -1 at the end.
  int ReadByte() { return cursor_ < Length() ? Bytes()[cursor_++] : -1; }
  // 0 and the byte at the cursor, or -1 at the end.
  int ReadByte(int& out) {
    const int value = ReadByte();
    if (value < 0) return -1;
    out = value;
    return kOk;
  }
  // 0 and the value, or 1080 with the cursor unchanged.
  int ReadUInt16(int& out);
  int ReadUInt24(int& out);
  int ReadUInt32(int& out);
  // Replaces out by count bytes (fewer when fewer remain). 1 when no byte
  // remains at the cursor, 0 otherwise (also for a count below 1), 200.
  int ReadBytes(int count, ByteString& out);
  // The strict form for counts that came from a peer: replaces out by
  // exactly count bytes (empty for 0). 1080, with the cursor and out
  // unchanged, when fewer remain or count is negative; 200.
  int ReadExact(int count, ByteString& out);
  // Copies up to count bytes (as many as remain) to destination + offset. 0.
  int ReadBytes(void* destination, int offset, int count);
  // A 4-byte length n, then n bytes. 1080 when the length is missing, -1 when
  // n is negative or more than remain; the cursor is unchanged on failure.
  int ReadUInt32Prefixed(ByteString& out);
  // A 4-byte bit count b, then (b + 7) / 8 bytes. 1080 when any is missing;
  // the cursor is unchanged on failure.
  int ReadBitLengthPrefixed(ByteString& out);
  // Moves the cursor past count bytes: 0, or 1080 with the cursor unchanged
  // when fewer remain (also for a negative count).
  int Skip(int count);
  // 0 when at least count bytes remain, else 1080 (also for a negative count).
  int CheckRemaining(int count) const;
  // The big-endian value at the position, or -1 when it is not wholly inside.
  int PeekUInt16At(int position) const;
  int PeekUInt24At(int position) const;

  int Cursor() const { return cursor_; }
  int Length() const {
    return attached_ != nullptr ? attachedLength_ : block_ == nullptr ? 0 : block_->Data().Length();
  }
  int Remaining() const { return Length() - cursor_; }
  // The data (never null).
  const unsigned char* Bytes() const {
    return attached_ != nullptr ? attached_ : block_ == nullptr ? kNoBytes : block_->Data().Bytes();
  }

 private:
  static constexpr unsigned char kNoBytes[1] = {0};

  // A block of its own for writing, holding the attached bytes if any. 0 or 200.
  int EnsureStorage();
  // What reads need: nothing more for attached bytes. 0 or 200.
  int EnsureReadable() { return attached_ != nullptr ? kOk : EnsureStorage(); }
  int PutBigEndian(uint64_t value, int width);
  int PatchBigEndian(int position, uint32_t value, int width);
  int ReadBigEndian(int width, int& out);

  int32_t cursor_ = 0;
  SharedByteBuffer* block_ = nullptr;
  const unsigned char* attached_ = nullptr;
  int32_t attachedLength_ = 0;
};

}  // namespace velquor
