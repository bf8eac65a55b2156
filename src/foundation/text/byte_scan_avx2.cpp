// The AVX2 variants of the byte scans: the searches for given bytes take
// 64-byte blocks, the number run 32 bytes a step, the masks of a number
// list 64 bytes at once.
#include "foundation/text/byte_scan.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace velquor::byte_scan::detail {

namespace {

// Bit i set when byte i of the 32 bytes at p is a, b or c (or, with
// controls, below 0x20).
template <bool kControls>
__attribute__((target("avx2"), always_inline)) inline uint32_t Hits32(const char* p, __m256i va, __m256i vb,
                                                                       __m256i vc) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  __m256i hit =
      _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, va), _mm256_cmpeq_epi8(v, vb)), _mm256_cmpeq_epi8(v, vc));
  if (kControls) {
    const __m256i top = _mm256_set1_epi8(0x1F);
    hit = _mm256_or_si256(hit, _mm256_cmpeq_epi8(_mm256_max_epu8(v, top), top));
  }
  return static_cast<uint32_t>(_mm256_movemask_epi8(hit));
}

// 64-byte blocks (two loads, one 64-bit mask) while they last, then one
// 32-byte step, then the 16-byte steps and the last bytes of the SSE2
// variant.
template <bool kControls>
__attribute__((target("avx2"))) const char* Find(const char* p, const char* end, char a, char b, char c) {
  const __m256i va = _mm256_set1_epi8(a);
  const __m256i vb = _mm256_set1_epi8(b);
  const __m256i vc = _mm256_set1_epi8(c);
  while (end - p >= 64) {
    const uint64_t bits = Hits32<kControls>(p, va, vb, vc) |
                          static_cast<uint64_t>(Hits32<kControls>(p + 32, va, vb, vc)) << 32;
    if (bits != 0) return p + __builtin_ctzll(bits);
    p += 64;
  }
  if (end - p >= 32) {
    const uint32_t bits = Hits32<kControls>(p, va, vb, vc);
    if (bits != 0) return p + __builtin_ctz(bits);
    p += 32;
  }
  return kControls ? FindAnyOfWithControls(p, end, a, b, c, kSse2) : FindAnyOf(p, end, a, b, c, kSse2);
}

}  // namespace

const char* FindAnyOfAvx2(const char* p, const char* end, char a, char b, char c) { return Find<false>(p, end, a, b, c); }

const char* FindAnyOfWithControlsAvx2(const char* p, const char* end, char a, char b, char c) {
  return Find<true>(p, end, a, b, c);
}

// 0xFF in each byte of v that is a number character.
__attribute__((target("avx2"), always_inline)) inline __m256i NumberBytes(__m256i v) {
  const __m256i d = _mm256_sub_epi8(v, _mm256_set1_epi8('0'));
  const __m256i digit = _mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_set1_epi8(9)), d);
  const __m256i s = _mm256_sub_epi8(v, _mm256_set1_epi8('+'));
  const __m256i sign = _mm256_andnot_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(',')),
                                           _mm256_cmpeq_epi8(_mm256_min_epu8(s, _mm256_set1_epi8(3)), s));
  const __m256i exponent = _mm256_cmpeq_epi8(_mm256_or_si256(v, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('e'));
  return _mm256_or_si256(_mm256_or_si256(digit, sign), exponent);
}

__attribute__((target("avx2"))) const char* SkipNumberCharsAvx2(const char* p, const char* end) {
  while (end - p >= 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const uint32_t bits = ~static_cast<uint32_t>(_mm256_movemask_epi8(NumberBytes(v)));
    if (bits != 0) return p + __builtin_ctz(bits);
    p += 32;
  }
  return SkipNumberChars(p, end, kSse2);
}

__attribute__((target("avx2"))) const char* FindNonAsciiAvx2(const char* p, const char* end) {
  while (end - p >= 64) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    if (_mm256_movemask_epi8(_mm256_or_si256(a, b)) != 0) break;
    p += 64;
  }
  // The block that holds the byte, and the last bytes: 32 bytes a step of
  // the SSE2 variant, then 8, then one.
  return FindNonAscii(p, end, kSse2);
}

__attribute__((target("avx2"))) NumberListMasks NumberList64Avx2(const char* p) {
  NumberListMasks m{0, 0, 0};
  for (int half = 0; half < 2; ++half) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * half));
    const int shift = 32 * half;
    m.other |= static_cast<uint64_t>(~static_cast<uint32_t>(_mm256_movemask_epi8(NumberBytes(v)))) << shift;
    m.commas |= static_cast<uint64_t>(static_cast<uint32_t>(
                    _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(','))))) << shift;
    m.closes |= static_cast<uint64_t>(static_cast<uint32_t>(
                    _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(']'))))) << shift;
  }
  return m;
}

}  // namespace velquor::byte_scan::detail
#endif
