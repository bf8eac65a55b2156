// BLAKE2b against Python's hashlib (output lengths 1 to 64, keyed and not,
// messages around the block size), fed whole and split.
#include <gtest/gtest.h>

#include "crypto/hash/blake2b.h"
#include "crypto/kdf/kdf_vectors.h"

namespace velquor {
namespace {

using kdf_test::Bytes;

TEST(Blake2b, MatchesHashlibWholeAndSplit) {
  const auto vectors = kdf_test::Load("blake2b");
  ASSERT_GE(vectors.size(), 50u);
  for (const auto& v : vectors) {
    const int outlen = v.Int(0);
    const Bytes key = v.Hex(1), message = v.Hex(2), expected = v.Hex(3);
    for (size_t piece : {message.size() + 1, size_t{1}, size_t{127}, size_t{128}}) {
      Blake2bDigest d;
      d.SetOutputLength(outlen);
      ASSERT_EQ(d.SetKey(key.data(), static_cast<int>(key.size())), 0);
      for (size_t at = 0; at < message.size(); at += piece) {
        const size_t n = message.size() - at < piece ? message.size() - at : piece;
        d.Update(message.data() + at, static_cast<int>(n));
      }
      ByteString out;
      out.Assign("leftover");
      ASSERT_EQ(d.Final(out), 0);
      EXPECT_EQ(hash_test::ToHex(out), hash_test::ToHex(expected))
          << "outlen " << outlen << " key " << key.size() << " message " << message.size() << " piece " << piece;
    }
  }
}

// Final leaves the state uninitialised: the next update starts a new hash
// with the same output length and key.
TEST(Blake2b, FinalRestarts) {
  const auto vectors = kdf_test::Load("blake2b");
  Blake2bDigest d;
  for (const auto& v : vectors) {
    if (v.Int(0) != 32 || !v.Hex(1).empty()) continue;
    d.SetOutputLength(32);
    const Bytes message = v.Hex(2);
    d.Update(message.data(), static_cast<int>(message.size()));
    ByteString out;
    ASSERT_EQ(d.Final(out), 0);
    EXPECT_EQ(hash_test::ToHex(out), v.fields[3]);
  }
  uint8_t key[65] = {};
  EXPECT_NE(d.SetKey(key, 65), 0);
}

}  // namespace
}  // namespace velquor
