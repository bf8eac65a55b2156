// The SHA-1, SHA-256 and SHA-512 block functions behind the digest states:
// the portable ones and the processor-specific ones, each compressing
// `blocks` whole blocks into the chaining words `h`. The states' Compress
// picks the fastest one the processor has (foundation/core/cpu_features.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace velquor {

// The round constants of SHA-256 and SHA-512, one copy for all the block
// functions (aligned for the vector loads).
alignas(32) inline constexpr uint32_t kSha256RoundConstants[64] = {
    0x428a2f98u, 0x71374491u, 0xb5c0fbcfu, 0xe9b5dba5u, 0x3956c25bu, 0x59f111f1u, 0x923f82a4u, 0xab1c5ed5u,
    0xd807aa98u, 0x12835b01u, 0x243185beu, 0x550c7dc3u, 0x72be5d74u, 0x80deb1feu, 0x9bdc06a7u, 0xc19bf174u,
    0xe49b69c1u, 0xefbe4786u, 0x0fc19dc6u, 0x240ca1ccu, 0x2de92c6fu, 0x4a7484aau, 0x5cb0a9dcu, 0x76f988dau,
    0x983e5152u, 0xa831c66du, 0xb00327c8u, 0xbf597fc7u, 0xc6e00bf3u, 0xd5a79147u, 0x06ca6351u, 0x14292967u,
    0x27b70a85u, 0x2e1b2138u, 0x4d2c6dfcu, 0x53380d13u, 0x650a7354u, 0x766a0abbu, 0x81c2c92eu, 0x92722c85u,
    0xa2bfe8a1u, 0xa81a664bu, 0xc24b8b70u, 0xc76c51a3u, 0xd192e819u, 0xd6990624u, 0xf40e3585u, 0x106aa070u,
    0x19a4c116u, 0x1e376c08u, 0x2748774cu, 0x34b0bcb5u, 0x391c0cb3u, 0x4ed8aa4au, 0x5b9cca4fu, 0x682e6ff3u,
    0x748f82eeu, 0x78a5636fu, 0x84c87814u, 0x8cc70208u, 0x90befffau, 0xa4506cebu, 0xbef9a3f7u, 0xc67178f2u};
// One constant per round, in round order. The AVX2 code reads two at a time with aligned 16-byte
// loads, which fault on a misaligned address; from an aligned start, each even index lies on a
// 16-byte boundary. The table must stay constexpr, because the paired table for two blocks is
// built from it at compile time.
alignas(32) inline constexpr uint64_t kSha512RoundConstants[80] = {
    0x428a2f98d728ae22ull, 0x7137449123ef65cdull, 0xb5c0fbcfec4d3b2full, 0xe9b5dba58189dbbcull,
    0x3956c25bf348b538ull, 0x59f111f1b605d019ull, 0x923f82a4af194f9bull, 0xab1c5ed5da6d8118ull,
    0xd807aa98a3030242ull, 0x12835b0145706fbeull, 0x243185be4ee4b28cull, 0x550c7dc3d5ffb4e2ull,
    0x72be5d74f27b896full, 0x80deb1fe3b1696b1ull, 0x9bdc06a725c71235ull, 0xc19bf174cf692694ull,
    0xe49b69c19ef14ad2ull, 0xefbe4786384f25e3ull, 0x0fc19dc68b8cd5b5ull, 0x240ca1cc77ac9c65ull,
    0x2de92c6f592b0275ull, 0x4a7484aa6ea6e483ull, 0x5cb0a9dcbd41fbd4ull, 0x76f988da831153b5ull,
    0x983e5152ee66dfabull, 0xa831c66d2db43210ull, 0xb00327c898fb213full, 0xbf597fc7beef0ee4ull,
    0xc6e00bf33da88fc2ull, 0xd5a79147930aa725ull, 0x06ca6351e003826full, 0x142929670a0e6e70ull,
    0x27b70a8546d22ffcull, 0x2e1b21385c26c926ull, 0x4d2c6dfc5ac42aedull, 0x53380d139d95b3dfull,
    0x650a73548baf63deull, 0x766a0abb3c77b2a8ull, 0x81c2c92e47edaee6ull, 0x92722c851482353bull,
    0xa2bfe8a14cf10364ull, 0xa81a664bbc423001ull, 0xc24b8b70d0f89791ull, 0xc76c51a30654be30ull,
    0xd192e819d6ef5218ull, 0xd69906245565a910ull, 0xf40e35855771202aull, 0x106aa07032bbd1b8ull,
    0x19a4c116b8d2d0c8ull, 0x1e376c085141ab53ull, 0x2748774cdf8eeb99ull, 0x34b0bcb5e19b48a8ull,
    0x391c0cb3c5c95a63ull, 0x4ed8aa4ae3418acbull, 0x5b9cca4f7763e373ull, 0x682e6ff3d6b2b8a3ull,
    0x748f82ee5defb2fcull, 0x78a5636f43172f60ull, 0x84c87814a1f0ab72ull, 0x8cc702081a6439ecull,
    0x90befffa23631e28ull, 0xa4506cebde82bde9ull, 0xbef9a3f7b2c67915ull, 0xc67178f2e372532bull,
    0xca273eceea26619cull, 0xd186b8c721c0c207ull, 0xeada7dd6cde0eb1eull, 0xf57d4f7fee6ed178ull,
    0x06f067aa72176fbaull, 0x0a637dc5a2c898a6ull, 0x113f9804bef90daeull, 0x1b710b35131c471bull,
    0x28db77f523047d84ull, 0x32caab7b40c72493ull, 0x3c9ebe0a15c9bebcull, 0x431d67c49c100d4cull,
    0x4cc5d4becb3e42b6ull, 0x597f299cfc657e2aull, 0x5fcb6fab3ad6faecull, 0x6c44198c4a475817ull};

// SHA-1 has five chaining words and 64-byte blocks. The array bound in the parameter is not
// enforced, since it decays to a pointer, so the caller must supply all five words.
void Sha1CompressPortable(uint32_t h[5], const uint8_t* data, size_t blocks);
void Sha256CompressPortable(uint32_t h[8], const uint8_t* data, size_t blocks);
// A SHA-512 block is 128 bytes, so the same count spans twice the input it does for the other two:
// 3 blocks are 384 bytes here and 192 there.
void Sha512CompressPortable(uint64_t h[8], const uint8_t* data, size_t blocks);

#if defined(__x86_64__)
// The x86 sources test this macro right after including this header and compile to nothing without
// it. It reflects the build target only; whether the processor has the instructions is a separate
// check at run time.
#define VELQUOR_SHA_X86 1
void Sha1CompressShaNi(uint32_t h[5], const uint8_t* data, size_t blocks);    // needs kCpuShaNi|kCpuSse41
// The body also uses SSSE3 byte shuffles, which need no flag of their own because processors with
// SSE4.1 have SSSE3 as well.
void Sha256CompressShaNi(uint32_t h[8], const uint8_t* data, size_t blocks);  // needs kCpuShaNi|kCpuSse41
// Blocks are taken in pairs with a single one at the end if the count is odd, so 5 blocks run as
// 2, 2 and 1. Zero blocks leave h untouched.
void Sha512CompressAvx2(uint64_t h[8], const uint8_t* data, size_t blocks);   // needs kCpuAvx2|kCpuBmi2
#endif

#if defined(__aarch64__)
#define VELQUOR_SHA_ARM 1
// SHA-1 and SHA-256 are reported as separate processor features on arm64, so having one must not
// be taken as having the other.
void Sha1CompressArm(uint32_t h[5], const uint8_t* data, size_t blocks);    // needs kCpuArmSha1
void Sha256CompressArm(uint32_t h[8], const uint8_t* data, size_t blocks);  // needs kCpuArmSha256
#endif

}  // namespace velquor
