// The key readers against the files of real tools: OpenSSH keys from
// ssh-keygen under every cipher it offers, the exports of puttygen (OpenSSH,
// SSH2 private and public files), PKCS#8, SubjectPublicKeyInfo and PEM from
// openssl; and the SSH fingerprints against ssh-keygen -l.

#include <gtest/gtest.h>

#include <string>

#include "crypto/cipher_test_util.h"
#include "crypto/provider/crypto_provider.h"
#include "crypto/pubkey/ec_engine.h"
#include "foundation/core/result_codes.h"
#include "foundation/der/der_buffer.h"
#include "pki/store/certificate_store.h"
#include "foundation/io/wire_buffer.h"
#include "pki/ssh_test_support.h"

namespace velquor {
namespace {

using pki_test::Buffer;
using ssh_test::Bytes;
using ssh_test::HaveTools;

// Expected for a wrong password as well as for an unknown type, cipher or curve, so the code alone
// does not tell a caller which of them it was.
constexpr int kFormatError = 280;

// The tests lean on two outside checks rather than on the library agreeing with itself: a
// fingerprint computed by ssh-keygen, and a signature made with the key as read and checked
// against a public line.
class KeyReaders : public ssh_test::KeyFileTest {
 protected:
  // The decoded body of an armoured text: the lines between BEGIN and END,
  // header lines (those holding ':', and their continuations) skipped.
  static std::string Body(const std::string& text) {
    // Matches both armour styles, "-----BEGIN" and "---- BEGIN", since the search is for the word
    // and its blank and not for the dashes. Without a BEGIN line both finds give npos, the loop
    // does not run and the result is an empty string, which callers catch with ASSERT_FALSE or
    // through a failing read.
    std::string body;
    std::size_t at = text.find("BEGIN ");
    at = text.find('\n', at);
    bool continued = false;
    while (at != std::string::npos && at + 1 < text.size()) {
      const std::size_t end = text.find('\n', at + 1);
      // at stands on the line break before the current line, so the text starts at at + 1. With
      // breaks at 10 and 75 that is 64 characters from position 11. A last line without a break
      // has end == npos and runs to the end of the text.
      std::string line = text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
      // The carriage return has to go before the tests below, or a continued header would end in
      // '\r' and its backslash would be missed.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.find("END ") != std::string::npos) break;
      // Base64 has no colon, so a colon is enough to mark a header. The flag from the line before
      // must be read here, before the next statement replaces it.
      const bool header = continued || line.find(':') != std::string::npos;
      continued = header && !line.empty() && line.back() == '\\';
      if (!header) body += line;
      at = end;
    }
    ByteString bytes = Buffer(body);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and do not
    // compile in a function that returns a string. After a failed decode the caller still gets
    // whatever bytes holds.
    EXPECT_EQ(bytes.DecodeBase64(0, 0, 1), 0);
    return Bytes(bytes);
  }

  // The default form the tests rely on is hex pairs joined by colons, the same for all three
  // hashes; ToolFingerprint brings the tool's output into that form.
  static std::string Fingerprint(AsymmetricKey& key, const char* hash) {
    ByteString out;
    EXPECT_EQ(CertificateFormats::SshKeyFingerprint(key, out, hash), 0);
    return Bytes(out);
  }

  // ssh-keygen's fingerprint of a public key file in the colon-joined hex
  // form: MD5 is printed so already, SHA256 as unpadded Base64.
  std::string ToolFingerprint(const std::string& publicPath, const char* hash) {
    // The tool prints the key size, then the hash name, a colon, the value, a blank and the
    // comment.
    const std::string line = pki_test::Run(std::string("ssh-keygen -l -E ") + hash + " -f " + publicPath);
    const std::size_t colon = line.find(':');
    // The first colon ends the hash name, and the value runs to the next blank. Under MD5 the
    // value has colons of its own, which stay in it because just the first one is searched for.
    const std::string value = line.substr(colon + 1, line.find(' ', colon) - colon - 1);
    if (std::string(hash) == "md5") return value;
    ByteString digest = Buffer(value);
    EXPECT_EQ(digest.DecodeBase64(0, 0, 0), 0);
    ByteString hex;
    hex.AppendHex(digest.Data(), digest.Length());
    std::string joined;
    // Two hex digits at a time, with a colon before each pair but the first: a SHA256 digest of 32
    // bytes gives 64 digits and 31 colons, 95 characters.
    for (int i = 0; i < hex.Length(); i += 2) joined += (i ? ":" : "") + std::string(hex.Data() + i, 2);
    return joined;
  }

  // The private fields of key belong to the public key line: ssh-keygen signs
  // with the key written back as OpenSSH and checks against the line.
  void ExpectMatchesPublicLine(AsymmetricKey& key, const std::string& publicLine) {
    ByteString pem;
    // This ASSERT leaves the helper but not the test that called it, so a key that cannot be
    // written is reported and the test goes on with its next step.
    ASSERT_EQ(CertificateFormats::WriteOpenSshPrivateKey(key, "", "", pem), 0);
    EXPECT_TRUE(SignsAndVerifies(PutFile("written", Bytes(pem)), TypeAndBlob(publicLine)));
  }

  static std::string PublicLineOf(const std::string& path) { return pki_test::ReadFile(path); }
};

struct ToolKind {
  const char* name;   // ssh-keygen -t / puttygen -t
  const char* bits;   // -b
  // The key type the reader has to report.
  int type;
  // For EC rows the expected curveIndex: 0 is P-256, 1 is P-384, 2 is P-521. Rows whose type has
  // no curve hold -1.
  int curve;
};

// The "256" of ed25519 fills the -b option, which ssh-keygen ignores for this type because its
// size is fixed.
constexpr ToolKind kSshKeygenKinds[] = {
    {"rsa", "2048", AsymmetricKey::kRsa, -1},     {"ecdsa", "256", AsymmetricKey::kEc, 0},
    {"ecdsa", "384", AsymmetricKey::kEc, 1},      {"ecdsa", "521", AsymmetricKey::kEc, 2},
    {"ed25519", "256", AsymmetricKey::kEdwards, EcKey::kEd25519},
};

// Five kinds under five ciphers make 25 key files, each read, compared with its table row and then
// proved against the .pub file that ssh-keygen writes beside it.
TEST_F(KeyReaders, SshKeygenKeysUnderEveryCipher) {
  if (!HaveTools({"ssh-keygen"})) GTEST_SKIP() << "ssh-keygen missing";
  for (const ToolKind& kind : kSshKeygenKinds) {
    for (const char* cipher : {"none", "aes256-ctr", "aes128-ctr", "aes192-ctr", "aes256-cbc"}) {
      SCOPED_TRACE(std::string(kind.name) + kind.bits + " " + cipher);
      // An empty passphrase is what makes ssh-keygen write an unencrypted file, so "none" is asked
      // for by leaving -Z out and not by naming a cipher.
      const bool plain = std::string(cipher) == "none";
      const std::string password = plain ? "" : "pass phrase";
      // The name must differ in each round, as ssh-keygen asks before it overwrites an existing
      // file. The bits belong in it because three rows share the name "ecdsa".
      const std::string path = Path(std::string(kind.name) + kind.bits + cipher);
      pki_test::Run(std::string("ssh-keygen -q -t ") + kind.name + " -b " + kind.bits + " -C 'the comment' -N '" +
                    password + "'" + (plain ? "" : std::string(" -Z ") + cipher) + " -f " + path);
      const std::string body = Body(pki_test::ReadFile(path));
      // A tool that failed, for example on a cipher it does not have, leaves no file to decode and
      // stops the test here instead of looking like a reader error.
      ASSERT_FALSE(body.empty());
      AsymmetricKey key;
      ASSERT_EQ(CertificateFormats::ReadOpenSshPrivateKey(key, body.data(), static_cast<int>(body.size()),
                                                          password.c_str()),
                0);
      EXPECT_EQ(key.type, kind.type);
      if (kind.type == AsymmetricKey::kEc) {
        EXPECT_EQ(key.ec.curveIndex, kind.curve);
      }
      if (kind.type == AsymmetricKey::kEdwards) {
        // The OpenSSH file stores 64 bytes for an Ed25519 private key, the 32-byte seed followed
        // by the public key. A length of 32 shows that the reader split them.
        EXPECT_EQ(key.edwards.rawPrivateKey.Length(), 32);
      }
      // Every key type keeps its comment.
      EXPECT_STREQ(key.GetAttribute("Comment"), "the comment");
      ExpectMatchesPublicLine(key, PublicLineOf(path + ".pub"));
      if (!plain) {
        // The check integers tell a wrong password.
        AsymmetricKey wrong;
        // The file holds the same random 32-bit number twice. Decrypted with the wrong key the two
        // come out unrelated and agree by chance about once in 2^32, so the refusal can be
        // expected on each run.
        EXPECT_EQ(CertificateFormats::ReadOpenSshPrivateKey(wrong, body.data(), static_cast<int>(body.size()),
                                                            "wrong"),
                  kFormatError);
      }
    }
  }
}

TEST_F(KeyReaders, FingerprintsEqualSshKeygen) {
  if (!HaveTools({"ssh-keygen", "openssl"})) GTEST_SKIP() << "ssh-keygen or openssl missing";
  for (const char* kind : ssh_test::kSshKinds) {
    SCOPED_TRACE(kind);
    AsymmetricKey key;
    MakeKey(kind, key);
    // The tool sees the key through the public line written by the library, so a mistake in that
    // line would show up here as well as one in the fingerprint.
    const std::string pub = PutFile(std::string(kind) + ".pub", PublicLine(key, "c") + "\n");
    const std::string md5 = Fingerprint(key, "MD5");
    EXPECT_EQ(md5, ToolFingerprint(pub, "md5"));
    // MD5 gives 16 bytes: 32 hex digits and 15 colons make 47 characters.
    EXPECT_EQ(md5.size(), 47u);
    EXPECT_EQ(Fingerprint(key, "SHA256"), ToolFingerprint(pub, "sha256"));
    // SHA1 gives 20 bytes: 40 hex digits and 19 colons make 59 characters. The length is what is
    // checked for this hash.
    EXPECT_EQ(Fingerprint(key, "SHA1").size(), 59u);
  }
  // Extra leading zero bytes of a stored modulus do not change the blob.
  AsymmetricKey rsa;
  MakeKey("rsa", rsa);
  // Taken before the modulus is changed below, since the key is altered in place.
  const std::string before = Fingerprint(rsa, "SHA256");
  ByteString padded;
  padded.AppendChar(0);
  padded.AppendChar(0);
  padded.AppendString(rsa.rsa.n);
  // An SSH integer has at most one leading zero byte, there to keep the number positive. If the
  // stored bytes went into the blob as they are, the two extra zeros would be hashed and the same
  // key would get another fingerprint.
  rsa.rsa.n.CopyFrom(padded);
  EXPECT_EQ(Fingerprint(rsa, "SHA256"), before);
}

// Keys are filled in by hand here, so the test needs no tools and does not depend on key
// generation.
TEST(KeyFingerprintRefusals, NoDigestWithoutAHashOrAnSshName) {
  AsymmetricKey key;
  key.type = AsymmetricKey::kEdwards;
  key.edwards.curveIndex = EcKey::kEd25519;
  key.edwards.rawPublicKey.Assign(std::string(32, '\x07').data(), 32);
  ByteString out;
  // An unknown hash name has its own code, apart from kFormatError, and must leave no partial text
  // in out.
  EXPECT_EQ(CertificateFormats::SshKeyFingerprint(key, out, "no such hash"), 9998);
  EXPECT_TRUE(out.IsEmpty());
  // The same bytes on Ed448 are labelled ssh-ed448: another blob.
  ByteString ed25519;
  ASSERT_EQ(CertificateFormats::SshKeyFingerprint(key, ed25519, "SHA256"), 0);
  // Changes the curve and nothing else. The 32 key bytes are not the length of an Ed448 key, yet
  // the call is expected to succeed: the fingerprint labels and hashes what is stored and does not
  // check its size.
  key.edwards.curveIndex = EcKey::kEd448;
  ASSERT_EQ(CertificateFormats::SshKeyFingerprint(key, out, "SHA256"), 0);
  EXPECT_FALSE(out.Equals(ed25519));
  // X25519 is a key agreement curve without an SSH key type name, so there is no label to build a
  // blob with.
  key.edwards.curveIndex = EcKey::kX25519;
  EXPECT_EQ(CertificateFormats::SshKeyFingerprint(key, out, "SHA256"), kFormatError);
  AsymmetricKey none;
  // An empty key is no error: the code is 0 and the text empty. A caller that wants a fingerprint
  // has to look at the text as well as at the code.
  EXPECT_EQ(CertificateFormats::SshKeyFingerprint(none, out, "SHA256"), 0);
  EXPECT_TRUE(out.IsEmpty());
}

TEST_F(KeyReaders, PuttygenExports) {
  if (!HaveTools({"puttygen", "ssh-keygen"})) GTEST_SKIP() << "puttygen or ssh-keygen missing";
  // Unlike the table for ssh-keygen this one has DSA, which the SSH2 private file part further
  // down needs.
  const ToolKind kinds[] = {{"rsa", "2048", AsymmetricKey::kRsa, -1},
                            {"dsa", "1024", AsymmetricKey::kDsa, -1},
                            {"ecdsa", "384", AsymmetricKey::kEc, 1},
                            {"ed25519", "256", AsymmetricKey::kEdwards, EcKey::kEd25519}};
  for (const ToolKind& kind : kinds) {
    // The list holds C strings, so a std::string is built for each round; password is that copy
    // and not a reference into the list.
    for (const std::string password : {"", "putty pass"}) {
      SCOPED_TRACE(std::string(kind.name) + (password.empty() ? " plain" : " encrypted"));
      const std::string base = Path(std::string(kind.name) + (password.empty() ? "p" : "e"));
      // The passphrase goes through a file so that puttygen does not stop to ask for it. An empty
      // file stands for an empty passphrase.
      const std::string passFile = PutFile("pass", password);
      pki_test::Run(std::string("puttygen -q -t ") + kind.name + " -b " + kind.bits + " -C 'putty key' -o " +
                    base + ".ppk --new-passphrase " + passFile);
      // The common start of each export command: the old passphrase opens the .ppk file and the
      // new one, the same file again, protects what is written. The string ends in "-O ", so the
      // output type has to come first in what is appended.
      const std::string tool = "puttygen " + base + ".ppk --old-passphrase " + passFile + " --new-passphrase " +
                               passFile + " -O ";
      pki_test::Run(tool + "public-openssh -o " + base + ".pub");
      const std::string publicLine = PublicLineOf(base + ".pub");
      ASSERT_FALSE(publicLine.empty());

      // The OpenSSH export (bcrypt and aes256-ctr under a password).
      pki_test::Run(tool + "private-openssh-new -o " + base + ".openssh");
      const std::string openssh = Body(pki_test::ReadFile(base + ".openssh"));
      AsymmetricKey fromOpenSsh;
      ASSERT_EQ(CertificateFormats::ReadOpenSshPrivateKey(fromOpenSsh, openssh.data(),
                                                          static_cast<int>(openssh.size()), password.c_str()),
                0);
      EXPECT_EQ(fromOpenSsh.type, kind.type);
      ExpectMatchesPublicLine(fromOpenSsh, publicLine);

      // The RFC 4716 public file: its body is the blob; the line form too.
      pki_test::Run(tool + "public -o " + base + ".ssh2pub");
      const std::string blob = Body(pki_test::ReadFile(base + ".ssh2pub"));
      AsymmetricKey fromBlob;
      // The reader takes the binary blob and the text line through the same call and tells them
      // apart itself.
      ASSERT_EQ(CertificateFormats::ReadSshPublicKey(blob.data(), static_cast<int>(blob.size()), fromBlob), 0);
      AsymmetricKey fromLine;
      ASSERT_EQ(CertificateFormats::ReadSshPublicKey(publicLine.data(), static_cast<int>(publicLine.size()),
                                                     fromLine),
                0);
      EXPECT_EQ(Fingerprint(fromBlob, "SHA256"), ToolFingerprint(base + ".pub", "sha256"));
      // fromBlob was just compared with the tool, so agreement with it ties the line form to the
      // tool too.
      EXPECT_EQ(Fingerprint(fromLine, "SHA256"), Fingerprint(fromBlob, "SHA256"));

      // The SSH2 private file, which puttygen writes for RSA and DSA only
      // (3des-cbc under a password); the armoured text's body as Base64 text.
      if (kind.type != AsymmetricKey::kRsa && kind.type != AsymmetricKey::kDsa) continue;
      pki_test::Run(tool + "private-sshcom -o " + base + ".sshcom");
      const std::string sshcom = pki_test::ReadFile(base + ".sshcom");
      const std::string raw = Body(sshcom);
      ByteString base64;
      base64.AppendBase64(raw.data(), static_cast<int>(raw.size()), 1, 64, 0);
      // The SSH2 reader has to accept the binary body and its Base64 text alike, with the same key
      // as the result.
      for (const std::string& input : {raw, Bytes(base64)}) {
        AsymmetricKey fromSsh2;
        ASSERT_EQ(CertificateFormats::ReadSsh2PrivateKey(fromSsh2, input.data(), static_cast<int>(input.size()),
                                                         password.c_str()),
                  0);
        EXPECT_EQ(fromSsh2.type, kind.type);
        ExpectMatchesPublicLine(fromSsh2, publicLine);
      }
    }
  }
}

// An SSH2 key written by the library's writer with a wrong u value and the
// type in capitals reads back consistent; an EC scalar shorter than the
// field is padded.
TEST_F(KeyReaders, Ssh2KeysOfTheWriter) {
  if (!HaveTools({"openssl", "ssh-keygen"})) GTEST_SKIP() << "openssl or ssh-keygen missing";
  for (const char* kind : {"rsa", "dsa", "p384"}) {
    SCOPED_TRACE(kind);
    AsymmetricKey key;
    MakeKey(kind, key);
    // The empty password gives a plain file and "pw" an encrypted one; both have to come back as
    // the key whose public line is checked below.
    for (const char* password : {"", "pw"}) {
      PemArmor text;
      ASSERT_EQ(CertificateFormats::WriteSsh2PrivateKey(key, 64, "c", password, text), 0);
      const std::string body = Body(Bytes(text));
      AsymmetricKey read;
      ASSERT_EQ(CertificateFormats::ReadSsh2PrivateKey(read, body.data(), static_cast<int>(body.size()), password),
                0);
      ExpectMatchesPublicLine(read, PublicLine(key));
    }
  }
  // Hand-made plain files: the RSA type name in capitals with a wrong u.
  AsymmetricKey rsa;
  MakeKey("rsa", rsa);
  // Writes an integer as a bit count followed by its bytes, without leading zeros. The count is
  // the number of bytes times 8 and not the exact bit length: the value 5 is written as 8 and one
  // byte 05, though it has 3 bits. The reader has to take the rounded count, and zero becomes a
  // count of 0 with no bytes.
  auto bitInteger = [](WireBuffer& out, const ByteString& value) {
    int length = value.Length();
    const unsigned char* bytes = value.Bytes();
    while (length > 0 && bytes[0] == 0) ++bytes, --length;
    out.PutUInt32(static_cast<uint32_t>(length * 8));
    out.PutBytes(bytes, 0, length);
  };
  // Wraps the key fields in the plain file layout. The inner length goes in front of the fields,
  // and both together form the length-prefixed block that a cipher would cover; with "none" it
  // stays as it is.
  auto file = [](const char* type, const WireBuffer& inner) {
    WireBuffer keyData;
    keyData.PutUInt32(static_cast<uint32_t>(inner.Length()));
    keyData.PutBytes(inner.Bytes(), 0, inner.Length());
    WireBuffer outer;
    outer.PutUInt32(0x3f6ff9eb);
    outer.PutUInt32(1);
    CertificateFormats::PutSshText(outer, type);
    CertificateFormats::PutSshText(outer, "none");
    outer.PutUInt32Prefixed(keyData.Bytes(), keyData.Length());
    return std::string(reinterpret_cast<const char*>(outer.Bytes()), static_cast<std::size_t>(outer.Length()));
  };
  WireBuffer inner;
  ByteString wrongU;
  wrongU.AppendChar(5);
  // The fields carry no names and are known by position: e, d, n, u, q, p. Two of them swapped
  // would still parse but give another key.
  for (const ByteString* field : {&rsa.rsa.e, &rsa.rsa.d, &rsa.rsa.n, &wrongU, &rsa.rsa.q, &rsa.rsa.p}) {
    bitInteger(inner, *field);
  }
  const std::string rsaFile = file("IF-MODN{SIGN{RSA-PKCS1-SHA1}}", inner);
  AsymmetricKey read;
  ASSERT_EQ(CertificateFormats::ReadSsh2PrivateKey(read, rsaFile.data(), static_cast<int>(rsaFile.size()), ""), 0);
  EXPECT_TRUE(read.Equals(rsa));

  // A P-384 scalar with a leading zero byte left out, curve name in capitals.
  WireBuffer ecInner;
  ecInner.PutUInt32(1);
  CertificateFormats::PutSshText(ecInner, "NISTP384");
  ByteString scalar;
  scalar.AppendChar(1);
  // The scalar 1 takes a single byte in the file, the extreme case of dropped leading zeros.
  bitInteger(ecInner, scalar);
  const std::string ecFile = file("ec-modp", ecInner);
  AsymmetricKey ec;
  ASSERT_EQ(CertificateFormats::ReadSsh2PrivateKey(ec, ecFile.data(), static_cast<int>(ecFile.size()), ""), 0);
  EXPECT_EQ(ec.ec.curveIndex, 1);
  // A P-384 scalar has 384 / 8 = 48 bytes, so the one byte read was padded with 47 zeros in front.
  EXPECT_EQ(ec.ec.privateScalar.Length(), 48);
  // The file holds no public point, so a filled publicX means the reader computed it from the
  // scalar.
  EXPECT_FALSE(ec.ec.publicX.IsEmpty());

  // Refusals: magic, cipher, key type; a short field gives the reader's code.
  std::string badMagic = rsaFile;
  // Overwrites the first byte of the magic number, which is 3f in a good file.
  badMagic[0] = 0;
  std::string badCipher = rsaFile;
  // The first "none" in the file is the cipher name, as the type name before it does not contain
  // the word. "nope" has the same four letters, so the length prefix stays right and the name is
  // the one thing that is wrong.
  badCipher.replace(badCipher.find("none"), 4, "nope");
  const std::string badType = file("x-unknown", inner);
  for (const std::string& bad : {badMagic, badCipher, badType}) {
    AsymmetricKey refused;
    EXPECT_EQ(CertificateFormats::ReadSsh2PrivateKey(refused, bad.data(), static_cast<int>(bad.size()), ""),
              kFormatError);
  }
  // Six bytes hold the magic number and half of the next 32-bit word, so the reader runs out of
  // input after the magic has passed. That code comes through as it is and is not turned into
  // kFormatError.
  const std::string truncated = rsaFile.substr(0, 6);
  EXPECT_EQ(CertificateFormats::ReadSsh2PrivateKey(read, truncated.data(), 6, ""), kReadPastEnd);
}

// Hand-made OpenSSH structures: what the reader refuses.
TEST(OpenSshPrivateKeyRefusals, UnknownTypesCiphersAndChecks) {
  // Builds a file with one unencrypted private section. The first check integer is fixed at 7, so
  // check2 = 7 passes that check and 8 fails it.
  auto build = [](const char* cipher, const char* kdf, const char* type, uint32_t check2) {
    WireBuffer section;
    section.PutUInt32(7);
    section.PutUInt32(check2);
    CertificateFormats::PutSshText(section, type);
    CertificateFormats::PutSshText(section, "field");
    WireBuffer file;
    // The magic has 14 characters; the 15th byte is the literal's closing zero, which is part of
    // the format.
    file.PutBytes("openssh-key-v1", 0, 15);
    CertificateFormats::PutSshText(file, cipher);
    CertificateFormats::PutSshText(file, kdf);
    // bcrypt needs its options, a 16-byte salt with its length and the round count 2, 24 bytes in
    // all. The other case writes an empty options string, which is just a length of 0.
    if (std::string(kdf) == "bcrypt") {
      WireBuffer options;
      options.PutUInt32Prefixed("0123456789abcdef", 16);
      options.PutUInt32(2);
      file.PutUInt32Prefixed(options.Bytes(), options.Length());
    } else {
      file.PutUInt32(0);
    }
    // One key, followed by a public key blob of length 0.
    file.PutUInt32(1);
    file.PutUInt32(0);
    file.PutUInt32Prefixed(section.Bytes(), section.Length());
    return std::string(reinterpret_cast<const char*>(file.Bytes()), static_cast<std::size_t>(file.Length()));
  };
  // The truncated case cuts at 40: the magic takes 15 bytes, the two "none" strings 8 each, the
  // empty options 4 and the key count 4, together 39. One byte is left of the public blob's length
  // word. Here running out of input gives kFormatError, unlike in the SSH2 reader.
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"unknown key type", build("none", "none", "ssh-unknown", 7)},
      {"check integers differ", build("none", "none", "ssh-ed25519", 8)},
      {"3des under bcrypt", build("3des-cbc", "bcrypt", "ssh-rsa", 7)},
      {"gcm under bcrypt", build("aes256-gcm@openssh.com", "bcrypt", "ssh-rsa", 7)},
      {"truncated", build("none", "none", "ssh-rsa", 7).substr(0, 40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AsymmetricKey key;
    EXPECT_EQ(CertificateFormats::ReadOpenSshPrivateKey(key, c.file.data(), static_cast<int>(c.file.size()), "pw"),
              kFormatError);
    // A refused read must leave the key empty, so that no half-filled key gets into use.
    EXPECT_EQ(key.type, AsymmetricKey::kNone);
  }
}

TEST(SshPublicKeyReader, LinesAndBlobs) {
  // A blob whose type names P-256 but whose curve string is nistp384.
  AsymmetricKey p384;
  ASSERT_EQ(CryptoProvider::GenerateEcKey(1, p384.ec, CryptoProvider::kDefaultProvider, nullptr), 0);
  ByteString point;
  ASSERT_EQ(p384.ec.EncodePublicPoint(point), 0);
  WireBuffer blob;
  CertificateFormats::PutSshText(blob, "ecdsa-sha2-nistp256");
  CertificateFormats::PutSshText(blob, "nistp384");
  blob.PutUInt32Prefixed(point.Data(), point.Length());
  AsymmetricKey read;
  ASSERT_EQ(CertificateFormats::ReadSshPublicKey(reinterpret_cast<const char*>(blob.Bytes()), blob.Length(), read), 0);
  EXPECT_EQ(read.type, AsymmetricKey::kEc);
  // The curve string decides and not the type name: "nistp384" gives index 1 although the name in
  // front says nistp256.
  EXPECT_EQ(read.ec.curveIndex, 1);
  EXPECT_TRUE(read.ec.publicX.Equals(p384.ec.publicX));

  // The same blob as a line with runs of blanks and a two-word comment.
  ByteString line;
  // Blanks before, between and after the parts must not count as empty fields, and the comment may
  // have blanks of its own.
  line.Assign("  ecdsa-sha2-nistp256   ");
  line.AppendBase64(blob.Bytes(), blob.Length(), 0, 0, 0);
  line.AppendText("   two words  ");
  AsymmetricKey fromLine;
  ASSERT_EQ(CertificateFormats::ReadSshPublicKey(line.Data(), line.Length(), fromLine), 0);
  // Compares Y where the blob was checked by X, so between them both coordinates are covered.
  EXPECT_TRUE(fromLine.ec.publicY.Equals(p384.ec.publicY));

  WireBuffer ed448;
  CertificateFormats::PutSshText(ed448, "ssh-ed448");
  // An Ed448 public key has 57 bytes. The filler 01 bytes are enough, as this is about the type
  // name leading to the right curve.
  ed448.PutUInt32Prefixed(std::string(57, '\x01').data(), 57);
  AsymmetricKey edwards;
  ASSERT_EQ(CertificateFormats::ReadSshPublicKey(reinterpret_cast<const char*>(ed448.Bytes()), ed448.Length(),
                                                 edwards),
            0);
  EXPECT_EQ(edwards.type, AsymmetricKey::kEdwards);
  EXPECT_EQ(edwards.edwards.curveIndex, EcKey::kEd448);

  WireBuffer unknown;
  CertificateFormats::PutSshText(unknown, "ssh-foo");
  // The type name and the point are ones the reader knows, so the curve string "brainpool" is what
  // it has to refuse.
  WireBuffer badCurve;
  CertificateFormats::PutSshText(badCurve, "ecdsa-sha2-nistp256");
  CertificateFormats::PutSshText(badCurve, "brainpool");
  badCurve.PutUInt32Prefixed(point.Data(), point.Length());
  // A line with a type name but no blob after it.
  const std::string oneToken = "ssh-rsa";
  for (const std::string& bad :
       {std::string(reinterpret_cast<const char*>(unknown.Bytes()), static_cast<std::size_t>(unknown.Length())),
        std::string(reinterpret_cast<const char*>(badCurve.Bytes()), static_cast<std::size_t>(badCurve.Length())),
        oneToken}) {
    AsymmetricKey refused;
    EXPECT_EQ(CertificateFormats::ReadSshPublicKey(bad.data(), static_cast<int>(bad.size()), refused), kFormatError);
  }
}

TEST_F(KeyReaders, Pkcs8PublicKeyInfoAndPemFromOpenssl) {
  if (!HaveTools({"openssl"})) GTEST_SKIP() << "openssl missing";
  // Each entry is pasted into the openssl command line, so it carries the options its algorithm
  // needs along with the name.
  const char* const algorithms[] = {"RSA -pkeyopt rsa_keygen_bits:2048", "EC -pkeyopt ec_paramgen_curve:P-256",
                                    "ED25519", "ED448", "X25519"};
  for (const char* algorithm : algorithms) {
    SCOPED_TRACE(algorithm);
    // The same path serves each round, as openssl genpkey overwrites the file. The exports below
    // therefore have to be made before the next key.
    const std::string pem = Path("key.pem");
    pki_test::Run(std::string("openssl genpkey -algorithm ") + algorithm + " -out " + pem);
    const std::string privateText = pki_test::ReadFile(pem);
    const std::string publicText = pki_test::Run("openssl pkey -pubout -in " + pem);
    const std::string der = pki_test::Run("openssl pkcs8 -topk8 -nocrypt -outform DER -in " + pem);
    const std::string encrypted =
        pki_test::Run("openssl pkcs8 -topk8 -v2 aes-256-cbc -passout pass:secret -outform DER -in " + pem);
    const std::string spki = pki_test::Run("openssl pkey -pubout -outform DER -in " + pem);
    ASSERT_FALSE(encrypted.empty());

    AsymmetricKey fromPem;
    ASSERT_EQ(CertificateFormats::ReadPemKey(fromPem, privateText.c_str()), 0);
    EXPECT_TRUE(fromPem.HasPrivateKey());
    AsymmetricKey fromDer;
    // The three ReadPkcs8PrivateKey calls show how the flags go with the input: the fourth
    // argument is 1 for Base64 text and the fifth is 1 for an encrypted key, for which the
    // password is given.
    ASSERT_EQ(CertificateFormats::ReadPkcs8PrivateKey(fromDer, der.data(), static_cast<int>(der.size()), 0, 0, nullptr),
              0);
    ByteString base64;
    base64.AppendBase64(encrypted.data(), static_cast<int>(encrypted.size()), 1, 64, 0);
    AsymmetricKey fromEncrypted;
    ASSERT_EQ(CertificateFormats::ReadPkcs8PrivateKey(fromEncrypted, base64.Data(), base64.Length(), 1, 1, "secret"),
              0);
    EXPECT_TRUE(fromPem.Equals(fromDer));
    EXPECT_TRUE(fromPem.Equals(fromEncrypted));
    AsymmetricKey wrong;
    // Just a nonzero code is asked for. Decrypted with the wrong key, CBC data mostly fails on its
    // padding, but now and then the padding looks right and the failure comes later, when the DER
    // is parsed.
    EXPECT_NE(CertificateFormats::ReadPkcs8PrivateKey(wrong, encrypted.data(), static_cast<int>(encrypted.size()), 0,
                                                      1, "not it"),
              0);

    AsymmetricKey fromSpki;
    ASSERT_EQ(CertificateFormats::ReadPublicKeyInfo(fromSpki, spki.data(), static_cast<int>(spki.size())), 0);
    AsymmetricKey fromPublicPem;
    ASSERT_EQ(CertificateFormats::ReadPemKey(fromPublicPem, publicText.c_str()), 0);
    EXPECT_FALSE(fromSpki.HasPrivateKey());
    EXPECT_TRUE(fromSpki.Equals(fromPublicPem));
    AsymmetricKey publicOfPrivate;
    ASSERT_EQ(fromPem.CopyPublicTo(publicOfPrivate), 0);
    // Ties the public exports to the private key: what CopyPublicTo leaves of it must equal the
    // key openssl wrote as its public half.
    EXPECT_TRUE(publicOfPrivate.Equals(fromSpki));
  }
  AsymmetricKey none;
  // Text without any armour has to fail with a code and leave the key empty.
  EXPECT_NE(CertificateFormats::ReadPemKey(none, "no key here"), 0);
  EXPECT_EQ(none.type, AsymmetricKey::kNone);
}

// Every case of the Wycheproof X25519 and X448 files with the public key
// in a SubjectPublicKeyInfo: a key of the wrong length (57-byte X448 keys)
// is refused by the reader with 1401; the others read and agree.
TEST(SubjectPublicKeyInfoReader, MontgomeryKeysInAsn1) {
  const struct {
    const char* file;
    int index;
    uint8_t oidLastArc;
  } files[] = {{"wycheproof/x25519_test.json", EcKey::kX25519, 110}, {"wycheproof/x448_test.json", EcKey::kX448, 111}};
  for (const auto& f : files) {
    const cipher_test::Json root = cipher_test::LoadJson(f.file);
    int cases = 0;
    for (const auto& g : root["testGroups"].items) {
      for (const auto& t : g["tests"].items) {
        // Counted before the continue below, so that refused cases are part of the total compared
        // at the end.
        ++cases;
        const std::string where = std::string(f.file) + " tcId " + std::to_string(t["tcId"].Int());
        const cipher_test::Bytes raw = cipher_test::Hex(t["public"].str), secret = cipher_test::Hex(t["private"].str);
        DerBuffer spki;
        // The outer sequence holds the algorithm sequence and then the key as a bit string. The
        // inner one is closed right after the OID, because these algorithms have no parameters;
        // each EndConstructed closes the sequence opened last.
        spki.BeginIndefinite(0x30);
        spki.BeginIndefinite(0x30);
        spki.AppendOid(f.index == EcKey::kX25519 ? "1.3.101.110" : "1.3.101.111");
        spki.EndConstructed(0);
        spki.AppendBitString(raw.data(), static_cast<int>(raw.size()));
        spki.EndConstructed(0);
        AsymmetricKey peer;
        int rc = CertificateFormats::ReadPublicKeyInfo(peer, spki.Data(), spki.Length());
        if (t["result"].str == "invalid") {
          EXPECT_EQ(rc, 1401) << where;
          EXPECT_EQ(peer.type, AsymmetricKey::kNone) << where;
          continue;
        }
        ASSERT_EQ(rc, 0) << where;
        ASSERT_EQ(peer.type, AsymmetricKey::kEdwards) << where;
        EcKey own;
        own.curveIndex = f.index;
        own.rawPrivateKey.Assign(secret.data(), static_cast<int>(secret.size()));
        // The test file gives just the private key, so the public half is computed before the
        // engine is given the pair.
        ASSERT_EQ(own.ComputePublicKey(), 0) << where;
        EcEngine engine;
        ASSERT_EQ(engine.SetKey(own), 0) << where;
        ByteString shared;
        rc = engine.Agree(peer.edwards, 99, shared);
        // Acceptable cases (low-order points) may be refused; what is agreed is right.
        if (rc == 0 || t["result"].str == "valid") {
          // Can fail for valid cases alone, since the others come in here with rc already 0. An
          // acceptable case that was refused skips the block; one that was agreed has its secret
          // compared like a valid one.
          ASSERT_EQ(rc, 0) << where;
          EXPECT_EQ(cipher_test::ToHex(shared.Bytes(), static_cast<size_t>(shared.Length())), t["shared"].str)
              << where;
        }
      }
    }
    // Guards against a loader that drops groups or cases, which would otherwise let the test pass
    // on less than the whole file.
    EXPECT_EQ(cases, root["numberOfTests"].Int()) << f.file;
  }
}

// The reader answers with a code, never with an empty key: an algorithm it
// does not know gives 2001, an Edwards key of the wrong length 1401; the
// store opener gives the unsupported-algorithm text.
TEST(SubjectPublicKeyInfoReader, UnknownAlgorithmsAndWrongLengths) {
  auto spki = [](const char* oid, const std::string& key) {
    DerBuffer der;
    der.BeginIndefinite(0x30);
    der.BeginIndefinite(0x30);
    der.AppendOid(oid);
    der.EndConstructed(0);
    der.AppendBitString(key.data(), static_cast<int>(key.size()));
    der.EndConstructed(0);
    return Bytes(der);
  };
  // The lengths around the right one are tried from both sides: 32 bytes for Ed25519, 57 for
  // Ed448, 56 for X448. The order of the rows matters, as the store check below takes one of them
  // by its index.
  const struct {
    const char* name;
    std::string der;
    int code;
  } cases[] = {
      {"Ed25519, 32 bytes", spki("1.3.101.112", std::string(32, '\x11')), 0},
      {"Ed25519, 31 bytes", spki("1.3.101.112", std::string(31, '\x11')), 1401},
      {"Ed25519, 33 bytes", spki("1.3.101.112", std::string(33, '\x11')), 1401},
      {"Ed448, 57 bytes", spki("1.3.101.113", std::string(57, '\x11')), 0},
      {"Ed448, 56 bytes", spki("1.3.101.113", std::string(56, '\x11')), 1401},
      {"X448, 56 bytes", spki("1.3.101.111", std::string(56, '\x11')), 0},
      {"X448, 57 bytes", spki("1.3.101.111", std::string(57, '\x11')), 1401},
      {"X25519, empty", spki("1.3.101.110", ""), 1401},
      {"an unknown algorithm", spki("1.2.3.4.5", std::string(32, '\x11')), kUnsupportedAlgorithm},
      {"GOST R 34.10-2012", spki("1.2.643.7.1.1.1.1", std::string(64, '\x11')), kUnsupportedAlgorithm},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AsymmetricKey key;
    EXPECT_EQ(CertificateFormats::ReadPublicKeyInfo(key, c.der.data(), static_cast<int>(c.der.size())), c.code);
    // kEdwards is the type for the X curves as well, as the X448 row shows; the curve index is
    // what tells them apart.
    EXPECT_EQ(key.type, c.code == 0 ? AsymmetricKey::kEdwards : AsymmetricKey::kNone);
  }
  CertificateStore store;
  ByteString pem, error;
  // Index 8 is the row "an unknown algorithm". A row put in before it moves the index.
  const std::string& unknown = cases[8].der;
  ASSERT_EQ(CertificateFormats::EncodePem(unknown.data(), static_cast<int>(unknown.size()), "PUBLIC KEY", pem), 0);
  // The store opener answers with its own code, 271, and not with the reader's; the reason is
  // found in the error text.
  EXPECT_EQ(CertificateFormats::OpenStore(store, pem.Data(), pem.Length(), false, nullptr, nullptr, nullptr, nullptr,
                                          &error),
            271);
  EXPECT_EQ(Bytes(error), "The certificate store could not be opened (Unsupported Algorithm).");
  EXPECT_EQ(store.entries.Count(), 0);
}

}  // namespace
}  // namespace velquor
