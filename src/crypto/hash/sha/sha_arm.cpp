// SHA-1 and SHA-256 block functions with the ARMv8 cryptography extensions.
// Built only for arm64; each function carries its target so the rest of the
// library runs on processors without the extensions.
#include "crypto/hash/sha/sha_compress.h"

#if defined(VELQUOR_SHA_ARM)

#include <arm_neon.h>

namespace velquor {

__attribute__((target("+crypto"))) void Sha256CompressArm(uint32_t h[8], const uint8_t* p, size_t blocks) {
  uint32x4_t state0 = vld1q_u32(h), state1 = vld1q_u32(h + 4);
  for (; blocks > 0; --blocks, p += 64) {
    // The rounds overwrite both halves of the state, so the chaining words entering this block are
    // kept to be added back afterwards.
    const uint32x4_t save0 = state0, save1 = state1;
    uint32x4_t w[4];
    for (int i = 0; i < 4; ++i) w[i] = vreinterpretq_u32_u8(vrev32q_u8(vld1q_u8(p + 16 * i)));
#pragma GCC unroll 16
    for (int g = 0; g < 16; ++g) {
      const uint32x4_t k = vaddq_u32(w[g & 3], vld1q_u32(kSha256RoundConstants + 4 * g));
      // vsha256h2q_u32 needs a to d as they stood before these four rounds, but the line below has
      // already replaced state0.
      const uint32x4_t previous = state0;
      state0 = vsha256hq_u32(state0, state1, k);
      state1 = vsha256h2q_u32(state1, previous, k);
      // Group g replaces its own four words with those of group g + 4: at g = 0, W0-3 become
      // W16-19. Sixteen loaded words plus 12 * 4 give all 64, so the last four groups expand
      // nothing.
      if (g < 12) {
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
      const uint32x4_t k = vaddq_u32(w[g & 3], vdupq_n_u32(kK[g / 5]));
      // Four rounds on, the present a, rotated left by 30, is the new e. It must be read before
      // abcd is overwritten.
      const uint32_t eNext = vsha1h_u32(vgetq_lane_u32(abcd, 0));
      if (g < 5) {
        abcd = vsha1cq_u32(abcd, e, k);
      } else if (g < 10 || g >= 15) {
        abcd = vsha1pq_u32(abcd, e, k);
      } else {
        abcd = vsha1mq_u32(abcd, e, k);
      }
      e = eNext;
      // The sum k is already taken, so the slot can be reused. Sixteen groups add 64 words to the
      // 16 loaded, which covers the 80 rounds.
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
