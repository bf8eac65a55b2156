// NetworkOrderPduBuffer: PDU building and reading in network byte order.
#include "foundation/io/network_order_pdu_buffer.h"

#include <cstring>

#include "foundation/io/wire_buffer.h"

namespace velquor {

// Builds a PDU by appending to the inherited byte string, and reads a loaded one through a cursor.
// The composite writers are built on WriteInt and WriteBytes and stop at the first error code.
// LoadPdu fills the string and sets the recorded length that bounds ReadBytes; the writers here
// leave that length alone, so ReadBytes finds nothing in a PDU built only with them.
void NetworkOrderPduBuffer::Clear() {
  ByteString::Clear();
  pduLength_ = 0;
  cursor_ = 0;
}

int NetworkOrderPduBuffer::AppendIntBytes(ByteString& out, int32_t value, int width) {
  if (width < 1) return kOk;
  const int start = out.Length();
  if (out.SetLengthZeroFill(start + width) != kOk) return kOutOfMemory;
  unsigned char* p = reinterpret_cast<unsigned char*>(out.MutableData()) + start;
  const uint32_t v = static_cast<uint32_t>(value);
  const int low = width < 4 ? width : 4;
  // Fills from the last byte backwards, at most four bytes. Width 6 with value 0x01020304 gives 00
  // 00 01 02 03 04; the leading zeros come from the zero fill, so a negative value is not
  // sign-extended.
  for (int i = 0; i < low; ++i) p[width - 1 - i] = static_cast<unsigned char>(v >> (8 * i));
  return kOk;
}

int NetworkOrderPduBuffer::WriteInt(int32_t value, int width) {
  if (width > 100) {
    lastError_ = "Error in WriteInt: Attempt to overflow buffer.";
    return kPduBufferError;
  }
  return AppendIntBytes(*this, value, width);
}

int NetworkOrderPduBuffer::WriteBytes(const void* bytes, int offset, int count) {
  if (bytes == nullptr || count < 1) return kOk;
  return AppendBytes(static_cast<const unsigned char*>(bytes) + offset, count);
}

int NetworkOrderPduBuffer::WriteTlv(int tag, const void* bytes, int count) {
  // Tag 5 with a three-byte value becomes 00 05 00 03 and then the value.
  int rc = WriteInt(tag, 2);
  if (rc == kOk) rc = WriteInt(count, 2);
  if (rc == kOk) rc = WriteBytes(bytes, 0, count);
  return rc;
}

int NetworkOrderPduBuffer::WriteLengthPrefixed(const void* bytes, int count) {
  int rc = WriteInt(count, 1);
  return rc != kOk ? rc : WriteBytes(bytes, 0, count);
}

int NetworkOrderPduBuffer::WriteCString(const void* bytes, int count) {
  int rc = WriteBytes(bytes, 0, count);
  return rc != kOk ? rc : AppendNul();
}

int NetworkOrderPduBuffer::AppendNul() { return AppendChar('\0'); }

int NetworkOrderPduBuffer::LoadPdu(const void* bytes, int count) {
  // Emptied before the check, so a rejected PDU leaves no bytes of the previous one behind.
  Clear();
  if (bytes == nullptr || count < 16) {
    lastError_ = "pdu is of invalid length. Header missing.";
    return kPduBufferError;
  }
  if (Assign(static_cast<const unsigned char*>(bytes) + 16, count - 16) != kOk) return kOutOfMemory;
  pduLength_ = count - 16;
  return kOk;
}

int NetworkOrderPduBuffer::ReadCString(ByteString& out) {
  out.Clear();
  const int end = Length();
  if (cursor_ >= end) return kOk;
  const char* start = Data() + cursor_;
  const void* nul = std::memchr(start, 0, static_cast<size_t>(end - cursor_));
  if (nul == nullptr) return kReadPastEnd;
  const int n = static_cast<int>(static_cast<const char*>(nul) - start);
  if (out.Assign(start, n) != kOk) return kOutOfMemory;
  // The extra 1 steps over the NUL, which is not copied to out: reading "ab" at cursor 0 leaves
  // the cursor at 3.
  cursor_ += n + 1;
  return kOk;
}

int NetworkOrderPduBuffer::ReadBytes(ByteString& out, int count) {
  out.Clear();
  const int end = pduLength_ < Length() ? pduLength_ : Length();
  int remaining = end - cursor_;
  if (count < 1 || remaining < 1) return kOk;
  const int n = count < remaining ? count : remaining;
  if (out.Assign(Data() + cursor_, n) != kOk) return kOutOfMemory;
  cursor_ += n;
  return kOk;
}

}  // namespace velquor
