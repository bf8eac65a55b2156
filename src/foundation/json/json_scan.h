// The string scan of the JSON parser: where the next '"' or '\\' stands. The
// variant is chosen per parse through the CPU-feature dispatch: AVX2 (32
// bytes a step), SSE2 (16 bytes; every x86-64 processor has it, so it is used
// whenever the dispatch is not narrowed to the portable code), and the
// portable one (8 bytes a step in a 64-bit word). Every variant reads only
// inside [p, end).
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velquor::json_scan {

enum Level : uint8_t { kPortable = 0, kSse2 = 1, kAvx2 = 2 };

// The variant the dispatch allows now.
Level ChooseLevel();

// Bit i set when byte i of the 16 bytes at p is '"' or '\\' (p + 16 must lie
// inside the input).
inline uint32_t QuoteOrBackslashMask16(const char* p, Level level) {
#if defined(__SSE2__)
  if (level != kPortable) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
    return static_cast<uint32_t>(_mm_movemask_epi8(hit));
  }
#else
  (void)level;
#endif
  // Exact per-byte matches (no borrow between bytes), gathered to one bit
  // per byte by a multiply.
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  uint32_t bits = 0;
  for (int half = 0; half < 2; ++half) {
    uint64_t v;
    std::memcpy(&v, p + 8 * half, 8);
    const uint64_t q = v ^ 0x2222222222222222ull;
    const uint64_t b = v ^ 0x5C5C5C5C5C5C5C5Cull;
    const uint64_t zq = ~(((q & kLow7) + kLow7) | q | kLow7);
    const uint64_t zb = ~(((b & kLow7) + kLow7) | b | kLow7);
    const uint64_t hit = (zq | zb) >> 7;  // 0x01 in each matching byte
    bits |= static_cast<uint32_t>((hit * 0x0102040810204080ull) >> 56) << (8 * half);
  }
  return bits;
}

// The first '"' or '\\' in [p, end), or end.
const char* FindQuoteOrBackslash(const char* p, const char* end, Level level);

namespace detail {
const char* FindQuoteOrBackslashAvx2(const char* p, const char* end);
}  // namespace detail

}  // namespace velquor::json_scan
