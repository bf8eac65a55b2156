// The two process-wide flags that configuration sets. Both are atomic integers
// read and written with relaxed ordering and no lock.
#pragma once

#include <atomic>

namespace velquor {

// "ZeroMemory": when nonzero every string buffer wipes its storage before
// releasing it.
extern std::atomic<int> g_zero_memory_flag;

// "UseInternalCryptoAPI": 2 after it was set true, 0 after it was set false.
extern std::atomic<int> g_internal_crypto_flag;

inline int ZeroMemoryFlag() { return g_zero_memory_flag.load(std::memory_order_relaxed); }

}  // namespace velquor
