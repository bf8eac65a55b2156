// Poly1305 on vector units: one accumulator per 64-bit lane (four with AVX2,
// eight with AVX-512), each holding h in five 26-bit limbs (one register per
// limb), so that vpmuludq forms the 32x32-bit partial products of all lanes
// at once. With n lanes, lane k absorbs blocks n i + k and is multiplied by
// r^n between runs; the last run's blocks are multiplied by r^n down to r
// according to their place, and the lanes are summed.
#include "crypto/cipher/aead/poly1305_lanes.h"

#if defined(VELQUOR_POLY1305_AVX2)

namespace velquor::poly1305_detail {

namespace {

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
  Avx512Lanes lanes;
  lanes.Start(st);
  for (; chunks >= 2; chunks -= 2, m += 256) lanes.AbsorbPair(m);
  lanes.Finish(st, m, chunks);
  SecureZero(&lanes, sizeof lanes);
}

}  // namespace velquor::poly1305_detail

#endif
