// SHA-1 block function with the x86 SHA extensions: four rounds per
// sha1rnds4, E carried by sha1nexte, the schedule four words at a time with
// sha1msg1, xor and sha1msg2.
#include "crypto/hash/sha/sha_compress.h"

#if defined(VELQUOR_SHA_X86)

#include <immintrin.h>

namespace velquor {

// Four rounds of group g (0..19). cur holds W[4g..4g+3]; `e` is the E input
// of this group and `eNext` receives ABCD for the next one; next/prev/back2
// are the schedule slots of groups g+1, g-1 and g+2.
#define SHA1_GROUP(g, e, eNext, cur, next, prev, back2)                    \
  if ((g) == 0) {                                                          \
    e = _mm_add_epi32(e, cur);                                             \
  } else {                                                                 \
    e = _mm_sha1nexte_epu32(e, cur);                                       \
  }                                                                        \
  eNext = abcd;                                                            \
  if ((g) >= 3 && (g) <= 18) next = _mm_sha1msg2_epu32(next, cur);         \
  abcd = _mm_sha1rnds4_epu32(abcd, e, (g) / 5);                            \
  if ((g) >= 1 && (g) <= 16) prev = _mm_sha1msg1_epu32(prev, cur);         \
  if ((g) >= 2 && (g) <= 17) back2 = _mm_xor_si128(back2, cur);

__attribute__((target("sha,sse4.1,ssse3"))) void Sha1CompressShaNi(uint32_t h[5], const uint8_t* p,
                                                                   size_t blocks) {
  const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607ll, 0x08090a0b0c0d0e0fll);
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)), 0x1B);
  __m128i e0 = _mm_set_epi32(static_cast<int>(h[4]), 0, 0, 0);
  __m128i e1;
  for (; blocks > 0; --blocks, p += 64) {
    const __m128i abcdSave = abcd, eSave = e0;
    __m128i w0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), byteSwap);
    __m128i w1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), byteSwap);
    __m128i w2 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)), byteSwap);
    __m128i w3 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)), byteSwap);
    SHA1_GROUP(0, e0, e1, w0, w1, w3, w2)
    SHA1_GROUP(1, e1, e0, w1, w2, w0, w3)
    SHA1_GROUP(2, e0, e1, w2, w3, w1, w0)
    SHA1_GROUP(3, e1, e0, w3, w0, w2, w1)
    SHA1_GROUP(4, e0, e1, w0, w1, w3, w2)
    SHA1_GROUP(5, e1, e0, w1, w2, w0, w3)
    SHA1_GROUP(6, e0, e1, w2, w3, w1, w0)
    SHA1_GROUP(7, e1, e0, w3, w0, w2, w1)
    SHA1_GROUP(8, e0, e1, w0, w1, w3, w2)
    SHA1_GROUP(9, e1, e0, w1, w2, w0, w3)
    SHA1_GROUP(10, e0, e1, w2, w3, w1, w0)
    SHA1_GROUP(11, e1, e0, w3, w0, w2, w1)
    SHA1_GROUP(12, e0, e1, w0, w1, w3, w2)
    SHA1_GROUP(13, e1, e0, w1, w2, w0, w3)
    SHA1_GROUP(14, e0, e1, w2, w3, w1, w0)
    SHA1_GROUP(15, e1, e0, w3, w0, w2, w1)
    SHA1_GROUP(16, e0, e1, w0, w1, w3, w2)
    SHA1_GROUP(17, e1, e0, w1, w2, w0, w3)
    SHA1_GROUP(18, e0, e1, w2, w3, w1, w0)
    SHA1_GROUP(19, e1, e0, w3, w0, w2, w1)
    e0 = _mm_sha1nexte_epu32(e0, eSave);
    abcd = _mm_add_epi32(abcd, abcdSave);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(h), _mm_shuffle_epi32(abcd, 0x1B));
  h[4] = static_cast<uint32_t>(_mm_extract_epi32(e0, 3));
}

#undef SHA1_GROUP

}  // namespace velquor

#endif
