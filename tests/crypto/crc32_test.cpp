// CRC-32 against zlib's crc32 over lengths and offsets that cross every
// boundary of the folding and slicing paths, with each path forced.
#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

#include "crypto/hash/crc32.h"
#include "foundation/core/cpu_features.h"

namespace velquor {
namespace {

TEST(Crc32, CheckValueAndTable) {
  EXPECT_EQ(0xCBF43926u, Crc32Update(0, "123456789", 9));
  EXPECT_EQ(0u, Crc32Update(0, "", 0));
  uint32_t table[256];
  Crc32Table::Copy(table);
  const uint32_t* theirs = get_crc_table();
  for (int i = 0; i < 256; ++i) ASSERT_EQ(theirs[i], table[i]) << i;
}

TEST(Crc32, MatchesZlibOnEveryPath) {
  std::vector<unsigned char> data(4200);
  uint32_t x = 1;
  for (auto& b : data) {
    x = x * 1103515245 + 12345;
    b = static_cast<unsigned char>(x >> 24);
  }
  for (uint32_t mask : {~0u, 0u}) {
    ScopedCpuFeatures features(mask);
    for (size_t n = 0; n <= 300; ++n) {
      for (size_t offset : {0u, 1u, 7u}) {
        ASSERT_EQ(crc32(0x9E3779B9u, data.data() + offset, static_cast<uInt>(n)),
                  Crc32Update(0x9E3779B9u, data.data() + offset, n))
            << "n " << n << " offset " << offset << " mask " << mask;
      }
    }
    ASSERT_EQ(crc32(0, data.data(), 4200), Crc32Update(0, data.data(), 4200));
    // Pieces fed one after another give the CRC of the whole.
    uint32_t crc = 0;
    for (size_t at = 0; at < data.size(); at += 333) crc = Crc32Update(crc, data.data() + at, std::min<size_t>(333, data.size() - at));
    EXPECT_EQ(crc32(0, data.data(), 4200), crc);
  }
}

}  // namespace
}  // namespace velquor
