// The Keccak-f[1600] sponge (FIPS 202) behind SHA3-224/256/384/512, the
// pre-standard Keccak padding of the same four (padding flag set), and the
// extendable-output functions SHAKE128 and SHAKE256.
//
// The 25 lanes hold A[x][y] at index 5x + y; block word x + 5y (FIPS 202
// order, little-endian) is XORed into A[x][y]. Finishing leaves the result in
// the state's output buffer and does not reset: the owner calls Reset before
// the next message. The classes have no virtual destructor; owners destroy
// them through their own type.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

class KeccakHash {
 public:
  static constexpr int kMaxRate = 168;

  // SHA3-512: rate 72 bytes, 512 output bits, SHA-3 padding.
  KeccakHash();
  KeccakHash(const KeccakHash&) = delete;
  KeccakHash& operator=(const KeccakHash&) = delete;

  // Copies lanes, pending input, rate, output length and padding flag (not the
  // output buffer); returns 0.
  virtual int CopyFrom(const KeccakHash& other);
  // Pads with the domain byte (0x06, or 0x01 with the padding flag), absorbs
  // and returns OutputBits()/8 bytes held in the output buffer; null when the
  // output buffer cannot be grown.
  virtual const uint8_t* Final();

  // Zeroes the lanes and the pending count and empties the output buffer; the
  // rate, output length and padding flag stay. Returns 0.
  int Reset();
  // Absorbs the bytes; null data or a length below 1 does nothing.
  void Update(const uint8_t* data, int length);
  // Absorbs every whole rate-sized block of `data` into `lanes` (the rest is
  // ignored); returns 0.
  int AbsorbBlocks(uint64_t lanes[25], const uint8_t* data, int length) const;
  // Keccak-f[1600], 24 rounds, on lanes in the layout above.
  static void Permute(uint64_t lanes[25]);

  int Rate() const { return rate_; }
  int OutputBits() const { return outputBits_; }
  int PendingCount() const { return pendingCount_; }
  int PaddingFlag() const { return paddingFlag_; }
  const uint64_t* Lanes() const { return lanes_; }
  const ByteString& Output() const { return output_; }
  // A rate must be a multiple of 8 from 8 to 168 and is set only while
  // nothing is pending; an output length must be a non-negative multiple of
  // 8. Both return 0, or -1 when the value is refused.
  int SetRate(int rateBytes);
  int SetOutputBits(int bits);
  void SetPaddingFlag(int flag) { paddingFlag_ = flag; }

 protected:
  KeccakHash(int rateBytes, int outputBits);
  // Pads the pending bytes with `domain` and 0x80 in the last byte of the
  // block, absorbs, and squeezes OutputBits()/8 bytes into the output buffer.
  const uint8_t* Finish(uint8_t domain);

  int32_t rate_;
  int32_t outputBits_;
  uint64_t lanes_[25];
  uint8_t pending_[kMaxRate];
  int32_t pendingCount_;
  ByteString output_;
  int32_t paddingFlag_;
};

class Sha3_384Digest : public KeccakHash {
 public:
  Sha3_384Digest() : KeccakHash(104, 384) {}
};

class Sha3_256Digest : public KeccakHash {
 public:
  Sha3_256Digest() : KeccakHash(136, 256) {}
};

class Sha3_224Digest : public KeccakHash {
 public:
  Sha3_224Digest() : KeccakHash(144, 224) {}
};

// SHAKE: domain byte 0x1F; squeezes as many blocks as the output length needs.
class ShakeHash : public KeccakHash {
 public:
  ShakeHash() : KeccakHash(136, 512) {}
  const uint8_t* Final() override;
  // Copies the same fields as KeccakHash::CopyFrom; returns 0.
  virtual int CopyFrom(const ShakeHash& other) { return KeccakHash::CopyFrom(other); }
  using KeccakHash::CopyFrom;

 protected:
  ShakeHash(int rateBytes, int outputBits) : KeccakHash(rateBytes, outputBits) {}
};

class Shake128Hash : public ShakeHash {
 public:
  Shake128Hash() : ShakeHash(168, 256) {}
};

class Shake256Hash : public ShakeHash {
 public:
  Shake256Hash() : ShakeHash(136, 512) {}
};

}  // namespace velquor
