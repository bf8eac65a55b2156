#include "foundation/core/memory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

// The large blocks kept for reuse, one in each slot that is not 0: the
// block's address over 16 (blocks of the system allocator are aligned to 16)
// in the low 44 bits, its size in KiB above them, so that one atomic
// exchange takes or gives a block with its size. g_kept_total counts the bytes
// of the blocks in the slots and of those on their way in. A kept block is
// poisoned for the address sanitizer, so that a use after its release is
// still reported.
constexpr int kAddressBits = 44;
constexpr std::uint64_t kAddressMask = (std::uint64_t{1} << kAddressBits) - 1;
std::atomic<std::uint64_t> g_kept[kKeptSlots] = {};
std::atomic<std::size_t> g_kept_total{0};
// The kept blocks' addresses as pointers, for a leak checker's scan (the
// slots hold them shifted). A thread that keeps a block claims the slot's
// entry here first (null to its block) and only then fills the slot; the one
// that empties the slot clears the entry after it. So a slot that holds a
// block is always named here, and a claimed entry's slot is empty and
// written by its claimer only.
std::atomic<void*> g_kept_blocks[kKeptSlots] = {};

std::uint64_t PackKept(void* block, std::size_t kib) {
  return (reinterpret_cast<std::uintptr_t>(block) >> 4) | (static_cast<std::uint64_t>(kib) << kAddressBits);
}
void* KeptAddress(std::uint64_t slot) {
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>((slot & kAddressMask) << 4));
}
std::size_t KeptSize(std::uint64_t slot) { return static_cast<std::size_t>(slot >> kAddressBits) * 1024; }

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

void* AllocateLargeBlock(std::size_t size, std::size_t* granted, bool* kept) {
  *granted = 0;
  if (kept != nullptr) *kept = false;
  if (size < kKeptBlockMinimum) {
    void* block = AllocateBlock(size);
    if (block != nullptr) *granted = size;
    return block;
  }
  if (!AllocationAllowed()) return nullptr;
  // The smallest kept block that holds size bytes and is not more than
  // twice as large (a much larger one stays for a request of its size); a
  // block another thread takes first is left to it.
  int best = -1;
  std::uint64_t bestSlot = 0;
  for (int i = 0; i < kKeptSlots; ++i) {
    const std::uint64_t slot = g_kept[i].load(std::memory_order_acquire);
    const std::size_t kept = KeptSize(slot);
    if (slot == 0 || kept < size || kept / 2 > size) continue;
    if (best < 0 || kept < KeptSize(bestSlot)) {
      best = i;
      bestSlot = slot;
    }
  }
  if (best >= 0 && g_kept[best].compare_exchange_strong(bestSlot, 0, std::memory_order_acq_rel)) {
    void* block = KeptAddress(bestSlot);
    g_kept_blocks[best].store(nullptr, std::memory_order_release);
    *granted = KeptSize(bestSlot);
    g_kept_total.fetch_sub(*granted, std::memory_order_relaxed);
    Unpoison(block, *granted);
    if (kept != nullptr) *kept = true;
    return block;
  }
  // Whole KiB, so that the block is kept at the size it was granted.
  const std::size_t rounded = (size + 1023) & ~std::size_t{1023};
  if (rounded < size) return nullptr;
  void* block = std::malloc(rounded);
  if (block != nullptr) *granted = rounded;
  return block;
}

void FreeLargeBlock(void* block, std::size_t size) {
  if (block == nullptr) return;
  if (size < kKeptBlockMinimum) {
    FreeBlock(block, size);
    return;
  }
  ObserveFree(block, size);
  const std::size_t kept = size & ~std::size_t{1023};
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  if (size <= kKeptBlockMaximum && (address & 15) == 0 && address >> (kAddressBits + 4) == 0) {
    if (g_kept_total.fetch_add(kept, std::memory_order_relaxed) + kept <= kKeptTotal) {
      Poison(block, size);
      const std::uint64_t packed = PackKept(block, kept / 1024);
      for (int i = 0; i < kKeptSlots; ++i) {
        void* unclaimed = nullptr;
        if (g_kept_blocks[i].compare_exchange_strong(unclaimed, block, std::memory_order_acq_rel)) {
          g_kept[i].store(packed, std::memory_order_release);
          return;
        }
      }
      Unpoison(block, size);
    }
    g_kept_total.fetch_sub(kept, std::memory_order_relaxed);
  }
  std::free(block);
}

void ReleaseKeptBlocks() {
  for (int i = 0; i < kKeptSlots; ++i) {
    const std::uint64_t kept = g_kept[i].exchange(0, std::memory_order_acq_rel);
    if (kept == 0) continue;
    g_kept_blocks[i].store(nullptr, std::memory_order_release);
    g_kept_total.fetch_sub(KeptSize(kept), std::memory_order_relaxed);
    Unpoison(KeptAddress(kept), KeptSize(kept));
    std::free(KeptAddress(kept));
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
