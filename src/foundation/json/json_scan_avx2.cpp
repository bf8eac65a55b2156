// The AVX2 variant of the JSON string scan: 32 bytes a step.
#include "foundation/json/json_scan.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace velquor::json_scan::detail {

__attribute__((target("avx2"))) const char* FindQuoteOrBackslashAvx2(const char* p, const char* end) {
  const __m256i quote = _mm256_set1_epi8('"');
  const __m256i backslash = _mm256_set1_epi8('\\');
  while (end - p >= 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i hit = _mm256_or_si256(_mm256_cmpeq_epi8(v, quote), _mm256_cmpeq_epi8(v, backslash));
    const uint32_t bits = static_cast<uint32_t>(_mm256_movemask_epi8(hit));
    if (bits != 0) return p + __builtin_ctz(bits);
    p += 32;
  }
  // The last bytes of the input, fewer than 32, by the 16-byte step.
  return FindQuoteOrBackslash(p, end, kSse2);
}

}  // namespace velquor::json_scan::detail
#endif
