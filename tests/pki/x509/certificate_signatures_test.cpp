// Signatures over certificates: every openssl-made certificate verifies with
// its issuer's key and fails on a changed byte; certificates this library
// signs (RSA, DSA, ECDSA, Ed25519) are verified by openssl.

#include <gtest/gtest.h>

#include "crypto/provider/crypto_provider.h"
#include "foundation/der/der_element.h"
#include "pki/formats/certificate_formats.h"
#include "pki/certificate_test_support.h"

namespace velquor {
namespace {

using pki_test::Bytes;
using pki_test::CertificateFixture;

// Checks certificate signatures in both directions: DER fixtures from openssl are decoded and
// verified with the issuer's public key, and certificates built and signed here go to the openssl
// command line. Parsed runs the DER through Certificate::Parse and keeps the return code next to
// the object, so rc tells whether the fields can be used. Verify then passes the issuer's key and
// the subject's algorithm to CertificateFormats::VerifySignature. The codes expected are 0 for a
// signature that holds, -1 for one that does not, 9998 for an unknown algorithm and 446 for an
// outer identifier that does not decode.
struct Parsed {
  Certificate certificate;
  int rc = 0;
  explicit Parsed(const std::string& der) {
    certificate.encoded.Assign(der.data(), static_cast<int>(der.size()));
    rc = certificate.Parse();
  }
};

// The key comes from the issuer and the algorithm from the subject's outer signatureAlgorithm.
// Signature and TBS bytes are separate arguments so that a test can alter one and leave the other
// as issued.
int Verify(Certificate& issuer, Certificate& subject, const ByteString& signature, const ByteString& tbs) {
  return CertificateFormats::VerifySignature(issuer.tbs.subjectPublicKeyInfo.key, signature, tbs,
                                             subject.signatureAlgorithm);
}

TEST(CertificateSignaturesTest, OpensslCertificatesVerify) {
  struct Case {
    const char* name;
    const char* issuer;
  };
  // All rows but the last two name the same fixture twice: those are self-signed and verify with
  // their own key. leaf and v1 need the key of ca.
  const Case cases[] = {{"rsa_sha256", "rsa_sha256"}, {"rsa_sha1", "rsa_sha1"}, {"rsa_pss", "rsa_pss"},
                        {"rsapss_key", "rsapss_key"}, {"dsa_sha256", "dsa_sha256"}, {"dsa_sha1", "dsa_sha1"},
                        {"p256", "p256"},             {"p384", "p384"},           {"ed25519", "ed25519"},
                        {"ed448", "ed448"},           {"leaf", "ca"},             {"v1", "ca"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed subject(CertificateFixture(c.name));
    Parsed issuer(CertificateFixture(c.issuer));
    ASSERT_EQ(subject.rc, 0);
    ASSERT_EQ(issuer.rc, 0);
    Certificate& s = subject.certificate;
    EXPECT_EQ(Verify(issuer.certificate, s, s.signatureValue, s.tbsEncoding), 0);
    // The change goes into a copy because the signature check further down needs the TBS bytes as
    // issued.
    ByteString tbs;
    tbs.CopyFrom(s.tbsEncoding);
    // XOR with 1 changes the byte whatever its value (0x00 becomes 0x01, 0xFF becomes 0xFE), which
    // writing a constant would not guarantee.
    tbs.MutableData()[tbs.Length() - 1] ^= 1;
    EXPECT_EQ(Verify(issuer.certificate, s, s.signatureValue, tbs), -1);
    ByteString signature;
    signature.CopyFrom(s.signatureValue);
    // In a DER-coded DSA or ECDSA signature the last byte belongs to s, so the structure still
    // decodes and the refusal comes from the signature arithmetic.
    signature.MutableData()[signature.Length() - 1] ^= 1;
    EXPECT_EQ(Verify(issuer.certificate, s, signature, s.tbsEncoding), -1);
  }
}

TEST(CertificateSignaturesTest, AlgorithmChoosesTheHash) {
  // The DSA certificate signed with dsa-with-SHA256 does not verify as SHA-1.
  Parsed dsa(CertificateFixture("dsa_sha256"));
  Certificate& d = dsa.certificate;
  AlgorithmIdentifier sha1;
  sha1.algorithm.Assign("1.2.840.10040.4.3");
  // VerifySignature is called directly because Verify takes the algorithm from the subject, and
  // here the identifier is the one input that differs.
  EXPECT_EQ(CertificateFormats::VerifySignature(d.tbs.subjectPublicKeyInfo.key, d.signatureValue, d.tbsEncoding, sha1),
            -1);

  // The same ECDSA signature as fixed-width r || s is refused: a
  // certificate carries the DER form only. So are other encodings of it.
  Parsed ec(CertificateFixture("p384"));
  Certificate& e = ec.certificate;
  DerElement sequence;
  sequence.Assign(e.signatureValue.Data(), e.signatureValue.Length());
  // The signature is a SEQUENCE of the INTEGERs r and s; they are reachable as children only after
  // the split.
  ASSERT_EQ(sequence.SplitChildren(0, nullptr), 0);
  ByteString raw;
  for (const DerElement* integer = sequence.FirstChild(); integer != nullptr; integer = integer->NextSibling()) {
    ByteString magnitude, padded;
    integer->GetUnsignedInteger(0, magnitude);
    // A DER INTEGER gains a zero byte when its top bit is set and otherwise drops leading zeros,
    // so r and s vary in length. Padding each magnitude to 48 bytes, the P-384 width, makes raw 96
    // bytes long.
    EcKey::PadLeft(magnitude.Bytes(), magnitude.Length(), 48, padded);
    raw.AppendString(padded);
  }
  // The signature as issued must pass first; otherwise the refusals below would say nothing about
  // the encoding.
  EXPECT_EQ(Verify(e, e, e.signatureValue, e.tbsEncoding), 0);
  EXPECT_EQ(Verify(e, e, raw, e.tbsEncoding), -1);
  const std::string der = Bytes(e.signatureValue);
  // Below 0x80 the length is a single byte at offset 1, which the next line relies on. Two
  // INTEGERs of at most 51 bytes each, header included, give at most 104 bytes.
  ASSERT_LT(der.size(), 0x80u);
  // Puts 81 between the tag and the length: 30 66 ... becomes 30 81 66 .... BER allows this for
  // the same value, but DER demands the shortest length form.
  const std::string longForm = "\x30\x81" + der.substr(1);
  // The count constructor is needed: appending the literal "\0" would add nothing, since it reads
  // as an empty C string.
  const std::string trailing = der + std::string(1, '\0');
  for (const std::string& other : {longForm, trailing}) {
    EXPECT_EQ(Verify(e, e, pki_test::Buffer(other), e.tbsEncoding), -1);
  }

  // A signature algorithm outside the table ends before any key is used.
  Parsed rsa(CertificateFixture("rsa_sha256"));
  Certificate& r = rsa.certificate;
  AlgorithmIdentifier unknown;
  unknown.algorithm.Assign("1.2.840.113549.1.1.15");
  // 9998 keeps an algorithm that cannot be checked apart from -1, a check that failed. The call
  // with the EC key gives the same code, so the key type plays no part.
  EXPECT_EQ(
      CertificateFormats::VerifySignature(r.tbs.subjectPublicKeyInfo.key, r.signatureValue, r.tbsEncoding, unknown),
      9998);
  EXPECT_EQ(CertificateFormats::VerifySignature(e.tbs.subjectPublicKeyInfo.key, e.signatureValue, e.tbsEncoding, unknown),
            9998);
  AsymmetricKey none;
  // With a known algorithm but an empty key holder the result is -1, the same code as for a wrong
  // signature.
  EXPECT_EQ(CertificateFormats::VerifySignature(none, r.signatureValue, r.tbsEncoding, r.signatureAlgorithm), -1);
}

// The RSASSA-PSS parameters decide the check: the fixture (SHA-384, MGF1
// SHA-384, salt 48) fails with another MGF1 hash, another salt length or a
// mask generator other than MGF1.
TEST(CertificateSignaturesTest, PssParametersAreUsed) {
  // The first row restates the fixture's own parameters, which shows that rewriting them does no
  // harm by itself. Each later row differs from it in one field.
  const struct {
    const char* name;
    const char* maskGenerator;
    const char* maskHash;
    int saltLength;
    int expected;
  } cases[] = {
      {"as signed", kMgf1Oid, "2.16.840.1.101.3.4.2.2", 48, 0},
      {"MGF1 with SHA-256", kMgf1Oid, "2.16.840.1.101.3.4.2.1", 48, -1},
      {"MGF1 hash left at its default, SHA-1", kMgf1Oid, "", 48, -1},
      {"salt 32", kMgf1Oid, "2.16.840.1.101.3.4.2.2", 32, -1},
      {"another mask generator", "1.2.840.113549.1.1.9", "2.16.840.1.101.3.4.2.2", 48, -1},
  };
  Parsed pss(CertificateFixture("rsa_pss"));
  ASSERT_EQ(pss.rc, 0);
  Certificate& c = pss.certificate;
  // The loop writes through the copied pssParameters pointer, so the test has to stop here if
  // there are none.
  ASSERT_NE(c.signatureAlgorithm.pssParameters, nullptr);
  for (const auto& row : cases) {
    AlgorithmIdentifier algorithm;
    // The copy brings along the message hash and key-independent fields of the fixture; the three
    // fields under test are written in every row, so no row depends on the one before.
    ASSERT_EQ(algorithm.CopyFrom(c.signatureAlgorithm), 0);
    algorithm.pssParameters->maskGenAlgorithm.Assign(row.maskGenerator);
    algorithm.pssParameters->maskGenHashAlgorithm.algorithm.Assign(row.maskHash);
    algorithm.pssParameters->saltLength = row.saltLength;
    EXPECT_EQ(CertificateFormats::VerifySignature(c.tbs.subjectPublicKeyInfo.key, c.signatureValue, c.tbsEncoding,
                                                  algorithm),
              row.expected)
        << row.name;
  }
}

TEST(CertificateSignaturesTest, DigestAndSigningErrors) {
  ByteString digest;
  EXPECT_EQ(CertificateFormats::ComputeDigest("abc", 3, "sha256", digest), 0);
  // printf is used because echo would add a newline and so change the digest.
  EXPECT_EQ(Bytes(digest), pki_test::Run("printf abc | openssl dgst -sha256 -binary"));
  // This is the OID of a signature algorithm (SHA-256 with RSA), not a hash name, so no digest is
  // computed.
  EXPECT_EQ(CertificateFormats::ComputeDigest("abc", 3, "1.2.840.113549.1.1.11", digest), 9998);
  // A key holder without a key signs nothing and says so.
  AsymmetricKey none;
  // The preset text shows that a failed SignData leaves its output untouched.
  ByteString out("kept");
  EXPECT_EQ(X509Codec::SignData("abc", 3, "SHA256", none, out), -1);
  EXPECT_EQ(Bytes(out), "kept");
}

// Builds a self-signed certificate from fields with a new key, signs it and
// writes it: openssl must accept its signature, and so must the verifier.
void SignAndCheck(AsymmetricKey& key, const char* signatureOid, const char* hashName) {
  Certificate certificate;
  TbsCertificate& tbs = certificate.tbs;
  // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
  tbs.version = 2;
  tbs.serialNumberHex.Assign("0102a3");
  // The signed part carries its own algorithm identifier, so it must be set before the TBS is
  // encoded. The outer one, set after signing, must match it.
  tbs.signature.algorithm.Assign(signatureOid);
  tbs.issuer.Assign("CN=Velquor Signed, O=Velquor");
  // Subject equals issuer, so openssl finds the certificate to be its own issuer when it is also
  // the CA file.
  tbs.subject.Assign("CN=Velquor Signed, O=Velquor");
  tbs.notBefore.Assign("20240101000000");
  // X.509 uses UTCTime up to 2049 and GeneralizedTime from 2050, so these two dates call for both
  // forms.
  tbs.notAfter.Assign("20540101000000");
  ASSERT_EQ(key.CopyPublicTo(tbs.subjectPublicKeyInfo.key), 0);
  DerBuffer san;
  ASSERT_EQ(X509Codec::EncodeSubjectAltNames("dns:signed.example.com, ip:127.0.0.1", san), 0);
  // EncodeSubjectAltNames writes a complete extension, OID included, which is why it can be
  // decoded straight into a new entry. EncodeKeyUsage below writes the value alone, so OID and
  // critical flag are set by hand.
  ASSERT_EQ(X509Codec::DecodeExtension(san, *tbs.extensions.AppendNew()), 0);
  CertificateExtension* usage = tbs.extensions.AppendNew();
  usage->oid.Assign("2.5.29.15");
  usage->critical = 1;
  DerBuffer usageValue;
  int32_t usageFlags = 0;
  ASSERT_EQ(X509Codec::KeyUsageFromNames("digital signature, certificate signing", usageFlags), 0);
  ASSERT_EQ(X509Codec::EncodeKeyUsage(usageFlags, usageValue), 0);
  usage->value.CopyFrom(usageValue);

  DerBuffer tbsDer;
  ASSERT_EQ(X509Codec::EncodeTbsCertificate(&tbs, tbsDer), 0);
  // The signature covers exactly these bytes. A change to a tbs field after this point would make
  // EncodeCertificate write a TBS that the signature does not match.
  ASSERT_EQ(X509Codec::SignData(tbsDer.Data(), tbsDer.Length(), hashName, key, certificate.signatureValue), 0);
  certificate.signatureAlgorithm.algorithm.Assign(signatureOid);
  DerBuffer der;
  ASSERT_EQ(X509Codec::EncodeCertificate(certificate, der), 0);

  // By default openssl does not check the signature of a self-signed trusted certificate;
  // -check_ss_sig makes it do so, and without it ": OK" would prove nothing about the signature.
  // The rm follows a semicolon so that it runs even when a step fails.
  const std::string text = pki_test::OpensslOnBytes(
      "openssl x509 -inform DER -in {} -out {}.pem && openssl verify -check_ss_sig -CAfile {}.pem {}.pem && "
      "openssl x509 -in {}.pem -noout -text; rm -f {}.pem", Bytes(der));
  EXPECT_NE(text.find(": OK"), std::string::npos) << text;
  EXPECT_NE(text.find("DNS:signed.example.com, IP Address:127.0.0.1"), std::string::npos) << text;
  EXPECT_NE(text.find("Digital Signature, Certificate Sign"), std::string::npos) << text;

  Parsed back(Bytes(der));
  ASSERT_EQ(back.rc, 0);
  Certificate& b = back.certificate;
  // EncodeCertificate encodes the fields anew, so this confirms that it wrote the same bytes that
  // were signed.
  EXPECT_EQ(Bytes(b.tbsEncoding), Bytes(tbsDer));
  EXPECT_EQ(Verify(b, b, b.signatureValue, b.tbsEncoding), 0);
}

// The outer signatureAlgorithm of openssl's certificates (an RSA leaf of the
// test CA, whose identifier holds a NULL, and a self-signed P-256 one,
// whose holds nothing) set to other forms: its parameters are NULL or
// absent, or the certificate does not read, and it is the identifier the
// issuer signed, or the signature does not verify. openssl verify refuses
// every changed form as well: it reads a parameters element of another type
// (an empty BIT STRING aside), then refuses an identifier other than the
// signed one.
TEST(CertificateSignaturesTest, OuterSignatureAlgorithmIsTheSignedOne) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl is not installed";
  // Appends the OID and the raw parameter bytes, then wraps both in a SEQUENCE. The parameters are
  // not checked, so malformed ones can be built; an empty string leaves them out.
  const auto Identifier = [](const char* oid, const std::string& parameters) {
    DerBuffer d;
    d.AppendOid(oid);
    d.AppendBytes(parameters.data(), static_cast<int>(parameters.size()));
    d.WrapContentsAnyLength(0x30);
    return Bytes(d);
  };
  const char* rsaSha256 = "1.2.840.113549.1.1.11";
  const char* ecdsaSha256 = "1.2.840.10045.4.3.2";
  // decoded is the code DecodeCertificate must return; verifies counts only where that is 0. The
  // byte strings carry explicit lengths because they contain zero bytes, at which a plain literal
  // would end.
  const struct {
    const char* name;
    const char* certificate;
    const char* issuer;
    std::string identifier;
    int decoded;
    bool verifies;
  } cases[] = {
      {"RSA as issued", "leaf", "ca", Identifier(rsaSha256, std::string("\x05\x00", 2)), 0, true},
      {"RSA, an empty BIT STRING for the NULL", "leaf", "ca", Identifier(rsaSha256, std::string("\x03\x00", 2)), 446,
       false},
      {"RSA, an empty OCTET STRING for the NULL", "leaf", "ca", Identifier(rsaSha256, std::string("\x04\x00", 2)),
       446, false},
      {"RSA, a context tag for the NULL", "leaf", "ca", Identifier(rsaSha256, std::string("\x85\x00", 2)), 446, false},
      {"RSA, an INTEGER for the NULL", "leaf", "ca", Identifier(rsaSha256, std::string("\x02\x01\x00", 3)), 446,
       false},
      {"RSA, a NULL with contents", "leaf", "ca", Identifier(rsaSha256, std::string("\x05\x01\x00", 3)), 446, false},
      {"RSA, two NULLs", "leaf", "ca", Identifier(rsaSha256, std::string("\x05\x00\x05\x00", 4)), 446, false},
      {"RSA, the NULL left out", "leaf", "ca", Identifier(rsaSha256, ""), 0, false},
      {"RSA, another hash", "leaf", "ca", Identifier("1.2.840.113549.1.1.12", std::string("\x05\x00", 2)), 0, false},
      {"ECDSA as issued", "p256", "p256", Identifier(ecdsaSha256, ""), 0, true},
      {"ECDSA, a NULL added", "p256", "p256", Identifier(ecdsaSha256, std::string("\x05\x00", 2)), 0, false},
      {"ECDSA, an empty BIT STRING added", "p256", "p256", Identifier(ecdsaSha256, std::string("\x03\x00", 2)), 446,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Path {1} is the second child of the certificate, after the TBS and before the signature
    // value. Both of those keep their issued bytes.
    const std::string edited = pki_test::ReplaceElementAt(CertificateFixture(c.certificate), {1}, c.identifier);
    Certificate certificate;
    ASSERT_EQ(X509Codec::DecodeCertificate(edited.data(), static_cast<int>(edited.size()), certificate), c.decoded);
    Parsed issuer(CertificateFixture(c.issuer));
    ASSERT_EQ(issuer.rc, 0);
    if (c.decoded == 0) {
      // Where only a NULL is dropped or added, OID and hash stay the same and the signature would
      // still compute. The refusal then comes from comparing the outer identifier with the signed
      // one.
      EXPECT_EQ(CertificateFormats::VerifyIssuedBy(certificate, issuer.certificate) == 0, c.verifies);
    }
    const std::string issuerPem =
        pki_test::OpensslOnBytes("openssl x509 -inform DER -in {}", CertificateFixture(c.issuer));
    // -no_check_time keeps the fixtures' dates out of the verdict, and -partial_chain accepts the
    // given issuer as the trust anchor. If openssl cannot read the edited certificate, verify
    // never runs and the output lacks ": OK".
    const std::string verdict = pki_test::OpensslOnBytes(
        "openssl x509 -inform DER -in {} -out {}.pem 2>/dev/null && printf '%s' '" + issuerPem +
            "' > {}.ca && openssl verify -no_check_time -partial_chain -CAfile {}.ca {}.pem 2>/dev/null; "
            "rm -f {}.pem {}.ca",
        edited);
    EXPECT_EQ(verdict.find(": OK") != std::string::npos, c.decoded == 0 && c.verifies) << verdict;
  }
}

TEST(CertificateSignaturesTest, SignedCertificatesVerifyInOpenssl) {
  {
    SCOPED_TRACE("RSA");
    AsymmetricKey key;
    key.type = AsymmetricKey::kRsa;
    ASSERT_EQ(CryptoProvider::GenerateRsaKey(2048, key.rsa, nullptr), 0);
    SignAndCheck(key, "1.2.840.113549.1.1.11", "SHA256");
  }
  {
    SCOPED_TRACE("DSA");
    AsymmetricKey key;
    key.type = AsymmetricKey::kDsa;
    ASSERT_EQ(CryptoProvider::GenerateDsaKey(2048, key.dsa, nullptr), 0);
    SignAndCheck(key, "2.16.840.1.101.3.4.3.2", "SHA256");
  }
  // openssl takes the hash from the signature OID, so for the ECDSA rows oid and hash must name
  // the same one.
  struct Curve {
    const char* name;
    int index;
    const char* oid;
    const char* hash;
  };
  // Ed25519 and Ed448 fix their hash inside the algorithm. The meaningless name and the null
  // pointer show that SignData does not depend on the argument for these keys.
  for (const Curve& c : {Curve{"P-256", 0, "1.2.840.10045.4.3.2", "SHA256"},
                         Curve{"P-384", 1, "1.2.840.10045.4.3.3", "SHA384"},
                         Curve{"Ed25519", EcKey::kEd25519, "1.3.101.112", "ignored"},
                         Curve{"Ed448", EcKey::kEd448, "1.3.101.113", nullptr}}) {
    SCOPED_TRACE(c.name);
    AsymmetricKey key;
    const bool edwards = c.index == EcKey::kEd25519 || c.index == EcKey::kEd448;
    key.type = edwards ? AsymmetricKey::kEdwards : AsymmetricKey::kEc;
    // The key is generated into the member that matches key.type; the two choices must agree or
    // signing would look at an empty member.
    ASSERT_EQ(CryptoProvider::GenerateEcKey(c.index, edwards ? key.edwards : key.ec, 2, nullptr), 0);
    SignAndCheck(key, c.oid, c.hash);
  }
}

}  // namespace
}  // namespace velquor
