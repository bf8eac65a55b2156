// SHA-256 block function with the x86 SHA extensions: two rounds per
// sha256rnds2, the schedule four words at a time with sha256msg1/msg2. The
// state lives as ABEF/CDGH register pairs, the layout the instructions use.
#include "crypto/hash/sha/sha_compress.h"

#if defined(VELQUOR_SHA_X86)

#include <immintrin.h>

namespace velquor {

namespace {

}  // namespace

// Four rounds of group g; cur holds W[4g..4g+3], prev the group before, next
// the one after (which at this point holds msg1 of its sources).
#define SHA256_GROUP(g, cur, prev, next)                                                    \
  msg = _mm_add_epi32(cur, _mm_load_si128(reinterpret_cast<const __m128i*>(kSha256RoundConstants + 4 * (g)))); \
  state1 = _mm_sha256rnds2_epu32(state1, state0, msg);                                       \
  if ((g) >= 3 && (g) <= 14) {                                                               \
    next = _mm_sha256msg2_epu32(_mm_add_epi32(next, _mm_alignr_epi8(cur, prev, 4)), cur);    \
  }                                                                                          \
  state0 = _mm_sha256rnds2_epu32(state0, state1, _mm_shuffle_epi32(msg, 0x0E));              \
  if ((g) >= 1 && (g) <= 12) prev = _mm_sha256msg1_epu32(prev, cur);

__attribute__((target("sha,sse4.1,ssse3"))) void Sha256CompressShaNi(uint32_t h[8], const uint8_t* p,
                                                                     size_t blocks) {
  const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bll, 0x0405060700010203ll);
  __m128i tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)), 0xB1);  // CDAB
  __m128i state1 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + 4)), 0x1B);  // EFGH
  __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);     // ABEF
  state1 = _mm_blend_epi16(state1, tmp, 0xF0);          // CDGH
  for (; blocks > 0; --blocks, p += 64) {
    const __m128i save0 = state0, save1 = state1;
    __m128i msg;
    __m128i w0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), byteSwap);
    __m128i w1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), byteSwap);
    __m128i w2 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)), byteSwap);
    __m128i w3 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)), byteSwap);
    SHA256_GROUP(0, w0, w3, w1)
    SHA256_GROUP(1, w1, w0, w2)
    SHA256_GROUP(2, w2, w1, w3)
    SHA256_GROUP(3, w3, w2, w0)
    SHA256_GROUP(4, w0, w3, w1)
    SHA256_GROUP(5, w1, w0, w2)
    SHA256_GROUP(6, w2, w1, w3)
    SHA256_GROUP(7, w3, w2, w0)
    SHA256_GROUP(8, w0, w3, w1)
    SHA256_GROUP(9, w1, w0, w2)
    SHA256_GROUP(10, w2, w1, w3)
    SHA256_GROUP(11, w3, w2, w0)
    SHA256_GROUP(12, w0, w3, w1)
    SHA256_GROUP(13, w1, w0, w2)
    SHA256_GROUP(14, w2, w1, w3)
    SHA256_GROUP(15, w3, w2, w0)
    state0 = _mm_add_epi32(state0, save0);
    state1 = _mm_add_epi32(state1, save1);
  }
  tmp = _mm_shuffle_epi32(state0, 0x1B);        // FEBA
  state1 = _mm_shuffle_epi32(state1, 0xB1);     // DCHG
  state0 = _mm_blend_epi16(tmp, state1, 0xF0);  // DCBA
  state1 = _mm_alignr_epi8(state1, tmp, 8);     // HGFE
  _mm_storeu_si128(reinterpret_cast<__m128i*>(h), state0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(h + 4), state1);
}

#undef SHA256_GROUP

}  // namespace velquor

#endif
