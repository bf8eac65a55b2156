// Temporary files created atomically under a predictable, documented name.
#include "foundation/io/temp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform_paths.h"

namespace velquor {

namespace {
constexpr int kMaxCounter = 10000;

// maxLength: the longest name the caller can take (-1: any). With a
// directory descriptor (not AT_FDCWD) the file is made in that directory and
// name is its name there.
int CreateTempFileWithin(FileHandle& file, ByteString& name, const char* prefix, const char* directory,
                         int maxLength, int directoryFd = AT_FDCWD) {
  file.Close();
  if (prefix == nullptr) prefix = "";
  if (std::strchr(prefix, '/') != nullptr || std::strchr(prefix, '\\') != nullptr) return kFileCannotCreate;
  if (directory == nullptr || directory[0] == '\0') directory = platform::TempDirectory();
  ByteString base;
  if (directoryFd == AT_FDCWD) {
    if (base.Assign(directory) != kOk) return kOutOfMemory;
    if (!base.EndsWith("/") && base.AppendChar('/') != kOk) return kOutOfMemory;
  }
  if (base.AppendText("vqrtmp") != kOk || base.AppendText(prefix) != kOk || base.AppendText(".t") != kOk) {
    return kOutOfMemory;
  }
  if (maxLength >= 0 && base.Length() + 4 > maxLength) return kFileCannotCreate;  // ".t270f" must fit
  ByteString candidate;
  for (int counter = 0; counter < kMaxCounter; ++counter) {
    if (candidate.CopyFrom(base) != kOk || candidate.AppendFormat("%x", counter) != kOk) return kOutOfMemory;
    if (file.CreatePrivate(candidate.CStr(), directoryFd) == kOk) return name.CopyFrom(candidate);
    // Only a taken name moves on to the next counter; anything else (no such
    // directory, no permission, a link in the way counts as taken) fails now.
    if (errno != EEXIST && errno != ELOOP) return kFileCannotCreate;
  }
  return kTempNamesExhausted;
}

}  // namespace

int CreateTempFile(FileHandle& file, ByteString& name, const char* prefix, const char* directory) {
  return CreateTempFileWithin(file, name, prefix, directory, -1);
}

int MakeTempFileName(char* out, int outSize, const char* prefix, const char* directory, int /*codePage*/) {
  if (out == nullptr || outSize < 1) return kFileCannotCreate;
  out[0] = '\0';
  FileHandle file;
  ByteString name;
  const int rc = CreateTempFileWithin(file, name, prefix, directory, outSize - 1);
  if (rc != kOk) return rc;
  file.Close();
  std::memcpy(out, name.CStr(), static_cast<size_t>(name.Length()) + 1);
  return kOk;
}

int ReplacementFile::Open(const char* target, const char* root) {
  Abandon();
  if (target == nullptr || *target == 0) return kFileCannotCreate;
  ByteString directory;
  const char* slash = std::strrchr(target, '/');
  if (slash == nullptr) {
    if (directory.Assign(".") != kOk) return kOutOfMemory;
  } else if (directory.Assign(target, slash == target ? 1 : static_cast<int>(slash - target)) != kOk) {
    return kOutOfMemory;
  }
  if (root == nullptr) {
    if (target_.Assign(target) != kOk) return kOutOfMemory;
    return CreateTempFile(file_, temp_, "", directory.CStr());
  }
  // The target's directory, opened beneath root once: the temporary file and
  // the rename name entries of that directory, whatever is swapped in later.
  const char* leaf = slash != nullptr ? slash + 1 : target;
  if (*leaf == 0 || std::strcmp(leaf, ".") == 0 || std::strcmp(leaf, "..") == 0) return kFileCannotCreate;
  if (platform::OpenBeneath(root, slash != nullptr ? directory.CStr() : "", O_PATH | O_DIRECTORY, 0, directory_) != 0) {
    directory_ = -1;
    return kFileCannotCreate;
  }
  if (target_.Assign(leaf) != kOk) return kOutOfMemory;
  return CreateTempFileWithin(file_, temp_, "", nullptr, -1, directory_);
}

int ReplacementFile::Commit(int mode) {
  if (!file_.IsOpen()) return EBADF;
  fchmod(file_.Descriptor(), static_cast<mode_t>(mode));
  file_.Close();
  const int at = directory_ >= 0 ? directory_ : AT_FDCWD;
  int rc = kOk;
  if (renameat(at, temp_.CStr(), at, target_.CStr()) != 0) {
    rc = errno != 0 ? errno : EIO;
    unlinkat(at, temp_.CStr(), 0);
  }
  temp_.Clear();
  CloseDirectory();
  return rc;
}

void ReplacementFile::Abandon() {
  if (!temp_.IsEmpty()) {
    file_.Close();
    unlinkat(directory_ >= 0 ? directory_ : AT_FDCWD, temp_.CStr(), 0);
    temp_.Clear();
  }
  CloseDirectory();
}

void ReplacementFile::CloseDirectory() {
  if (directory_ >= 0) close(directory_);
  directory_ = -1;
}

}  // namespace velquor
