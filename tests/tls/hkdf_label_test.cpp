// HKDF-Expand-Label of the TLS 1.3 key schedule against openssl's TLS13-KDF
// (the RFC 8448 traces are not on this machine; openssl is the oracle), and
// the encoded label structure.
#include <gtest/gtest.h>

#include <cstdio>

#include "crypto/provider/crypto_provider.h"
#include "tls/suites/cipher_suite.h"
#include "tls/tls_test_util.h"
#include "tls/tls_oracle.h"
#include "tool_oracle.h"

namespace velquor {
namespace {

using tls_test::Bs;
using tls_test::Hex;
using tls_test::OpensslExpandLabel;

// Repeatable test bytes that depend on position and seed: Pattern(3, 1) is 03 0e 19. As 11 is odd,
// no value repeats within 256 bytes.
std::string Pattern(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 11 + static_cast<size_t>(seed) * 3) & 0xFF);
  return s;
}

TEST(HkdfExpandLabel, MatchesOpensslTls13Kdf) {
  if (!testing_oracle::HaveTool("openssl")) GTEST_SKIP() << "openssl missing";
  ByteString emptyHash256, emptyHash384;
  // Null with length 0 hashes the empty input. The key schedule uses that hash as the context of
  // "derived", so it serves as such in the cases below.
  ASSERT_EQ(0, CryptoProvider::ComputeHash(25, nullptr, 0, emptyHash256));
  ASSERT_EQ(0, CryptoProvider::ComputeHash(30, nullptr, 0, emptyHash384));
  const std::string e256(emptyHash256.Data(), emptyHash256.Length()), e384(emptyHash384.Data(), emptyHash384.Length());
  const struct {
    int hmacId;
    const char* digest;
    size_t secretLength;
    const char* label;
    std::string context;
    // The last case asks for 100 bytes, more than three 32-byte SHA-256 blocks, so the expansion
    // has to run a fourth block and cut it to 4 bytes.
    int length;
  } cases[] = {
      {47, "SHA256", 32, "derived", e256, 32},      {47, "SHA256", 32, "c hs traffic", Pattern(32, 1), 32},
      {47, "SHA256", 32, "key", "", 16},            {47, "SHA256", 32, "iv", "", 12},
      {47, "SHA256", 32, "finished", "", 32},       {47, "SHA256", 32, "res binder", e256, 32},
      {50, "SHA384", 48, "derived", e384, 48},      {50, "SHA384", 48, "s ap traffic", Pattern(48, 2), 48},
      {50, "SHA384", 48, "key", "", 32},            {50, "SHA384", 48, "resumption", Pattern(1, 3), 48},
      {47, "SHA256", 32, "c e traffic", Pattern(32, 4), 100},
  };
  for (const auto& c : cases) {
    // The output length doubles as the seed, so cases of different lengths also use different
    // secrets.
    const std::string secret = Pattern(c.secretLength, c.length);
    const std::string expected = OpensslExpandLabel(c.digest, secret, c.label, c.context, c.length);
    ASSERT_FALSE(expected.empty()) << c.label;
    // The old content must be gone afterwards: HkdfExpandLabel replaces its output, while
    // EncodeHkdfLabel appends to it.
    ByteString out("old");
    ASSERT_EQ(0, CipherSuite::HkdfExpandLabel(c.hmacId, Bs(secret), c.label, Bs(c.context), c.length, "tls13 ", out));
    EXPECT_EQ(expected, Hex(out)) << c.digest << " " << c.label;
  }
}

TEST(HkdfExpandLabel, LabelStructure) {
  ByteString out("x");
  ASSERT_EQ(0, CipherSuite::EncodeHkdfLabel("key", 16, ByteString(), "tls13 ", out));
  // The x stays in front because the label is appended. Then come the output length 0010, the
  // label length 09, which counts the 6 prefix bytes and the 3 of "key", and 00 for the empty
  // context.
  EXPECT_EQ(Hex(ByteString("x")) + "0010" + "09" + Hex(ByteString("tls13 key")) + "00", Hex(out));
  out.Clear();
  ASSERT_EQ(0, CipherSuite::EncodeHkdfLabel("", 0x1234, Bs("\x01\x02"), "", out));
  EXPECT_EQ("1234000201" "02", Hex(out));
  // Fields that do not fit their length byte are refused, nothing appended.
  out.Clear();
  const std::string longLabel(250, 'a');
  // The prefix counts towards the limit: 6 + 250 = 256, one more than a length byte can hold.
  EXPECT_EQ(435, CipherSuite::EncodeHkdfLabel(longLabel.c_str(), 16, ByteString(), "tls13 ", out));
  EXPECT_EQ(435, CipherSuite::EncodeHkdfLabel("key", 16, Bs(std::string(256, 'c')), "tls13 ", out));
  // The output length has a two-byte field, so 0x10000 is the first value that does not fit.
  EXPECT_EQ(435, CipherSuite::EncodeHkdfLabel("key", 0x10000, ByteString(), "tls13 ", out));
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_NE(0, CipherSuite::EncodeHkdfLabel(nullptr, 16, ByteString(), "tls13 ", out));
  EXPECT_NE(0, CipherSuite::HkdfExpandLabel(23, Bs(Pattern(32, 0)), "key", ByteString(), 16, "tls13 ", out));
}

}  // namespace
}  // namespace velquor
