// FileHandle: the library's one file abstraction, a POSIX descriptor with open
// modes for reading, exclusive creation, writing at an offset and appending,
// exact and partial reads and whole-buffer writes. Every operation returns one
// of the file codes below; the calling engine attaches its own message.
#pragma once

#include <fcntl.h>

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

// File result codes.
constexpr int kFileCannotOpenForRead = 3;  // the file could not be opened for reading
constexpr int kFileCannotCreate = 4;       // could not be created or opened for writing
constexpr int kFileNotOpen = 5;            // no file is open
constexpr int kFileReadFailed = 6;         // a read failed (the file is closed)
constexpr int kFileWriteFailed = 7;        // a write failed (the file is closed)
constexpr int kFileCannotPosition = 8;     // the file could not be positioned
constexpr int kFileEndedEarly = 10;        // the file ended before the requested count (closed)
constexpr int kTempNamesExhausted = 12;    // every temporary-file name is taken

class FileHandle {
 public:
  FileHandle() = default;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  virtual ~FileHandle();

  // Every open closes the descriptor held before, also when it fails.
  // With root, path is a name received from elsewhere that is opened beneath
  // the directory root as one step (platform::OpenBeneath): neither the name
  // nor a link on its way leads out of root, and a write never goes through
  // a link as the name's last part; the codes stay those of the open.
  // Creates the file exclusively for reading and writing. 0 or 4.
  int CreateNew(const char* path, const char* root = nullptr);
  // Overwrite with offset 0: create or truncate. Otherwise open for reading
  // and writing (created when missing, not truncated) at the offset. 0, 4, 8.
  int OpenForWrite(const char* path, int64_t offset, bool overwrite, const char* root = nullptr);
  // Creates the file or opens the existing one, positioned at its end; a
  // file created with ownerOnly is readable and writable by its owner alone
  // (an existing file keeps its permissions). 0, 4, 8.
  int OpenForAppend(const char* path, bool ownerOnly = false);
  // Opens read-only, at the offset when it is not 0. 0, 3 (also for a
  // directory), 8.
  int OpenForRead(const char* path, int64_t offset, const char* root = nullptr);
  // Creates a file that must not exist, readable and writable by its owner
  // only, without following a symbolic link; path is taken relative to the
  // directory descriptor when one is given (openat). 0 or 4.
  int CreatePrivate(const char* path, int directoryFd = AT_FDCWD);

  // Reads exactly count bytes. 0, 5, 6 or 10.
  int Read(void* buffer, int count);
  // Reads up to count bytes; got = 0 at the end of the file. 0, 5 or 6.
  int ReadSome(void* buffer, int count, int& got);
  // Writes all count bytes. 0, 5 or 7.
  int Write(const void* buffer, int count);

  // lseek: the new position, or -1 when no file is open or it fails.
  int64_t Seek(int64_t offset, int whence);
  // The size of the open file, or -1.
  int64_t Size() const;
  void Close();
  bool IsOpen() const { return descriptor_ >= 0; }
  int Descriptor() const { return descriptor_; }

  // True when the file can be opened for reading.
  static bool Exists(const char* path);
  // out = the whole file (path beneath root as the opens take it). The codes
  // of OpenForRead and Read, 200.
  static int ReadWholeFile(const char* path, ByteString& out, const char* root = nullptr);
  // Creates or truncates the file and writes the bytes. 4, or the codes of Write.
  static int WriteWholeFile(const char* path, const void* bytes, int count);
  // Sets the access and modification times to seconds since 1970 (UTC).
  // 0, or -1 when they cannot be set.
  static int SetTimes(const char* path, int64_t seconds);
  // seconds = the modification time (seconds since 1970, UTC). 0, or -1
  // when the file cannot be examined.
  static int ModifiedTime(const char* path, int64_t& seconds);

 private:
  // path beneath root when given, else relative to directoryFd (openat).
  int OpenDescriptor(const char* path, int flags, int mode, const char* root = nullptr, int directoryFd = AT_FDCWD);
  int Fail(int code);

  int32_t descriptor_ = -1;
};

}  // namespace velquor
