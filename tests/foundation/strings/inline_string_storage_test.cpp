#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/strings/inline_string.h"
#include "foundation/core/memory.h"
#include "foundation/core/process_flags.h"

namespace velquor {
namespace {

TEST(InlineStringStorage, GrowsByHalfAndReturnsInline) {
  ByteString s;
  EXPECT_TRUE(s.IsInline());
  EXPECT_EQ(s.Capacity(), 99);
  std::string text(99, 'x');
  ASSERT_EQ(s.Assign(text.c_str()), 0);
  EXPECT_TRUE(s.IsInline());
  ASSERT_EQ(s.AppendChar('y'), 0);
  EXPECT_FALSE(s.IsInline());
  EXPECT_EQ(s.Capacity(), 150);
  ASSERT_EQ(s.Resize(151), 0);
  EXPECT_EQ(s.Capacity(), 226);
  ASSERT_EQ(s.Resize(120), 0);
  EXPECT_EQ(s.Capacity(), 226);
  ASSERT_EQ(s.Resize(99), 0);
  EXPECT_TRUE(s.IsInline());
  EXPECT_EQ(s.Capacity(), 99);
  EXPECT_EQ(std::string(s.Data(), 99), text);
  EXPECT_EQ(s.Data()[99], 0);
}

// A large string's block, released, is the block the next large string of
// about its size gets (its capacity that of the kept block); a string of
// less than half its size, one the block cannot hold, or an allocation the
// test seam fails gets another.
TEST(InlineStringStorage, LargeBlocksAreKeptForTheNextLargeString) {
  ReleaseKeptBlocks();
  const int large = 16 << 20;
  const char* first = nullptr;
  int firstCapacity = 0;
  {
    ByteString s;
    ASSERT_EQ(s.Resize(large), 0);
    first = s.Data();
    firstCapacity = s.Capacity();
    std::memset(s.MutableData(), 'q', static_cast<std::size_t>(large));
  }
  {
    ByteString tooSmall;
    ASSERT_EQ(tooSmall.Resize(large / 4), 0);  // the kept block is more than twice as large
    EXPECT_NE(tooSmall.Data(), first);
  }
  {
    memory_test_seam::FailAfter(0);
    ByteString failed;
    EXPECT_EQ(failed.Resize(large), kOutOfMemory);
    memory_test_seam::Reset();
  }
  {
    ByteString again;
    ASSERT_EQ(again.Assign(std::string(static_cast<std::size_t>(large) - 8, 'r').c_str()), 0);
    EXPECT_EQ(again.Data(), first);
    EXPECT_EQ(again.Capacity(), firstCapacity);
    EXPECT_EQ(again.Data()[large - 9], 'r');
    EXPECT_EQ(again.Data()[large - 8], 0);
  }
  {
    ByteString far;
    ASSERT_EQ(far.Resize(firstCapacity * 2 + 2), 0);
    EXPECT_NE(far.Data(), first);
  }
  ReleaseKeptBlocks();
}

TEST(InlineStringStorage, NegativeResizeEmpties) {
  ByteString s("abc");
  ASSERT_EQ(s.Resize(-5), 0);
  EXPECT_EQ(s.Length(), 0);
  EXPECT_STREQ(s.Data(), "");
}

// Growth out of the inline storage and growth of a heap block (resized in
// place or moved by the allocator) both leave the string as it was.
TEST(InlineStringStorage, FailedGrowthKeepsContents) {
  for (const std::string& before : {std::string("keep"), std::string(300, 'h')}) {
    SCOPED_TRACE(before.size());
    ByteString s(before.c_str());
    const int capacity = s.Capacity();
    const bool wasInline = s.IsInline();
    memory_test_seam::FailAfter(0);
    EXPECT_EQ(s.AppendRepeated(500, 'z'), kOutOfMemory);
    memory_test_seam::Reset();
    EXPECT_EQ(std::string(s.Data(), static_cast<std::size_t>(s.Length())), before);
    EXPECT_EQ(s.Data()[s.Length()], 0);
    EXPECT_EQ(s.Capacity(), capacity);
    EXPECT_EQ(s.IsInline(), wasInline);
    ASSERT_EQ(s.AppendRepeated(500, 'z'), 0);
    EXPECT_EQ(std::string(s.Data(), before.size()), before);
    EXPECT_EQ(s.Data()[before.size() + 499], 'z');
  }
}

TEST(InlineStringStorage, ClearKeepCapacityRefillsTheSameBlock) {
  ByteString s(std::string(131, 'a').c_str());
  const char* block = s.Data();
  const int capacity = s.Capacity();
  ASSERT_EQ(s.ClearKeepCapacity(), 0);
  EXPECT_EQ(s.Length(), 0);
  EXPECT_STREQ(s.Data(), "");
  EXPECT_EQ(s.Capacity(), capacity);
  // Filled again without one allocation: appends, then growing resizes, also
  // through lengths the inline area would hold.
  memory_test_seam::FailAfter(0);
  EXPECT_EQ(s.AppendChar('x'), 0);
  EXPECT_EQ(s.Resize(40), 0);
  EXPECT_EQ(s.AppendRepeated(60, 'y'), 0);
  EXPECT_EQ(s.AppendBytes(std::string(capacity - 100, 'z').data(), capacity - 100), 0);
  EXPECT_EQ(s.AppendChar('!'), kOutOfMemory) << "past the kept block it grows as usual";
  memory_test_seam::Reset();
  EXPECT_EQ(s.Data(), block);
  EXPECT_EQ(s.Length(), capacity);
  EXPECT_EQ(s.Data()[0], 'x');
  EXPECT_EQ(s.Data()[capacity], 0);
  // Assigning or shrinking to the inline size releases the block as before.
  ASSERT_EQ(s.ClearKeepCapacity(), 0);
  ASSERT_EQ(s.Assign("short"), 0);
  EXPECT_TRUE(s.IsInline());
  EXPECT_STREQ(s.Data(), "short");
  ASSERT_EQ(s.Resize(200), 0);
  ASSERT_EQ(s.ClearKeepCapacity(), 0);
  ASSERT_EQ(s.AppendText("abc"), 0);
  ASSERT_EQ(s.Resize(2), 0);
  EXPECT_TRUE(s.IsInline());
  EXPECT_STREQ(s.Data(), "ab");
  // An inline string is simply emptied.
  ASSERT_EQ(s.ClearKeepCapacity(), 0);
  EXPECT_TRUE(s.IsInline());
  EXPECT_EQ(s.Length(), 0);
}

struct FreedBlocks {
  std::vector<std::vector<unsigned char>> blocks;
};

void RecordFree(const void* block, std::size_t size, void* context) {
  auto* freed = static_cast<FreedBlocks*>(context);
  const auto* p = static_cast<const unsigned char*>(block);
  freed->blocks.emplace_back(p, p + size);
}

bool AllZero(const std::vector<unsigned char>& bytes) {
  for (unsigned char b : bytes) {
    if (b != 0) return false;
  }
  return true;
}

TEST(InlineStringStorage, WipesReleasedStorageWhenFlagIsSet) {
  FreedBlocks freed;
  memory_test_seam::SetFreeObserver(RecordFree, &freed);
  g_zero_memory_flag.store(1);
  {
    alignas(ByteString) unsigned char place[sizeof(ByteString)];
    auto* s = new (place) ByteString(std::string(300, 's').c_str());
    s->Resize(1000);  // replaced by a larger block: the old one is wiped
    s->Resize(10);    // back inline: the block is wiped
    s->Assign("secret-inline");
    const char* area = s->InlineAreaForTesting();
    s->~ByteString();
    EXPECT_EQ(std::memchr(area, 's', 100), nullptr);
  }
  g_zero_memory_flag.store(0);
  memory_test_seam::Reset();
  ASSERT_EQ(freed.blocks.size(), 2u);
  for (const auto& block : freed.blocks) EXPECT_TRUE(AllZero(block));
}

TEST(InlineStringStorage, ClearKeepCapacityWipesWhatItKeepsWhenAsked) {
  WipingStringBuffer key(std::string(200, 'k').c_str());
  const char* block = key.Data();
  ASSERT_EQ(key.ClearKeepCapacity(), 0);
  ASSERT_EQ(key.Data(), block);
  // The 200 bytes that held the value; the rest of the block was never
  // written and holds whatever the allocator left there.
  EXPECT_EQ(std::memchr(block, 'k', 200), nullptr);
}

TEST(InlineStringStorage, WipingBufferAlwaysWipes) {
  FreedBlocks freed;
  memory_test_seam::SetFreeObserver(RecordFree, &freed);
  {
    WipingStringBuffer key(std::string(200, 'k').c_str());
    EXPECT_EQ(key.GetWipeFlag(), 1);
  }
  memory_test_seam::Reset();
  ASSERT_EQ(freed.blocks.size(), 1u);
  EXPECT_TRUE(AllZero(freed.blocks[0]));
}

}  // namespace
}  // namespace velquor
