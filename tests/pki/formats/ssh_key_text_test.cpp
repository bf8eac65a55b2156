// SSH public key text, OpenSSH and SSH2 private key files against
// ssh-keygen and puttygen, and the bcrypt_pbkdf key derivation against
// python3-bcrypt.

#include <gtest/gtest.h>

#include <string>

#include "crypto/provider/crypto_provider.h"
#include "foundation/io/wire_buffer.h"
#include "pki/formats/private_key_encryption.h"
#include "pki/ssh_test_support.h"
#include "tool_oracle.h"

namespace velquor {
namespace {

using pki_test::Buffer;
using ssh_test::Bytes;
using ssh_test::HaveTools;
using ssh_test::kSshKinds;


class SshKeyText : public ssh_test::KeyFileTest {};

// The Base64 body of an armoured text (header lines skipped), decoded.
std::string ArmourBody(const std::string& text, const char* label) {
  std::string body;
  std::size_t at = text.find(std::string("BEGIN ") + label);
  at = text.find('\n', at);
  while (at != std::string::npos && at + 1 < text.size()) {
    const std::size_t end = text.find('\n', at + 1);
    const std::string line = text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    if (line.find("END ") != std::string::npos) break;
    if (line.find(':') == std::string::npos) body += line;
    at = end;
  }
  ByteString bytes = Buffer(body);
  EXPECT_EQ(bytes.DecodeBase64(0, 0, 1), 0);
  return Bytes(bytes);
}

// Reads SSH strings and uint32 values from a byte string.
struct SshReader {
  explicit SshReader(const std::string& bytes) : data(Buffer(bytes)) {}
  std::string String() {
    ByteString out;
    ok = ok && data.ReadUInt32Prefixed(out) == 0;
    return Bytes(out);
  }
  int UInt32() {
    int value = -1;
    ok = ok && data.ReadUInt32(value) == 0;
    return value;
  }
  WireBuffer data;
  bool ok = true;
};

TEST(SshIntegers, SignedFormWithoutSurplusZeros) {
  const struct {
    std::string value;
    std::string wire;
  } cases[] = {
      {"", std::string("\0\0\0\0", 4)},
      {std::string("\0", 1), std::string("\0\0\0\0", 4)},
      {"\x7f", std::string("\0\0\0\x01\x7f", 5)},
      {"\x80", std::string("\0\0\0\x02\0\x80", 6)},
      {std::string("\0\0\x81\x01", 4), std::string("\0\0\0\x03\0\x81\x01", 7)},
      {std::string("\0\x7f\xff", 3), std::string("\0\0\0\x02\x7f\xff", 6)},
  };
  for (const auto& c : cases) {
    WireBuffer out;
    ASSERT_EQ(CertificateFormats::PutSshInteger(out, Buffer(c.value)), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.Bytes()), out.Length()), c.wire);
  }
}

TEST_F(SshKeyText, OneLineAndArmouredFormsReadBySshKeygen) {
  if (!HaveTools({"ssh-keygen", "openssl"})) GTEST_SKIP() << "ssh-keygen or openssl missing";
  for (const char* kind : kSshKinds) {
    SCOPED_TRACE(kind);
    AsymmetricKey key;
    std::string pem;
    MakeKey(kind, key, &pem);
    const std::string line = PublicLine(key, "backup");
    // ssh-keygen's own public text of the same private key file.
    if (!pem.empty()) {
      EXPECT_EQ(TypeAndBlob(line), TypeAndBlob(pki_test::Run("ssh-keygen -y -f " + pem)));
    }
    const std::string listed = pki_test::Run("ssh-keygen -l -f " + PutFile("one.pub", line));
    EXPECT_NE(listed.find(" backup ("), std::string::npos) << listed;

    PemArmor armoured;
    ASSERT_EQ(CertificateFormats::WriteSshPublicKey(key, 1, 72, "backup", armoured), 0);
    const std::string imported = pki_test::Run("ssh-keygen -i -m RFC4716 -f " + PutFile("rfc.pub", Bytes(armoured)));
    EXPECT_EQ(TypeAndBlob(imported), TypeAndBlob(line));

    // A private key gives the text of its public half.
    AsymmetricKey publicHalf;
    ASSERT_EQ(key.CopyPublicTo(publicHalf), 0);
    EXPECT_EQ(PublicLine(publicHalf, "backup"), line);
  }
}

TEST_F(SshKeyText, TextLayout) {
  if (!HaveTools({"openssl"})) GTEST_SKIP() << "openssl missing";
  AsymmetricKey ed;
  MakeKey("ed25519", ed);
  const std::string line = PublicLine(ed, "backup");
  ASSERT_EQ(line.size(), 11 + 1 + 68 + 1 + 6);  // a 51-byte blob is 68 characters
  EXPECT_EQ(line.substr(0, 12), "ssh-ed25519 ");
  EXPECT_EQ(line.substr(80), " backup");
  EXPECT_EQ(PublicLine(ed, ""), line.substr(0, 81));  // the space before an empty comment stays

  AsymmetricKey rsa;
  MakeKey("rsa", rsa);
  EXPECT_EQ(PublicLine(rsa).back(), ' ');  // no line end in the one-line form
  const struct {
    int width;
    const char* comment;
    std::size_t bodyLine;
  } cases[] = {{72, "backup", 72}, {70, "", 64}, {64, "a comment longer than any line width at all, kept whole", 64}};
  for (const auto& c : cases) {
    PemArmor armour;
    ASSERT_EQ(CertificateFormats::WriteSshPublicKey(rsa, 1, c.width, c.comment, armour), 0);
    const std::string text = Bytes(armour);
    std::string expectedHead = "---- BEGIN SSH2 PUBLIC KEY ----\r\n";
    if (c.comment[0] != 0) expectedHead += std::string("Comment: ") + c.comment + "\r\n\r\n";
    ASSERT_EQ(text.substr(0, expectedHead.size()), expectedHead) << c.width;
    const std::string firstBody = text.substr(expectedHead.size(), text.find("\r\n", expectedHead.size()) -
                                                                       expectedHead.size());
    EXPECT_EQ(firstBody.size(), c.bodyLine) << c.width;
    EXPECT_EQ(text.substr(text.size() - 33), "\r\n---- END SSH2 PUBLIC KEY ----\r\n");
  }
}

TEST(SshKeyTextRefusals, KeysWithoutSshForm) {
  PemArmor out;
  out.Assign("untouched");
  AsymmetricKey none;
  EXPECT_EQ(CertificateFormats::WriteSshPublicKey(none, 0, 72, "", out), 280);
  AsymmetricKey k1;
  ASSERT_EQ(CryptoProvider::GenerateEcKey(10, k1.ec, CryptoProvider::kDefaultProvider, nullptr), 0);  // secp256k1
  k1.type = AsymmetricKey::kEc;
  EXPECT_EQ(CertificateFormats::WriteSshPublicKey(k1, 0, 72, "", out), 1424);
  AsymmetricKey x25519;
  ASSERT_EQ(CryptoProvider::GenerateEcKey(EcKey::kX25519, x25519.edwards, CryptoProvider::kDefaultProvider, nullptr), 0);
  x25519.type = AsymmetricKey::kEdwards;
  EXPECT_EQ(CertificateFormats::WriteSshPublicKey(x25519, 1, 72, "", out), 1424);
  ByteString file;
  EXPECT_EQ(CertificateFormats::WriteOpenSshPrivateKey(k1, "", "", file), 1424);
  EXPECT_EQ(Bytes(out), "untouched");
}

// --- OpenSSH private keys ----------------------------------------------------

TEST_F(SshKeyText, OpenSshPrivateKeysUsedBySshKeygen) {
  if (!HaveTools({"ssh-keygen", "openssl"})) GTEST_SKIP() << "ssh-keygen or openssl missing";
  for (const char* kind : kSshKinds) {
    for (const char* password : {"", "correct horse"}) {
      SCOPED_TRACE(std::string(kind) + (password[0] ? " encrypted" : " plain"));
      AsymmetricKey key;
      MakeKey(kind, key);
      ByteString pem;
      ASSERT_EQ(CertificateFormats::WriteOpenSshPrivateKey(key, password, "key comment", pem), 0);
      const std::string file = PutFile(std::string(kind) + ".openssh", Bytes(pem));
      const std::string derived = pki_test::Run("ssh-keygen -y -P '" + std::string(password) + "' -f " + file);
      EXPECT_EQ(derived, TypeAndBlob(PublicLine(key)) + " key comment\n");
      // The private fields sign what the public ones verify.
      EXPECT_TRUE(SignsAndVerifies(file, PublicLine(key), password));
    }
  }
}

TEST_F(SshKeyText, OpenSshStructure) {
  if (!HaveTools({"openssl"})) GTEST_SKIP() << "openssl missing";
  AsymmetricKey ed;
  MakeKey("ed25519", ed);
  // 8 + 15 + 36 + 68 + 4 bytes before the comment: 131 + 13 is a multiple of 16.
  for (const std::string comment : {"", "thirteen char", "a"}) {
    SCOPED_TRACE(comment);
    ByteString pem;
    ASSERT_EQ(CertificateFormats::WriteOpenSshPrivateKey(ed, nullptr, comment.c_str(), pem), 0);
    // LF line ends: ssh-keygen refuses this armour with CR LF.
    EXPECT_EQ(Bytes(pem).substr(0, 36), "-----BEGIN OPENSSH PRIVATE KEY-----\n");
    EXPECT_EQ(Bytes(pem).find('\r'), std::string::npos);
    SshReader r(ArmourBody(Bytes(pem), "OPENSSH PRIVATE KEY"));
    ByteString magic;
    r.data.ReadBytes(15, magic);
    EXPECT_EQ(Bytes(magic), std::string("openssh-key-v1\0", 15));
    EXPECT_EQ(r.String(), "none");
    EXPECT_EQ(r.String(), "none");
    EXPECT_EQ(r.String(), "");
    EXPECT_EQ(r.UInt32(), 1);
    EXPECT_EQ(r.String().size(), 51u);
    SshReader section(r.String());
    ASSERT_TRUE(r.ok);
    const std::size_t unpadded = 131 + comment.size();
    const std::size_t padding = 16 - unpadded % 16;
    ASSERT_EQ(section.data.Length(), static_cast<int>(unpadded + padding));
    EXPECT_EQ(section.UInt32(), section.UInt32());
    EXPECT_EQ(section.String(), "ssh-ed25519");
    EXPECT_EQ(section.String(), Bytes(ed.edwards.rawPublicKey));
    EXPECT_EQ(section.String(), Bytes(ed.edwards.rawPrivateKey) + Bytes(ed.edwards.rawPublicKey));
    EXPECT_EQ(section.String(), comment);
    for (std::size_t i = 1; i <= padding; ++i) EXPECT_EQ(section.data.ReadByte(), static_cast<int>(i));
  }

  // With a password: aes256-cbc, bcrypt with a 16-byte salt and 16 rounds,
  // the section as long as the padded plain one; fresh salt and check value
  // on every write.
  ByteString first, second;
  ASSERT_EQ(CertificateFormats::WriteOpenSshPrivateKey(ed, "pw", "a", first), 0);
  ASSERT_EQ(CertificateFormats::WriteOpenSshPrivateKey(ed, "pw", "a", second), 0);
  EXPECT_NE(Bytes(first), Bytes(second));
  SshReader r(ArmourBody(Bytes(first), "OPENSSH PRIVATE KEY"));
  r.data.Skip(15);
  EXPECT_EQ(r.String(), "aes256-cbc");
  EXPECT_EQ(r.String(), "bcrypt");
  SshReader options(r.String());
  EXPECT_EQ(options.String().size(), 16u);
  EXPECT_EQ(options.UInt32(), 16);
  EXPECT_EQ(options.data.Remaining(), 0);
  EXPECT_EQ(r.UInt32(), 1);
  r.String();
  EXPECT_EQ(r.String().size(), 144u);

  // RSA lists n before e in the private section.
  AsymmetricKey rsa;
  MakeKey("rsa", rsa);
  ByteString structure;
  ASSERT_EQ(PrivateKeyEncryption::EncodeOpenSshKey(structure, "", "", nullptr, &rsa.rsa, nullptr, "", 0), 0);
  SshReader all(Bytes(structure));
  all.data.Skip(15);
  for (int i = 0; i < 3; ++i) all.String();
  all.UInt32();
  SshReader blob(all.String());
  SshReader privateSection(all.String());
  EXPECT_EQ(blob.String(), "ssh-rsa");
  const std::string e = blob.String();
  const std::string n = blob.String();
  privateSection.data.Skip(8);
  EXPECT_EQ(privateSection.String(), "ssh-rsa");
  EXPECT_EQ(privateSection.String(), n);
  EXPECT_EQ(privateSection.String(), e);
  ASSERT_EQ(n[0], '\0');  // n's top bit is set: the signed form needs the zero byte

  // The cipher name as the caller spells it; another cipher is refused.
  ASSERT_EQ(PrivateKeyEncryption::EncodeOpenSshKey(structure, "pw", "", nullptr, &rsa.rsa, nullptr, "AES256-CBC", 1), 0);
  SshReader upper(Bytes(structure));
  upper.data.Skip(15);
  EXPECT_EQ(upper.String(), "AES256-CBC");
  structure.Assign("untouched");
  EXPECT_EQ(PrivateKeyEncryption::EncodeOpenSshKey(structure, "pw", "", nullptr, &rsa.rsa, nullptr, "aes256-ctr", 1),
            1424);
  EXPECT_EQ(PrivateKeyEncryption::EncodeOpenSshKey(structure, "", "", nullptr, nullptr, nullptr, "", 1), 1424);
  EXPECT_EQ(Bytes(structure), "untouched");
}

TEST(BcryptKeyDerivation, MatchesPythonBcrypt) {
  if (!HaveTools({"/usr/bin/python3"})) GTEST_SKIP() << "python3 missing";
  const std::string salt("\x01\x02\x80\xff salt bytes", 16);
  for (int rounds : {1, 16, 64}) {
    SCOPED_TRACE(rounds);
    ByteString key, iv;
    ASSERT_EQ(PrivateKeyEncryption::DeriveBcryptKey("correct horse", "bcrypt", salt.data(), 16, rounds, key, iv), 0);
    std::string expected;
    ASSERT_TRUE(testing_oracle::RunSystemPython(
        "import bcrypt, sys\n"
        "salt = open(sys.argv[1], 'rb').read()\n"
        "print(bcrypt.kdf(b'correct horse', salt, 48, " + std::to_string(rounds) +
            ", ignore_few_rounds=True).hex())\n",
        salt, &expected));
    ByteString both;
    both.AppendHex(key.Data(), key.Length());
    both.AppendHex(iv.Data(), iv.Length());
    both.ToLowerAscii();
    EXPECT_EQ(Bytes(both) + "\n", expected);
  }
  // Another KDF name leaves key and IV alone; the name's case does not matter.
  ByteString key, iv;
  key.Assign("k");
  iv.Assign("i");
  EXPECT_EQ(PrivateKeyEncryption::DeriveBcryptKey("pw", "none", salt.data(), 16, 16, key, iv), 0);
  EXPECT_EQ(Bytes(key) + Bytes(iv), "ki");
  EXPECT_EQ(PrivateKeyEncryption::DeriveBcryptKey("pw", "BCrypt", salt.data(), 16, 2, key, iv), 0);
  EXPECT_EQ(key.Length() + iv.Length(), 48);
}

// --- SSH2 private key files ----------------------------------------------------

TEST_F(SshKeyText, Ssh2PrivateKeysImportedByPuttygen) {
  if (!HaveTools({"puttygen", "openssl"})) GTEST_SKIP() << "puttygen or openssl missing";
  PutFile("pass", "secret words");
  for (const char* kind : {"rsa", "dsa"}) {
    for (const char* password : {"", "secret words"}) {
      SCOPED_TRACE(std::string(kind) + (password[0] ? " encrypted" : " plain"));
      AsymmetricKey key;
      MakeKey(kind, key);
      PemArmor text;
      ASSERT_EQ(CertificateFormats::WriteSsh2PrivateKey(key, 72, "from the library", password, text), 0);
      const std::string file = PutFile("key.ssh2", Bytes(text));
      const std::string listed = pki_test::Run("puttygen " + file + " --old-passphrase " + Path("pass") + " -L");
      EXPECT_EQ(listed, TypeAndBlob(PublicLine(key)) + " from the library\n");
      // The private fields: puttygen's OpenSSH export of the import signs.
      const std::string converted = Path("converted");
      remove(converted.c_str());
      pki_test::Run("puttygen " + file + " --old-passphrase " + Path("pass") + " -O private-openssh-new -o " + converted);
      EXPECT_TRUE(SignsAndVerifies(converted, PublicLine(key), password));
    }
  }
}

TEST_F(SshKeyText, Ssh2Structure) {
  if (!HaveTools({"openssl"})) GTEST_SKIP() << "openssl missing";
  AsymmetricKey rsa;
  MakeKey("rsa", rsa);
  PemArmor plain;
  ASSERT_EQ(CertificateFormats::WriteSsh2PrivateKey(rsa, 72, "", nullptr, plain), 0);
  const std::string text = Bytes(plain);
  const std::string begin = "---- BEGIN SSH2 ENCRYPTED PRIVATE KEY ----\r\n";
  ASSERT_EQ(text.substr(0, begin.size()), begin);
  EXPECT_EQ(text.find("\r\n", begin.size()) - begin.size(), 72u);
  SshReader outer(ArmourBody(text, "SSH2 ENCRYPTED PRIVATE KEY"));
  EXPECT_EQ(static_cast<uint32_t>(outer.UInt32()), 0x3f6ff9ebu);
  EXPECT_EQ(outer.UInt32(), outer.data.Length());
  EXPECT_EQ(outer.String(), "if-modn{sign{rsa-pkcs1-sha1},encrypt{rsa-pkcs1v2-oaep}}");
  EXPECT_EQ(outer.String(), "none");
  const std::string inner = outer.String();
  SshReader fields(inner);
  EXPECT_EQ(fields.UInt32(), static_cast<int>(inner.size()) - 4);  // the bytes after the length
  // e = 65537 has 17 bits; the modulus read as stored (PKCS#1 gives it
  // without its zero byte) keeps its own bit count.
  EXPECT_EQ(fields.UInt32(), 17);

  PemArmor sealed;
  ASSERT_EQ(CertificateFormats::WriteSsh2PrivateKey(rsa, 72, "c", "pw", sealed), 0);
  EXPECT_NE(Bytes(sealed).find("----\r\nComment: c\r\n\r\n"), std::string::npos);
  SshReader sealedOuter(ArmourBody(Bytes(sealed), "SSH2 ENCRYPTED PRIVATE KEY"));
  sealedOuter.data.Skip(8);
  sealedOuter.String();
  EXPECT_EQ(sealedOuter.String(), "3des-cbc");
  const std::string data = sealedOuter.String();
  EXPECT_EQ(data.size() % 8, 0u);
  EXPECT_GT(data.size(), inner.size());
  EXPECT_LE(data.size(), inner.size() + 8);
  PemArmor decrypted;
  decrypted.Assign(data.data(), static_cast<int>(data.size()));
  ASSERT_EQ(PrivateKeyEncryption::DecryptWithPassword(Buffer("3des-cbc"), decrypted, "pw", nullptr, 0, 1, nullptr, 0,
                                                      nullptr),
            0);
  EXPECT_EQ(Bytes(decrypted).substr(0, inner.size()), inner);

  // DSA: a zero, then p, g, q, y, x.
  AsymmetricKey dsa;
  MakeKey("dsa", dsa);
  PemArmor dsaText;
  ASSERT_EQ(CertificateFormats::WriteSsh2PrivateKey(dsa, 64, "", "", dsaText), 0);
  SshReader dsaOuter(ArmourBody(Bytes(dsaText), "SSH2 ENCRYPTED PRIVATE KEY"));
  dsaOuter.data.Skip(8);
  EXPECT_EQ(dsaOuter.String(), "dl-modp{sign{dsa-nist-sha1},dh{plain}}");
  dsaOuter.String();
  WireBuffer dsaFields(Buffer(dsaOuter.String()));
  int value = -1;
  dsaFields.Skip(4);
  dsaFields.ReadUInt32(value);
  EXPECT_EQ(value, 0);
  for (const ByteString* expected : {&dsa.dsa.p, &dsa.dsa.g, &dsa.dsa.q, &dsa.dsa.y, &dsa.dsa.x}) {
    ByteString field;
    ASSERT_EQ(dsaFields.ReadBitLengthPrefixed(field), 0);
    std::string want = Bytes(*expected);
    while (!want.empty() && want[0] == 0) want.erase(0, 1);
    EXPECT_EQ(Bytes(field), want);
  }

  // EC keys carry their curve name; Edwards keys have no SSH2 form.
  for (int curve : {1, 10}) {
    AsymmetricKey ec;
    ASSERT_EQ(CryptoProvider::GenerateEcKey(curve, ec.ec, CryptoProvider::kDefaultProvider, nullptr), 0);
    ec.type = AsymmetricKey::kEc;
    PemArmor ecText;
    ASSERT_EQ(CertificateFormats::WriteSsh2PrivateKey(ec, 64, "", "", ecText), 0);
    SshReader ecOuter(ArmourBody(Bytes(ecText), "SSH2 ENCRYPTED PRIVATE KEY"));
    ecOuter.data.Skip(8);
    EXPECT_EQ(ecOuter.String(), "ec-modp");
    ecOuter.String();
    SshReader ecFields(ecOuter.String());
    ecFields.UInt32();
    EXPECT_EQ(ecFields.UInt32(), 1);
    EXPECT_EQ(ecFields.String(), curve == 1 ? "nistp384" : "secp256k1");
  }
  AsymmetricKey ed;
  MakeKey("ed25519", ed);
  PemArmor untouched;
  untouched.Assign("untouched");
  EXPECT_EQ(CertificateFormats::WriteSsh2PrivateKey(ed, 64, "", "", untouched), 280);
  EXPECT_EQ(Bytes(untouched), "untouched");
}

TEST(Ssh2Integers, BitCountOfTheValue) {
  // A 256-byte value with its top bit set counts 2048 bits; one whose first
  // byte is 0x01 counts 2041; leading zero bytes are not written.
  AsymmetricKey key;
  key.type = AsymmetricKey::kDsa;
  key.dsa.p.AppendRepeated(256, '\x80');
  std::string q = std::string(1, '\0') + std::string(255, '\x01');
  key.dsa.q.Assign(q.data(), static_cast<int>(q.size()));
  key.dsa.g.Assign("\x02");
  key.dsa.y.Assign("\x03");
  key.dsa.x.Assign("\x04");
  PemArmor text;
  ASSERT_EQ(CertificateFormats::WriteSsh2PrivateKey(key, 64, "", "", text), 0);
  SshReader outer(ArmourBody(Bytes(text), "SSH2 ENCRYPTED PRIVATE KEY"));
  outer.data.Skip(8);
  outer.String();
  outer.String();
  WireBuffer fields(Buffer(outer.String()));
  fields.Skip(8);
  int bits = 0;
  fields.ReadUInt32(bits);
  EXPECT_EQ(bits, 2048);
  fields.Skip(256);
  fields.ReadUInt32(bits);  // g
  EXPECT_EQ(bits, 2);
  fields.Skip(1);
  fields.ReadUInt32(bits);  // q
  EXPECT_EQ(bits, 254 * 8 + 1);
}

}  // namespace
}  // namespace velquor
