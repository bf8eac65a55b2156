// The AVX2 variants of the byte scans: 32 bytes a step.
#include "foundation/text/byte_scan.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace velquor::byte_scan::detail {

__attribute__((target("avx2"))) const char* FindAnyOfAvx2(const char* p, const char* end, char a, char b, char c) {
  const __m256i va = _mm256_set1_epi8(a);
  const __m256i vb = _mm256_set1_epi8(b);
  const __m256i vc = _mm256_set1_epi8(c);
  while (end - p >= 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i hit =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, va), _mm256_cmpeq_epi8(v, vb)), _mm256_cmpeq_epi8(v, vc));
    const uint32_t bits = static_cast<uint32_t>(_mm256_movemask_epi8(hit));
    if (bits != 0) return p + __builtin_ctz(bits);
    p += 32;
  }
  // The last bytes of the input, fewer than 32, by the 16-byte step.
  return FindAnyOf(p, end, a, b, c, kSse2);
}

__attribute__((target("avx2"))) const char* SkipNumberCharsAvx2(const char* p, const char* end) {
  while (end - p >= 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i d = _mm256_sub_epi8(v, _mm256_set1_epi8('0'));
    const __m256i digit = _mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_set1_epi8(9)), d);
    const __m256i s = _mm256_sub_epi8(v, _mm256_set1_epi8('+'));
    const __m256i sign = _mm256_andnot_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(',')),
                                             _mm256_cmpeq_epi8(_mm256_min_epu8(s, _mm256_set1_epi8(3)), s));
    const __m256i exponent = _mm256_cmpeq_epi8(_mm256_or_si256(v, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('e'));
    const __m256i number = _mm256_or_si256(_mm256_or_si256(digit, sign), exponent);
    const uint32_t bits = ~static_cast<uint32_t>(_mm256_movemask_epi8(number));
    if (bits != 0) return p + __builtin_ctz(bits);
    p += 32;
  }
  return SkipNumberChars(p, end, kSse2);
}

}  // namespace velquor::byte_scan::detail
#endif
