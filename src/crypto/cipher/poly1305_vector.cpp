// Poly1305 on vector units: one accumulator per 64-bit lane (four with AVX2,
// eight with AVX-512), each holding h in five 26-bit limbs (one register per
// limb), so that vpmuludq forms the 32x32-bit partial products of all lanes
// at once. With n lanes, lane k absorbs blocks n i + k and is multiplied by
// r^n between runs; the last run's blocks are multiplied by r^n down to r
// according to their place, and the lanes are summed.
#include "crypto/cipher/poly1305_block.h"

#if defined(VELQUOR_POLY1305_AVX2)

// GCC 12 takes the undefined-register idiom inside its AVX-512 intrinsics for
// a read of an uninitialised value.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>

#include "foundation/core/memory.h"

namespace velquor::poly1305_detail {

namespace {

constexpr uint64_t kMask26 = 0x3ffffff;

// a = a * b mod 2^130 - 5 on 26-bit limbs (scalar; for the key powers).
// Limbs leave at most a little above 2^26.
void MulScalar26(uint64_t a[5], const uint64_t b[5]) {
  const uint64_t s1 = b[1] * 5, s2 = b[2] * 5, s3 = b[3] * 5, s4 = b[4] * 5;
  uint64_t d[5];
  d[0] = a[0] * b[0] + a[1] * s4 + a[2] * s3 + a[3] * s2 + a[4] * s1;
  d[1] = a[0] * b[1] + a[1] * b[0] + a[2] * s4 + a[3] * s3 + a[4] * s2;
  d[2] = a[0] * b[2] + a[1] * b[1] + a[2] * b[0] + a[3] * s4 + a[4] * s3;
  d[3] = a[0] * b[3] + a[1] * b[2] + a[2] * b[1] + a[3] * b[0] + a[4] * s4;
  d[4] = a[0] * b[4] + a[1] * b[3] + a[2] * b[2] + a[3] * b[1] + a[4] * b[0];
  for (int i = 0; i < 4; ++i) {
    d[i + 1] += d[i] >> 26;
    d[i] &= kMask26;
  }
  d[0] += (d[4] >> 26) * 5;
  d[4] &= kMask26;
  d[1] += d[0] >> 26;
  d[0] &= kMask26;
  for (int i = 0; i < 5; ++i) a[i] = d[i];
}

// A 130-bit value of two 64-bit limbs and a small third into 26-bit limbs.
void Split26(uint64_t lo, uint64_t hi, uint64_t top, uint64_t out[5]) {
  out[0] = lo & kMask26;
  out[1] = (lo >> 26) & kMask26;
  out[2] = ((lo >> 52) | (hi << 12)) & kMask26;
  out[3] = (hi >> 14) & kMask26;
  out[4] = (hi >> 40) | (top << 24);
}

struct Vec5 {
  __m256i v[5];
};

// d = h * r per lane, with s = 5 r for the limbs that wrap past 2^130, then a
// lazy carry pass that leaves every limb just above 26 bits at most.
__attribute__((target("avx2"), always_inline)) inline void MulLanes(Vec5& h, const Vec5& r, const Vec5& s) {
  const __m256i h0 = h.v[0], h1 = h.v[1], h2 = h.v[2], h3 = h.v[3], h4 = h.v[4];
#define MUL(x, y) _mm256_mul_epu32(x, y)
#define ADD(x, y) _mm256_add_epi64(x, y)
  __m256i d0 = ADD(ADD(MUL(h0, r.v[0]), MUL(h1, s.v[4])), ADD(MUL(h2, s.v[3]), ADD(MUL(h3, s.v[2]), MUL(h4, s.v[1]))));
  __m256i d1 = ADD(ADD(MUL(h0, r.v[1]), MUL(h1, r.v[0])), ADD(MUL(h2, s.v[4]), ADD(MUL(h3, s.v[3]), MUL(h4, s.v[2]))));
  __m256i d2 = ADD(ADD(MUL(h0, r.v[2]), MUL(h1, r.v[1])), ADD(MUL(h2, r.v[0]), ADD(MUL(h3, s.v[4]), MUL(h4, s.v[3]))));
  __m256i d3 = ADD(ADD(MUL(h0, r.v[3]), MUL(h1, r.v[2])), ADD(MUL(h2, r.v[1]), ADD(MUL(h3, r.v[0]), MUL(h4, s.v[4]))));
  __m256i d4 = ADD(ADD(MUL(h0, r.v[4]), MUL(h1, r.v[3])), ADD(MUL(h2, r.v[2]), ADD(MUL(h3, r.v[1]), MUL(h4, r.v[0]))));
  const __m256i mask = _mm256_set1_epi64x(kMask26);
  __m256i c;
  c = _mm256_srli_epi64(d0, 26), d0 = _mm256_and_si256(d0, mask), d1 = ADD(d1, c);
  c = _mm256_srli_epi64(d3, 26), d3 = _mm256_and_si256(d3, mask), d4 = ADD(d4, c);
  c = _mm256_srli_epi64(d1, 26), d1 = _mm256_and_si256(d1, mask), d2 = ADD(d2, c);
  c = _mm256_srli_epi64(d4, 26), d4 = _mm256_and_si256(d4, mask), d0 = ADD(d0, ADD(c, _mm256_slli_epi64(c, 2)));
  c = _mm256_srli_epi64(d2, 26), d2 = _mm256_and_si256(d2, mask), d3 = ADD(d3, c);
  c = _mm256_srli_epi64(d0, 26), d0 = _mm256_and_si256(d0, mask), d1 = ADD(d1, c);
  c = _mm256_srli_epi64(d3, 26), d3 = _mm256_and_si256(d3, mask), d4 = ADD(d4, c);
#undef MUL
#undef ADD
  h.v[0] = d0, h.v[1] = d1, h.v[2] = d2, h.v[3] = d3, h.v[4] = d4;
}

// h += the four blocks at m with their 2^128 bits. The unpacks leave blocks
// 0, 2, 1, 3 in lanes 0 to 3.
__attribute__((target("avx2"), always_inline)) inline void AddBlocks(Vec5& h, const uint8_t* m) {
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m + 32));
  const __m256i lo = _mm256_unpacklo_epi64(a, b), hi = _mm256_unpackhi_epi64(a, b);
  const __m256i mask = _mm256_set1_epi64x(kMask26);
  h.v[0] = _mm256_add_epi64(h.v[0], _mm256_and_si256(lo, mask));
  h.v[1] = _mm256_add_epi64(h.v[1], _mm256_and_si256(_mm256_srli_epi64(lo, 26), mask));
  h.v[2] = _mm256_add_epi64(
      h.v[2], _mm256_and_si256(_mm256_or_si256(_mm256_srli_epi64(lo, 52), _mm256_slli_epi64(hi, 12)), mask));
  h.v[3] = _mm256_add_epi64(h.v[3], _mm256_and_si256(_mm256_srli_epi64(hi, 14), mask));
  h.v[4] = _mm256_add_epi64(h.v[4], _mm256_or_si256(_mm256_srli_epi64(hi, 40), _mm256_set1_epi64x(1 << 24)));
}

// The limbs of r and 5 r, one power per lane (lane k takes powers[k]).
__attribute__((target("avx2"))) inline void LoadPowers(const uint64_t* const powers[4], Vec5& r, Vec5& s) {
  for (int i = 0; i < 5; ++i) {
    r.v[i] = _mm256_set_epi64x(static_cast<long long>(powers[3][i]), static_cast<long long>(powers[2][i]),
                               static_cast<long long>(powers[1][i]), static_cast<long long>(powers[0][i]));
    s.v[i] = _mm256_add_epi64(r.v[i], _mm256_slli_epi64(r.v[i], 2));
  }
}

#define VELQUOR_AVX512 __attribute__((target("avx512f,avx512vl,avx512bw")))
#define VELQUOR_AVX512_INLINE __attribute__((target("avx512f,avx512vl,avx512bw"), always_inline))

struct Zmm5 {
  __m512i v[5];
};

// MulLanes on eight lanes.
VELQUOR_AVX512_INLINE inline void MulLanes8(Zmm5& h, const Zmm5& r, const Zmm5& s) {
  const __m512i h0 = h.v[0], h1 = h.v[1], h2 = h.v[2], h3 = h.v[3], h4 = h.v[4];
#define MUL(x, y) _mm512_mul_epu32(x, y)
#define ADD(x, y) _mm512_add_epi64(x, y)
  __m512i d0 = ADD(ADD(MUL(h0, r.v[0]), MUL(h1, s.v[4])), ADD(MUL(h2, s.v[3]), ADD(MUL(h3, s.v[2]), MUL(h4, s.v[1]))));
  __m512i d1 = ADD(ADD(MUL(h0, r.v[1]), MUL(h1, r.v[0])), ADD(MUL(h2, s.v[4]), ADD(MUL(h3, s.v[3]), MUL(h4, s.v[2]))));
  __m512i d2 = ADD(ADD(MUL(h0, r.v[2]), MUL(h1, r.v[1])), ADD(MUL(h2, r.v[0]), ADD(MUL(h3, s.v[4]), MUL(h4, s.v[3]))));
  __m512i d3 = ADD(ADD(MUL(h0, r.v[3]), MUL(h1, r.v[2])), ADD(MUL(h2, r.v[1]), ADD(MUL(h3, r.v[0]), MUL(h4, s.v[4]))));
  __m512i d4 = ADD(ADD(MUL(h0, r.v[4]), MUL(h1, r.v[3])), ADD(MUL(h2, r.v[2]), ADD(MUL(h3, r.v[1]), MUL(h4, r.v[0]))));
  const __m512i mask = _mm512_set1_epi64(kMask26);
  __m512i c;
  c = _mm512_srli_epi64(d0, 26), d0 = _mm512_and_si512(d0, mask), d1 = ADD(d1, c);
  c = _mm512_srli_epi64(d3, 26), d3 = _mm512_and_si512(d3, mask), d4 = ADD(d4, c);
  c = _mm512_srli_epi64(d1, 26), d1 = _mm512_and_si512(d1, mask), d2 = ADD(d2, c);
  c = _mm512_srli_epi64(d4, 26), d4 = _mm512_and_si512(d4, mask), d0 = ADD(d0, ADD(c, _mm512_slli_epi64(c, 2)));
  c = _mm512_srli_epi64(d2, 26), d2 = _mm512_and_si512(d2, mask), d3 = ADD(d3, c);
  c = _mm512_srli_epi64(d0, 26), d0 = _mm512_and_si512(d0, mask), d1 = ADD(d1, c);
  c = _mm512_srli_epi64(d3, 26), d3 = _mm512_and_si512(d3, mask), d4 = ADD(d4, c);
#undef MUL
#undef ADD
  h.v[0] = d0, h.v[1] = d1, h.v[2] = d2, h.v[3] = d3, h.v[4] = d4;
}

// AddBlocks on eight blocks; lanes 0 to 7 take blocks 0, 4, 1, 5, 2, 6, 3, 7.
VELQUOR_AVX512_INLINE inline void AddBlocks8(Zmm5& h, const uint8_t* m) {
  const __m512i a = _mm512_loadu_si512(m), b = _mm512_loadu_si512(m + 64);
  const __m512i lo = _mm512_unpacklo_epi64(a, b), hi = _mm512_unpackhi_epi64(a, b);
  const __m512i mask = _mm512_set1_epi64(kMask26);
  h.v[0] = _mm512_add_epi64(h.v[0], _mm512_and_si512(lo, mask));
  h.v[1] = _mm512_add_epi64(h.v[1], _mm512_and_si512(_mm512_srli_epi64(lo, 26), mask));
  h.v[2] = _mm512_add_epi64(
      h.v[2], _mm512_and_si512(_mm512_or_si512(_mm512_srli_epi64(lo, 52), _mm512_slli_epi64(hi, 12)), mask));
  h.v[3] = _mm512_add_epi64(h.v[3], _mm512_and_si512(_mm512_srli_epi64(hi, 14), mask));
  h.v[4] = _mm512_add_epi64(h.v[4], _mm512_or_si512(_mm512_srli_epi64(hi, 40), _mm512_set1_epi64(1 << 24)));
}

VELQUOR_AVX512 inline void LoadPowers8(const uint64_t* const powers[8], Zmm5& r, Zmm5& s) {
  for (int i = 0; i < 5; ++i) {
    alignas(64) uint64_t limb[8];
    for (int k = 0; k < 8; ++k) limb[k] = powers[k][i];
    r.v[i] = _mm512_load_si512(limb);
    s.v[i] = _mm512_add_epi64(r.v[i], _mm512_slli_epi64(r.v[i], 2));
  }
}

// p[k] = r^(k + 1) on 26-bit limbs, k < count.
void KeyPowers(const Limbs& st, uint64_t p[][5], int count) {
  Split26(st.r0, st.r1, 0, p[0]);
  for (int k = 1; k < count; ++k) {
    for (int i = 0; i < 5; ++i) p[k][i] = p[k - 1][i];
    MulScalar26(p[k], p[0]);
  }
}

// The lane sums l (limbs of at most 2^40 or so) carried fully and packed back
// into the two 64-bit limbs and the small top one.
void Pack(uint64_t l[5], Limbs& st) {
  for (int i = 0; i < 4; ++i) {
    l[i + 1] += l[i] >> 26;
    l[i] &= kMask26;
  }
  l[0] += (l[4] >> 26) * 5;
  l[4] &= kMask26;
  l[1] += l[0] >> 26;
  l[0] &= kMask26;
  using u128 = unsigned __int128;
  u128 t = static_cast<u128>(l[0]) + (static_cast<u128>(l[1]) << 26) + (static_cast<u128>(l[2]) << 52);
  st.h0 = static_cast<uint64_t>(t);
  t = (t >> 64) + (static_cast<u128>(l[3]) << 14) + (static_cast<u128>(l[4]) << 40);
  st.h1 = static_cast<uint64_t>(t);
  st.h2 = static_cast<uint64_t>(t >> 64);
}

}  // namespace

__attribute__((target("avx2"))) void BlocksAvx2(Limbs& st, const uint8_t* m, size_t chunks) {
  if (chunks == 0) return;
  uint64_t p[4][5];
  KeyPowers(st, p, 4);
  Vec5 h, r4, s4, rEnd, sEnd;
  const uint64_t* const all4[4] = {p[3], p[3], p[3], p[3]};
  // Lanes hold blocks 0, 2, 1, 3 of a run: the last run's need r^4, r^2, r^3, r.
  const uint64_t* const tail[4] = {p[3], p[1], p[2], p[0]};
  LoadPowers(all4, r4, s4);
  LoadPowers(tail, rEnd, sEnd);
  uint64_t l[5];
  Split26(st.h0, st.h1, st.h2, l);
  for (int i = 0; i < 5; ++i) h.v[i] = _mm256_set_epi64x(0, 0, 0, static_cast<long long>(l[i]));
  for (; chunks > 1; --chunks, m += 64) {
    AddBlocks(h, m);
    MulLanes(h, r4, s4);
  }
  AddBlocks(h, m);
  MulLanes(h, rEnd, sEnd);
  for (int i = 0; i < 5; ++i) {
    const __m128i x = _mm_add_epi64(_mm256_castsi256_si128(h.v[i]), _mm256_extracti128_si256(h.v[i], 1));
    l[i] = static_cast<uint64_t>(_mm_cvtsi128_si64(x)) + static_cast<uint64_t>(_mm_extract_epi64(x, 1));
  }
  Pack(l, st);
  SecureZero(p, sizeof p);
}

VELQUOR_AVX512 void BlocksAvx512(Limbs& st, const uint8_t* m, size_t chunks) {
  if (chunks == 0) return;
  uint64_t p[9][5];  // r to r^8, then r^16
  KeyPowers(st, p, 8);
  for (int i = 0; i < 5; ++i) p[8][i] = p[7][i];
  MulScalar26(p[8], p[7]);
  Zmm5 h, r8, s8, r16, s16, rEnd, sEnd;
  const uint64_t* const all8[8] = {p[7], p[7], p[7], p[7], p[7], p[7], p[7], p[7]};
  const uint64_t* const all16[8] = {p[8], p[8], p[8], p[8], p[8], p[8], p[8], p[8]};
  // Lanes hold blocks 0, 4, 1, 5, 2, 6, 3, 7 of a run; block j of the last
  // run needs r^(8 - j).
  const uint64_t* const tail[8] = {p[7], p[3], p[6], p[2], p[5], p[1], p[4], p[0]};
  LoadPowers8(all8, r8, s8);
  LoadPowers8(all16, r16, s16);
  LoadPowers8(tail, rEnd, sEnd);
  uint64_t l[5];
  Split26(st.h0, st.h1, st.h2, l);
  for (int i = 0; i < 5; ++i) h.v[i] = _mm512_maskz_set1_epi64(1, static_cast<long long>(l[i]));
  AddBlocks8(h, m);
  m += 128;
  --chunks;
  if (chunks >= 1) {
    // Two accumulators a run apart, each multiplied by r^16 per pair of runs,
    // so that two independent products are in flight; then merged as
    // h * r^8 + g, the form of one accumulator after the later run.
    Zmm5 g;
    for (int i = 0; i < 5; ++i) g.v[i] = _mm512_setzero_si512();
    AddBlocks8(g, m);
    m += 128;
    --chunks;
    for (; chunks >= 2; chunks -= 2, m += 256) {
      MulLanes8(h, r16, s16);
      MulLanes8(g, r16, s16);
      AddBlocks8(h, m);
      AddBlocks8(g, m + 128);
    }
    MulLanes8(h, r8, s8);
    for (int i = 0; i < 5; ++i) h.v[i] = _mm512_add_epi64(h.v[i], g.v[i]);
  }
  for (; chunks > 0; --chunks, m += 128) {
    MulLanes8(h, r8, s8);
    AddBlocks8(h, m);
  }
  MulLanes8(h, rEnd, sEnd);
  for (int i = 0; i < 5; ++i) l[i] = static_cast<uint64_t>(_mm512_reduce_add_epi64(h.v[i]));
  Pack(l, st);
  SecureZero(p, sizeof p);
}

}  // namespace velquor::poly1305_detail

#endif
