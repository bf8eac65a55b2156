// Password-encrypted keys against openssl: the DEK-Info ciphers of
// traditional PEM files (openssl's own files, the python3-cryptography-vectors
// corpus and files built with `openssl enc`), PBES1 and PBES2 PKCS#8, and the
// files we write, read back by openssl.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/der/der_buffer.h"
#include "pki/formats/certificate_formats.h"
#include "pki/formats/pem_armor.h"
#include "pki/formats/private_key_encryption.h"
#include "pki/x509/asymmetric_key.h"
#include "pki/pki_test_support.h"

namespace velquor {
namespace {

using pki_test::Bytes;
using pki_test::DataPath;
using pki_test::Hex;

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
  } cases[] = {
      {"pem/rsa.pbes2.des3.pem", "secret"},
      {"pem/rsa.pbes2.aes-128-cbc.pem", "secret"},
      {"pem/rsa.pbes2.aes-256-cbc.pem", "secret"},
      {"pem/rsa.pbes2.hmacWithSHA1.pem", "secret"},
      {"pem/rsa.pbes2.hmacWithSHA224.pem", "secret"},
      {"pem/rsa.pbes2.hmacWithSHA256.pem", "secret"},
      {"pem/rsa.pbes2.hmacWithSHA384.pem", "secret"},
      {"pem/rsa.pbes2.hmacWithSHA512.pem", "secret"},
      {"pem/rsa.pbes1.PBE-MD5-DES.pem", "secret"},
      {"pem/rsa.pbes1.PBE-SHA1-DES.pem", "secret"},
      {"pem/rsa.pbes1.PBE-MD5-RC2-64.pem", "secret"},
      {"pem/rsa.pbes1.PBE-SHA1-RC2-64.pem", "secret"},
      {"pem/ec.pbes2.pem", "secret"},
      {"pem/dsa.pbes2.pem", "secret"},
      {"pem/corpus/enc2-rsa-pkcs8.pem", "baz"},
      {"pem/corpus/ec-pkcs8-encrypted.pem", "123456"},
  };
  for (const auto& c : cases) {
    const std::string text = pki_test::ReadFixture(c.file);
    ByteString der;
    ASSERT_EQ(CertificateFormats::DecodePem(text.c_str(), "ENCRYPTED PRIVATE KEY", der, nullptr), 0) << c.file;
    PemArmor out;
    ASSERT_EQ(PrivateKeyEncryption::DecryptPrivateKeyInfo(out, der.Data(), der.Length(), c.password), 0) << c.file;
    EXPECT_EQ(Bytes(out), OpensslDer(c.file, c.password, false)) << c.file;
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
      EXPECT_EQ(Bytes(out), plain) << c.name;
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
    EXPECT_EQ(Bytes(out), plain) << c.encName;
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
        EXPECT_EQ(Bytes(out), plain);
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

// The encrypted keys openssl made (PBES2 with AES-256-CBC and with 3DES,
// PBES1 with SHA-1 and DES) as DER, and whether openssl reads one with the
// password: `openssl pkey` on the bytes.
const char* const kWrappedKeys[] = {"pem/ec.pbes2.pem", "pem/dsa.pbes2.pem", "pem/rsa.pbes1.PBE-SHA1-DES.pem"};

std::string WrappedKeyDer(const char* file) {
  ByteString der;
  CertificateFormats::DecodePem(pki_test::ReadFixture(file).c_str(), "ENCRYPTED PRIVATE KEY", der, nullptr);
  return Bytes(der);
}

bool OpensslReads(const std::string& der) {
  return pki_test::OpensslOnBytes(std::string("openssl pkey -inform DER -in {} -passin pass:secret -noout") + kLegacy +
                                      " 2>/dev/null && echo read",
                                  der) == "read\n";
}

bool WeRead(const std::string& der) {
  AsymmetricKey key;
  return CertificateFormats::ReadPkcs8PrivateKey(key, der.data(), static_cast<int>(der.size()), 0, 1, "secret") == 0;
}

// The size of the header (tag and length) of the DER element at the bytes.
std::size_t HeaderSize(const std::string& der, std::size_t at) {
  const auto first = static_cast<uint8_t>(der[at + 1]);
  return 2 + ((first & 0x80) != 0 ? first & 0x7F : 0);
}

// Appends the offsets of the header bytes of every element of a DER tree.
void HeaderBytes(const std::string& der, std::size_t start, std::size_t end, std::vector<std::size_t>& headers) {
  for (std::size_t at = start; at + 2 <= end;) {
    const std::size_t header = HeaderSize(der, at);
    std::size_t length = header == 2 ? static_cast<uint8_t>(der[at + 1]) : 0;
    for (std::size_t i = at + 2; i < at + header; ++i) length = length << 8 | static_cast<uint8_t>(der[i]);
    for (std::size_t i = at; i < at + header; ++i) headers.push_back(i);
    if ((der[at] & 0x20) != 0) HeaderBytes(der, at + header, at + header + length, headers);
    at += header + length;
  }
}

// Every byte of the wrapper, the encryptedData header included, set to
// three other values: where openssl refuses the edit the key is not read. An
// edit of a tag or a length is read exactly where openssl reads it, but for
// the prf's parameters, NULL here (RFC 8018, B.1) while openssl takes any
// element; an edit of the contents (an OID, the salt, the iteration count,
// the IV) may be refused where openssl reads it, since the IV's first block
// is the key's own first bytes, whose version number the key reader holds to
// 0 or 1.
TEST_F(KeyEncryption, Pkcs8WrapperEditsAreRefusedAsOpensslRefusesThem) {
  int edits = 0;
  int agreed = 0;
  for (const char* file : kWrappedKeys) {
    SCOPED_TRACE(file);
    const std::string der = WrappedKeyDer(file);
    ASSERT_FALSE(der.empty());
    ASSERT_TRUE(OpensslReads(der));
    ASSERT_TRUE(WeRead(der));
    std::vector<std::size_t> headers;
    HeaderBytes(der, 0, der.size(), headers);
    // Up to the contents of encryptedData, the last element.
    const std::size_t dataAt = der.size() - pki_test::ElementAt(der, {1}).size();
    const std::size_t encryptedData = dataAt + HeaderSize(der, dataAt);
    // The NULL after hmacWithSHA256.
    const std::size_t prfNull = der.find(std::string("\x2a\x86\x48\x86\xf7\x0d\x02\x09\x05\x00", 10)) + 8;
    for (std::size_t at = 0; at < encryptedData; ++at) {
      const auto byte = static_cast<uint8_t>(der[at]);
      const bool header = std::find(headers.begin(), headers.end(), at) != headers.end();
      for (const uint8_t value : {static_cast<uint8_t>(byte ^ 0x01), static_cast<uint8_t>(byte ^ 0x80),
                                  static_cast<uint8_t>(byte + 1)}) {
        if (value == byte) continue;
        std::string edited = der;
        edited[at] = static_cast<char>(value);
        const bool openssl = OpensslReads(edited);
        const bool ours = WeRead(edited);
        ++edits;
        agreed += openssl == ours ? 1 : 0;
        if (at == prfNull || at == prfNull + 1) {
          EXPECT_FALSE(ours) << "prf parameters byte " << at << " set to " << int{value};
        } else if (header) {
          EXPECT_EQ(ours, openssl) << "header byte " << at << " set to " << int{value};
        } else if (!openssl) {
          EXPECT_FALSE(ours) << "contents byte " << at << " set to " << int{value};
        }
      }
    }
  }
  std::printf("openssl agrees on %d of %d wrapper edits\n", agreed, edits);
}

// The contents of the DER element at the path.
std::string ContentsAt(const std::string& der, std::initializer_list<int> path) {
  const std::string element = pki_test::ElementAt(der, path);
  return element.empty() ? "" : element.substr(HeaderSize(element, 0));
}

// The CBC padding of the keys openssl encrypted, set to each wrong form: the
// key and IV of the fixture from `openssl kdf` (PBKDF2) or Python's SHA-1
// (PBES1), the body decrypted and encrypted again without padding by
// `openssl enc -nopad`. Every padding byte is checked, as openssl checks
// them; a padding of another length that is whole still reads.
TEST_F(KeyEncryption, Pkcs8PaddingIsCheckedAsOpensslChecksIt) {
  const struct {
    const char* file;
    const char* cipher;  // of openssl enc
    int keyLength;
    std::size_t block;
    bool pbes1;
  } keys[] = {
      {"pem/ec.pbes2.pem", "aes-256-cbc", 32, 16, false},
      {"pem/dsa.pbes2.pem", "des-ede3-cbc", 24, 8, false},
      {"pem/rsa.pbes1.PBE-SHA1-DES.pem", "des-cbc", 8, 8, true},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(k.file);
    const std::string der = WrappedKeyDer(k.file);
    const std::string salt = Hex(ContentsAt(der, k.pbes1 ? std::initializer_list<int>{0, 1, 0}
                                                         : std::initializer_list<int>{0, 1, 0, 1, 0}));
    const std::string count = ContentsAt(der, k.pbes1 ? std::initializer_list<int>{0, 1, 1}
                                                      : std::initializer_list<int>{0, 1, 0, 1, 1});
    int iterations = 0;
    for (char c : count) iterations = iterations << 8 | static_cast<uint8_t>(c);
    std::string key;
    std::string iv;
    if (k.pbes1) {
      const std::string derived = pki_test::Run(
          "/usr/bin/python3 -c \"import hashlib;d=b'secret'+bytes.fromhex('" + salt + "')\nfor _ in range(" +
          std::to_string(iterations) + "): d=hashlib.sha1(d).digest()\nprint(d[:16].hex())\"");
      key = derived.substr(0, 16);
      iv = derived.substr(16, 16);
    } else {
      const std::string derived = pki_test::Run("openssl kdf -keylen " + std::to_string(k.keyLength) +
                                                " -kdfopt digest:SHA256 -kdfopt pass:secret -kdfopt hexsalt:" + salt +
                                                " -kdfopt iter:" + std::to_string(iterations) + " PBKDF2");
      for (char c : derived) {
        if (std::isxdigit(static_cast<unsigned char>(c))) key += static_cast<char>(std::tolower(c));
      }
      iv = Hex(ContentsAt(der, {0, 1, 1, 1}));
    }
    ASSERT_EQ(key.size(), static_cast<std::size_t>(2 * k.keyLength));
    const std::string enc = std::string("openssl enc -") + k.cipher + kLegacy + " -nopad -K " + key + " -iv " + iv;
    const std::string padded = pki_test::OpensslOnBytes(enc + " -d -in {}", ContentsAt(der, {1}));
    ASSERT_FALSE(padded.empty());
    const std::size_t n = static_cast<uint8_t>(padded.back());
    ASSERT_TRUE(n >= 1 && n <= k.block) << n;
    const std::string plain = padded.substr(0, padded.size() - n);
    const auto pad = [](std::size_t count, std::size_t value) { return std::string(count, static_cast<char>(value)); };
    struct Variant {
      std::string name;
      std::string plain;
      bool read;
    };
    std::vector<Variant> variants = {
        {"as openssl made it", plain + pad(n, n), true},
        {"a count of 0", plain + pad(n - 1, n) + pad(1, 0), false},
        {"a count above the block", plain + pad(n - 1, n) + pad(1, k.block + 1), false},
        {"a count that takes a byte of the key", plain.substr(0, plain.size() - 1) + pad(n + 1, n + 1), false},
    };
    if (n >= 2) {
      variants.push_back({"a shorter padding after a byte more", plain + pad(1, 0) + pad(n - 1, n - 1), true});
    }
    for (std::size_t i = 0; i + 1 < n; ++i) {
      std::string changed = plain + pad(n, n);
      changed[plain.size() + i] = static_cast<char>(n ^ 1);
      variants.push_back({"padding byte " + std::to_string(i + 1) + " of " + std::to_string(n) + " changed", changed,
                          false});
    }
    for (const Variant& v : variants) {
      const std::string body = pki_test::OpensslOnBytes(enc + " -in {}", v.plain);
      ASSERT_EQ(body.size(), padded.size()) << v.name;
      DerBuffer data;
      data.AppendElement(body.data(), static_cast<int>(body.size()), 0x04);
      const std::string edited = pki_test::ReplaceElementAt(der, {1}, Bytes(data));
      EXPECT_EQ(OpensslReads(edited), v.read) << v.name;
      EXPECT_EQ(WeRead(edited), v.read) << v.name;
    }
  }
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
  EXPECT_EQ(Bytes(back), info);
}

}  // namespace
}  // namespace velquor
