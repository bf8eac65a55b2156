// The certificate DER codec against openssl: every certificate of the
// fixtures, the cryptography-vectors corpus and the ca-certificates bundle
// decodes, re-encodes byte-identically and shows the fields and thumbprints
// that `openssl x509` prints; the SubjectPublicKeyInfo writer reproduces the
// keys openssl wrote; truncated and malformed input fails cleanly.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <sstream>

#include "foundation/der/der_element.h"
#include "pki/certificate_test_support.h"

namespace velquor {
namespace {

using pki_test::AllCertificates;
using pki_test::Bytes;
using pki_test::CertificateFixture;
using pki_test::Decode;
using pki_test::NamedDer;

// openssl's "Jan  1 00:00:00 2024 GMT" as yyyyMMddHHmmss; "" for the text
// openssl prints for a time it cannot read.
std::string CompactDate(const std::string& text) {
  if (text.find("Bad time") != std::string::npos) return "";
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Stream extraction skips runs of spaces, so the double space openssl prints before a one-digit
  // day does no harm.
  std::istringstream in(text);
  std::string month, time;
  int day = 0, year = 0;
  in >> month >> day >> time >> year;
  int m = 0;
  while (m < 12 && month != kMonths[m]) ++m;
  char out[32];
  // Positions 2 and 5 of the time are its colons and are left out. "Jan  1 00:00:00 2024 GMT" has
  // m = 0 and gives 20240101000000.
  std::snprintf(out, sizeof out, "%04d%02d%02d%c%c%c%c%c%c", year, m + 1, day, time[0], time[1], time[3], time[4],
                time[6], time[7]);
  return out;
}

std::string Lower(std::string s) {
  // tolower is undefined for negative values other than EOF, and a plain char may be negative,
  // hence the cast to unsigned char first.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// What openssl prints for each certificate: "serial", "notBefore" and
// "notAfter", the "sha256" fingerprint of `openssl x509`, and the "sha1" and
// "md5" digests of the DER file from `openssl dgst` (what -fingerprint
// hashes), all as our hex.
std::map<std::string, std::map<std::string, std::string>> OpensslFields(const std::vector<NamedDer>& certificates) {
  // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
  // pointer to a literal.
  char dir[] = "/tmp/vqcert_XXXXXX";
  if (mkdtemp(dir) == nullptr) return {};
  for (std::size_t i = 0; i < certificates.size(); ++i) {
    // Files are named by their index, so an output line can be traced back to its certificate
    // whatever the order in which the lines arrive.
    FILE* f = std::fopen((std::string(dir) + "/" + std::to_string(i)).c_str(), "wb");
    std::fwrite(certificates[i].second.data(), 1, certificates[i].second.size(), f);
    std::fclose(f);
  }
  // Both commands print lines of the form "#index|key=value|...". The first runs up to four
  // openssl processes at once, so its lines come in no fixed order. The second digests all files
  // in one call per algorithm, and sed rewrites "digest *file" into the same form, for example
  // "#3|sha1=...|".
  const std::string script =
      std::string("cd ") + dir +
      " && ls | xargs -P 4 -I{} sh -c 'echo \"#{}|$(openssl x509 -inform DER -in {} -noout -serial -startdate "
      "-enddate -fingerprint -sha256 | tr \"\\n\" \"|\")\"'"
      " && for d in sha1 md5; do openssl dgst -$d -r * | sed \"s/^\\([0-9a-f]*\\) \\*\\(.*\\)/#\\2|$d=\\1|/\"; done";
  std::istringstream lines(pki_test::Run(script));
  // The output is already held in lines, so the directory can go before parsing starts.
  pki_test::Run(std::string("rm -rf ") + dir);
  std::map<std::string, std::map<std::string, std::string>> fields;
  std::string line;
  while (std::getline(lines, line)) {
    // Drops the leading '#', leaving the index up to the first bar.
    std::istringstream parts(line.substr(1));
    std::string index, part;
    std::getline(parts, index, '|');
    // A certificate's fields arrive on three lines, one from x509 and one per digest. Taking the
    // entry by reference through operator[] merges them under the same name.
    auto& entry = fields[certificates.at(std::stoul(index)).first];
    while (std::getline(parts, part, '|')) {
      const std::size_t eq = part.find('=');
      std::string key = part.substr(0, eq), value = part.substr(eq + 1);
      // A part such as "sha256 Fingerprint=AB:CD" becomes key "sha256" with value "abcd". Cutting
      // at the space and lowering the case gives the same key if openssl prints the algorithm in
      // capitals.
      if (key.find("Fingerprint") != std::string::npos) {
        key = Lower(key.substr(0, key.find(' ')));
        value.erase(std::remove(value.begin(), value.end(), ':'), value.end());
        value = Lower(value);
      } else if (key == "notBefore" || key == "notAfter") {
        value = CompactDate(value);
      } else if (key == "serial") {
        value = Lower(value);
      }
      entry[key] = value;
    }
  }
  return fields;
}

TEST(CertificateCodecTest, EveryCertificateRoundTripsAndMatchesOpenssl) {
  const std::vector<NamedDer> certificates = AllCertificates();
  // Guards against missing corpus files, with which the loop below would pass after checking
  // little or nothing.
  ASSERT_GT(certificates.size(), 600u);
  const auto expected = OpensslFields(certificates);
  // The map is keyed by name, so two certificates with the same name would fall into one entry and
  // make the sizes differ, as would a certificate without output.
  ASSERT_EQ(expected.size(), certificates.size());
  for (const auto& [name, der] : certificates) {
    SCOPED_TRACE(name);
    const auto& fields = expected.at(name);
    Certificate certificate;
    // A validity time that openssl calls "Bad time value" (badasn1time.pem:
    // a UTCTime of two characters too many) is refused.
    if (fields.at("notBefore").empty() || fields.at("notAfter").empty()) {
      // An empty date is what CompactDate returns for openssl's bad time text. Such a certificate
      // has no fields to compare, so the loop moves on after checking the refusal.
      EXPECT_EQ(Decode(der, certificate), 446);
      continue;
    }
    ASSERT_EQ(Decode(der, certificate), 0);
    DerBuffer written;
    ASSERT_EQ(X509Codec::EncodeCertificate(certificate, written), 0);
    EXPECT_EQ(Bytes(written), der);

    // openssl prints the magnitude; a negative serial and zero have no such form.
    if (fields.at("serial")[0] != '-' && fields.at("serial") != "00") {
      EXPECT_EQ(Bytes(certificate.tbs.serialNumberHex), fields.at("serial"));
    }
    EXPECT_EQ(Bytes(certificate.tbs.notBefore), fields.at("notBefore"));
    EXPECT_EQ(Bytes(certificate.tbs.notAfter), fields.at("notAfter"));
    // The three spellings of the algorithm names differ in case on purpose: the lookup ignores
    // case, and the result is lowercase hex like the expected values.
    EXPECT_STREQ(certificate.GetThumbprint("SHA256"), fields.at("sha256").c_str());
    EXPECT_STREQ(certificate.GetThumbprint("sha1"), fields.at("sha1").c_str());
    EXPECT_STREQ(certificate.GetThumbprint("Md5"), fields.at("md5").c_str());

    // Parse reads the same TBS part from encoded alone.
    Certificate parsed;
    ASSERT_EQ(parsed.encoded.CopyFrom(certificate.encoded), 0);
    ASSERT_EQ(parsed.Parse(), 0);
    EXPECT_EQ(Bytes(parsed.tbs.subject), Bytes(certificate.tbs.subject));
    EXPECT_EQ(parsed.tbs.extensions.Count(), certificate.tbs.extensions.Count());
  }
}

TEST(CertificateCodecTest, FixtureFieldsAndKeys) {
  struct Case {
    const char* name;
    int version;
    const char* keyName;
    int keyType;
    const char* subject;  // openssl -nameopt sep_comma_plus_space,sname,utf8 with "=" unspaced
  };
  // The version column holds the encoded number, which is one less than the usual name: 2 means
  // version 3 and 0 means version 1.
  const Case cases[] = {
      {"rsa_sha256", 2, "RSA", AsymmetricKey::kRsa, "C=US, O=Velquor Test, CN=RSA SHA-256"},
      {"rsapss_key", 0, "RSA", AsymmetricKey::kRsa, "CN=RSA-PSS key"},
      {"dsa_sha256", 0, "DSA", AsymmetricKey::kDsa, "CN=DSA SHA-256"},
      {"p256", 0, "IdEcPublicKey", AsymmetricKey::kEc, "CN=P-256"},
      {"p384", 0, "IdEcPublicKey", AsymmetricKey::kEc, "CN=P-384"},
      {"ed25519", 0, "EdDSA", AsymmetricKey::kEdwards, "CN=Ed25519"},
      {"ed448", 0, "EdDSA", AsymmetricKey::kEdwards, "CN=Ed448"},
      {"v1", 0, "IdEcPublicKey", AsymmetricKey::kEc, "O=Velquor Test, CN=leaf.example.com"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string der = CertificateFixture(c.name);
    Certificate certificate;
    ASSERT_EQ(Decode(der, certificate), 0);
    const TbsCertificate& tbs = certificate.tbs;
    EXPECT_EQ(tbs.version, c.version);
    EXPECT_STREQ(tbs.subjectPublicKeyInfo.KeyAlgorithmName(), c.keyName);
    EXPECT_EQ(tbs.subjectPublicKeyInfo.key.type, c.keyType);
    EXPECT_EQ(Bytes(tbs.subject), c.subject);
    const std::string subject = pki_test::OpensslOnBytes(
        "openssl x509 -inform DER -in {} -noout -subject -nameopt sep_comma_plus_space,sname,utf8", der);
    // The whole output line is compared, newline included, so extra output from openssl would also
    // fail the check.
    EXPECT_EQ("subject=" + Bytes(tbs.subject) + "\n", subject);

    // The SubjectPublicKeyInfo writer gives back openssl's bytes (an
    // RSASSA-PSS key is written as rsaEncryption).
    DerBuffer spki;
    ASSERT_EQ(X509Codec::EncodePublicKeyInfo(certificate.tbs.subjectPublicKeyInfo.key, spki), 0);
    if (std::string(c.name) != "rsapss_key") {
      EXPECT_EQ(Bytes(spki), Bytes(tbs.subjectPublicKeyInfoDer));
    }
  }
  // A version 1 certificate finds its fields one position earlier.
  Certificate v1;
  ASSERT_EQ(Decode(CertificateFixture("v1"), v1), 0);
  EXPECT_EQ(Bytes(v1.tbs.serialNumberHex), "01");
  EXPECT_EQ(v1.tbs.extensions.Count(), 0);
  EXPECT_EQ(Bytes(v1.tbs.issuer), "O=Velquor Test, CN=Test CA");
}

TEST(CertificateCodecTest, SerialSignatureAndAlgorithmFields) {
  Certificate leaf;
  ASSERT_EQ(Decode(CertificateFixture("leaf"), leaf), 0);
  // 02 03 00 C3 4F: the sign byte goes from serialNumberHex only.
  EXPECT_EQ(Bytes(leaf.tbs.serialNumberHex), "c34f");
  EXPECT_STREQ(leaf.GetSerialNumberHex(), "00c34f");
  EXPECT_EQ(Bytes(leaf.tbs.signature.algorithm), "1.2.840.113549.1.1.11");
  // The parameters are kept as a complete element, here the DER NULL 05 00. The explicit length is
  // needed because the literal contains a zero byte.
  EXPECT_EQ(Bytes(leaf.tbs.signature.parameters), std::string("\x05\x00", 2));
  EXPECT_EQ(Bytes(leaf.signatureAlgorithm.algorithm), "1.2.840.113549.1.1.11");
  // A 2048-bit RSA signature has 256 bytes. The BIT STRING's leading count of unused bits is
  // therefore not part of signatureValue, or the length would be 257.
  EXPECT_EQ(leaf.signatureValue.Length(), 256);

  // DecodeCertificate and Parse both read the RSASSA-PSS parameters of the
  // outer algorithm, which the signature check needs.
  Certificate pss;
  ASSERT_EQ(Decode(CertificateFixture("rsa_pss"), pss), 0);
  Certificate parsed;
  parsed.encoded.CopyFrom(pss.encoded);
  ASSERT_EQ(parsed.Parse(), 0);
  // Both ways of reading are checked, since a certificate filled through Parse must carry the same
  // parameters as one from DecodeCertificate.
  for (const Certificate* c : {&pss, &parsed}) {
    EXPECT_EQ(Bytes(c->signatureAlgorithm.algorithm), kRsaPssOid);
    ASSERT_NE(c->signatureAlgorithm.pssParameters, nullptr);
    // The salt is as long as the digest of the hash named below, SHA-384, which has 48 bytes.
    EXPECT_EQ(c->signatureAlgorithm.pssParameters->saltLength, 48);
    EXPECT_EQ(Bytes(c->signatureAlgorithm.pssParameters->hashAlgorithm.algorithm), "2.16.840.1.101.3.4.2.2");
  }
}

TEST(CertificateCodecTest, ExtensionsReadAndWriteBackUnchanged) {
  const std::string der = CertificateFixture("rsa_sha256");
  Certificate certificate;
  ASSERT_EQ(Decode(der, certificate), 0);
  // The second column is the critical flag as a digit character, turned into 0 or 1 by subtracting
  // '0' in the loop. The order is that of the certificate, since extensions are compared by
  // position.
  const char* expected[][2] = {{"2.5.29.17", "0"}, {"2.5.29.15", "1"}, {"2.5.29.37", "0"}, {"2.5.29.31", "0"},
                               {"1.3.6.1.5.5.7.1.1", "0"}, {"2.5.29.19", "1"}, {"2.5.29.14", "0"}};
  ASSERT_EQ(certificate.tbs.extensions.Count(), 7);
  // The TBS part is parsed a second time, apart from the codec, to get at the original bytes of
  // the individual extensions.
  DerElement tbs;
  tbs.Assign(certificate.tbsEncoding.Data(), certificate.tbsEncoding.Length());
  ASSERT_EQ(tbs.Parse(0), 0);
  // The extensions are the last child of the TBS part, so walking to the final sibling finds them
  // without counting the optional fields before them.
  const DerElement* list = tbs.FirstChild();
  while (list->NextSibling() != nullptr) list = list->NextSibling();
  // Two levels down: the [3] wrapper holds one SEQUENCE, whose first child is the first extension.
  const DerElement* item = list->FirstChild()->FirstChild();
  for (int i = 0; i < 7; ++i, item = item->NextSibling()) {
    const CertificateExtension& extension = *certificate.tbs.extensions.At(i);
    EXPECT_EQ(Bytes(extension.oid), expected[i][0]);
    EXPECT_EQ(extension.critical, expected[i][1][0] - '0');
    // value keeps the OCTET STRING header, tag 04 included. Code that wants the contents has to go
    // past that header first.
    EXPECT_EQ(extension.value[0], 0x04);
    DerBuffer written;
    ASSERT_EQ(X509Codec::EncodeExtension(extension, written), 0);
    EXPECT_EQ(Bytes(written), Bytes(*item));
  }
  // Copies carry every extension.
  Certificate* clone = certificate.Clone();
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->tbs.extensions.Count(), 7);
  EXPECT_EQ(Bytes(clone->tbs.extensions.At(1)->value), Bytes(certificate.tbs.extensions.At(1)->value));
  EXPECT_TRUE(clone->tbs.subjectPublicKeyInfo.key.Equals(certificate.tbs.subjectPublicKeyInfo.key));
  EXPECT_EQ(Bytes(clone->encoded), der);
  // Clone hands over a heap object, so the caller has to release it.
  DeleteOwned(clone);
}

// issuerUniqueID and subjectUniqueID are [1] and [2] IMPLICIT BIT STRING,
// primitive: the PKITS certificates that carry them keep every extension
// openssl lists, with its critical flag.
TEST(CertificateCodecTest, UniqueIdentifiersAreSkippedAndTrailingBytesDropped) {
  for (const char* file : {"PKITS_data_certs_UIDCACert.der", "PKITS_data_certs_ValidNameUIDsTest6EE.der"}) {
    SCOPED_TRACE(file);
    const std::string der = pki_test::ReadFixture(std::string("certs/corpus/") + file);
    Certificate certificate;
    ASSERT_EQ(Decode(der, certificate), 0);
    // openssl's "X509v3 <name>: critical" lines in order, as ours print.
    const std::string text = pki_test::OpensslOnBytes("openssl x509 -inform DER -in {} -noout -text", der);
    ASSERT_NE(text.find("X509v3 extensions:"), std::string::npos) << text;
    std::string listed;
    std::istringstream lines(text.substr(text.find("X509v3 extensions:")));
    for (std::string line; std::getline(lines, line);) {
      // rfind with position 0 tests for a prefix. Twelve spaces and "X509v3 " make 19 characters,
      // which substr removes. The extension contents are indented further and do not match, so
      // just the heading lines are collected.
      if (line.rfind("            X509v3 ", 0) == 0) listed += line.substr(19) + "\n";
    }
    static const std::map<std::string, std::string> kNames = {
        {"2.5.29.35", "Authority Key Identifier"}, {"2.5.29.14", "Subject Key Identifier"},
        {"2.5.29.15", "Key Usage"}, {"2.5.29.32", "Certificate Policies"}, {"2.5.29.19", "Basic Constraints"}};
    std::string ours;
    for (int i = 0; i < certificate.tbs.extensions.Count(); ++i) {
      const CertificateExtension& e = *certificate.tbs.extensions.At(i);
      // openssl leaves a space after the colon of a non-critical extension, so ours must end in ":
      // " as well. An OID that is not in the table appears in dotted form, which makes the
      // mismatch readable.
      ours += (kNames.count(Bytes(e.oid)) != 0 ? kNames.at(Bytes(e.oid)) : Bytes(e.oid)) +
              (e.critical != 0 ? ": critical\n" : ": \n");
    }
    EXPECT_EQ(ours, listed);
  }
  Certificate ca;
  ASSERT_EQ(Decode(pki_test::ReadFixture("certs/corpus/PKITS_data_certs_UIDCACert.der"), ca), 0);
  // Key usage bits count from the top of the byte: bit 5, certificate signing, is 0x04 and bit 6,
  // CRL signing, is 0x02, together 0x06.
  EXPECT_EQ(ca.GetKeyUsageFlags(), 0x06);  // Certificate Sign, CRL Sign
  ByteString constraints;
  ASSERT_EQ(ca.GetExtensionValue("2.5.29.19", constraints), 0);
  // Unlike the extension's value field, this result starts at the SEQUENCE inside the OCTET
  // STRING: 30 03 wraps the BOOLEAN 01 01 ff.
  EXPECT_EQ(Bytes(constraints), std::string("\x30\x03\x01\x01\xff", 5));  // CA:TRUE

  const std::string der = CertificateFixture("p256");
  Certificate trailing;
  // Six bytes follow the certificate: a well-formed NULL element, then text that is no DER. The
  // outer SEQUENCE's length decides where the certificate ends, so neither reaches encoded.
  ASSERT_EQ(Decode(der + std::string("\x05\x00junk", 6), trailing), 0);
  EXPECT_EQ(Bytes(trailing.encoded), der);
  DerBuffer written;
  ASSERT_EQ(X509Codec::EncodeCertificate(trailing, written), 0);
  EXPECT_EQ(Bytes(written), der);
}

// A TBS part is read to its end: an element after the extensions, a second
// element in their [3], an element of another tag where the unique
// identifiers or the extensions stand, or a unique identifier that is no
// BIT STRING, is refused instead of read as a certificate without them.
TEST(CertificateCodecTest, TbsPartIsReadToItsEnd) {
  const std::string der = CertificateFixture("rsa_sha256");
  const std::string tbs = pki_test::ElementAt(der, {0});
  std::string head;  // version to subjectPublicKeyInfo
  // Children 0 to 6 are version, serial number, signature algorithm, issuer, validity, subject and
  // key. The fixture has no unique identifiers, so child 7 is already the [3] with the extensions.
  for (int i = 0; i < 7; ++i) head += pki_test::ElementAt(tbs, {i});
  const std::string extensions = pki_test::ElementAt(tbs, {7});
  ASSERT_EQ(extensions[0], '\xa3');
  // Builds one element with the given tag around the contents. The length is written to fit, so
  // the table below can vary the structure without producing broken lengths.
  auto wrap = [](uint8_t tag, const std::string& contents) {
    DerBuffer out;
    out.AppendBytes(contents.data(), static_cast<int>(contents.size()));
    out.WrapContentsAnyLength(tag);
    return Bytes(out);
  };
  // The first content byte of a BIT STRING counts the unused bits of the last byte, 0 here; 12 34
  // are the bits themselves. The count may be at most 7, which the case starting with 08 breaks.
  const std::string uid = std::string("\x00\x12\x34", 3);
  const std::string list = pki_test::ElementAt(extensions, {0});
  // The extension count matters for accepted bodies alone; in the refused rows its 0 is a filler
  // that the loop does not check.
  struct Case {
    const char* name;
    std::string body;
    int rc;
    int extensions;
  } cases[] = {
      {"as made", head + extensions, 0, 7},
      {"both identifiers", head + wrap(0x81, uid) + wrap(0x82, uid) + extensions, 0, 7},
      {"subject identifier only", head + wrap(0x82, uid) + extensions, 0, 7},
      {"identifiers without extensions", head + wrap(0x81, uid) + wrap(0x82, uid), 0, 0},
      {"constructed identifier", head + wrap(0xA1, wrap(0x03, uid)) + extensions, 446, 0},
      {"identifiers out of order", head + wrap(0x82, uid) + wrap(0x81, uid) + extensions, 446, 0},
      {"identifier with 8 unused bits", head + wrap(0x81, std::string("\x08\x01", 2)) + extensions, 446, 0},
      {"element after the extensions", head + extensions + wrap(0x04, "x"), 446, 0},
      {"second element in [3]", head + wrap(0xA3, list + list), 446, 0},
      {"extensions under [4]", head + wrap(0xA4, list), 446, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TbsCertificate read;
    // The body gets a fresh SEQUENCE header, so a refusal is due to the elements inside and not to
    // a wrong outer length.
    EXPECT_EQ(X509Codec::DecodeTbsCertificate(pki_test::Buffer(wrap(0x30, c.body)), read), c.rc);
    if (c.rc == 0) {
      EXPECT_EQ(read.extensions.Count(), c.extensions);
    }
  }
}

// One changed byte inside a name or an extension that openssl refuses is
// refused here too: the tag of an attribute type, of an RDN's SEQUENCE, of
// an extension's OCTET STRING and of a UTF8String, and a UTF8String that is
// no UTF-8.
TEST(CertificateCodecTest, WrongTagsAndStringEncodingsAreRefused) {
  const std::string der = CertificateFixture("rsa_sha256");
  struct Case {
    const char* name;
    std::string pattern;  // the first place it occurs ...
    int offset;           // ... and the byte changed there
    char byte;
  } cases[] = {
      {"attribute type OID 06 -> 91", std::string("\x06\x03\x55\x04\x03", 5), 0, '\x91'},
      {"RDN SEQUENCE 30 -> CB", std::string("\x31\x14\x30\x12\x06\x03\x55\x04\x03", 9), 2, '\xcb'},
      {"extension OCTET STRING 04 -> 6E", std::string("\x06\x03\x55\x1d\x13\x01\x01\xff\x04", 9), 8, '\x6e'},
      {"UTF8String 0C -> 42", std::string("\x06\x03\x55\x04\x03\x0c", 6), 5, '\x42'},
      {"UTF8String not UTF-8", std::string("\x06\x03\x55\x04\x03\x0c", 6), 7, '\xff'},
  };
  // Without openssl the comparison is skipped, but the codec's own refusals are still checked.
  const bool oracle = pki_test::HaveOpenssl();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t at = der.find(c.pattern);
    ASSERT_NE(at, std::string::npos);
    std::string edited = der;
    // Exactly one byte changes and the size stays the same. In the last case offset 7 lies past
    // the six-byte pattern: 5 is the string's tag, 6 its length and 7 its first character. FF
    // cannot occur in UTF-8.
    edited[at + c.offset] = c.byte;
    if (oracle) {
      // "echo read" runs after a successful openssl alone, so empty output means that openssl
      // refused the bytes.
      EXPECT_EQ(pki_test::OpensslOnBytes("openssl x509 -inform DER -in {} -noout 2>/dev/null && echo read", edited),
                "");
    }
    Certificate certificate;
    EXPECT_EQ(Decode(edited, certificate), 446);
    Certificate parsed;
    // Parse starts from encoded instead of an input buffer, and must refuse the same bytes with
    // the same code.
    parsed.encoded = pki_test::Buffer(edited);
    EXPECT_EQ(parsed.Parse(), 446);
  }
}

// Random single-byte changes of a few CA roots: every changed certificate
// this reader accepts, openssl accepts too.
TEST(CertificateCodecTest, ByteFlipsAcceptedOnlyWhereOpensslAccepts) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl is not installed";
  const std::vector<NamedDer> bundle = pki_test::Bundle();
  ASSERT_GT(bundle.size(), 100u);
  char dir[] = "/tmp/vqflip_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // The fixed seed makes the same changes come up on each run with the same bundle, so a reported
  // change number can be reproduced.
  std::mt19937 random(158);
  std::vector<std::pair<std::string, bool>> flips;  // changed bytes, and whether we read them
  for (const std::size_t root : {std::size_t{0}, bundle.size() / 3, bundle.size() / 2}) {
    const std::string& der = bundle[root].second;
    for (int n = 0; n < 400; ++n) {
      std::string changed = der;
      // The mask lies between 1 and 255. A mask of 0 would leave the byte as it was and test the
      // intact root.
      changed[random() % changed.size()] ^= static_cast<char>(1 + random() % 255);
      Certificate certificate;
      // The entry is added before the file is written, so flips.size() - 1 is its own index. That
      // number is the file name and leads from openssl's output back to the entry.
      flips.emplace_back(changed, Decode(changed, certificate) == 0);
      FILE* f = std::fopen((std::string(dir) + "/" + std::to_string(flips.size() - 1)).c_str(), "wb");
      std::fwrite(changed.data(), 1, changed.size(), f);
      std::fclose(f);
    }
  }
  // Prints the numbers of the files openssl refuses. The final "true" makes the command end with
  // success even though single openssl calls fail.
  const std::string refused = pki_test::Run(std::string("cd ") + dir +
                                            " && ls | xargs -P 4 -I{} sh -c 'openssl x509 -inform DER -in {} -noout "
                                            "2>/dev/null || echo {}'; true");
  pki_test::Run(std::string("rm -rf ") + dir);
  std::istringstream lines(refused);
  int refusedByOpenssl = 0;
  for (std::string line; std::getline(lines, line);) {
    ++refusedByOpenssl;
    // The check goes one way: what openssl refuses must be refused here. A change that openssl
    // accepts and this reader refuses is no failure.
    EXPECT_FALSE(flips.at(std::stoul(line)).second) << "change " << line << " is read here, openssl refuses it";
  }
  // If the command printed nothing, the loop above would pass without a single check. This lower
  // bound, out of 1200 changes, rules that out.
  EXPECT_GT(refusedByOpenssl, 100);
}

// Without kept encodings the writer builds the certificate from its fields;
// openssl and the reader find the same fields in it.
TEST(CertificateCodecTest, CertificateBuiltFromFieldsReadsBack) {
  for (const char* name : {"rsa_sha256", "p384", "ed448", "dsa_sha1"}) {
    SCOPED_TRACE(name);
    Certificate source;
    ASSERT_EQ(Decode(CertificateFixture(name), source), 0);
    Certificate built;
    ASSERT_EQ(built.tbs.CopyFrom(source.tbs), 0);
    // With the encodings of serial number and issuer gone, the writer has to produce both from
    // serialNumberHex and the issuer text. built.encoded was not filled either, so there is no
    // complete certificate to fall back on.
    built.tbs.serialNumberDer.Clear();
    built.tbs.issuerDer.Clear();
    ASSERT_EQ(built.signatureAlgorithm.CopyFrom(source.signatureAlgorithm), 0);
    // The signature is carried over as bytes and not computed anew. The test compares fields and
    // does not verify the signature.
    ASSERT_EQ(built.signatureValue.CopyFrom(source.signatureValue), 0);
    DerBuffer written;
    ASSERT_EQ(X509Codec::EncodeCertificate(built, written), 0);
    Certificate back;
    ASSERT_EQ(Decode(Bytes(written), back), 0);
    EXPECT_EQ(back.tbs.version, source.tbs.version);
    EXPECT_EQ(Bytes(back.tbs.serialNumberHex), Bytes(source.tbs.serialNumberHex));
    EXPECT_EQ(Bytes(back.tbs.subject), Bytes(source.tbs.subject));
    EXPECT_EQ(Bytes(back.tbs.issuer), Bytes(source.tbs.issuer));
    EXPECT_EQ(Bytes(back.tbs.notAfter), Bytes(source.tbs.notAfter));
    EXPECT_EQ(Bytes(back.tbs.subjectPublicKeyInfoDer), Bytes(source.tbs.subjectPublicKeyInfoDer));
    EXPECT_EQ(back.tbs.extensions.Count(), source.tbs.extensions.Count());
    EXPECT_EQ(pki_test::OpensslOnBytes(
                  "openssl x509 -inform DER -in {} -noout -subject -nameopt sep_comma_plus_space,sname,utf8",
                  Bytes(written)),
              "subject=" + Bytes(source.tbs.subject) + "\n");
  }
}

TEST(CertificateCodecTest, PublicKeyInfoForms) {
  struct Case {
    const char* name;
    std::string spki;
    int rc;
    const char* keyName;
    int keyType;
  };
  const std::string x25519Key(32, '\x09');
  // An algorithm that is not listed is no error: it reads as "Unknown" with no key. A missing
  // element or missing EC parameters give 447. In the EC case the name is already set when reading
  // fails, so a failed call can leave info partly filled.
  const Case cases[] = {
      {"X25519", std::string("\x30\x2a\x30\x05\x06\x03\x2b\x65\x6e\x03\x21\x00", 12) + x25519Key, 0, "EdDSA",
       AsymmetricKey::kEdwards},
      {"unlisted algorithm", std::string("\x30\x0b\x30\x05\x06\x03\x2a\x03\x04\x03\x02\x00\x01", 13), 0, "Unknown",
       AsymmetricKey::kNone},
      {"one child", std::string("\x30\x07\x30\x05\x06\x03\x2a\x03\x04", 9), 447, "Unknown", AsymmetricKey::kNone},
      {"empty algorithm", std::string("\x30\x06\x30\x00\x03\x02\x00\x01", 8), 447, "Unknown", AsymmetricKey::kNone},
      {"EC without parameters",
       std::string("\x30\x0f\x30\x09\x06\x07\x2a\x86\x48\xce\x3d\x02\x01\x03\x02\x00\x04", 17), 447, "IdEcPublicKey",
       AsymmetricKey::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PublicKeyInfo info;
    EXPECT_EQ(X509Codec::DecodePublicKeyInfo(pki_test::Buffer(c.spki), info), c.rc);
    EXPECT_STREQ(info.KeyAlgorithmName(), c.keyName);
    EXPECT_EQ(info.key.type, c.keyType);
  }
  // An X25519 key is written back in its RFC 8410 form.
  PublicKeyInfo x25519;
  ASSERT_EQ(X509Codec::DecodePublicKeyInfo(pki_test::Buffer(cases[0].spki), x25519), 0);
  EXPECT_EQ(x25519.key.edwards.curveIndex, EcKey::kX25519);
  DerBuffer out;
  ASSERT_EQ(X509Codec::EncodePublicKeyInfo(x25519.key, out), 0);
  EXPECT_EQ(Bytes(out), cases[0].spki);
  out.Clear();
  AsymmetricKey none;
  // A holder without a key is written as an empty SEQUENCE and reported as success, so the return
  // code does not tell a caller that the key was missing.
  ASSERT_EQ(X509Codec::EncodePublicKeyInfo(none, out), 0);
  EXPECT_EQ(Bytes(out), std::string("\x30\x00", 2));
}

// Every prefix of a certificate and every single-byte change of its header
// bytes is refused or read without leaving the input (the sanitizer run
// checks the latter).
TEST(CertificateCodecTest, TruncatedAndDamagedInputFails) {
  const std::string der = CertificateFixture("rsa_sha256");
  // The loop stops one short of the full size, so the intact certificate is not among the
  // prefixes. The empty input, n = 0, is.
  for (std::size_t n = 0; n < der.size(); ++n) {
    Certificate certificate;
    EXPECT_NE(X509Codec::DecodeCertificate(der.data(), static_cast<int32_t>(n), certificate), 0) << n;
  }
  for (std::size_t i = 0; i < der.size(); ++i) {
    std::string damaged = der;
    damaged[i] = static_cast<char>(damaged[i] ^ 0x80);
    Certificate certificate;
    // The result is deliberately not checked: a flipped top bit inside the signature, for
    // instance, can leave a readable certificate. What matters is that the call stays within the
    // buffer.
    X509Codec::DecodeCertificate(damaged.data(), static_cast<int32_t>(damaged.size()), certificate);
  }
  // A TBS part that ends before its mandatory fields.
  TbsCertificate tbs;
  // The SEQUENCE holds nothing but the INTEGER 1. Too few elements give 447, whereas an element
  // with the wrong tag gives 446.
  EXPECT_EQ(X509Codec::DecodeTbsCertificate(pki_test::Buffer(std::string("\x30\x03\x02\x01\x01", 5)), tbs), 447);
  TbsCertificate empty;
  EXPECT_EQ(X509Codec::DecodeTbsCertificate(pki_test::Buffer(std::string("\x30\x00", 2)), empty), 447);
  Certificate two;
  // A certificate consists of three elements: TBS part, algorithm and signature. Here there are
  // two, both empty, and the count is what fails.
  EXPECT_EQ(X509Codec::DecodeCertificate("\x30\x04\x30\x00\x30\x00", 6, two), 447);
  TbsCertificate badSerial;
  EXPECT_EQ(X509Codec::DecodeTbsCertificate(
                pki_test::Buffer(std::string("\x30\x0e\x04\x01\x01\x30\x00\x30\x00\x30\x00\x30\x00\x30\x00", 16)),
                badSerial),
            446);
}

TEST(CertificateCodecTest, TimeReader) {
  struct Case {
    int tag;
    const char* contents;
    int rc;
    const char* text;
  };
  // Tag 17 is UTCTime and 18 GeneralizedTime. Two-digit years from 50 belong to the 1900s and
  // those below to the 2000s. An offset is removed to reach UTC: 00:30 at +0100 is 23:30 the day
  // before, and 23:30 at -0130 is 01:00 the next day, here across a year's end. Missing minutes
  // and seconds read as zero, and a fraction is dropped.
  const Case cases[] = {
      {0x17, "500101000000Z", 0, "19500101000000"},
      {0x17, "491231235959Z", 0, "20491231235959"},
      {0x18, "20240131235959Z", 0, "20240131235959"},
      {0x18, "20240131235959.123Z", 0, "20240131235959"},
      {0x18, "20240101003000+0100", 0, "20231231233000"},
      {0x18, "20241231233000-0130", 0, "20250101010000"},
      {0x18, "2024010112Z", 0, "20240101120000"},
      {0x18, "20240101120000+01", 446, ""},
      {0x17, "19020701025736Z", 446, ""},  // badasn1time.pem: two characters after the seconds
      {0x18, "20240101120000Zjunk", 446, ""},
      {0x18, "202401", 446, ""},
      {0x04, "20240101120000Z", 446, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents);
    ByteString out;
    EXPECT_EQ(X509Codec::DecodeTime(ByteString(c.contents), out, c.tag, "yyyyMMddHHmmss", 0, nullptr), c.rc);
    if (c.rc == 0) {
      EXPECT_EQ(Bytes(out), c.text);
    }
  }
  // Certificate validity takes only YYMMDDHHMMSSZ and YYYYMMDDHHMMSSZ.
  struct Validity {
    int tag;
    const char* contents;
    bool valid;
  };
  // This check is stricter than DecodeTime, which takes offsets, fractions and shortened times. It
  // also looks at the calendar: 29 February passes in 2024 but not in 2023, and month 13 and hour
  // 24 fail. The form must fit the tag, so a four-digit year under 17 is refused.
  for (const Validity& v : {Validity{0x17, "240229235959Z", true}, Validity{0x18, "20500101000000Z", true},
                            Validity{0x17, "19020701025736Z", false}, Validity{0x17, "2402292359Z", false},
                            Validity{0x17, "240229235959+0100", false}, Validity{0x18, "20240101120000.5Z", false},
                            Validity{0x18, "240101120000Z", false}, Validity{0x17, "20240101120000Z", false},
                            Validity{0x17, "230229000000Z", false}, Validity{0x17, "241301000000Z", false},
                            Validity{0x17, "240101240000Z", false}, Validity{0x17, "2401011200 0Z", false},
                            Validity{0x04, "240101120000Z", false}}) {
    EXPECT_EQ(X509Codec::IsValidityTime(ByteString(v.contents), v.tag), v.valid) << v.contents;
  }
  struct Fraction {
    const char* text;
    const char* millis;
  };
  // The digits are a decimal fraction and not a count of milliseconds: .5 is padded to 500, and
  // .1234 is cut to 123 without rounding.
  for (const Fraction& f : {Fraction{"20240101120000.5Z", "500"}, Fraction{"20240101120000.123Z", "123"},
                            Fraction{"20240101120000.1234Z", "123"}}) {
    ByteString out;
    int hasZone = 0;
    // This function reports success as 1, unlike the decoders above, which return 0. The trailing
    // Z is reported separately through hasZone.
    EXPECT_EQ(X509Codec::FormatTimeText("fff", f.text, out, 0, &hasZone), 1);
    EXPECT_EQ(Bytes(out), f.millis);
    EXPECT_EQ(hasZone, 1);
  }
}

}  // namespace
}  // namespace velquor
