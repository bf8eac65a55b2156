// MemoryStream: a stream over bytes kept in memory.
#pragma once

#include <cstdint>

#include "foundation/io/data_stream.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

class MemoryStream : public DataStream {
 public:
  // Copies min(count, length - position) bytes and advances; 0 at the end.
  int Read(void* buffer, int count) override;
  // Overwrites from the position and appends the rest; the count, or -1 when
  // memory runs out.
  int Write(const void* buffer, int count) override;
  int64_t GetLength() override { return data_.Length(); }
  // whence 0: offset; 1: position + offset; 2: length - offset (counted back
  // from the end); another whence: the current position. A result outside
  // 0..length keeps the position and gives -1.
  int64_t Seek(int64_t offset, int whence) override;

  ByteString& Data() { return data_; }
  const ByteString& Data() const { return data_; }
  int Position() const { return position_; }

 private:
  ByteString data_;
  int32_t position_ = 0;
};

}  // namespace velquor
