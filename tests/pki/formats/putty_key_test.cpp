// PuTTY key files: puttygen's version 2 and 3 files of every key type read
// by the library, the library's version 2 files read by puttygen, the
// wrong-password text, line ends, and the header and cost checks of the
// reader.

#include <gtest/gtest.h>

#include <string>

#include "crypto/provider/crypto_provider.h"
#include "pki/formats/ssh/putty_key_material.h"
#include "pki/ssh_test_support.h"

namespace velquor {
namespace {

using ssh_test::Bytes;
using ssh_test::HaveTools;

constexpr const char* kWrongPassword = "Error decoding key: The specified password is not correct.";

class PuttyKeys : public ssh_test::KeyFileTest {
 protected:
  void SetUp() override {
    FileTestDir::SetUp();
    PutFile("pw", "pass phrase");
    PutFile("empty", "");
  }

  // A puttygen key of the type, saved again with the version, encryption
  // and Argon2 parameters of ppkParam (empty: puttygen's defaults).
  std::string Generate(const std::string& type, const std::string& name) {
    const std::string path = Path(name + ".ppk");
    std::string bits = type == "dsa" ? " -b 1024" : type.rfind("ecdsa", 0) == 0 ? " -b " + type.substr(5) : "";
    const std::string kind = type.rfind("ecdsa", 0) == 0 ? "ecdsa" : type;
    pki_test::Run("puttygen -q -t " + kind + bits + " -C 'made by puttygen' -o " + path + " --new-passphrase " +
                  Path("empty"));
    return path;
  }
  std::string Resave(const std::string& from, const std::string& name, const std::string& ppkParam,
                     bool encrypted) {
    const std::string path = Path(name + ".ppk");
    pki_test::Run("puttygen " + from + " -P --old-passphrase " + Path("empty") + " --new-passphrase " +
                  Path(encrypted ? "pw" : "empty") + (ppkParam.empty() ? "" : " --ppk-param " + ppkParam) +
                  " -o " + path);
    return path;
  }
  // puttygen's public line of a PPK file, "type base64".
  std::string PuttygenLine(const std::string& path, const char* passwordFile = "pw") {
    return TypeAndBlob(pki_test::Run("puttygen " + path + " --old-passphrase " + Path(passwordFile) + " -L"));
  }
  int Read(const std::string& text, const char* password, AsymmetricKey& key, ByteString* error = nullptr) {
    return CertificateFormats::ReadPuttyKey(key, text.data(), static_cast<int>(text.size()), password, error);
  }
};

TEST_F(PuttyKeys, PuttygenFilesOfEveryTypeAndVersion) {
  if (!HaveTools({"puttygen", "ssh-keygen"})) GTEST_SKIP() << "puttygen or ssh-keygen missing";
  const struct {
    const char* param;
    bool encrypted;
  } variants[] = {
      {"version=2", false},
      {"version=2", true},
      {"version=3", false},
      {"kdf=argon2id,memory=1024,passes=2,parallelism=1", true},
      {"kdf=argon2i,memory=512,passes=1,parallelism=2", true},
      {"kdf=argon2d,memory=256,passes=3,parallelism=1", true},
  };
  for (const char* type : {"rsa", "dsa", "ecdsa256", "ecdsa384", "ecdsa521", "ed25519", "ed448"}) {
    const std::string original = Generate(type, type);
    for (const auto& v : variants) {
      SCOPED_TRACE(std::string(type) + " " + v.param + (v.encrypted ? " encrypted" : ""));
      const std::string path = Resave(original, "variant", v.param, v.encrypted);
      const std::string text = ReadFile(path);
      ASSERT_NE(text.find("PuTTY-User-Key-File-"), std::string::npos);
      AsymmetricKey key;
      ByteString error;
      ASSERT_EQ(Read(text, v.encrypted ? "pass phrase" : "", key, &error), 0) << Bytes(error);
      EXPECT_EQ(TypeAndBlob(PublicLine(key)), PuttygenLine(path));
      // The private fields: the key written as OpenSSH signs for ssh-keygen
      // (which knows no Ed448).
      if (std::string(type) != "ed448" && v.encrypted) {
        ByteString openssh;
        ASSERT_EQ(CertificateFormats::WriteOpenSshPrivateKey(key, "", "", openssh), 0);
        EXPECT_TRUE(SignsAndVerifies(PutFile("from.ppk.openssh", Bytes(openssh)), PublicLine(key)));
      }
    }
  }
}

TEST_F(PuttyKeys, WrongPasswordAndLineEnds) {
  if (!HaveTools({"puttygen"})) GTEST_SKIP() << "puttygen missing";
  const std::string original = Generate("ed25519", "ed");
  for (const char* param : {"version=2", "kdf=argon2id,memory=256,passes=1,parallelism=1"}) {
    SCOPED_TRACE(param);
    const std::string text = ReadFile(Resave(original, "sealed", param, true));
    for (const char* wrong : {"pass phrasE", "", static_cast<const char*>(nullptr)}) {
      AsymmetricKey key;
      ByteString error;
      EXPECT_EQ(Read(text, wrong, key, &error), 280);
      EXPECT_EQ(Bytes(error), kWrongPassword);
      EXPECT_EQ(Read(text, wrong, key, nullptr), 280);
    }
    // CR LF line ends read as LF ones do.
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    AsymmetricKey fromLf, fromCrlf;
    ASSERT_EQ(Read(text, "pass phrase", fromLf), 0);
    ASSERT_EQ(Read(crlf, "pass phrase", fromCrlf), 0);
    EXPECT_TRUE(fromLf.Equals(fromCrlf));
  }
  // An unencrypted version 2 file is read whatever the password.
  const std::string plain = ReadFile(Resave(original, "plain2", "version=2", false));
  AsymmetricKey key;
  EXPECT_EQ(Read(plain, "any password", key), 0);
}

TEST_F(PuttyKeys, LibraryFilesReadByPuttygen) {
  if (!HaveTools({"puttygen", "ssh-keygen", "openssl"})) GTEST_SKIP() << "puttygen, ssh-keygen or openssl missing";
  for (const char* kind : ssh_test::kSshKinds) {
    for (const char* password : {"", "pass phrase"}) {
      SCOPED_TRACE(std::string(kind) + (password[0] ? " encrypted" : " plain"));
      AsymmetricKey key;
      MakeKey(kind, key);
      key.SetAttribute("Comment", "from the library \xc3\xa9");
      ByteString text;
      ASSERT_EQ(CertificateFormats::WritePuttyKey(key, password, text), 0);
      const std::string file = PutFile("ours.ppk", Bytes(text));
      EXPECT_EQ(TypeAndBlob(PublicLine(key)), PuttygenLine(file, password[0] ? "pw" : "empty"));
      const std::string converted = Path("ours.openssh");
      remove(converted.c_str());
      pki_test::Run("puttygen " + file + " --old-passphrase " + Path(password[0] ? "pw" : "empty") +
                    " -O private-openssh-new -o " + converted);
      EXPECT_TRUE(SignsAndVerifies(converted, PublicLine(key), password));
      // And back through the library's reader.
      AsymmetricKey back;
      ASSERT_EQ(Read(Bytes(text), password, back), 0);
      EXPECT_EQ(PublicLine(back), PublicLine(key));
    }
  }
}

TEST_F(PuttyKeys, WriterLayout) {
  if (!HaveTools({"openssl"})) GTEST_SKIP() << "openssl missing";
  AsymmetricKey rsa;
  MakeKey("rsa", rsa);
  ByteString plain, sealed;
  ASSERT_EQ(CertificateFormats::WritePuttyKey(rsa, "", plain), 0);
  ASSERT_EQ(CertificateFormats::WritePuttyKey(rsa, "pw", sealed), 0);
  const std::string text = Bytes(plain);
  // A dated default comment, CR LF lines, 64-character Base64 lines.
  char date[16];
  const time_t now = time(nullptr);
  strftime(date, sizeof date, "%Y%m%d", gmtime(&now));
  EXPECT_EQ(text.substr(0, 50), "PuTTY-User-Key-File-2: ssh-rsa\r\nEncryption: none\r\n");
  EXPECT_NE(text.find(std::string("Comment: rsa-key-") + date + "\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nPublic-Lines: 6\r\n"), std::string::npos);  // a 279-byte blob
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  auto privateBytes = [](const std::string& t) {
    const std::size_t start = t.find("Private-Lines: ");
    const std::size_t body = t.find("\r\n", start) + 2;
    ByteString b64 = pki_test::Buffer(t.substr(body, t.find("\r\nPrivate-MAC") - body));
    b64.DecodeBase64(0, 0, 1);
    return b64.Length();
  };
  EXPECT_EQ(privateBytes(Bytes(sealed)) % 16, 0);
  EXPECT_NE(privateBytes(text) % 16, 0);  // no padding without encryption (d, p, q, qInv of a 2048-bit key)

  AsymmetricKey k1;
  k1.type = AsymmetricKey::kEc;
  ASSERT_EQ(CryptoProvider::GenerateEcKey(10, k1.ec, CryptoProvider::kDefaultProvider, nullptr), 0);
  ByteString untouched;
  untouched.Assign("untouched");
  EXPECT_EQ(CertificateFormats::WritePuttyKey(k1, "", untouched), 1424);
  EXPECT_EQ(Bytes(untouched), "untouched");
}

TEST_F(PuttyKeys, MalformedFilesAndCostLimits) {
  if (!HaveTools({"puttygen"})) GTEST_SKIP() << "puttygen missing";
  const std::string original = Generate("ed25519", "ed");
  const std::string v3 = ReadFile(Resave(original, "v3", "kdf=argon2id,memory=256,passes=1,parallelism=1", true));
  const std::string v2 = ReadFile(Resave(original, "v2", "version=2", false));
  auto replace = [](std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, text.find('\n', at) - at, to);
    return text;
  };
  auto lowerMac = [](std::string text) {
    const std::size_t at = text.find("Private-MAC: ") + 13;
    for (std::size_t i = at; i < text.size(); ++i) text[i] = static_cast<char>(std::toupper(text[i]));
    return text;
  };
  const struct {
    const char* name;
    std::string text;
    int rc;
    bool wrongPasswordText;
  } cases[] = {
      {"upper-case MAC", lowerMac(v3), 0, false},
      {"capital encryption name", replace(v3, "Encryption:", "Encryption: AES256-CBC"), 280, false},
      {"unknown version", replace(v2, "PuTTY-User-Key-File-2", "PuTTY-User-Key-File-4: ssh-ed25519"), 280, false},
      {"unknown derivation", replace(v3, "Key-Derivation:", "Key-Derivation: Argon2x"), 280, false},
      {"no public lines", replace(v2, "Public-Lines:", "Public-Lines: 0"), 280, false},
      {"too many public lines", replace(v2, "Public-Lines:", "Public-Lines: 100000"), 280, false},
      {"MAC of a plain file", replace(v2, "Private-MAC:", "Private-MAC: 00"), 280, false},
      {"4 GiB of memory", replace(v3, "Argon2-Memory:", "Argon2-Memory: 4194304"), 280, false},
      {"negative memory", replace(v3, "Argon2-Memory:", "Argon2-Memory: -1"), 280, false},
      {"a million passes", replace(v3, "Argon2-Passes:", "Argon2-Passes: 1000000"), 280, false},
      {"256 MiB over 64 passes",
       replace(replace(v3, "Argon2-Memory:", "Argon2-Memory: 262144"), "Argon2-Passes:", "Argon2-Passes: 64"), 280,
       false},
      {"a thousand lanes", replace(v3, "Argon2-Parallelism:", "Argon2-Parallelism: 1000"), 280, false},
      {"no lanes", replace(v3, "Argon2-Parallelism:", "Argon2-Parallelism: 0"), 280, false},
      {"missing header", replace(v2, "Comment:", "Remark: x"), 280, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AsymmetricKey key;
    ByteString error;
    EXPECT_EQ(Read(c.text, "pass phrase", key, &error), c.rc);
    EXPECT_EQ(Bytes(error), c.wrongPasswordText ? kWrongPassword : "");
  }

  // A blob field that overruns its blob reads as unreadable key data, with
  // the wrong-password text also for a plain file (whose MAC matches).
  PuttyMacInput mac;
  PuttyKeyMaterial material;
  ASSERT_EQ(material.Derive(2, false, ""), 0);
  mac.typeName.Assign("ssh-ed25519");
  mac.encryption.Assign("none");
  mac.comment.Assign("c");
  const std::size_t pubAt = v2.find("Public-Lines: ");
  const std::size_t pubBody = v2.find('\n', pubAt) + 1;
  ByteString publicBlob = pki_test::Buffer(v2.substr(pubBody, v2.find("Private-Lines") - pubBody));
  ASSERT_EQ(publicBlob.DecodeBase64(0, 0, 1), 0);
  mac.publicBlob.CopyFrom(publicBlob);
  mac.privateBlob.Assign("\0\0\0\x40" "four", 8);
  ByteString macHex;
  ASSERT_EQ(mac.Compute(2, material.macKey, macHex), 0);
  ByteString file;
  file.Assign("PuTTY-User-Key-File-2: ssh-ed25519\nEncryption: none\nComment: c\nPublic-Lines: 2\n");
  file.AppendBase64(publicBlob.Data(), publicBlob.Length(), 1, 64, 0);
  file.AppendText("\nPrivate-Lines: 1\n");
  file.AppendBase64(mac.privateBlob.Data(), mac.privateBlob.Length(), 0, 0, 0);
  file.AppendText("\nPrivate-MAC: ");
  file.AppendString(macHex);
  AsymmetricKey key;
  ByteString error;
  EXPECT_EQ(Read(Bytes(file), "", key, &error), 280);
  EXPECT_EQ(Bytes(error), kWrongPassword);
}

}  // namespace
}  // namespace velquor
