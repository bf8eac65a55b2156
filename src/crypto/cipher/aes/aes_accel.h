// Processor-specific AES and GHASH, and the constant-time portable AES used
// where the processor has no AES instructions. All AES routines take the
// schedules of aes.h (round-key words, big-endian, in the order of use; the
// inverse schedule is the equivalent inverse cipher's), so a schedule works
// with every implementation. Callers choose with HasCpuFeature().
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/core/cpu_features.h"

namespace velquor {

// The round-table AES of aes.cpp (fast, but its table reads depend on key and
// data): the reference the other implementations are checked against.
void AesTableEncryptBlock(const uint32_t* schedule, int rounds, const uint8_t* in, uint8_t* out);
void AesTableDecryptBlock(const uint32_t* schedule, int rounds, const uint8_t* in, uint8_t* out);

// Constant-time AES: no table indexed by key or data. SubBytes is a boolean
// circuit run on all state bytes at once, MixColumns shifts and masks.
void AesCtEncryptBlock(const uint32_t* schedule, int rounds, const uint8_t* in, uint8_t* out);
void AesCtDecryptBlock(const uint32_t* schedule, int rounds, const uint8_t* in, uint8_t* out);
// S-box on each byte of w without tables.
uint32_t AesCtSubWord(uint32_t w);
// InvMixColumns of one schedule word (big-endian column) without tables.
uint32_t AesCtInvMixColumnWord(uint32_t w);

#if defined(__x86_64__)
#define VELQUOR_AES_X86 1
constexpr uint32_t kAesNiFeatures = kCpuAesNi | kCpuSsse3 | kCpuSse41;
constexpr uint32_t kGcmClmulFeatures = kAesNiFeatures | kCpuPclmul;

uint32_t AesNiSubWord(uint32_t w);
// `blocks` 16-byte blocks, eight at a time; in and out may be the same buffer.
void AesNiEncrypt(const uint32_t* schedule, int rounds, const uint8_t* in, uint8_t* out, size_t blocks);
void AesNiDecrypt(const uint32_t* schedule, int rounds, const uint8_t* in, uint8_t* out, size_t blocks);
// CBC; iv is updated to the last ciphertext block. Encryption is sequential
// (each block needs the one before), decryption runs eight blocks at once.
void AesNiCbcEncrypt(const uint32_t* schedule, int rounds, uint8_t iv[16], const uint8_t* in, uint8_t* out,
                     size_t blocks);
void AesNiCbcDecrypt(const uint32_t* schedule, int rounds, uint8_t iv[16], const uint8_t* in, uint8_t* out,
                     size_t blocks);
// out = in ^ AES(counter), AES(counter + 1), ... with the block-mode counter
// (big-endian over bytes 1-15, byte 0 fixed); counter is left at the next value.
void AesNiCtr(const uint32_t* schedule, int rounds, uint8_t counter[16], const uint8_t* in, uint8_t* out,
              size_t blocks);

// GHASH with carry-less multiplication. The key area holds H^1..H^8 in the
// instructions' byte order (16 bytes each).
constexpr int kGhashKeyBytes = 8 * 16;
void GhashClmulInit(uint8_t key[kGhashKeyBytes], const uint8_t h[16]);
// state = (state ^ block_1) * H ... over `blocks` blocks (state in GCM byte order).
void GhashClmul(const uint8_t key[kGhashKeyBytes], uint8_t state[16], const uint8_t* data, size_t blocks);
// GCM over whole blocks: CTR from `counter` (32-bit increment, pre-incremented
// like the portable code: the first block uses counter + 1) fused with GHASH
// of the ciphertext.
void GcmClmulCrypt(const uint32_t* schedule, int rounds, const uint8_t key[kGhashKeyBytes], uint8_t state[16],
                   uint8_t counter[16], const uint8_t* in, uint8_t* out, size_t blocks, bool encrypt);
// The same with VAES and VPCLMULQDQ on 256-bit registers.
constexpr uint32_t kGcmVaesFeatures = kGcmClmulFeatures | kCpuAvx2 | kCpuVaes | kCpuVpclmul;
void GcmVaesCrypt(const uint32_t* schedule, int rounds, const uint8_t key[kGhashKeyBytes], uint8_t state[16],
                  uint8_t counter[16], const uint8_t* in, uint8_t* out, size_t blocks, bool encrypt);
#endif

#if defined(__aarch64__)
#define VELQUOR_AES_ARM 1
uint32_t AesArmSubWord(uint32_t w);
void AesArmEncrypt(const uint32_t* schedule, int rounds, const uint8_t* in, uint8_t* out, size_t blocks);
void AesArmDecrypt(const uint32_t* schedule, int rounds, const uint8_t* in, uint8_t* out, size_t blocks);

// GHASH with PMULL, with the interface of the x86 carry-less GHASH: the key
// area holds H^1..H^8 (16 bytes each) in this code's own byte order.
constexpr uint32_t kGcmPmullFeatures = kCpuArmPmull;
constexpr int kGhashKeyBytes = 8 * 16;
void GhashPmullInit(uint8_t key[kGhashKeyBytes], const uint8_t h[16]);
// state = (state ^ block_1) * H ... over `blocks` blocks (state in GCM byte order).
void GhashPmull(const uint8_t key[kGhashKeyBytes], uint8_t state[16], const uint8_t* data, size_t blocks);
#endif

}  // namespace velquor
