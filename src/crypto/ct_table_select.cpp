/*
 * Picks a table entry by a secret index in two steps: EntryMasks turns the index into a mask for
 * each entry, then all entries are ANDed with their masks and ORed together. With AVX2 whole
 * groups of four words go through vector registers and GatherWords takes the remainder; otherwise
 * GatherWords does all the words.
 */
#include "crypto/ct_table_select.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "foundation/core/cpu_features.h"

namespace velquor::ct {

namespace {

#if defined(__x86_64__)
// Four words at a time, the rest as GatherWords.
__attribute__((target("avx2"))) void SelectTableEntryAvx2(const uint64_t* table, int entries, int n,
                                                          uint32_t index, uint64_t* out) {
  // One mask per entry, so entries must not exceed 64.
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
  // For n = 6 the loop gathered words 0 to 3 and stopped at j = 4, leaving words 4 and 5.
  GatherWords(table, entries, n, masks, j, out);
}
#endif

}  // namespace

void SelectTableEntry(const uint64_t* table, int entries, int n, uint32_t index, uint64_t* out) {
#if defined(__x86_64__)
  if (HasCpuFeature(kCpuAvx2)) return SelectTableEntryAvx2(table, entries, n, index, out);
#endif
  uint64_t masks[64];
  EntryMasks(entries, index, masks);
  GatherWords(table, entries, n, masks, 0, out);
}

}  // namespace velquor::ct
