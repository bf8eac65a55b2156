// The millisecond tick for time-outs and elapsed times: a monotonic clock,
// unaffected by changes of the time of day, reduced to 32 bits. The value
// wraps every 2^32 ms (about 49.7 days); compare ticks only through
// TickDifferenceMs, which stays right across the wrap.
#pragma once

#include <cstdint>

namespace velquor {

int32_t GetTickCountMs();
// Milliseconds of the monotonic clock, unreduced: deadlines kept in 64 bits
// never wrap.
uint64_t MonotonicMs();
// Milliseconds from earlier to later, modulo 2^32.
inline uint32_t TickDifferenceMs(int32_t later, int32_t earlier) {
  return static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier);
}
// The tick of a monotonic time in milliseconds (the reduction GetTickCountMs uses).
inline int32_t TickFromMonotonicMs(uint64_t ms) { return static_cast<int32_t>(static_cast<uint32_t>(ms)); }

}  // namespace velquor
