// The certificate object's answers on openssl-made certificates: extension
// values, key usage, alternative names, extended key usage, CRL and AIA
// addresses, thumbprint matching and the dates, as `openssl x509 -text` shows
// them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "pki/certificate_test_support.h"

namespace velquor {
namespace {

using pki_test::Bytes;
using pki_test::CertificateFixture;
using pki_test::Decode;

// Decodes openssl-made fixtures and compares the answers of the Certificate getters with fixed
// texts, openssl output or the decoded fields. The tests are independent and cover a certificate
// full of extensions, one with none, thumbprint matching and date formatting in another time zone.
// Some getters return C strings, others fill a ByteString and return a code, where 0 also covers
// an extension that is absent.
TEST(CertificateTest, ExtensionTextsOfAFullCertificate) {
  Certificate certificate;
  ASSERT_EQ(Decode(CertificateFixture("rsa_sha256"), certificate), 0);
  // openssl: "Digital Signature, Key Encipherment, Decipher Only".
  EXPECT_EQ(certificate.GetKeyUsageFlags(), 0x80A0);
  // The flags are 0x80 + 0x20 + 0x8000. Decipher Only is the ninth bit of the BIT STRING, so it
  // falls into a second byte, which is the high byte of the value.
  EXPECT_STREQ(certificate.GetKeyUsageText(), "Digital Signature, Key Encipherment, Decipher Only");
  // Format 0 lists bare values. Commas inside the directory name carry a backslash, which tells
  // them from the separators.
  EXPECT_STREQ(certificate.GetSubjectAltNames(0),
               "a.example.com, 192.168.1.254, 2001:db8::1, admin@example.com, https://example.com/path, "
               "C=US\\, O=Dir Org\\, CN=Dir Name, 1.2.3.4, upn@example.com");
  // Format 1 puts the kind before each value and no space after the comma; the UPN at the end has
  // no prefix.
  EXPECT_STREQ(certificate.GetSubjectAltNames(1),
               "dns:a.example.com,ip:192.168.1.254,ip:2001:db8::1,email:admin@example.com,"
               "uri:https://example.com/path,dirname:C=US\\, O=Dir Org\\, CN=Dir Name,rid:1.2.3.4,upn@example.com");
  EXPECT_STREQ(certificate.GetExtendedKeyUsage(), "1.3.6.1.5.5.7.3.1, 1.3.6.1.5.5.7.3.2");
  EXPECT_STREQ(certificate.GetCrlDistributionPoints(), "ldap://ldap.example.com/cn=crl, http://crl.example.com/ca.crl");
  ByteString url;
  // The first OCSP entry is an LDAP address; the HTTP one comes second.
  EXPECT_EQ(certificate.GetOcspUrl(url), 0);
  EXPECT_EQ(Bytes(url), "http://ocsp.example.com/");
  EXPECT_EQ(certificate.GetCaIssuersUrl(url), 0);
  EXPECT_EQ(Bytes(url), "https://ca.example.com/ca.crt");

  ByteString value;
  EXPECT_EQ(certificate.GetExtensionValue("2.5.29.19", value), 0);
  EXPECT_EQ(Bytes(value), std::string("\x30\x00", 2));  // CA:FALSE, the default left out
  // value still holds 30 00 from the call before, so an absent extension must clear it.
  EXPECT_EQ(certificate.GetExtensionValue("2.5.29.99", value), 0);
  EXPECT_TRUE(value.IsEmpty());
}

TEST(CertificateTest, CertificateWithoutExtensionsAnswersEmpty) {
  Certificate certificate;
  ASSERT_EQ(Decode(CertificateFixture("v1"), certificate), 0);
  EXPECT_EQ(certificate.GetKeyUsageFlags(), 0);
  EXPECT_STREQ(certificate.GetKeyUsageText(), "");
  EXPECT_STREQ(certificate.GetSubjectAltNames(1), "");
  EXPECT_STREQ(certificate.GetExtendedKeyUsage(), "");
  EXPECT_STREQ(certificate.GetCrlDistributionPoints(), "");
  ByteString url("stale");
  EXPECT_EQ(certificate.GetOcspUrl(url), 0);
  EXPECT_TRUE(url.IsEmpty());
}

TEST(CertificateTest, ThumbprintMatching) {
  Certificate certificate;
  ASSERT_EQ(Decode(CertificateFixture("p256"), certificate), 0);
  const std::string sha1 = certificate.GetThumbprint("SHA1");
  ASSERT_EQ(sha1.size(), 40u);
  std::string upper = sha1;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // No hash name is passed: the same call accepts SHA-1, SHA-256 and MD5 texts (40, 64 and 32
  // digits), in upper or lower case.
  EXPECT_EQ(certificate.MatchesThumbprint(upper.c_str()), 1);
  EXPECT_EQ(certificate.MatchesThumbprint(certificate.GetThumbprint("sha256")), 1);
  EXPECT_EQ(certificate.MatchesThumbprint(std::string(certificate.GetThumbprint("MD5")).c_str()), 1);
  std::string spaced = upper;
  // Overwrites a digit, so the length stays 40 and only the content is wrong. The next check has
  // valid digits but 42 of them.
  spaced[20] = ' ';
  EXPECT_EQ(certificate.MatchesThumbprint(spaced.c_str()), 0);
  EXPECT_EQ(certificate.MatchesThumbprint((upper + "00").c_str()), 0);
  EXPECT_EQ(certificate.MatchesThumbprint(nullptr), 0);
  EXPECT_EQ(std::string(certificate.GetThumbprint("sha256")).size(), 64u);
  // Names that are not supported, such as the dashed spelling, give an empty text, not a null
  // pointer.
  EXPECT_STREQ(certificate.GetThumbprint("SHA-256"), "");
  EXPECT_STREQ(certificate.GetThumbprint("SHA512"), "");
}

// The dates are the certificate's UTC times, whatever zone the process is in.
TEST(CertificateTest, DatesAreUtcInAnyZone) {
  const std::string der = CertificateFixture("leaf");
  const std::string start = pki_test::OpensslOnBytes("openssl x509 -inform DER -in {} -noout -startdate", der);
  const char* saved = std::getenv("TZ");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string previous = saved != nullptr ? saved : "";
  // New York is at no time of the year on UTC, so a conversion to local time would shift the
  // hours.
  setenv("TZ", "America/New_York", 1);
  tzset();
  Certificate certificate;
  ASSERT_EQ(Decode(der, certificate), 0);
  const std::string shown = certificate.GetEffectiveDate("MMM dd HH:mm:ss yyyy");
  const std::string expires = certificate.GetExpirationDate("dd-MMM-yyyy HH:mm:ss");
  if (saved != nullptr) {
    setenv("TZ", previous.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  // openssl pads the day with a space where the pattern has a zero.
  std::string expected = start.substr(std::string("notBefore=").size(), 20);
  // In "Jan  1 00:00:00 2024" index 4 is the first place of the day.
  if (expected[4] == ' ') expected[4] = '0';
  EXPECT_EQ(shown, expected);
  // notAfter is stored as yyyyMMddHHmmss, so the day starts at 6 and the hour at 8.
  const std::string& after = Bytes(certificate.tbs.notAfter);
  EXPECT_EQ(expires.substr(0, 2), after.substr(6, 2));
  // Offset 7 skips "dd-MMM-"; the month name is not compared.
  EXPECT_EQ(expires.substr(7), after.substr(0, 4) + " " + after.substr(8, 2) + ":" + after.substr(10, 2) + ":" +
                                   after.substr(12, 2));
}

}  // namespace
}  // namespace velquor
