// The choice of the JSON string scan and its SSE2 and portable loops.
#include "foundation/json/json_scan.h"

#include "crypto/cpu_features.h"

namespace velquor::json_scan {

Level ChooseLevel() {
#if defined(__x86_64__) && defined(__SSE2__)
  const uint32_t usable = UsableCpuFeatures();
  if ((usable & kCpuAvx2) != 0) return kAvx2;
  // A dispatch narrowed to nothing asks for the portable code.
  return usable != 0 ? kSse2 : kPortable;
#else
  return kPortable;
#endif
}

const char* FindQuoteOrBackslash(const char* p, const char* end, Level level) {
#if defined(__x86_64__) && defined(__SSE2__)
  if (level == kAvx2) return detail::FindQuoteOrBackslashAvx2(p, end);
#endif
  while (end - p >= 16) {
    const uint32_t bits = QuoteOrBackslashMask16(p, level);
    if (bits != 0) return p + __builtin_ctz(bits);
    p += 16;
  }
  while (p < end && *p != '"' && *p != '\\') ++p;
  return p;
}

}  // namespace velquor::json_scan
