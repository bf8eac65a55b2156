// Karatsuba multiplication against the schoolbook rows (themselves checked
// against GMP), with the threshold lowered so that several levels of
// recursion, odd splits and carries out of the middle sums all run.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "crypto/bigint/big_integer.h"
#include "crypto/bigint/word_arith.h"
#include "foundation/core/cpu_features.h"

namespace velquor {
namespace {

#if defined(VELQUOR_BIGINT_LIMB64)
BigInteger Random(std::mt19937& rng, int bytes, bool allOnes) {
  std::vector<uint8_t> b(static_cast<size_t>(bytes));
  for (auto& x : b) x = allOnes ? 0xFF : static_cast<uint8_t>(rng());
  b[0] |= 0x80;
  return BigInteger(b.data(), bytes, 1);
}

TEST(Karatsuba, SameProductsAsSchoolbook) {
  std::mt19937 rng(37);
  for (uint32_t features : {~0u, 0u}) {  // with and without the mulx rows
    ScopedCpuFeatures use(features);
    for (int bytes = 64; bytes <= 1700; bytes += 8 + static_cast<int>(rng() % 97)) {
      const bool ones = bytes % 3 == 0;  // all-ones operands: the middle sums carry
      const BigInteger x = Random(rng, bytes, ones), y = Random(rng, bytes, ones);
      const int previous = bigint_detail::SetKaratsubaThreshold(1 << 30);
      const BigInteger expected = x.Multiply(y);
      bigint_detail::SetKaratsubaThreshold(4);
      const BigInteger got = x.Multiply(y);
      bigint_detail::SetKaratsubaThreshold(previous);
      ASSERT_TRUE(got.Equals(expected)) << bytes << " bytes";
    }
  }
}
#endif

}  // namespace
}  // namespace velquor
