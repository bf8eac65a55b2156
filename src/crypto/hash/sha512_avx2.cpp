// SHA-512 block function for processors with AVX2 and BMI2: the message
// schedules of two blocks are expanded together, one block per 128-bit lane
// (two words per lane per step, the most the w[i-2] dependency allows), while
// the rounds of the two blocks before run on scalar registers with rorx.
#include "crypto/hash/sha_compress.h"

#if defined(VELQUOR_SHA_X86)

#include <immintrin.h>

namespace velquor {

namespace {

// Adds the round constants i, i+1 to the two words of each lane and stores
// them as w0[i], w0[i+1] (low lane) and w1[i], w1[i+1] (high lane).
__attribute__((target("avx2"))) inline void StoreWords(int i, __m256i v, uint64_t* w0, uint64_t* w1) {
  const __m128i pair = _mm_load_si128(reinterpret_cast<const __m128i*>(kSha512RoundConstants + i));
  const __m256i k = _mm256_broadcastsi128_si256(pair);
  v = _mm256_add_epi64(v, k);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(w0 + i), _mm256_castsi256_si128(v));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(w1 + i), _mm256_extracti128_si256(v, 1));
}

__attribute__((target("avx2"))) inline __m256i Rotr64x4(__m256i x, int n) {
  return _mm256_or_si256(_mm256_srli_epi64(x, n), _mm256_slli_epi64(x, 64 - n));
}

// The schedules of two blocks being expanded, as a ring of eight word pairs:
// x[(g + j) % 8], g = (i - 16) / 2, holds words i-16+2j and i-15+2j of both
// blocks (low lane the first block, high lane the second). A ring rather than
// a shifted window, so a step moves no registers through memory.
struct Schedule2 {
  __m256i x[8];
  int i;
  uint64_t* w0;
  uint64_t* w1;
};

// Loads blocks p0 and p1 (which may be the same) and stores words 0-15.
__attribute__((target("avx2"))) inline void StartSchedule(Schedule2& s, const uint8_t* p0, const uint8_t* p1,
                                                          uint64_t* w0, uint64_t* w1) {
  const __m256i byteSwap = _mm256_set_epi64x(0x08090a0b0c0d0e0fll, 0x0001020304050607ll,
                                             0x08090a0b0c0d0e0fll, 0x0001020304050607ll);
  for (int j = 0; j < 8; ++j) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p0 + 16 * j));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p1 + 16 * j));
    s.x[j] = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1), byteSwap);
    StoreWords(2 * j, s.x[j], w0, w1);
  }
  s.i = 16;
  s.w0 = w0;
  s.w1 = w1;
}

// Words i and i+1 of both blocks: w[i] = s1(w[i-2]) + w[i-7] + s0(w[i-15]) + w[i-16].
__attribute__((target("avx2"))) inline void StepSchedule(Schedule2& s) {
  const int g = (s.i - 16) >> 1;
  __m256i& wm16 = s.x[g & 7];
  const __m256i wm15 = _mm256_alignr_epi8(s.x[(g + 1) & 7], wm16, 8);
  const __m256i wm7 = _mm256_alignr_epi8(s.x[(g + 5) & 7], s.x[(g + 4) & 7], 8);
  const __m256i wm2 = s.x[(g + 7) & 7];
  const __m256i s0 =
      _mm256_xor_si256(_mm256_xor_si256(Rotr64x4(wm15, 1), Rotr64x4(wm15, 8)), _mm256_srli_epi64(wm15, 7));
  const __m256i s1 =
      _mm256_xor_si256(_mm256_xor_si256(Rotr64x4(wm2, 19), Rotr64x4(wm2, 61)), _mm256_srli_epi64(wm2, 6));
  const __m256i next = _mm256_add_epi64(_mm256_add_epi64(s1, wm7), _mm256_add_epi64(s0, wm16));
  wm16 = next;
  StoreWords(s.i, next, s.w0, s.w1);
  s.i += 2;
}

__attribute__((target("bmi2"))) inline uint64_t Rotr(uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }

// Maj(a, b, c) = ((a ^ b) & (b ^ c)) ^ b, where b ^ c is the a ^ b of the
// round before: one operation less on the chain through a.
#define SHA512_ROUND(a, b, c, d, e, f, g, hh, i)                                          \
  t = (hh + w[i]) + ((g) ^ ((e) & ((f) ^ (g))));                                          \
  t += Rotr(e, 14) ^ Rotr(e, 18) ^ Rotr(e, 41);                                           \
  d += t;                                                                                 \
  ab = (a) ^ (b);                                                                         \
  hh = t + (Rotr(a, 28) ^ Rotr(a, 34) ^ Rotr(a, 39)) + ((ab & bc) ^ (b));                 \
  bc = ab;
#define SHA512_ROUND8(i)                         \
  SHA512_ROUND(a, b, c, d, e, f, g, hh, i)       \
  SHA512_ROUND(hh, a, b, c, d, e, f, g, (i) + 1) \
  SHA512_ROUND(g, hh, a, b, c, d, e, f, (i) + 2) \
  SHA512_ROUND(f, g, hh, a, b, c, d, e, (i) + 3) \
  SHA512_ROUND(e, f, g, hh, a, b, c, d, (i) + 4) \
  SHA512_ROUND(d, e, f, g, hh, a, b, c, (i) + 5) \
  SHA512_ROUND(c, d, e, f, g, hh, a, b, (i) + 6) \
  SHA512_ROUND(b, c, d, e, f, g, hh, a, (i) + 7)

// The 80 rounds on schedule w; in each group of eight rounds, up to
// `stepsPerGroup` steps of the schedule `next` (when given and unfinished),
// half after the fourth round and half after the eighth, so the vector units
// expand the next blocks while the rounds run.
__attribute__((target("avx2,bmi2"))) inline void Rounds(uint64_t h[8], const uint64_t* w, Schedule2* next,
                                                        int stepsPerGroup) {
  uint64_t t, ab;
  uint64_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
  uint64_t bc = b ^ c;
#pragma GCC unroll 10
  for (int i = 0; i < 80; i += 8) {
    SHA512_ROUND(a, b, c, d, e, f, g, hh, i)
    SHA512_ROUND(hh, a, b, c, d, e, f, g, i + 1)
    SHA512_ROUND(g, hh, a, b, c, d, e, f, i + 2)
    SHA512_ROUND(f, g, hh, a, b, c, d, e, i + 3)
    if (next != nullptr) {
      for (int k = 0; k < (stepsPerGroup + 1) / 2 && next->i < 80; ++k) StepSchedule(*next);
    }
    SHA512_ROUND(e, f, g, hh, a, b, c, d, i + 4)
    SHA512_ROUND(d, e, f, g, hh, a, b, c, i + 5)
    SHA512_ROUND(c, d, e, f, g, hh, a, b, i + 6)
    SHA512_ROUND(b, c, d, e, f, g, hh, a, i + 7)
    if (next != nullptr) {
      for (int k = 0; k < stepsPerGroup / 2 && next->i < 80; ++k) StepSchedule(*next);
    }
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
  h[5] += f;
  h[6] += g;
  h[7] += hh;
}

#undef SHA512_ROUND
#undef SHA512_ROUND8

}  // namespace

__attribute__((target("avx2,bmi2"))) void Sha512CompressAvx2(uint64_t h[8], const uint8_t* p, size_t blocks) {
  if (blocks == 0) return;
  alignas(32) uint64_t w[2][2][80];  // [buffer][block of the pair][word]
  Schedule2 s;
  if (blocks == 1) {
    // One block (a short message, or the last of one): its own schedule runs
    // four steps ahead of the rounds in each group of eight, so the two
    // overlap; words 8k+16 to 8k+23 are stored before round 8k+16 reads them.
    StartSchedule(s, p, p, w[0][0], w[0][1]);
    Rounds(h, w[0][0], &s, 4);
    return;
  }
  int current = 0;
  StartSchedule(s, p, blocks >= 2 ? p + 128 : p, w[0][0], w[0][1]);
  while (s.i < 80) StepSchedule(s);
  while (blocks > 0) {
    const size_t inPair = blocks >= 2 ? 2 : 1;
    const uint8_t* following = p + 128 * inPair;
    const size_t left = blocks - inPair;
    Schedule2* next = nullptr;
    if (left > 0) {
      StartSchedule(s, following, left >= 2 ? following + 128 : following, w[current ^ 1][0], w[current ^ 1][1]);
      next = &s;
    }
    Rounds(h, w[current][0], next, 2);
    if (inPair == 2) Rounds(h, w[current][1], next, 2);
    if (next != nullptr) {
      while (s.i < 80) StepSchedule(s);
    }
    current ^= 1;
    p = following;
    blocks = left;
  }
}

}  // namespace velquor

#endif
