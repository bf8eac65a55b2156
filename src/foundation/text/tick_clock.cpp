// The monotonic millisecond tick.
#include "foundation/text/tick_clock.h"

#include <ctime>

namespace velquor {

int32_t GetTickCountMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return TickFromMonotonicMs(ms);
}

}  // namespace velquor
