// POSIX implementation of the platform path services.
#include "platform/platform_paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

namespace velquor {
namespace platform {

namespace {

constexpr int kOutOfMemory = 200;

// The current directory into a new buffer (delete[]), grown until it fits.
// 0, 200 or the system error number.
int CurrentDirectory(char*& path) {
  for (std::size_t size = 257; size <= (1u << 24) + 1; size = size * 2 - 1) {
    char* buffer = new (std::nothrow) char[size];
    if (buffer == nullptr) return kOutOfMemory;
    if (getcwd(buffer, size) != nullptr) {
      path = buffer;
      return 0;
    }
    delete[] buffer;
    if (errno != ERANGE) return errno;
  }
  return ENAMETOOLONG;
}

}  // namespace

int GetCurrentDirectoryPath(TextOutput& out) {
  char* path = nullptr;
  int rc = CurrentDirectory(path);
  if (rc == 0) rc = out.SetText(path);
  delete[] path;
  return rc;
}

int MakeAbsolutePath(const char* path, TextOutput& out) {
  if (path == nullptr) path = "";
  if (path[0] == '/') return out.SetText(path);
  char* directory = nullptr;
  int rc = CurrentDirectory(directory);
  if (rc != 0) return rc;
  const std::size_t directoryLength = std::strlen(directory);
  const std::size_t pathLength = std::strlen(path);
  const bool separator = pathLength > 0 && (directoryLength == 0 || directory[directoryLength - 1] != '/');
  char* joined = new (std::nothrow) char[directoryLength + (separator ? 1 : 0) + pathLength + 1];
  if (joined == nullptr) {
    rc = kOutOfMemory;
  } else {
    std::memcpy(joined, directory, directoryLength);
    std::size_t at = directoryLength;
    if (separator) joined[at++] = '/';
    std::memcpy(joined + at, path, pathLength + 1);
    rc = out.Set(joined, at + pathLength);
  }
  delete[] joined;
  delete[] directory;
  return rc;
}

int ResolveRealPath(const char* path, TextOutput& out) {
  if (path == nullptr || path[0] == '\0') return ENOENT;
  char* resolved = realpath(path, nullptr);  // allocates: no PATH_MAX limit
  if (resolved == nullptr) return errno != 0 ? errno : ENOENT;
  const int rc = out.SetText(resolved);
  std::free(resolved);
  return rc;
}

const char* TempDirectory() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && dir[0] != '\0' ? dir : "/tmp";
}

}  // namespace platform
}  // namespace velquor
