// The monotonic millisecond tick.
#include "foundation/text/tick_clock.h"

#include <ctime>

namespace velquor {

uint64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // The cast to 64 bits comes before the multiplication; 12 s and 345678901 ns give 12345, the
  // fraction cut off.
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

int32_t GetTickCountMs() { return TickFromMonotonicMs(MonotonicMs()); }

}  // namespace velquor
