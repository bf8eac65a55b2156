// HKDF-Expand against the RFC 5869 test cases (as shipped in Debian's
// python3-cryptography-vectors), and its refusals.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "crypto/hash_test_util.h"
#include "crypto/kdf/hkdf.h"
#include "crypto/provider/crypto_provider.h"

namespace velquor {
namespace {

using hash_test::Bytes;
using hash_test::FromHex;
using hash_test::ToHex;

// The cases of a file: fields up to and including OKM make one case.
std::vector<std::map<std::string, std::string>> ReadCases(const std::string& relative) {
  std::istringstream in(hash_test::ReadFile(hash_test::DataPath(relative)));
  std::vector<std::map<std::string, std::string>> cases;
  std::map<std::string, std::string> current;
  for (std::string line; std::getline(in, line);) {
    const size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    const std::string key = hash_test::Trim(line.substr(0, eq));
    current[key] = hash_test::Trim(line.substr(eq + 1));
    if (key == "OKM") cases.push_back(std::move(current)), current.clear();
  }
  return cases;
}

ByteString Bs(const Bytes& b) {
  ByteString s;
  s.Assign(b.data(), static_cast<int>(b.size()));
  return s;
}

TEST(Hkdf, ExpandMatchesRfc5869) {
  const struct {
    const char* file;
    int hmacId;
  } files[] = {{"kdf/rfc5869_hkdf_sha256.txt", 47}, {"kdf/rfc5869_hkdf_sha1.txt", 45}};
  for (const auto& f : files) {
    const auto cases = ReadCases(f.file);
    ASSERT_GE(cases.size(), 3u) << f.file;
    for (const auto& c : cases) {
      // The PRK of the file is checked too: extract is the HMAC of the salt.
      ByteString prk;
      const Bytes salt = FromHex(c.at("salt")), ikm = FromHex(c.at("IKM"));
      ASSERT_EQ(0, CryptoProvider::ComputeHmac(f.hmacId, Bs(salt), Bs(ikm), prk));
      EXPECT_EQ(c.at("PRK"), ToHex(prk)) << f.file << " " << c.at("COUNT");
      const Bytes info = FromHex(c.at("info"));
      ByteString okm;
      ASSERT_EQ(0, HkdfExpand(f.hmacId, prk, info.data(), static_cast<int>(info.size()), std::stoi(c.at("L")), okm));
      EXPECT_EQ(c.at("OKM"), ToHex(okm)) << f.file << " " << c.at("COUNT");
    }
  }
}

TEST(Hkdf, RefusesWhatItCannotExpand) {
  const ByteString prk("0123456789abcdef0123456789abcdef");
  ByteString out("old");
  // 255 blocks is the most the one-byte counter reaches.
  EXPECT_EQ(0, HkdfExpand(47, prk, nullptr, 0, 255 * 32, out));
  EXPECT_EQ(255 * 32, out.Length());
  EXPECT_EQ(435, HkdfExpand(47, prk, nullptr, 0, 255 * 32 + 1, out));
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_EQ(435, HkdfExpand(47, prk, nullptr, 0, -1, out));
  EXPECT_EQ(2001, HkdfExpand(23, prk, nullptr, 0, 16, out));
  EXPECT_EQ(0, HkdfExpand(50, prk, nullptr, 0, 0, out));
  EXPECT_TRUE(out.IsEmpty());
}

}  // namespace
}  // namespace velquor
