// Host-name matching against the names a certificate presents.

#include <gtest/gtest.h>

#include <string>

#include "pki/edited_name_certificates.h"
#include "pki/formats/certificate_formats.h"
#include "pki/x509/certificate.h"
#include "pki/x509/x509_codec.h"
#include "pki/pki_test_support.h"

namespace velquor {
namespace {

TEST(HostNameMatchTest, PresentedIdentifierRules) {
  const struct {
    const char* host;
    const char* pattern;
    int ignoreCase;
    int expected;
  } cases[] = {
      {"www.example.com", "www.example.com", 0, 1},
      {"WWW.Example.COM", "www.example.com", 1, 1},
      {"WWW.Example.COM", "www.example.com", 0, 0},
      {"www.example.com", "*.example.com", 1, 1},
      {"a.b.example.com", "*.example.com", 1, 0},  // '*' never spans a dot
      {"example.com", "*.example.com", 1, 0},
      {".example.com", "*.example.com", 1, 0},    // the star's label is not empty
      {"www.example.com", "*", 1, 0},              // a star alone names nothing
      {"com", "*", 1, 0},
      {"example.com", "*.com", 1, 0},              // at least two labels after the star
      {"a.example.com", "*.example.com.", 1, 0},
      {"a.b.c", "*..c", 1, 0},
      {"www.example.com", "w*.example.com", 1, 0}, // only the whole leftmost label
      {"www.example.com", "*w.example.com", 1, 0},
      {"www.example.com", "www.*.com", 1, 0},
      {"a.b.example.com", "*.*.example.com", 1, 0},
      {"host7.example.com", "host?.example.com", 1, 0},  // '?' and sets are literal
      {"host?.example.com", "host?.example.com", 1, 1},
      {"host7.example.com", "host[0-9].example.com", 1, 0},
      {"host[0-9].example.com", "host[0-9].example.com", 1, 1},
      {"a*b.example.com", "a\\*b.example.com", 1, 0},
      {"a\\b.example.com", "a\\b.example.com", 1, 1},
      {"*.example.com", "*.example.com", 1, 0},    // a host name holds no star
      {"www.example.com ", "www.example.com ", 1, 0},
      {"", "", 1, 0},
      {"a.example.com", "", 1, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CertificateFormats::WildcardMatch(c.host, 0, c.pattern, 0, c.ignoreCase), c.expected)
        << c.host << " " << c.pattern;
  }
  // Positions: from inside both strings, and outside either.
  EXPECT_EQ(CertificateFormats::WildcardMatch("xxa.example.com", 2, "--*.example.com", 2, 1), 1);
  EXPECT_EQ(CertificateFormats::WildcardMatch("abc", 4, "abc", 0, 1), 0);
  EXPECT_EQ(CertificateFormats::WildcardMatch("abc", 0, "abc", -1, 1), 0);
  EXPECT_EQ(CertificateFormats::WildcardMatch(nullptr, 0, "abc", 0, 1), 0);
}

TEST(HostNameMatchTest, CommonName) {
  const struct {
    const char* subject;
    const char* host;
    int expected;
  } cases[] = {
      {"CN=HOST.Example.COM, O=X", "host.example.com", 1},
      {"O=X, CN=a.example.com, CN=b.example.com", "a.example.com", 1},
      {"O=X, CN=a.example.com, CN=b.example.com", "b.example.com", 0},  // the first CN only
      {"O=host.example.com, OU=host.example.com", "host.example.com", 0},
      {"CN=*.example.com", "x.example.com", 1},
      {"CN=*.example.com", "x.y.example.com", 0},
      {"CN=*", "anything", 0},
      {"CN=www.bank.com\\00.evil.com", "www.bank.com", 0},  // NUL inside the name
      {"CN=www.bank.com\\00.evil.com", "www.bank.com.evil.com", 0},
      {"CN=192.0.2.1", "192.0.2.1", 0},  // addresses only by iPAddress names
      {"CN=host.example.com", "", 0},
      {"", "host.example.com", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CertificateFormats::MatchHostName(c.subject, c.host), c.expected) << c.subject << " " << c.host;
  }
  EXPECT_EQ(CertificateFormats::MatchHostName(nullptr, "a"), 0);
  EXPECT_EQ(CertificateFormats::MatchHostName("CN=a", nullptr), 0);
}

TEST(HostNameMatchTest, AlternativeNames) {
  const struct {
    const char* names;
    const char* host;
    int expected;
  } cases[] = {
      {"dns:a.example.com,dns:*.example.org", "x.example.org", 1},
      {"dns:a.example.com,dns:*.example.org", "x.y.example.org", 0},
      {"dns:a.example.com,dns:*.example.org", "A.EXAMPLE.COM", 1},
      {"DNS:a.example.com", "a.example.com", 1},
      {"ip:10.0.0.1", "10.0.0.1", 1},
      {"ip:10.0.0.1", "10.0.0.2", 0},
      {"dns:10.0.0.1", "10.0.0.1", 0},  // a dNSName never names an address
      {"ip:2001:db8::1", "2001:DB8:0:0:0:0:0:1", 1},  // compared as address bytes
      {"ip:::ffff:10.0.0.1", "10.0.0.1", 0},
      {"ip:10.0.0.1", "10.0.0.01", 0},
      {"email:a.example.com", "a.example.com", 0},
      {"uri:a.example.com,dirname:CN=a.example.com", "a.example.com", 0},
      {"dns:*", "a", 0},
      {"dns:a.example.com\\00.evil.com", "a.example.com", 0},
      {"dns:a.example.com", "", 0},
      {"", "a.example.com", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CertificateFormats::MatchHostNameAltNames(c.names, c.host), c.expected) << c.names << " " << c.host;
  }
}

// Certificates openssl makes for CN=victim.example with the extensions
// below: the common name counts only without a subjectAltName extension
// (RFC 6125, 6.4.4), and a certificate whose alternative names or authority
// information access do not decode names no host. `openssl verify
// -verify_hostname` agrees but where openssl falls back to the common name
// beside names of other kinds, and where it does not read the access
// information.
TEST(HostNameMatchTest, CommonNameOnlyWithoutAlternativeNames) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl is not installed";
  const struct {
    const char* name;
    const char* extensions;  // -addext options
    int expected;
    bool opensslAgrees;
  } cases[] = {
      {"no alternative names", "", 1, true},
      {"the host among the DNS names", "-addext subjectAltName=DNS:victim.example", 1, true},
      {"another DNS name", "-addext subjectAltName=DNS:other.example", 0, true},
      {"alternative names that do not decode", "-addext 2.5.29.17=DER:0102ff", 0, true},
      {"an empty GeneralNames", "-addext 2.5.29.17=DER:3000", 0, false},
      {"only an e-mail name", "-addext subjectAltName=email:a@victim.example", 0, false},
      {"only a URI", "-addext subjectAltName=URI:https://victim.example/", 0, false},
      {"an access information that does not decode",
       "-addext subjectAltName=DNS:victim.example -addext 1.3.6.1.5.5.7.1.1=DER:0102ff", 0, false},
      {"a key usage that does not decode", "-addext subjectAltName=DNS:victim.example -addext 2.5.29.15=DER:0102ff", 0,
       true},
  };
  char dir[] = "/tmp/vqhost_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string pem = std::string(dir) + "/c.pem";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string made = pki_test::Run(
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " + std::string(dir) +
        "/k.pem -out " + pem + " -subj /CN=victim.example -days 2 " + c.extensions + " && echo made");
    ASSERT_EQ(made, "made\n");
    const std::string text = pki_test::ReadFile(pem);
    ByteString der;
    ASSERT_EQ(CertificateFormats::DecodePem(text.c_str(), "CERTIFICATE", der, nullptr), 0);
    Certificate certificate;
    ASSERT_EQ(X509Codec::DecodeCertificate(der.Data(), der.Length(), certificate), 0);
    EXPECT_EQ(CertificateFormats::MatchPeerHostName(certificate, "victim.example"), c.expected);
    const int openssl =
        pki_test::Run("openssl verify -CAfile " + pem + " -verify_hostname victim.example " + pem + " && echo ok")
            .find("ok") != std::string::npos;
    EXPECT_EQ(openssl, c.opensslAgrees ? c.expected : 1 - c.expected);
  }
  pki_test::Run(std::string("rm -rf ") + dir);
}

// Names read from the certificate as counted bytes, in certificates that
// openssl signed after a byte of a name was set: a NUL, or a byte the
// name's string type does not allow (a PrintableString "_", an IA5String
// dNSName byte above 0x7F), names no host, whatever follows it, and the
// subject text shows the whole value. `openssl verify -verify_hostname`
// agrees on the NULs; it does not judge the string types.
TEST(HostNameMatchTest, NamesAreCountedBytesOfTheirType) {
  test_ca::EditedNameCertificates ca;
  if (!ca.Ok()) GTEST_SKIP() << "openssl could not make the test CA";
  const std::string nul(1, '\0');
  const struct {
    const char* name;
    test_ca::EditedLeaf leaf;
    const char* host;
    int expected;
    bool opensslAgrees;
    const char* subjectText;
  } cases[] = {
      {"UTF8String common name", {"root", "/CN=localhost", "", "localhost", "localhost"}, "localhost", 1, true,
       "CN=localhost"},
      {"NUL in the common name", {"root", "/CN=localhost~.evil.test", "", "localhost~", "localhost" + nul},
       "localhost", 0, true, "CN=localhost\\x00.evil.test"},
      {"NUL in a constrained common name",
       {"inter", "/CN=victim.test~.example.com", "", "victim.test~", "victim.test" + nul}, "victim.test", 0, true,
       "CN=victim.test\\x00.example.com"},
      {"control byte in the common name", {"root", "/CN=localhost~", "", "localhost~", "localhost\x01"}, "localhost",
       0, true, "CN=localhost\\x01"},
      {"PrintableString common name", {"root", "/CN=under-score.example", "", "under-score", "under-score", "default"},
       "under-score.example", 1, true, "CN=under-score.example"},
      {"PrintableString common name with an underscore",
       {"root", "/CN=under-score.example", "", "under-score", "under_score", "default"}, "under_score.example", 0,
       false, "CN=under_score.example"},
      {"NUL in a dNSName", {"root", "/CN=Leaf", "DNS:localhost~.evil.test", "localhost~", "localhost" + nul},
       "localhost", 0, true, "CN=Leaf"},
      {"dNSName byte above 0x7F", {"root", "/CN=Leaf", "DNS:caf~.example", "caf~", "caf\xe9"}, "caf\xe9.example", 0,
       false, "CN=Leaf"},
      {"dNSName", {"root", "/CN=Leaf", "DNS:cafe.example", "cafe", "cafe"}, "cafe.example", 1, true, "CN=Leaf"},
  };
  int serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string leaf = "leaf" + std::to_string(++serial);
    ASSERT_TRUE(ca.Issue(leaf, c.leaf));
    const std::string der = ca.Read(leaf + ".edited.der");
    Certificate certificate;
    ASSERT_EQ(X509Codec::DecodeCertificate(der.data(), static_cast<int>(der.size()), certificate), 0);
    EXPECT_EQ(CertificateFormats::MatchPeerHostName(certificate, c.host), c.expected);
    EXPECT_EQ(pki_test::Bytes(certificate.tbs.subject), c.subjectText);
    const std::string openssl = ca.Verify(leaf, c.host);
    EXPECT_EQ(openssl == "OK" ? 1 : 0, c.opensslAgrees ? c.expected : 1 - c.expected) << openssl;
  }
}

// Certificates made by openssl req -x509 with -addext subjectAltName.
TEST(HostNameMatchTest, OpensslCertificates) {
  const struct {
    const char* file;
    const char* host;
    int expected;
  } cases[] = {
      {"san_names", "a.example.com", 1},
      {"san_names", "www.example.org", 1},
      {"san_names", "a.www.example.org", 0},
      {"san_names", "192.0.2.1", 1},
      {"san_names", "2001:db8::1", 1},
      {"san_names", "192.0.2.2", 0},
      {"san_names", "cn.example.com", 0},  // the CN does not count beside SANs
      {"cn_only", "host.example.com", 1},
      {"cn_only", "other.example.com", 0},
      {"email_only", "mail.example.com", 0},  // an e-mail name is a subjectAltName too
      {"wild_cn", "www.example.net", 1},
      {"wild_cn", "a.www.example.net", 0},
      {"wild_cn", "example.net", 0},
  };
  for (const auto& c : cases) {
    Certificate certificate;
    const std::string der = pki_test::ReadFixture(std::string("hostnames/") + c.file + ".der");
    ASSERT_FALSE(der.empty()) << c.file;
    ASSERT_EQ(certificate.encoded.Assign(der.data(), static_cast<int>(der.size())), 0);
    ASSERT_EQ(certificate.Parse(), 0) << c.file;
    EXPECT_EQ(CertificateFormats::MatchPeerHostName(certificate, c.host), c.expected) << c.file << " " << c.host;
  }
}

}  // namespace
}  // namespace velquor
