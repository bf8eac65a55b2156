// WireBuffer: big-endian writes and bounds-checked cursor reads.
#include "foundation/io/wire_buffer.h"

#include <climits>
#include <cstring>

namespace velquor {

// Keeps wire data either in an owned block or as a view of the caller's bytes, with one cursor for
// both. Writers first call EnsureStorage, which turns a view into an owned copy; readers call
// EnsureReadable, which leaves a view in place. While a view is set it hides the block, so Length
// and Bytes answer from the view. The fixed-width calls funnel into PutBigEndian, PatchBigEndian
// and ReadBigEndian, and the prefixed forms combine those with the byte calls.
WireBuffer::WireBuffer(const ByteString& bytes) {
  if (EnsureStorage() == kOk) block_->Data().CopyFrom(bytes);
}

WireBuffer::~WireBuffer() {
  if (block_ != nullptr) block_->Release();
}

void WireBuffer::Release() {
  if (block_ != nullptr) block_->Release();
  // Cleared so that the destructor does not drop the same reference again; a later write creates a
  // new block.
  block_ = nullptr;
  attached_ = nullptr;
  attachedLength_ = 0;
  cursor_ = 0;
}

int WireBuffer::EnsureStorage() {
  if (block_ == nullptr) {
    block_ = SharedByteBuffer::Create();
    if (block_ == nullptr) return kOutOfMemory;
    // With a view set the cursor is kept, because it is the read position in the bytes about to be
    // copied.
    if (attached_ == nullptr) cursor_ = 0;
  }
  if (attached_ != nullptr) {
    if (block_->Data().Assign(attached_, attachedLength_) != kOk) return kOutOfMemory;
    // The view is dropped only after the copy succeeded, so when memory runs out the attached
    // bytes stay readable.
    attached_ = nullptr;
    attachedLength_ = 0;
  }
  return kOk;
}

int WireBuffer::PutBigEndian(uint64_t value, int width) {
  if (EnsureStorage() != kOk) return kOutOfMemory;
  unsigned char bytes[8];
  // The highest byte goes first: 0x0102 with width 3 gives 00 01 02. The local array limits width
  // to 8.
  for (int i = 0; i < width; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * (width - 1 - i)));
  if (block_->Data().AppendBytes(bytes, width) != kOk) return kOutOfMemory;
  // Bytes are appended at the end whatever the cursor is; on a fresh buffer the two move together,
  // so nothing remains to be read after a write.
  cursor_ += width;
  return kOk;
}

int WireBuffer::PutByte(int value) { return PutBigEndian(static_cast<uint8_t>(value), 1); }
int WireBuffer::PutUInt16(uint32_t value) { return PutBigEndian(value, 2); }
int WireBuffer::PutUInt24(uint32_t value) { return PutBigEndian(value, 3); }
int WireBuffer::PutUInt32(uint32_t value) { return PutBigEndian(value, 4); }
int WireBuffer::PutUInt64(uint64_t value) { return PutBigEndian(value, 8); }

int WireBuffer::PutBytes(const void* bytes, int offset, int count) {
  if (EnsureStorage() != kOk) return kOutOfMemory;
  if (bytes == nullptr || count < 1) return kOk;
  if (block_->Data().AppendBytes(static_cast<const unsigned char*>(bytes) + offset, count) != kOk) return kOutOfMemory;
  cursor_ += count;
  return kOk;
}

int WireBuffer::PutUInt32Prefixed(const void* bytes, int count) {
  int rc = PutUInt32(static_cast<uint32_t>(count));
  return rc != kOk ? rc : PutBytes(bytes, 0, count);
}

int WireBuffer::PutBitLengthPrefixed(const void* bytes, int count) {
  // The prefix counts bits: three bytes are announced as 24, which ReadBitLengthPrefixed turns
  // back into 3.
  int rc = PutUInt32(static_cast<uint32_t>(count) * 8u);
  return rc != kOk ? rc : PutBytes(bytes, 0, count);
}

int WireBuffer::WriteAt(const void* bytes, int position, int count) {
  // Runs before the copy below so that a patch changes the buffer's own block and not the caller's
  // attached bytes.
  if (EnsureStorage() != kOk) return kOutOfMemory;
  if (bytes == nullptr || count < 1) return kOk;
  if (position < 0) return kArrayIndexOutOfRange;
  const int64_t end = static_cast<int64_t>(position) + count;
  if (end > INT_MAX) return kOutOfMemory;
  ByteString& data = block_->Data();
  // A write past the end leaves zeros in the gap: with length 4, two bytes at position 6 make
  // length 8, and bytes 4 and 5 are 0.
  if (end > data.Length() && data.SetLengthZeroFill(static_cast<int>(end)) != kOk) return kOutOfMemory;
  std::memcpy(data.MutableData() + position, bytes, static_cast<size_t>(count));
  return kOk;
}

int WireBuffer::PatchBigEndian(int position, uint32_t value, int width) {
  unsigned char bytes[4];
  for (int i = 0; i < width; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * (width - 1 - i)));
  return WriteAt(bytes, position, width);
}

int WireBuffer::PatchUInt16(int position, uint32_t value) { return PatchBigEndian(position, value, 2); }
int WireBuffer::PatchUInt24(int position, uint32_t value) { return PatchBigEndian(position, value, 3); }
int WireBuffer::PatchUInt32(int position, uint32_t value) { return PatchBigEndian(position, value, 4); }

int WireBuffer::AttachBytes(const void* bytes, int offset, int count) {
  // An empty attachment points at kNoBytes rather than null, since a null view would make Length
  // and Bytes fall back to the old block.
  attached_ = bytes == nullptr || count < 1 ? kNoBytes : static_cast<const unsigned char*>(bytes) + offset;
  attachedLength_ = bytes == nullptr || count < 1 ? 0 : count;
  cursor_ = 0;
  return kOk;
}

int WireBuffer::AssignBytes(const void* bytes, int offset, int count) {
  // Detached first; otherwise EnsureStorage would copy the old view into the block just to have it
  // replaced.
  attached_ = nullptr;
  attachedLength_ = 0;
  if (block_ == nullptr && (bytes == nullptr || count < 1)) {
    // Empty: no block is needed to hold nothing.
    cursor_ = 0;
    return kOk;
  }
  if (EnsureStorage() != kOk) return kOutOfMemory;
  int rc = (bytes == nullptr || count < 1)
               ? block_->Data().Clear()
               : block_->Data().Assign(static_cast<const unsigned char*>(bytes) + offset, count);
  if (rc != kOk) return rc;
  cursor_ = 0;
  return kOk;
}

int WireBuffer::CopyFrom(const WireBuffer& other) {
  // Without this test, copying a buffer onto itself would drop its own view before the bytes were
  // read.
  if (&other == this) return kOk;
  attached_ = nullptr;
  attachedLength_ = 0;
  if (EnsureStorage() != kOk) return kOutOfMemory;
  // Bytes() also covers a view in other, so this buffer gets its own copy and does not depend on
  // the memory other is attached to.
  int rc = block_->Data().Assign(other.Bytes(), other.Length());
  if (rc != kOk) return rc;
  cursor_ = other.cursor_;
  return kOk;
}

int WireBuffer::ReadBigEndian(int width, int& out) {
  if (EnsureReadable() != kOk) return kOutOfMemory;
  if (Remaining() < width) return kReadPastEnd;
  const unsigned char* p = Bytes() + cursor_;
  uint32_t value = 0;
  for (int i = 0; i < width; ++i) value = (value << 8) | p[i];
  // A four-byte value of 2^31 or more comes out negative; callers that treat it as a length must
  // test for that or cast it back to unsigned.
  out = static_cast<int>(value);
  cursor_ += width;
  return kOk;
}

int WireBuffer::ReadUInt16(int& out) { return ReadBigEndian(2, out); }
int WireBuffer::ReadUInt24(int& out) { return ReadBigEndian(3, out); }
int WireBuffer::ReadUInt32(int& out) { return ReadBigEndian(4, out); }

int WireBuffer::ReadBytes(int count, ByteString& out) {
  if (EnsureReadable() != kOk) return kOutOfMemory;
  // Returns with out untouched, whereas running out of data below empties it.
  if (count < 1) return kOk;
  if (Remaining() < 1) {
    out.Clear();
    return 1;
  }
  const int n = count < Remaining() ? count : Remaining();
  if (out.Assign(Bytes() + cursor_, n) != kOk) return kOutOfMemory;
  cursor_ += n;
  return kOk;
}

int WireBuffer::ReadExact(int count, ByteString& out) {
  if (EnsureReadable() != kOk) return kOutOfMemory;
  // Checked before out is assigned, so a refused count changes neither out nor the cursor.
  if (CheckRemaining(count) != kOk) return kReadPastEnd;
  if (out.Assign(Bytes() + cursor_, count) != kOk) return kOutOfMemory;
  cursor_ += count;
  return kOk;
}

int WireBuffer::ReadBytes(void* destination, int offset, int count) {
  if (EnsureReadable() != kOk) return kOutOfMemory;
  if (destination == nullptr || count < 1) return kOk;
  const int n = count < Remaining() ? count : Remaining();
  if (n > 0) std::memcpy(static_cast<unsigned char*>(destination) + offset, Bytes() + cursor_, static_cast<size_t>(n));
  // A short copy still returns 0; the distance the cursor moved tells how many bytes arrived.
  cursor_ += n;
  return kOk;
}

int WireBuffer::ReadUInt32Prefixed(ByteString& out) {
  out.Clear();
  // ReadUInt32 moves the cursor past the prefix, so the start is kept for the failures below. A
  // prefix of 5 with 3 bytes behind it moves the cursor from 0 to 4 and back to 0.
  const int start = cursor_;
  int n;
  int rc = ReadUInt32(n);
  if (rc != kOk) return rc;
  if (n < 0 || n > Remaining()) {
    cursor_ = start;
    return -1;
  }
  if (out.Assign(Bytes() + cursor_, n) != kOk) {
    cursor_ = start;
    return kOutOfMemory;
  }
  cursor_ += n;
  return kOk;
}

int WireBuffer::ReadBitLengthPrefixed(ByteString& out) {
  out.Clear();
  const int start = cursor_;
  int bits;
  int rc = ReadUInt32(bits);
  if (rc != kOk) return rc;
  // Computed in 64 bits: a bit count near 2^32 must not wrap to a small size.
  const int64_t n = (static_cast<int64_t>(static_cast<uint32_t>(bits)) + 7) / 8;
  // Partial bytes round up: 17 bits need (17 + 7) / 8 = 3 bytes. The caller gets the bytes but not
  // the exact bit count.
  if (n > Remaining()) {
    cursor_ = start;
    return kReadPastEnd;
  }
  if (out.Assign(Bytes() + cursor_, static_cast<int>(n)) != kOk) {
    cursor_ = start;
    return kOutOfMemory;
  }
  cursor_ += static_cast<int>(n);
  return kOk;
}

int WireBuffer::Skip(int count) {
  if (CheckRemaining(count) != kOk) return kReadPastEnd;
  cursor_ += count;
  return kOk;
}

int WireBuffer::CheckRemaining(int count) const {
  // Compares with what remains instead of adding count to the cursor, so a huge count cannot
  // overflow; refusing negative counts keeps Skip from moving backwards.
  return count < 0 || Remaining() < count ? kReadPastEnd : kOk;
}

int WireBuffer::PeekUInt16At(int position) const {
  // Widened so that a position near INT_MAX does not overflow. With length 10, position 8 is the
  // last one accepted.
  if (position < 0 || static_cast<int64_t>(position) + 2 > Length()) return -1;
  const unsigned char* p = Bytes() + position;
  return (p[0] << 8) | p[1];
}

int WireBuffer::PeekUInt24At(int position) const {
  if (position < 0 || static_cast<int64_t>(position) + 3 > Length()) return -1;
  const unsigned char* p = Bytes() + position;
  // Three bytes give at most 0xFFFFFF, so a real value is never mistaken for the -1 above.
  return (p[0] << 16) | (p[1] << 8) | p[2];
}

}  // namespace velquor
