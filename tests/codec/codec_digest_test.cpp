// The digest and HMAC formats of the codec functions on the published
// vectors: RFC 1321 (MD5), NIST CAVP short messages (SHA-1, SHA-256), and the
// HMAC cases of RFC 2202, RFC 4231 and RFC 2286.
#include <gtest/gtest.h>

#include <string>

#include "codec_test_util.h"
#include "crypto/hash_test_util.h"
#include "crypto/provider/crypto_provider.h"

namespace velquor {
namespace {

using codec_test::RunCodec;
using hash_test::ReadRsp;
using hash_test::ToHex;

using DigestFn = int (*)(CodecStream&, CodecStream&, uint64_t, int, int);

std::string Digest(DigestFn fn, const std::string& message, int hex, int upper = 0) {
  std::string out;
  EXPECT_EQ(RunCodec(message, &out, [&](CodecStream& s, CodecStream& k) { return fn(s, k, 0, hex, upper); }), 0);
  return out;
}

TEST(DigestCodec, PublishedVectors) {
  struct Suite {
    DigestFn fn;
    const char* file;
  } suites[] = {
      {CodecFunctions::Md5Digest, "hash/md5_rfc1321.rsp"},
      {CodecFunctions::Sha1Digest, "hash/SHA1ShortMsg.rsp"},
      {CodecFunctions::Sha256Digest, "hash/SHA256ShortMsg.rsp"},
  };
  for (const Suite& s : suites) {
    int count = 0;
    for (const auto& r : ReadRsp(s.file)) {
      if (!r.Has("MD")) continue;
      const auto m = r.Message();
      const std::string message(m.begin(), m.end());
      EXPECT_EQ(Digest(s.fn, message, 1), r.Get("MD")) << s.file << " line " << r.line;
      const std::string raw = Digest(s.fn, message, 0);
      EXPECT_EQ(ToHex(reinterpret_cast<const uint8_t*>(raw.data()), raw.size()), r.Get("MD"));
      ++count;
    }
    EXPECT_GT(count, 6) << s.file;
  }
  // Lines and line ends are bytes like any other: CR LF and NUL stay in.
  const std::string text("a\r\nb\0c\n", 7);
  EXPECT_EQ(Digest(CodecFunctions::Sha256Digest, text, 0),
            [&] {
              ByteString d;
              CryptoProvider::ComputeHash(25, reinterpret_cast<const uint8_t*>(text.data()), 7, d);
              return test_util::Str(d);
            }());
  std::string upper = Digest(CodecFunctions::Md5Digest, "abc", 1, 1);
  EXPECT_EQ(upper, "900150983CD24FB0D6963F7D28E17F72");
}

std::string Hmac(const std::string& key, int id, int length, const std::string& message, int* rc = nullptr) {
  ByteString keyText;
  keyText.Assign(key.c_str());
  std::string out;
  const int r = RunCodec(message, &out, [&](CodecStream& s, CodecStream& k) {
    return CodecFunctions::HmacDigest(s, k, keyText, id, length);
  });
  if (rc != nullptr) *rc = r;
  return out;
}

TEST(HmacCodec, PublishedVectorsWithHexKeys) {
  struct Suite {
    const char* file;
    int id;
  } suites[] = {
      {"hash/hmac/rfc-2202-sha1.txt", 45},   {"hash/hmac/rfc-2202-md5.txt", 46},
      {"hash/hmac/rfc-4231-sha256.txt", 47}, {"hash/hmac/rfc-4231-sha224.txt", 48},
      {"hash/hmac/rfc-4231-sha512.txt", 49}, {"hash/hmac/rfc-4231-sha384.txt", 50},
      {"hash/hmac/rfc-2286-ripemd160.txt", 51},
  };
  for (const Suite& s : suites) {
    int count = 0;
    for (const auto& r : ReadRsp(s.file)) {
      if (!r.Has("Key") || !r.Has("MD")) continue;
      const auto m = r.Message();
      const std::string message(m.begin(), m.end());
      const std::string mac = Hmac("0x" + r.Get("Key"), s.id, -1, message);
      EXPECT_EQ(ToHex(reinterpret_cast<const uint8_t*>(mac.data()), mac.size()), r.Get("MD")) << s.file;
      // A shorter output is the front of the MAC.
      EXPECT_EQ(Hmac("0x" + r.Get("Key"), s.id, 12, message), mac.substr(0, 12));
      ++count;
    }
    EXPECT_GE(count, 5) << s.file;
  }
}

TEST(HmacCodec, KeyTextsAndLengths) {
  // RFC 2202 case 2: the key "Jefe" as text and as hexadecimal.
  const std::string message = "what do ya want for nothing?";
  const std::string text = Hmac("Jefe", 45, -1, message);
  EXPECT_EQ(text.size(), 20u);
  EXPECT_EQ(Hmac("0x4a656665", 45, -1, message), text);
  // "0X" is no hexadecimal prefix; "0x" alone is the empty key.
  EXPECT_NE(Hmac("0X4a656665", 45, -1, message), text);
  EXPECT_EQ(Hmac("0x", 45, -1, message), Hmac("", 45, -1, message));
  EXPECT_EQ(Hmac("Jefe", 45, 16, message), text.substr(0, 16));
  EXPECT_EQ(Hmac("Jefe", 45, 99, message), text);
  EXPECT_EQ(Hmac("Jefe", 45, 0, message), "");
  int rc = 0;
  Hmac("Jefe", 44, -1, message, &rc);
  EXPECT_EQ(rc, provider_codes::kNotAvailable);
}

}  // namespace
}  // namespace velquor
