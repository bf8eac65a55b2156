// String-to-key and key derivation: every AES type and rc4-hmac against MIT
// libkrb5 (explicit salts and iteration parameters) and against the keys
// ktutil puts in keytabs; des-cbc-md5 against Heimdal's ktutil; n-fold
// against MIT's; the iteration-count rules and the refused types.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "file_test_dir.h"
#include "kerberos/kerberos_client.h"
#include "kerberos_peers.h"
#include "mit_crypto.h"
#include "test_util.h"

namespace velquor {
namespace {

using test_util::ByteStringOf;
using test_util::Str;

// Passes the password to StringToKey in the form the type expects: rc4-hmac gets the bytes
// PasswordToUtf16 makes, the others get the password as it is. A nonzero code is recorded as a
// failure but doesn't end the calling test, which goes on with whatever key holds. The null last
// argument means no client collects the error text; the refused-types test passes one.
std::string OurKey(int etype, const std::string& password, const std::string& salt, const std::string& params) {
  ByteString input, key;
  if (etype == kEtypeRc4Hmac) {
    KerberosClient::PasswordToUtf16(ByteStringOf(password), 0, input);
  } else {
    input = ByteStringOf(password);
  }
  EXPECT_EQ(0, KerberosClient::StringToKey(etype, input, ByteStringOf(salt), ByteStringOf(params), key, nullptr));
  return Str(key);
}

TEST(KerberosStringToKey, AesAndRc4MatchMitWithSaltsAndParameters) {
  // SHA-1 and SHA-256 have 64-byte HMAC blocks, so 65 bytes make HMAC hash the password before
  // using it as a key. SHA-384, behind type 20, has 128-byte blocks, and there the password is
  // used unhashed.
  const std::string longPassword(65, 'p');  // longer than an HMAC block
  struct Case {
    // The salt with a nul is built with its length, 13; from a bare literal the string would end
    // after "salt" and the nul would go untested.
    std::string password, salt;
    bool withParams;
  } cases[] = {
      {"password", "ATHENA.MIT.EDUraeburn", false},
      {"pass phrase", "", true},
      {longPassword, "EXAMPLE.COMuser", true},
      {"\xC3\xA9t\xC3\xA9", std::string("salt\x00with nul", 13), true},
      {"x", std::string(300, 's'), true},
  };
  // The parameters are a big-endian count: 00 00 10 01 is 4097 for types 17 and 18, 00 00 80 01 is
  // 32769 for 19 and 20, each one above the default.
  for (int etype : {17, 18, 19, 20, 23}) {
    // MIT refuses counts below the type's default; one above it is explicit.
    const std::string above = etype <= 18 ? std::string("\x00\x00\x10\x01", 4) : std::string("\x00\x00\x80\x01", 4);
    for (const Case& base : cases) {
      const Case c = base;
      const std::string params = c.withParams ? above : "";
      SCOPED_TRACE(std::to_string(etype) + " " + krb5_peers::Hex(params.data(), static_cast<int>(params.size())));
      // A null pointer leaves MIT at its default count. For type 23 MIT gets null even when the
      // case has parameters, while OurKey still passes them on, so a match also shows that they
      // change nothing there.
      const std::string expected =
          mit::StringToKey(etype, c.password, c.salt, params.empty() || etype == 23 ? nullptr : &params);
      ASSERT_FALSE(expected.empty());
      EXPECT_EQ(krb5_peers::Hex(expected.data(), static_cast<int>(expected.size())),
                krb5_peers::Hex(OurKey(etype, c.password, c.salt, params).data(),
                                static_cast<int>(expected.size())));
    }
  }
}

// The bytes fill a 32-bit big-endian number from the top, missing ones count as zero, and those
// after the fourth are ignored. So 01 alone is 0x01000000 = 16777216, 00 01 is 0x00010000 = 65536,
// and the FF after 00 00 80 00 leaves 32768.
TEST(KerberosStringToKey, IterationCounts) {
  struct Case {
    std::string params;
    uint32_t count;
  } cases[] = {
      {std::string("\x00\x00\x10\x00", 4), 4096},
      {std::string("\x01", 1), 16777216},
      {std::string("\x00\x01", 2), 65536},
      {std::string("\x00\x00\x80\x00\xFF", 5), 32768},
  };
  // The parser is called directly, so the count of 16777216 is checked without deriving a key with
  // that many rounds.
  for (const Case& c : cases) EXPECT_EQ(c.count, KerberosClient::IterationCountFromParams(ByteStringOf(c.params)));
  // Empty parameters mean the type's default: 4096 for the SHA-1 types, 32768 for the SHA-2 types.
  for (int etype : {17, 18, 19, 20}) {
    SCOPED_TRACE(etype);
    const std::string explicitDefault =
        etype <= 18 ? std::string("\x00\x00\x10\x00", 4) : std::string("\x00\x00\x80\x00", 4);
    EXPECT_EQ(OurKey(etype, "pw", "salt", explicitDefault), OurKey(etype, "pw", "salt", ""));
  }
}

TEST(KerberosStringToKey, Rc4IgnoresSaltAndParameters) {
  EXPECT_EQ(OurKey(23, "secret", "", ""), OurKey(23, "secret", "ANY.SALT", std::string("\x00\x00\x00\x01", 4)));
  // A UTF-8 password is converted to UTF-16LE; bytes that are not UTF-8 are
  // widened one to one, so Latin-1 and UTF-8 of the same text give one key.
  EXPECT_EQ(mit::StringToKey(23, "\xC3\xA9t\xC3\xA9", "", nullptr), OurKey(23, "\xE9t\xE9", "", ""));
  ByteString empty;
  ASSERT_EQ(0, KerberosClient::PasswordToUtf16(ByteString(), 0, empty));
  EXPECT_TRUE(empty.IsEmpty());
}

TEST(KerberosStringToKey, UnsupportedTypesAreRefused) {
  for (int etype : {1, 16, 21, 22, 24, 0, -1}) {
    SCOPED_TRACE(etype);
    KerberosClient sink;
    ByteString key;
    // The old content shows that a refusal empties the key, so a caller who misses code 954 isn't
    // left with an earlier key.
    key.Assign("old");
    EXPECT_EQ(954,
              KerberosClient::StringToKey(etype, ByteStringOf("pw"), ByteStringOf("salt"), ByteString(), key, &sink));
    EXPECT_STREQ("Unsupported encryption type.", sink.lastErrorText.CStr());
    EXPECT_TRUE(key.IsEmpty());
    EXPECT_STREQ("Unknown", KerberosClient::EncryptionTypeName(etype));
  }
}

// Only lengths are compared here, so the base key may hold anything and an iteration count of 1
// keeps the derivation short. Type 20 stands out: its encryption key has 32 bytes, but its
// integrity and checksum keys have 24, the 192 bits of its truncated HMAC.
TEST(KerberosStringToKey, DerivedKeyLengths) {
  ByteString base, ke, ki, kc;
  base.SetLengthZeroFill(32);
  struct Case {
    int etype, keyBytes, ke, ki, kc;
  } cases[] = {{17, 16, 16, 16, 16}, {18, 32, 32, 32, 32}, {19, 16, 16, 16, 16}, {20, 32, 32, 24, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.etype);
    EXPECT_EQ(c.keyBytes, static_cast<int>(OurKey(c.etype, "pw", "s", std::string("\x00\x00\x00\x01", 4)).size()));
    base.Resize(c.keyBytes);
    ASSERT_EQ(0, KerberosClient::DeriveEncryptionKeys(c.etype, 2, base, ke, ki));
    ASSERT_EQ(0, KerberosClient::DeriveChecksumKey(c.etype, 2, base, kc));
    EXPECT_EQ(c.ke, ke.Length());
    EXPECT_EQ(c.ki, ki.Length());
    EXPECT_EQ(c.kc, kc.Length());
  }
}

TEST(KerberosNFold, MatchesMitForManyLengths) {
  std::mt19937 random(39);
  // With inputs of 1 to 40 bytes these sizes cover folding that stretches, copies and shrinks. 168
  // bits are 21 bytes, so a 40-byte input is repeated up to the common multiple of 840 bytes, 21
  // rotated copies added up as 40 blocks.
  for (int outBits : {64, 128, 168, 256}) {
    for (int length = 1; length <= 40; ++length) {
      std::string in(static_cast<size_t>(length), '\0');
      for (char& c : in) c = static_cast<char>(random());
      ByteString out;
      ASSERT_EQ(0, KerberosClient::NFold(outBits, ByteStringOf(in), out));
      EXPECT_EQ(mit::NFold(outBits, in), Str(out)) << outBits << " bits from " << length << " bytes";
    }
  }
  ByteString folded;
  ASSERT_EQ(0, KerberosClient::NFold(128, ByteStringOf("kerberos"), folded));
  EXPECT_EQ(mit::NFold(128, "kerberos"), Str(folded));
}

TEST(KerberosCrc32, ModifiedCrcOfRfc3961) {
  ByteString crc;
  ASSERT_EQ(0, KerberosClient::Crc32Checksum(ByteStringOf("foo"), crc));
  EXPECT_EQ("33bc3273", krb5_peers::Hex(crc.Data(), crc.Length()));
  // Against Python's CRC-32 with the complements taken off again.
  std::string out;
  // Python complements the start value it is given, so 0xffffffff starts the register at zero, and
  // the outer ~ removes the final complement. The bytes are printed lowest first, the order
  // Crc32Checksum gives.
  ASSERT_TRUE(testing_oracle::RunSystemPython(
      "import binascii,sys\nd=open(sys.argv[1],'rb').read()\n"
      "print(((~binascii.crc32(d,0xffffffff))&0xffffffff).to_bytes(4,'little').hex())\n",
      "The quick brown fox jumps over the lazy dog, 0123456789 times.", &out));
  ASSERT_EQ(0, KerberosClient::Crc32Checksum(
                   ByteStringOf("The quick brown fox jumps over the lazy dog, 0123456789 times."), crc));
  // Eight hex digits are the four CRC bytes; the cut drops the line end that print adds.
  EXPECT_EQ(out.substr(0, 8), krb5_peers::Hex(crc.Data(), crc.Length()));
}

class KtutilKeys : public FileTestDir {};

// The long-term keys that ktutil derives from passwords (default salt:
// realm followed by the name components) are the keys of StringToKey.
TEST_F(KtutilKeys, MitKtutilKeysAreOurStringToKey) {
  const std::string path = Path("mit.keytab");
  const std::vector<krb5_peers::PasswordEntry> entries = {
      {"alice@EXAMPLE.COM", 1, "aes128-cts-hmac-sha1-96", "password", ""},
      {"alice@EXAMPLE.COM", 1, "aes256-cts-hmac-sha1-96", "password", ""},
      {"HTTP/web.example.com@EXAMPLE.COM", 1, "aes128-cts-hmac-sha256-128", "s3cr3t!", ""},
      {"alice@EXAMPLE.COM", 1, "aes256-cts-hmac-sha384-192", "password", "explicit-salt"},
      {"alice@EXAMPLE.COM", 1, "rc4-hmac", "password", ""},
  };
  ASSERT_TRUE(krb5_peers::MitKtutil(path, entries));
  const std::vector<krb5_peers::KlistKey> keys = krb5_peers::KlistKeys(path);
  // The loop below pairs keys, entries and salts by position, so a missing key has to stop the
  // test before any indexing.
  ASSERT_EQ(entries.size(), keys.size());
  // The slash between name components doesn't go into the salt: HTTP/web.example.com in
  // EXAMPLE.COM gives EXAMPLE.COMHTTPweb.example.com. The rc4-hmac salt is left empty because that
  // type ignores it.
  const std::string defaultSalts[] = {"EXAMPLE.COMalice", "EXAMPLE.COMalice", "EXAMPLE.COMHTTPweb.example.com",
                                      "explicit-salt", ""};
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].enctype);
    const int etype = krb5_peers::EtypeNumber(keys[i].enctype);
    const std::string ours = OurKey(etype, entries[i].password, defaultSalts[i], "");
    EXPECT_EQ(keys[i].keyHex, krb5_peers::Hex(ours.data(), static_cast<int>(ours.size())));
  }
}

TEST_F(KtutilKeys, HeimdalDesKeysAreOurDesStringToKey) {
  if (!krb5_peers::HaveHeimdalKtutil()) GTEST_SKIP() << "Heimdal ktutil not unpacked (scripts/install-deps.sh)";
  struct Case {
    const char* principal;
    const char* password;
    std::string salt;
    // Makes ktutil use an empty salt in place of the principal's default one, so the password
    // alone is folded.
    bool noSalt;
  } cases[] = {
      {"alice@EXAMPLE.COM", "password", "EXAMPLE.COMalice", false},  // 24 bytes: no padding
      {"u@R", "1234567", "Ru", false},                               // 9 bytes: 7 zero bytes of padding
      {"host/a.example.org@EXAMPLE.ORG", "a much longer pass phrase of several blocks",
       "EXAMPLE.ORGhosta.example.org", false},
      {"u@R", "password", "", true},
      // Folds to zero, so the temporary key is the weak key 01..01 and is corrected.
      {"u@R", "\x80\x80\x80\x80\x80\x80\x80\x80", "", true},
  };
  const std::string path = Path("des.keytab");
  // Each run adds to the same keytab, which is why the keys read back can be matched to the cases
  // by index.
  for (const Case& c : cases) {
    ASSERT_TRUE(krb5_peers::HeimdalKtutil(
        path, std::string("add -p ") + c.principal + " -V 1 -e des-cbc-md5 " + (c.noSalt ? "--no-salt " : "") +
                  "-w " + krb5_peers::ShellQuote(c.password)));
  }
  const std::vector<krb5_peers::KlistKey> keys = krb5_peers::KlistKeys(path);
  ASSERT_EQ(std::size(cases), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(cases[i].principal);
    const std::string ours = OurKey(3, cases[i].password, cases[i].salt, "");
    // Has to stop the test on another length, because the checks below read eight bytes through
    // the raw pointer.
    ASSERT_EQ(8u, ours.size());
    EXPECT_EQ(keys[i].keyHex, krb5_peers::Hex(ours.data(), 8));
    for (unsigned char b : ours) EXPECT_EQ(1, __builtin_popcount(b) & 1);  // odd parity
    EXPECT_FALSE(KerberosClient::IsWeakDesKey(reinterpret_cast<const uint8_t*>(ours.data())));
  }
}

}  // namespace
}  // namespace velquor
