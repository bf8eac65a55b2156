// Password-encrypted keys against openssl: the DEK-Info ciphers of
// traditional PEM files (openssl's own files, the python3-cryptography-vectors
// corpus and files built with `openssl enc`), PBES1 and PBES2 PKCS#8, and the
// files we write, read back by openssl.

#include <gtest/gtest.h>

#include <string>

#include "foundation/der/der_buffer.h"
#include "pki/formats/certificate_formats.h"
#include "pki/formats/pem_armor.h"
#include "pki/formats/private_key_encryption.h"
#include "pki/pki_test_support.h"

namespace velquor {
namespace {

using pki_test::Bytes;
using pki_test::DataPath;

const char* const kLegacy = " -provider legacy -provider default";

// The DER openssl reads from a key file: PKCS#8, or the traditional body.
std::string OpensslDer(const std::string& fixture, const std::string& password, bool traditional) {
  const std::string read = "openssl pkey -in " + DataPath(fixture) + " -passin pass:" + password + kLegacy;
  return pki_test::Run(traditional ? read + " -traditional -outform DER"
                                   : read + " | openssl pkcs8 -topk8 -nocrypt -outform DER");
}

// plain must be der followed by 1 to block bytes of PKCS#7 padding.
void ExpectPadded(const std::string& plain, const std::string& der, std::size_t block, const std::string& name) {
  ASSERT_FALSE(der.empty()) << name;
  ASSERT_GT(plain.size(), der.size()) << name;
  const std::size_t pad = plain.size() - der.size();
  EXPECT_LE(pad, block) << name;
  EXPECT_EQ(plain.substr(0, der.size()), der) << name;
  for (std::size_t i = der.size(); i < plain.size(); ++i)
    EXPECT_EQ(static_cast<std::size_t>(static_cast<unsigned char>(plain[i])), pad) << name;
}

class KeyEncryption : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
  }
};

TEST_F(KeyEncryption, DekInfoFilesOfOpensslAndTheCorpus) {
  const struct {
    const char* file;
    const char* label;
    const char* password;
    std::size_t block;
  } cases[] = {
      {"pem/rsa.trad.des.pem", "RSA PRIVATE KEY", "secret", 8},
      {"pem/rsa.trad.des3.pem", "RSA PRIVATE KEY", "secret", 8},
      {"pem/rsa.trad.aes128.pem", "RSA PRIVATE KEY", "secret", 16},
      {"pem/rsa.trad.aes192.pem", "RSA PRIVATE KEY", "secret", 16},
      {"pem/rsa.trad.aes256.pem", "RSA PRIVATE KEY", "secret", 16},
      {"pem/corpus/key1.pem", "RSA PRIVATE KEY", "123456", 8},
      {"pem/corpus/testrsa-encrypted.pem", "RSA PRIVATE KEY", "password", 16},
      {"pem/corpus/rsa_private_key.pem", "RSA PRIVATE KEY", "123456", 8},
      {"pem/corpus/dsa_private_key.pem", "DSA PRIVATE KEY", "123456", 8},
      {"pem/corpus/ec-trad-aes256.pem", "EC PRIVATE KEY", "123456", 16},
  };
  for (const auto& c : cases) {
    const std::string text = pki_test::ReadFixture(c.file);
    ByteString out;
    ASSERT_EQ(CertificateFormats::DecodePem(text.c_str(), c.label, out, c.password), 0) << c.file;
    ExpectPadded(Bytes(out), OpensslDer(c.file, c.password, true), c.block, c.file);
    // A wrong password decrypts to other bytes; the DER reader is the judge.
    ByteString wrong;
    const int rc = CertificateFormats::DecodePem(text.c_str(), c.label, wrong, "not it");
    EXPECT_TRUE(rc != 0 || Bytes(wrong).substr(0, 16) != Bytes(out).substr(0, 16)) << c.file;
  }
}

// Ciphers openssl does not write into PEM headers: the key derived by `openssl
// enc -md md5` over the IV's first 8 bytes, the body encrypted by `openssl
// enc`.
TEST_F(KeyEncryption, DekInfoCiphersBuiltWithOpensslEnc) {
  const std::string der = OpensslDer("pem/rsa.trad.pem", "", true);
  ASSERT_FALSE(der.empty());
  const struct {
    const char* header;
    const char* encName;
    const char* options;
    bool padded;
  } cases[] = {
      {"3des-cbc", "des-ede3-cbc", "", true},
      {"DES-EDE3-CFB", "des-ede3-cfb", "", false},
      {"RC2-CBC", "rc2-64-cbc", kLegacy, true},
  };
  const std::string iv = "0123456789ABCDEF";
  for (const auto& c : cases) {
    const std::string derived = pki_test::Run(std::string("openssl enc -") + c.encName + c.options +
                                              " -md md5 -pass pass:secret -S " + iv + " -P");
    const auto at = derived.find("key=");
    ASSERT_NE(at, std::string::npos) << c.header;
    const std::string key = derived.substr(at + 4, derived.find('\n', at) - at - 4);
    const std::string body = pki_test::OpensslOnBytes(
        std::string("openssl enc -") + c.encName + c.options + " -K " + key + " -iv " + iv + " -in {}", der);
    ASSERT_FALSE(body.empty()) << c.header;
    ByteString pem;
    const std::string headers = std::string("Proc-Type: 4,ENCRYPTED\r\nDEK-Info: ") + c.header + "," + iv;
    ASSERT_EQ(CertificateFormats::EncodePem(body.data(), static_cast<int>(body.size()), "RSA PRIVATE KEY", 5, 64,
                                            headers.c_str(), pem),
              0);
    ByteString out;
    ASSERT_EQ(CertificateFormats::DecodePem(pem.CStr(), "RSA PRIVATE KEY", out, "secret"), 0) << c.header;
    if (c.padded) {
      ExpectPadded(Bytes(out), der, 8, c.header);
    } else {
      EXPECT_EQ(Bytes(out), der) << c.header;
    }
  }
}

TEST_F(KeyEncryption, DecryptWithPasswordNamesAndSsh2Form) {
  PemArmor data;
  data.Assign("12345678", 8);
  EXPECT_EQ(PrivateKeyEncryption::DecryptWithPassword(ByteString("des-ede3-cbc"), data, "pw", "abcdefgh", 8, 0, nullptr,
                                                      0, nullptr),
            2001);
  EXPECT_EQ(PrivateKeyEncryption::DecryptWithPassword(ByteString("AES-128-CBC"), data, "pw", "abcdefgh", 8, 0, "SHA9",
                                                      0, nullptr),
            3001);
  EXPECT_EQ(Bytes(data), "12345678");

  // SSH2 form: key MD5(pw) || MD5(pw || MD5(pw))[0..8], zero IV.
  const std::string key = pki_test::Run(
      "/usr/bin/python3 -c \"import "
      "hashlib;a=hashlib.md5(b'pw').digest();print((a+hashlib."
      "md5(b'pw'+a).digest()[:8]).hex())\"");
  ASSERT_FALSE(key.empty());
  const std::string plain = "an SSH2 private key blob";
  ByteString cipherText;
  ASSERT_EQ(CertificateFormats::EncryptWithPassword(plain.data(), static_cast<int>(plain.size()), "pw", nullptr, 0, 1,
                                                    cipherText),
            0);
  EXPECT_EQ(Bytes(cipherText),
            pki_test::OpensslOnBytes(
                "openssl enc -des-ede3-cbc -K " + key.substr(0, 48) + " -iv 0000000000000000 -in {}", plain));
  data.Assign(cipherText.Data(), cipherText.Length());
  ASSERT_EQ(
      PrivateKeyEncryption::DecryptWithPassword(ByteString("3des-cbc"), data, "pw", nullptr, 0, 1, nullptr, 0, nullptr),
      0);
  ExpectPadded(Bytes(data), plain, 8, "ssh2");
}

TEST_F(KeyEncryption, EncryptedPemIsReadByOpenssl) {
  const std::string der = OpensslDer("pem/rsa.trad.pem", "", true);
  ByteString pem;
  ASSERT_EQ(CertificateFormats::EncodeEncryptedPem(der.data(), static_cast<int>(der.size()), "RSA PRIVATE KEY",
                                                   "secret", pem),
            0);
  const std::string text = Bytes(pem);
  EXPECT_EQ(text.find("-----BEGIN RSA PRIVATE KEY-----\r\nProc-Type: "
                      "4,ENCRYPTED\r\nDEK-Info: DES-EDE3-CBC,"),
            0u);
  EXPECT_EQ(text.find("\r\n\r\n"), 96u);  // 16 IV digits, then one empty line
  EXPECT_EQ(pki_test::OpensslOnBytes("openssl pkey -in {} -passin pass:secret -traditional -outform DER", text), der);
  ByteString back;
  ASSERT_EQ(CertificateFormats::DecodePem(text.c_str(), "RSA PRIVATE KEY", back, "secret"), 0);
  ExpectPadded(Bytes(back), der, 8, "round trip");
}

TEST_F(KeyEncryption, Pkcs8SchemesOfOpenssl) {
  const struct {
    const char* file;
    const char* password;
    std::size_t block;
  } cases[] = {
      {"pem/rsa.pbes2.des3.pem", "secret", 8},
      {"pem/rsa.pbes2.aes-128-cbc.pem", "secret", 16},
      {"pem/rsa.pbes2.aes-256-cbc.pem", "secret", 16},
      {"pem/rsa.pbes2.hmacWithSHA1.pem", "secret", 16},
      {"pem/rsa.pbes2.hmacWithSHA224.pem", "secret", 16},
      {"pem/rsa.pbes2.hmacWithSHA256.pem", "secret", 16},
      {"pem/rsa.pbes2.hmacWithSHA384.pem", "secret", 16},
      {"pem/rsa.pbes2.hmacWithSHA512.pem", "secret", 16},
      {"pem/rsa.pbes1.PBE-MD5-DES.pem", "secret", 8},
      {"pem/rsa.pbes1.PBE-SHA1-DES.pem", "secret", 8},
      {"pem/rsa.pbes1.PBE-MD5-RC2-64.pem", "secret", 8},
      {"pem/rsa.pbes1.PBE-SHA1-RC2-64.pem", "secret", 8},
      {"pem/ec.pbes2.pem", "secret", 16},
      {"pem/dsa.pbes2.pem", "secret", 8},
      {"pem/corpus/enc2-rsa-pkcs8.pem", "baz", 16},
      {"pem/corpus/ec-pkcs8-encrypted.pem", "123456", 16},
  };
  for (const auto& c : cases) {
    const std::string text = pki_test::ReadFixture(c.file);
    ByteString der;
    ASSERT_EQ(CertificateFormats::DecodePem(text.c_str(), "ENCRYPTED PRIVATE KEY", der, nullptr), 0) << c.file;
    PemArmor out;
    ASSERT_EQ(PrivateKeyEncryption::DecryptPrivateKeyInfo(out, der.Data(), der.Length(), c.password), 0) << c.file;
    ExpectPadded(Bytes(out), OpensslDer(c.file, c.password, false), c.block, c.file);
    // The input may be the output buffer itself.
    PemArmor inPlace;
    inPlace.Assign(der.Data(), der.Length());
    ASSERT_EQ(PrivateKeyEncryption::DecryptPrivateKeyInfo(inPlace, inPlace.Data(), inPlace.Length(), c.password), 0);
    EXPECT_EQ(Bytes(inPlace), Bytes(out)) << c.file;
  }
}

// An EncryptedPrivateKeyInfo rebuilt from the scheme of an openssl file with
// chosen PBKDF2-params, to show that every field is read.
std::string Pbes2(const Pkcs8EncryptionScheme& s, const char* kdfOid, int keyLength, const std::string& prfElement,
                  const char* cipherOid) {
  DerBuffer d;
  d.BeginIndefinite(0x30);
  d.BeginIndefinite(0x30);
  d.AppendOid("1.2.840.113549.1.5.13");
  d.BeginIndefinite(0x30);
  d.BeginIndefinite(0x30);
  d.AppendOid(kdfOid);
  d.BeginIndefinite(0x30);
  d.AppendElement(s.salt.Data(), s.salt.Length(), 0x04);
  d.AppendInteger(s.iterations);
  if (keyLength > 0) d.AppendInteger(keyLength);
  d.AppendBytes(prfElement.data(), static_cast<int>(prfElement.size()));
  d.EndConstructed(0);
  d.EndConstructed(0);
  d.BeginIndefinite(0x30);
  d.AppendOid(cipherOid);
  d.AppendElement(s.iv.Data(), s.iv.Length(), 0x04);
  d.EndConstructed(0);
  d.EndConstructed(0);
  d.EndConstructed(0);
  d.AppendElement(s.encryptedData.Data(), s.encryptedData.Length(), 0x04);
  d.EndConstructed(0);
  return Bytes(d);
}

std::string Prf(const char* oid) {
  DerBuffer d;
  d.AppendOid(oid);
  d.AppendEmptyElement(0x05);
  d.WrapContentsAnyLength(0x30);
  return Bytes(d);
}

TEST_F(KeyEncryption, Pkcs8ParametersAreReadWhole) {
  const std::string text = pki_test::ReadFixture("pem/rsa.pbes2.hmacWithSHA512.pem");
  ByteString der;
  ASSERT_EQ(CertificateFormats::DecodePem(text.c_str(), "ENCRYPTED PRIVATE KEY", der, nullptr), 0);
  Pkcs8EncryptionScheme s;
  ASSERT_EQ(PrivateKeyEncryption::ReadPkcs8Scheme(der.Data(), der.Length(), s), 0);
  EXPECT_EQ(Bytes(s.hashName), "HMAC-SHA512");
  EXPECT_EQ(Bytes(s.cipherName), "AES-256-CBC");
  const std::string plain = OpensslDer("pem/rsa.pbes2.hmacWithSHA512.pem", "secret", false);
  const char* pbkdf2 = "1.2.840.113549.1.5.12";
  const char* aes256 = "2.16.840.1.101.3.4.1.42";
  const std::string sha512 = Prf("1.2.840.113549.2.11");

  // A 16-byte salt with hmacWithSHA256 and AES-256-CBC: the key from
  // Python's PBKDF2 over the whole salt, the body from `openssl enc`.
  Pkcs8EncryptionScheme wide;
  wide.iterations = 2048;
  wide.salt.AppendHexDecoded("00112233445566778899aabbccddeeff");
  wide.iv.AppendHexDecoded("0f0e0d0c0b0a09080706050403020100");
  const std::string key = pki_test::Run(
      "/usr/bin/python3 -c \"import "
      "hashlib;print(hashlib.pbkdf2_hmac('sha256',b'secret',"
      "bytes.fromhex('00112233445566778899aabbccddeeff'),2048,32).hex())\"");
  ASSERT_FALSE(key.empty());
  const std::string body = pki_test::OpensslOnBytes(
      "openssl enc -aes-256-cbc -K " + key.substr(0, 64) + " -iv 0f0e0d0c0b0a09080706050403020100 -in {}", plain);
  wide.encryptedData.Assign(body.data(), static_cast<int>(body.size()));
  const struct {
    const char* name;
    std::string der;
    int code;
  } cases[] = {
      {"as written", Pbes2(s, pbkdf2, 0, sha512, aes256), 0},
      {"a 16-byte salt", Pbes2(wide, pbkdf2, 0, Prf("1.2.840.113549.2.9"), aes256), 0},
      {"with its keyLength", Pbes2(s, pbkdf2, 32, sha512, aes256), 0},
      {"a keyLength of another cipher", Pbes2(s, pbkdf2, 16, sha512, aes256), 1424},
      {"an unknown prf", Pbes2(s, pbkdf2, 0, Prf("1.2.840.113549.2.12"), aes256), 2001},
      {"a prf that is no AlgorithmIdentifier", Pbes2(s, pbkdf2, 0, std::string("\x04\x01\x00", 3), aes256), 1424},
      {"a key derivation other than PBKDF2", Pbes2(s, "1.2.840.113549.1.5.13", 0, sha512, aes256), 2001},
      {"AES-192-CBC", Pbes2(s, pbkdf2, 0, sha512, "2.16.840.1.101.3.4.1.22"), 2001},
  };
  for (const auto& c : cases) {
    PemArmor out("unchanged");
    EXPECT_EQ(PrivateKeyEncryption::DecryptPrivateKeyInfo(out, c.der.data(), static_cast<int>(c.der.size()), "secret"),
              c.code)
        << c.name;
    if (c.code == 0) {
      ExpectPadded(Bytes(out), plain, 16, c.name);
    } else {
      EXPECT_EQ(Bytes(out), "unchanged") << c.name;
    }
  }
}

// PBES1 with MD2, which openssl no longer has: the key and IV from
// pycryptodome's MD2 applied c times to password || salt, the body from
// `openssl enc` with that key and IV.
TEST_F(KeyEncryption, Pkcs8Md2Schemes) {
  const std::string plain = OpensslDer("pem/rsa.pkcs8.pem", "", false);
  const std::string derived = pki_test::Run(
      "/usr/bin/python3 -c \"import functools;from Cryptodome.Hash import MD2;print(functools.reduce("
      "lambda d,_:MD2.new(d).digest(),range(2048),b'secret'+bytes.fromhex('0102030405060708')).hex())\"");
  if (derived.size() < 32) GTEST_SKIP() << "python3-pycryptodome not installed";
  const struct {
    const char* oid;
    const char* encName;
  } cases[] = {{"1.2.840.113549.1.5.1", "des-cbc"}, {"1.2.840.113549.1.5.4", "rc2-64-cbc"}};
  for (const auto& c : cases) {
    const std::string body =
        pki_test::OpensslOnBytes(std::string("openssl enc -") + c.encName + kLegacy + " -K " + derived.substr(0, 16) +
                                     " -iv " + derived.substr(16, 16) + " -in {}",
                                 plain);
    ASSERT_FALSE(body.empty()) << c.encName;
    DerBuffer d;
    d.BeginIndefinite(0x30);
    d.BeginIndefinite(0x30);
    d.AppendOid(c.oid);
    d.BeginIndefinite(0x30);
    d.AppendElement("\x01\x02\x03\x04\x05\x06\x07\x08", 8, 0x04);
    d.AppendInteger(2048);
    d.EndConstructed(0);
    d.EndConstructed(0);
    d.AppendElement(body.data(), static_cast<int>(body.size()), 0x04);
    d.EndConstructed(0);
    PemArmor out;
    ASSERT_EQ(PrivateKeyEncryption::DecryptPrivateKeyInfo(out, d.Data(), d.Length(), "secret"), 0) << c.encName;
    ExpectPadded(Bytes(out), plain, 8, c.encName);
  }
}

// Keys openssl encrypted under schemes beside PBES1 and PBES2 with PBKDF2:
// the PKCS#12 PBE schemes decrypt as they do in PKCS#12 files (a wrong
// password then fails as one); a scheme this library does not have answers
// the unsupported-algorithm code whatever the password, never a wrong
// password.
TEST_F(KeyEncryption, Pkcs8SchemesOfPkcs12AndUnsupportedOnes) {
  const std::string plain = OpensslDer("pem/rsa.pkcs8.pem", "", false);
  ASSERT_FALSE(plain.empty());
  const struct {
    const char* options;  // of openssl pkcs8 -topk8
    int code;             // with the right password
  } cases[] = {
      {"-v1 PBE-SHA1-3DES", 0},
      {"-v1 PBE-SHA1-2DES", 0},
      {"-v1 PBE-SHA1-RC4-128", 0},
      {"-v1 PBE-SHA1-RC2-40", 0},
      {"-v2 aes-192-cbc", 2001},
      {"-v2 aes-256-cbc -v2prf hmacWithSHA512", 0},
      {"-scrypt", 2001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string der = pki_test::Run(std::string("openssl pkcs8 -topk8 -in ") + DataPath("pem/rsa.pkcs8.pem") +
                                          " " + c.options + kLegacy + " -passout pass:secret -outform DER");
    ASSERT_FALSE(der.empty());
    for (const char* password : {"secret", "wrong"}) {
      PemArmor out("unchanged");
      const int rc =
          PrivateKeyEncryption::DecryptPrivateKeyInfo(out, der.data(), static_cast<int>(der.size()), password);
      if (c.code != 0) {
        EXPECT_EQ(rc, c.code) << password;
        EXPECT_EQ(Bytes(out), "unchanged");
      } else if (std::string(password) == "secret") {
        ASSERT_EQ(rc, 0);
        // PKCS#12 schemes take the padding off; PBES2 leaves it.
        EXPECT_EQ(Bytes(out).substr(0, plain.size()), plain);
      } else if (std::string(c.options).rfind("-v1", 0) == 0) {
        // RC4 has no padding to show a wrong password: the bytes then do
        // not read as a key.
        EXPECT_TRUE(rc == 1424 || (rc == 0 && Bytes(out).substr(0, plain.size()) != plain)) << rc;
      }
    }
  }
}

TEST_F(KeyEncryption, Pkcs8Refusals) {
  const auto Der = [](const char* file) {
    ByteString der;
    CertificateFormats::DecodePem(pki_test::ReadFixture(file).c_str(), "ENCRYPTED PRIVATE KEY", der, nullptr);
    return Bytes(der);
  };
  const std::string good = Der("pem/rsa.pbes2.des3.pem");
  const struct {
    const char* name;
    std::string der;
  } cases[] = {
      {"cut short", good.substr(0, 40)},
      {"empty", ""},
      {"not DER", "-----BEGIN"},
  };
  for (const auto& c : cases) {
    PemArmor out;
    EXPECT_EQ(PrivateKeyEncryption::DecryptPrivateKeyInfo(out, c.der.data(), static_cast<int>(c.der.size()), "secret"),
              1424)
        << c.name;
  }
  // A ciphertext that is not a whole number of blocks.
  Pkcs8EncryptionScheme s;
  ASSERT_EQ(PrivateKeyEncryption::ReadPkcs8Scheme(good.data(), static_cast<int>(good.size()), s), 0);
  s.encryptedData.Resize(s.encryptedData.Length() - 3);
  const std::string cut = Pbes2(s, "1.2.840.113549.1.5.12", 0, "", "1.2.840.113549.3.7");
  PemArmor out;
  EXPECT_EQ(PrivateKeyEncryption::DecryptPrivateKeyInfo(out, cut.data(), static_cast<int>(cut.size()), "secret"), 1424);
}

TEST_F(KeyEncryption, EncryptedPrivateKeyInfoIsReadByOpenssl) {
  const std::string info = OpensslDer("pem/rsa.pkcs8.pem", "", false);
  ByteString first;
  ByteString second;
  ASSERT_EQ(
      CertificateFormats::EncodeEncryptedPrivateKeyInfo(info.data(), static_cast<int>(info.size()), "secret", first),
      0);
  ASSERT_EQ(
      CertificateFormats::EncodeEncryptedPrivateKeyInfo(info.data(), static_cast<int>(info.size()), "secret", second),
      0);
  EXPECT_NE(Bytes(first), Bytes(second));
  EXPECT_EQ(Bytes(first).find("-----BEGIN ENCRYPTED PRIVATE KEY-----\r\n"), 0u);
  EXPECT_EQ(pki_test::OpensslOnBytes("openssl pkey -in {} -passin pass:secret | "
                                     "openssl pkcs8 -topk8 -nocrypt -outform DER",
                                     Bytes(first)),
            info);

  ByteString der;
  ASSERT_EQ(CertificateFormats::DecodePem(first.CStr(), "ENCRYPTED PRIVATE KEY", der, nullptr), 0);
  Pkcs8EncryptionScheme s;
  ASSERT_EQ(PrivateKeyEncryption::ReadPkcs8Scheme(der.Data(), der.Length(), s), 0);
  EXPECT_EQ(s.salt.Length(), 8);
  EXPECT_EQ(s.iterations, 2048);
  EXPECT_EQ(Bytes(s.cipherName), "DES-EDE3-CBC");
  EXPECT_EQ(Bytes(s.hashName), "HMAC-SHA1");
  PemArmor back;
  ASSERT_EQ(PrivateKeyEncryption::DecryptPrivateKeyInfo(back, der.Data(), der.Length(), "secret"), 0);
  ExpectPadded(Bytes(back), info, 8, "round trip");
}

}  // namespace
}  // namespace velquor
