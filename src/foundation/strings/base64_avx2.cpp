// Base64 groups with AVX2: 24 bytes to 32 characters and back per step.
// Encoding spreads each three bytes over a 32-bit lane, cuts the four 6-bit
// values out with multiplies and maps them to characters through a table of
// range offsets; decoding maps characters to values by range compares (any
// byte outside the alphabet stops the step) and packs them with multiply-adds.
#include "foundation/strings/base64_blocks.h"

#if defined(__x86_64__)

#include <immintrin.h>

#define VELQUOR_AVX2 __attribute__((target("avx2")))

namespace velquor::base64::detail {

namespace {

// Lane bytes s0..s11 (loaded four bytes late) to one group of three per
// 32-bit word, then the four 6-bit values of each group in its four bytes.
VELQUOR_AVX2 inline __m256i SplitGroups(__m256i in) {
  in = _mm256_shuffle_epi8(in, _mm256_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1,  //
                                               14, 15, 13, 14, 11, 12, 10, 11, 8, 9, 7, 8, 5, 6, 4, 5));
  const __m256i t0 = _mm256_and_si256(in, _mm256_set1_epi32(0x0FC0FC00));
  const __m256i t1 = _mm256_mulhi_epu16(t0, _mm256_set1_epi32(0x04000040));
  const __m256i t2 = _mm256_and_si256(in, _mm256_set1_epi32(0x003F03F0));
  const __m256i t3 = _mm256_mullo_epi16(t2, _mm256_set1_epi32(0x01000010));
  return _mm256_or_si256(t1, t3);
}

// Values 0-63 to characters: the offset of each value's range comes from a
// 16-entry table (A-Z, a-z, ten digit slots, then the two last characters).
VELQUOR_AVX2 inline __m256i ToCharacters(__m256i v, __m256i offsets) {
  __m256i index = _mm256_subs_epu8(v, _mm256_set1_epi8(51));
  index = _mm256_sub_epi8(index, _mm256_cmpgt_epi8(v, _mm256_set1_epi8(25)));
  return _mm256_add_epi8(v, _mm256_shuffle_epi8(offsets, index));
}

VELQUOR_AVX2 inline __m256i InRange(__m256i c, char low, char high) {
  return _mm256_and_si256(_mm256_cmpgt_epi8(c, _mm256_set1_epi8(static_cast<char>(low - 1))),
                          _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(high + 1)), c));
}

}  // namespace

VELQUOR_AVX2 std::size_t EncodeGroupsAvx2(const uint8_t* in, std::size_t groups, char* out, bool urlSafe) {
  const std::size_t bytes = groups * 3;
  if (bytes < 32) return 0;
  // Each step reads 32 bytes from four before its 24; the last one must stay
  // inside the input.
  const std::size_t steps = (bytes - 4) / 24;
  const char last62 = static_cast<char>((urlSafe ? '-' : '+') - 62);
  const char last63 = static_cast<char>((urlSafe ? '_' : '/') - 63);
  const __m256i offsets = _mm256_setr_epi8(65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, last62, last63, 0, 0,  //
                                           65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, last62, last63, 0, 0);
  // The first step cannot read before the input: load it in place and move
  // it four bytes up.
  __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
  block = _mm256_permutevar8x32_epi32(block, _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6));
  for (std::size_t s = 0; s < steps; ++s) {
    if (s > 0) block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + s * 24 - 4));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + s * 32), ToCharacters(SplitGroups(block), offsets));
  }
  return steps * 8;
}

VELQUOR_AVX2 std::size_t DecodeGroupsAvx2(const uint8_t* in, std::size_t n, uint8_t* out, bool urlSafe) {
  const char c62 = urlSafe ? '-' : '+';
  const char c63 = urlSafe ? '_' : '/';
  std::size_t groups = 0;
  for (; n >= 32; n -= 32, in += 32, out += 24, groups += 8) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    const __m256i upper = InRange(c, 'A', 'Z');
    const __m256i lower = InRange(c, 'a', 'z');
    const __m256i digit = InRange(c, '0', '9');
    const __m256i is62 = _mm256_cmpeq_epi8(c, _mm256_set1_epi8(c62));
    const __m256i is63 = _mm256_cmpeq_epi8(c, _mm256_set1_epi8(c63));
    const __m256i valid = _mm256_or_si256(_mm256_or_si256(upper, lower), _mm256_or_si256(digit, _mm256_or_si256(is62, is63)));
    if (_mm256_movemask_epi8(valid) != -1) break;
    __m256i delta = _mm256_and_si256(upper, _mm256_set1_epi8(-65));
    delta = _mm256_or_si256(delta, _mm256_and_si256(lower, _mm256_set1_epi8(-71)));
    delta = _mm256_or_si256(delta, _mm256_and_si256(digit, _mm256_set1_epi8(4)));
    delta = _mm256_or_si256(delta, _mm256_and_si256(is62, _mm256_set1_epi8(static_cast<char>(62 - c62))));
    delta = _mm256_or_si256(delta, _mm256_and_si256(is63, _mm256_set1_epi8(static_cast<char>(63 - c63))));
    const __m256i values = _mm256_add_epi8(c, delta);
    // Four 6-bit values per word to one 24-bit number, then its bytes in order.
    const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
    __m256i words = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
    words = _mm256_shuffle_epi8(words, _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,  //
                                                        2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
    words = _mm256_permutevar8x32_epi32(words, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
    // 24 bytes: the low 16 and the next 8, so nothing past them is written.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(words));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(words, 1));
  }
  return groups;
}

}  // namespace velquor::base64::detail

#else

namespace velquor::base64::detail {
std::size_t EncodeGroupsAvx2(const uint8_t*, std::size_t, char*, bool) { return 0; }
std::size_t DecodeGroupsAvx2(const uint8_t*, std::size_t, uint8_t*, bool) { return 0; }
}  // namespace velquor::base64::detail

#endif
