/*
 * Checks that RandomSource::Fill writes exactly the requested range, gives different bytes on each
 * call and from each new source, and copes with a misbehaving system source. The first three tests
 * use the real source; the fixture tests replace the read function through a test seam. That
 * replacement is shared state, as is the call counter of the stingy source, so the fixture resets
 * the one after each test and the test zeroes the other before use.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "crypto/random_source.h"

namespace velquor {
namespace {

TEST(RandomSource, WritesOnlyTheRequestedBytes) {
  RandomSource random;
  uint8_t buffer[16];
  std::memset(buffer, 0xAA, sizeof buffer);
  random.Fill(buffer, 0, 0);
  random.Fill(buffer, 0, -3);
  random.Fill(nullptr, 0, 8);
  for (uint8_t b : buffer) EXPECT_EQ(b, 0xAA);
  // Bytes 3 to 7 may change; the rest never.
  for (int i = 0; i < 64; ++i) {
    // A stray random byte equals 0xAA once in 256 times, so one pass could miss it; 64 passes make
    // that negligible.
    random.Fill(buffer, 3, 5);
    for (int j = 0; j < 16; ++j) {
      if (j < 3 || j > 7) {
        EXPECT_EQ(buffer[j], 0xAA) << j;
      }
    }
  }
}

TEST(RandomSource, SuccessiveAndFreshSourcesDiffer) {
  RandomSource random;
  uint8_t a[16], b[16];
  random.Fill(a, 0, 16);
  random.Fill(b, 0, 16);
  EXPECT_NE(std::memcmp(a, b, 16), 0);
  std::vector<std::vector<uint8_t>> seen;
  for (int i = 0; i < 100; ++i) {
    // A new object each time would expose sources that all start from the same state.
    RandomSource local;
    std::vector<uint8_t> bytes(16);
    local.Fill(bytes.data(), 0, 16);
    for (const auto& s : seen) EXPECT_NE(s, bytes);
    seen.push_back(bytes);
  }
}

TEST(RandomSource, LargeRequestsAreFilledCompletely) {
  RandomSource random;
  std::vector<uint8_t> big(1 << 20, 0);
  random.Fill(big.data(), 0, static_cast<int>(big.size()));
  // A completely filled megabyte has about 4096 zero bytes, never most of them.
  size_t zeros = 0;
  for (uint8_t b : big) zeros += b == 0;
  // The buffer starts as zeros, so unfilled bytes add to the count. 2^20/256 = 4096 is expected
  // with a deviation of about 64, which leaves 6000 far out of reach by chance.
  EXPECT_LT(zeros, 6000u);
}

// A source that hands out one byte per call and is interrupted every other
// call: Fill must still write every requested byte.
int g_calls = 0;
ssize_t StingySource(void* buffer, std::size_t length, unsigned) {
  ++g_calls;
  if (g_calls % 2 == 1) {
    errno = EINTR;
    return -1;
  }
  if (length == 0) return 0;
  static_cast<uint8_t*>(buffer)[0] = static_cast<uint8_t>(0x40 + g_calls);
  return 1;
}

ssize_t FailingSource(void*, std::size_t, unsigned) {
  errno = EIO;
  return -1;
}

// No error, but no progress either: Fill has to give up, since retrying would never end.
ssize_t EmptySource(void*, std::size_t, unsigned) { return 0; }

class RandomSourceDeathTest : public ::testing::Test {
 protected:
  void TearDown() override { random_source_test_seam::SetReadFunction(nullptr); }
};

TEST_F(RandomSourceDeathTest, ShortReadsAndInterruptionsAreRetried) {
  g_calls = 0;
  random_source_test_seam::SetReadFunction(&StingySource);
  uint8_t buffer[8];
  std::memset(buffer, 0, sizeof buffer);
  RandomSource().Fill(buffer, 1, 6);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[7], 0);
  // Odd calls fail with EINTR, so byte i arrives on call 2*i and holds 0x40 + 2*i: 0x42 first,
  // 0x4C last. Six bytes take 12 calls.
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(buffer[i], 0x40 + 2 * i) << i;
  EXPECT_EQ(g_calls, 12);
}

TEST_F(RandomSourceDeathTest, FailingSourceEndsTheProcess) {
  // The threadsafe style runs each death statement in a fresh child process, so the replaced read
  // function never reaches the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        random_source_test_seam::SetReadFunction(&FailingSource);
        uint8_t buffer[4];
        RandomSource().Fill(buffer, 0, 4);
      },
      "random source failed");
  EXPECT_DEATH(
      {
        random_source_test_seam::SetReadFunction(&EmptySource);
        uint8_t buffer[4];
        RandomSource().Fill(buffer, 0, 4);
      },
      "random source failed");
}

}  // namespace
}  // namespace velquor
