// The PFX reader against files that openssl, NSS's pk12util and gnutls's
// certtool write from the store fixtures (root, intermediate and leaf with
// the leaf's key): every bag read as those tools list it, the MAC checked,
// wrong passwords, unsupported schemes and damaged files refused.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/der/der_buffer.h"
#include "pki/formats/private_key_encryption.h"
#include "pki/store/certificate_store.h"
#include "pki/store/pkcs12_store.h"
#include "pki/x509/x509_codec.h"
#include "pki/pkcs_tool_fixtures.h"
#include "pki/store_test_support.h"

namespace velquor {
namespace {

using store_test::Bytes;
using store_test::StoreFixture;
using store_test::StorePath;

using pkcs_test::Shell;

class Pkcs12Reader : public pkcs_test::ToolFixtures {
 protected:
  // The PFX that `openssl pkcs12 -export` writes with the options.
  static std::string OpensslPfx(const std::string& options, const std::string& password = "secret") {
    return Made("openssl pkcs12 -export " + options + " -in " + File("leaf.pem") + " -inkey " + File("leaf.key.pem") +
                    " -certfile " + File("cas.pem") + " -name Leaf -passout pass:" + password + " -out " +
                    File("openssl.p12"),
                "openssl.p12");
  }
};

int Open(const std::string& pfx, const char* password, Pkcs12Store& store) {
  return X509Codec::OpenPkcs12(pfx.data(), static_cast<int32_t>(pfx.size()), password, store);
}

// The store holds the three certificates in the tool's order and the leaf's
// key, paired with the leaf through its localKeyId.
void ExpectChainAndLeafKey(Pkcs12Store& store, const std::string& name) {
  SCOPED_TRACE(name);
  ASSERT_EQ(store.certificates.Count(), 3);
  ASSERT_EQ(store.keyBags.Count(), 1);
  ASSERT_EQ(store.certificateKeyIds.Count(), 3);
  ASSERT_EQ(store.keyBagKeyIds.Count(), 1);
  std::vector<std::string> expected = {StoreFixture("leaf.der"), StoreFixture("intermediate.der"),
                                       StoreFixture("root.der")};
  for (const std::string& der : expected) {
    EXPECT_GE(store.SelectByEncoded(der.data(), static_cast<int>(der.size())), 0);
  }
  const auto dump = pki_test::KeyDump(StoreFixture("leaf.key.txt"));
  const AsymmetricKey& key = store.keyBags.At(0)->key;
  EXPECT_EQ(key.type, AsymmetricKey::kRsa);
  EXPECT_EQ(store_test::StripLeadingZeros(Bytes(key.rsa.d)), store_test::StripLeadingZeros(dump.at("privateExponent")));
  const int leaf = store.SelectByEncoded(expected[0].data(), static_cast<int>(expected[0].size()));
  ASSERT_GE(leaf, 0);
  EXPECT_GT(store.keyBagKeyIds.GetItemLength(0), 0);
  EXPECT_EQ(std::string(store.certificateKeyIds.GetItem(leaf), store.certificateKeyIds.GetItemLength(leaf)),
            std::string(store.keyBagKeyIds.GetItem(0), store.keyBagKeyIds.GetItemLength(0)));
  EXPECT_EQ(store.CurrentKey(), &store.keyBags.At(0)->key);
}

TEST_F(Pkcs12Reader, OpensslSchemes) {
  const struct {
    const char* options;
  } cases[] = {
      {""},  // PBES2 with AES-256-CBC and hmacWithSHA256, SHA-256 MAC
      {"-legacy"},  // PBE-SHA1-3DES keys, PBE-SHA1-RC2-40 certificates, SHA-1 MAC
      {"-keypbe AES-128-CBC -certpbe DES-EDE3-CBC -macalg sha512"},
      {"-legacy -keypbe PBE-SHA1-2DES -certpbe PBE-SHA1-RC4-128 -macalg sha1"},
      {"-legacy -keypbe PBE-SHA1-RC2-128 -certpbe PBE-SHA1-RC4-40 -iter 1"},
      {"-keypbe NONE -certpbe NONE -macalg sha384"},
  };
  for (const auto& c : cases) {
    const std::string pfx = OpensslPfx(c.options);
    ASSERT_FALSE(pfx.empty()) << c.options;
    Pkcs12Store store;
    ASSERT_EQ(Open(pfx, "secret", store), 0) << c.options << ": " << store.errorText.CStr();
    ExpectChainAndLeafKey(store, c.options);
  }
}

TEST_F(Pkcs12Reader, Pk12utilAndCerttoolFiles) {
  if (Shell("command -v pk12util").empty() || Shell("command -v certtool").empty()) {
    GTEST_SKIP() << "libnss3-tools or gnutls-bin not installed";
  }
  // NSS: import openssl's file into a fresh database, export it again.
  const std::string nss = File("nss");
  Shell("mkdir -p " + nss + " && certutil -N -d sql:" + nss + " --empty-password");
  Shell("pk12util -i " + StorePath("leaf_aes.p12") + " -d sql:" + nss + " -W secret");
  Shell("pk12util -o " + File("nss.p12") + " -n 'store.example.com - Velquor Tests' -d sql:" + nss + " -W secret");
  Shell("pk12util -o " + File("nss_legacy.p12") + " -n 'store.example.com - Velquor Tests' -d sql:" + nss +
      " -W secret -c 'PKCS #12 V2 PBE With SHA-1 And 3KEY Triple DES-CBC'"
      " -C 'PKCS #12 V2 PBE With SHA-1 And 40 Bit RC2 CBC' -M SHA-1");
  // gnutls: the chain with the leaf's key, PBES2 by default and the PKCS#12 3DES scheme.
  for (const char* cipher : {"aes-128", "3des-pkcs12"}) {
    Shell("certtool --to-p12 --load-certificate " + File("chain.pem") + " --load-privkey " + File("leaf.key.pem") +
        " --p12-name Leaf --password secret --pkcs-cipher " + cipher + " --outder --outfile " + File(cipher) +
        ".p12");
  }
  for (const char* name : {"nss.p12", "nss_legacy.p12", "aes-128.p12", "3des-pkcs12.p12"}) {
    const std::string pfx = pki_test::ReadFile(File(name));
    ASSERT_FALSE(pfx.empty()) << name;
    Pkcs12Store store;
    ASSERT_EQ(Open(pfx, "secret", store), 0) << name << ": " << store.errorText.CStr();
    ExpectChainAndLeafKey(store, name);
  }
}

TEST_F(Pkcs12Reader, PasswordsAndTheMac) {
  const std::string pfx = OpensslPfx("");
  Pkcs12Store wrong;
  EXPECT_EQ(Open(pfx, "Secret", wrong), 500);
  EXPECT_EQ(wrong.keyBags.Count() + wrong.certificates.Count(), 0);
  // Without a MAC the wrong password shows in the decryption.
  Pkcs12Store noMac;
  EXPECT_EQ(Open(OpensslPfx("-nomac"), "Secret", noMac), 500);
  Pkcs12Store legacyNoMac;
  EXPECT_EQ(Open(OpensslPfx("-legacy -nomac"), "wrong", legacyNoMac), 500);

  // One changed byte in the MAC, or in the content it covers, is refused.
  Pkcs12Store shell;
  shell.pfxData.Assign(pfx.data(), static_cast<int>(pfx.size()));
  ASSERT_EQ(shell.Parse(), 0);
  const std::string digest = Bytes(shell.macDigest);
  const std::size_t at = pfx.rfind(digest);
  ASSERT_NE(at, std::string::npos);
  std::string badMac = pfx;
  badMac[at + digest.size() - 1] ^= 0x01;
  Pkcs12Store tampered;
  EXPECT_EQ(Open(badMac, "secret", tampered), 500);
  std::string badContent = pfx;
  badContent[pfx.size() / 2] ^= 0x01;
  Pkcs12Store altered;
  EXPECT_EQ(Open(badContent, "secret", altered), 500);

  // Empty passwords, whichever form the writer derived its keys from.
  for (const char* options : {"", "-legacy"}) {
    Pkcs12Store empty;
    EXPECT_EQ(Open(OpensslPfx(options, ""), "", empty), 0) << options << ": " << empty.errorText.CStr();
    EXPECT_EQ(empty.certificates.Count(), 3) << options;
    Pkcs12Store nullPassword;
    EXPECT_EQ(Open(OpensslPfx(options, ""), nullptr, nullPassword), 0) << options;
  }
}

// Bytes with every occurrence of from replaced by to (same length).
std::string Patch(std::string bytes, const std::string& from, const std::string& to) {
  for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1))
    bytes.replace(at, from.size(), to);
  return bytes;
}

TEST_F(Pkcs12Reader, UnsupportedSchemesAre271) {
  const std::string pfx = OpensslPfx("-nomac");
  // hmacWithSHA256 (1.2.840.113549.2.9) turned into an unassigned PRF arc.
  const std::string prf("\x2a\x86\x48\x86\xf7\x0d\x02\x09", 8);
  Pkcs12Store badPrf;
  EXPECT_EQ(Open(Patch(pfx, prf, std::string("\x2a\x86\x48\x86\xf7\x0d\x02\x7f", 8)), "secret", badPrf), 271);
  // AES-256-CBC (2.16.840.1.101.3.4.1.42) turned into AES-256-OFB (.43).
  const std::string aes("\x60\x86\x48\x01\x65\x03\x04\x01\x2a", 9);
  Pkcs12Store badCipher;
  EXPECT_EQ(Open(Patch(pfx, aes, std::string("\x60\x86\x48\x01\x65\x03\x04\x01\x2b", 9)), "secret", badCipher),
            271);
  // A MAC digest the reader does not know: SHA-1's OID with another last arc.
  const std::string withMac = OpensslPfx("-macalg sha1");
  Pkcs12Store unknownDigest;
  EXPECT_EQ(Open(Patch(withMac, std::string("\x06\x05\x2b\x0e\x03\x02\x1a", 7),
                       std::string("\x06\x05\x2b\x0e\x03\x02\x12", 7)),
                 "secret", unknownDigest),
            271);
}

// Iteration counts far beyond any writer's would hold the reader up: the
// one derivation budget refuses them with its own code.
TEST(Pkcs12Protection, IterationCountsAreBounded) {
  const ByteString sha256("2.16.840.1.101.3.4.2.1");
  const ByteString digest(std::string(32, 'x').c_str());
  EXPECT_EQ(PrivateKeyEncryption::VerifyPkcs12Mac(sha256, digest, ByteString("salt"), 10000001, ByteString("data"),
                                                  ByteString("pw")),
            key_encryption_codes::kTooMuchWork);
  EXPECT_EQ(PrivateKeyEncryption::VerifyPkcs12Mac(sha256, digest, ByteString("salt"), 1, ByteString("data"),
                                                  ByteString("pw")),
            500);
  DerBuffer pbe;  // pbeWithSHAAnd3-KeyTripleDES-CBC, salt, 10000001 iterations
  pbe.AppendOid("1.2.840.113549.1.12.1.3");
  DerBuffer parameters;
  parameters.AppendElement("saltsalt", 8, 0x04);
  parameters.AppendInteger(10000001);
  parameters.WrapContentsAnyLength(0x30);
  pbe.AppendBytes(parameters.Data(), parameters.Length());
  pbe.WrapContentsAnyLength(0x30);
  WipingStringBuffer plain;
  EXPECT_EQ(PrivateKeyEncryption::DecryptPkcs12Content(pbe, ByteString("12345678"), ByteString("pw"), plain),
            key_encryption_codes::kTooMuchWork);
}

TEST_F(Pkcs12Reader, DamagedInputGivesAClearError) {
  const std::string pfx = OpensslPfx("-keypbe NONE -certpbe NONE -nomac");
  // Deeply nested SEQUENCEs inside a data ContentInfo's OCTET STRING.
  std::string nested;
  for (int i = 0; i < 200; ++i) nested = "\x30\x80" + nested;
  nested += std::string(400, '\0');
  DerBuffer safe;
  safe.AppendOid("1.2.840.113549.1.7.1");
  DerBuffer octets;
  octets.AppendElement(nested.data(), static_cast<int>(nested.size()), 0x04);
  octets.WrapContentsAnyLength(0xA0);
  safe.AppendBytes(octets.Data(), octets.Length());
  safe.WrapContentsAnyLength(0x30);
  DerBuffer shell;
  shell.AppendInteger(3);
  shell.AppendBytes(safe.Data(), safe.Length());
  shell.WrapContentsAnyLength(0x30);
  std::string overLong = pfx;
  overLong[3] = static_cast<char>(overLong[3] + 8);  // the outer length claims more than there is

  pki_test::ExpectRefusals({
      {"empty", "", 447},
      {"truncated", pfx.substr(0, pfx.size() - 10), 446},
      {"over-long", overLong, 446},
      {"deeply nested", Bytes(shell), 447},
      {"not a PFX", std::string("\x04\x01\x00", 3), 446},
  }, [](const std::string& input) {
    Pkcs12Store store;
    return Open(input, "", store);
  });
  // A CRL bag (or any bag type but keys and certificates) stops the reading.
  const std::string certBag("\x06\x0b\x2a\x86\x48\x86\xf7\x0d\x01\x0c\x0a\x01\x03", 13);
  Pkcs12Store crlBag;
  EXPECT_EQ(Open(Patch(pfx, certBag, std::string("\x06\x0b\x2a\x86\x48\x86\xf7\x0d\x01\x0c\x0a\x01\x04", 13)), "",
                 crlBag),
            446);
  EXPECT_STREQ(crlBag.errorText.CStr(), "Failed to parse SafeBag.");
}

// The PFX as one store entry: selection inside it by subject and
// thumbprint, a subject that matches nothing reported as not found.
TEST_F(Pkcs12Reader, FillsTheCertificateStore) {
  const std::string pfx = pki_test::ReadFile(StorePath("certtool_ca_first.p12"));
  Pkcs12Store read;
  ASSERT_EQ(Open(pfx, "secret", read), 0) << read.errorText.CStr();
  CertificateStore store;
  ASSERT_EQ(store.AddPkcs12(read), 0);
  EXPECT_EQ(store.SelectBySubject("CN=nobody"), 272);
  ASSERT_EQ(store.SelectBySubject("CN=store.example.com, O=Velquor Tests"), 0);
  ASSERT_NE(store.X509(), nullptr);
  EXPECT_EQ(Bytes(store.X509()->encoded), StoreFixture("leaf.der"));
  EXPECT_TRUE(store.HasPrivateKey());
  const std::string root = store_test::OpensslHex("root.der", "-fingerprint -sha256");
  ASSERT_EQ(store.SelectBySubject(("Thumbprint=" + root).c_str()), 0);
  EXPECT_EQ(Bytes(store.X509()->encoded), StoreFixture("root.der"));
  EXPECT_FALSE(store.HasPrivateKey());
}

}  // namespace
}  // namespace velquor
