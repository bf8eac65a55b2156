// Processor-specific ChaCha20 keystream. The routines take the 16-word state
// of ChaCha20Cipher and advance its block counter (word 12, wrapping at 32
// bits) by the blocks used.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/cipher/aead/poly1305_block.h"
#include "foundation/core/cpu_features.h"

namespace velquor {

#if defined(__x86_64__)
#define VELQUOR_CHACHA_X86 1
// out = in ^ keystream over `groups` runs of eight blocks (512 bytes each).
void ChaCha20XorAvx2(uint32_t state[16], const uint8_t* in, uint8_t* out, size_t groups);  // needs kCpuAvx2
// The same over runs of sixteen blocks (1024 bytes each).
void ChaCha20XorAvx512(uint32_t state[16], const uint8_t* in, uint8_t* out, size_t groups);  // needs kCpuAvx512
#if defined(VELQUOR_POLY1305_LIMB64)
// The same with Poly1305 of the ciphertext (out when encrypting, in when
// decrypting) absorbed into mac, 32 whole blocks per group. Needs kCpuAvx2
// and kCpuBmi2.
void ChaCha20Poly1305XorAvx2(uint32_t state[16], poly1305_detail::Limbs& mac, const uint8_t* in, uint8_t* out,
                             size_t groups, bool encrypt);
// The AVX-512 form: 1024-byte groups, the MAC on the vector units too.
void ChaCha20Poly1305XorAvx512(uint32_t state[16], poly1305_detail::Limbs& mac, const uint8_t* in, uint8_t* out,
                               size_t groups, bool encrypt);  // needs kCpuAvx512
#endif
#endif

}  // namespace velquor
