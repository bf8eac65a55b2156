// Masked table reads for secret indexes: every entry of the table is read
// and the wanted one kept by masks, so neither the addresses touched nor the
// running time depend on the index. Used by the fixed-window exponentiation
// and by the fixed-base scalar multiplication. Where the processor has AVX2
// the 64-bit form gathers four words at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "foundation/core/cpu_features.h"

namespace velquor::ct {

// masks[e] = all ones for e == index, zero for every other of the `entries`.
template <class W>
inline void EntryMasks(int entries, uint32_t index, W* masks) {
  for (int e = 0; e < entries; ++e) {
    const uint32_t diff = static_cast<uint32_t>(e) ^ index;
    masks[e] = static_cast<W>(0) - static_cast<W>(((diff | (0u - diff)) >> 31) ^ 1);
  }
}

// Words `from` to n - 1 of the entry the masks pick (entries of n words),
// each gathered in a register across every entry.
template <class W>
inline void GatherWords(const W* table, int entries, int n, const W* masks, int from, W* out) {
  for (int j = from; j < n; ++j) {
    W v = 0;
    for (int e = 0; e < entries; ++e) v |= table[static_cast<size_t>(e) * static_cast<size_t>(n) + j] & masks[e];
    out[j] = v;
  }
}

#if defined(__x86_64__)
// Entries of exactly 4 B words (the P-256 points of the scalar
// multiplications, affine, Jacobian and with Z^2 and Z^3):
// each entry's mask from a compare of a running counter with the index,
// the B accumulators in registers.
template <int B>
__attribute__((target("avx2"), always_inline)) inline void SelectBlocksAvx2(const uint64_t* table, int entries,
                                                                           uint32_t index, uint64_t* out) {
  __m256i acc[B];
  for (int b = 0; b < B; ++b) acc[b] = _mm256_setzero_si256();
  const __m256i want = _mm256_set1_epi64x(static_cast<long long>(index));
  const __m256i one = _mm256_set1_epi64x(1);
  __m256i counter = _mm256_setzero_si256();
  for (int e = 0; e < entries; ++e) {
    const __m256i mask = _mm256_cmpeq_epi64(counter, want);
    const uint64_t* entry = table + static_cast<size_t>(e) * (4 * B);
    for (int b = 0; b < B; ++b) {
      const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(entry + 4 * b));
      acc[b] = _mm256_or_si256(acc[b], _mm256_and_si256(words, mask));
    }
    counter = _mm256_add_epi64(counter, one);
  }
  for (int b = 0; b < B; ++b) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * b), acc[b]);
}

// Four words at a time, the rest as GatherWords.
__attribute__((target("avx2"))) inline void SelectTableEntryAvx2(const uint64_t* table, int entries, int n,
                                                          uint32_t index, uint64_t* out) {
  switch (n) {
    case 8:
      return SelectBlocksAvx2<2>(table, entries, index, out);
    case 12:
      return SelectBlocksAvx2<3>(table, entries, index, out);
    case 20:
      return SelectBlocksAvx2<5>(table, entries, index, out);
    default:
      break;
  }
  uint64_t masks[64];
  EntryMasks(entries, index, masks);
  int j = 0;
  for (; j + 4 <= n; j += 4) {
    __m256i v = _mm256_setzero_si256();
    for (int e = 0; e < entries; ++e) {
      const __m256i row = _mm256_loadu_si256(
          reinterpret_cast<const __m256i*>(table + static_cast<size_t>(e) * static_cast<size_t>(n) + j));
      v = _mm256_or_si256(v, _mm256_and_si256(row, _mm256_set1_epi64x(static_cast<long long>(masks[e]))));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), v);
  }
  GatherWords(table, entries, n, masks, j, out);
}
#endif

// out (n words) = entry `index` of a table of `entries` (at most 64) entries
// of n words each; an index past the entries gives zeros.
inline void SelectTableEntry(const uint64_t* table, int entries, int n, uint32_t index, uint64_t* out) {
#if defined(__x86_64__)
  if (HasCpuFeature(kCpuAvx2)) return SelectTableEntryAvx2(table, entries, n, index, out);
#endif
  uint64_t masks[64];
  EntryMasks(entries, index, masks);
  GatherWords(table, entries, n, masks, 0, out);
}

// The same over 32-bit words (the portable read alone).
inline void SelectTableEntry(const uint32_t* table, int entries, int n, uint32_t index, uint32_t* out) {
  uint32_t masks[64];
  EntryMasks(entries, index, masks);
  GatherWords(table, entries, n, masks, 0, out);
}

}  // namespace velquor::ct
