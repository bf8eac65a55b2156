// NtlmMessageBuffer: the byte level of NTLM messages. Every NTLM integer is
// little-endian; the buffer writes them at the end or over bytes already
// written, and reads a received message through a cursor that never leaves
// the loaded bytes (bytes at or past the end read as zero).
#pragma once

#include <cstdint>

#include "foundation/io/network_order_pdu_buffer.h"

namespace velquor {

class NtlmMessageBuffer : public NetworkOrderPduBuffer {
 public:
  NtlmMessageBuffer() = default;

  // Appends value as width bytes, least significant first (widths 1 to 4;
  // width 8 appends eight zero bytes). 0, 200, or 508 with the overflow text
  // for a width above 100.
  int WriteInt(uint32_t value, int width);
  // The same conversion written over the contents at position (-1 appends).
  int WriteIntAt(int position, uint32_t value, int width);
  // position -1 appends; otherwise copies over the contents, 508 (no text)
  // when the range leaves them. A length below 1 does nothing.
  int WriteBytesAt(int position, const void* data, int offset, int length);
  int WriteInt64(uint64_t value);

  // Empties the buffer and takes the bytes as a received message; cursor 0.
  // 0 or 200.
  int Load(const void* data, int length);
  // The width bytes at the cursor, little-endian; bytes past the end are 0.
  // The cursor always advances by width.
  uint32_t ReadInt(int width);
  // The 8 bytes at the cursor (zero past the end) into out[8]; advances by 8.
  void ReadFixed8(uint8_t out[8]);
  // The bytes of a field that the message points to, as far as they lie
  // within the loaded bytes; out is replaced. 0 or 200.
  int CopyField(uint32_t offset, uint32_t length, ByteString& out) const;
  void SetCursor(int position) { cursor_ = position < 0 ? 0 : position; }
  // Loaded bytes (the limit of every read).
  int End() const { return pduLength_; }

 private:
  static void EncodeLittleEndian(uint32_t value, int width, uint8_t* out);
};

}  // namespace velquor
