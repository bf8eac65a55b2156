// MD2 (RFC 1319): the 18-pass block transform and the running checksum.
#include "crypto/hash/md/md2.h"

#include <cstring>

namespace velquor {

namespace {

// The substitution table of RFC 1319, built from the digits of pi.
constexpr uint8_t kPiSubst[256] = {
    41,  46,  67,  201, 162, 216, 124, 1,   61,  54,  84,  161, 236, 240, 6,   19,  98,  167, 5,   243, 192, 199,
    115, 140, 152, 147, 43,  217, 188, 76,  130, 202, 30,  155, 87,  60,  253, 212, 224, 22,  103, 66,  111, 24,
    138, 23,  229, 18,  190, 78,  196, 214, 218, 158, 222, 73,  160, 251, 245, 142, 187, 47,  238, 122, 169, 104,
    121, 145, 21,  178, 7,   63,  148, 194, 16,  137, 11,  34,  95,  33,  128, 127, 93,  154, 90,  144, 50,  39,
    53,  62,  204, 231, 191, 247, 151, 3,   255, 25,  48,  179, 72,  165, 181, 209, 215, 94,  146, 42,  172, 86,
    170, 198, 79,  184, 56,  210, 150, 164, 125, 182, 118, 252, 107, 226, 156, 116, 4,   241, 69,  157, 112, 89,
    100, 113, 135, 32,  134, 91,  207, 101, 230, 45,  168, 2,   27,  96,  37,  173, 174, 176, 185, 246, 28,  70,
    97,  105, 52,  64,  126, 15,  85,  71,  163, 35,  221, 81,  175, 58,  195, 92,  249, 206, 186, 197, 234, 38,
    44,  83,  13,  110, 133, 40,  132, 9,   211, 223, 205, 244, 65,  129, 77,  82,  106, 220, 55,  200, 108, 193,
    171, 250, 36,  225, 123, 8,   12,  189, 177, 74,  120, 136, 149, 139, 227, 99,  232, 109, 233, 203, 213, 254,
    59,  0,   29,  57,  242, 239, 183, 14,  102, 88,  208, 228, 166, 119, 114, 248, 235, 117, 75,  10,
    49,  68,  80,  180, 143, 237, 31,  26,  219, 153, 141, 51,  159, 17,  131, 20};

}  // namespace

// MD2 starts from all zeros. Final leaves x and checksum as the finished message made them, so
// this must run again before the next message.
void Md2Digest::Init() {
  count = 0;
  std::memset(block, 0, sizeof block);
  std::memset(checksum, 0, sizeof checksum);
  std::memset(x, 0, sizeof x);
  std::memset(digest, 0, sizeof digest);
}

void Md2Digest::Transform(const uint8_t* in, bool withChecksum) {
  // x[0..15] carries over from the previous block; the other 32 bytes are rebuilt for each block.
  for (int i = 0; i < 16; ++i) {
    x[16 + i] = in[i];
    x[32 + i] = static_cast<uint8_t>(x[i] ^ in[i]);
  }
  // t links all 864 substitutions: the byte just written picks the next table entry, and from one
  // pass to the next it carries on with the pass number added, modulo 256.
  unsigned t = 0;
  for (int pass = 0; pass < 18; ++pass) {
    for (int k = 0; k < 48; ++k) {
      x[k] = static_cast<uint8_t>(x[k] ^ kPiSubst[t]);
      t = x[k];
    }
    t = (t + static_cast<unsigned>(pass)) & 0xff;
  }
  if (withChecksum) {
    // The chain starts from the last checksum byte of the block before, so the checksum depends on
    // the order of the blocks.
    uint8_t l = checksum[15];
    for (int j = 0; j < 16; ++j) {
      checksum[j] = static_cast<uint8_t>(checksum[j] ^ kPiSubst[in[j] ^ l]);
      l = checksum[j];
    }
  }
}

void Md2Digest::Update(const uint8_t* data, int length) {
  if (data == nullptr || length < 1) return;
  unsigned n = static_cast<unsigned>(length);
  unsigned used = static_cast<unsigned>(count);
  const unsigned room = 16 - used;
  // Strictly less, so a block that becomes full is processed at once and count never stays at 16.
  // With count 10 and 30 new bytes, 6 complete the buffer, 16 are processed straight from data and
  // 8 are kept.
  if (n < room) {
    std::memcpy(block + used, data, n);
    count = static_cast<int32_t>(used + n);
    return;
  }
  if (used != 0) {
    std::memcpy(block + used, data, room);
    Transform(block, true);
    data += room;
    n -= room;
  }
  for (; n >= 16; data += 16, n -= 16) Transform(data, true);
  std::memcpy(block, data, n);
  count = static_cast<int32_t>(n);
}

const uint8_t* Md2Digest::Final() {
  // From 1 to 16, never 0: count 13 gives three bytes of value 3, count 0 a whole block of 16s.
  // The Update below therefore ends exactly on a block boundary.
  const int pad = 16 - count;
  uint8_t padding[16];
  std::memset(padding, pad, sizeof padding);
  Update(padding, pad);
  uint8_t sum[16];
  // Read only after the padding has gone through Update, because the checksum covers the padding
  // too.
  std::memcpy(sum, checksum, sizeof sum);
  Transform(sum, false);
  std::memcpy(digest, x, sizeof digest);
  return digest;
}

}  // namespace velquor
