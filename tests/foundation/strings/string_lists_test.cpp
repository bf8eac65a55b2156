/*
 * Checks the string containers: a list packed into one byte string, a list of separate strings, a
 * name and value pair, and a table of at most 256 pairs. The packed list gets the most attention,
 * because its edits shift bytes that later items and remembered offsets depend on; its raw storage
 * is compared byte by byte. Failure tests make allocations fail through a process-wide seam, then
 * reset it and check that the container is still consistent. The seam and the wipe flag are shared
 * state, so a test that sets them must put them back.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "foundation/core/memory.h"
#include "foundation/strings/name_value_table.h"
#include "foundation/strings/packed_string_list.h"
#include "foundation/core/process_flags.h"
#include "foundation/strings/string_list.h"
#include "foundation/strings/string_pair.h"

namespace velquor {
namespace {

// The length is passed because the storage holds NUL bytes from the first length prefix on;
// building from the pointer alone would stop there.
std::string Storage(const PackedStringList& list) {
  const ByteString& s = list.StorageForTesting();
  return std::string(s.Data(), static_cast<std::size_t>(s.Length()));
}

// An item costs four bytes besides its content: three for the length, high byte first, and one for
// the closing NUL. So "" takes 4 bytes and "ab" takes 3 + 2 + 1 = 6.
TEST(PackedStringList, ItemLayoutIsLengthContentNul) {
  PackedStringList list;
  list.AppendText("");
  EXPECT_EQ(Storage(list), std::string(4, '\0'));
  list.AppendText("ab");
  list.AppendBytes("x\0y", 3);
  // The literal is split after \x02 because a and b are hex digits and would be read as part of
  // the escape.
  EXPECT_EQ(Storage(list), std::string("\0\0\0\0" "\0\0\x02" "ab\0" "\0\0\x03" "x\0y\0", 4 + 6 + 7));
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.GetItemLength(2), 3);
  EXPECT_STREQ(list.GetItem(1), "ab");
  EXPECT_STREQ(list.GetItem(3), "");
  EXPECT_STREQ(list.GetItem(-1), "");
  EXPECT_EQ(list.GetItemLength(3), 0);
}

TEST(PackedStringList, ClearKeepCapacityRefillsWithoutAllocating) {
  PackedStringList list;
  // Forty items of 9 + 4 bytes make 520, well past the inline area, so there is a heap block to
  // keep.
  for (int i = 0; i < 40; ++i) ASSERT_EQ(list.AppendText("item-text"), 0);
  const std::string full = Storage(list);
  ASSERT_EQ(list.ClearKeepCapacity(), 0);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_STREQ(list.GetItem(0), "");
  // With allocations failing from here on, an append can succeed only inside the kept block.
  memory_test_seam::FailAfter(0);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(list.AppendText("item-text"), 0);
  memory_test_seam::Reset();
  EXPECT_EQ(Storage(list), full);
  EXPECT_EQ(list.Count(), 40);
}

TEST(PackedStringList, ThreeByteLengthLimit) {
  PackedStringList list;
  list.AppendText("first");
  const std::string before = Storage(list);
  // 0x1000000 is the first length that needs a fourth byte; 0xFFFFFF is the largest that three can
  // hold.
  std::vector<char> big(0x1000000, 'z');
  EXPECT_EQ(list.AppendBytes(big.data(), 0x1000000), kOutOfMemory);
  EXPECT_EQ(Storage(list), before);
  EXPECT_EQ(list.Count(), 1);
  ASSERT_EQ(list.AppendBytes(big.data(), 0xFFFFFF), 0);
  EXPECT_EQ(list.GetItemLength(1), 0xFFFFFF);
  const ByteString& s = list.StorageForTesting();
  // "first" takes 3 + 5 + 1 = 9 bytes, so the length of the second item lies at offsets 9 to 11.
  EXPECT_EQ(static_cast<unsigned char>(s.Data()[9]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(s.Data()[11]), 0xFF);
  // Growing the last item past the limit is refused as well.
  EXPECT_EQ(list.AppendToLastItem("z"), kOutOfMemory);
  EXPECT_EQ(list.GetItemLength(1), 0xFFFFFF);
  // Replacing an item obeys the same limit and must refuse before it touches the old content.
  EXPECT_EQ(list.SetItemBytes(0, big.data(), 0x1000000), kOutOfMemory);
  EXPECT_STREQ(list.GetItem(0), "first");
}

TEST(PackedStringList, NumbersAndParsing) {
  PackedStringList list;
  list.AppendInt(static_cast<int32_t>(-7));
  // The casts select the overload. Cut to 32 bits, 6000000000 would read as 1705032704. The case
  // relies on a long of 64 bits.
  list.AppendInt(static_cast<long>(6000000000L));  // a long keeps all its bits
  // The smallest value has no positive counterpart in 64 bits, so formatting cannot simply negate
  // it first.
  list.AppendInt64(INT64_MIN);
  EXPECT_STREQ(list.GetItem(0), "-7");
  EXPECT_STREQ(list.GetItem(1), "6000000000");
  EXPECT_EQ(list.GetItemAsInt64(2), INT64_MIN);
  EXPECT_EQ(list.GetItemAsUInt64(1), 6000000000ULL);
  // An index past the end reads as the empty text, which parses as 0.
  EXPECT_EQ(list.GetItemAsInt64(9), 0);
  list.SetItemInt(0, static_cast<long>(-5000000000L));
  EXPECT_STREQ(list.GetItem(0), "-5000000000");
  list.SetItemInt(1, static_cast<int32_t>(12));
  EXPECT_STREQ(list.GetItem(1), "12");
  list.SetItemInt64(2, 1);
  EXPECT_STREQ(list.GetItem(2), "1");
}

TEST(PackedStringList, SetItemMovesTheFollowingItems) {
  PackedStringList list;
  for (const char* t : {"one", "two", "three"}) list.AppendText(t);
  ASSERT_EQ(list.SetItemText(1, "a much longer second item"), 0);
  EXPECT_STREQ(list.GetItem(1), "a much longer second item");
  EXPECT_STREQ(list.GetItem(2), "three");
  // Shrinking pulls the following items forward, the opposite move of the growth above.
  ASSERT_EQ(list.SetItemText(1, ""), 0);
  EXPECT_STREQ(list.GetItem(1), "");
  EXPECT_STREQ(list.GetItem(2), "three");
  // The index equal to the count is refused: setting an item never appends one.
  EXPECT_EQ(list.SetItemText(3, "x"), kArrayIndexOutOfRange);
  EXPECT_EQ(list.SetItemText(-1, "x"), kArrayIndexOutOfRange);
  // An item of this very list as the source.
  ASSERT_EQ(list.SetItemText(1, list.GetItem(2)), 0);
  // The source pointer leads into the storage that this append may have to grow, so the bytes must
  // survive a move of the block.
  ASSERT_EQ(list.AppendText(list.GetItem(0)), 0);
  EXPECT_STREQ(list.GetItem(1), "three");
  EXPECT_STREQ(list.GetItem(3), "one");
  EXPECT_EQ(Storage(list), std::string("\0\0\x03one\0\0\0\x05three\0\0\0\x05three\0\0\0\x03one\0", 7 + 9 + 9 + 7));
}

TEST(PackedStringList, RemoveKeepsBinaryItemsWhole) {
  PackedStringList list;
  list.AppendText("drop");
  // Removal has to step by the stored lengths. Looking for the next NUL would cut this item after
  // "bin" and misread all that follows.
  list.AppendBytes("bin\0ary", 7);
  list.AppendBytes("\0\0", 2);
  ASSERT_EQ(list.RemoveAt(0), 0);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetItemLength(0), 7);
  EXPECT_EQ(std::string(list.GetItem(0), 7), std::string("bin\0ary", 7));
  EXPECT_EQ(list.GetItemLength(1), 2);
  EXPECT_EQ(list.RemoveAt(2), kArrayIndexOutOfRange);
  ASSERT_EQ(list.RemoveLast(), 0);
  ASSERT_EQ(list.RemoveLast(), 0);
  // An empty list has its own error code here, not the one for a bad index.
  EXPECT_EQ(list.RemoveLast(), kRemoveFromEmpty);
  EXPECT_EQ(list.StorageForTesting().Length(), 0);
}

TEST(PackedStringList, AppendToLastItemIndexOfAndResize) {
  PackedStringList list;
  ASSERT_EQ(list.AppendToLastItem("new"), 0);  // empty list: a new item
  EXPECT_EQ(list.Count(), 1);
  list.AppendText("x");
  ASSERT_EQ(list.AppendToLastItem("yz"), 0);
  EXPECT_STREQ(list.GetItem(1), "xyz");
  EXPECT_EQ(list.GetItemLength(1), 3);
  list.AppendText("new");
  EXPECT_EQ(list.IndexOf("new", 0), 0);
  EXPECT_EQ(list.IndexOf("new", 1), 2);
  EXPECT_EQ(list.IndexOf("new", 3), -1);
  // Items are compared whole, so a mere prefix is no match.
  EXPECT_EQ(list.IndexOf("ne", 0), -1);

  // Growing adds empty items of four bytes, while shrinking must cut exactly at an item boundary.
  ASSERT_EQ(list.Resize(5), 0);
  EXPECT_EQ(list.Count(), 5);
  EXPECT_STREQ(list.GetItem(4), "");
  const std::string two = std::string("\0\0\x03new\0\0\0\x03xyz\0", 14);
  ASSERT_EQ(list.Resize(2), 0);
  EXPECT_EQ(Storage(list), two);
  // A negative count changes nothing, unlike ByteString::Resize, which empties the string.
  list.Resize(-1);
  EXPECT_EQ(list.Count(), 2);
  // The offsets are ints: growth past them is refused before any memory is
  // asked for, and the list stays as it was.
  EXPECT_TRUE(list.CanGrowBy(PackedStringList::kMaxStorage - 14));
  // The two items use 7 + 7 = 14 bytes, so the limit less 14 just fits and one byte more does not.
  EXPECT_FALSE(list.CanGrowBy(PackedStringList::kMaxStorage - 13));
  // At four bytes for each empty item, 536870912 items need 2147483648 bytes, one more than the
  // largest int.
  for (int n : {536870912, 600000000, INT32_MAX}) {
    EXPECT_EQ(list.Resize(n), 200) << n;
    EXPECT_EQ(Storage(list), two) << n;
  }
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.StorageForTesting().Length(), 0);
}

// The offsets the list keeps of the items it reached must follow every
// edit: after each one, reads forwards, backwards and at random agree with
// a plain vector holding the same items.
TEST(PackedStringList, ReadsInAnyOrderFollowEveryEdit) {
  PackedStringList list;
  std::vector<std::string> model;
  // The fixed seed yields the same number sequence on each run, so a failing round can be
  // repeated.
  std::mt19937 random(7);
  auto check = [&](const char* step) {
    // A failed ASSERT leaves only this lambda, not the test, so the messages name the step and the
    // direction of reading.
    ASSERT_EQ(list.Count(), static_cast<int>(model.size())) << step;
    for (int i = 0; i < list.Count(); ++i) ASSERT_EQ(list.GetItem(i), model[i]) << step << " forwards " << i;
    // Reading backwards asks for items before the one reached last, which a purely forward walk
    // could not serve from its latest offset.
    for (int i = list.Count() - 1; i >= 0; --i) {
      ASSERT_EQ(list.GetItemLength(i), static_cast<int>(model[i].size())) << step << " backwards " << i;
    }
    for (int n = 0; n < 20 && !model.empty(); ++n) {
      const int i = static_cast<int>(random() % model.size());
      ASSERT_EQ(list.GetItem(i), model[i]) << step << " at random " << i;
    }
  };
  // Lengths run from 0 to 8, so empty items, which are nothing but prefix and NUL, turn up too.
  auto text = [&] { return std::string(random() % 9, static_cast<char>('a' + random() % 26)); };
  for (int n = 0; n < 30; ++n) {
    model.push_back(text());
    ASSERT_EQ(list.AppendText(model.back().c_str()), 0);
  }
  check("appended");
  for (int round = 0; round < 200; ++round) {
    const int i = static_cast<int>(random() % model.size());
    switch (random() % 6) {
      case 0:
        model[i] = text();
        ASSERT_EQ(list.SetItemText(i, model[i].c_str()), 0);
        break;
      case 1:
        model.erase(model.begin() + i);
        ASSERT_EQ(list.RemoveAt(i), 0);
        break;
      case 2:
        // The index is below the count, so this always shrinks, at times to an empty list.
        model.resize(static_cast<size_t>(i));
        ASSERT_EQ(list.Resize(i), 0);
        break;
      case 3:
        model.back() += "tail";
        ASSERT_EQ(list.AppendToLastItem("tail"), 0);
        break;
      case 4: {
        const int keep = static_cast<int>(random() % 3) + 1;
        std::vector<std::string> kept;
        for (size_t k = 0; k < model.size(); ++k) {
          // k / 2 is the group of item k. With keep at 2, groups 0 and 2 stay, that is items 0, 1,
          // 4 and 5. With an odd count the last group has a single item.
          if ((k / 2) % keep == 0) kept.push_back(model[k]);
        }
        model = kept;
        ASSERT_EQ(list.KeepGroups(2, [&](int g) { return g % keep == 0; }), 0);
        break;
      }
      default:
        model.push_back(text());
        ASSERT_EQ(list.AppendText(model.back().c_str()), 0);
    }
    // Refilling to five keeps the next round valid: the modulo needs a size above zero and
    // model.back() needs an item.
    while (model.size() < 5) {
      model.push_back(text());
      ASSERT_EQ(list.AppendText(model.back().c_str()), 0);
    }
    check("edited");
  }
  // The copy is taken before the source is split and must stay readable on its own afterwards.
  // Reading it from the last item asks for the farthest offset first.
  PackedStringList copy;
  ASSERT_EQ(copy.CopyFrom(list), 0);
  ASSERT_EQ(list.Split("x, y ,,z", ",", 1), 0);
  model = {"x", "y", "z"};
  check("split");
  for (int i = copy.Count() - 1; i >= 0; --i) EXPECT_GE(copy.GetItemLength(i), 0);
}

// Reading item after item of a long list walks it once, not once per item
// (200,000 items read from the first each time would be 2 * 10^10 steps).
TEST(PackedStringList, ReadingEveryItemTakesLinearTime) {
  PackedStringList list;
  constexpr int kItems = 200000;
  for (int i = 0; i < kItems; ++i) ASSERT_EQ(list.AppendInt(i), 0);
  const auto start = std::chrono::steady_clock::now();
  int64_t sum = 0;
  for (int i = 0; i < kItems; ++i) sum += list.GetItemAsInt64(i);
  // This walks down over the odd numbers only, so backward reads that skip items are timed as
  // well.
  for (int i = kItems - 1; i >= 0; i -= 2) sum -= list.GetItemLength(i);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The odd numbers below 200,000 have 5 + 90 + 1350 + 18000 + 225000 + 300000 = 544445 digits,
  // counted by length from one to six. The cast comes first because the product, about 4 * 10^10,
  // does not fit an int.
  EXPECT_EQ(sum, static_cast<int64_t>(kItems) * (kItems - 1) / 2 - 544445);
  EXPECT_LT(seconds, 2.0);
}

TEST(PackedStringList, Split) {
  struct Case {
    const char* text;
    const char* separator;
    int skipEmpty;
    std::vector<std::string> items;
  };
  // White space is trimmed from both ends of each item. A separator at the end leaves an empty
  // last item. Matches are taken from the left, so ";;;" is cut after two characters and the third
  // starts the next item. Empty text gives one empty item unless empty ones are skipped.
  const std::vector<Case> cases = {
      {"a, b,,c", ",", 0, {"a", "b", "", "c"}},
      {"a, b,,c", ",", 1, {"a", "b", "c"}},
      {"x;;y;;", ";;", 0, {"x", "y", ""}},
      {"x;;;y", ";;", 0, {"x", ";y"}},
      {" \t\xc3\xa9 \r\n", ",", 0, {"\xc3\xa9"}},
      {"", ",", 0, {""}},
      {"", ",", 1, {}},
  };
  for (const auto& c : cases) {
    PackedStringList list;
    // The item put in first must be gone afterwards: Split replaces the contents and does not
    // append.
    list.AppendText("old");
    ASSERT_EQ(list.Split(c.text, c.separator, c.skipEmpty), 0);
    std::vector<std::string> got;
    for (int i = 0; i < list.Count(); ++i) got.emplace_back(list.GetItem(i));
    EXPECT_EQ(got, c.items) << c.text;
  }
  // The text may be an item of the list being split.
  PackedStringList self;
  self.AppendText("p,q");
  // The text lies in the storage that Split replaces, so it has to outlast the clearing of the old
  // items.
  ASSERT_EQ(self.Split(self.GetItem(0), ",", 0), 0);
  ASSERT_EQ(self.Count(), 2);
  EXPECT_STREQ(self.GetItem(1), "q");
}

TEST(PackedStringList, CopyFromTakesEveryItem) {
  PackedStringList source;
  source.AppendText("first");
  source.AppendBytes("x\0y", 3);
  source.AppendText(std::string(300, 'c').c_str());
  PackedStringList copy;
  copy.AppendText("old");
  ASSERT_EQ(copy.CopyFrom(source), kOk);
  EXPECT_EQ(copy.Count(), 3);
  EXPECT_EQ(Storage(copy), Storage(source));
  EXPECT_EQ(copy.GetItemLength(1), 3);
  EXPECT_EQ(copy.GetItemLength(2), 300);
  // Copying a list to itself must not empty the source before reading it.
  ASSERT_EQ(copy.CopyFrom(copy), kOk);
  EXPECT_EQ(copy.Count(), 3);
  // Memory running out leaves an empty list, never a count without its items.
  PackedStringList failed;
  failed.AppendText("old");
  // The source holds 9 + 7 + 304 = 320 bytes, too many for the inline area, so the copy has to
  // allocate and meets the failure.
  memory_test_seam::FailAfter(0);
  EXPECT_EQ(failed.CopyFrom(source), kOutOfMemory);
  memory_test_seam::Reset();
  EXPECT_EQ(failed.Count(), 0);
  EXPECT_STREQ(failed.GetItem(0), "");
}

TEST(PackedStringList, FailedAppendLeavesListAndClearWipes) {
  PackedStringList list;
  list.AppendText("keep");
  const std::string before = Storage(list);
  // At 300 bytes the text outgrows the inline area in each of the three edits below, so none can
  // succeed without an allocation.
  const std::string big(300, 'b');
  memory_test_seam::FailAfter(0);
  EXPECT_EQ(list.AppendText(big.c_str()), kOutOfMemory);
  EXPECT_EQ(list.SetItemText(0, big.c_str()), kOutOfMemory);
  EXPECT_EQ(list.AppendToLastItem(big.c_str()), kOutOfMemory);
  memory_test_seam::Reset();
  EXPECT_EQ(Storage(list), before);
  EXPECT_EQ(list.Count(), 1);

  struct Freed {
    std::vector<std::vector<unsigned char>> blocks;
  } freed;
  // The lambda captures nothing so that it can be passed as a plain function pointer; the record
  // reaches it through the context argument.
  memory_test_seam::SetFreeObserver(
      [](const void* block, std::size_t size, void* context) {
        const auto* p = static_cast<const unsigned char*>(block);
        static_cast<Freed*>(context)->blocks.emplace_back(p, p + size);
      },
      &freed);
  g_zero_memory_flag.store(1);
  // This append moves the list to a heap block, which gives Clear something to wipe and release.
  list.AppendText(big.c_str());
  list.Clear();
  g_zero_memory_flag.store(0);
  // The observer holds a pointer to the local record, so it is reset before that goes out of
  // scope.
  memory_test_seam::Reset();
  // Without this check the loop would pass even if no block had been released.
  ASSERT_FALSE(freed.blocks.empty());
  for (const auto& block : freed.blocks) {
    for (unsigned char b : block) ASSERT_EQ(b, 0);
  }
}

TEST(StringList, ItemsAndCopies) {
  StringList list;
  ASSERT_EQ(list.AppendText("alpha"), 0);
  ASSERT_EQ(list.AppendBytes("b\0c", 3), 0);
  ASSERT_EQ(list.AppendInt(static_cast<long>(-9000000000L)), 0);
  ASSERT_EQ(list.AppendInt(static_cast<int32_t>(42)), 0);
  // Null data is stored as an empty item whatever length is given, and it still counts.
  ASSERT_EQ(list.AppendBytes(nullptr, 5), 0);
  ASSERT_EQ(list.AppendText(std::string(50, 'L').c_str()), 0);  // grows past the inline area
  EXPECT_EQ(list.Count(), 6);
  int length = -1;
  EXPECT_STREQ(list.GetWithLength(1, &length), "b");
  EXPECT_EQ(length, 3);
  EXPECT_STREQ(list.Get(2), "-9000000000");
  EXPECT_EQ(list.GetItemAsInt64(2), -9000000000LL);
  EXPECT_EQ(list.GetItemAsUInt64(3), 42u);
  EXPECT_STREQ(list.Get(4), "");
  EXPECT_STREQ(list.Get(6), "");
  // An index out of range must also write the length, or the 3 from the earlier call would remain.
  EXPECT_EQ(list.GetWithLength(-1, &length), std::string());
  EXPECT_EQ(length, 0);
  EXPECT_EQ(list.IndexOf("42"), 3);
  EXPECT_EQ(list.IndexOf("nope"), -1);
  ASSERT_EQ(list.Swap(0, 3), 0);
  EXPECT_STREQ(list.Get(0), "42");
  EXPECT_STREQ(list.Get(3), "alpha");

  StringList copy;
  copy.AppendText("gone");
  ASSERT_EQ(copy.CopyFrom(list), 0);
  ASSERT_EQ(copy.Count(), 6);
  EXPECT_EQ(std::string(copy.GetWithLength(1, &length), 3), std::string("b\0c", 3));
  EXPECT_EQ(std::string(copy.Get(5)), std::string(50, 'L'));

  // A never-set (null) item reads as "".
  StringList sparse;
  sparse.Resize(2);
  EXPECT_STREQ(sparse.Get(1), "");
}

TEST(StringList, FailedAppendLeavesListUnchanged) {
  StringList list;
  list.AppendText("one");
  memory_test_seam::FailAfter(0);
  EXPECT_EQ(list.AppendText(std::string(40, 'x').c_str()), kOutOfMemory);
  memory_test_seam::Reset();
  EXPECT_EQ(list.Count(), 1);
  EXPECT_STREQ(list.Get(0), "one");
}

TEST(StringPair, ValuesCloneAndCompare) {
  StringPair pair;
  pair.name.Assign("Name");
  pair.SetValue("v");
  pair.AppendValue("al");
  EXPECT_STREQ(pair.value.Data(), "val");
  pair.SetValue(-12);
  EXPECT_STREQ(pair.value.Data(), "-12");
  // A null pointer selects the text overload, not the integer one, and empties the value.
  pair.SetValue(nullptr);
  EXPECT_STREQ(pair.value.Data(), "");
  pair.SetValue("x");
  // Clone hands over a new object that the caller has to delete.
  StringPair* clone = pair.Clone();
  ASSERT_NE(clone, nullptr);
  EXPECT_STREQ(clone->name.Data(), "Name");
  EXPECT_STREQ(clone->value.Data(), "x");
  delete clone;

  struct Case {
    const char *n1, *v1, *n2, *v2;
    int ignoreCase;
    int result;
  };
  // Names decide first, and values count only when the names are equal. With case respected the
  // result is just -1, 0 or 1; ignoring case it is the difference of the lowered bytes, so "a"
  // against "c" gives -2. Bytes compare unsigned: as a signed char \xe9 would be -23 and sort
  // before "a".
  const Case cases[] = {
      {"a", "1", "a", "1", 0, 0},
      {"a", "1", "b", "0", 0, -1},
      {"a", "2", "a", "1", 0, 1},
      {"\xe9", "", "a", "", 0, 1},  // unsigned bytes
      {"NAME", "x", "name", "x", 1, 0},
      {"name", "a", "NAME", "c", 1, 'a' - 'c'},
      {"B", "", "a", "", 1, 'b' - 'a'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StringPair::Compare(c.n1, c.v1, c.n2, c.v2, c.ignoreCase), c.result) << c.n1 << c.v1 << c.n2 << c.v2;
  }
}

TEST(NameValueTable, HoldsTwoHundredFiftySixPairs) {
  NameValueTable table;
  for (int i = 0; i < 256; ++i) ASSERT_EQ(table.Add("n", std::to_string(i).c_str()), 0) << i;
  EXPECT_EQ(table.Add("n", "257"), kOutOfMemory);
  EXPECT_EQ(table.Count(), 256u);
  int index = 0;
  // All names are equal here, so the second argument decides: 1 asks for the last match, 0 for the
  // first.
  EXPECT_STREQ(table.Find("n", 1, nullptr, &index), "255");
  EXPECT_EQ(index, 255);
}

TEST(NameValueTable, FindFirstAndLast) {
  NameValueTable table;
  const char* names[] = {"a", "b", "x", "c", "d", "x"};
  for (int i = 0; i < 6; ++i) table.Add(names[i], std::to_string(i).c_str());
  int index = 0;
  const char* stored = nullptr;
  EXPECT_STREQ(table.Find("x", 1, &stored, &index), "5");
  EXPECT_EQ(index, 5);
  EXPECT_STREQ(stored, "x");
  EXPECT_STREQ(table.Find("x", 0, nullptr, &index), "2");
  EXPECT_EQ(index, 2);
  EXPECT_EQ(table.Find("X", 0, nullptr, &index), nullptr);  // exact bytes
  EXPECT_EQ(index, -1);
  // A selector other than 0 or 1 matches nothing, even though the name exists.
  EXPECT_EQ(table.Find("x", 2, nullptr, &index), nullptr);
  table.Add("novalue", nullptr);
  EXPECT_STREQ(table.Find("novalue", 0, nullptr, nullptr), "");
}

TEST(NameValueTable, SlotsSurviveResetsAndCanBeEdited) {
  NameValueTable table;
  table.Add("k", "old value");
  ASSERT_EQ(table.Clear(0), 0);
  ASSERT_EQ(table.Add("k2", nullptr), 0);
  EXPECT_STREQ(table.Find("k2", 0, nullptr, nullptr), "");  // emptied by Clear(0)

  // Lowering the count keeps the strings; a null value then leaves them.
  table.SetValue(0, "kept");
  ASSERT_EQ(table.SetCount(0), 0);
  // Reusing a slot with a null value sets the name only, so the value left from before shows
  // through.
  table.Add("k3", nullptr);
  EXPECT_STREQ(table.GetValue(0), "kept");
  // Raising the count empties the strings of the added slots.
  table.Add("second", "v2");
  // Slot 1 still holds "second" and "v2" after this, so the raise to 3 has something to empty.
  table.SetCount(1);
  ASSERT_EQ(table.SetCount(3), 0);
  EXPECT_STREQ(table.GetName(1), "");
  EXPECT_STREQ(table.GetValue(1), "");
  EXPECT_EQ(table.SetCount(257), kOutOfMemory);
  EXPECT_EQ(table.Count(), 3u);

  // The pointer leads to the table's own string, so an edit through it is seen by GetValue and
  // Find.
  ByteString* value = table.GetValueString(2);
  ASSERT_NE(value, nullptr);
  value->Assign("via pointer");
  EXPECT_STREQ(table.GetValue(2), "via pointer");
  EXPECT_EQ(table.GetValueString(3), nullptr);
  EXPECT_EQ(table.SetName(3, "x"), kArrayIndexOutOfRange);
  ASSERT_EQ(table.SetName(2, "named"), 0);
  EXPECT_STREQ(table.Find("named", 0, nullptr, nullptr), "via pointer");
  table.Clear(1);
  EXPECT_EQ(table.Count(), 0u);
  EXPECT_EQ(table.Find("named", 0, nullptr, nullptr), nullptr);
}

}  // namespace
}  // namespace velquor
