// SHA-512 block function for processors with AVX2 and BMI2: the message
// schedules of two blocks are expanded together, one block per 128-bit lane
// (two words per lane per step, the most the w[i-2] dependency allows), while
// the rounds of the two blocks before run on scalar registers with rorx.
// The rounds run in loops of 16 or 32 rounds with the schedule steps inside,
// small enough for the processor's decoded-instruction cache (fully unrolled,
// the decoders limited them); within a loop body the ring positions of the
// steps are template arguments, so the ring needs no index arithmetic.
#include "crypto/hash/sha/sha_compress.h"

#if defined(VELQUOR_SHA_X86)

#include <immintrin.h>

#include <utility>

#define VELQUOR_SHA512_INLINE __attribute__((target("avx2,bmi2"), always_inline)) inline

namespace velquor {

namespace {

// The round constants in pairs, each pair twice (K[i], K[i+1], K[i], K[i+1]
// at 2i), so that one aligned load adds them to both lanes of a step.
struct RoundConstantPairs {
  alignas(32) uint64_t k[160];
};
constexpr RoundConstantPairs MakeRoundConstantPairs() {
  RoundConstantPairs p{};
  for (int i = 0; i < 80; i += 2) {
    p.k[2 * i] = p.k[2 * i + 2] = kSha512RoundConstants[i];
    p.k[2 * i + 1] = p.k[2 * i + 3] = kSha512RoundConstants[i + 1];
  }
  return p;
}
constexpr RoundConstantPairs kRoundConstantPairs = MakeRoundConstantPairs();

// Adds the round constants i, i+1 to the two words of each lane and stores
// them as w[i], w[i+1] (low lane) and w[80 + i], w[81 + i] (high lane).
VELQUOR_SHA512_INLINE void StoreWords(int i, __m256i v, uint64_t* w) {
  v = _mm256_add_epi64(v, _mm256_load_si256(reinterpret_cast<const __m256i*>(kRoundConstantPairs.k + 2 * i)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(w + i), _mm256_castsi256_si128(v));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 80 + i), _mm256_extracti128_si256(v, 1));
}

VELQUOR_SHA512_INLINE __m256i Rotr64x4(__m256i x, int n) {
  return _mm256_or_si256(_mm256_srli_epi64(x, n), _mm256_slli_epi64(x, 64 - n));
}

// The schedules of two blocks being expanded, as a ring of eight word pairs:
// x[(g + j) % 8], g = (i - 16) / 2, holds words i-16+2j and i-15+2j of both
// blocks (low lane the first block, high lane the second). A ring rather than
// a shifted window, so a step moves no registers; a step's ring position is a
// template argument. w0 receives the first block's 80 words (plus the round
// constants) and the 80 after them the second's.
struct Schedule2 {
  __m256i x[8];
  uint64_t* w0;
};

// Loads blocks p0 and p1 (which may be the same) and stores words 0-15.
VELQUOR_SHA512_INLINE void StartSchedule(Schedule2& s, const uint8_t* p0, const uint8_t* p1, uint64_t* w0) {
  const __m256i byteSwap = _mm256_set_epi64x(0x08090a0b0c0d0e0fll, 0x0001020304050607ll,
                                             0x08090a0b0c0d0e0fll, 0x0001020304050607ll);
  for (int j = 0; j < 8; ++j) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p0 + 16 * j));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p1 + 16 * j));
    s.x[j] = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1), byteSwap);
    StoreWords(2 * j, s.x[j], w0);
  }
  s.w0 = w0;
}

// Words i and i+1 of both blocks, w[i] = s1(w[i-2]) + w[i-7] + s0(w[i-15]) +
// w[i-16], from the ring with w[i-16] at position kRing, which they replace.
// s1(w[i-2]) is added last: it alone waits for the step before.
template <int kRing>
VELQUOR_SHA512_INLINE __m256i NextWords(Schedule2& s) {
  __m256i& wm16 = s.x[kRing & 7];
  const __m256i wm15 = _mm256_alignr_epi8(s.x[(kRing + 1) & 7], wm16, 8);
  const __m256i wm7 = _mm256_alignr_epi8(s.x[(kRing + 5) & 7], s.x[(kRing + 4) & 7], 8);
  const __m256i wm2 = s.x[(kRing + 7) & 7];
  const __m256i s0 =
      _mm256_xor_si256(_mm256_xor_si256(Rotr64x4(wm15, 1), Rotr64x4(wm15, 8)), _mm256_srli_epi64(wm15, 7));
  const __m256i s1 =
      _mm256_xor_si256(_mm256_xor_si256(Rotr64x4(wm2, 19), Rotr64x4(wm2, 61)), _mm256_srli_epi64(wm2, 6));
  wm16 = _mm256_add_epi64(_mm256_add_epi64(_mm256_add_epi64(s0, wm16), wm7), s1);
  return wm16;
}

// The same step for a schedule whose word index is only known at run time
// (the loops over the rounds): kRing is the step's ring position, `out` the
// first block's words i, i+1, and k their round constants. For a pair
// (kPair) k points into kRoundConstantPairs and the second block's words are
// stored too, 80 words on; for a single block k points into the plain table.
template <int kRing, bool kPair>
VELQUOR_SHA512_INLINE void StepScheduleAt(Schedule2& s, uint64_t* out, const uint64_t* k) {
  const __m256i next = NextWords<kRing>(s);
  if constexpr (kPair) {
    const __m256i v = _mm256_add_epi64(next, _mm256_load_si256(reinterpret_cast<const __m256i*>(k)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 80), _mm256_extracti128_si256(v, 1));
  } else {
    const __m128i v =
        _mm_add_epi64(_mm256_castsi256_si128(next), _mm_load_si128(reinterpret_cast<const __m128i*>(k)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
  }
}

// Eight steps of a pair's schedule on their own (the first pair's, before
// any rounds), from ring position 0.
VELQUOR_SHA512_INLINE void ScheduleSteps8(Schedule2& s, uint64_t* out, const uint64_t* k) {
  StepScheduleAt<0, true>(s, out, k);
  StepScheduleAt<1, true>(s, out + 2, k + 4);
  StepScheduleAt<2, true>(s, out + 4, k + 8);
  StepScheduleAt<3, true>(s, out + 6, k + 12);
  StepScheduleAt<4, true>(s, out + 8, k + 16);
  StepScheduleAt<5, true>(s, out + 10, k + 20);
  StepScheduleAt<6, true>(s, out + 12, k + 24);
  StepScheduleAt<7, true>(s, out + 14, k + 28);
}

// The round state: the eight working words and the carried a ^ b.
struct RoundState {
  uint64_t a, b, c, d, e, f, g, h, ab;
};

// One round, written out so that its 22 integer operations issue in this
// order (the e side, which the next round waits on, first): rorx for the six
// rotations, Ch = ((f ^ g) & e) ^ g and
// Maj = ((a ^ b) & (b ^ c)) ^ b, where b ^ c is the a ^ b of the round before
// (on entry in `y`; on exit `x` holds this round's a ^ b and `y` is spent, so
// consecutive rounds swap the two names instead of moving a register). h
// becomes the new a and d the new e; the caller renames the rest.
#define SHA512_ROUND(va, vb, vd, ve, vf, vg, vh, wk, vy, vx)                                  \
  __asm__(                                                                                    \
      "rorxq $14, %[e], %[t0]\n\t"                                                            \
      "rorxq $18, %[e], %[t1]\n\t"                                                            \
      "movq %[f], %[x]\n\t"                                                                   \
      "xorq %[g], %[x]\n\t"                                                                   \
      "andq %[e], %[x]\n\t"                                                                   \
      "xorq %[t1], %[t0]\n\t"                                                                 \
      "rorxq $41, %[e], %[t1]\n\t"                                                            \
      "xorq %[g], %[x]\n\t"                                                                   \
      "addq %[k], %[h]\n\t"                                                                   \
      "xorq %[t1], %[t0]\n\t"                                                                 \
      "addq %[x], %[h]\n\t"                                                                   \
      "movq %[a], %[x]\n\t"                                                                   \
      "addq %[t0], %[h]\n\t"                                                                  \
      "xorq %[b], %[x]\n\t"                                                                   \
      "rorxq $28, %[a], %[t0]\n\t"                                                            \
      "rorxq $34, %[a], %[t1]\n\t"                                                            \
      "andq %[x], %[y]\n\t"                                                                   \
      "addq %[h], %[d]\n\t"                                                                   \
      "xorq %[t1], %[t0]\n\t"                                                                 \
      "rorxq $39, %[a], %[t1]\n\t"                                                            \
      "xorq %[b], %[y]\n\t"                                                                   \
      "xorq %[t1], %[t0]\n\t"                                                                 \
      "addq %[y], %[h]\n\t"                                                                   \
      "addq %[t0], %[h]\n\t"                                                                  \
      : [h] "+r"(vh), [d] "+r"(vd), [y] "+r"(vy), [x] "=&r"(vx), [t0] "=&r"(t0), [t1] "=&r"(t1) \
      : [a] "r"(va), [b] "r"(vb), [e] "r"(ve), [f] "r"(vf), [g] "r"(vg), [k] "m"(wk)          \
      : "cc");

VELQUOR_SHA512_INLINE RoundState Load(const uint64_t h[8]) {
  return RoundState{h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], h[1] ^ h[2]};
}

VELQUOR_SHA512_INLINE void FeedForward(uint64_t h[8], const RoundState& r) {
  h[0] += r.a;
  h[1] += r.b;
  h[2] += r.c;
  h[3] += r.d;
  h[4] += r.e;
  h[5] += r.f;
  h[6] += r.g;
  h[7] += r.h;
}

// Eight rounds on w; with kSteps, that many steps of `next` after the fourth
// round and as many after the eighth, from ring position kRing on (the
// words to `out`, their round constants from k). One step per half is the
// pace of a pair's schedule, two that of a single block's own.
template <int kRing, int kSteps, bool kPair = kSteps == 1>
VELQUOR_SHA512_INLINE void Group(RoundState& r, const uint64_t* w, Schedule2& next, uint64_t* out,
                                 const uint64_t* k) {
  constexpr int kStride = kPair ? 4 : 2;  // constants per step
  uint64_t t0, t1, x;
  SHA512_ROUND(r.a, r.b, r.d, r.e, r.f, r.g, r.h, w[0], r.ab, x)
  SHA512_ROUND(r.h, r.a, r.c, r.d, r.e, r.f, r.g, w[1], x, r.ab)
  SHA512_ROUND(r.g, r.h, r.b, r.c, r.d, r.e, r.f, w[2], r.ab, x)
  SHA512_ROUND(r.f, r.g, r.a, r.b, r.c, r.d, r.e, w[3], x, r.ab)
  if constexpr (kSteps >= 1) StepScheduleAt<kRing, kPair>(next, out, k);
  if constexpr (kSteps >= 2) StepScheduleAt<kRing + 1, kPair>(next, out + 2, k + kStride);
  SHA512_ROUND(r.e, r.f, r.h, r.a, r.b, r.c, r.d, w[4], r.ab, x)
  SHA512_ROUND(r.d, r.e, r.g, r.h, r.a, r.b, r.c, w[5], x, r.ab)
  SHA512_ROUND(r.c, r.d, r.f, r.g, r.h, r.a, r.b, w[6], r.ab, x)
  SHA512_ROUND(r.b, r.c, r.e, r.f, r.g, r.h, r.a, w[7], x, r.ab)
  if constexpr (kSteps >= 1) StepScheduleAt<kRing + kSteps, kPair>(next, out + 2 * kSteps, k + kStride * kSteps);
  if constexpr (kSteps >= 2) StepScheduleAt<kRing + 3, kPair>(next, out + 6, k + 3 * kStride);
}

#undef SHA512_ROUND

// Rounds 32j to 32j+31 of the 160 of a pair (w holds both blocks' words in
// a row), with eight schedule steps; the first block ends after the second
// group of j = 2, where its chaining words are added and the second starts.
template <bool kSchedule>
VELQUOR_SHA512_INLINE void PairQuarter(int j, uint64_t h[8], RoundState& r, const uint64_t* w, Schedule2& next,
                                       uint64_t* out, const uint64_t* k) {
  constexpr int kSteps = kSchedule ? 1 : 0;
  Group<0, kSteps>(r, w, next, out, k);
  Group<2, kSteps>(r, w + 8, next, out + 4, k + 8);
  if (j == 2) {
    FeedForward(h, r);
    r = Load(h);
  }
  Group<4, kSteps>(r, w + 16, next, out + 8, k + 16);
  Group<6, kSteps>(r, w + 24, next, out + 12, k + 24);
}

// The two blocks whose words are w[0] and w[1]; with `next`, the 32 steps
// of its schedules run during the first 128 rounds. A loop of 32 rounds (the
// period of the ring at two steps per eight rounds) rather than all 160
// unrolled, so the loop fits the processor's decoded-instruction cache.
template <bool kSchedule>
VELQUOR_SHA512_INLINE void PairRounds(uint64_t h[8], const uint64_t (*w)[80], Schedule2& next) {
  RoundState r = Load(h);
  const uint64_t* words = w[0];
  uint64_t* out = next.w0 + 16;
  const uint64_t* k = kRoundConstantPairs.k + 32;
  for (int j = 0; j < 4; ++j, words += 32, out += 16, k += 32) {
    PairQuarter<kSchedule>(j, h, r, words, next, out, k);
  }
  PairQuarter<false>(4, h, r, words, next, out, k);
  FeedForward(h, r);
}

// One block whose schedule `own` (started, words 0-15 in w) is expanded
// beside its rounds: in each 16 rounds the eight steps of the 16 words after
// them, so every word is stored at least twelve rounds before it is read. A
// loop of 16 rounds (the ring's period at that pace), as for the pairs.
VELQUOR_SHA512_INLINE void SingleRounds(uint64_t h[8], const uint64_t* w, Schedule2& own) {
  RoundState r = Load(h);
  uint64_t* out = own.w0 + 16;
  const uint64_t* k = kSha512RoundConstants + 16;
  for (int j = 0; j < 4; ++j, w += 16, out += 16, k += 16) {
    Group<0, 2>(r, w, own, out, k);
    Group<4, 2>(r, w + 8, own, out + 8, k + 8);
  }
  Group<0, 0>(r, w, own, out, k);
  Group<0, 0>(r, w + 8, own, out, k);
  FeedForward(h, r);
}

// The last block or pair of a message, with no schedule to expand: out of
// line, so that the loop over the pairs before it stays small.
__attribute__((target("avx2,bmi2"), noinline)) void LastBlocks(uint64_t h[8], const uint64_t (*w)[80],
                                                               bool pair) {
  // Nothing is stored through the schedule here, but the pair rounds still
  // step its store pointer: it points into a buffer of a schedule's size.
  uint64_t unused[80];
  Schedule2 none;
  none.w0 = unused;
  if (pair) return PairRounds<false>(h, w, none);
  RoundState r = Load(h);
  for (int j = 0; j < 80; j += 8) Group<0, 0>(r, w[0] + j, none, nullptr, nullptr);
  FeedForward(h, r);
}

}  // namespace

__attribute__((target("avx2,bmi2"))) void Sha512CompressAvx2(uint64_t h[8], const uint8_t* p, size_t blocks) {
  if (blocks == 0) return;
  alignas(32) uint64_t w[2][2][80];  // [buffer][block of the pair][word]
  Schedule2 s;
  if (blocks == 1) {
    // One block (a short message, or the last of one): its own schedule runs
    // beside its rounds.
    StartSchedule(s, p, p, w[0][0]);
    SingleRounds(h, w[0][0], s);
    return;
  }
  StartSchedule(s, p, p + 128, w[0][0]);
  for (int j = 0; j < 4; ++j) ScheduleSteps8(s, w[0][0] + 16 + 16 * j, kRoundConstantPairs.k + 32 + 32 * j);
  uint64_t(*current)[80] = w[0];
  uint64_t(*following)[80] = w[1];
  for (;;) {
    const bool pair = blocks >= 2;
    p += pair ? 256 : 128;
    blocks -= pair ? 2 : 1;
    if (blocks == 0) return LastBlocks(h, current, pair);
    // Blocks are left, so this pair is whole.
    StartSchedule(s, p, blocks >= 2 ? p + 128 : p, following[0]);
    PairRounds<true>(h, current, s);
    std::swap(current, following);
  }
}

}  // namespace velquor

#endif
