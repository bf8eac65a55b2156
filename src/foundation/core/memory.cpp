#include "foundation/core/memory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace velquor {
namespace {

std::atomic<long> g_fail_countdown{-1};
std::atomic<memory_test_seam::FreeObserver> g_free_observer{nullptr};
std::atomic<void*> g_free_context{nullptr};

}  // namespace

void* AllocateBlock(std::size_t size) {
  long countdown = g_fail_countdown.load(std::memory_order_relaxed);
  if (countdown >= 0) {
    if (countdown == 0) return nullptr;
    g_fail_countdown.store(countdown - 1, std::memory_order_relaxed);
  }
  return std::malloc(size == 0 ? 1 : size);
}

void FreeBlock(void* block, std::size_t size) {
  if (block == nullptr) return;
  if (auto observer = g_free_observer.load(std::memory_order_relaxed)) {
    observer(block, size, g_free_context.load(std::memory_order_relaxed));
  }
  std::free(block);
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
