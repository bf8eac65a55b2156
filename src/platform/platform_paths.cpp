// POSIX implementation of the platform path services.
#include "platform/platform_paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace velquor {
namespace platform {

int GetCurrentDirectoryPath(ByteString& out) {
  ByteString buffer;
  for (int size = 256; size > 0 && size <= (1 << 24); size *= 2) {
    if (buffer.SetLengthZeroFill(size) != kOk) return kOutOfMemory;
    // The string keeps one byte beyond its length for the NUL.
    if (getcwd(buffer.MutableData(), static_cast<size_t>(size) + 1) != nullptr) {
      return out.Assign(buffer.CStr());
    }
    if (errno != ERANGE) return errno;
  }
  return ENAMETOOLONG;
}

int MakeAbsolutePath(const char* path, ByteString& out) {
  if (path == nullptr) path = "";
  if (path[0] == '/') return out.Assign(path);
  ByteString result;
  int rc = GetCurrentDirectoryPath(result);
  if (rc != kOk) return rc;
  if (path[0] != '\0') {
    if (!result.EndsWith("/") && result.AppendChar('/') != kOk) return kOutOfMemory;
    if (result.AppendText(path) != kOk) return kOutOfMemory;
  }
  return out.CopyFrom(result);
}

int ResolveRealPath(const char* path, ByteString& out) {
  if (path == nullptr || path[0] == '\0') return ENOENT;
  char* resolved = realpath(path, nullptr);  // allocates: no PATH_MAX limit
  if (resolved == nullptr) return errno != 0 ? errno : ENOENT;
  const size_t length = std::strlen(resolved);
  int rc = length > static_cast<size_t>(INT_MAX) ? kOutOfMemory : out.Assign(resolved, static_cast<int>(length));
  std::free(resolved);
  return rc;
}

const char* TempDirectory() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && dir[0] != '\0' ? dir : "/tmp";
}

}  // namespace platform
}  // namespace velquor
