// The input opener over files and memory: DER, Base64 and PEM certificates,
// PFX files (also as Base64 and as the certificate-and-key pair of a PEM
// text), P7B bundles in DER and PEM, PEM keys of every label with and without
// DEK-Info, XML keys, PuTTY files, JWKs and token references, with their log
// lines, detected types, entries and error texts; peer text is never a path.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_test_dir.h"
#include "crypto/provider/crypto_provider.h"
#include "crypto/pubkey/ec_key.h"
#include "pki/formats/certificate_formats.h"
#include "pki/formats/private_key_encryption.h"
#include "pki/store/certificate_store.h"
#include "pki/x509/x509_codec.h"
#include "pki/pki_test_support.h"
#include "pki/security_key_fixture.h"
#include "tool_oracle.h"

namespace velquor {
namespace {

using pki_test::Bytes;

struct Opened {
  int rc = 0;
  int wasFile = -1;
  int type = -1;
  std::string log;
  std::string error;
};

Opened Open(CertificateStore& store, const std::string& data, bool mayBeFile, const char* password = nullptr) {
  Opened o;
  ByteString log, error;
  o.rc = CertificateFormats::OpenStore(store, data.data(), static_cast<int>(data.size()), mayBeFile, password, &log,
                                       &o.wasFile, &o.type, &error);
  o.log = Bytes(log);
  o.error = Bytes(error);
  return o;
}

std::string Base64Lines(const std::string& der) {
  ByteString out;
  out.AppendBase64(der.data(), static_cast<int>(der.size()), 1, 64, 0);
  return Bytes(out);
}

std::string Pem(const std::string& der, const char* label) {
  ByteString out;
  CertificateFormats::EncodePem(der.data(), static_cast<int>(der.size()), label, out);
  return Bytes(out);
}

// The kind of each entry, in order: C certificate, F PFX, K key, B bundle,
// S token reference, J JWK, P key-and-certificate pair.
std::string Kinds(CertificateStore& store) {
  std::string kinds;
  for (int i = 0; i < store.entries.Count(); ++i) {
    CertificateStoreEntry* e = store.entries.At(i);
    kinds += e->certificate ? 'C' : e->pkcs12 ? 'F' : e->key ? 'K' : e->p7b ? 'B' : e->securityKey ? 'S'
           : e->jwk         ? 'J'
           : e->keyPair     ? 'P'
                            : '?';
  }
  return kinds;
}

const char* kBinaryTried =
    "Failed to parse binary ASN.1 input data as PFX certificate.\r\n"
    "Failed to parse binary ASN.1 input data as X509 certificate.\r\n"
    "Failed to parse binary ASN.1 input data as P7B certificate.\r\n";

class StoreOpening : public FileTestDir {
 protected:
  void SetUp() override {
    FileTestDir::SetUp();
    if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl missing";
  }
  std::string Store(const std::string& name) const { return pki_test::ReadFixture("stores/" + name); }
  std::string StorePath(const std::string& name) const { return pki_test::DataPath("stores/" + name); }
  std::string Openssl(const std::string& arguments) const { return pki_test::Run("openssl " + arguments); }

  // Opens the bytes from memory and from a file; checks the detected type
  // of each, the file flag and the kinds of the entries.
  void ExpectBoth(const std::string& bytes, int memoryType, int fileType, const std::string& kinds,
                  const char* password = nullptr) {
    CertificateStore memory;
    Opened m = Open(memory, bytes, true, password);
    EXPECT_EQ(m.rc, 0) << m.log << m.error;
    EXPECT_EQ(m.wasFile, 0);
    EXPECT_EQ(m.type, memoryType) << m.log;
    EXPECT_EQ(Kinds(memory), kinds) << m.log;
    WriteFile("input", bytes);
    CertificateStore file;
    Opened f = Open(file, Path("input"), true, password);
    EXPECT_EQ(f.rc, 0) << f.log << f.error;
    EXPECT_EQ(f.wasFile, 1);
    EXPECT_EQ(f.type, fileType);
    EXPECT_EQ(f.log, "Input data is a file: " + Path("input") + "\r\n" + m.log);
    EXPECT_EQ(Kinds(file), kinds);
  }
};

TEST_F(StoreOpening, BinaryFormats) {
  const std::string leaf = Store("leaf.der");
  {
    SCOPED_TRACE("DER certificate");
    ExpectBoth(leaf, 7, 6, "C");
    CertificateStore store;
    Opened o = Open(store, leaf, false);
    EXPECT_EQ(o.log,
              "Failed to parse binary ASN.1 input data as PFX certificate.\r\n"
              "Successfully parsed binary ASN.1 input data as X509 certificate.\r\n");
    EXPECT_EQ(Bytes(store.X509()->encoded), leaf);
  }
  {
    SCOPED_TRACE("Base64 certificate");
    ExpectBoth(Base64Lines(leaf), 7, 6, "C");
  }
  const std::string pfx = Store("leaf_aes.p12");
  {
    SCOPED_TRACE("PFX");
    ExpectBoth(pfx, 3, 2, "F", "secret");
    ExpectBoth(Base64Lines(pfx), 3, 2, "F", "secret");
    CertificateStore store;
    Opened o = Open(store, pfx, false, "secret");
    EXPECT_EQ(o.log, "Successfully parsed binary ASN.1 input data as PFX certificate.\r\n");
    EXPECT_TRUE(store.HasPrivateKey());
  }
  {
    SCOPED_TRACE("PFX with a wrong password: no other format is tried");
    CertificateStore store;
    Opened o = Open(store, pfx, false, "wrong");
    EXPECT_EQ(o.rc, 271);
    EXPECT_EQ(o.error, "The certificate store could not be opened (Wrong password).");
    EXPECT_EQ(o.log, "");
    EXPECT_EQ(store.entries.Count(), 0);
  }
  {
    SCOPED_TRACE("P7B");
    ExpectBoth(Store("root_leaf_intermediate.p7b"), 12, 11, "B");
    CertificateStore store;
    Opened o = Open(store, Store("root_leaf_intermediate.p7b"), false);
    EXPECT_EQ(o.log,
              "Failed to parse binary ASN.1 input data as PFX certificate.\r\n"
              "Failed to parse binary ASN.1 input data as X509 certificate.\r\n"
              "Successfully parsed binary ASN.1 input data as P7B certificate.\r\n");
    EXPECT_EQ(store.entries.At(0)->p7b->CertificateCount(), 3);
  }
}

TEST_F(StoreOpening, PemCertificatesAndKeys) {
  const std::string root = Openssl("x509 -inform DER -in " + StorePath("root.der"));
  const std::string intermediate = Openssl("x509 -inform DER -in " + StorePath("intermediate.der"));
  const std::string leaf = Openssl("x509 -inform DER -in " + StorePath("leaf.der"));
  const std::string leafKey = Openssl("pkey -inform DER -in " + StorePath("leaf.key.der"));
  const std::string leafRsaKey = Openssl("rsa -traditional -inform DER -in " + StorePath("leaf.key.der"));
  ASSERT_FALSE(leafRsaKey.empty());
  AsymmetricKey expectedKey;
  {
    const std::string der = Store("leaf.key.der");  // PKCS#1
    expectedKey.type = AsymmetricKey::kRsa;
    ASSERT_EQ(CertificateFormats::DecodeRsaPrivateKey(der.data(), static_cast<int>(der.size()), expectedKey.rsa), 0);
  }
  {
    SCOPED_TRACE("a chain and its leaf's key: the pair moves to the front");
    ExpectBoth(root + intermediate + leaf + leafKey, 7, 6, "PCCK");
    CertificateStore store;
    Opened o = Open(store, root + intermediate + leaf + leafKey, false);
    EXPECT_EQ(o.log,
              "Parsed PEM input data successfully.\r\n"
              "PEM tag: CERTIFICATE\r\nSuccessfully parsed PEM(CERTIFICATE) as X509 certificate.\r\n"
              "PEM tag: CERTIFICATE\r\nSuccessfully parsed PEM(CERTIFICATE) as X509 certificate.\r\n"
              "PEM tag: CERTIFICATE\r\nSuccessfully parsed PEM(CERTIFICATE) as X509 certificate.\r\n"
              "PEM tag: PRIVATE KEY\r\nSuccessfully parsed PEM(PRIVATE KEY) as KeyStore.\r\n");
    EXPECT_EQ(Bytes(store.entries.At(0)->keyPair->certificate.encoded), Store("leaf.der"));
    EXPECT_TRUE(store.entries.At(0)->keyPair->key.Equals(expectedKey));
    EXPECT_EQ(Bytes(store.entries.At(1)->certificate->encoded), Store("root.der"));
  }
  for (const std::string& pair : {leaf + leafRsaKey, leafRsaKey + leaf}) {
    SCOPED_TRACE("one certificate and one RSA key: one PFX entry");
    ExpectBoth(pair, 7, 6, "F");
    CertificateStore store;
    Open(store, pair, false);
    EXPECT_EQ(Bytes(store.X509()->encoded), Store("leaf.der"));
    ASSERT_NE(store.CurrentKey(), nullptr);
    EXPECT_TRUE(store.CurrentKey()->HasPrivateKey());
    EXPECT_TRUE(store.CurrentKey()->Equals(expectedKey));
  }
  {
    SCOPED_TRACE("a third, unknown block keeps the entries apart");
    const std::string text = leaf + leafRsaKey + Pem("abc", "X509 CRL");
    CertificateStore store;
    Opened o = Open(store, text, false);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(Kinds(store), "PK");
    EXPECT_NE(o.log.find("PEM tag: X509 CRL\r\nUnknown PEM tag (X509 CRL) was ignored.\r\n"), std::string::npos);
  }
  {
    SCOPED_TRACE("only unknown labels: an empty store and 0");
    CertificateStore store;
    Opened o = Open(store, Pem("abc", "FOO") + Pem("def", "BAR"), false);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(store.entries.Count(), 0);
    EXPECT_EQ(o.log,
              "Parsed PEM input data successfully.\r\nPEM tag: FOO\r\nUnknown PEM tag (FOO) was ignored.\r\n"
              "PEM tag: BAR\r\nUnknown PEM tag (BAR) was ignored.\r\n");
  }
  {
    SCOPED_TRACE("a block whose END label differs ends the listing after the complete blocks");
    std::string broken = Pem(Store("root.der"), "CERTIFICATE");
    broken.replace(broken.find("END CERTIFICATE"), 15, "END CERTIFICATX");
    CertificateStore store;
    Opened o = Open(store, leaf + broken, false);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(Kinds(store), "C");
    EXPECT_EQ(Bytes(store.X509()->encoded), Store("leaf.der"));
  }
}

TEST_F(StoreOpening, PemKeyLabels) {
  const std::string dir = pki_test::DataPath("pem/");
  struct Row {
    const char* file;      // a fixture, or an openssl command writing PEM
    const char* label;     // the log name of the block
    bool isPrivate;
  };
  const Row rows[] = {
      {"rsa.pkcs8.pem", "PRIVATE KEY", true},
      {"rsa.pbes2.aes-256-cbc.pem", "PRIVATE KEY", true},
      {"rsa.trad.pem", "RSA PRIVATE KEY", true},
      {"rsa.trad.aes256.pem", "RSA PRIVATE KEY", true},
      {"rsa.trad.des3.pem", "RSA PRIVATE KEY", true},
      {"dsa.trad.pem", "DSA PRIVATE KEY", true},
      {"ec.trad.pem", "EC PRIVATE KEY", true},
      {"ec.pbes2.pem", "PRIVATE KEY", true},
      {"rsa -pubout -in {}rsa.trad.pem", "PUBLIC KEY", false},
      {"rsa -RSAPublicKey_out -in {}rsa.trad.pem", "RSA PUBLIC KEY", false},
  };
  AsymmetricKey rsaReference;
  {
    CertificateStore store;
    ASSERT_EQ(Open(store, pki_test::ReadFixture("pem/rsa.pkcs8.pem"), false).rc, 0);
    ASSERT_EQ(rsaReference.CopyFrom(*store.CurrentKey()), 0);
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    std::string text;
    std::string command = row.file;
    if (command.find(' ') != std::string::npos) {
      command.replace(command.find("{}"), 2, dir);
      text = Openssl(command);
    } else {
      text = pki_test::ReadFixture(std::string("pem/") + row.file);
    }
    ASSERT_FALSE(text.empty());
    CertificateStore store;
    Opened o = Open(store, text, false, "secret");
    EXPECT_EQ(o.rc, 0) << o.log;
    EXPECT_EQ(o.type, 7);
    EXPECT_NE(o.log.find(std::string("Successfully parsed PEM(") + row.label + ") as KeyStore.\r\n"), std::string::npos)
        << o.log;
    ASSERT_EQ(Kinds(store), "K");
    EXPECT_EQ(store.CurrentKey()->HasPrivateKey(), row.isPrivate);
    if (std::string(row.file).find("rsa") != std::string::npos) {
      AsymmetricKey publicPart;
      ASSERT_EQ(rsaReference.CopyPublicTo(publicPart), 0);
      AsymmetricKey mine;
      ASSERT_EQ(store.CurrentKey()->CopyPublicTo(mine), 0);
      EXPECT_TRUE(mine.Equals(publicPart));
    }
  }
  {
    SCOPED_TRACE("a DEK-Info cipher that the decryption does not know");
    std::string text = pki_test::ReadFixture("pem/rsa.trad.aes256.pem");
    text.replace(text.find("AES-256-CBC"), 11, "XYZ-256-CBC");
    CertificateStore store;
    Opened o = Open(store, text, false, "secret");
    EXPECT_EQ(o.rc, 271);
    EXPECT_EQ(o.error, "The certificate store could not be opened (Unsupported Algorithm).");
  }
  {
    SCOPED_TRACE("a PEM key that does not read: the reader's code");
    CertificateStore store;
    Opened o = Open(store, Pem("not a key", "PRIVATE KEY"), false);
    EXPECT_NE(o.rc, 0);
    EXPECT_NE(o.log.find("Failed to parse PEM(PRIVATE KEY) as KeyStore.\r\n"), std::string::npos);
  }
}

// A wrong password for an encrypted PKCS#8 or a traditional PEM key says
// so; a file that asks for more derivation work than any writer uses is
// refused with its own code and text, before any derivation runs.
TEST_F(StoreOpening, WrongPasswordsAndDerivationLimits) {
  const std::string wrongPassword = "The certificate store could not be opened (Wrong password).";
  const std::string tooMuchWork = kTooMuchWorkText;
  const std::string overBudget("\x02\x04\x00\x98\x96\x81", 6);  // INTEGER 10000001
  constexpr int kDerCode = -1;  // what the DER reader makes of a wrongly decrypted body: 446 or 447
  // The DER body of a PEM fixture and the fixture's text with a new body.
  auto body = [](const char* name) {
    PemArmor armor;
    const std::string text = pki_test::ReadFixture(std::string("pem/") + name);
    PrivateKeyEncryption::DecodePemBlock(armor, "ENCRYPTED PRIVATE KEY", text.data(), static_cast<int>(text.size()),
                                         nullptr, 1);
    return std::string(armor.Data(), static_cast<std::size_t>(armor.Length()));
  };
  // An OpenSSH key (AES-256-CBC, 16 rounds) whose bcrypt rounds are set.
  AsymmetricKey ed;
  ASSERT_EQ(CryptoProvider::GenerateEcKey(EcKey::kEd25519, ed.edwards, 0, nullptr), 0);
  ed.type = AsymmetricKey::kEdwards;
  ByteString openssh;
  ASSERT_EQ(CertificateFormats::WriteOpenSshPrivateKey(ed, "pw", "", openssh), 0);
  auto withRounds = [&](uint32_t rounds) {
    PemArmor armor;
    PrivateKeyEncryption::DecodePemBlock(armor, "OPENSSH PRIVATE KEY", openssh.Data(), openssh.Length(), nullptr, 1);
    std::string file(armor.Data(), static_cast<std::size_t>(armor.Length()));
    // After the "bcrypt" name: the options' length, the salt's length, 16
    // salt bytes, then the rounds.
    const std::size_t at = file.find("bcrypt") + 6 + 4 + 4 + 16;
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>(rounds >> (24 - 8 * i));
    return Pem(file, "OPENSSH PRIVATE KEY");
  };
  const std::string pfx = Store("leaf_aes.p12");
  const struct {
    const char* name;
    std::string input;
    const char* password;
    int code;
    std::string error;
  } cases[] = {
      // The padding does not fit the key of a wrong password.
      {"PBES2, wrong password", pki_test::ReadFixture("pem/rsa.pbes2.aes-256-cbc.pem"), "wrong",
       key_encryption_codes::kNoPemBlock, wrongPassword},
      {"PBES2 over an EC key, wrong password", pki_test::ReadFixture("pem/ec.pbes2.pem"), "wrong",
       key_encryption_codes::kNoPemBlock, wrongPassword},
      {"PBES1, wrong password", pki_test::ReadFixture("pem/rsa.pbes1.PBE-SHA1-DES.pem"), "wrong",
       key_encryption_codes::kNoPemBlock, wrongPassword},
      {"DEK-Info AES-256, wrong password", pki_test::ReadFixture("pem/rsa.trad.aes256.pem"), "wrong", kDerCode,
       wrongPassword},
      {"DEK-Info DES-EDE3, wrong password", pki_test::ReadFixture("pem/rsa.trad.des3.pem"), "wrong", kDerCode,
       wrongPassword},
      {"PKCS#12 PBE-SHA1-3DES, wrong password", pki_test::ReadFixture("pem/rsa.pkcs12pbe.pem"), "wrong",
       key_encryption_codes::kNoPemBlock, wrongPassword},
      {"PBES2 with AES-192, which is not decrypted: the right password", pki_test::ReadFixture(
           "pem/rsa.pbes2.aes-192-cbc.pem"), "secret", 271,
       "The certificate store could not be opened (Unsupported Algorithm)."},
      {"a PKCS#8 key in the clear that does not read", Pem("not a key", "PRIVATE KEY"), "secret", 446, ""},
      {"PBKDF2 over the budget",
       Pem(pki_test::ReplaceElementAt(body("rsa.pbes2.aes-256-cbc.pem"), {0, 1, 0, 1, 1}, overBudget),
           "ENCRYPTED PRIVATE KEY"),
       "secret", key_encryption_codes::kTooMuchWork, tooMuchWork},
      {"PBES1 over the budget",
       Pem(pki_test::ReplaceElementAt(body("rsa.pbes1.PBE-SHA1-DES.pem"), {0, 1, 1}, overBudget),
           "ENCRYPTED PRIVATE KEY"),
       "secret", key_encryption_codes::kTooMuchWork, tooMuchWork},
      {"bcrypt rounds over the budget", withRounds(501), "pw", key_encryption_codes::kTooMuchWork, tooMuchWork},
      {"bcrypt rounds with the top bit set", withRounds(0x80000010u), "pw", key_encryption_codes::kTooMuchWork,
       tooMuchWork},
      {"PFX MAC over the budget", pki_test::ReplaceElementAt(pfx, {2, 2}, overBudget), "secret",
       key_encryption_codes::kTooMuchWork, tooMuchWork},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.input.empty());
    CertificateStore store;
    Opened o = Open(store, c.input, false, c.password);
    if (c.code == kDerCode) {
      EXPECT_TRUE(o.rc == kDerMalformed || o.rc == kDerElementMissing) << o.rc << " " << o.log;
    } else {
      EXPECT_EQ(o.rc, c.code) << o.log;
    }
    EXPECT_EQ(o.error, c.error);
    EXPECT_EQ(store.entries.Count(), 0);
  }
  // The right passwords open the same files; the budget's edges.
  CertificateStore store;
  EXPECT_EQ(Open(store, pki_test::ReadFixture("pem/rsa.trad.aes256.pem"), false, "secret").rc, 0);
  EXPECT_EQ(Open(store, pki_test::ReadFixture("pem/rsa.pkcs12pbe.pem"), false, "secret").rc, 0);
  ASSERT_NE(store.CurrentKey(), nullptr);
  EXPECT_TRUE(store.CurrentKey()->HasPrivateKey());
  EXPECT_EQ(Open(store, withRounds(16), false, "pw").rc, 0);
  EXPECT_EQ(PrivateKeyEncryption::CheckDerivationWork(10000000), 0);
  EXPECT_EQ(PrivateKeyEncryption::CheckDerivationWork(10000001), key_encryption_codes::kTooMuchWork);
  EXPECT_EQ(PrivateKeyEncryption::CheckBcryptRounds(500, 32), 0);   // two output blocks
  EXPECT_EQ(PrivateKeyEncryption::CheckBcryptRounds(1000, 16), 0);  // one
  EXPECT_EQ(PrivateKeyEncryption::CheckBcryptRounds(1001, 16), key_encryption_codes::kTooMuchWork);
}

TEST_F(StoreOpening, PemBundleLabels) {
  const std::string pem = Openssl("pkcs7 -inform DER -in " + StorePath("root_leaf_intermediate.p7b"));
  ASSERT_NE(pem.find("-----BEGIN PKCS7-----"), std::string::npos);
  std::string signedData = pem;
  while (signedData.find("PKCS7-----") != std::string::npos) {
    signedData.replace(signedData.find("PKCS7-----"), 10, "PKCS #7 SIGNED DATA-----");
  }
  for (const std::string& text : {pem, signedData}) {
    CertificateStore store;
    Opened o = Open(store, text, false);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.type, 12);
    EXPECT_EQ(Kinds(store), "B");
    const std::string label = text == pem ? "PKCS7" : "PKCS #7 SIGNED DATA";
    EXPECT_EQ(o.log, "Parsed PEM input data successfully.\r\nPEM tag: " + label +
                         "\r\nSuccessfully parsed PEM(PKCS7) as P7B certificate.\r\n");
  }
}

TEST_F(StoreOpening, TextFormats) {
  {
    SCOPED_TRACE("XML key");
    std::string xml;
    ASSERT_TRUE(testing_oracle::RunSystemPython(
        "import base64\n"
        "from cryptography.hazmat.primitives.asymmetric import rsa\n"
        "n = rsa.generate_private_key(65537, 2048).public_key().public_numbers()\n"
        "b = lambda v: base64.b64encode(v.to_bytes((v.bit_length() + 7) // 8, 'big')).decode()\n"
        "print('<RSAKeyValue><Modulus>%s</Modulus><Exponent>%s</Exponent></RSAKeyValue>' % (b(n.n), b(n.e)))\n",
        "", &xml));
    ExpectBoth(xml, 17, 16, "K");
    CertificateStore store;
    EXPECT_EQ(Open(store, xml, false).log, std::string(kBinaryTried) + "Successfully parsed ASCII input data as XML.\r\n");
  }
  if (testing_oracle::HaveTool("puttygen")) {
    SCOPED_TRACE("PPK");
    WriteFile("empty", "");
    pki_test::Run("puttygen -q -t ed25519 --new-passphrase " + Path("empty") + " -o " + Path("plain.ppk"));
    WriteFile("pass", "secret\n");
    pki_test::Run("puttygen -q -t ed25519 --new-passphrase " + Path("pass") + " -o " + Path("locked.ppk"));
    const std::string plain = pki_test::ReadFile(Path("plain.ppk")), locked = pki_test::ReadFile(Path("locked.ppk"));
    ASSERT_FALSE(plain.empty());
    ExpectBoth(plain, 15, 14, "K");
    ExpectBoth(locked, 15, 14, "K", "secret");
    CertificateStore store;
    Opened o = Open(store, locked, false, "wrong");
    EXPECT_NE(o.rc, 0);
    EXPECT_EQ(o.error, "Error decoding key: The specified password is not correct.");
    EXPECT_EQ(o.log, std::string(kBinaryTried) +
                         "Failed to parse ASCII input data as XML.\r\nFailed to parse ASCII input data as PPK.\r\n");
  }
  {
    SCOPED_TRACE("JWK");
    std::string jwk;
    ASSERT_TRUE(testing_oracle::RunSystemPython(
        "from jwcrypto import jwk\nprint(jwk.JWK.generate(kty='EC', crv='P-256').export_private())\n", "", &jwk));
    ExpectBoth(jwk, 19, 18, "J");
    CertificateStore store;
    Opened o = Open(store, jwk, false);
    EXPECT_EQ(o.log, std::string(kBinaryTried) +
                         "Failed to parse ASCII input data as XML.\r\nFailed to parse ASCII input data as PPK.\r\n"
                         "Successfully parsed ASCII input data as JWK.\r\n");
    EXPECT_TRUE(store.HasPrivateKey());
  }
  {
    SCOPED_TRACE("nothing that reads");
    CertificateStore store;
    Opened o = Open(store, "plain words, no key", false);
    EXPECT_EQ(o.rc, 271);
    EXPECT_EQ(o.error, "The certificate store could not be opened (0x2).");
    EXPECT_EQ(o.type, 0);
  }
}

TEST_F(StoreOpening, SecurityKeyReference) {
  const std::string pem = Openssl("x509 -inform DER -in " + StorePath("leaf.der"));
  std::vector<std::string> values(14, "field");
  values[9] = pem;
  const std::string text = security_key_test::ReferenceText(Path(""), "/opt/token/module.so", values);
  ASSERT_FALSE(text.empty());
  ExpectBoth(text, 20, 20, "S");
  CertificateStore store;
  Opened o = Open(store, text, false);
  EXPECT_EQ(o.log,
            "Parsed PEM input data successfully.\r\nPEM tag: SECURITY KEY\r\n"
            "Successfully parsed PEM(SECURITY KEY) as PKCS#11 Certificate.\r\n");
  EXPECT_EQ(Bytes(store.X509()->encoded), Store("leaf.der"));
  EXPECT_FALSE(store.HasPrivateKey());
}

TEST_F(StoreOpening, SshKeys) {
  if (!testing_oracle::HaveTool("ssh-keygen")) GTEST_SKIP() << "ssh-keygen missing";
  pki_test::Run("ssh-keygen -q -t ed25519 -N secret -C one -f " + Path("ed"));
  pki_test::Run("ssh-keygen -q -t rsa -b 2048 -N '' -C two -f " + Path("rsa"));
  const std::string edPub = pki_test::ReadFile(Path("ed.pub")), rsaPub = pki_test::ReadFile(Path("rsa.pub"));
  ASSERT_FALSE(edPub.empty());
  CertificateStore privateStore;
  Opened o = Open(privateStore, pki_test::ReadFile(Path("ed")), false, "secret");
  ASSERT_EQ(o.rc, 0) << o.log;
  EXPECT_EQ(o.type, 7);
  EXPECT_NE(o.log.find("Successfully parsed PEM(OPENSSH PRIVATE KEY) as KeyStore.\r\n"), std::string::npos);
  EXPECT_TRUE(privateStore.HasPrivateKey());

  // Two key lines joined by CR LF: two keys, the first the same as the private key's.
  const std::string lines = edPub.substr(0, edPub.size() - 1) + "\r\n" + rsaPub;
  ExpectBoth(lines, 10, 13, "KK");
  CertificateStore publicStore;
  o = Open(publicStore, lines, false);
  EXPECT_NE(o.log.find("Successfully parsed ASCII input data as Openssh public key.\r\n"), std::string::npos);
  AsymmetricKey publicPart;
  ASSERT_EQ(privateStore.CurrentKey()->CopyPublicTo(publicPart), 0);
  EXPECT_TRUE(publicStore.entries.At(0)->key->Equals(publicPart));

  // The RFC 4716 form of the RSA key is a PEM-style "SSH2 PUBLIC KEY" block.
  const std::string rfc4716 = pki_test::Run("ssh-keygen -e -m RFC4716 -f " + Path("rsa.pub"));
  CertificateStore ssh2;
  o = Open(ssh2, rfc4716, false);
  ASSERT_EQ(o.rc, 0) << o.log;
  EXPECT_NE(o.log.find("Successfully parsed PEM(SSH2 PUBLIC KEY) as KeyStore.\r\n"), std::string::npos);
  EXPECT_TRUE(ssh2.CurrentKey()->Equals(*publicStore.entries.At(1)->key));
}

// Only with mayBeFile may the data name a file; a name of 1024 bytes or
// more, or of no existing file, is data; text from a peer that happens to
// name a file is read as that text.
TEST_F(StoreOpening, FileOrMemory) {
  WriteFile("leaf.der", Store("leaf.der"));
  const std::string path = Path("leaf.der");
  {
    CertificateStore store;
    Opened o = Open(store, path, false);
    EXPECT_EQ(o.rc, 271);
    EXPECT_EQ(o.wasFile, 0);
    EXPECT_EQ(o.log.find("Input data is a file"), std::string::npos);
  }
  {
    CertificateStore store;
    Opened o = Open(store, Path("missing.der"), true);
    EXPECT_EQ(o.rc, 271);
    EXPECT_EQ(o.wasFile, 0);
  }
  {
    std::string longName = path;
    while (longName.size() < 1024) longName.insert(longName.rfind('/'), "/.");
    CertificateStore store;
    Opened o = Open(store, longName, true);
    EXPECT_EQ(o.wasFile, 0);
    EXPECT_EQ(o.rc, 271);
  }
  {
    // A negative length reads up to the NUL.
    CertificateStore store;
    ByteString log;
    int wasFile = -1, type = -1;
    EXPECT_EQ(CertificateFormats::OpenStore(store, path.c_str(), -1, true, nullptr, &log, &wasFile, &type, nullptr), 0);
    EXPECT_EQ(wasFile, 1);
    EXPECT_EQ(type, 6);
  }
  {
    // The store keeps the file's name and contents, or the bytes.
    CertificateStore store;
    ASSERT_EQ(store.Open(path.c_str(), -1, true, "pw", nullptr, nullptr), 0);
    EXPECT_STREQ(store.fileName.CStr(), path.c_str());
    EXPECT_EQ(Bytes(store.content), Store("leaf.der"));
    EXPECT_EQ(store.detectedType, 6);
    EXPECT_STREQ(store.password.CStr(), "pw");
    const std::string der = Store("leaf.der");
    ASSERT_EQ(store.Open(der.data(), static_cast<int>(der.size()), false, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Bytes(store.content), der);
    EXPECT_STREQ(store.fileName.CStr(), "");
    EXPECT_EQ(store.detectedType, 7);
  }
}

}  // namespace
}  // namespace velquor
