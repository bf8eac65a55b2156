// The choice of the byte scans and their SSE2 and portable loops.
#include "foundation/text/byte_scan.h"

#include "foundation/core/cpu_features.h"

namespace velquor::byte_scan {

// The SSE2 level needs no feature test of its own, because this branch is compiled only when the
// build already targets SSE2.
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

namespace {

// The SSE2 and portable searches: 16 bytes a step, the last bytes one by one.
template <bool kControls>
const char* Find(const char* p, const char* end, char a, char b, char c, Level level) {
  // Only whole blocks are loaded, so no read passes end; fewer than 16 bytes are left to the loop
  // below.
  while (end - p >= 16) {
    const uint32_t bits = kControls ? MaskWithControls16(p, a, b, c, level) : Mask16(p, a, b, c, level);
    // Bit k of the mask stands for p[k], so the lowest set bit is the earliest match: bits of 0x48
    // (bits 3 and 6) return p + 3.
    if (bits != 0) return p + __builtin_ctz(bits);
    p += 16;
  }
  while (p < end && (!kControls || static_cast<unsigned char>(*p) >= 0x20) && *p != a && *p != b && *p != c) ++p;
  // When nothing matches, p has reached end, so callers compare the result with end and not with
  // null.
  return p;
}

}  // namespace

const char* FindAnyOf(const char* p, const char* end, char a, char b, char c, Level level) {
#if defined(__x86_64__) && defined(__SSE2__)
  if (level == kAvx2) return detail::FindAnyOfAvx2(p, end, a, b, c);
#endif
  return Find<false>(p, end, a, b, c, level);
}

const char* FindAnyOfWithControls(const char* p, const char* end, char a, char b, char c, Level level) {
#if defined(__x86_64__) && defined(__SSE2__)
  if (level == kAvx2) return detail::FindAnyOfWithControlsAvx2(p, end, a, b, c);
#endif
  return Find<true>(p, end, a, b, c, level);
}

const char* SkipNumberChars(const char* p, const char* end, Level level) {
#if defined(__x86_64__) && defined(__SSE2__)
  if (level == kAvx2) return detail::SkipNumberCharsAvx2(p, end);
#endif
  while (end - p >= 16) {
    // The mask marks bytes that cannot be in a number, so the first set bit is where the run
    // stops.
    const uint32_t bits = NonNumberMask16(p, level);
    if (bits != 0) return p + __builtin_ctz(bits);
    p += 16;
  }
  while (p < end && IsNumberChar(static_cast<unsigned char>(*p))) ++p;
  return p;
}

const char* FindNonAscii(const char* p, const char* end, Level level) {
#if defined(__x86_64__) && defined(__SSE2__)
  if (level == kAvx2) return detail::FindNonAsciiAvx2(p, end);
  if (level != kPortable) {
    while (end - p >= 32) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
      // The combined test tells only that one of the 32 bytes is non-ASCII. Breaking without
      // moving p leaves it to the narrower loops below to find which.
      if (_mm_movemask_epi8(_mm_or_si128(a, b)) != 0) break;
      p += 32;
    }
  }
#else
  (void)level;
#endif
  while (end - p >= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    // Each 0x80 tests the top bit of one byte, so the result does not depend on byte order. The
    // byte loop then finds the position.
    if ((word & 0x8080808080808080ull) != 0) break;
    p += 8;
  }
  while (p < end && static_cast<unsigned char>(*p) < 0x80) ++p;
  return p;
}

// All 64 bytes at p are read and there is no end to check against, so the caller must have that
// many. Bit i of each mask stands for p[i]: a comma at byte 5 of block k = 2 sets bit 37 of
// commas.
NumberListMasks NumberList64(const char* p, Level level) {
#if defined(__x86_64__) && defined(__SSE2__)
  if (level == kAvx2) return detail::NumberList64Avx2(p);
#endif
  NumberListMasks m{0, 0, 0};
  for (int k = 0; k < 4; ++k) {
    const char* at = p + 16 * k;
    // The widening to 64 bits must come before the shift, which reaches 48 and would be undefined
    // on a 32-bit value.
    m.other |= static_cast<uint64_t>(NonNumberMask16(at, level)) << (16 * k);
    m.commas |= static_cast<uint64_t>(Mask16(at, ',', ',', ',', level)) << (16 * k);
    m.closes |= static_cast<uint64_t>(Mask16(at, ']', ']', ']', level)) << (16 * k);
  }
  return m;
}

}  // namespace velquor::byte_scan
