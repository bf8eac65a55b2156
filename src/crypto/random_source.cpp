/*
 * Fills caller buffers with random bytes by looping over one operating-system read until nothing
 * is left. The read goes through an atomic function pointer that SetReadFunction can swap, and a
 * read that fails for good aborts the process.
 */
#include "crypto/random_source.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__APPLE__)
#include <sys/random.h>  // getentropy
#else
#include <sys/random.h>  // getrandom
#endif

namespace velquor {
namespace {

#if defined(__APPLE__)
// getentropy gives at most 256 bytes a call and fails rather than read short.
ssize_t OsRead(void* buffer, std::size_t length, unsigned) {
  // A longer request is cut here, so 600 bytes take Fill three calls: 256, 256 and 88.
  const std::size_t n = length < 256 ? length : 256;
  return getentropy(buffer, n) == 0 ? static_cast<ssize_t>(n) : -1;
}
#else
ssize_t OsRead(void* buffer, std::size_t length, unsigned flags) { return getrandom(buffer, length, flags); }
#endif

std::atomic<random_source_test_seam::ReadFunction> g_read{&OsRead};

[[noreturn]] void SourceFailed(int error) {
  std::fprintf(stderr, "velquor: the operating system's random source failed (%s); aborting\n",
               std::strerror(error));
  std::abort();
}

}  // namespace

void RandomSource::Fill(uint8_t* buffer, int offset, int length) {
  if (buffer == nullptr || length <= 0 || offset < 0) return;
  uint8_t* p = buffer + offset;
  std::size_t left = static_cast<std::size_t>(length);
  random_source_test_seam::ReadFunction read = g_read.load(std::memory_order_relaxed);
  while (left > 0) {
    ssize_t got = read(p, left, 0);
    if (got < 0) {
      // An interrupted read delivered nothing, so the same request is made again.
      if (errno == EINTR) continue;
      SourceFailed(errno);
    }
    // Zero would keep the loop running without progress, and a count above left would wrap the
    // unsigned subtraction below.
    if (got == 0 || static_cast<std::size_t>(got) > left) SourceFailed(EIO);
    p += got;
    left -= static_cast<std::size_t>(got);
  }
}

namespace random_source_test_seam {

void SetReadFunction(ReadFunction function) {
  g_read.store(function != nullptr ? function : &OsRead, std::memory_order_relaxed);
}

}  // namespace random_source_test_seam
}  // namespace velquor
