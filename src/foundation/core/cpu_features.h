// Processor features the cryptography dispatches on, detected once when the
// library loads: cpuid and xgetbv on x86-64 (AVX state must be enabled by the
// OS), the auxiliary vector on Linux arm64, sysctl on macOS arm64. Every
// accelerated routine asks HasCpuFeature() before use, so the portable code
// runs wherever a feature is absent. Tests narrow the usable set to force the
// portable path or one particular variant.
#pragma once

#include <cstdint>

namespace velquor {

enum CpuFeature : uint32_t {
  // x86-64
  kCpuSsse3 = 1u << 0,
  kCpuSse41 = 1u << 1,
  kCpuAesNi = 1u << 2,
  kCpuPclmul = 1u << 3,
  kCpuShaNi = 1u << 4,
  kCpuAvx = 1u << 5,
  kCpuAvx2 = 1u << 6,
  kCpuBmi2 = 1u << 7,
  kCpuAdx = 1u << 8,
  kCpuVaes = 1u << 9,
  kCpuVpclmul = 1u << 10,
  kCpuAvx512 = 1u << 11,  // AVX-512 F, VL and BW with the ZMM and mask state enabled
  kCpuAvx512Ifma = 1u << 12,  // AVX-512 IFMA (52-bit multiply-add), with kCpuAvx512
  // arm64 (ARMv8 cryptography extensions)
  kCpuArmAes = 1u << 16,
  kCpuArmPmull = 1u << 17,
  kCpuArmSha1 = 1u << 18,
  kCpuArmSha256 = 1u << 19,
  kCpuArmSha512 = 1u << 20,
};

// The features the processor has (and the OS enables), as CpuFeature bits.
uint32_t DetectedCpuFeatures();

// The features the dispatch may use: detected ones within the allowed mask.
uint32_t UsableCpuFeatures();

// True when every bit of `features` is usable.
inline bool HasCpuFeature(uint32_t features) { return (UsableCpuFeatures() & features) == features; }

// Test seam: restricts the dispatch to `mask` (0 = portable code only,
// ~0u = everything detected). Returns the previous mask.
uint32_t SetAllowedCpuFeatures(uint32_t mask);

// Names the set bits ("aesni pclmul ..."), for test and benchmark output.
// Writes at most size-1 characters plus a NUL; returns `out`.
const char* DescribeCpuFeatures(uint32_t features, char* out, unsigned size);

// Restores the previous allowed mask when it goes out of scope.
class ScopedCpuFeatures {
 public:
  explicit ScopedCpuFeatures(uint32_t mask) : previous_(SetAllowedCpuFeatures(mask)) {}
  ~ScopedCpuFeatures() { SetAllowedCpuFeatures(previous_); }
  ScopedCpuFeatures(const ScopedCpuFeatures&) = delete;
  ScopedCpuFeatures& operator=(const ScopedCpuFeatures&) = delete;

 private:
  uint32_t previous_;
};

}  // namespace velquor
