// ByteQueue: room handling, compaction, delimiter and CR/LF line splitting,
// including line ends split across receives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/io/byte_queue.h"
#include "foundation/core/memory.h"
#include "foundation/core/process_flags.h"

namespace velquor {
namespace {

std::string Take(const char* data, uint32_t length) { return data == nullptr ? std::string() : std::string(data, length); }

// Receives `input` in the given chunks through the write space and collects
// every line ReadLine hands out after each receive; the bytes still buffered
// at the end are appended as a last "rest:" entry.
std::vector<std::string> FeedLines(ByteQueue& q, const std::string& input, const std::vector<size_t>& cuts) {
  std::vector<std::string> lines;
  size_t from = 0;
  std::vector<size_t> ends = cuts;
  ends.push_back(input.size());
  for (size_t end : ends) {
    const uint32_t count = static_cast<uint32_t>(end - from);
    if (count > 0) {
      char* space = nullptr;
      uint32_t size = count;
      EXPECT_EQ(1, q.GetWriteSpace(&space, &size));
      memcpy(space, input.data() + from, count);
      EXPECT_EQ(1, q.CommitWrite(count));
    }
    from = end;
    const char* line;
    uint32_t length;
    while (q.ReadLine(&line, &length) == 1) lines.push_back(Take(line, length));
  }
  const char* rest;
  uint32_t restLength = 0;
  q.ReadAvailable(&rest, &restLength);
  lines.push_back("rest:" + Take(rest, restLength));
  return lines;
}

TEST(ByteQueueTest, AppendCompactsOrRefuses) {
  ByteQueue q;
  ASSERT_EQ(1, q.Allocate(8));
  ASSERT_EQ(1, q.Append("xxxxxabc", 8));
  const char* data;
  uint32_t length = 5;
  EXPECT_EQ(1, q.ReadAvailable(&data, &length));
  EXPECT_EQ(5u, q.ReadOffset());
  EXPECT_EQ(3u, q.BufferedLength());

  EXPECT_EQ(0, q.Append("123456", 6));  // free room 5: refused, nothing changes
  EXPECT_EQ(5u, q.ReadOffset());
  EXPECT_EQ(3u, q.BufferedLength());

  EXPECT_EQ(1, q.Append("1234", 4));  // tail room 0, free room 5: compacts
  EXPECT_EQ(0u, q.ReadOffset());
  length = 0;
  EXPECT_EQ(0, q.ReadAvailable(&data, &length));
  EXPECT_EQ("abc1234", Take(data, length));
}

TEST(ByteQueueTest, FullQueueRefusesWritesAndKeepsData) {
  ByteQueue q;
  ASSERT_EQ(1, q.Allocate(4));
  EXPECT_EQ(1, q.Append("abcd", 4));
  EXPECT_EQ(0, q.Append("e", 1));
  char* space;
  uint32_t size = 1;
  EXPECT_EQ(0, q.GetWriteSpace(&space, &size));
  EXPECT_EQ(0u, size);
  EXPECT_EQ(0, q.CommitWrite(1));
  const char* data;
  uint32_t length = 0;
  EXPECT_EQ(0, q.ReadAvailable(&data, &length));
  EXPECT_EQ("abcd", Take(data, length));
}

TEST(ByteQueueTest, WriteSpaceAndCommit) {
  ByteQueue q;
  ASSERT_EQ(1, q.Allocate(10));
  ASSERT_EQ(1, q.Append("0123456789", 10));
  const char* data;
  uint32_t length = 6;
  q.ReadAvailable(&data, &length);  // 4 buffered at offset 6
  char* space;
  uint32_t size = 3;  // fits the tail? tail is 0: compacts, hands out 6
  EXPECT_EQ(1, q.GetWriteSpace(&space, &size));
  EXPECT_EQ(6u, size);
  EXPECT_EQ(0u, q.ReadOffset());
  EXPECT_EQ(0, q.CommitWrite(7));  // more than the room
  memcpy(space, "ab", 2);
  EXPECT_EQ(1, q.CommitWrite(2));
  size = 5;  // wants more than is free (4)
  EXPECT_EQ(0, q.GetWriteSpace(&space, &size));
  EXPECT_EQ(4u, size);
  length = 0;
  q.ReadAvailable(&data, &length);
  EXPECT_EQ("6789ab", Take(data, length));
}

TEST(ByteQueueTest, ReadAvailable) {
  ByteQueue q;
  ASSERT_EQ(1, q.Allocate(16));
  const char* data = nullptr;
  uint32_t length = 0;
  EXPECT_EQ(0, q.ReadAvailable(&data, &length));  // empty: empty text
  ASSERT_NE(nullptr, data);
  EXPECT_EQ(0u, length);

  q.Append("abcde", 5);
  length = 2;
  EXPECT_EQ(1, q.ReadAvailable(&data, &length));
  EXPECT_EQ("ab", Take(data, length));
  length = 0;
  EXPECT_EQ(0, q.ReadAvailable(&data, &length));
  EXPECT_EQ("cde", Take(data, length));
  EXPECT_EQ(0u, q.ReadOffset());
}

TEST(ByteQueueTest, AllocateWithSameCapacityOnlyEmpties) {
  ByteQueue q;
  ASSERT_EQ(1, q.Allocate(8));
  q.Append("abc", 3);
  char* space;
  uint32_t size = 1;
  q.GetWriteSpace(&space, &size);
  char* before = space - 3;
  ASSERT_EQ(1, q.Allocate(8));
  EXPECT_EQ(0u, q.BufferedLength());
  size = 1;
  q.GetWriteSpace(&space, &size);
  EXPECT_EQ(before, space);  // same block
}

TEST(ByteQueueTest, BufferIsMadeByTheFirstBytesAndGivenBackWhenEmpty) {
  ByteQueue q;
  ASSERT_EQ(1, q.Allocate(8));
  EXPECT_FALSE(q.HasStorage());
  EXPECT_EQ(8u, q.Capacity());
  // Without memory the first bytes are refused and nothing is handed out.
  memory_test_seam::FailAfter(0);
  EXPECT_EQ(0, q.SetDelimiter(";;", 2));
  EXPECT_EQ(0, q.Append("a", 1));
  char* space = nullptr;
  uint32_t size = 1;
  EXPECT_EQ(0, q.GetWriteSpace(&space, &size));
  EXPECT_EQ(nullptr, space);
  EXPECT_EQ(0u, size);
  memory_test_seam::Reset();
  EXPECT_FALSE(q.HasStorage());
  const char* line = nullptr;
  uint32_t length = 0;
  EXPECT_EQ(0, q.ReadLine(&line, &length));  // no delimiter: plain read of nothing
  EXPECT_EQ(0u, length);

  // A room grown before the buffer exists is the size it is made with.
  ASSERT_EQ(1, q.GrowRoom(16));
  EXPECT_FALSE(q.HasStorage());
  ASSERT_EQ(1, q.Append("0123456789ab", 12));
  EXPECT_TRUE(q.HasStorage());
  EXPECT_EQ(16u, q.Room());
  q.ReleaseStorage();  // bytes wait: kept
  length = 0;
  q.ReadAvailable(&line, &length);
  EXPECT_EQ(std::string(line, length), "0123456789ab");
  q.ReleaseStorage();
  EXPECT_FALSE(q.HasStorage());
  EXPECT_EQ(16u, q.Room());
  size = 16;
  ASSERT_EQ(1, q.GetWriteSpace(&space, &size));
  ASSERT_EQ(16u, size);
  std::memcpy(space, "xy", 2);
  ASSERT_EQ(1, q.CommitWrite(2));
  length = 0;
  q.ReadAvailable(&line, &length);
  EXPECT_EQ(std::string(line, length), "xy");
}

// An idle queue gives its buffer back only while empty; the next write makes
// one of the capacity again, with the delimiter and a pending CR/LF partner
// kept, and a failed remake refuses the write without losing the settings.
TEST(ByteQueueTest, ReleasedStorageIsMadeAgainByTheNextWrite) {
  ByteQueue q;
  ASSERT_EQ(1, q.Allocate(8));
  q.SetLineMode(true);
  ASSERT_EQ(1, q.Append("ab\r", 3));
  EXPECT_EQ(0, q.ReleaseStorage());  // holds bytes
  const char* line;
  uint32_t length = 0;
  ASSERT_EQ(1, q.ReadLine(&line, &length));
  EXPECT_EQ("ab", Take(line, length));
  EXPECT_EQ(1, q.ReleaseStorage());
  EXPECT_FALSE(q.HasStorage());
  EXPECT_EQ(0, q.ReleaseStorage());
  EXPECT_EQ(8u, q.Capacity());
  EXPECT_EQ(8u, q.FreeRoom());
  EXPECT_EQ(0, q.ReadLine(&line, &length));
  ASSERT_EQ(1, q.Allocate(8));  // the same capacity leaves it released
  EXPECT_FALSE(q.HasStorage());

  memory_test_seam::FailAfter(0);
  EXPECT_EQ(0, q.Append("\ncd", 3));
  char* space = nullptr;
  uint32_t size = 1;
  EXPECT_EQ(0, q.GetWriteSpace(&space, &size));
  EXPECT_EQ(nullptr, space);
  memory_test_seam::Reset();

  // The LF of the CR above is still expected: "\ncd\r\n" is one line "cd".
  EXPECT_EQ(std::vector<std::string>({"cd", "rest:"}), FeedLines(q, "\ncd\r\n", {2}));
  EXPECT_TRUE(q.HasStorage());
  ASSERT_EQ(1, q.ReleaseStorage());
  ASSERT_EQ(1, q.GrowRoom(32));
  EXPECT_EQ(32u, q.Room());
  EXPECT_EQ(8u, q.Capacity());
}

// A grown buffer takes more in one write, keeps what it held, and still
// finds line ends only within the first Capacity() bytes, in both modes.
TEST(ByteQueueTest, GrownRoomKeepsLineLength) {
  ByteQueue q;
  ASSERT_EQ(1, q.Allocate(8));
  q.Append("ab", 2);
  const char* data = nullptr;
  uint32_t length = 1;
  q.ReadAvailable(&data, &length);  // "b" at offset 1
  ASSERT_EQ(1, q.GrowRoom(32));
  EXPECT_EQ(1, q.GrowRoom(16));  // smaller: no change
  EXPECT_EQ(8u, q.Capacity());
  EXPECT_EQ(32u, q.Room());
  EXPECT_EQ(1u, q.BufferedLength());
  char* space = nullptr;
  uint32_t size = 0;
  q.GetWriteSpace(&space, &size);
  EXPECT_EQ(31u, size);
  const std::string in = "cdefghij;klm;nopqrstuvw;xy;";
  ASSERT_EQ(1, q.Append(in.data(), static_cast<uint32_t>(in.size())));
  EXPECT_EQ(4u, q.FreeRoom());
  ASSERT_EQ(1, q.SetDelimiter(";", 1));
  // "bcdefghij" is 9 bytes: its end lies past the line length.
  EXPECT_EQ(0, q.ReadLine(&data, &length));
  length = q.Capacity();
  q.ReadAvailable(&data, &length);
  EXPECT_EQ("bcdefghi", Take(data, length));
  std::vector<std::string> lines;
  while (q.ReadLine(&data, &length) == 1) lines.push_back(Take(data, length));
  EXPECT_EQ((std::vector<std::string>{"j", "klm"}), lines);
  EXPECT_EQ(14u, q.BufferedLength());  // "nopqrstuvw;xy;": again too long
  EXPECT_EQ(0, q.ReadLine(&data, &length));

  ByteQueue crlf;
  ASSERT_EQ(1, crlf.Allocate(4));
  ASSERT_EQ(1, crlf.GrowRoom(16));
  crlf.SetLineMode(true);
  ASSERT_EQ(1, crlf.Append("ab\r\nabcd\r\nz", 11));
  EXPECT_EQ(1, crlf.ReadLine(&data, &length));
  EXPECT_EQ("ab", Take(data, length));
  EXPECT_EQ(0, crlf.ReadLine(&data, &length));  // "abcd" fills the line length
}

TEST(ByteQueueTest, GrowRoomFailureKeepsQueue) {
  ByteQueue q;
  ASSERT_EQ(1, q.Allocate(4));
  q.Append("abc", 3);
  memory_test_seam::FailAfter(0);
  EXPECT_EQ(0, q.GrowRoom(64));
  memory_test_seam::Reset();
  EXPECT_EQ(4u, q.Room());
  const char* data = nullptr;
  uint32_t length = 0;
  q.ReadAvailable(&data, &length);
  EXPECT_EQ("abc", Take(data, length));
}

TEST(ByteQueueTest, DelimiterLines) {
  ByteQueue q;
  ASSERT_EQ(1, q.Allocate(32));
  ASSERT_EQ(1, q.SetDelimiter(";;", 2));
  q.Append("x;;y", 4);
  const char* line;
  uint32_t length;
  EXPECT_EQ(1, q.ReadLine(&line, &length));
  EXPECT_EQ("x", Take(line, length));
  EXPECT_EQ(0, q.ReadLine(&line, &length));
  EXPECT_EQ(nullptr, line);
  EXPECT_EQ(0u, length);
  EXPECT_EQ(1u, q.BufferedLength());
  EXPECT_EQ(0u, q.ReadOffset());  // compacted
  q.Append(";", 1);
  EXPECT_EQ(0, q.ReadLine(&line, &length));  // half a delimiter
  q.Append(";", 1);
  EXPECT_EQ(1, q.ReadLine(&line, &length));
  EXPECT_EQ("y", Take(line, length));
}

TEST(ByteQueueTest, NoDelimiterReadsAvailable) {
  ByteQueue q;
  ASSERT_EQ(1, q.Allocate(16));
  q.Append("abc", 3);
  const char* line;
  uint32_t length = 0;
  EXPECT_EQ(0, q.ReadLine(&line, &length));
  EXPECT_EQ("abc", Take(line, length));
}

TEST(ByteQueueTest, CrLfModeMixedLineEnds) {
  ByteQueue q;
  ASSERT_EQ(1, q.Allocate(64));
  q.SetLineMode(true);
  q.Append("a\r\nb\nc\n\rd\r", 10);
  std::vector<std::string> lines;
  const char* line;
  uint32_t length;
  while (q.ReadLine(&line, &length) == 1) lines.push_back(Take(line, length));
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d"}), lines);
  EXPECT_EQ('\n', q.PendingPartner());
  q.Append("\n", 1);  // the second half of d's CR LF
  EXPECT_EQ(0, q.ReadLine(&line, &length));
  EXPECT_EQ(0u, q.BufferedLength());
  EXPECT_EQ(0, q.PendingPartner());
}

TEST(ByteQueueTest, CrLfModeKeepsPartialLine) {
  ByteQueue q;
  ASSERT_EQ(1, q.Allocate(16));
  q.SetLineMode(true);
  q.Append("abc", 3);
  const char* line;
  uint32_t length;
  EXPECT_EQ(0, q.ReadLine(&line, &length));
  EXPECT_EQ(3u, q.BufferedLength());
  q.Append("\n", 1);
  EXPECT_EQ(1, q.ReadLine(&line, &length));
  EXPECT_EQ("abc", Take(line, length));
}

// The empty line that ends a header block must survive when every line-end
// byte arrives in a receive of its own.
TEST(ByteQueueTest, CrLfModeSplitPairsKeepEmptyLine) {
  ByteQueue q;
  ASSERT_EQ(1, q.Allocate(16));
  q.SetLineMode(true);
  std::vector<std::string> lines;
  for (const char* piece : {"a\r", "\n", "\r", "\n", "b\n"}) {
    q.Append(piece, static_cast<uint32_t>(strlen(piece)));
    const char* line;
    uint32_t length;
    while (q.ReadLine(&line, &length) == 1) lines.push_back(Take(line, length));
  }
  EXPECT_EQ((std::vector<std::string>{"a", "", "b"}), lines);
}

TEST(ByteQueueTest, SetLineModeClearsPartner) {
  ByteQueue q;
  ASSERT_EQ(1, q.Allocate(16));
  q.SetLineMode(true);
  q.Append("a\r", 2);
  const char* line;
  uint32_t length;
  ASSERT_EQ(1, q.ReadLine(&line, &length));
  EXPECT_EQ('\n', q.PendingPartner());
  q.SetLineMode(true);
  EXPECT_EQ(0, q.PendingPartner());
  q.Append("\n", 1);
  EXPECT_EQ(1, q.ReadLine(&line, &length));  // now a line end of its own
  EXPECT_EQ(0u, length);
}

// Every input gives the same lines whether it arrives whole or split at any
// one point, and at every point at once (one byte per receive).
TEST(ByteQueueTest, SplitAtEveryPointGivesSameLines) {
  struct Case {
    const char* name;
    bool lineMode;
    const char* delimiter;
    std::string input;
    std::vector<std::string> lines;  // the lines and the rest still buffered
  };
  const Case cases[] = {
      {"crlf", true, nullptr, "GET / HTTP/1.1\r\nHost: x\r\n\r\nbody", {"GET / HTTP/1.1", "Host: x", "", "rest:body"}},
      {"mixed", true, nullptr, "a\r\nb\nc\n\rd\r\r\ne\n\n\r\rf", {"a", "b", "c", "d", "", "e", "", "", "rest:f"}},
      {"bare-ends", true, nullptr, "\r\r\n\n\r\n\r\r\n", {"", "", "", "", "", "rest:"}},
      {"delimiter", false, "<>", "one<>two<<>>three<>", {"one", "two<", ">three", "rest:"}},
      {"crlf-delimiter-off", false, "\r\n", "a\r\n\r\nb\rc\r\n", {"a", "", "b\rc", "rest:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto makeQueue = [&](ByteQueue& q) {
      ASSERT_EQ(1, q.Allocate(64));
      if (c.lineMode) q.SetLineMode(true);
      if (c.delimiter != nullptr) q.SetDelimiter(c.delimiter, static_cast<uint32_t>(strlen(c.delimiter)));
    };
    ByteQueue whole;
    makeQueue(whole);
    const std::vector<std::string> expected = FeedLines(whole, c.input, {});
    EXPECT_EQ(c.lines, expected);
    for (size_t cut = 0; cut <= c.input.size(); ++cut) {
      SCOPED_TRACE(cut);
      ByteQueue split;
      makeQueue(split);
      EXPECT_EQ(expected, FeedLines(split, c.input, {cut}));
    }
    std::vector<size_t> everyPoint;
    for (size_t i = 1; i < c.input.size(); ++i) everyPoint.push_back(i);
    ByteQueue bytewise;
    makeQueue(bytewise);
    EXPECT_EQ(expected, FeedLines(bytewise, c.input, everyPoint));
  }
}

// With "ZeroMemory" set the received bytes are wiped before the block is freed.
TEST(ByteQueueTest, WipesBufferWhenZeroMemoryIsSet) {
  struct Seen {
    bool sawBuffer = false;
    bool wiped = true;
  } seen;
  memory_test_seam::SetFreeObserver(
      [](const void* block, std::size_t size, void* context) {
        Seen* s = static_cast<Seen*>(context);
        if (size != 9) return;
        s->sawBuffer = true;
        for (std::size_t i = 0; i < size; ++i) s->wiped = s->wiped && static_cast<const char*>(block)[i] == 0;
      },
      &seen);
  const int old = g_zero_memory_flag.exchange(1);
  {
    ByteQueue q;
    ASSERT_EQ(1, q.Allocate(8));
    q.Append("password", 8);
  }
  g_zero_memory_flag.store(old);
  memory_test_seam::SetFreeObserver(nullptr, nullptr);
  EXPECT_TRUE(seen.sawBuffer);
  EXPECT_TRUE(seen.wiped);
}

TEST(ByteQueueTest, ResetFreesEverything) {
  ByteQueue q;
  ASSERT_EQ(1, q.Allocate(8));
  q.SetLineMode(true);
  q.Append("ab", 2);
  EXPECT_EQ(1, q.Reset());
  EXPECT_EQ(0u, q.Capacity());
  EXPECT_EQ(0u, q.BufferedLength());
  EXPECT_FALSE(q.LineMode());
}

}  // namespace
}  // namespace velquor
