// Key generation by name and certificate creation, the certificates checked
// by openssl verify and openssl x509.

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "file_test_dir.h"
#include "pki/formats/certificate_formats.h"
#include "pki/x509/asymmetric_key.h"
#include "pki/x509/certificate.h"
#include "pki/x509/x509_codec.h"
#include "pki/pki_test_support.h"

namespace velquor {
namespace {

using pki_test::Bytes;

// Exercises key generation by name, certificate creation and random bytes, judging results by
// return codes, by the fields of the filled objects and by the openssl command line. The fixture
// writes a certificate as PEM into its test directory and hands the path to openssl, so a root has
// to be written before a leaf can be verified against it. The remaining tests run without openssl
// and cover the validity arithmetic, refused keys and serial numbers. Keys are generated by the
// test that uses them, so no stored key files are involved.
TEST(KeyGeneration, ByName) {
  const struct {
    const char* name;
    int bits;
    int type;
    // -1 marks the rows without a curve; for those the loop compares bits and never reads this
    // field.
    int curve;
  } cases[] = {{"rsa", 2048, AsymmetricKey::kRsa, -1},
               {"DSA", 1024, AsymmetricKey::kDsa, -1},
               {"ecdsa_p384", 0, AsymmetricKey::kEc, 1},
               {"ECDSA_SECP256K1", 0, AsymmetricKey::kEc, 10},
               {"ECDSA_BRAINPOOLP256R1", 0, AsymmetricKey::kEc, 14},
               {"Ed25519", 0, AsymmetricKey::kEdwards, EcKey::kEd25519},
               {"ed448", 0, AsymmetricKey::kEdwards, EcKey::kEd448}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AsymmetricKey key;
    // The table mixes upper and lower case, so a case-sensitive lookup of the name would fail
    // here. Curve names fix the key size themselves and get 0 bits.
    ASSERT_EQ(CertificateFormats::GenerateKey(c.name, c.bits, key), 0);
    EXPECT_EQ(key.type, c.type);
    EXPECT_TRUE(key.HasPrivateKey());
    if (c.type == AsymmetricKey::kRsa || c.type == AsymmetricKey::kDsa) {
      EXPECT_EQ(key.KeySizeBits(), c.bits);
    } else {
      EXPECT_EQ(c.type == AsymmetricKey::kEc ? key.ec.curveIndex : key.edwards.curveIndex, c.curve);
    }
  }
  // Unlisted names and a failing generator leave the holder as it was.
  for (const char* name : {"ECDSA", "X25519", "EdDSA", "", "ECDSA_P257"}) {
    AsymmetricKey key;
    // "ECDSA" lacks a curve and "ECDSA_P257" is one digit off a listed name, so matching by prefix
    // or by nearest name would break this.
    EXPECT_EQ(CertificateFormats::GenerateKey(name, 2048, key), 2001) << name;
    EXPECT_EQ(key.type, AsymmetricKey::kNone);
  }
  AsymmetricKey key;
  ASSERT_EQ(CertificateFormats::GenerateKey("ECDSA_P256", 0, key), 0);
  // key still holds the P-256 key when the 100-bit RSA request fails. A generator that set the
  // type before it succeeded would leave kRsa behind.
  EXPECT_NE(CertificateFormats::GenerateKey("RSA", 100, key), 0);
  EXPECT_EQ(key.type, AsymmetricKey::kEc);
}

// The basicConstraints extension of a CA, critical.
int CaExtension(LazyPointerArray<CertificateExtension>& extensions) {
  CertificateExtension* extension = extensions.AppendNew();
  extension->oid.Assign("2.5.29.19");
  extension->critical = 1;
  // value takes the complete OCTET STRING, its 04 05 header included, not only the SEQUENCE inside
  // it.
  return extension->value.Assign("\x04\x05\x30\x03\x01\x01\xff", 7);
}

class CertificateCreation : public FileTestDir {
 protected:
  // The encoding check is an EXPECT because gtest's fatal ASSERT macros need a function returning
  // void, and this one returns the path.
  std::string Put(const std::string& name, Certificate& certificate) {
    ByteString pem;
    EXPECT_EQ(CertificateFormats::EncodePem(certificate.encoded.Data(), certificate.encoded.Length(), "CERTIFICATE",
                                            pem),
              0);
    WriteFile(name, Bytes(pem));
    return Path(name);
  }
  // The verdict comes from the ": OK" in the output, not from an exit status. Passing the same
  // path as ca and leaf checks a self-signed root against itself.
  static bool Verifies(const std::string& ca, const std::string& leaf, const std::string& options = "") {
    return pki_test::Run("openssl verify " + options + " -CAfile " + ca + " " + leaf).find(": OK") !=
           std::string::npos;
  }
  // The oneline name option fixes the spacing, as in "CN = Test Root", which the exact string
  // comparisons in the test rely on.
  static std::string X509(const std::string& path, const std::string& what) {
    return pki_test::Run("openssl x509 -noout -nameopt oneline " + what + " -in " + path);
  }
};

TEST_F(CertificateCreation, SelfSignedAndIssuedCertificatesVerify) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
  struct Case {
    const char* algorithm;
    // Only the RSA rows follow this value, in several spellings. The ECDSA hash goes with the
    // curve, so "ignored" still gives ecdsa-with-SHA256, and DSA given SHA256 still signs with
    // SHA-1.
    const char* hash;
    const char* signatureText;  // as openssl x509 -text prints it
    const char* oid;
  } cases[] = {
      {"RSA", "sha256", "sha256WithRSAEncryption", "1.2.840.113549.1.1.11"},
      {"RSA", "SHA-1", "sha1WithRSAEncryption", "1.2.840.113549.1.1.5"},
      {"RSA", "SHA512", "sha512WithRSAEncryption", "1.2.840.113549.1.1.13"},
      {"ECDSA_P256", "ignored", "ecdsa-with-SHA256", "1.2.840.10045.4.3.2"},
      {"ECDSA_P384", "", "ecdsa-with-SHA384", "1.2.840.10045.4.3.3"},
      {"ECDSA_P521", "", "ecdsa-with-SHA512", "1.2.840.10045.4.3.4"},
      {"Ed25519", "", "ED25519", "1.3.101.112"},
      {"Ed448", "", "ED448", "1.3.101.113"},
      {"DSA", "SHA256", "dsaWithSHA1", "1.2.840.10040.4.3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.algorithm) + " " + c.hash);
    AsymmetricKey rootKey;
    ASSERT_EQ(CertificateFormats::GenerateKey(c.algorithm, 2048, rootKey), 0);
    LazyPointerArray<CertificateExtension> caExtensions;
    ASSERT_EQ(CaExtension(caExtensions), 0);
    Certificate root;
    // An empty issuer and a null issuer key make the certificate self-signed: the issuer becomes
    // the subject, and rootKey signs its own certificate.
    ASSERT_EQ(X509Codec::CreateCertificate(rootKey, "CN=Test Root, O=Velquor", "abc", 0, 365, "", nullptr,
                                           &caExtensions, c.hash, root),
              0);
    EXPECT_STREQ(root.signatureAlgorithm.algorithm.CStr(), c.oid);
    // The three digits "abc" are padded to whole octets, giving 0abc.
    EXPECT_STREQ(root.tbs.serialNumberHex.CStr(), "0abc");
    const std::string rootPath = Put("root.pem", root);
    // DSA signs with SHA-1, which openssl accepts at authentication level 0.
    const bool sha1 = std::string(c.algorithm) == "DSA" || std::string(c.hash) == "SHA-1";
    const std::string level = sha1 ? "-auth_level 0" : "";
    EXPECT_TRUE(Verifies(rootPath, rootPath, level));
    EXPECT_EQ(X509(rootPath, "-subject -issuer -serial"),
              "subject=CN = Test Root, O = Velquor\nissuer=CN = Test Root, O = Velquor\nserial=0ABC\n");
    const std::string text = X509(rootPath, "-text");
    EXPECT_NE(text.find("Signature Algorithm: " + std::string(c.signatureText)), std::string::npos);
    EXPECT_NE(text.find("Version: 3 (0x2)"), std::string::npos);
    EXPECT_NE(text.find("CA:TRUE"), std::string::npos);

    // A P-256 leaf under this root, with a subjectAltName and no CA flag.
    AsymmetricKey leafKey;
    ASSERT_EQ(CertificateFormats::GenerateKey("ECDSA_P256", 0, leafKey), 0);
    DerBuffer altNames;
    ASSERT_EQ(X509Codec::EncodeSubjectAltNames("dns:leaf.example.test", altNames), 0);
    LazyPointerArray<CertificateExtension> leafExtensions;
    // EncodeSubjectAltNames yields one encoded extension, which is decoded into the object form
    // that CreateCertificate takes in its list.
    ASSERT_EQ(X509Codec::DecodeExtension(altNames, *leafExtensions.AppendNew()), 0);
    Certificate leaf;
    // The issuer text has to name the root's subject, or openssl could not chain the leaf to it.
    // Starting at day -1 puts notBefore in the past when openssl checks it.
    ASSERT_EQ(X509Codec::CreateCertificate(leafKey, "CN=leaf.example.test", "0102030405", -1, 30,
                                           "CN=Test Root, O=Velquor", &rootKey, &leafExtensions, c.hash, leaf),
              0);
    // The signature algorithm follows the issuer's key, not the leaf's: under the RSA root of the
    // first row, this P-256 leaf carries 1.2.840.113549.1.1.11.
    EXPECT_STREQ(leaf.signatureAlgorithm.algorithm.CStr(), c.oid);
    const std::string leafPath = Put("leaf.pem", leaf);
    EXPECT_TRUE(Verifies(rootPath, leafPath, level));
    EXPECT_NE(X509(leafPath, "-ext subjectAltName").find("DNS:leaf.example.test"), std::string::npos);
    EXPECT_EQ(X509(leafPath, "-issuer -serial"), "issuer=CN = Test Root, O = Velquor\nserial=0102030405\n");
    // The certificate reads back with the subject's key.
    Certificate read;
    ASSERT_EQ(X509Codec::DecodeCertificate(leaf.encoded.Data(), leaf.encoded.Length(), read), 0);
    AsymmetricKey publicLeaf;
    ASSERT_EQ(leafKey.CopyPublicTo(publicLeaf), 0);
    // leafKey includes the private half, which a certificate does not carry, so the comparison
    // uses a public copy.
    EXPECT_TRUE(read.tbs.subjectPublicKeyInfo.key.Equals(publicLeaf));
  }
}

// notBefore is now and notAfter exactly validToDays later, in UTC.
TEST(CertificateValidity, DaysFromNow) {
  AsymmetricKey key;
  ASSERT_EQ(CertificateFormats::GenerateKey("Ed25519", 0, key), 0);
  // Splits YYYYMMDDHHMMSS by field width. tm counts years from 1900 and months from 0, so 2026
  // becomes 126 and January 0. timegm reads the fields as UTC; mktime would shift them by the
  // local time zone.
  auto seconds = [](const ByteString& text) {
    std::tm fields{};
    EXPECT_EQ(text.Length(), 14);
    std::sscanf(text.CStr(), "%4d%2d%2d%2d%2d%2d", &fields.tm_year, &fields.tm_mon, &fields.tm_mday, &fields.tm_hour,
                &fields.tm_min, &fields.tm_sec);
    fields.tm_year -= 1900;
    fields.tm_mon -= 1;
    return static_cast<long long>(timegm(&fields));
  };
  for (int from : {0, -3}) {
    Certificate certificate;
    const long long now = static_cast<long long>(std::time(nullptr));
    ASSERT_EQ(X509Codec::CreateCertificate(key, "CN=t", "01", from, 365, nullptr, nullptr, nullptr, "", certificate),
              0);
    const long long notBefore = seconds(certificate.tbs.notBefore);
    // Two seconds of slack cover the clock moving on between the reading of now and the creation.
    EXPECT_LE(std::llabs(notBefore - (now + from * 86400LL)), 2);
    // Both offsets count from now, not from each other: with from = -3 the span is 365 + 3 = 368
    // days.
    EXPECT_EQ(seconds(certificate.tbs.notAfter) - notBefore, (365 - from) * 86400LL);
    EXPECT_EQ(certificate.tbs.extensions.Count(), 0);
  }
}

TEST(CertificateCreationRefusals, SigningKeyRequired) {
  AsymmetricKey key;
  ASSERT_EQ(CertificateFormats::GenerateKey("ECDSA_P256", 0, key), 0);
  Certificate certificate;
  // Naming a separate issuer without giving its key is refused, even though the subject's key
  // could sign.
  EXPECT_EQ(X509Codec::CreateCertificate(key, "CN=a", "01", 0, 1, "CN=issuer", nullptr, nullptr, "", certificate),
            272);
  // A public key signs nothing.
  AsymmetricKey publicOnly;
  ASSERT_EQ(key.CopyPublicTo(publicOnly), 0);
  EXPECT_NE(X509Codec::CreateCertificate(publicOnly, "CN=a", "01", 0, 1, "", nullptr, nullptr, "", certificate), 0);
  // A key holder with no key has no signature algorithm.
  AsymmetricKey none;
  EXPECT_NE(X509Codec::CreateCertificate(key, "CN=a", "01", 0, 1, "CN=b", &none, nullptr, "", certificate), 0);
  // A validity that ends before it begins, and serial numbers that no
  // certificate may carry (RFC 5280, 4.1.2.2: at most 20 octets).
  EXPECT_EQ(X509Codec::CreateCertificate(key, "CN=a", "01", 8500, 10, "", nullptr, nullptr, "", certificate), -1);
  // Equal offsets would give a validity of zero length, so the end must lie strictly after the
  // start.
  EXPECT_EQ(X509Codec::CreateCertificate(key, "CN=a", "01", 1, 1, "", nullptr, nullptr, "", certificate), -1);
  struct Serial {
    const char* hex;
    bool usable;
  };
  // 7f..ff fills 20 octets, and the spare 00 in front of it does not count. 80..00 also has 20,
  // but its set top bit needs a 00 octet in DER, making 21. The 41-digit value needs 21 octets as
  // well.
  for (const Serial& s : {Serial{"0", true}, Serial{"7fffffffffffffffffffffffffffffffffffffff", true},
                          Serial{"007fffffffffffffffffffffffffffffffffffffff", true},
                          Serial{"8000000000000000000000000000000000000000", false},
                          Serial{"10000000000000000000000000000000000000000", false}, Serial{"", false},
                          Serial{"0x12", false}}) {
    EXPECT_EQ(X509Codec::IsUsableSerialNumber(s.hex), s.usable) << s.hex;
  }
}

TEST(RandomBytes, FreshBytesOfTheCount) {
  ByteString first;
  ByteString second;
  ASSERT_EQ(CertificateFormats::RandomBytes(16, first), 0);
  ASSERT_EQ(CertificateFormats::RandomBytes(16, second), 0);
  EXPECT_EQ(first.Length(), 16);
  // Two independent 16-byte draws agree with a chance of 2^-128, so equality here would mean a
  // repeating generator.
  EXPECT_FALSE(first.Equals(second));
  // A negative count succeeds and empties the holder, which still had 16 bytes from the first
  // call.
  ASSERT_EQ(CertificateFormats::RandomBytes(-1, first), 0);
  EXPECT_TRUE(first.IsEmpty());
}

}  // namespace
}  // namespace velquor
