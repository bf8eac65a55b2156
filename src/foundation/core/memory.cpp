#include "foundation/core/memory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace velquor {
namespace {

std::atomic<long> g_fail_countdown{-1};
std::atomic<memory_test_seam::FreeObserver> g_free_observer{nullptr};
std::atomic<void*> g_free_context{nullptr};

// Released large blocks kept for the next large request. A block of this
// size comes from the system as fresh pages, which it hands out one page
// fault at a time and takes back on release; a kept block is already backed,
// so a document parsed into a new object after an earlier one has gone costs
// no page faults. Bounded in number and bytes. (Offering a kept block's
// pages back to the system lazily cost more on reuse than the faults saved.)
// Off under AddressSanitizer, so that a use after release is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepLargeBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kKeepLargeBlocks = false;
#else
constexpr bool kKeepLargeBlocks = true;
#endif
#else
constexpr bool kKeepLargeBlocks = true;
#endif
constexpr std::size_t kLargeBlock = std::size_t{1} << 20;
constexpr std::size_t kKeptBytes = std::size_t{512} << 20;
constexpr int kKeptBlocks = 16;

struct KeptBlock {
  void* block;
  std::size_t size;
};

class LargeBlockStore {
 public:
  // The smallest kept block of at least size bytes, or null; none more than
  // twice as large (a small request does not use up a large block).
  void* Take(std::size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    int best = -1;
    for (int i = 0; i < count_; ++i) {
      if (kept_[i].size >= size && kept_[i].size / 2 <= size && (best < 0 || kept_[i].size < kept_[best].size)) {
        best = i;
      }
    }
    if (best < 0) return nullptr;
    void* block = kept_[best].block;
    bytes_ -= kept_[best].size;
    kept_[best] = kept_[--count_];
    return block;
  }
  // Keeps the block; false when it is not kept (the caller frees it). A full
  // store gives up its smallest block for a larger one.
  bool Keep(void* block, std::size_t size) {
    if (size > kKeptBytes) return false;
    void* evicted = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      int smallest = -1;
      for (int i = 0; i < count_; ++i) {
        if (smallest < 0 || kept_[i].size < kept_[smallest].size) smallest = i;
      }
      if (count_ == kKeptBlocks || bytes_ + size > kKeptBytes) {
        if (smallest < 0 || kept_[smallest].size >= size || bytes_ - kept_[smallest].size + size > kKeptBytes) {
          return false;
        }
        evicted = kept_[smallest].block;
        bytes_ -= kept_[smallest].size;
        kept_[smallest] = kept_[--count_];
      }
      kept_[count_++] = {block, size};
      bytes_ += size;
    }
    std::free(evicted);
    return true;
  }

 private:
  std::mutex mutex_;
  KeptBlock kept_[kKeptBlocks] = {};
  int count_ = 0;
  std::size_t bytes_ = 0;
};

LargeBlockStore& KeptLargeBlocks() {
  // Never destroyed: blocks may be released during the exit of the process.
  static LargeBlockStore* store = new LargeBlockStore;
  return *store;
}

}  // namespace

void* AllocateBlock(std::size_t size) {
  long countdown = g_fail_countdown.load(std::memory_order_relaxed);
  if (countdown >= 0) {
    if (countdown == 0) return nullptr;
    g_fail_countdown.store(countdown - 1, std::memory_order_relaxed);
  }
  if (kKeepLargeBlocks && size >= kLargeBlock) {
    if (void* kept = KeptLargeBlocks().Take(size)) return kept;
  }
  return std::malloc(size == 0 ? 1 : size);
}

void FreeBlock(void* block, std::size_t size) {
  if (block == nullptr) return;
  if (auto observer = g_free_observer.load(std::memory_order_relaxed)) {
    observer(block, size, g_free_context.load(std::memory_order_relaxed));
  }
  if (kKeepLargeBlocks && size >= kLargeBlock && KeptLargeBlocks().Keep(block, size)) return;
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

bool KeepsLargeBlocks() { return kKeepLargeBlocks; }

void Reset() {
  g_fail_countdown.store(-1, std::memory_order_relaxed);
  g_free_observer.store(nullptr, std::memory_order_relaxed);
  g_free_context.store(nullptr, std::memory_order_relaxed);
}

}  // namespace memory_test_seam
}  // namespace velquor
