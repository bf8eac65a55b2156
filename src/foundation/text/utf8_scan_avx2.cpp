// The AVX2 check of well-formed UTF-8: each 32 bytes are looked up by the
// high nibble of the byte before, its low nibble and the high nibble of the
// byte itself, each table giving the faults that pair may show (one bit a
// fault); a fault is a bit set in all three. A third or fourth byte of a
// sequence is a continuation after a continuation, which the bytes two and
// three back must call for. A block of ASCII needs only that no sequence was
// cut before it.
#include "foundation/text/utf8_scan.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace velquor::byte_scan::detail {

namespace {

constexpr uint8_t kTooShort = 1 << 0;  // a lead, then no continuation
constexpr uint8_t kTooLong = 1 << 1;   // ASCII, then a continuation
constexpr uint8_t kOverlong3 = 1 << 2; // E0 80..9F
constexpr uint8_t kTooLarge = 1 << 3;  // F4 90..BF, F5.. 90..BF
constexpr uint8_t kSurrogate = 1 << 4; // ED A0..BF
constexpr uint8_t kOverlong2 = 1 << 5; // C0, C1
constexpr uint8_t kTooLarge1000 = 1 << 6;  // F5.. 80..8F
constexpr uint8_t kOverlong4 = 1 << 6;     // F0 80..8F
constexpr uint8_t kTwoConts = 1 << 7;      // a continuation after a continuation
constexpr uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

__attribute__((target("avx2"), always_inline)) inline __m256i Table(uint8_t t0, uint8_t t1, uint8_t t2, uint8_t t3,
                                                                    uint8_t t4, uint8_t t5, uint8_t t6, uint8_t t7,
                                                                    uint8_t t8, uint8_t t9, uint8_t t10, uint8_t t11,
                                                                    uint8_t t12, uint8_t t13, uint8_t t14, uint8_t t15) {
  return _mm256_setr_epi8(static_cast<char>(t0), static_cast<char>(t1), static_cast<char>(t2), static_cast<char>(t3),
                          static_cast<char>(t4), static_cast<char>(t5), static_cast<char>(t6), static_cast<char>(t7),
                          static_cast<char>(t8), static_cast<char>(t9), static_cast<char>(t10), static_cast<char>(t11),
                          static_cast<char>(t12), static_cast<char>(t13), static_cast<char>(t14), static_cast<char>(t15),
                          static_cast<char>(t0), static_cast<char>(t1), static_cast<char>(t2), static_cast<char>(t3),
                          static_cast<char>(t4), static_cast<char>(t5), static_cast<char>(t6), static_cast<char>(t7),
                          static_cast<char>(t8), static_cast<char>(t9), static_cast<char>(t10), static_cast<char>(t11),
                          static_cast<char>(t12), static_cast<char>(t13), static_cast<char>(t14), static_cast<char>(t15));
}

__attribute__((target("avx2"), always_inline)) inline __m256i HighNibble(__m256i v) {
  return _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
}

// The faults of the 32 bytes of input, prev the 32 before them.
__attribute__((target("avx2"), always_inline)) inline __m256i Faults(__m256i input, __m256i prev) {
  const __m256i joined = _mm256_permute2x128_si256(prev, input, 0x21);
  const __m256i prev1 = _mm256_alignr_epi8(input, joined, 15);
  const __m256i prev2 = _mm256_alignr_epi8(input, joined, 14);
  const __m256i prev3 = _mm256_alignr_epi8(input, joined, 13);
  const __m256i byte1High = _mm256_shuffle_epi8(
      Table(kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoConts, kTwoConts,
            kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort, kTooShort | kOverlong3 | kSurrogate,
            kTooShort | kTooLarge | kTooLarge1000 | kOverlong4),
      HighNibble(prev1));
  constexpr uint8_t kLarge = kCarry | kTooLarge | kTooLarge1000;
  const __m256i byte1Low = _mm256_shuffle_epi8(
      Table(kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry, kCarry | kTooLarge,
            kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge | kSurrogate, kLarge, kLarge),
      _mm256_and_si256(prev1, _mm256_set1_epi8(0x0F)));
  constexpr uint8_t kCont8 = kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4;
  constexpr uint8_t kCont9 = kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge;
  constexpr uint8_t kContAB = kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge;
  const __m256i byte2High = _mm256_shuffle_epi8(
      Table(kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kCont8, kCont9,
            kContAB, kContAB, kTooShort, kTooShort, kTooShort, kTooShort),
      HighNibble(input));
  const __m256i special = _mm256_and_si256(_mm256_and_si256(byte1High, byte1Low), byte2High);
  // 0x80 where the byte must be a third or fourth byte.
  const __m256i third = _mm256_subs_epu8(prev2, _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80)));
  const __m256i fourth = _mm256_subs_epu8(prev3, _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80)));
  const __m256i must = _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
  return _mm256_xor_si256(must, special);
}

// Nonzero when the 32 bytes end inside a sequence.
__attribute__((target("avx2"), always_inline)) inline __m256i Incomplete(__m256i v) {
  const __m256i limits = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                          -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1),
                                          static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1));
  return _mm256_subs_epu8(v, limits);
}

}  // namespace

// The start of the first 64-byte block from p that is not well-formed UTF-8
// whole, or that a sequence cut before it goes into, or where fewer than 64
// bytes remain: every byte before it is well-formed but for a sequence that
// may be cut at its end.
__attribute__((target("avx2"))) const char* WellFormedUtf8EndAvx2(const char* p, const char* end) {
  __m256i prev = _mm256_setzero_si256();
  __m256i cut = _mm256_setzero_si256();
  while (end - p >= 64) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    if (_mm256_movemask_epi8(_mm256_or_si256(a, b)) == 0) {
      if (!_mm256_testz_si256(cut, cut)) break;
    } else {
      const __m256i faults = _mm256_or_si256(Faults(a, prev), Faults(b, a));
      if (!_mm256_testz_si256(faults, faults)) break;
      cut = Incomplete(b);
    }
    prev = b;
    p += 64;
  }
  return p;
}

}  // namespace velquor::byte_scan::detail
#endif
