// Feature detection and the allowed-features seam.
#include "foundation/core/cpu_features.h"

#include <gtest/gtest.h>

namespace velquor {
namespace {

TEST(CpuFeatures, MaskNarrowsAndRestores) {
  const uint32_t before = UsableCpuFeatures();
  {
    // With a mask of 0 no feature is usable, yet HasCpuFeature(0) holds, since a request for no
    // bits has nothing missing.
    ScopedCpuFeatures portable(0);
    EXPECT_EQ(UsableCpuFeatures(), 0u);
    EXPECT_TRUE(HasCpuFeature(0));
    {
      // The inner mask replaces the outer 0 and is not combined with it, so the full detected set
      // returns. Leaving this scope must bring back the 0, not the full set.
      ScopedCpuFeatures all(~0u);
      EXPECT_EQ(UsableCpuFeatures(), DetectedCpuFeatures());
    }
    EXPECT_EQ(UsableCpuFeatures(), 0u);
  }
  EXPECT_EQ(UsableCpuFeatures(), before);
  // Nothing outside the detected set is ever usable.
  ScopedCpuFeatures all(~0u);
  EXPECT_EQ(UsableCpuFeatures() & ~DetectedCpuFeatures(), 0u);
}

#if defined(__x86_64__)
TEST(CpuFeatures, AgreesWithTheCompilerOnX86) {
  __builtin_cpu_init();
  // The AVX-512 bit stands for three subsets at once: F, VL and BW must all be reported.
  const struct {
    uint32_t bit;
    bool has;
  } kChecks[] = {{kCpuSsse3, __builtin_cpu_supports("ssse3") != 0}, {kCpuSse41, __builtin_cpu_supports("sse4.1") != 0},
                 {kCpuAesNi, __builtin_cpu_supports("aes") != 0},   {kCpuPclmul, __builtin_cpu_supports("pclmul") != 0},
                 {kCpuAvx2, __builtin_cpu_supports("avx2") != 0},   {kCpuBmi2, __builtin_cpu_supports("bmi2") != 0},
                 {kCpuAvx512, __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                                  __builtin_cpu_supports("avx512bw")}};
  for (const auto& c : kChecks) EXPECT_EQ((DetectedCpuFeatures() & c.bit) != 0, c.has) << c.bit;
}
#endif

TEST(CpuFeatures, DescribeStaysWithinTheBuffer) {
  // "aesni" and its terminator take 6 of the 8 bytes; a further name does not fit and is left out
  // whole.
  char small[8];
  DescribeCpuFeatures(kCpuAesNi | kCpuPclmul | kCpuAvx2, small, sizeof small);
  EXPECT_STREQ(small, "aesni");
  char none[4] = "xyz";
  EXPECT_STREQ(DescribeCpuFeatures(0, none, sizeof none), "");
}

}  // namespace
}  // namespace velquor
