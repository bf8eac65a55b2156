// The length-prefixed fields of the TLS handshake codecs: a cursor over
// peer bytes, and byte runs behind a 1-, 2- or 3-byte big-endian length.
#pragma once

#include <cstdint>

#include "foundation/io/wire_buffer.h"
#include "foundation/strings/inline_string.h"

namespace velquor::tls_wire {

// A cursor over length bytes at data + offset; null data or a negative
// offset or length reads nothing.
inline void Attach(WireBuffer& in, const char* data, int offset, int length) {
  if (data == nullptr || offset < 0 || length < 0) length = 0, offset = 0;
  in.AttachBytes(data == nullptr ? "" : data, offset, length);
}
inline void Attach(WireBuffer& in, const ByteString& data) { in.AttachBytes(data.Data(), 0, data.Length()); }

// A width-byte length n, then exactly n bytes into out. -1 (width 1) or
// 1080 when the length is missing, 1080 when fewer than n bytes follow it;
// the cursor stays where it was when the read fails.
inline int ReadPrefixed(WireBuffer& in, int width, ByteString& out) {
  const int at = in.Cursor();
  const int n = width == 1   ? (in.Remaining() > 0 ? in.Bytes()[at] : -1)
                : width == 2 ? in.PeekUInt16At(at)
                             : in.PeekUInt24At(at);
  if (n < 0) return width == 1 ? -1 : kReadPastEnd;
  if (in.CheckRemaining(width + n) != 0) return kReadPastEnd;
  in.Skip(width);
  return in.ReadExact(n, out);
}

// The length in width bytes (a 1-byte length keeps its low 8 bits), then
// the bytes.
inline int PutPrefixed(WireBuffer& out, int width, const char* bytes, int length) {
  const auto n = static_cast<uint32_t>(length);
  const int rc = width == 1 ? out.PutByte(length & 0xFF) : width == 2 ? out.PutUInt16(n) : out.PutUInt24(n);
  return rc != 0 || length <= 0 ? rc : out.PutBytes(bytes, 0, length);
}
inline int PutPrefixed(WireBuffer& out, int width, const ByteString& bytes) {
  return PutPrefixed(out, width, bytes.Data(), bytes.Length());
}

}  // namespace velquor::tls_wire
