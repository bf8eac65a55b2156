// AES with the ARMv8 AESE/AESMC and AESD/AESIMC instructions, on the word
// schedules of aes.h (a byte swap per word on load), four blocks in flight.
#include "crypto/cipher/aes/aes_accel.h"

#if defined(VELQUOR_AES_ARM)

#include <arm_neon.h>

#define VELQUOR_ARM_AES __attribute__((target("+crypto")))

namespace velquor {

namespace {

// A schedule word keeps its first key byte in its top bits, so 0x00010203 lies in little-endian
// memory as 03 02 01 00 and the swap within the 32-bit lane gives 00 01 02 03. It writes rounds +
// 1 entries to k.
VELQUOR_ARM_AES inline void LoadKeys(const uint32_t* rk, int rounds, uint8x16_t* k) {
  for (int r = 0; r <= rounds; ++r) k[r] = vrev32q_u8(vld1q_u8(reinterpret_cast<const uint8_t*>(rk + 4 * r)));
}

template <int N>
VELQUOR_ARM_AES inline void EncryptN(uint8x16_t* b, const uint8x16_t* k, int rounds) {
  // AESE adds the key before SubBytes and ShiftRows, so k[0] needs no XOR of its own. With 10
  // rounds the loop uses k[0] to k[8], the last AESE takes k[9] without MixColumns, and k[10] is a
  // plain XOR.
  for (int r = 0; r < rounds - 1; ++r) {
    for (int i = 0; i < N; ++i) b[i] = vaesmcq_u8(vaeseq_u8(b[i], k[r]));
  }
  for (int i = 0; i < N; ++i) b[i] = veorq_u8(vaeseq_u8(b[i], k[rounds - 1]), k[rounds]);
}

template <int N>
VELQUOR_ARM_AES inline void DecryptN(uint8x16_t* b, const uint8x16_t* k, int rounds) {
  // Keys are taken upwards from k[0], so rk must hold them in decryption order. AESIMC runs before
  // the next key is added, which requires the middle keys to have been through InvMixColumns
  // already.
  for (int r = 0; r < rounds - 1; ++r) {
    for (int i = 0; i < N; ++i) b[i] = vaesimcq_u8(vaesdq_u8(b[i], k[r]));
  }
  for (int i = 0; i < N; ++i) b[i] = veorq_u8(vaesdq_u8(b[i], k[rounds - 1]), k[rounds]);
}

}  // namespace

VELQUOR_ARM_AES uint32_t AesArmSubWord(uint32_t w) {
  // With w in every column ShiftRows moves nothing: AESE with a zero key is SubWord.
  const uint8x16_t v = vaeseq_u8(vreinterpretq_u8_u32(vdupq_n_u32(w)), vdupq_n_u8(0));
  return vgetq_lane_u32(vreinterpretq_u32_u8(v), 0);
}

VELQUOR_ARM_AES void AesArmEncrypt(const uint32_t* rk, int rounds, const uint8_t* in, uint8_t* out, size_t blocks) {
  // Room for 14 rounds, the AES-256 count, plus one.
  uint8x16_t k[15];
  LoadKeys(rk, rounds, k);
  for (; blocks >= 4; blocks -= 4, in += 64, out += 64) {
    uint8x16_t b[4];
    // All four blocks are read before the first store, so out may equal in.
    for (int i = 0; i < 4; ++i) b[i] = vld1q_u8(in + 16 * i);
    EncryptN<4>(b, k, rounds);
    for (int i = 0; i < 4; ++i) vst1q_u8(out + 16 * i, b[i]);
  }
  for (; blocks > 0; --blocks, in += 16, out += 16) {
    uint8x16_t b = vld1q_u8(in);
    EncryptN<1>(&b, k, rounds);
    vst1q_u8(out, b);
  }
}

VELQUOR_ARM_AES void AesArmDecrypt(const uint32_t* rk, int rounds, const uint8_t* in, uint8_t* out, size_t blocks) {
  uint8x16_t k[15];
  LoadKeys(rk, rounds, k);
  for (; blocks >= 4; blocks -= 4, in += 64, out += 64) {
    uint8x16_t b[4];
    for (int i = 0; i < 4; ++i) b[i] = vld1q_u8(in + 16 * i);
    DecryptN<4>(b, k, rounds);
    for (int i = 0; i < 4; ++i) vst1q_u8(out + 16 * i, b[i]);
  }
  for (; blocks > 0; --blocks, in += 16, out += 16) {
    uint8x16_t b = vld1q_u8(in);
    DecryptN<1>(&b, k, rounds);
    vst1q_u8(out, b);
  }
}

}  // namespace velquor

#endif
