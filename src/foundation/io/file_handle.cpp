// FileHandle: POSIX file descriptor with the library's open modes and codes.
#include "foundation/io/file_handle.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform_paths.h"

namespace velquor {

namespace {
// Regular files are created 0666 before the umask, like any program's output.
constexpr int kFileMode = 0666;
constexpr int kPrivateMode = 0600;
}  // namespace

FileHandle::~FileHandle() { Close(); }

// Resetting to -1 makes a second Close, or the destructor after it, do nothing; otherwise it could
// close a number the system has since given to another file.
void FileHandle::Close() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}

// Lets a failing operation close and return its code in one step. Later reads and writes then give
// kFileNotOpen until the next open.
int FileHandle::Fail(int code) {
  Close();
  return code;
}

int FileHandle::OpenDescriptor(const char* path, int flags, int mode, const char* root, int directoryFd) {
  Close();
  if (path == nullptr || path[0] == '\0') return -1;
  int fd;
  if (root != nullptr) {
    const bool writes = (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
    // O_RDONLY has none of the tested bits, so a plain read may still pass through a link as its
    // last part, while opens that write or create get O_NOFOLLOW.
    const int rc = platform::OpenBeneath(root, path, flags | (writes ? O_NOFOLLOW : 0), mode, fd);
    // The result is an error number, put into errno so that both branches leave the cause in the
    // same place.
    if (rc != 0) errno = rc;
  } else {
    do {
      // O_CLOEXEC keeps the descriptor from passing to a program started with exec. An open
      // interrupted by a signal is simply tried again.
      fd = ::openat(directoryFd, path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
  }
  descriptor_ = fd;
  return fd;
}

int FileHandle::CreateNew(const char* path, const char* root) {
  // O_EXCL makes the test for an existing file and the creation one step, so an existing file
  // gives kFileCannotCreate and keeps its contents.
  return OpenDescriptor(path, O_RDWR | O_CREAT | O_EXCL, kFileMode, root) < 0 ? kFileCannotCreate : kOk;
}

int FileHandle::CreatePrivate(const char* path, int directoryFd) {
  return OpenDescriptor(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, kPrivateMode, nullptr, directoryFd) < 0
             ? kFileCannotCreate
             : kOk;
}

int FileHandle::OpenForWrite(const char* path, int64_t offset, bool overwrite, const char* root) {
  // Truncation needs both conditions. With overwrite set and offset 4096, the open below is used
  // and the first 4096 bytes survive.
  if (overwrite && offset == 0) {
    return OpenDescriptor(path, O_RDWR | O_CREAT | O_TRUNC, kFileMode, root) < 0 ? kFileCannotCreate : kOk;
  }
  if (OpenDescriptor(path, O_RDWR | O_CREAT, kFileMode, root) < 0) return kFileCannotCreate;
  // A failed positioning closes the descriptor, but a file just created stays on disk.
  if (offset < 0 || Seek(offset, SEEK_SET) != offset) return Fail(kFileCannotPosition);
  return kOk;
}

int FileHandle::OpenForAppend(const char* path, bool ownerOnly) {
  const int mode = ownerOnly ? kPrivateMode : kFileMode;
  // The exclusive create comes first, so the chosen mode applies to a new file only. The second
  // open has no O_CREAT, so it ignores the mode and succeeds only on a file that exists.
  if (OpenDescriptor(path, O_RDWR | O_CREAT | O_EXCL, mode) < 0 && OpenDescriptor(path, O_RDWR, mode) < 0) {
    return kFileCannotCreate;
  }
  if (Seek(0, SEEK_END) < 0) return Fail(kFileCannotPosition);
  return kOk;
}

int FileHandle::OpenForRead(const char* path, int64_t offset, const char* root) {
  if (OpenDescriptor(path, O_RDONLY, 0, root) < 0) return kFileCannotOpenForRead;
  struct stat st;
  // A directory opens on POSIX systems but is no file to read.
  if (fstat(descriptor_, &st) != 0 || S_ISDIR(st.st_mode)) return Fail(kFileCannotOpenForRead);
  // Offset 0 skips the seek, so input that cannot be positioned, such as a pipe, can still be read
  // from its start.
  if (offset != 0 && (offset < 0 || Seek(offset, SEEK_SET) != offset)) return Fail(kFileCannotPosition);
  return kOk;
}

// One system read may return less than asked, hence the loop. If count is 10 and the reads give 6
// and then 0, the result is kFileEndedEarly with the first 6 bytes already in the buffer.
int FileHandle::Read(void* buffer, int count) {
  if (descriptor_ < 0) return kFileNotOpen;
  char* p = static_cast<char*>(buffer);
  int done = 0;
  while (done < count) {
    const ssize_t n = ::read(descriptor_, p + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(kFileReadFailed);
    if (n == 0) return Fail(kFileEndedEarly);
    done += static_cast<int>(n);
  }
  return kOk;
}

// Unlike Read, it takes a short count as success and leaves the file open at the end, so a caller
// can loop until got is 0.
int FileHandle::ReadSome(void* buffer, int count, int& got) {
  got = 0;
  if (descriptor_ < 0) return kFileNotOpen;
  if (count <= 0) return kOk;
  ssize_t n;
  do {
    n = ::read(descriptor_, buffer, static_cast<size_t>(count));
  } while (n < 0 && errno == EINTR);
  if (n < 0) return Fail(kFileReadFailed);
  got = static_cast<int>(n);
  return kOk;
}

int FileHandle::Write(const void* buffer, int count) {
  if (descriptor_ < 0) return kFileNotOpen;
  const char* p = static_cast<const char*>(buffer);
  int done = 0;
  while (done < count) {
    const ssize_t n = ::write(descriptor_, p + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    // A write that takes 0 bytes counts as a failure, since retrying it could loop without end.
    if (n <= 0) return Fail(kFileWriteFailed);
    done += static_cast<int>(n);
  }
  return kOk;
}

int64_t FileHandle::Seek(int64_t offset, int whence) {
  if (descriptor_ < 0) return -1;
  return static_cast<int64_t>(::lseek(descriptor_, static_cast<off_t>(offset), whence));
}

// Asks the descriptor for its status instead of seeking to the end, so the read and write position
// stays where it is.
int64_t FileHandle::Size() const {
  struct stat st;
  if (descriptor_ < 0 || fstat(descriptor_, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

// Tests by opening, so a directory or a file without read permission gives false. The descriptor
// is closed when the local goes out of scope.
bool FileHandle::Exists(const char* path) {
  FileHandle file;
  return file.OpenForRead(path, 0) == kOk;
}

int FileHandle::SetTimes(const char* path, int64_t seconds) {
  // The first entry is the access time, the second the modification time; both get the same whole
  // second.
  timespec times[2];
  times[0].tv_sec = static_cast<time_t>(seconds);
  times[0].tv_nsec = 0;
  times[1] = times[0];
  return path != nullptr && utimensat(AT_FDCWD, path, times, 0) == 0 ? 0 : -1;
}

int FileHandle::ModifiedTime(const char* path, int64_t& seconds) {
  struct stat info;
  if (path == nullptr || *path == 0 || stat(path, &info) != 0) return -1;
  seconds = static_cast<int64_t>(info.st_mtim.tv_sec);
  return 0;
}

int FileHandle::ReadWholeFile(const char* path, ByteString& out, const char* root) {
  FileHandle file;
  int rc = file.OpenForRead(path, 0, root);
  if (rc != kOk) return rc;
  const int64_t size = file.Size();
  if (size < 0) return kFileReadFailed;
  // Lengths are int here, so a larger file is refused before the casts below could cut its size
  // short.
  if (size > INT_MAX - 1) return kOutOfMemory;
  if (out.SetLengthZeroFill(static_cast<int>(size)) != kOk) return kOutOfMemory;
  // The size was taken before reading. A file that shrinks in between ends in kFileEndedEarly with
  // out emptied; one that grows is read up to the earlier size.
  rc = file.Read(out.MutableData(), static_cast<int>(size));
  if (rc != kOk) out.Clear();
  return rc;
}

int FileHandle::WriteWholeFile(const char* path, const void* bytes, int count) {
  FileHandle file;
  if (file.OpenForWrite(path, 0, true) != kOk) return kFileCannotCreate;
  // The open has already truncated the file, so a count of 0 or less leaves an empty file and
  // returns kOk.
  return count > 0 ? file.Write(bytes, count) : kOk;
}

}  // namespace velquor
