// PBKDF2 against `openssl kdf PBKDF2` (the RFC 6070 and RFC 7914 inputs and
// more, over every HMAC hash of the provider), and its refusals.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "crypto/kdf/kdf_vectors.h"
#include "crypto/kdf/pbkdf2.h"

namespace velquor {
namespace {

using kdf_test::Bytes;

const std::map<std::string, int> kHashIds = {{"SHA1", 0},   {"MD5", 1},    {"SHA256", 2},   {"SHA224", 3},
                                             {"SHA512", 4}, {"SHA384", 7}, {"RIPEMD160", 8}};

int Derive(int hashId, const Bytes& password, const Bytes& salt, int iterations, int keyBits, Bytes& out) {
  out.assign(static_cast<size_t>(keyBits / 8 > 0 ? keyBits / 8 : 1), 0xEE);
  Pbkdf2Deriver d;
  return d.Derive(hashId, password.data(), static_cast<int>(password.size()), salt.data(),
                  static_cast<int>(salt.size()), iterations, keyBits, out.data());
}

TEST(Pbkdf2, MatchesOpenssl) {
  const auto vectors = kdf_test::Load("pbkdf2");
  ASSERT_GE(vectors.size(), 60u);
  for (const auto& v : vectors) {
    const Bytes expected = v.Hex(4);
    Bytes out;
    ASSERT_EQ(Derive(kHashIds.at(v.fields[0]), v.Hex(2), v.Hex(3), v.Int(1), static_cast<int>(expected.size()) * 8, out),
              0);
    EXPECT_EQ(hash_test::ToHex(out), v.fields[4]) << v.fields[0] << " iterations " << v.fields[1] << " length "
                                                  << expected.size();
  }
}

// Key bits round down to whole bytes: the leading bytes of the full result.
TEST(Pbkdf2, PartialBytesAndBlocks) {
  const Bytes password = hash_test::FromText("password"), salt = hash_test::FromText("salt");
  Bytes full, partial;
  ASSERT_EQ(Derive(2, password, salt, 3, 8 * 70, full), 0);
  ASSERT_EQ(Derive(2, password, salt, 3, 8 * 33 + 7, partial), 0);
  ASSERT_EQ(partial.size(), 33u);
  EXPECT_EQ(Bytes(full.begin(), full.begin() + 33), partial);
}

TEST(Pbkdf2, Refusals) {
  const Bytes password = hash_test::FromText("pw"), salt = hash_test::FromText("salt");
  const struct {
    int hashId, iterations, keyBits, code;
  } cases[] = {
      {2, 0, 256, 435},               // no iteration: no key at all
      {2, -5, 256, 435},
      {2, 1, 7, 435},                 // below one byte
      {2, 1, 0, 435},
      {2, 1, 8 * 29 * 32 + 8, 200},   // one byte past 29 blocks
      {0, 1, 8 * 29 * 20 + 8, 200},
      {18, 1, 256, 200},              // no such hash
      {-1, 1, 256, 200},
  };
  for (const auto& c : cases) {
    Bytes out;
    EXPECT_EQ(Derive(c.hashId, password, salt, c.iterations, c.keyBits, out), c.code)
        << c.hashId << " " << c.iterations << " " << c.keyBits;
    for (uint8_t b : out) ASSERT_EQ(b, 0xEE) << "written on a failure";
  }
  Bytes out;
  EXPECT_EQ(Derive(2, password, salt, 1, 8 * 29 * 32, out), 0);  // exactly 29 blocks
}

}  // namespace
}  // namespace velquor
