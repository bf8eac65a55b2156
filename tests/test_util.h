// Small helpers shared by the GoogleTest programs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <malloc.h>
#include <time.h>

#include "foundation/core/memory.h"
#include "foundation/strings/inline_string.h"

namespace velquor::test_util {

// A size field of /proc/self/status in KiB ("VmRSS", "VmHWM"), -1 when
// it is missing.
inline long ProcessStatusKib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, field.size() + 1, field + ":") == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}
// Whether resident sizes measure the library's memory: under the address
// sanitizer its shadow and quarantine (freed blocks kept) outweigh it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kResidentSizesMeasure = false;
#else
inline constexpr bool kResidentSizesMeasure = true;
#endif

// The free memory the process holds goes back to the system: the large
// blocks the library keeps for reuse and the allocator's free pages. A
// child process measured for its growth calls it first, so that the pages
// it took over from the test count as they are used.
inline void ReturnFreeMemory() {
  ReleaseKeptBlocks();
  malloc_trim(0);
}

// How much more than now the process held at most while step ran, in KiB:
// the peak resident size is lowered to the present one first.
template <class F>
long PeakResidentGrowthKib(F&& step) {
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = ProcessStatusKib("VmRSS");
  step();
  return ProcessStatusKib("VmHWM") - before;
}

// The processor time this thread has used, in seconds: for a test that
// compares the times of two pieces of its own work, what other processes
// take of a busy machine does not count.
inline double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The bytes of a ByteString as a std::string, for comparisons and messages.
inline std::string Str(const ByteString& s) { return std::string(s.Data(), static_cast<std::size_t>(s.Length())); }
// And back: a ByteString holding the bytes of a std::string.
inline ByteString ByteStringOf(const std::string& s) {
  ByteString b;
  b.Assign(s.data(), static_cast<int>(s.size()));
  return b;
}
template <int N>
std::string Str(const InlineString<N>& s) {
  return std::string(s.Data(), static_cast<std::size_t>(s.Length()));
}

// Upper-case hex with a space between bytes: "30 03 02 01 05".
inline std::string SpacedHex(const void* data, int length) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  const auto* p = static_cast<const uint8_t*>(data);
  for (int i = 0; i < length; ++i) {
    if (i > 0) out += ' ';
    out += kDigits[p[i] >> 4];
    out += kDigits[p[i] & 15];
  }
  return out;
}

// SpacedHex of anything with Data() and Length().
template <class S>
std::string SpacedHex(const S& s) {
  return SpacedHex(s.Data(), s.Length());
}

// The bytes written as hex pairs, spaces between them skipped.
inline std::vector<uint8_t> HexBytes(const std::string& hex) {
  std::vector<uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size();) {
    if (hex[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return out;
}

// The bytes of a buffer (anything with Bytes() and Length()) as numbers, for
// comparing with a table.
template <class B>
std::vector<int> BytesOf(const B& b) {
  return std::vector<int>(b.Bytes(), b.Bytes() + b.Length());
}

}  // namespace velquor::test_util
