// PKCS#7 messages against openssl: certificate bundles of `openssl
// crl2pkcs7` with and without CRLs, signed messages of `openssl cms -sign`
// (definite and streamed, signers by issuer and serial or by key
// identifier), bundles we write read back by `openssl pkcs7`, and the
// EnvelopedData of `openssl cms -encrypt` with RSA and RSAES-OAEP.

#include <gtest/gtest.h>

#include <string>

#include "crypto/cipher/symmetric_cipher.h"
#include "crypto/provider/crypto_provider.h"
#include "crypto/pubkey/rsa_engine.h"
#include "foundation/der/der_buffer.h"
#include "pki/formats/pkcs/pkcs7_message.h"
#include "pki/store/certificate_store.h"
#include "pki/store/p7b_certificate_bundle.h"
#include "pki/x509/certificate_revocation_list.h"
#include "pki/x509/x509_codec.h"
#include "pki/pkcs_tool_fixtures.h"
#include "pki/store_test_support.h"

namespace velquor {
namespace {

using pkcs_test::Shell;
using store_test::Bytes;
using store_test::StoreFixture;

// The explicit size keeps the zero octets of DER inside the input, where a copy that stops at the
// first zero would cut the message. The result is Parse's own code, 0 for success.
int ParseMessage(const std::string& bytes, Pkcs7Message& message) {
  message.input.Assign(bytes.data(), static_cast<int>(bytes.size()));
  return message.Parse();
}

std::string CertificateDer(Pkcs7SignedData& data, int i) { return Bytes(data.certificates.At(i)->certificate.encoded); }

// The helpers return file contents as strings, not paths, so a test may run the same helper twice
// although both runs write the same file name.
class Pkcs7Message_ : public pkcs_test::ToolFixtures {
 protected:
  // The option comes first and chain.pem second: the certificates come from chain.pem, the CRL, if
  // there is one, from the option. The form is DER or PEM and changes only the armour, not the
  // bundle inside.
  static std::string Crl2Pkcs7(const std::string& crlOption, const std::string& form = "DER") {
    return Made("openssl crl2pkcs7 " + crlOption + " -certfile " + File("chain.pem") + " -outform " + form +
                    " -out " + File("bundle.p7"),
                "bundle.p7");
  }
  static std::string Cms(const std::string& options, const std::string& out = "cms.der") {
    // printf adds no newline, so the content is exactly the 12 octets "The content." and has no
    // line ending that openssl could rewrite. The digest and plaintext checks below depend on
    // this.
    Shell("printf 'The content.' > " + File("content.txt"));
    return Made("openssl cms " + options + " -in " + File("content.txt") + " -outform DER -out " + File(out), out);
  }
  // message := what `openssl cms` writes with the options, parsed.
  static ::testing::AssertionResult ParsedCms(const std::string& options, Pkcs7Message& message) {
    const std::string der = Cms(options);
    // Tested before parsing, so that an openssl run without output is reported with its options
    // and not as a parser error.
    if (der.empty()) return ::testing::AssertionFailure() << "openssl cms " << options << " wrote nothing";
    if (const int rc = ParseMessage(der, message); rc != 0) return ::testing::AssertionFailure() << "Parse " << rc;
    return ::testing::AssertionSuccess();
  }
};

TEST_F(Pkcs7Message_, Crl2Pkcs7BundlesWithAndWithoutCrls) {
  const std::string crlPath = pki_test::DataPath("revocation/crl_v2.der");
  const std::string crlPem = File("crl.pem");
  // The CRL fixture is DER, while the second option below hands it to crl2pkcs7 with -inform PEM,
  // so it is converted first.
  Shell("openssl crl -inform DER -in " + crlPath + " -out " + crlPem);
  for (const std::string& option : {std::string("-nocrl"), "-in " + crlPem + " -inform PEM"}) {
    SCOPED_TRACE(option);
    const std::string der = Crl2Pkcs7(option);
    ASSERT_FALSE(der.empty());
    Pkcs7Message message;
    ASSERT_EQ(ParseMessage(der, message), 0);
    EXPECT_STREQ(message.contentType.CStr(), Pkcs7Message::kSignedDataOid);
    ASSERT_NE(message.signedData, nullptr);
    Pkcs7SignedData& data = *message.signedData;
    ASSERT_EQ(data.certificates.Count(), 3);
    EXPECT_EQ(CertificateDer(data, 0), StoreFixture("leaf.der"));
    EXPECT_EQ(CertificateDer(data, 1), StoreFixture("intermediate.der"));
    EXPECT_EQ(CertificateDer(data, 2), StoreFixture("root.der"));
    // A bundle is a SignedData that nobody signed, so the list of signers is empty in both rounds.
    EXPECT_EQ(data.signerInfos.Count(), 0);
    if (option == "-nocrl") {
      EXPECT_EQ(data.crls.Count(), 0);
    } else {
      ASSERT_EQ(data.crls.Count(), 1);
      // The same CRL is parsed on its own from the fixture and serves as the expected value for
      // the one found inside the bundle.
      CertificateRevocationList reference;
      const std::string crl = pki_test::ReadFile(crlPath);
      ASSERT_EQ(reference.Parse(crl.data(), static_cast<int32_t>(crl.size())), 0);
      EXPECT_EQ(Bytes(data.crls.At(0)->issuer), Bytes(reference.issuer));
      EXPECT_EQ(data.crls.At(0)->revokedSerials.Count(), reference.revokedSerials.Count());
      // Without this check two empty lists would also count as equal in the line above.
      EXPECT_GT(reference.revokedSerials.Count(), 0);
    }
    // Written again, the SignedData is the one openssl wrote, CRL included.
    DerBuffer written;
    ASSERT_EQ(X509Codec::EncodeSignedData(data, written), 0);
    EXPECT_EQ(Bytes(written), Bytes(message.content));

    // The same bundle as Base64 text with line breaks reads alike.
    std::string pem = Crl2Pkcs7(option, "PEM");
    // Cuts the text after the BEGIN line and before the END line, which leaves only Base64 lines
    // with their line breaks. The armour has to go because ParseMessage is meant to see bare
    // Base64 here.
    pem = pem.substr(pem.find('\n') + 1);
    pem = pem.substr(0, pem.find("-----END"));
    Pkcs7Message text;
    ASSERT_EQ(ParseMessage(pem, text), 0);
    ASSERT_NE(text.signedData, nullptr);
    EXPECT_EQ(Bytes(text.content), Bytes(message.content));
  }
}

TEST_F(Pkcs7Message_, SignedMessagesOfOpenssl) {
  // Starts with a space because it is appended directly to the options in the table below.
  const std::string signer = " -signer " + File("leaf.pem") + " -inkey " + File("leaf.key.pem");
  // Hashes the same 12 octets that Cms writes to content.txt, again without a newline. With
  // -binary the result is 32 raw octets and can be compared directly with the messageDigest
  // attribute.
  const std::string digest = Shell("printf 'The content.' | openssl dgst -sha256 -binary");
  ASSERT_EQ(digest.size(), 32u);
  // The expected certificate counts follow from the options: the signer's certificate goes in by
  // default, -certfile adds those of cas.pem (1 + 2 = 3), and -nocerts leaves 0. All cases use
  // -nodetach, because a detached message would carry no content to compare.
  const struct {
    const char* name;
    std::string options;
    int certificates;
    bool byKeyId;
  } cases[] = {
      {"definite", "-sign -nodetach -md sha256 -certfile " + File("cas.pem") + signer, 3, false},
      {"streamed", "-sign -nodetach -stream -md sha256" + signer, 1, false},
      {"key identifier, no certificates", "-sign -nodetach -md sha256 -keyid -nocerts" + signer, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pkcs7Message message;
    ASSERT_TRUE(ParsedCms(c.options, message));
    ASSERT_NE(message.signedData, nullptr);
    Pkcs7SignedData& data = *message.signedData;
    // The version depends on how the signer is named: 3 with a key identifier, 1 with issuer and
    // serial number. The same rule gives the version of the SignerInfo below.
    EXPECT_EQ(data.version, c.byKeyId ? 3 : 1);
    ASSERT_EQ(data.digestAlgorithms.Count(), 1);
    EXPECT_STREQ(data.digestAlgorithms.At(0)->algorithm.CStr(), "2.16.840.1.101.3.4.2.1");
    EXPECT_STREQ(data.contentType.CStr(), Pkcs7Message::kDataOid);
    // In the streamed case the content arrives with indefinite lengths, so this also shows that
    // the reader returns the bare octets without the framing of the stream.
    EXPECT_EQ(Bytes(data.content), "The content.");
    EXPECT_EQ(data.certificates.Count(), c.certificates);
    ASSERT_EQ(data.signerInfos.Count(), 1);
    Pkcs7SignerInfo& info = *data.signerInfos.At(0);
    if (c.byKeyId) {
      EXPECT_EQ(info.version, 3);
      // openssl prints a heading and then the identifier as hex pairs with colons. tail keeps the
      // last line and tr turns the colons into spaces before HexBytes converts it.
      EXPECT_EQ(Bytes(info.subjectKeyIdentifier),
                store_test::HexBytes(Shell("openssl x509 -noout -ext subjectKeyIdentifier -in " + File("leaf.pem") +
                                           " | tail -1 | tr ':' ' '")));
      EXPECT_TRUE(info.issuer.IsEmpty());
    } else {
      EXPECT_EQ(info.version, 1);
      EXPECT_STREQ(info.issuer.CStr(), "O=Velquor Tests, CN=Store Intermediate");
      EXPECT_EQ(Bytes(info.serialNumber), std::string("\x03", 1));
    }
    // An RSA signature is as long as the modulus: 256 octets for a 2048-bit key.
    EXPECT_EQ(info.signature.Length(), 256);
    // contentType, signingTime, messageDigest and the S/MIME capabilities.
    bool sawDigest = false, sawTime = false, sawType = false;
    // The attributes are recognised by OID and not by position, so their order does not matter and
    // further attributes are passed over. The flags start as false, so an attribute that is absent
    // fails the check after the loop.
    for (int i = 0; i < info.authenticatedAttributes.Count(); ++i) {
      AsnAttribute& a = *info.authenticatedAttributes.At(i);
      ASSERT_EQ(a.values.Count(), 1) << a.oid.CStr();
      // The item is the value without its tag and length: the messageDigest item equals the bare
      // 32-octet hash. The contentType item is given as dotted text, which is why it can be
      // compared with kDataOid.
      const std::string item(a.values.GetItem(0), a.values.GetItemLength(0));
      const std::string type = a.oid.CStr();
      if (type == "1.2.840.113549.1.9.4") sawDigest = item == digest;
      // The reader gives the time with a four-digit year, YYYYMMDDhhmmss, which makes 14
      // characters. The 13-character UTCTime form YYMMDDhhmmssZ would fail both on its size and,
      // for most years, on the prefix.
      if (type == "1.2.840.113549.1.9.5") sawTime = item.size() == 14 && item.rfind("20", 0) == 0;
      if (type == "1.2.840.113549.1.9.3") sawType = item == Pkcs7Message::kDataOid;
    }
    EXPECT_TRUE(sawDigest && sawTime && sawType);
    // The definite forms are written back byte for byte.
    if (std::string(c.name) != "streamed") {
      // The streamed message is left out because its indefinite lengths are a different encoding
      // of the same values, so equal fields do not mean equal bytes.
      DerBuffer written;
      ASSERT_EQ(X509Codec::EncodeSignedData(data, written), 0);
      EXPECT_EQ(Bytes(written), Bytes(message.content));
    }
  }
}

TEST_F(Pkcs7Message_, BundlesWeWriteAreReadByOpenssl) {
  LazyPointerArray<Certificate> certificates;
  // This order is neither leaf to root nor root to leaf, so a writer or reader that sorted the
  // certificates would fail the position checks below.
  for (const char* name : {"root.der", "leaf.der", "intermediate.der"}) {
    ASSERT_TRUE(store_test::LoadCertificate(name, *certificates.AppendNew()));
  }
  ByteString p7b;
  ASSERT_EQ(X509Codec::EncodeP7bBundle(certificates, p7b), 0);
  const auto printed =
      store_test::ParseListing(pki_test::OpensslOnBytes("openssl pkcs7 -inform DER -print_certs -in {}", Bytes(p7b)));
  ASSERT_EQ(printed.size(), 3u);
  EXPECT_EQ(printed[0].der, StoreFixture("root.der"));
  EXPECT_EQ(printed[1].der, StoreFixture("leaf.der"));
  EXPECT_EQ(printed[2].der, StoreFixture("intermediate.der"));

  P7bCertificateBundle bundle;
  // Set before decoding to show that DecodeP7bBundle fills the bundle without resetting the
  // selection. A caller who reuses a bundle therefore has to set the index itself.
  bundle.currentIndex = 2;
  ASSERT_EQ(X509Codec::DecodeP7bBundle(p7b.Data(), p7b.Length(), bundle), 0);
  EXPECT_EQ(bundle.currentIndex, 2);
  EXPECT_EQ(Bytes(bundle.data), Bytes(p7b));
  ASSERT_EQ(bundle.CertificateCount(), 3);
  EXPECT_EQ(Bytes(bundle.CertificateAt(1)->encoded), StoreFixture("leaf.der"));

  // No certificates: no [0], so the reader finds no certificate.
  LazyPointerArray<Certificate> none;
  ByteString empty;
  ASSERT_EQ(X509Codec::EncodeP7bBundle(none, empty), 0);
  P7bCertificateBundle emptyBundle;
  // Writing an empty list succeeds, yet reading the result back fails with 446, so an empty bundle
  // does not survive a round trip. Absent input is told apart from it by 447.
  EXPECT_EQ(X509Codec::DecodeP7bBundle(empty.Data(), empty.Length(), emptyBundle), 446);
  EXPECT_EQ(X509Codec::DecodeP7bBundle(nullptr, 0, emptyBundle), 447);
}

TEST_F(Pkcs7Message_, BundleSelectionAndChainOrder) {
  P7bCertificateBundle bundle;
  const std::string p7b = StoreFixture("root_leaf_intermediate.p7b");
  ASSERT_EQ(X509Codec::DecodeP7bBundle(p7b.data(), static_cast<int32_t>(p7b.size()), bundle), 0);
  const std::string sha1 = store_test::OpensslHex("intermediate.der", "-fingerprint -sha1");
  // The file holds root, leaf and intermediate at 0, 1 and 2, so the thumbprint has to give 2. It
  // is computed by openssl from the single certificate file, independently of the bundle.
  EXPECT_EQ(bundle.FindSubject(("Thumbprint = " + sha1).c_str()), 2);
  EXPECT_EQ(bundle.FindSubject("CN=store.example.com, O=Velquor Tests"), 1);
  EXPECT_EQ(bundle.FindSubject("CN=nobody"), -1);  // not found is reported, not entry 0
  // FindSubject only reports a position. After two hits and one miss the selected entry is still
  // the first one.
  EXPECT_EQ(bundle.currentIndex, 0);
  // Reorders the entries in place from root, leaf, intermediate to leaf, intermediate, root.
  // Indexes taken before this call, such as the 2 found above, no longer name the same
  // certificate.
  ASSERT_EQ(bundle.OrderChain(), 0);
  EXPECT_EQ(Bytes(bundle.CertificateAt(0)->encoded), StoreFixture("leaf.der"));
  EXPECT_EQ(Bytes(bundle.CertificateAt(2)->encoded), StoreFixture("root.der"));

  // As a store entry: selected inside, a subject that matches nothing reported.
  CertificateStore store;
  ASSERT_EQ(store.AddP7bBundle(bundle), 0);
  // The failing selection comes first, so the next line also shows that a miss with 272 leaves the
  // store usable. The prefix is written in lower case without spaces here, and with a capital and
  // spaces in the FindSubject call above.
  EXPECT_EQ(store.SelectBySubject("CN=nobody"), 272);
  ASSERT_EQ(store.SelectBySubject(("thumbprint=" + sha1).c_str()), 0);
  EXPECT_EQ(Bytes(store.X509()->encoded), StoreFixture("intermediate.der"));

  // Two certificates that issued each other: the walk ends.
  P7bCertificateBundle cycle;
  // Neither certificate is its own issuer, so following issuers would go from one to the other and
  // back without reaching a root. OrderChain has to stop by itself, return 0 and keep both
  // entries.
  const std::string looped = StoreFixture("cycle.p7b");
  ASSERT_EQ(X509Codec::DecodeP7bBundle(looped.data(), static_cast<int32_t>(looped.size()), cycle), 0);
  EXPECT_EQ(cycle.OrderChain(), 0);
  EXPECT_EQ(cycle.CertificateCount(), 2);
}

TEST_F(Pkcs7Message_, OtherContentTypesAndUnusualChoices) {
  Pkcs7Message encrypted;
  // The key is given as 32 hex digits, the 16 octets that AES-128 needs. The message parses
  // without error, but only the flag is set and both content pointers stay null, so callers must
  // test them before use.
  ASSERT_TRUE(ParsedCms("-EncryptedData_encrypt -aes128 -secretkey 000102030405060708090a0b0c0d0e0f", encrypted));
  EXPECT_TRUE(encrypted.encryptedDataContent);
  EXPECT_EQ(encrypted.signedData, nullptr);
  EXPECT_EQ(encrypted.envelopedData, nullptr);

  // A SignedData whose certificates hold an attribute certificate ([2]):
  // the choice stays empty, the certificate beside it is read.
  DerBuffer certificates;
  const std::string leaf = StoreFixture("leaf.der");
  certificates.AppendBytes(leaf.data(), static_cast<int>(leaf.size()));
  // The count is passed explicitly because the literal ends in a zero octet, which a length taken
  // from the string would miss.
  certificates.AppendBytes("\xa2\x03\x02\x01\x00", 5);
  // The call wraps all that the buffer holds so far into one element, so the children have to be
  // appended first. The leaf alone needs a length of more than one octet, hence the variant for
  // any length.
  certificates.WrapContentsAnyLength(0xA0);
  DerBuffer signedData;
  signedData.AppendInteger(1);
  signedData.AppendBytes("\x31\x00", 2);
  signedData.AppendBytes("\x30\x0b\x06\x09\x2a\x86\x48\x86\xf7\x0d\x01\x07\x01", 13);
  signedData.AppendBytes(certificates.Data(), certificates.Length());
  signedData.AppendBytes("\x31\x00", 2);
  signedData.WrapContentsAnyLength(0x30);
  Pkcs7SignedData read;
  ASSERT_EQ(X509Codec::DecodeSignedData(signedData, read), 0);
  // The unread choice still takes a place in the list. Code that walks the certificates must test
  // encoded for empty before using an entry.
  ASSERT_EQ(read.certificates.Count(), 2);
  EXPECT_EQ(Bytes(read.certificates.At(0)->certificate.encoded), leaf);
  EXPECT_TRUE(read.certificates.At(1)->certificate.encoded.IsEmpty());
}

TEST_F(Pkcs7Message_, DamagedInputGivesAClearError) {
  const std::string der = Crl2Pkcs7("-nocrl");
  std::string nested = std::string(3, '\0');
  // Each pass puts one more SEQUENCE of indefinite length around the last, with two zero octets to
  // close it. After 120 passes the string has 3 + 120 * 4 = 483 octets, and a reader without a
  // depth limit would recurse for each level.
  for (int i = 0; i < 120; ++i) nested = "\x30\x80" + nested + std::string(2, '\0');
  std::string overLong = der;
  // A bundle of this size starts with 30 82 and two length octets, so index 3 is the low octet.
  // Raising it by 4, say from 0x10 to 0x14, claims four octets more than the input has.
  overLong[3] = static_cast<char>(overLong[3] + 4);
  DerBuffer threeChildren;  // version, digestAlgorithms, contentInfo
  threeChildren.AppendInteger(1);
  threeChildren.AppendBytes("\x31\x00\x30\x0b\x06\x09\x2a\x86\x48\x86\xf7\x0d\x01\x07\x01", 15);
  threeChildren.WrapContentsAnyLength(0x30);
  // Each row gives a name, the input and the code expected for it. The deeply nested row is
  // properly closed: its last four zero octets end the two outer elements, so the depth is what
  // sets it apart.
  pki_test::ExpectRefusals({
      {"empty", "", 447},
      {"truncated", der.substr(0, der.size() / 2), 447},
      {"over-long", overLong, 447},
      {"deeply nested", "\x30\x80\x06\x01\x2a\xa0\x80" + nested + std::string(4, '\0'), 447},
      {"type only", std::string("\x30\x0b\x06\x09\x2a\x86\x48\x86\xf7\x0d\x01\x07\x02", 13), 447},
  }, [](const std::string& input) {
    // A new message for each row, so that no state left by one refused input can affect the next.
    Pkcs7Message message;
    return ParseMessage(input, message);
  });
  Pkcs7SignedData short_;
  EXPECT_EQ(X509Codec::DecodeSignedData(threeChildren, short_), 447);
}

// The recipient of openssl's EnvelopedData, checked by decrypting: the key
// with the leaf's private key (PKCS#1 v1.5, or RSAES-OAEP with the hash,
// MGF1 hash and label that the reader found), the content with that key and
// the IV that the reader found.
TEST_F(Pkcs7Message_, EnvelopedDataOfOpenssl) {
  const std::string recipient = " -recip " + File("leaf.pem");
  const std::string oaep = " -keyopt rsa_padding_mode:oaep";
  constexpr const char* kSha1 = "1.3.14.3.2.26";
  constexpr const char* kSha256 = "2.16.840.1.101.3.4.2.1";
  constexpr const char* kSha512 = "2.16.840.1.101.3.4.2.3";
  constexpr const char* kRsa = "1.2.840.113549.1.1.1";
  constexpr const char* kRsaOaep = "1.2.840.113549.1.1.7";
  // The plain RSA rows expect SHA-1 in both hash columns too: the reader fills the OAEP fields
  // with their defaults even when the algorithm is not OAEP. With rsa_oaep_md:sha256 alone openssl
  // uses that hash for MGF1 as well, so both columns change.
  const struct {
    const char* name;
    std::string options;
    const char* keyAlgorithm;
    const char* oaepHash;
    const char* maskHash;
    const char* label;
    int recipients;
  } cases[] = {
      {"RSA", "-encrypt -aes256" + recipient, kRsa, kSha1, kSha1, "", 1},
      {"RSA-OAEP-SHA256", "-encrypt -aes256" + recipient + oaep + " -keyopt rsa_oaep_md:sha256", kRsaOaep, kSha256,
       kSha256, "", 1},
      {"RSA-OAEP with the defaults", "-encrypt -aes128" + recipient + oaep, kRsaOaep, kSha1, kSha1, "", 1},
      {"RSA-OAEP-SHA512, MGF1 SHA-1 and a label",
       "-encrypt -aes256" + recipient + oaep +
           " -keyopt rsa_oaep_md:sha512 -keyopt rsa_mgf1_md:sha1 -keyopt rsa_oaep_label:6c626c",
       kRsaOaep, kSha512, kSha1, "lbl", 1},
      {"two recipients", "-encrypt -aes128" + recipient + " -recip " + File("root.pem"), kRsa, kSha1, kSha1, "", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pkcs7Message message;
    ASSERT_TRUE(ParsedCms(c.options, message));
    ASSERT_NE(message.envelopedData, nullptr);
    Pkcs7EnvelopedData& data = *message.envelopedData;
    EXPECT_EQ(data.version, 0);
    EXPECT_STREQ(data.contentType.CStr(), Pkcs7Message::kDataOid);
    ASSERT_EQ(data.recipientInfos.Count(), c.recipients);
    // Recipients keep the order of the -recip options, so the leaf is at 0 in the two-recipient
    // case as well.
    Pkcs7RecipientInfo& leaf = *data.recipientInfos.At(0);
    EXPECT_EQ(leaf.version, 0);
    EXPECT_STREQ(leaf.issuer.CStr(), "O=Velquor Tests, CN=Store Intermediate");
    EXPECT_EQ(Bytes(leaf.serialNumber), std::string("\x03", 1));
    EXPECT_STREQ(leaf.keyEncryptionAlgorithm.algorithm.CStr(), c.keyAlgorithm);
    EXPECT_STREQ(leaf.oaepHashAlgorithm.algorithm.CStr(), c.oaepHash);
    EXPECT_STREQ(leaf.oaepMaskHashAlgorithm.algorithm.CStr(), c.maskHash);
    EXPECT_EQ(Bytes(leaf.oaepLabel), c.label);
    EXPECT_EQ(leaf.encryptedKey.Length(), 256);
    if (c.recipients == 2) {
      EXPECT_STREQ(data.recipientInfos.At(1)->issuer.CStr(), "O=Velquor Tests, CN=Store Root");
    }
    // The parameters are reduced to the bare IV. It is one AES block, 16 octets, for both the
    // 128-bit and the 256-bit key.
    EXPECT_EQ(data.contentEncryptionParameters.Length(), 16);

    AsymmetricKey key;
    ASSERT_TRUE(store_test::LoadKey("leaf.key.der", key));
    CryptoProvider rsa;
    ASSERT_EQ(rsa.SetRsaKey(key.rsa, CryptoProvider::kDefaultProvider), 0);
    // Converted to std::string so that the text is compared and not two pointers.
    const bool isOaep = std::string(c.keyAlgorithm) == kRsaOaep;
    // The names come from what the reader stored, not from the table. OAEP decryption fails if the
    // hash, the MGF1 hash or the label differs from the one used to encrypt, so a misread
    // parameter shows up here.
    const char* hash = X509Codec::HashNameFromOid(leaf.oaepHashAlgorithm.algorithm.CStr());
    const char* maskHash = X509Codec::HashNameFromOid(leaf.oaepMaskHashAlgorithm.algorithm.CStr());
    ByteString contentKey;
    ASSERT_EQ(rsa.RsaDecrypt(leaf.encryptedKey.Bytes(), leaf.encryptedKey.Length(), contentKey,
                             isOaep ? rsa_padding::kOaep : rsa_padding::kPkcs1v15, leaf.oaepLabel.Bytes(),
                             leaf.oaepLabel.Length(), hash, maskHash),
              0);
    CryptoProvider aes;
    // The length of the unwrapped key decides between AES-128 and AES-256: 16 or 32 octets.
    ASSERT_EQ(aes.BeginCipher(kCipherAes, contentKey.Bytes(), contentKey.Length(),
                              data.contentEncryptionParameters.Bytes(), 16, 1, CipherMode::CBC, CipherPadding::PKCS7,
                              CryptoProvider::kDefaultProvider, nullptr),
              0);
    ByteString plain;
    int length = data.encryptedContent.Length();
    ASSERT_EQ(aes.Cipher()->Decrypt(data.encryptedContent.Bytes(), 0, length, plain, 1), 0);
    // The 12 octets of content were padded with 4 more to fill a 16-octet block. An exact match
    // shows that the padding is gone again.
    EXPECT_EQ(Bytes(plain), "The content.");
  }

  // Recipients named by subject key identifier keep only the identifier.
  Pkcs7Message byKeyId;
  ASSERT_TRUE(ParsedCms("-encrypt -keyid" + recipient, byKeyId));
  ASSERT_NE(byKeyId.envelopedData, nullptr);
  Pkcs7RecipientInfo& info = *byKeyId.envelopedData->recipientInfos.At(0);
  // As with signers, the version follows the naming: 2 for a key identifier, against 0 for issuer
  // and serial number above.
  EXPECT_EQ(info.version, 2);
  EXPECT_EQ(info.subjectKeyIdentifier.Length(), 20);
  EXPECT_TRUE(info.issuer.IsEmpty());
  EXPECT_TRUE(info.serialNumber.IsEmpty());
}

// A plain TEST without the openssl fixture: the structures are built by hand, so it runs where
// openssl is not installed.
TEST(Pkcs7EnvelopedData, OaepParametersAndRefusedShapes) {
  // A recipient whose OAEP parameters name only the hash: MGF1 keeps SHA-1;
  // a [2] label is read.
  DerBuffer hash;
  hash.AppendBytes("\xa0\x0d\x30\x0b\x06\x09\x60\x86\x48\x01\x65\x03\x04\x02\x01", 15);
  DerBuffer label;
  // The l after \x03 is no hex digit, so the escape ends there and the label text follows. The
  // inner lengths add up as 11 octets of OID and 5 of label, 16 in all, and 18 with the SEQUENCE
  // header.
  label.AppendBytes("\xa2\x12\x30\x10\x06\x09\x2a\x86\x48\x86\xf7\x0d\x01\x01\x09\x04\x03lbl", 20);
  for (const bool withLabel : {false, true}) {
    DerBuffer parameters;
    parameters.AppendBytes(hash.Data(), hash.Length());
    if (withLabel) parameters.AppendBytes(label.Data(), label.Length());
    parameters.WrapContentsAnyLength(0x30);
    DerBuffer algorithm;
    algorithm.AppendOid("1.2.840.113549.1.1.7");
    algorithm.AppendBytes(parameters.Data(), parameters.Length());
    algorithm.WrapContentsAnyLength(0x30);
    DerBuffer info;
    info.AppendInteger(2);
    // Version 2 with a [0] element names the recipient by key identifier, so no issuer or serial
    // number has to be built.
    info.AppendElement("\x01\x02", 2, 0x80);
    info.AppendBytes(algorithm.Data(), algorithm.Length());
    info.AppendElement("key", 3, 0x04);
    info.WrapContentsAnyLength(0x30);
    Pkcs7RecipientInfo recipient;
    ASSERT_EQ(Pkcs7Message::DecodeRecipientInfo(info, recipient), 0);
    EXPECT_STREQ(recipient.oaepHashAlgorithm.algorithm.CStr(), "2.16.840.1.101.3.4.2.1");
    EXPECT_STREQ(recipient.oaepMaskHashAlgorithm.algorithm.CStr(), "1.3.14.3.2.26");
    EXPECT_EQ(Bytes(recipient.oaepLabel), withLabel ? "lbl" : "");
    EXPECT_EQ(Bytes(recipient.encryptedKey), "key");
  }
  // An EnvelopedData with an originatorInfo [0] has four elements.
  DerBuffer four;
  four.AppendInteger(2);
  // These are three elements, the first being the [0]; with the version before them the sequence
  // has four, where the plain form has three.
  four.AppendBytes("\xa0\x00\x31\x00\x30\x00", 6);
  four.WrapContentsAnyLength(0x30);
  Pkcs7EnvelopedData data;
  EXPECT_EQ(Pkcs7Message::DecodeEnvelopedData(four, data), 447);
  // A serial number that is no INTEGER.
  DerBuffer badSerial;
  badSerial.AppendInteger(0);
  // The first element is a pair of an empty name and an OCTET STRING where the serial number
  // belongs. The rest of the recipient is well formed, so the serial number is the only cause for
  // 446.
  badSerial.AppendBytes("\x30\x05\x30\x00\x04\x01\x01", 7);
  badSerial.AppendBytes("\x30\x03\x06\x01\x2a", 5);
  badSerial.AppendElement("k", 1, 0x04);
  badSerial.WrapContentsAnyLength(0x30);
  Pkcs7RecipientInfo recipient;
  EXPECT_EQ(Pkcs7Message::DecodeRecipientInfo(badSerial, recipient), 446);
}

}  // namespace
}  // namespace velquor
