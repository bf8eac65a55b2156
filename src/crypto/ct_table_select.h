// Masked table reads for secret indexes: every entry of the table is read
// and the wanted one kept by masks, so neither the addresses touched nor the
// running time depend on the index. Used by the fixed-window exponentiation
// and by the fixed-base scalar multiplication. Where the processor has AVX2
// the 64-bit form gathers four words at a time.
#pragma once

#include <cstddef>
#include <cstdint>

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

// out (n words) = entry `index` of a table of `entries` (at most 64) entries
// of n words each; an index past the entries gives zeros.
void SelectTableEntry(const uint64_t* table, int entries, int n, uint32_t index, uint64_t* out);

// The same over 32-bit words (the portable read alone).
inline void SelectTableEntry(const uint32_t* table, int entries, int n, uint32_t index, uint32_t* out) {
  uint32_t masks[64];
  EntryMasks(entries, index, masks);
  GatherWords(table, entries, n, masks, 0, out);
}

}  // namespace velquor::ct
