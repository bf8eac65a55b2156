// NtlmMessageBuffer: little-endian writes and bounded reads of NTLM messages.
#include "net/auth/ntlm_message_buffer.h"

#include <cstring>

namespace velquor {

namespace {
constexpr const char* kOverflowText = "Error in WriteInt: Attempt to overflow buffer.";
}  // namespace

void NtlmMessageBuffer::EncodeLittleEndian(uint32_t value, int width, uint8_t* out) {
  std::memset(out, 0, static_cast<size_t>(width));
  if (width == 8) return;  // zero placeholder
  const int low = width < 4 ? width : 4;
  for (int i = 0; i < low; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

int NtlmMessageBuffer::WriteInt(uint32_t value, int width) { return WriteIntAt(-1, value, width); }

int NtlmMessageBuffer::WriteIntAt(int position, uint32_t value, int width) {
  if (width > 100) {
    lastError_ = kOverflowText;
    return kPduBufferError;
  }
  if (width < 1) return kOk;
  uint8_t bytes[100];
  EncodeLittleEndian(value, width, bytes);
  return WriteBytesAt(position, bytes, 0, width);
}

int NtlmMessageBuffer::WriteBytesAt(int position, const void* data, int offset, int length) {
  if (length < 1 || data == nullptr) return kOk;
  if (position == -1) return WriteBytes(data, offset, length);
  if (position < 0 || static_cast<int64_t>(position) + length > Length()) return kPduBufferError;
  std::memcpy(MutableData() + position, static_cast<const uint8_t*>(data) + offset, static_cast<size_t>(length));
  return kOk;
}

int NtlmMessageBuffer::WriteInt64(uint64_t value) {
  uint8_t bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  return WriteBytes(bytes, 0, 8);
}

int NtlmMessageBuffer::Load(const void* data, int length) {
  Clear();
  if (data == nullptr || length < 1) return kOk;
  if (Assign(data, length) != kOk) return kOutOfMemory;
  pduLength_ = length;
  return kOk;
}

uint32_t NtlmMessageBuffer::ReadInt(int width) {
  uint32_t value = 0;
  for (int i = 0; i < width && i < 4; ++i) {
    const int64_t at = static_cast<int64_t>(cursor_) + i;
    if (at < pduLength_) value |= static_cast<uint32_t>(Bytes()[at]) << (8 * i);
  }
  cursor_ += width;
  return value;
}

void NtlmMessageBuffer::ReadFixed8(uint8_t out[8]) {
  for (int i = 0; i < 8; ++i) {
    const int64_t at = static_cast<int64_t>(cursor_) + i;
    out[i] = at < pduLength_ ? Bytes()[at] : 0;
  }
  cursor_ += 8;
}

int NtlmMessageBuffer::CopyField(uint32_t offset, uint32_t length, ByteString& out) const {
  out.Clear();
  const int64_t end = pduLength_;
  if (length == 0 || offset >= end) return kOk;
  const int64_t available = end - offset;
  const int64_t n = length < available ? length : available;
  return out.Assign(Data() + offset, static_cast<int>(n)) != kOk ? kOutOfMemory : kOk;
}

}  // namespace velquor
