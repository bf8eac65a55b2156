// NetworkOrderPduBuffer: a PDU under construction or received, kept as the
// bytes themselves: big-endian integers of a chosen width, two-byte TLVs,
// NUL-terminated strings, and loading of a received PDU behind its 16-byte
// header.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

// PDU buffer error; the text is in ErrorText().
constexpr int kPduBufferError = 508;

class NetworkOrderPduBuffer : public ByteString {
 public:
  NetworkOrderPduBuffer() = default;

  // Empties the bytes; length and cursor 0.
  void Clear();

  // Appends value as width bytes, most significant first; bytes above the
  // 32-bit value are 0. A width below 1 appends nothing. 0, 200, or 508 for a
  // width above 100.
  int WriteInt(int32_t value, int width);
  static int AppendIntBytes(ByteString& out, int32_t value, int width);
  int WriteBytes(const void* bytes, int offset, int count);
  int WriteTlv(int tag, const void* bytes, int count);
  int WriteLengthPrefixed(const void* bytes, int count);
  int WriteCString(const void* bytes, int count);
  int AppendNul();

  // Keeps the bytes behind the 16-byte PDU header and records their number.
  // 508 when count is below 16.
  int LoadPdu(const void* bytes, int count);

  // Takes the bytes from the cursor up to the next 00 byte and moves past it.
  // At the end of the data out stays empty and the cursor stays (0). With no
  // 00 byte before the end, out stays empty, the cursor stays and 1080 is
  // returned.
  int ReadCString(ByteString& out);
  // Takes count bytes at the cursor, or as many as remain before the recorded
  // length. 0 or 200.
  int ReadBytes(ByteString& out, int count);

  int PduLength() const { return pduLength_; }
  int Cursor() const { return cursor_; }
  // The text of the last 508, or "".
  const char* ErrorText() const { return lastError_; }

 protected:
  // Byte orders of other protocols (NTLM's little-endian fields) read and
  // write through these in subclasses.
  int32_t pduLength_ = 0;
  int32_t cursor_ = 0;
  const char* lastError_ = "";
};

}  // namespace velquor
