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

TEST(InlineStringStorage, NegativeResizeEmpties) {
  ByteString s("abc");
  ASSERT_EQ(s.Resize(-5), 0);
  EXPECT_EQ(s.Length(), 0);
  EXPECT_STREQ(s.Data(), "");
}

TEST(InlineStringStorage, FailedGrowthKeepsContents) {
  ByteString s("keep");
  memory_test_seam::FailAfter(0);
  EXPECT_EQ(s.AppendRepeated(500, 'z'), kOutOfMemory);
  memory_test_seam::Reset();
  EXPECT_STREQ(s.Data(), "keep");
  EXPECT_EQ(s.Length(), 4);
  EXPECT_TRUE(s.IsInline());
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
