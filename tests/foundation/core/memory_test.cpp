#include "foundation/core/memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace velquor {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// A released large block serves the next large request it can hold, written
// through whole; never one larger than itself, nor one of less than half its
// size. The test seam still fails such a request, and still sees the block
// as it is released.
TEST(LargeBlocks, ReleasedBlockServesTheNextRequestItHolds) {
  if (!memory_test_seam::KeepsLargeBlocks()) GTEST_SKIP() << "released blocks are not kept under AddressSanitizer";
  memory_test_seam::Reset();
  char* first = static_cast<char*>(AllocateBlock(24 * kMiB));
  ASSERT_NE(nullptr, first);
  std::memset(first, 'a', 24 * kMiB);
  int observed = 0;
  memory_test_seam::SetFreeObserver(
      [](const void*, std::size_t size, void* context) { *static_cast<int*>(context) += size == 24 * kMiB; }, &observed);
  FreeBlock(first, 24 * kMiB);
  memory_test_seam::Reset();
  EXPECT_EQ(1, observed);

  // Larger than the kept block, or less than half its size: a block of its own.
  char* larger = static_cast<char*>(AllocateBlock(32 * kMiB));
  ASSERT_NE(nullptr, larger);
  EXPECT_NE(first, larger);
  char* smaller = static_cast<char*>(AllocateBlock(11 * kMiB));
  ASSERT_NE(nullptr, smaller);
  EXPECT_NE(first, smaller);
  // A failing allocation fails even with a block at hand.
  memory_test_seam::FailAfter(0);
  EXPECT_EQ(nullptr, AllocateBlock(20 * kMiB));
  memory_test_seam::Reset();

  char* again = static_cast<char*>(AllocateBlock(20 * kMiB));
  ASSERT_NE(nullptr, again);
  EXPECT_EQ(first, again);
  std::memset(again, 'b', 20 * kMiB);
  EXPECT_EQ('b', again[20 * kMiB - 1]);
  FreeBlock(again, 20 * kMiB);
  FreeBlock(larger, 32 * kMiB);
  FreeBlock(smaller, 11 * kMiB);
}

}  // namespace
}  // namespace velquor
