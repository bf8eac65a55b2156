// The PFX writer against openssl pkcs12: the MAC verified under the
// password, every scheme of the table, the key and certificate coming back
// as written, and the structure of the file.

#include <gtest/gtest.h>

#include <string>

#include "file_test_dir.h"
#include "pki/formats/certificate_formats.h"
#include "pki/store/pkcs12_store.h"
#include "pki/x509/asymmetric_key.h"
#include "pki/x509/certificate.h"
#include "pki/x509/x509_codec.h"
#include "pki/pki_test_support.h"

namespace velquor {
namespace {

using pki_test::Bytes;

class Pkcs12Writer : public FileTestDir {
 protected:
  void SetUp() override {
    FileTestDir::SetUp();
    ASSERT_EQ(CertificateFormats::GenerateKey("ECDSA_P256", 0, key_), 0);
    ASSERT_EQ(X509Codec::CreateCertificate(key_, "CN=pfx test", "01", 0, 30, nullptr, nullptr, nullptr, "", cert_), 0);
  }

  // openssl pkcs12 on the file: its standard output and error, then "rc=N".
  std::string Openssl(const ByteString& pfx, const std::string& options) {
    WriteFile("out.p12", Bytes(pfx));
    return pki_test::Run("openssl pkcs12 -in " + Path("out.p12") + " " + options + " 2>&1; echo rc=$?");
  }
  // What Openssl gave before its "rc=N" line, the last: a PEM block before
  // it may hold "rc=" too, at the end of its Base64 text.
  static std::string BeforeStatus(const std::string& output) { return output.substr(0, output.rfind("rc=")); }

  AsymmetricKey key_;
  Certificate cert_;
};

TEST_F(Pkcs12Writer, EverySchemeOpensWithTheMacChecked) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
  const std::string expectedKey = [&] {
    ByteString pem;
    CertificateFormats::EncodePrivateKey(key_, pem, 1);
    return pki_test::OpensslOnBytes("openssl pkey -in {} -text -noout", Bytes(pem));
  }();
  const struct {
    const char* oid;
    const char* shown;  // as openssl pkcs12 -info prints the scheme
    bool legacy;
  } schemes[] = {
      {"2.16.840.1.101.3.4.1.42", "PBES2, PBKDF2, AES-256-CBC, Iteration 2000, PRF hmacWithSHA256", false},
      {"2.16.840.1.101.3.4.1.2", "PBES2, PBKDF2, AES-128-CBC, Iteration 2000, PRF hmacWithSHA256", false},
      {"1.2.840.113549.3.7", "PBES2, PBKDF2, DES-EDE3-CBC, Iteration 2000, PRF hmacWithSHA256", false},
      {"1.2.840.113549.1.12.1.3", "pbeWithSHA1And3-KeyTripleDES-CBC, Iteration 2000", false},
      {"1.2.840.113549.1.12.1.4", "pbeWithSHA1And2-KeyTripleDES-CBC, Iteration 2000", true},
      {"1.2.840.113549.1.12.1.1", "pbeWithSHA1And128BitRC4, Iteration 2000", true},
      {"1.2.840.113549.1.12.1.2", "pbeWithSHA1And40BitRC4, Iteration 2000", true},
      {"1.2.840.113549.1.12.1.5", "pbeWithSHA1And128BitRC2-CBC, Iteration 2000", true},
      {"1.2.840.113549.1.12.1.6", "pbeWithSHA1And40BitRC2-CBC, Iteration 2000", true},
  };
  for (const auto& scheme : schemes) {
    for (const char* password : {"pfx secret", ""}) {
      SCOPED_TRACE(std::string(scheme.oid) + " '" + password + "'");
      ByteString pfx;
      ASSERT_EQ(X509Codec::EncodePfx(cert_, password, key_, 0, scheme.oid, scheme.oid, pfx), 0);
      const std::string pass = std::string(" -passin 'pass:") + password + "'";
      const std::string legacy = scheme.legacy ? " -legacy" : "";
      const std::string info = Openssl(pfx, "-info -noout" + legacy + pass);
      EXPECT_NE(info.find("MAC: sha1, Iteration 2000"), std::string::npos) << info;
      EXPECT_NE(info.find("Shrouded Keybag: " + std::string(scheme.shown)), std::string::npos) << info;
      EXPECT_NE(info.find("PKCS7 Encrypted data: " + std::string(scheme.shown)), std::string::npos) << info;
      EXPECT_NE(info.find("rc=0"), std::string::npos) << info;
      // The MAC is checked: a wrong password is refused.
      EXPECT_NE(Openssl(pfx, "-info -noout" + legacy + " -passin pass:wrong").find("Mac verify error"),
                std::string::npos);
      // Key and certificate come back as written.
      const std::string keys = Openssl(pfx, "-nocerts -nodes" + legacy + pass);
      EXPECT_EQ(pki_test::OpensslOnBytes("openssl pkey -in {} -text -noout", BeforeStatus(keys)),
                expectedKey);
      const std::string certs = Openssl(pfx, "-nokeys -clcerts" + legacy + pass);
      EXPECT_EQ(pki_test::OpensslOnBytes("openssl x509 -in {} -outform DER", BeforeStatus(certs)),
                Bytes(cert_.encoded));
      EXPECT_NE(certs.find("localKeyID: 01 00 00 00"), std::string::npos);
      // The library's own reader opens it with the same password.
      Pkcs12Store store;
      ASSERT_EQ(X509Codec::OpenPkcs12(pfx.Data(), pfx.Length(), password, store), 0);
      ASSERT_EQ(store.keyBags.Count(), 1);
      ASSERT_EQ(store.certificates.Count(), 1);
      EXPECT_TRUE(store.keyBags.At(0)->key.Equals(key_));
      EXPECT_TRUE(store.certificates.At(0)->encoded.Equals(cert_.encoded));
    }
  }
}

// A certificate whose PEM text ends "rc=" (one ECDSA signature in about
// 2000 makes one): openssl's output of it is read up to the status line,
// not up to the first "rc=".
TEST_F(Pkcs12Writer, ACertificateWhosePemEndsInRcComesBack) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
  Certificate cert;
  ByteString pem;
  for (int tries = 0; tries < 100000; ++tries) {
    ASSERT_EQ(X509Codec::CreateCertificate(key_, "CN=pfx test", "01", 0, 30, nullptr, nullptr, nullptr, "", cert), 0);
    if (cert.encoded.Length() % 3 != 2) continue;
    pem.Clear();
    ASSERT_EQ(CertificateFormats::EncodePem(cert.encoded.Data(), cert.encoded.Length(), "CERTIFICATE", pem), 0);
    if (Bytes(pem).find("rc=") != std::string::npos) break;
  }
  ASSERT_NE(Bytes(pem).find("rc="), std::string::npos);
  ByteString pfx;
  ASSERT_EQ(X509Codec::EncodePfx(cert, "pw", key_, 0, nullptr, nullptr, pfx), 0);
  const std::string certs = Openssl(pfx, "-nokeys -passin pass:pw");
  EXPECT_EQ(pki_test::OpensslOnBytes("openssl x509 -in {} -outform DER", BeforeStatus(certs)), Bytes(cert.encoded))
      << certs;
}

TEST_F(Pkcs12Writer, StructureAndFreshRandomness) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
  ByteString first;
  ByteString second;
  ASSERT_EQ(X509Codec::EncodePfx(cert_, "pw", key_, 0, nullptr, nullptr, first), 0);
  ASSERT_EQ(X509Codec::EncodePfx(cert_, "pw", key_, 0, nullptr, nullptr, second), 0);
  EXPECT_FALSE(first.Equals(second));
  // Defaults: PBES2 with AES-256 for both, the friendly name 18 digits.
  const std::string info = Openssl(first, "-info -nodes -passin pass:pw");
  EXPECT_NE(info.find("Shrouded Keybag: PBES2, PBKDF2, AES-256-CBC"), std::string::npos);
  const std::size_t name = info.find("friendlyName: ");
  ASSERT_NE(name, std::string::npos);
  const std::string digits = info.substr(name + 14, info.find('\n', name) - name - 14);
  EXPECT_EQ(digits.size(), 18u);
  EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos);
  // Version 3, the AuthenticatedSafe of two ContentInfos, data first.
  const std::string der = Bytes(first);
  EXPECT_EQ(pki_test::ElementAt(der, {0}), std::string("\x02\x01\x03", 3));

  // A certificate alone: one encryptedData, no key id on the bag.
  ByteString alone;
  ASSERT_EQ(X509Codec::EncodeCertificatePfx(cert_, "pw", nullptr, nullptr, alone), 0);
  const std::string aloneInfo = Openssl(alone, "-info -nodes -passin pass:pw");
  EXPECT_EQ(aloneInfo.find("Shrouded Keybag"), std::string::npos);
  EXPECT_NE(aloneInfo.find("Certificate bag"), std::string::npos);
  EXPECT_EQ(aloneInfo.find("localKeyID"), std::string::npos);
  EXPECT_NE(aloneInfo.find("rc=0"), std::string::npos);
}

TEST_F(Pkcs12Writer, RefusalsWriteNothing) {
  ByteString out;
  out.Assign("kept");
  EXPECT_EQ(X509Codec::EncodePfx(cert_, "pw", key_, 0, "1.2.3.4", nullptr, out), 271);
  EXPECT_EQ(X509Codec::EncodePfx(cert_, "pw", key_, 0, nullptr, "2.16.840.1.101.3.4.1.22", out), 271);
  AsymmetricKey publicOnly;
  ASSERT_EQ(key_.CopyPublicTo(publicOnly), 0);
  EXPECT_EQ(X509Codec::EncodePfx(cert_, "pw", publicOnly, 0, nullptr, nullptr, out), 290);
  EXPECT_EQ(Bytes(out), "kept");
}

TEST_F(Pkcs12Writer, CreatedKeyAndCertificate) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
  ByteString pfx;
  ASSERT_EQ(X509Codec::CreateCertificatePfx("CN=made here", nullptr, "pw", "1234", 0, 10, nullptr, nullptr, nullptr, 2048,
                                            "sha256", "", nullptr, nullptr, pfx),
            0);
  const std::string certs = Openssl(pfx, "-nokeys -passin pass:pw");
  const std::string text =
      pki_test::OpensslOnBytes("openssl x509 -in {} -noout -text", BeforeStatus(certs));
  EXPECT_NE(text.find("Public-Key: (2048 bit)"), std::string::npos);
  EXPECT_NE(text.find("sha256WithRSAEncryption"), std::string::npos);
  EXPECT_NE(text.find("Subject: CN = made here"), std::string::npos);

  // Issued under an issuer certificate: the key follows the issuer key's kind.
  ByteString issued;
  ASSERT_EQ(X509Codec::CreateCertificatePfx("CN=leaf", nullptr, "pw", "05", 0, 10, &cert_, &key_, nullptr, 0, "", "",
                                            nullptr, nullptr, issued),
            0);
  const std::string leaf = Openssl(issued, "-nokeys -passin pass:pw");
  const std::string leafText =
      pki_test::OpensslOnBytes("openssl x509 -in {} -noout -text", BeforeStatus(leaf));
  EXPECT_NE(leafText.find("Issuer: CN = pfx test"), std::string::npos);
  EXPECT_NE(leafText.find("ecdsa-with-SHA256"), std::string::npos);
  EXPECT_NE(leafText.find("NIST CURVE: P-256"), std::string::npos);
}

}  // namespace
}  // namespace velquor
