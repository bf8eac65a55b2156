// SHA-256 block function with the x86 SHA extensions: two rounds per
// sha256rnds2, the schedule four words at a time with sha256msg1/msg2. The
// state lives as ABEF/CDGH register pairs, the layout the instructions use.
#include "crypto/hash/sha_compress.h"

#if defined(VELQUOR_SHA_X86)

#include <immintrin.h>

namespace velquor {

namespace {

// The group macro loads four constants at a time from kK256 + 4 * g with an aligned load, so the
// 16-byte alignment is required, not just faster.
alignas(16) const uint32_t kK256[64] = {
    0x428a2f98u, 0x71374491u, 0xb5c0fbcfu, 0xe9b5dba5u, 0x3956c25bu, 0x59f111f1u, 0x923f82a4u, 0xab1c5ed5u,
    0xd807aa98u, 0x12835b01u, 0x243185beu, 0x550c7dc3u, 0x72be5d74u, 0x80deb1feu, 0x9bdc06a7u, 0xc19bf174u,
    0xe49b69c1u, 0xefbe4786u, 0x0fc19dc6u, 0x240ca1ccu, 0x2de92c6fu, 0x4a7484aau, 0x5cb0a9dcu, 0x76f988dau,
    0x983e5152u, 0xa831c66du, 0xb00327c8u, 0xbf597fc7u, 0xc6e00bf3u, 0xd5a79147u, 0x06ca6351u, 0x14292967u,
    0x27b70a85u, 0x2e1b2138u, 0x4d2c6dfcu, 0x53380d13u, 0x650a7354u, 0x766a0abbu, 0x81c2c92eu, 0x92722c85u,
    0xa2bfe8a1u, 0xa81a664bu, 0xc24b8b70u, 0xc76c51a3u, 0xd192e819u, 0xd6990624u, 0xf40e3585u, 0x106aa070u,
    0x19a4c116u, 0x1e376c08u, 0x2748774cu, 0x34b0bcb5u, 0x391c0cb3u, 0x4ed8aa4au, 0x5b9cca4fu, 0x682e6ff3u,
    0x748f82eeu, 0x78a5636fu, 0x84c87814u, 0x8cc70208u, 0x90befffau, 0xa4506cebu, 0xbef9a3f7u, 0xc67178f2u};

}  // namespace

// Four rounds of group g; cur holds W[4g..4g+3], prev the group before, next
// the one after (which at this point holds msg1 of its sources).
#define SHA256_GROUP(g, cur, prev, next)                                                    \
  msg = _mm_add_epi32(cur, _mm_load_si128(reinterpret_cast<const __m128i*>(kK256 + 4 * (g)))); \
  state1 = _mm_sha256rnds2_epu32(state1, state0, msg);                                       \
  if ((g) >= 3 && (g) <= 14) {                                                               \
    next = _mm_sha256msg2_epu32(_mm_add_epi32(next, _mm_alignr_epi8(cur, prev, 4)), cur);    \
  }                                                                                          \
  state0 = _mm_sha256rnds2_epu32(state0, state1, _mm_shuffle_epi32(msg, 0x0E));              \
  if ((g) >= 1 && (g) <= 12) prev = _mm_sha256msg1_epu32(prev, cur);

__attribute__((target("sha,sse4.1,ssse3"))) void Sha256CompressShaNi(uint32_t h[8], const uint8_t* p,
                                                                     size_t blocks) {
  // Message words are big-endian: the mask reverses the bytes within each 32-bit word, so bytes 61
  // 62 63 80 load as 0x61626380.
  const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bll, 0x0405060700010203ll);
  __m128i tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)), 0xB1);  // CDAB
  __m128i state1 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + 4)), 0x1B);  // EFGH
  // Joins the low half of tmp (AB) to the high half of state1 (EF). It has to come before the
  // blend below, which overwrites EF with CD.
  __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);     // ABEF
  state1 = _mm_blend_epi16(state1, tmp, 0xF0);          // CDGH
  for (; blocks > 0; --blocks, p += 64) {
    const __m128i save0 = state0, save1 = state1;
    // Holds W + K for the four rounds of a group. sha256rnds2 reads only the low two words, so the
    // macro moves the high two down for its second call.
    __m128i msg;
    __m128i w0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), byteSwap);
    __m128i w1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), byteSwap);
    __m128i w2 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)), byteSwap);
    __m128i w3 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)), byteSwap);
    // The four registers rotate roles from group to group. W16-19 show the path: group 1 applies
    // msg1 to w0 (W0-3), then group 3 adds W9-12 and applies msg2 with W12-15, just in time for
    // group 4. Within a group the msg2 step must come before msg1, as it still reads prev
    // unchanged. Groups 0 to 2 have loaded words to follow them, and group 14 completes the last
    // four, W60-63.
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
    // Each group calls sha256rnds2 twice, swapping the roles of the two registers and back, so the
    // state is again in the layout of the saved copies and can be added lane by lane.
    state1 = _mm_add_epi32(state1, save1);
  }
  tmp = _mm_shuffle_epi32(state0, 0x1B);        // FEBA
  state1 = _mm_shuffle_epi32(state1, 0xB1);     // DCHG
  // Takes DC from state1, so it must run before the next line replaces that register.
  state0 = _mm_blend_epi16(tmp, state1, 0xF0);  // DCBA
  state1 = _mm_alignr_epi8(state1, tmp, 8);     // HGFE
  // Unaligned stores, like the loads at the top, so h needs no more than the alignment of its
  // words. With zero blocks the shuffles cancel out and h gets its old values back.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(h), state0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(h + 4), state1);
}

#undef SHA256_GROUP

}  // namespace velquor

#endif
