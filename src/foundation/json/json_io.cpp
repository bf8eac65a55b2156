// The JSON engine's file and host-stream input and output.
#include "foundation/json/json_io.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velquor {

// The sink gets the count in lens[1] and leaves its answer there; a nonzero return fails the call
// and leaves count as it was.
bool JsonCallbackStream::Call(int id, void* pointer, int& count) {
  if (sink_ == nullptr) return false;
  int32_t method = methodId_;
  void* argv[3] = {&method, pointer, nullptr};
  int lens[3] = {0, count, 0};
  if (sink_(context_, id, 0, argv, lens) != 0) return false;
  count = lens[1];
  return true;
}

int JsonCallbackStream::Read(void* buffer, int count) {
  int n = count;
  // ReadExact advances by this result, so a host count outside 0..count is a failure: 12 for a
  // request of 10 would carry it past the buffer.
  if (!Call(500, buffer, n) || n < 0 || n > count) return -1;
  return n;
}

int JsonCallbackStream::Write(const void* buffer, int count) {
  int n = count;
  if (!Call(501, const_cast<void*>(buffer), n) || n < 0 || n > count) return -1;
  return n;
}

int JsonCallbackStream::Close() {
  int n = 0;
  return Call(504, nullptr, n) ? 0 : -1;
}

int64_t JsonCallbackStream::GetLength() {
  int64_t length = 0;
  int n = 0;
  if (!Call(506, &length, n)) return -1;
  return length;
}

int JsonIoTarget::OpenFileForRead(const char* path) {
  // Whatever was open goes first, even when the open then fails, so a failure leaves nothing open.
  Close();
  if (path == nullptr || path[0] == 0) return 3;
  do {
    fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  return fd_ >= 0 ? 0 : 3;
}

int JsonIoTarget::OpenFileForWrite(const char* path) {
  Close();
  if (path == nullptr || path[0] == 0) return 4;
  do {
    fd_ = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  } while (fd_ < 0 && errno == EINTR);
  return fd_ >= 0 ? 0 : 4;
}

int64_t JsonIoTarget::GetLength() {
  // A file takes precedence over a stream when both are set, here and in the transfer loops.
  if (fd_ >= 0) {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
  }
  if (stream_ != nullptr) return stream_->GetLength();
  return -1;
}

int JsonIoTarget::ReadExact(void* buffer, int count) {
  char* p = static_cast<char*>(buffer);
  // Short reads are joined: 4 bytes of 10 leave p advanced by 4 and 6 to get. A count of 0
  // succeeds even with nothing open.
  while (count > 0) {
    long got;
    if (fd_ >= 0) {
      got = ::read(fd_, p, static_cast<size_t>(count));
      if (got < 0 && errno == EINTR) continue;
    } else if (stream_ != nullptr) {
      got = stream_->Read(p, count);
    } else {
      return 5;
    }
    if (got < 0) return 6;
    // The input ended with bytes still wanted; those already read stay in the buffer.
    if (got == 0) return 10;
    p += got;
    count -= static_cast<int>(got);
  }
  return 0;
}

int JsonIoTarget::WriteAll(const void* buffer, int count) {
  const char* p = static_cast<const char*>(buffer);
  while (count > 0) {
    long put;
    if (fd_ >= 0) {
      put = ::write(fd_, p, static_cast<size_t>(count));
      if (put < 0 && errno == EINTR) continue;
    } else if (stream_ != nullptr) {
      put = stream_->Write(p, count);
    } else {
      return 5;
    }
    // Zero counts as failure too, since a write without progress would loop forever.
    if (put <= 0) return 7;
    p += put;
    count -= static_cast<int>(put);
  }
  return 0;
}

void JsonIoTarget::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    // Resetting it keeps a second Close, such as the destructor's, from closing a descriptor
    // number reused since.
    fd_ = -1;
  }
  // The stream is closed only on request and never deleted here: the object stays its owner's.
  if (stream_ != nullptr && closeStream_) stream_->Close();
  stream_ = nullptr;
  closeStream_ = false;
}

}  // namespace velquor
