// DigestOperation: the digest operation object of the crypto provider, and
// DigestObjectAdapter, the one kind there is: a HashAlgorithm behind the
// calls that MACs answer too.
#pragma once

#include <cstdint>

#include "crypto/crypto_operation.h"
#include "crypto/hash/hash_algorithm.h"

namespace velquor {

class DigestOperation : public MessageOperation {
 public:
  // Selects the algorithm with a fresh state; returns 0.
  virtual int Init(int hashId) = 0;
  // A new object that continues where this one stands (the caller owns it);
  // null when memory is exhausted.
  virtual DigestOperation* Clone() const = 0;
};

class DigestObjectAdapter : public DigestOperation {
 public:
  DigestObjectAdapter() = default;
  DigestObjectAdapter(const DigestObjectAdapter&) = delete;
  DigestObjectAdapter& operator=(const DigestObjectAdapter&) = delete;

  const uint8_t* ResultData() const override { return digest_.ResultData(); }
  int ResultLength() const override { return digest_.ResultLength(); }
  int Init(int hashId) override { return digest_.SetAlgorithm(hashId); }
  // Feeds the bytes when there are any; finish completes the digest. 0, or
  // 200 / 2001 from the digest.
  int Update(const uint8_t* data, int length, int finish) override;
  int Reset() override { return digest_.Reset(); }
  DigestOperation* Clone() const override;
  int CopyFrom(const DigestObjectAdapter& other) { return digest_.CopyFrom(other.digest_); }

  HashAlgorithm& Digest() { return digest_; }

 private:
  HashAlgorithm digest_;
};

}  // namespace velquor
