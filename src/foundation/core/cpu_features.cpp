// Feature detection at load time and the allowed-features test seam.
#include "foundation/core/cpu_features.h"

#include <atomic>
#include <cstring>

#if defined(__x86_64__) || defined(_M_X64)
#include <cpuid.h>
#elif defined(__aarch64__) && defined(__linux__)
#include <sys/auxv.h>
#elif defined(__aarch64__) && defined(__APPLE__)
#include <sys/sysctl.h>
#endif

namespace velquor {

namespace {

#if defined(__x86_64__) || defined(_M_X64)

// Selects register 0 through ecx and joins the two halves that xgetbv leaves in edx:eax. The
// instruction faults when the OS has not set OSXSAVE, so Detect calls this only behind a test of
// that bit.
uint64_t ReadXcr0() {
  uint32_t eax, edx;
  __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
  return (static_cast<uint64_t>(edx) << 32) | eax;
}

uint32_t Detect() {
  uint32_t eax, ebx, ecx, edx;
  // A highest basic leaf below 1 means there is no feature leaf to read, so nothing is reported.
  if (__get_cpuid_max(0, nullptr) < 1) return 0;
  __cpuid(1, eax, ebx, ecx, edx);
  uint32_t f = 0;
  if (ecx & (1u << 9)) f |= kCpuSsse3;
  if (ecx & (1u << 19)) f |= kCpuSse41;
  if (ecx & (1u << 25)) f |= kCpuAesNi;
  if (ecx & (1u << 1)) f |= kCpuPclmul;
  // AVX needs the OS to save the YMM state (OSXSAVE and XCR0 bits 1 and 2).
  const bool osAvx = (ecx & (1u << 27)) && (ecx & (1u << 28)) && (ReadXcr0() & 6) == 6;
  if (osAvx) f |= kCpuAvx;
  // A processor asked for a leaf above its highest may answer with another leaf's data, whose bits
  // would pass for features. The second cpuid overwrites ecx, which is why osAvx is worked out
  // before it.
  if (__get_cpuid_max(0, nullptr) >= 7) {
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    if (ebx & (1u << 29)) f |= kCpuShaNi;
    // BMI2 code is also built with BMI1 (andn); every processor with BMI2 has both.
    if ((ebx & (1u << 3)) && (ebx & (1u << 8))) f |= kCpuBmi2;
    if (ebx & (1u << 19)) f |= kCpuAdx;
    // AVX2, VAES and VPCLMULQDQ work on YMM registers, so the processor's bit counts only together
    // with osAvx.
    if (osAvx && (ebx & (1u << 5))) f |= kCpuAvx2;
    if (osAvx && (ecx & (1u << 9))) f |= kCpuVaes;
    if (osAvx && (ecx & (1u << 10))) f |= kCpuVpclmul;
    // AVX-512 also needs the opmask and both halves of the ZMM state saved (XCR0 bits 5-7).
    const bool osAvx512 = osAvx && (ReadXcr0() & 0xe0) == 0xe0;
    // Bits 16, 31 and 30 are the F, VL and BW subsets. The masked comparison asks for all three,
    // so a processor with F alone does not get kCpuAvx512.
    const uint32_t fVlBw = (1u << 16) | (1u << 31) | (1u << 30);
    if (osAvx512 && (ebx & fVlBw) == fVlBw) f |= kCpuAvx512;
    if ((f & kCpuAvx512) && (ebx & (1u << 21))) f |= kCpuAvx512Ifma;
  }
  return f;
}

#elif defined(__aarch64__) && defined(__linux__)

uint32_t Detect() {
  // HWCAP bits of the arm64 Linux ABI.
  const unsigned long hw = getauxval(AT_HWCAP);
  uint32_t f = 0;
  if (hw & (1ul << 3)) f |= kCpuArmAes;
  if (hw & (1ul << 4)) f |= kCpuArmPmull;
  if (hw & (1ul << 5)) f |= kCpuArmSha1;
  if (hw & (1ul << 6)) f |= kCpuArmSha256;
  if (hw & (1ul << 21)) f |= kCpuArmSha512;
  return f;
}

#elif defined(__aarch64__) && defined(__APPLE__)

// A name the running system does not know makes sysctlbyname fail, which reads as an absent
// feature.
bool SysctlFlag(const char* name) {
  int value = 0;
  size_t size = sizeof value;
  return sysctlbyname(name, &value, &size, nullptr, 0) == 0 && value != 0;
}

uint32_t Detect() {
  uint32_t f = 0;
  if (SysctlFlag("hw.optional.arm.FEAT_AES")) f |= kCpuArmAes;
  if (SysctlFlag("hw.optional.arm.FEAT_PMULL")) f |= kCpuArmPmull;
  if (SysctlFlag("hw.optional.arm.FEAT_SHA1")) f |= kCpuArmSha1;
  if (SysctlFlag("hw.optional.arm.FEAT_SHA256")) f |= kCpuArmSha256;
  if (SysctlFlag("hw.optional.arm.FEAT_SHA512")) f |= kCpuArmSha512;
  return f;
}

#else

// With no bits detected, HasCpuFeature is false for every nonzero request.
uint32_t Detect() { return 0; }

#endif

// Detected during static initialisation; until then (another initialiser
// running first) everything reads as absent and the portable code runs.
const uint32_t g_detected = Detect();
// Starts with all bits set, so nothing is hidden until SetAllowedCpuFeatures narrows it.
std::atomic<uint32_t> g_allowed{~0u};

}  // namespace

uint32_t DetectedCpuFeatures() { return g_detected; }

// The mask can only take features away: a bit that is allowed but was not detected stays off.
uint32_t UsableCpuFeatures() { return g_detected & g_allowed.load(std::memory_order_relaxed); }

// Reads the old mask and stores the new one in one atomic step. ScopedCpuFeatures puts the
// returned value back, so nested scopes have to end in reverse order.
uint32_t SetAllowedCpuFeatures(uint32_t mask) { return g_allowed.exchange(mask, std::memory_order_relaxed); }

const char* DescribeCpuFeatures(uint32_t features, char* out, unsigned size) {
  static const struct {
    uint32_t bit;
    const char* name;
  } kNames[] = {{kCpuSsse3, "ssse3"},       {kCpuSse41, "sse4.1"},     {kCpuAesNi, "aesni"},
                {kCpuPclmul, "pclmul"},     {kCpuShaNi, "sha"},        {kCpuAvx, "avx"},
                {kCpuAvx2, "avx2"},         {kCpuBmi2, "bmi2"},        {kCpuAdx, "adx"},
                {kCpuVaes, "vaes"},         {kCpuVpclmul, "vpclmul"},  {kCpuAvx512, "avx512"},
                {kCpuAvx512Ifma, "avx512ifma"},
                {kCpuArmAes, "arm-aes"},
                {kCpuArmPmull, "arm-pmull"}, {kCpuArmSha1, "arm-sha1"}, {kCpuArmSha256, "arm-sha256"},
                {kCpuArmSha512, "arm-sha512"}};
  if (size == 0) return out;
  unsigned used = 0;
  out[0] = 0;
  for (const auto& n : kNames) {
    if (!(features & n.bit)) continue;
    const unsigned length = static_cast<unsigned>(std::strlen(n.name)) + (used ? 1 : 0);
    // Using >= keeps a byte for the NUL. With size 12, "aesni" takes 5 and " pclmul" needs 7 more,
    // so 5 + 7 >= 12 stops the list; size 13 holds both.
    if (used + length >= size) break;
    if (used) out[used++] = ' ';
    // The copy includes the name's own NUL, so the text is terminated after every round and the
    // break above can leave at once.
    std::memcpy(out + used, n.name, std::strlen(n.name) + 1);
    used += static_cast<unsigned>(std::strlen(n.name));
  }
  return out;
}

}  // namespace velquor
