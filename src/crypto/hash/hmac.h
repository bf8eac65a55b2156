// HmacAlgorithm: HMAC (RFC 2104) over any digest of HashAlgorithm.
//
// Calling order: Init, any number of Update, Final, read the result. The next
// Update after Final starts a new MAC under the same key; Init takes a new key.
// The key blocks are hashed once per key: every later MAC under the same key
// starts from copies of the keyed inner and outer states.
#pragma once

#include <cstdint>

#include "crypto/hash/hash_algorithm.h"
#include "crypto/hash/mac_operation.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

class HmacAlgorithm : public MacOperation {
 public:
  // The largest block of any digest (the SHAKE128 rate).
  static constexpr int kMaxBlockSize = 168;

  // SHA-1 with an empty key.
  HmacAlgorithm() = default;
  ~HmacAlgorithm() override;
  HmacAlgorithm(const HmacAlgorithm&) = delete;
  HmacAlgorithm& operator=(const HmacAlgorithm&) = delete;

  const uint8_t* ResultData() const override { return digest_.ResultData(); }
  int ResultLength() const override { return digest_.ResultLength(); }
  // Stores the id, selects it in the digest and copies the key (a negative
  // length or null key counts as empty); returns 0 or 200.
  int Init(int hashId, const uint8_t* key, int keyLength) override;
  // Update(data, length) and then, when `finish` is nonzero, Final. With the
  // key block in place and no data, only finishes. Returns the first error.
  int Update(const uint8_t* data, int length, int finish) override;
  // Restarts the MAC under the same key; returns 0.
  int Reset() override;

  // Adds message bytes (starting the inner hash from the key first when a
  // new MAC begins); returns the digest's code (2001 for an unknown hash id).
  int Update(const uint8_t* data, int length);
  // Completes the MAC into the result; the next Update starts a new MAC.
  int Final();
  // One-shot MAC under the stored id and key; `out` receives the MAC.
  int Compute(const uint8_t* data, int length, ByteString& out);

  // The HMAC block size of a hash id: 128 for the SHA-512 family, the sponge
  // rate for SHA-3 and SHAKE, 16 for MD2, 64 for the others.
  static int BlockSize(int hashId);

  int HashId() const { return hashId_; }
  const ByteString& Result() const { return digest_.Result(); }

 private:
  // Starts a MAC from the keyed inner state, keying first after Init.
  int StartFromKey();
  // Hashes the inner and outer key blocks into the keyed states.
  int Key();

  int32_t hashId_ = 0;
  WipingStringBuffer key_;
  HashAlgorithm digest_;
  int32_t needsKeyBlock_ = 1;
  int32_t keyed_ = 0;        // innerKeyed_ and outerKeyed_ hold the current key
  HashAlgorithm innerKeyed_;  // after the key block XOR 0x36
  HashAlgorithm outerKeyed_;  // after the key block XOR 0x5c
};

}  // namespace velquor
