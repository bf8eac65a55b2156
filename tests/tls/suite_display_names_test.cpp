// Display names of suite codes: the 351 named codes against the IANA names
// Debian's openssl knows, the formats of named and unknown codes, and the
// suite-list log text.
#include <gtest/gtest.h>
#include <strings.h>

#include "tls/suites/suite_display_names.h"
#include "tls/tls_test_util.h"

namespace velquor {
namespace {

std::string Display(uint32_t code) {
  ByteString out;
  EXPECT_EQ(0, CipherSuiteDisplayName(code, out));
  return std::string(out.Data(), out.Length());
}

TEST(SuiteDisplayNames, NamesAreTheIanaNames) {
  const auto openssl = tls_test::OpensslSuiteNames();
  ASSERT_GT(openssl.size(), 50u) << "openssl ciphers did not run";
  int named = 0, compared = 0;
  std::vector<uint32_t> unnamed;  // codes openssl lists that have no name here
  for (uint32_t code = 0; code <= 0xFFFF; ++code) {
    const char* name = CipherSuiteKnownName(code);
    if (name == nullptr) {
      if (openssl.count(code) != 0) unnamed.push_back(code);
      continue;
    }
    ++named;
    const auto it = openssl.find(code);
    if (it == openssl.end()) continue;
    ++compared;
    // Some of the names write "ANON" where IANA writes "anon".
    EXPECT_EQ(0, strcasecmp(name, it->second.c_str())) << std::hex << code << " " << name << " " << it->second;
  }
  for (uint32_t code : {0x010080u, 0x020080u, 0x030080u, 0x040080u, 0x050080u, 0x060040u, 0x0700C0u}) {
    if (CipherSuiteKnownName(code) != nullptr) ++named;
  }
  EXPECT_EQ(351, named);
  // Of the suites this openssl lists only the PSK ChaCha20-Poly1305 codes
  // of RFC 7905 are unnamed (0xCCA8-0xCCAA are named, as are the draft
  // 0xCC13-0xCC15).
  EXPECT_EQ(static_cast<int>(openssl.size() - unnamed.size()), compared);
  for (uint32_t code : unnamed) EXPECT_TRUE(code >= 0xCCAB && code <= 0xCCAE) << std::hex << code;
  EXPECT_EQ(nullptr, CipherSuiteKnownName(0x0000));
  EXPECT_EQ(nullptr, CipherSuiteKnownName(0x00FF));
}

TEST(SuiteDisplayNames, Formats) {
  const struct {
    uint32_t code;
    const char* text;
  } cases[] = {
      {0x0001, "TLS_RSA_WITH_NULL_MD5 (0x0001)"},
      {0x0046, "TLS_DH_anon_WITH_CAMELLIA_128_CBC_SHA (0x0046)"},
      {0x006D, "TLS_DH_anon_WITH_AES_256_CBC_SHA256 (0x006d)"},
      {0x00C5, "TLS_DH_anon_WITH_CAMELLIA_256_CBC_SHA256 (0x00c5)"},
      {0x1305, "TLS_AES_128_CCM_8_SHA256 (0x1305)"},
      {0xC02F, "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256 (0xc02f)"},
      {0xC0AF, "TLS_ECDHE_ECDSA_WITH_AES_256_CCM_8 (0xc0af)"},
      {0xCC15, "TLS_DHE_RSA_WITH_CHACHA20_POLY1305_SHA256 (0xcc15)"},
      {0xFEFE, "SSL_RSA_FIPS_WITH_DES_CBC_SHA (0xfefe)"},
      {0xFFE1, "SSL_RSA_FIPS_WITH_DES_CBC_SHA (0xffe1)"},
      {0x010080, "SSL2_RC4_128_WITH_MD5 (0x010080)"},
      {0x0700C0, "SSL2_DES_192_EDE3_CBC_WITH_MD5 (0x0700c0)"},
      {0x0000, "Unknown (0x0000)"},
      {0x0047, "Unknown (0x0047)"},
      {0x00FF, "Unknown (0x00ff)"},
      {0xC0B0, "Unknown (0xc0b0)"},
      {0xFFFF, "Unknown (0xffff)"},
      {0x12345, "Unknown (0x012345)"},
      {0x010081, "Unknown (0x010081)"},
      {0x1000000, "Unknown (0x01000000)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, Display(c.code)) << std::hex << c.code;
}

TEST(SuiteDisplayNames, SuiteListLogText) {
  ByteString out;
  ASSERT_EQ(0, FormatCipherSuiteList(PackedStringList(), out));
  EXPECT_STREQ("Cipher Suites:\r\n    ", out.CStr());
  ASSERT_EQ(0, FormatCipherSuiteList(tls_test::Decimal({0x1301, 0x0047, 0xC02F}), out));
  EXPECT_STREQ(
      "Cipher Suites:\r\n    TLS_AES_128_GCM_SHA256 (0x1301);\r\n    Unknown (0x0047);\r\n    "
      "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256 (0xc02f)",
      out.CStr());
}

}  // namespace
}  // namespace velquor
