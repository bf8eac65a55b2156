// DataStream: the interface of the streams engines read from and write to
// (host streams, memory, a window onto another stream). Hosts may hand the
// library objects of their own that implement it, so the order of the virtual
// operations is fixed: the two destructors, Read, Write, Close, GetLength,
// Seek, then the four capability queries.
#pragma once

#include <cstdint>

namespace velquor {

class DataStream {
 public:
  virtual ~DataStream();
  // Bytes read, 0 at the end, negative when the read failed.
  virtual int Read(void* buffer, int count) = 0;
  // Bytes written, negative when the write failed.
  virtual int Write(const void* buffer, int count) = 0;
  // 0, or the stream's own failure code.
  virtual int Close() { return 0; }
  // The length in bytes; negative when it cannot be had (a failure, or a
  // stream that does not know it).
  virtual int64_t GetLength() = 0;
  // The new position, or -1 when the stream cannot be positioned there.
  virtual int64_t Seek(int64_t offset, int whence) = 0;
  virtual bool IsNonBlocking() { return false; }
  virtual bool CanRead() { return true; }
  virtual bool CanWrite() { return true; }
  virtual bool CanSeek() { return true; }
};

}  // namespace velquor
