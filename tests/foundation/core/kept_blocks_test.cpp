// The large blocks kept for reuse (memory.h): handed to one taker at a time
// whatever the threads, within their bound, and released on request.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "foundation/core/memory.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace velquor {
namespace {

// Threads take and give back blocks of a few sizes at once; each writes its
// own mark over the block it holds and finds it unchanged before it gives
// the block back, so that a block handed to two takers shows; the blocks
// kept at the end are no leak.
TEST(KeptBlocks, EachBlockHasOneTakerAcrossThreads) {
  ReleaseKeptBlocks();
  constexpr int kThreads = 6;
  constexpr int kRounds = 2000;
  std::atomic<int> clashes{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        const std::size_t size = kKeptBlockMinimum + static_cast<std::size_t>((t + r) % 3) * (kKeptBlockMinimum / 2);
        std::size_t granted = 0;
        auto* block = static_cast<unsigned char*>(AllocateLargeBlock(size, &granted));
        if (block == nullptr || granted < size) {
          failures.fetch_add(1);
          continue;
        }
        const unsigned char mark = static_cast<unsigned char>(t * 31 + r);
        // The first and the last page, where another taker would write first.
        std::memset(block, mark, 4096);
        std::memset(block + granted - 4096, mark, 4096);
        std::this_thread::yield();
        for (std::size_t at : {std::size_t{0}, std::size_t{4095}, granted - 4096, granted - 1}) {
          if (block[at] != mark) clashes.fetch_add(1);
        }
        FreeLargeBlock(block, granted);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(clashes.load(), 0);
#if defined(__SANITIZE_ADDRESS__)
  // The blocks left kept are reachable for the leak checker.
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
  ReleaseKeptBlocks();
}

// A released block comes back for a request it holds (not one twice as
// small); no more than kKeptSlots blocks are kept, and none after
// ReleaseKeptBlocks.
TEST(KeptBlocks, ReuseFitsTheRequestAndStaysBounded) {
  ReleaseKeptBlocks();
  const std::size_t size = 4 * kKeptBlockMinimum;
  std::size_t granted = 0;
  void* first = AllocateLargeBlock(size, &granted);
  ASSERT_NE(first, nullptr);
  FreeLargeBlock(first, granted);
  std::size_t halfGranted = 0;
  void* half = AllocateLargeBlock(size / 2 - 1024, &halfGranted);  // the kept block is more than twice as large
  EXPECT_NE(half, first);
  std::size_t again = 0;
  void* same = AllocateLargeBlock(size - 1024, &again);
  EXPECT_EQ(same, first);
  EXPECT_EQ(again, granted);
  FreeLargeBlock(half, halfGranted);
  FreeLargeBlock(same, again);

  // More blocks released than there are slots: kKeptSlots of them come
  // back, the others were freed.
  ReleaseKeptBlocks();
  std::vector<void*> blocks;
  for (int i = 0; i < kKeptSlots + 3; ++i) blocks.push_back(AllocateLargeBlock(kKeptBlockMinimum, &granted));
  for (void* b : blocks) FreeLargeBlock(b, granted);
  int back = 0;
  std::vector<void*> taken;
  for (int i = 0; i < kKeptSlots + 3; ++i) {
    void* b = AllocateLargeBlock(kKeptBlockMinimum, &granted);
    for (int k = 0; k < kKeptSlots; ++k) back += b == blocks[static_cast<std::size_t>(k)] ? 1 : 0;
    taken.push_back(b);
  }
  EXPECT_EQ(back, kKeptSlots);
  for (void* b : taken) FreeLargeBlock(b, granted);
  ReleaseKeptBlocks();
}

}  // namespace
}  // namespace velquor
