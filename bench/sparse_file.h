// The large download files of the transfer benchmarks: sparse, and read once
// before any timed download, so that every run, ours or the peer's, reads
// them from the page cache (the first reader of a fresh sparse file pays
// for filling the cache, which is not what the runs compare).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velquor::bench {

inline bool MakeCachedSparseFile(const std::string& path, int64_t size) {
  const int fd = open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = ftruncate(fd, size) == 0;
  std::vector<char> block(1 << 20);
  while (ok) {
    const ssize_t n = read(fd, block.data(), block.size());
    if (n <= 0) {
      ok = n == 0;
      break;
    }
  }
  close(fd);
  return ok;
}

}  // namespace velquor::bench
