/*
 * Turns an envelope header into bytes and back, with integers big-endian and salt and IV each
 * preceded by a one-byte length.
 */
#include "web/cloud/cloud_encryption_envelope.h"

#include <cstring>

namespace velquor {

namespace {

constexpr uint8_t kMagic[6] = {'V', 'Q', 'C', 'S', 'E', 0};
constexpr uint8_t kVersion = 1;

}  // namespace

// The caller provides room for the whole header; both lengths must fit in a byte.
void CloudEnvelope::Write(uint8_t* out) const {
  std::memcpy(out, kMagic, sizeof kMagic);
  out[6] = kVersion;
  out[7] = static_cast<uint8_t>(algorithm);
  // Highest byte first: 100000 (0x000186A0) becomes 00 01 86 A0.
  for (int i = 0; i < 4; ++i) out[8 + i] = static_cast<uint8_t>(iterations >> (24 - 8 * i));
  out[12] = static_cast<uint8_t>(saltLength);
  std::memcpy(out + 13, salt, static_cast<size_t>(saltLength));
  out[13 + saltLength] = static_cast<uint8_t>(ivLength);
  std::memcpy(out + 14 + saltLength, iv, static_cast<size_t>(ivLength));
}

// Returns 0 without the magic, which OpenEnvelope treats as a bare object, -1 for a malformed
// header, and 1 on success; after -1, out may be partly filled.
int CloudEnvelope::Parse(const uint8_t* data, int length, int (*ivLengthOf)(int32_t), CloudEnvelope& out) {
  if (length < static_cast<int>(sizeof kMagic) || std::memcmp(data, kMagic, sizeof kMagic) != 0) return 0;
  if (length < 13 || data[6] != kVersion) return -1;
  out.algorithm = data[7];
  out.iterations = (uint32_t{data[8]} << 24) | (uint32_t{data[9]} << 16) | (uint32_t{data[10]} << 8) | data[11];
  out.saltLength = data[12];
  const int expectedIv = ivLengthOf(out.algorithm);
  // These values precede the tag check, so the iteration count is bounded before key derivation
  // uses it. A 16-byte salt needs 30 bytes here, making data[29], the IV length, readable.
  if (expectedIv < 0 || out.iterations < 1 || out.iterations > kEnvelopeMaxIterations || out.saltLength < 8 ||
      out.saltLength > kEnvelopeMaxField || length < 14 + out.saltLength) {
    return -1;
  }
  std::memcpy(out.salt, data + 13, static_cast<size_t>(out.saltLength));
  out.ivLength = data[13 + out.saltLength];
  if (out.ivLength != expectedIv || out.ivLength > kEnvelopeMaxField || length < out.HeaderLength()) return -1;
  std::memcpy(out.iv, data + 14 + out.saltLength, static_cast<size_t>(out.ivLength));
  return 1;
}

}  // namespace velquor
