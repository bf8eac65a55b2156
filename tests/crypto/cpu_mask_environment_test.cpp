// A gtest environment of the crypto tests: VELQUOR_TEST_CPU_MASK (a number)
// narrows the processor features for the whole run, so ctest runs every
// crypto test again on the portable code and on chosen variants.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "foundation/core/cpu_features.h"

namespace velquor {
namespace {

class CpuMaskEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (const char* mask = std::getenv("VELQUOR_TEST_CPU_MASK")) {
      SetAllowedCpuFeatures(static_cast<uint32_t>(std::strtoul(mask, nullptr, 0)));
    }
    char text[200];
    std::printf("cpu features detected: %s\n", DescribeCpuFeatures(DetectedCpuFeatures(), text, sizeof text));
    std::printf("cpu features used:     %s\n", DescribeCpuFeatures(UsableCpuFeatures(), text, sizeof text));
  }
};

[[maybe_unused]] ::testing::Environment* const g_cpuMask =
    ::testing::AddGlobalTestEnvironment(new CpuMaskEnvironment);

}  // namespace
}  // namespace velquor
