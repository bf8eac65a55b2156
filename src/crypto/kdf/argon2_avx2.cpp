// Argon2's compression G with AVX2: each 16-word permutation runs on four
// registers of four words (the BLAKE2b layout: columns, then diagonals by
// rotating the lanes), two permutations interleaved. A column of the block
// is gathered into sixteen contiguous words first and scattered back after.
#include "crypto/kdf/argon2.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <cstring>

#define VELQUOR_AVX2 __attribute__((target("avx2")))

namespace velquor {
namespace {

VELQUOR_AVX2 inline __m256i BlaMka(__m256i a, __m256i b) {
  const __m256i m = _mm256_mul_epu32(a, b);
  return _mm256_add_epi64(_mm256_add_epi64(a, b), _mm256_add_epi64(m, m));
}

VELQUOR_AVX2 inline __m256i Rotr32(__m256i x) { return _mm256_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1)); }
VELQUOR_AVX2 inline __m256i Rotr24(__m256i x) {
  const __m256i m = _mm256_setr_epi8(3, 4, 5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10, 3, 4, 5, 6, 7, 0, 1, 2, 11,
                                     12, 13, 14, 15, 8, 9, 10);
  return _mm256_shuffle_epi8(x, m);
}
VELQUOR_AVX2 inline __m256i Rotr16(__m256i x) {
  const __m256i m = _mm256_setr_epi8(2, 3, 4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9, 2, 3, 4, 5, 6, 7, 0, 1, 10,
                                     11, 12, 13, 14, 15, 8, 9);
  return _mm256_shuffle_epi8(x, m);
}
VELQUOR_AVX2 inline __m256i Rotr63(__m256i x) {
  return _mm256_xor_si256(_mm256_srli_epi64(x, 63), _mm256_add_epi64(x, x));
}

VELQUOR_AVX2 inline void G(__m256i& a, __m256i& b, __m256i& c, __m256i& d) {
  a = BlaMka(a, b);
  d = Rotr32(_mm256_xor_si256(d, a));
  c = BlaMka(c, d);
  b = Rotr24(_mm256_xor_si256(b, c));
  a = BlaMka(a, b);
  d = Rotr16(_mm256_xor_si256(d, a));
  c = BlaMka(c, d);
  b = Rotr63(_mm256_xor_si256(b, c));
}

// Rotates rows b, c, d by one, two and three words so that the diagonals
// line up as columns, and back.
VELQUOR_AVX2 inline void Diagonalize(__m256i& b, __m256i& c, __m256i& d) {
  b = _mm256_permute4x64_epi64(b, _MM_SHUFFLE(0, 3, 2, 1));
  c = _mm256_permute4x64_epi64(c, _MM_SHUFFLE(1, 0, 3, 2));
  d = _mm256_permute4x64_epi64(d, _MM_SHUFFLE(2, 1, 0, 3));
}
VELQUOR_AVX2 inline void Undiagonalize(__m256i& b, __m256i& c, __m256i& d) {
  b = _mm256_permute4x64_epi64(b, _MM_SHUFFLE(2, 1, 0, 3));
  c = _mm256_permute4x64_epi64(c, _MM_SHUFFLE(1, 0, 3, 2));
  d = _mm256_permute4x64_epi64(d, _MM_SHUFFLE(0, 3, 2, 1));
}

VELQUOR_AVX2 inline __m256i Load(const uint64_t* w) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w)); }
VELQUOR_AVX2 inline void Store(uint64_t* w, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(w), v); }

// The permutation P on two sets of sixteen contiguous words.
VELQUOR_AVX2 inline void Permute2(uint64_t* p, uint64_t* q) {
  __m256i a0 = Load(p), b0 = Load(p + 4), c0 = Load(p + 8), d0 = Load(p + 12);
  __m256i a1 = Load(q), b1 = Load(q + 4), c1 = Load(q + 8), d1 = Load(q + 12);
  G(a0, b0, c0, d0);
  G(a1, b1, c1, d1);
  Diagonalize(b0, c0, d0);
  Diagonalize(b1, c1, d1);
  G(a0, b0, c0, d0);
  G(a1, b1, c1, d1);
  Undiagonalize(b0, c0, d0);
  Undiagonalize(b1, c1, d1);
  Store(p, a0);
  Store(p + 4, b0);
  Store(p + 8, c0);
  Store(p + 12, d0);
  Store(q, a1);
  Store(q + 4, b1);
  Store(q + 8, c1);
  Store(q + 12, d1);
}

}  // namespace

VELQUOR_AVX2 void Argon2FillBlockAvx2(uint64_t* dest, const uint64_t* x, const uint64_t* y, bool xorInto) {
  alignas(32) uint64_t r[Argon2Deriver::kBlockWords], q[Argon2Deriver::kBlockWords];
  for (int i = 0; i < Argon2Deriver::kBlockWords; i += 4) {
    const __m256i v = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + i)),
                                       _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + i)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(r + i), v);
    _mm256_store_si256(reinterpret_cast<__m256i*>(q + i), v);
  }
  for (int row = 0; row < 8; row += 2) Permute2(q + 16 * row, q + 16 * (row + 1));
  // Columns c and c + 1 are the words 2c + 16k .. 2c + 3 + 16k: one 256-bit
  // load per row holds both, split into two contiguous sets.
  for (int col = 0; col < 8; col += 2) {
    alignas(32) uint64_t s0[16], s1[16];
    for (int k = 0; k < 8; ++k) {
      const __m256i v = _mm256_load_si256(reinterpret_cast<const __m256i*>(q + 16 * k + 2 * col));
      _mm_store_si128(reinterpret_cast<__m128i*>(s0 + 2 * k), _mm256_castsi256_si128(v));
      _mm_store_si128(reinterpret_cast<__m128i*>(s1 + 2 * k), _mm256_extracti128_si256(v, 1));
    }
    Permute2(s0, s1);
    for (int k = 0; k < 8; ++k) {
      const __m256i v = _mm256_set_m128i(_mm_load_si128(reinterpret_cast<const __m128i*>(s1 + 2 * k)),
                                         _mm_load_si128(reinterpret_cast<const __m128i*>(s0 + 2 * k)));
      _mm256_store_si256(reinterpret_cast<__m256i*>(q + 16 * k + 2 * col), v);
    }
  }
  for (int i = 0; i < Argon2Deriver::kBlockWords; i += 4) {
    __m256i v = _mm256_xor_si256(_mm256_load_si256(reinterpret_cast<const __m256i*>(r + i)),
                                 _mm256_load_si256(reinterpret_cast<const __m256i*>(q + i)));
    if (xorInto) v = _mm256_xor_si256(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dest + i)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + i), v);
  }
}

}  // namespace velquor

#endif
