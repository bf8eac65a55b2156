// The SHA-1, SHA-256 and SHA-512 block functions behind the digest states:
// the portable ones and the processor-specific ones, each compressing
// `blocks` whole blocks into the chaining words `h`. The states' Compress
// picks the fastest one the processor has (crypto/cpu_features.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace velquor {

void Sha1CompressPortable(uint32_t h[5], const uint8_t* data, size_t blocks);
void Sha256CompressPortable(uint32_t h[8], const uint8_t* data, size_t blocks);
void Sha512CompressPortable(uint64_t h[8], const uint8_t* data, size_t blocks);

#if defined(__x86_64__)
#define VELQUOR_SHA_X86 1
void Sha1CompressShaNi(uint32_t h[5], const uint8_t* data, size_t blocks);    // needs kCpuShaNi|kCpuSse41
void Sha256CompressShaNi(uint32_t h[8], const uint8_t* data, size_t blocks);  // needs kCpuShaNi|kCpuSse41
void Sha512CompressAvx2(uint64_t h[8], const uint8_t* data, size_t blocks);   // needs kCpuAvx2|kCpuBmi2
#endif

#if defined(__aarch64__)
#define VELQUOR_SHA_ARM 1
void Sha1CompressArm(uint32_t h[5], const uint8_t* data, size_t blocks);    // needs kCpuArmSha1
void Sha256CompressArm(uint32_t h[8], const uint8_t* data, size_t blocks);  // needs kCpuArmSha256
#endif

}  // namespace velquor
