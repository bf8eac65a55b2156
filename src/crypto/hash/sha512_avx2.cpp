// SHA-512 block function for processors with AVX2 and BMI2: the message
// schedules of two blocks are expanded together, one block per 128-bit lane
// (two words per lane per step, the most the w[i-2] dependency allows), while
// the rounds of the two blocks before run on scalar registers with rorx.
#include "crypto/hash/sha_compress.h"

#if defined(VELQUOR_SHA_X86)

#include <immintrin.h>

namespace velquor {

namespace {

alignas(32) const uint64_t kK512[80] = {
    0x428a2f98d728ae22ull, 0x7137449123ef65cdull, 0xb5c0fbcfec4d3b2full, 0xe9b5dba58189dbbcull,
    0x3956c25bf348b538ull, 0x59f111f1b605d019ull, 0x923f82a4af194f9bull, 0xab1c5ed5da6d8118ull,
    0xd807aa98a3030242ull, 0x12835b0145706fbeull, 0x243185be4ee4b28cull, 0x550c7dc3d5ffb4e2ull,
    0x72be5d74f27b896full, 0x80deb1fe3b1696b1ull, 0x9bdc06a725c71235ull, 0xc19bf174cf692694ull,
    0xe49b69c19ef14ad2ull, 0xefbe4786384f25e3ull, 0x0fc19dc68b8cd5b5ull, 0x240ca1cc77ac9c65ull,
    0x2de92c6f592b0275ull, 0x4a7484aa6ea6e483ull, 0x5cb0a9dcbd41fbd4ull, 0x76f988da831153b5ull,
    0x983e5152ee66dfabull, 0xa831c66d2db43210ull, 0xb00327c898fb213full, 0xbf597fc7beef0ee4ull,
    0xc6e00bf33da88fc2ull, 0xd5a79147930aa725ull, 0x06ca6351e003826full, 0x142929670a0e6e70ull,
    0x27b70a8546d22ffcull, 0x2e1b21385c26c926ull, 0x4d2c6dfc5ac42aedull, 0x53380d139d95b3dfull,
    0x650a73548baf63deull, 0x766a0abb3c77b2a8ull, 0x81c2c92e47edaee6ull, 0x92722c851482353bull,
    0xa2bfe8a14cf10364ull, 0xa81a664bbc423001ull, 0xc24b8b70d0f89791ull, 0xc76c51a30654be30ull,
    0xd192e819d6ef5218ull, 0xd69906245565a910ull, 0xf40e35855771202aull, 0x106aa07032bbd1b8ull,
    0x19a4c116b8d2d0c8ull, 0x1e376c085141ab53ull, 0x2748774cdf8eeb99ull, 0x34b0bcb5e19b48a8ull,
    0x391c0cb3c5c95a63ull, 0x4ed8aa4ae3418acbull, 0x5b9cca4f7763e373ull, 0x682e6ff3d6b2b8a3ull,
    0x748f82ee5defb2fcull, 0x78a5636f43172f60ull, 0x84c87814a1f0ab72ull, 0x8cc702081a6439ecull,
    0x90befffa23631e28ull, 0xa4506cebde82bde9ull, 0xbef9a3f7b2c67915ull, 0xc67178f2e372532bull,
    0xca273eceea26619cull, 0xd186b8c721c0c207ull, 0xeada7dd6cde0eb1eull, 0xf57d4f7fee6ed178ull,
    0x06f067aa72176fbaull, 0x0a637dc5a2c898a6ull, 0x113f9804bef90daeull, 0x1b710b35131c471bull,
    0x28db77f523047d84ull, 0x32caab7b40c72493ull, 0x3c9ebe0a15c9bebcull, 0x431d67c49c100d4cull,
    0x4cc5d4becb3e42b6ull, 0x597f299cfc657e2aull, 0x5fcb6fab3ad6faecull, 0x6c44198c4a475817ull};

// Adds the round constants i, i+1 to the two words of each lane and stores
// them as w0[i], w0[i+1] (low lane) and w1[i], w1[i+1] (high lane).
__attribute__((target("avx2"))) inline void StoreWords(int i, __m256i v, uint64_t* w0, uint64_t* w1) {
  const __m256i k = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kK512 + i)));
  v = _mm256_add_epi64(v, k);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(w0 + i), _mm256_castsi256_si128(v));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(w1 + i), _mm256_extracti128_si256(v, 1));
}

__attribute__((target("avx2"))) inline __m256i Rotr64x4(__m256i x, int n) {
  return _mm256_or_si256(_mm256_srli_epi64(x, n), _mm256_slli_epi64(x, 64 - n));
}

// The schedules of two blocks being expanded: x[j] holds words i-16+2j and
// i-15+2j of both blocks (low lane the first block, high lane the second).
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
  const __m256i wm15 = _mm256_alignr_epi8(s.x[1], s.x[0], 8);
  const __m256i wm7 = _mm256_alignr_epi8(s.x[5], s.x[4], 8);
  const __m256i wm2 = s.x[7];
  const __m256i s0 =
      _mm256_xor_si256(_mm256_xor_si256(Rotr64x4(wm15, 1), Rotr64x4(wm15, 8)), _mm256_srli_epi64(wm15, 7));
  const __m256i s1 =
      _mm256_xor_si256(_mm256_xor_si256(Rotr64x4(wm2, 19), Rotr64x4(wm2, 61)), _mm256_srli_epi64(wm2, 6));
  const __m256i next = _mm256_add_epi64(_mm256_add_epi64(s1, wm7), _mm256_add_epi64(s0, s.x[0]));
  for (int j = 0; j < 7; ++j) s.x[j] = s.x[j + 1];
  s.x[7] = next;
  StoreWords(s.i, next, s.w0, s.w1);
  s.i += 2;
}

__attribute__((target("bmi2"))) inline uint64_t Rotr(uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }

// Maj(a, b, c) = ((a ^ b) & (b ^ c)) ^ b, where b ^ c is the a ^ b of the
// round before: one operation less on the chain through a.
#define SHA512_ROUND(a, b, c, d, e, f, g, hh, i)                                          \
  t = hh + w[i] + ((g) ^ ((e) & ((f) ^ (g)))) + (Rotr(e, 14) ^ Rotr(e, 18) ^ Rotr(e, 41)); \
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

// The 80 rounds on schedule w; after each group of eight rounds, up to
// `stepsPerGroup` steps of the schedule `next` (when given and unfinished),
// so the vector units expand the next blocks while the rounds run.
__attribute__((target("avx2,bmi2"))) inline void Rounds(uint64_t h[8], const uint64_t* w, Schedule2* next,
                                                        int stepsPerGroup) {
  uint64_t t, ab;
  uint64_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
  uint64_t bc = b ^ c;
#pragma GCC unroll 10
  for (int i = 0; i < 80; i += 8) {
    SHA512_ROUND8(i)
    if (next != nullptr) {
      for (int k = 0; k < stepsPerGroup && next->i < 80; ++k) StepSchedule(*next);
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
