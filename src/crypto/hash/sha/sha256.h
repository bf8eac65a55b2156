// SHA-256 and SHA-224 (FIPS 180-4). The two share update, compression and
// finish; the virtual Reset chooses the initial values. Final writes all 32
// bytes (SHA-224 takes the first 28) and wipes the chaining state, so Reset
// before the next message.
#pragma once

#include <cstdint>

namespace velquor {

class Sha256Digest {
 public:
  Sha256Digest() { Sha256Digest::Reset(); }
  virtual void Reset();
  void Update(const uint8_t* data, unsigned length);
  // Pads, compresses and returns the 32-byte digest area.
  const uint8_t* Final();
  void Compress(const uint8_t* data, unsigned blocks);

  uint32_t bitCountHigh = 0, bitCountLow = 0;
  uint8_t block[64];
  uint8_t digest[32];
  uint32_t h[8];

 protected:
  void Start(const uint32_t initial[8]);
};

class Sha224Digest : public Sha256Digest {
 public:
  Sha224Digest() { Sha224Digest::Reset(); }
  void Reset() override;
};

}  // namespace velquor
