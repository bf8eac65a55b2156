// The scans of the text parsers and writers: for the next of up to three
// given bytes, which the parsers' text and string runs use (the JSON
// parser's '"' and '\\', the XML parser's markup and reference bytes), past a
// run of number characters or of white space, for the bytes that
// writers escape, and for the first byte above 0x7F. The variant is chosen per parse through the CPU-feature
// dispatch: AVX2 (64-byte blocks for the searches, 32 bytes a step for the
// number run), SSE2 (16 bytes; every x86-64 processor has it, so it is used
// whenever the dispatch is not narrowed to the portable code), and the
// portable one (the byte search 8 bytes a step in a 64-bit word, the rest a
// byte a step). Every variant reads only inside [p, end).
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velquor::byte_scan {

enum Level : uint8_t { kPortable = 0, kSse2 = 1, kAvx2 = 2 };

// The variant the dispatch allows now.
Level ChooseLevel();

// Bit i set when byte i of the 16 bytes at p is a, b or c (p + 16 must lie
// inside the input). Inline, so that constant bytes fold into the loop.
inline __attribute__((always_inline)) uint32_t Mask16(const char* p, char a, char b, char c, Level level) {
#if defined(__SSE2__)
  if (level != kPortable) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(a)), _mm_cmpeq_epi8(v, _mm_set1_epi8(b))),
                                     _mm_cmpeq_epi8(v, _mm_set1_epi8(c)));
    return static_cast<uint32_t>(_mm_movemask_epi8(hit));
  }
#else
  (void)level;
#endif
  // Exact per-byte matches (no borrow between bytes), gathered to one bit
  // per byte by a multiply.
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  constexpr uint64_t kEach = 0x0101010101010101ull;
  const uint64_t ka = kEach * static_cast<uint8_t>(a);
  const uint64_t kb = kEach * static_cast<uint8_t>(b);
  const uint64_t kc = kEach * static_cast<uint8_t>(c);
  uint32_t bits = 0;
  for (int half = 0; half < 2; ++half) {
    uint64_t v;
    std::memcpy(&v, p + 8 * half, 8);
    const uint64_t xa = v ^ ka;
    const uint64_t xb = v ^ kb;
    const uint64_t xc = v ^ kc;
    const uint64_t za = ~(((xa & kLow7) + kLow7) | xa | kLow7);
    const uint64_t zb = ~(((xb & kLow7) + kLow7) | xb | kLow7);
    const uint64_t zc = ~(((xc & kLow7) + kLow7) | xc | kLow7);
    const uint64_t hit = (za | zb | zc) >> 7;  // 0x01 in each matching byte
    bits |= static_cast<uint32_t>((hit * 0x0102040810204080ull) >> 56) << (8 * half);
  }
  return bits;
}

// Bit i set when byte i of the 16 bytes at p is a, b, c or a control byte
// (below 0x20), the bytes that text writers escape (p + 16 must lie inside
// the input).
inline __attribute__((always_inline)) uint32_t MaskWithControls16(const char* p, char a, char b, char c, Level level) {
#if defined(__SSE2__)
  if (level != kPortable) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(0x1F)), _mm_set1_epi8(0x1F));
    const __m128i ab = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(a)), _mm_cmpeq_epi8(v, _mm_set1_epi8(b)));
    const __m128i hit = _mm_or_si128(ab, _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(c)), control));
    return static_cast<uint32_t>(_mm_movemask_epi8(hit));
  }
#endif
  uint32_t bits = Mask16(p, a, b, c, level);
  for (int i = 0; i < 16; ++i) bits |= static_cast<uint32_t>(static_cast<unsigned char>(p[i]) < 0x20) << i;
  return bits;
}

// The first byte in [p, end) that is a, b or c, or end. The AVX2 variant
// takes 64-byte blocks (two loads, one 64-bit mask) while the input lasts.
const char* FindAnyOf(const char* p, const char* end, char a, char b, char c, Level level);

// The first byte in [p, end) that is a, b, c or a control byte (below 0x20),
// or end: a string body's scan that validates as it goes.
const char* FindAnyOfWithControls(const char* p, const char* end, char a, char b, char c, Level level);

// The first byte in [p, end) above 0x7F, or end: how far a text is ASCII.
// The AVX2 variant takes 64-byte blocks, the SSE2 one 32 bytes a step, the
// portable one 8.
const char* FindNonAscii(const char* p, const char* end, Level level);

// White space: space, tab, line feed and carriage return, and with
// kFormFeed the form feed too (the markup white space of the XML parser;
// RFC 8259 section 2 has no form feed).
template <bool kFormFeed>
inline bool IsSpaceByte(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || (kFormFeed && c == '\f');
}

// Bit i set when byte i of the 16 bytes at p is no white space of
// IsSpaceByte<kFormFeed> (p + 16 must lie inside the input).
template <bool kFormFeed>
inline __attribute__((always_inline)) uint32_t NonSpaceMaskOf16(const char* p, Level level) {
#if defined(__SSE2__)
  if (level != kPortable) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Tab to carriage return less the vertical tab (and the form feed
    // without kFormFeed): v - '\t' is at most 4.
    const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8('\t'));
    __m128i excluded = _mm_cmpeq_epi8(v, _mm_set1_epi8('\v'));
    if (!kFormFeed) excluded = _mm_or_si128(excluded, _mm_cmpeq_epi8(v, _mm_set1_epi8('\f')));
    const __m128i control = _mm_andnot_si128(excluded, _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(4)), d));
    const __m128i space = _mm_or_si128(control, _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
    return ~static_cast<uint32_t>(_mm_movemask_epi8(space)) & 0xFFFFu;
  }
#endif
  uint32_t bits = 0;
  for (int i = 0; i < 16; ++i) {
    bits |= static_cast<uint32_t>(!IsSpaceByte<kFormFeed>(static_cast<unsigned char>(p[i]))) << i;
  }
  return bits;
}

// The JSON parser's white space (RFC 8259) and the XML parser's.
inline __attribute__((always_inline)) uint32_t NonJsonSpaceMask16(const char* p, Level level) {
  return NonSpaceMaskOf16<false>(p, level);
}
inline __attribute__((always_inline)) uint32_t NonSpaceMask16(const char* p, Level level) {
  return NonSpaceMaskOf16<true>(p, level);
}

// The characters of a JSON number as its parser takes them: digits, '+',
// '-', '.', 'E' and 'e'.
inline bool IsNumberChar(unsigned char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || (c | 0x20) == 'e';
}

// Bit i set when byte i of the 16 bytes at p is no number character (p + 16
// must lie inside the input).
inline __attribute__((always_inline)) uint32_t NonNumberMask16(const char* p, Level level) {
#if defined(__SSE2__)
  if (level != kPortable) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d);
    // '+' to '.' less ',': v - '+' is at most 3.
    const __m128i s = _mm_sub_epi8(v, _mm_set1_epi8('+'));
    const __m128i sign = _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(',')),
                                          _mm_cmpeq_epi8(_mm_min_epu8(s, _mm_set1_epi8(3)), s));
    const __m128i exponent = _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('e'));
    const __m128i number = _mm_or_si128(_mm_or_si128(digit, sign), exponent);
    return ~static_cast<uint32_t>(_mm_movemask_epi8(number)) & 0xFFFFu;
  }
#endif
  uint32_t bits = 0;
  for (int i = 0; i < 16; ++i) bits |= static_cast<uint32_t>(!IsNumberChar(static_cast<unsigned char>(p[i]))) << i;
  return bits;
}

// The first byte in [p, end) that is no number character, or end.
const char* SkipNumberChars(const char* p, const char* end, Level level);

// The bytes of a list of numbers in the 64 bytes at p (p + 64 must lie
// inside the input): bit i of each mask stands for byte i.
struct NumberListMasks {
  uint64_t other;   // no number character
  uint64_t commas;  // ','
  uint64_t closes;  // ']'
};
NumberListMasks NumberList64(const char* p, Level level);

namespace detail {
const char* FindAnyOfAvx2(const char* p, const char* end, char a, char b, char c);
const char* FindAnyOfWithControlsAvx2(const char* p, const char* end, char a, char b, char c);
const char* SkipNumberCharsAvx2(const char* p, const char* end);
const char* FindNonAsciiAvx2(const char* p, const char* end);
NumberListMasks NumberList64Avx2(const char* p);
}  // namespace detail

}  // namespace velquor::byte_scan
