// Temporary files created atomically under a predictable, documented name.
#include "foundation/io/temp_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform_paths.h"

namespace velquor {

namespace {
constexpr int kMaxCounter = 10000;

// maxLength: the longest name the caller can take (-1: any).
int CreateTempFileWithin(FileHandle& file, ByteString& name, const char* prefix, const char* directory,
                         int maxLength) {
  file.Close();
  if (prefix == nullptr) prefix = "";
  if (std::strchr(prefix, '/') != nullptr || std::strchr(prefix, '\\') != nullptr) return kFileCannotCreate;
  if (directory == nullptr || directory[0] == '\0') directory = platform::TempDirectory();
  ByteString base;
  if (base.Assign(directory) != kOk) return kOutOfMemory;
  if (!base.EndsWith("/") && base.AppendChar('/') != kOk) return kOutOfMemory;
  if (base.AppendText("vqrtmp") != kOk || base.AppendText(prefix) != kOk || base.AppendText(".t") != kOk) {
    return kOutOfMemory;
  }
  if (maxLength >= 0 && base.Length() + 4 > maxLength) return kFileCannotCreate;  // ".t270f" must fit
  ByteString candidate;
  for (int counter = 0; counter < kMaxCounter; ++counter) {
    if (candidate.CopyFrom(base) != kOk || candidate.AppendFormat("%x", counter) != kOk) return kOutOfMemory;
    if (file.CreatePrivate(candidate.CStr()) == kOk) return name.CopyFrom(candidate);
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

int ReplacementFile::Open(const char* target) {
  Abandon();
  if (target == nullptr || *target == 0) return kFileCannotCreate;
  if (target_.Assign(target) != kOk) return kOutOfMemory;
  ByteString directory;
  const char* slash = std::strrchr(target, '/');
  if (slash == nullptr) {
    if (directory.Assign(".") != kOk) return kOutOfMemory;
  } else if (directory.Assign(target, slash == target ? 1 : static_cast<int>(slash - target)) != kOk) {
    return kOutOfMemory;
  }
  return CreateTempFile(file_, temp_, "", directory.CStr());
}

int ReplacementFile::Commit(int mode) {
  if (!file_.IsOpen()) return EBADF;
  fchmod(file_.Descriptor(), static_cast<mode_t>(mode));
  file_.Close();
  if (std::rename(temp_.CStr(), target_.CStr()) != 0) {
    const int error = errno;
    unlink(temp_.CStr());
    temp_.Clear();
    return error != 0 ? error : EIO;
  }
  temp_.Clear();
  return kOk;
}

void ReplacementFile::Abandon() {
  if (temp_.IsEmpty()) return;
  file_.Close();
  unlink(temp_.CStr());
  temp_.Clear();
}

}  // namespace velquor
