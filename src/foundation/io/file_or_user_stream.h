// FileOrUserStream: the input or output target of an engine, either a file or
// a stream of the host, used alike. Neither is owned; the file wins when both
// are set. Results are the file codes of file_handle.h.
#pragma once

#include <cstdint>

#include "foundation/io/data_stream.h"
#include "foundation/io/file_handle.h"

namespace velquor {

class FileOrUserStream {
 public:
  void SetFile(FileHandle* file) { file_ = file; }
  // closeUserStream: close the stream when the target is closed.
  void SetUserStream(DataStream* stream, bool closeUserStream) {
    userStream_ = stream;
    closeUserStream_ = closeUserStream ? 1 : 0;
  }
  bool HasTarget() const { return file_ != nullptr || userStream_ != nullptr; }
  FileHandle* File() const { return file_; }
  DataStream* UserStream() const { return userStream_; }

  // Reads exactly count bytes. 0; 5 without a target; 6 when the stream
  // reports a failure; 10 when it ends first. 6 and 10 close the target.
  int ReadExact(void* buffer, int count);
  // One read of up to count bytes; got = 0 at the end. 0, 5, or 6 on failure.
  int ReadSome(void* buffer, int count, int& got);
  // Writes all bytes. 0, 5, or 7 when the target fails or stops taking bytes.
  int WriteAll(const void* buffer, int count);
  // The new position, -1 when the target cannot be positioned; 0 without one.
  int64_t Seek(int64_t offset, int whence);
  // The length; -1 when it cannot be had; 0 without a target.
  int64_t GetLength();
  // length = the target's length: 0; 5 without a target; 6 when the target
  // fails or does not know its length, so that a failing stream ends the
  // engine's work with an error instead of passing for empty input.
  int QueryLength(int64_t& length);
  // Closes the file's descriptor, or the stream when closeUserStream is set,
  // and forgets the target.
  void Close();

 private:
  DataStream* userStream_ = nullptr;
  FileHandle* file_ = nullptr;
  int32_t closeUserStream_ = 0;
};

}  // namespace velquor
