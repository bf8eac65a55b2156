#include "foundation/text/utf8_scan.h"

#include <cstring>

namespace velquor::byte_scan {

namespace {

// The short ASCII runs between the characters of a non-ASCII text are
// stepped over eight bytes at a time, longer ones by the byte scan.
const char* CheckSequences(const char* p, const char* end, Level level) {
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  while (p < end) {
    if (static_cast<unsigned char>(*p) < 0x80) {
      if (end - p < 8) {
        ++p;
        continue;
      }
      uint64_t word;
      std::memcpy(&word, p, 8);
      if ((word & kHigh) == 0) {
        p = FindNonAscii(p + 8, end, level);
        continue;
      }
      p += __builtin_ctzll(word & kHigh) / 8;
    }
    uint32_t n = 0;
    if (ReadUtf8Sequence(reinterpret_cast<const unsigned char*>(p), static_cast<uint32_t>(end - p), &n) !=
        Utf8Sequence::kWhole) {
      return p;
    }
    p += n;
  }
  return end;
}

}  // namespace

const char* WellFormedUtf8End(const char* p, const char* end, Level level) {
#if defined(__x86_64__) && defined(__SSE2__)
  if (level == kAvx2 && end - p >= 64) {
    // The blocks the vector check accepts, then from the start of the
    // sequence it stopped in (or the last bytes) a sequence at a time.
    const char* checked = detail::WellFormedUtf8EndAvx2(p, end);
    const char* q = checked;
    for (int k = 0; k < 3 && q > p && (static_cast<unsigned char>(q[-1]) & 0xC0) == 0x80; ++k) --q;
    if (q > p && static_cast<unsigned char>(q[-1]) >= 0xC0) --q;
    return CheckSequences(q, end, kSse2);
  }
#endif
  return CheckSequences(p, end, level);
}

}  // namespace velquor::byte_scan
