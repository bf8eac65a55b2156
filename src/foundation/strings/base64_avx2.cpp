// Base64 groups with AVX2: 24 bytes to 32 characters and back per step.
// Encoding spreads each three bytes over a 32-bit lane, cuts the four 6-bit
// values out with multiplies and maps them to characters through a table of
// range offsets; decoding checks and maps characters through tables of their
// two nibbles (any byte outside the alphabet stops the step) and packs the
// values with multiply-adds.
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

// A byte is outside the alphabet when the classes of its low nibble's table
// entry meet those of its high nibble's. Classes: 0x10 high nibbles that
// never start a character (0, 1, 8-F); 0x01 "2x" but the two characters
// there; 0x02 "3x" past the digits; 0x04 "4x" and "6x" at 0 ('@', '`'); 0x08
// "5x" past 'Z' (standard) or "5x" B-E (URL-safe, where "5F" is '_'); 0x20
// "7x" past 'z' (URL-safe).
struct NibbleTables {
  __m256i low, high, offsets;
};

VELQUOR_AVX2 inline NibbleTables DecodeTables(bool urlSafe) {
  NibbleTables t;
  if (!urlSafe) {
    // '+' 2B and '/' 2F; 5x and 7x both end at A.
    t.low = _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B,
                             0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B,
                             0x1B, 0x1A);
    t.high = _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10,
                              0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10,
                              0x10, 0x10);
  } else {
    // '-' 2D and '_' 5F; 7x ends at A, 5x too but for F.
    t.low = _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x3B, 0x3B, 0x3A, 0x3B,
                             0x33, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x3B, 0x3B, 0x3A,
                             0x3B, 0x33);
    t.high = _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x20, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10,
                              0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x20, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10,
                              0x10, 0x10);
  }
  // What a character adds to become its value, by its high nibble; entry 1
  // is the 63rd character's (its index moved there), entry 2 the 62nd's.
  const char c62 = static_cast<char>(62 - (urlSafe ? '-' : '+'));
  const char c63 = static_cast<char>(63 - (urlSafe ? '_' : '/'));
  t.offsets = _mm256_setr_epi8(0, c63, c62, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0,  //
                               0, c63, c62, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
  return t;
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
  const NibbleTables t = DecodeTables(urlSafe);
  const __m256i last = _mm256_set1_epi8(static_cast<char>(urlSafe ? '_' : '/'));
  // The 63rd character's index: 2 - 1 ('/') or 5 - 4 ('_').
  const __m256i lastShift = _mm256_set1_epi8(static_cast<char>(urlSafe ? -4 : -1));
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  std::size_t groups = 0;
  for (; n >= 32; n -= 32, in += 32, out += 24, groups += 8) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    const __m256i high = _mm256_and_si256(_mm256_srli_epi32(c, 4), nibble);
    const __m256i lowClasses = _mm256_shuffle_epi8(t.low, _mm256_and_si256(c, nibble));
    const __m256i highClasses = _mm256_shuffle_epi8(t.high, high);
    if (!_mm256_testz_si256(lowClasses, highClasses)) break;
    const __m256i index = _mm256_add_epi8(high, _mm256_and_si256(_mm256_cmpeq_epi8(c, last), lastShift));
    const __m256i values = _mm256_add_epi8(c, _mm256_shuffle_epi8(t.offsets, index));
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
