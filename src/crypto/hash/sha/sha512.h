// SHA-512 and its forms SHA-384, SHA-512/224 and SHA-512/256 (FIPS 180-4).
// They share update, compression and finish; the virtual Reset chooses the
// initial values. Final writes all 64 bytes (the forms take the first 48, 28
// or 32) and wipes the chaining state, so Reset before the next message.
#pragma once

#include <cstdint>

namespace velquor {

class Sha512Digest {
 public:
  Sha512Digest() { Sha512Digest::Reset(); }
  virtual void Reset();
  void Update(const uint8_t* data, unsigned length);
  // Pads, compresses and returns the 64-byte digest area.
  const uint8_t* Final();
  void Compress(const uint8_t* data, unsigned blocks);

  uint64_t bitCountHigh = 0, bitCountLow = 0;
  uint8_t block[128];
  uint8_t digest[64];
  uint64_t h[8];

 protected:
  void Start(const uint64_t initial[8]);
};

class Sha384Digest : public Sha512Digest {
 public:
  Sha384Digest() { Sha384Digest::Reset(); }
  void Reset() override;
};

class Sha512_224Digest : public Sha512Digest {
 public:
  Sha512_224Digest() { Sha512_224Digest::Reset(); }
  void Reset() override;
};

class Sha512_256Digest : public Sha512Digest {
 public:
  Sha512_256Digest() { Sha512_256Digest::Reset(); }
  void Reset() override;
};

}  // namespace velquor
