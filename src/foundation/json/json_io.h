// The JSON engine's input and output seam: a file opened with POSIX calls, a
// host byte stream, or (for output) the engine's OutputData buffer. The host
// stream interface keeps the order of virtual operations that host streams
// implement (two destructors, Read, Write, Close, GetLength, Seek, then the
// capability queries).
#pragma once

#include <cstdint>

#include "foundation/inline_string.h"
#include "velquor.h"

namespace velquor {

class JsonStream {
 public:
  virtual ~JsonStream() = default;
  // Bytes read, 0 at the end, negative on failure.
  virtual int Read(void* buffer, int count) = 0;
  // Bytes written, negative on failure.
  virtual int Write(const void* buffer, int count) = 0;
  virtual int Close() { return 0; }
  // Negative when unknown or failed.
  virtual int64_t GetLength() = 0;
  virtual int64_t Seek(int64_t offset, int whence) = 0;
  virtual bool IsNonBlocking() { return false; }
  virtual bool CanRead() { return true; }
  virtual bool CanWrite() { return true; }
  virtual bool CanSeek() { return true; }
};

// A stream served by the host's sink: 500 read, 501 write, 504 close and 506
// length, each with argv[0] pointing at the number of the method that
// installed it, the buffer in argv[1] and the count in lens[1].
class JsonCallbackStream final : public JsonStream {
 public:
  void Set(VelquorSink sink, void* context, int methodId) {
    sink_ = sink;
    context_ = context;
    methodId_ = methodId;
  }
  int Read(void* buffer, int count) override;
  int Write(const void* buffer, int count) override;
  int Close() override;
  int64_t GetLength() override;
  int64_t Seek(int64_t, int) override { return -1; }

 private:
  bool Call(int id, void* pointer, int& count);
  VelquorSink sink_ = nullptr;
  void* context_ = nullptr;
  int32_t methodId_ = 0;
};

// A file or a host stream, read from or written to alike. Result codes: 0;
// 3 open for read failed, 4 open for write failed, 5 nothing open, 6 read
// failed, 7 write failed, 10 the input ended early.
class JsonIoTarget {
 public:
  JsonIoTarget() = default;
  JsonIoTarget(const JsonIoTarget&) = delete;
  JsonIoTarget& operator=(const JsonIoTarget&) = delete;
  ~JsonIoTarget() { Close(); }

  int OpenFileForRead(const char* path);
  int OpenFileForWrite(const char* path);  // created or truncated
  void SetStream(JsonStream* stream, bool closeStream) {
    stream_ = stream;
    closeStream_ = closeStream;
  }
  bool IsOpen() const { return fd_ >= 0 || stream_ != nullptr; }
  bool IsFile() const { return fd_ >= 0; }
  // -1 when the length cannot be had.
  int64_t GetLength();
  int ReadExact(void* buffer, int count);
  int WriteAll(const void* buffer, int count);
  // Closes the file, or the stream when it was set with closeStream.
  void Close();

 private:
  int fd_ = -1;
  JsonStream* stream_ = nullptr;
  bool closeStream_ = false;
};

}  // namespace velquor
