// POSIX implementation of the platform path services.
#include "platform/platform_paths.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__) && __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif

namespace velquor {
namespace platform {

namespace {

constexpr int kOutOfMemory = 200;

// The current directory into a new buffer (delete[]), grown until it fits.
// 0, 200 or the system error number.
int CurrentDirectory(char*& path) {
  // Sizes run 257, 513, 1025 and so on, each a power of two plus one, up to 2^24 + 1 bytes.
  for (std::size_t size = 257; size <= (1u << 24) + 1; size = size * 2 - 1) {
    char* buffer = new (std::nothrow) char[size];
    if (buffer == nullptr) return kOutOfMemory;
    if (getcwd(buffer, size) != nullptr) {
      path = buffer;
      return 0;
    }
    delete[] buffer;
    // Only ERANGE means that the buffer was too small; a larger one would not cure any other
    // error.
    if (errno != ERANGE) return errno;
  }
  return ENAMETOOLONG;
}

// Relaxed order is enough because the flag publishes no other data.
std::atomic<bool> beneathWalkOnly{false};

int OpenRetrying(int dirfd, const char* name, int flags, int mode) {
  int fd;
  do {
    fd = openat(dirfd, name, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The kernel's own beneath resolution; ENOSYS where it has none (or a
// filter refuses the call).
int OpenAt2Beneath(int rootfd, const char* relative, int flags, int mode, int& fd) {
#if defined(SYS_openat2) && defined(RESOLVE_BENEATH)
  // Zeroed in full, since the kernel rejects a request with unknown bits set.
  open_how how{};
  how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
  how.mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<uint64_t>(mode) : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  long r;
  // EAGAIN is retried because the kernel gives it when a rename or mount elsewhere kept it from
  // proving that a ".." stayed beneath the root.
  do {
    r = syscall(SYS_openat2, rootfd, relative, &how, sizeof how);
  } while (r < 0 && (errno == EINTR || errno == EAGAIN));
  // A filter that refuses the call itself answers EPERM: the walk then
  // runs (and meets a true EPERM again).
  if (r < 0) return errno == EPERM ? ENOSYS : errno;
  fd = static_cast<int>(r);
  return 0;
#else
  (void)rootfd, (void)relative, (void)flags, (void)mode, (void)fd;
  return ENOSYS;
#endif
}

// One component at a time, none of them followed when it is a link.
int WalkBeneath(int rootfd, const char* relative, int flags, int mode, int& fd) {
  // dirfd is the directory reached so far. It starts as the caller's rootfd, which is not closed
  // here; every later value is owned by this loop.
  int dirfd = rootfd;
  const char* p = relative;
  int rc = 0;
  for (;;) {
    while (*p == '/') ++p;
    const char* end = std::strchr(p, '/');
    const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - p) : std::strlen(p);
    // Trailing slashes do not count as another component: in "a/b//", b is the last.
    const bool last = end == nullptr || end[std::strspn(end, "/")] == '\0';
    char component[256];
    if (length >= sizeof component) {
      rc = ENAMETOOLONG;
      break;
    }
    std::memcpy(component, p, length);
    component[length] = '\0';
    // Refused wherever it stands, so "a/../b" gives EXDEV although it would stay beneath the root.
    if (std::strcmp(component, "..") == 0) {
      rc = EXDEV;
      break;
    }
    // An empty relative path has no component and opens the root itself.
    const char* name = length == 0 ? "." : component;
    const int next = last ? OpenRetrying(dirfd, name, flags | O_NOFOLLOW, mode)
                          : OpenRetrying(dirfd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW, 0);
    if (next < 0) {
      // Saved before the close below, which may change errno.
      rc = errno;
      break;
    }
    // The new descriptor no longer needs its parent, so at most one intermediate directory is open
    // between steps.
    if (dirfd != rootfd) close(dirfd);
    dirfd = next;
    if (last) {
      fd = next;
      return 0;
    }
    p = end;
  }
  if (dirfd != rootfd) close(dirfd);
  return rc;
}

}  // namespace

// Tries the kernel first and walks only on ENOSYS; any other error is final. The two differ on
// links: the kernel follows those that stay beneath the root.
int OpenBeneath(const char* root, const char* relative, int flags, int mode, int& fd) {
  fd = -1;
  if (root == nullptr || root[0] == '\0') root = ".";
  if (relative == nullptr) relative = "";
  if (relative[0] == '/') return EXDEV;
  // The root is the caller's own: its path is resolved as it stands.
  const int rootfd = OpenRetrying(AT_FDCWD, root, O_PATH | O_DIRECTORY, 0);
  if (rootfd < 0) return errno;
  // openat2 refuses an empty path, hence "."; the walk takes relative as given and makes the same
  // substitution.
  const char* name = relative[0] != '\0' ? relative : ".";
  int rc = ENOSYS;
  if (!beneathWalkOnly.load(std::memory_order_relaxed)) rc = OpenAt2Beneath(rootfd, name, flags, mode, fd);
  if (rc == ENOSYS) rc = WalkBeneath(rootfd, relative, flags, mode, fd);
  close(rootfd);
  return rc;
}

void SetBeneathWalkOnly(bool on) { beneathWalkOnly.store(on, std::memory_order_relaxed); }

int GetCurrentDirectoryPath(TextOutput& out) {
  char* path = nullptr;
  int rc = CurrentDirectory(path);
  if (rc == 0) rc = out.SetText(path);
  delete[] path;
  return rc;
}

// Joins without normalizing: "../x" in /home gives "/home/../x". An empty path gives the directory
// with no slash added, and in "/" the name "x" gives "/x", not "//x".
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
    // The extra byte is the terminating NUL, which the length passed to Set leaves out.
    std::memcpy(joined + at, path, pathLength + 1);
    rc = out.Set(joined, at + pathLength);
  }
  delete[] joined;
  delete[] directory;
  return rc;
}

// Follows links and needs the path to exist. realpath allocates with malloc, so the result goes to
// free and not delete[].
int ResolveRealPath(const char* path, TextOutput& out) {
  if (path == nullptr || path[0] == '\0') return ENOENT;
  char* resolved = realpath(path, nullptr);  // allocates: no PATH_MAX limit
  if (resolved == nullptr) return errno != 0 ? errno : ENOENT;
  const int rc = out.SetText(resolved);
  std::free(resolved);
  return rc;
}

// An empty TMPDIR counts as unset. The result belongs to the environment or is a literal, so
// callers must not free it.
const char* TempDirectory() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && dir[0] != '\0' ? dir : "/tmp";
}

}  // namespace platform
}  // namespace velquor
