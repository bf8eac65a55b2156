// bcrypt_hash through a one-round bcrypt_pbkdf against python3-bcrypt: with
// one round and 32 bytes the derivation is bcrypt_hash(SHA-512(password),
// SHA-512(salt || 00 00 00 01)).
#include <gtest/gtest.h>

#include "crypto/hash/hash_algorithm.h"
#include "crypto/kdf/bcrypt_pbkdf.h"
#include "crypto/kdf/kdf_vectors.h"

namespace velquor {
namespace {

using kdf_test::Bytes;

Bytes Sha512(Bytes data) {
  HashAlgorithm h;
  h.SetAlgorithm(4);
  ByteString out;
  h.Compute(data.data(), static_cast<int>(data.size()), out);
  return Bytes(out.Bytes(), out.Bytes() + out.Length());
}

TEST(BcryptPbkdf, OneRoundMatchesPythonBcrypt) {
  const auto vectors = kdf_test::Load("bcrypt");
  ASSERT_GE(vectors.size(), 2u);
  uint32_t p[18], s[4][256];
  for (const auto& v : vectors) {
    Bytes salt = v.Hex(1);
    for (uint8_t b : {0, 0, 0, 1}) salt.push_back(b);
    const Bytes hp = Sha512(v.Hex(0)), hs = Sha512(salt);
    ByteString out;
    out.Assign("replaced, not appended to");
    ASSERT_EQ(BcryptPbkdf(p, s[0], s[1], s[2], s[3], hp.data(), 64, hs.data(), 64, out), 0);
    EXPECT_EQ(hash_test::ToHex(out), v.fields[2]);
  }
  ByteString out;
  const uint8_t salt[4] = {1, 2, 3, 4};
  EXPECT_EQ(BcryptPbkdf(p, s[0], s[1], s[2], s[3], nullptr, 0, salt, 4, out), 435);  // no key to schedule
}

}  // namespace
}  // namespace velquor
