// Host-name matching against the names a certificate presents.

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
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

// Names read from the certificate as counted bytes of their type, in
// certificates that openssl signed after a name was set: a NUL, or a byte
// the name's string type does not allow (a PrintableString "_", an IA5String
// dNSName byte above 0x7F), names no host, whatever follows it, and the
// subject and alternative-name texts show the whole value. The verdict is
// the TLS client's: the chain check, whose intermediate constrains the
// names, and the host-name check. A common name is read for both in one
// form, decoded from its string type, so that one the host check would
// match is judged by the name constraints whatever its type (BMPString,
// UniversalString, a UTF8String with "_"), and one the constraint check
// passes by names no host. `openssl verify -verify_hostname` (-verify_ip for
// an address) agrees but where it judges no string type, decodes names
// beyond ASCII, and leaves out of the name constraints a common name of one
// label or with a "*".
TEST(HostNameMatchTest, NamesAreCountedBytesOfTheirType) {
  test_ca::EditedNameCertificates ca;
  if (!ca.Ok()) GTEST_SKIP() << "openssl could not make the test CA";
  const std::string nul(1, '\0');
  const auto Bmp = [](const std::string& text) { return test_ca::Wide(text, 2); };
  const auto Ucs4 = [](const std::string& text) { return test_ca::Wide(text, 4); };
  using test_ca::CommonNameLeaf;
  const struct {
    const char* name;
    test_ca::EditedLeaf leaf;
    const char* host;
    int expected;  // the host-name check
    bool opensslAgrees;
    const char* subjectText;  // null: not compared
    bool trusted = true;      // the chain check
    const char* altNamesText = nullptr;  // SubjectAltNames; null: not compared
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
       "localhost", 0, true, "CN=Leaf", true, "localhost\\x00.evil.test"},
      {"dNSName byte above 0x7F", {"root", "/CN=Leaf", "DNS:caf~.example", "caf~", "caf\xe9"}, "caf\xe9.example", 0,
       false, "CN=Leaf", true, "caf\xe9.example"},
      {"dNSName", {"root", "/CN=Leaf", "DNS:cafe.example", "cafe", "cafe"}, "cafe.example", 1, true, "CN=Leaf"},

      // Common names of each string type that holds a host name.
      {"BMPString common name", CommonNameLeaf("root", 0x1E, Bmp("victim.test")), "victim.test", 1, true,
       "CN=victim.test"},
      {"UniversalString common name", CommonNameLeaf("root", 0x1C, Ucs4("victim.test")), "victim.test", 1, true,
       nullptr},
      {"TeletexString common name", CommonNameLeaf("root", 0x14, "victim.test"), "victim.test", 1, true,
       "CN=victim.test"},
      {"IA5String common name", CommonNameLeaf("root", 0x16, "victim.test"), "victim.test", 1, true, "CN=victim.test"},
      {"UTF8String common name with an underscore", CommonNameLeaf("root", 0x0C, "a_b.test"), "a_b.test", 1, true,
       "CN=a_b.test"},
      {"UTF8String common name beyond ASCII", CommonNameLeaf("root", 0x0C, "caf\xc3\xa9.test"), "caf\xc3\xa9.test", 1,
       true, "CN=caf\xc3\xa9.test"},
      {"NUL in a BMPString common name", CommonNameLeaf("root", 0x1E, Bmp("victim.test" + nul + ".x")), "victim.test",
       0, true, "CN=victim.test\\x00.x"},
      {"NUL in a UniversalString common name", CommonNameLeaf("root", 0x1C, Ucs4("victim.test" + nul)), "victim.test",
       0, true, nullptr},
      {"NUL in an IA5String common name", CommonNameLeaf("root", 0x16, "victim.test" + nul + ".x"), "victim.test", 0,
       true, "CN=victim.test\\x00.x"},
      {"NUL in a TeletexString common name", CommonNameLeaf("root", 0x14, "victim.test" + nul + ".x"), "victim.test",
       0, true, "CN=victim.test\\x00.x"},
      {"DEL in an IA5String common name", CommonNameLeaf("root", 0x16, "victim.test\x7f"), "victim.test", 0, true,
       "CN=victim.test\\x7f"},
      // openssl reads TeletexString as Latin-1 and BMPString beyond ASCII as
      // UTF-8; here only their ASCII characters can name a host.
      {"TeletexString common name beyond ASCII", CommonNameLeaf("root", 0x14, "caf\xe9.test"), "caf\xc3\xa9.test", 0,
       false, nullptr},
      {"BMPString common name beyond ASCII", CommonNameLeaf("root", 0x1E, Bmp("caf\xe9.test")), "caf\xc3\xa9.test", 0,
       false, "CN=caf\xe9.test"},

      // Under the intermediate that permits example.com and excludes
      // bad.example.com: the common names as the host check reads them.
      {"constrained BMPString common name", CommonNameLeaf("inter", 0x1E, Bmp("victim.test")), "victim.test", 1, true,
       "CN=victim.test", false},
      {"constrained UniversalString common name", CommonNameLeaf("inter", 0x1C, Ucs4("victim.test")), "victim.test",
       1, true, nullptr, false},
      {"constrained UTF8String common name with an underscore", CommonNameLeaf("inter", 0x0C, "a_b.test"), "a_b.test",
       1, true, "CN=a_b.test", false},
      {"BMPString common name in the excluded subtree", CommonNameLeaf("inter", 0x1E, Bmp("bad.example.com")),
       "bad.example.com", 1, true, "CN=bad.example.com", false},
      {"constrained BMPString common name within", CommonNameLeaf("inter", 0x1E, Bmp("ok.example.com")),
       "ok.example.com", 1, true, "CN=ok.example.com"},
      {"constrained UniversalString common name within", CommonNameLeaf("inter", 0x1C, Ucs4("ok.example.com")),
       "ok.example.com", 1, true, nullptr},
      {"constrained UTF8String common name with an underscore within",
       CommonNameLeaf("inter", 0x0C, "a_b.example.com"), "a_b.example.com", 1, true, "CN=a_b.example.com"},
      // The same names as dNSNames.
      {"constrained dNSName", {"inter", "/CN=Leaf", "DNS:victim.test", "", ""}, "victim.test", 1, true,
       "CN=Leaf", false},
      {"constrained dNSName with an underscore", {"inter", "/CN=Leaf", "DNS:a_b.test", "", ""}, "a_b.test", 1,
       true, "CN=Leaf", false},
      {"dNSName in the excluded subtree", {"inter", "/CN=Leaf", "DNS:bad.example.com", "", ""},
       "bad.example.com", 1, true, "CN=Leaf", false},
      {"constrained BMPString common name beside a dNSName",
       CommonNameLeaf("inter", 0x1E, Bmp("victim.test"), "DNS:ok.example.com"), "victim.test", 0, true,
       "CN=victim.test"},
      // A PrintableString cannot hold "*": it names no host, and is no name
      // to constrain. openssl matches it, and judges no common name with a
      // "*" or of one label against the constraints.
      {"constrained PrintableString wildcard common name", CommonNameLeaf("inter", 0x13, "*.bad.example.com"),
       "www.bad.example.com", 0, false, "CN=*.bad.example.com"},
      {"constrained wildcard common name over the excluded subtree",
       CommonNameLeaf("inter", 0x0C, "*.bad.example.com"), "www.bad.example.com", 1, false, "CN=*.bad.example.com",
       false},
      {"constrained common name of one label", CommonNameLeaf("inter", 0x0C, "localhost"), "localhost", 1, false,
       "CN=localhost", false},

      // Addresses: by iPAddress names alone, in the family's own length.
      {"iPAddress", {"root", "/CN=Leaf", "IP:127.0.0.1", "", ""}, "127.0.0.1", 1, true, "CN=Leaf"},
      {"IPv6 iPAddress", {"root", "/CN=Leaf", "IP:2001:db8::1", "", ""}, "2001:db8::1", 1, true, "CN=Leaf"},
      {"IPv4-mapped iPAddress", {"root", "/CN=Leaf", "IP:::ffff:127.0.0.1", "", ""}, "127.0.0.1", 0, true, "CN=Leaf"},
      {"iPAddress of five bytes",
       {"root", "/CN=Leaf", "DNS:qqqqq", "\x82\x05qqqqq", std::string("\x87\x05\x7f\x00\x00\x01\x01", 7)},
       "127.0.0.1", 0, true, "CN=Leaf"},
      {"address in the common name", CommonNameLeaf("root", 0x0C, "127.0.0.1"), "127.0.0.1", 0, true, "CN=127.0.0.1"},
      {"address in a dNSName", {"root", "/CN=Leaf", "DNS:127.0.0.1", "", ""}, "127.0.0.1", 0, true, "CN=Leaf"},
      {"constrained iPAddress in 127/8", {"inter", "/CN=Leaf", "IP:127.0.0.1", "", ""}, "127.0.0.1", 1, true,
       "CN=Leaf"},
      {"constrained iPAddress in 10/8", {"inter", "/CN=Leaf", "IP:10.1.2.3", "", ""}, "10.1.2.3", 1, true, "CN=Leaf"},
      {"constrained iPAddress outside", {"inter", "/CN=Leaf", "IP:192.168.1.1", "", ""}, "192.168.1.1", 1, true,
       "CN=Leaf", false},
      {"constrained IPv6 iPAddress where IPv4 is permitted", {"inter", "/CN=Leaf", "IP:::1", "", ""}, "::1", 1, true,
       "CN=Leaf", false},
      {"constrained address in the common name", CommonNameLeaf("inter", 0x0C, "127.0.0.1"), "127.0.0.1", 0, true,
       "CN=127.0.0.1", false},
  };
  int serial = 0;
  int agreed = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string leaf = "leaf" + std::to_string(++serial);
    ASSERT_TRUE(ca.Issue(leaf, c.leaf));
    const std::string der = ca.Read(leaf + ".edited.der");
    Certificate certificate;
    ASSERT_EQ(X509Codec::DecodeCertificate(der.data(), static_cast<int>(der.size()), certificate), 0);
    const int matched = CertificateFormats::MatchPeerHostName(certificate, c.host);
    const bool trusted = ca.ChainTrusted(leaf);
    EXPECT_EQ(matched, c.expected);
    EXPECT_EQ(trusted, c.trusted);
    if (c.subjectText != nullptr) {
      EXPECT_EQ(pki_test::Bytes(certificate.tbs.subject), c.subjectText);
    }
    if (c.altNamesText != nullptr) {
      EXPECT_STREQ(certificate.GetSubjectAltNames(0), c.altNamesText);
    }
    const std::string openssl = ca.Verify(leaf, c.host);
    const bool accepted = trusted && matched == 1;
    EXPECT_EQ(openssl == "OK", c.opensslAgrees ? accepted : !accepted) << openssl;
    agreed += (openssl == "OK") == accepted ? 1 : 0;
  }
  std::printf("openssl verify agrees on %d of %zu leaves\n", agreed, std::size(cases));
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
