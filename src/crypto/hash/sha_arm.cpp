// SHA-1 and SHA-256 block functions with the ARMv8 cryptography extensions.
// Built only for arm64; each function carries its target so the rest of the
// library runs on processors without the extensions.
#include "crypto/hash/sha_compress.h"

#if defined(VELQUOR_SHA_ARM)

#include <arm_neon.h>

namespace velquor {

namespace {

const uint32_t kK256[64] = {
    0x428a2f98u, 0x71374491u, 0xb5c0fbcfu, 0xe9b5dba5u, 0x3956c25bu, 0x59f111f1u, 0x923f82a4u, 0xab1c5ed5u,
    0xd807aa98u, 0x12835b01u, 0x243185beu, 0x550c7dc3u, 0x72be5d74u, 0x80deb1feu, 0x9bdc06a7u, 0xc19bf174u,
    0xe49b69c1u, 0xefbe4786u, 0x0fc19dc6u, 0x240ca1ccu, 0x2de92c6fu, 0x4a7484aau, 0x5cb0a9dcu, 0x76f988dau,
    0x983e5152u, 0xa831c66du, 0xb00327c8u, 0xbf597fc7u, 0xc6e00bf3u, 0xd5a79147u, 0x06ca6351u, 0x14292967u,
    0x27b70a85u, 0x2e1b2138u, 0x4d2c6dfcu, 0x53380d13u, 0x650a7354u, 0x766a0abbu, 0x81c2c92eu, 0x92722c85u,
    0xa2bfe8a1u, 0xa81a664bu, 0xc24b8b70u, 0xc76c51a3u, 0xd192e819u, 0xd6990624u, 0xf40e3585u, 0x106aa070u,
    0x19a4c116u, 0x1e376c08u, 0x2748774cu, 0x34b0bcb5u, 0x391c0cb3u, 0x4ed8aa4au, 0x5b9cca4fu, 0x682e6ff3u,
    0x748f82eeu, 0x78a5636fu, 0x84c87814u, 0x8cc70208u, 0x90befffau, 0xa4506cebu, 0xbef9a3f7u, 0xc67178f2u};

}  // namespace

// The two registers carry the chaining words from block to block, a to d in state0 and e to h in
// state1, and h is written once after the loop. With zero blocks h keeps its value.
__attribute__((target("+crypto"))) void Sha256CompressArm(uint32_t h[8], const uint8_t* p, size_t blocks) {
  uint32x4_t state0 = vld1q_u32(h), state1 = vld1q_u32(h + 4);
  for (; blocks > 0; --blocks, p += 64) {
    const uint32x4_t save0 = state0, save1 = state1;
    uint32x4_t w[4];
    // SHA-2 message words are big-endian, so the bytes are reversed within each 32-bit lane: 61 62
    // 63 80 becomes 0x61626380.
    for (int i = 0; i < 4; ++i) w[i] = vreinterpretq_u32_u8(vrev32q_u8(vld1q_u8(p + 16 * i)));
#pragma GCC unroll 16
    for (int g = 0; g < 16; ++g) {
      const uint32x4_t k = vaddq_u32(w[g & 3], vld1q_u32(kK256 + 4 * g));
      // The second half of the step needs a to d from before these four rounds, and the next line
      // overwrites them.
      const uint32x4_t previous = state0;
      state0 = vsha256hq_u32(state0, state1, k);
      state1 = vsha256h2q_u32(state1, previous, k);
      if (g < 12) {
        // w is a ring of the last sixteen words. Group 0 replaces w[0] with words 16 to 19, which
        // group 4 uses. Groups 12 to 15 make none, as there are only 64 words.
        w[g & 3] = vsha256su1q_u32(vsha256su0q_u32(w[g & 3], w[(g + 1) & 3]), w[(g + 2) & 3], w[(g + 3) & 3]);
      }
    }
    state0 = vaddq_u32(state0, save0);
    state1 = vaddq_u32(state1, save1);
  }
  vst1q_u32(h, state0);
  vst1q_u32(h + 4, state1);
}

__attribute__((target("+crypto"))) void Sha1CompressArm(uint32_t h[5], const uint8_t* p, size_t blocks) {
  static const uint32_t kK[4] = {0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu, 0xCA62C1D6u};
  uint32x4_t abcd = vld1q_u32(h);
  uint32_t e = h[4];
  for (; blocks > 0; --blocks, p += 64) {
    const uint32x4_t abcdSave = abcd;
    const uint32_t eSave = e;
    uint32x4_t w[4];
    for (int i = 0; i < 4; ++i) w[i] = vreinterpretq_u32_u8(vrev32q_u8(vld1q_u8(p + 16 * i)));
#pragma GCC unroll 20
    for (int g = 0; g < 20; ++g) {
      // Five groups, or twenty rounds, share a constant: g = 7 covers rounds 28 to 31 and takes
      // kK[1].
      const uint32x4_t k = vaddq_u32(w[g & 3], vdupq_n_u32(kK[g / 5]));
      // Four rounds on, e is the present a rotated left by 30, so it is taken before abcd changes.
      const uint32_t eNext = vsha1h_u32(vgetq_lane_u32(abcd, 0));
      if (g < 5) {
        abcd = vsha1cq_u32(abcd, e, k);
      } else if (g < 10 || g >= 15) {
        abcd = vsha1pq_u32(abcd, e, k);
      } else {
        abcd = vsha1mq_u32(abcd, e, k);
      }
      e = eNext;
      // Groups 0 to 15 make the words for groups 4 to 19, so the last four groups only consume.
      if (g < 16) w[g & 3] = vsha1su1q_u32(vsha1su0q_u32(w[g & 3], w[(g + 1) & 3], w[(g + 2) & 3]), w[(g + 3) & 3]);
    }
    abcd = vaddq_u32(abcd, abcdSave);
    e += eSave;
  }
  vst1q_u32(h, abcd);
  h[4] = e;
}

}  // namespace velquor

#endif
