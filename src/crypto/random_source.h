// RandomSource: the library's one entry for random bytes. Every byte comes
// from the operating system's cryptographically secure source; the object
// keeps no state of its own, so any number of them may exist and be used from
// any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace velquor {

class RandomSource {
 public:
  RandomSource() = default;
  ~RandomSource() = default;

  // Writes `length` random bytes to buffer[offset] .. buffer[offset + length - 1]
  // and touches nothing else; does nothing for a null buffer or length <= 0.
  // Every requested byte is written: short reads and interruptions are
  // retried, and a failing operating-system source ends the process rather
  // than hand out predictable bytes.
  void Fill(uint8_t* buffer, int offset, int length);
};

namespace random_source_test_seam {

// The operating-system read (getrandom semantics: returns the byte count or
// -1 with errno set). Null restores the real source.
using ReadFunction = ssize_t (*)(void* buffer, std::size_t length, unsigned flags);
void SetReadFunction(ReadFunction function);

}  // namespace random_source_test_seam
}  // namespace velquor
