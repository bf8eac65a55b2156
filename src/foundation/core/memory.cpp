#include "foundation/core/memory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELQUOR_ASAN_POISONING 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(VELQUOR_ASAN_POISONING)
#define VELQUOR_ASAN_POISONING 1
#endif
#if defined(VELQUOR_ASAN_POISONING)
#include <sanitizer/asan_interface.h>
#endif

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace velquor {
namespace {

std::atomic<long> g_fail_countdown{-1};
std::atomic<memory_test_seam::FreeObserver> g_free_observer{nullptr};
std::atomic<void*> g_free_context{nullptr};

// False when the test seam fails this allocation.
bool AllocationAllowed() {
  long countdown = g_fail_countdown.load(std::memory_order_relaxed);
  if (countdown >= 0) {
    if (countdown == 0) return false;
    g_fail_countdown.store(countdown - 1, std::memory_order_relaxed);
  }
  return true;
}

void ObserveFree(void* block, std::size_t size) {
  if (auto observer = g_free_observer.load(std::memory_order_relaxed)) {
    observer(block, size, g_free_context.load(std::memory_order_relaxed));
  }
}

// The large blocks kept for reuse. A kept block is poisoned for the address
// sanitizer, so that a use after its release is still reported.
constexpr int kKeptSlots = 2;
constexpr std::size_t kKeptTotal = std::size_t{256} << 20;
struct KeptBlock {
  void* block;
  std::size_t size;
};
std::mutex g_kept_lock;
KeptBlock g_kept[kKeptSlots] = {};

void Poison(void* block, std::size_t size) {
#if defined(VELQUOR_ASAN_POISONING)
  ASAN_POISON_MEMORY_REGION(block, size);
#else
  (void)block;
  (void)size;
#endif
}

void Unpoison(void* block, std::size_t size) {
#if defined(VELQUOR_ASAN_POISONING)
  ASAN_UNPOISON_MEMORY_REGION(block, size);
#else
  (void)block;
  (void)size;
#endif
}

}  // namespace

void* AllocateBlock(std::size_t size) {
  if (!AllocationAllowed()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void FreeBlock(void* block, std::size_t size) {
  if (block == nullptr) return;
  ObserveFree(block, size);
  std::free(block);
}

void* ResizeBlock(void* block, std::size_t oldSize, std::size_t newSize) {
  if (!AllocationAllowed()) return nullptr;
  if (newSize == 0) newSize = 1;
  if (g_free_observer.load(std::memory_order_relaxed) != nullptr) {
    // An observer sees the old block before it is freed, as FreeBlock shows it.
    void* moved = std::malloc(newSize);
    if (moved == nullptr) return nullptr;
    std::memcpy(moved, block, oldSize < newSize ? oldSize : newSize);
    FreeBlock(block, oldSize);
    return moved;
  }
  return std::realloc(block, newSize);
}

void* AllocateLargeBlock(std::size_t size, std::size_t* granted) {
  *granted = 0;
  if (size < kLargeBlockMinimum) {
    void* block = AllocateBlock(size);
    if (block != nullptr) *granted = size;
    return block;
  }
  if (!AllocationAllowed()) return nullptr;
  {
    // The smallest kept block that holds size bytes and is not more than
    // twice as large (a much larger one stays for a request of its size).
    std::lock_guard<std::mutex> hold(g_kept_lock);
    int best = -1;
    for (int i = 0; i < kKeptSlots; ++i) {
      const KeptBlock& k = g_kept[i];
      if (k.block == nullptr || k.size < size || k.size / 2 > size) continue;
      if (best < 0 || k.size < g_kept[best].size) best = i;
    }
    if (best >= 0) {
      void* block = g_kept[best].block;
      *granted = g_kept[best].size;
      g_kept[best] = KeptBlock{};
      Unpoison(block, *granted);
      return block;
    }
  }
  void* block = std::malloc(size);
  if (block != nullptr) *granted = size;
  return block;
}

void FreeLargeBlock(void* block, std::size_t size) {
  if (block == nullptr) return;
  if (size < kLargeBlockMinimum || size > kKeptTotal) {
    FreeBlock(block, size);
    return;
  }
  ObserveFree(block, size);
  void* drop = block;
  {
    std::lock_guard<std::mutex> hold(g_kept_lock);
    std::size_t total = size;
    int empty = -1;
    for (int i = 0; i < kKeptSlots; ++i) {
      total += g_kept[i].size;
      if (g_kept[i].block == nullptr) empty = i;
    }
    if (empty >= 0 && total <= kKeptTotal) {
      Poison(block, size);
      g_kept[empty] = KeptBlock{block, size};
      drop = nullptr;
    } else {
      // No room: the smaller of the new block and the smallest kept one
      // goes, so that the blocks kept are the ones large requests need.
      int smallest = 0;
      for (int i = 1; i < kKeptSlots; ++i) {
        if (g_kept[i].size < g_kept[smallest].size) smallest = i;
      }
      KeptBlock& k = g_kept[smallest];
      if (k.block != nullptr && k.size < size && total - k.size <= kKeptTotal) {
        drop = k.block;
        Unpoison(k.block, k.size);
        Poison(block, size);
        k = KeptBlock{block, size};
      }
    }
  }
  if (drop != nullptr) std::free(drop);
}

void ReleaseKeptBlocks() {
  KeptBlock kept[kKeptSlots];
  {
    std::lock_guard<std::mutex> hold(g_kept_lock);
    for (int i = 0; i < kKeptSlots; ++i) {
      kept[i] = g_kept[i];
      g_kept[i] = KeptBlock{};
    }
  }
  for (const KeptBlock& k : kept) {
    if (k.block == nullptr) continue;
    Unpoison(k.block, k.size);
    std::free(k.block);
  }
}

void AdviseLargeBuffer(void* block, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t end = (start + size) & ~(kLargePage - 1);
  if (block == nullptr || end <= first || end - first < 4 * kLargePage) return;
  // Only a hint: a refusal leaves the buffer as it was.
  (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)block;
  (void)size;
#endif
}

void PrepareForWriting(void* block, std::size_t size) {
#if defined(__linux__)
  // MADV_POPULATE_WRITE (Linux 5.14); older systems refuse it, which leaves
  // the pages to fault in as before.
  constexpr int kPopulateWrite = 23;
  constexpr std::uintptr_t kPage = 4096;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t end = (start + size) & ~(kPage - 1);
  if (block == nullptr || end <= first) return;
  (void)madvise(reinterpret_cast<void*>(first), end - first, kPopulateWrite);
#else
  (void)block;
  (void)size;
#endif
}

void SecureZero(void* data, std::size_t size) {
  if (data == nullptr || size == 0) return;
  std::memset(data, 0, size);
  // The barrier makes the compiler assume the zeroed bytes are read, so the
  // memset cannot be dropped as a dead store.
  __asm__ __volatile__("" : : "r"(data) : "memory");
}

namespace memory_test_seam {

void FailAfter(long count) { g_fail_countdown.store(count, std::memory_order_relaxed); }

void SetFreeObserver(FreeObserver observer, void* context) {
  g_free_context.store(context, std::memory_order_relaxed);
  g_free_observer.store(observer, std::memory_order_relaxed);
}

void Reset() {
  g_fail_countdown.store(-1, std::memory_order_relaxed);
  g_free_observer.store(nullptr, std::memory_order_relaxed);
  g_free_context.store(nullptr, std::memory_order_relaxed);
}

}  // namespace memory_test_seam
}  // namespace velquor
