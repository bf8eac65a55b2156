// The client object: user splitting, the state after Reset, the logging
// paths of LoggingKerberosClient, the shared DER encodings, and the reading
// and decryption of an EncryptedData (AS-REP with password or keytab key,
// session-key replies) and of an AP-REP part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_test_dir.h"
#include "foundation/der/der_element.h"
#include "kerberos/logging_kerberos_client.h"
#include "kerberos_peers.h"
#include "mit_crypto.h"
#include "test_util.h"

namespace velquor {
namespace {

using test_util::ByteStringOf;
using test_util::Str;

TEST(KerberosClientUser, SetUserSplitsNameInstanceAndRealm) {
  struct Case {
    const char* text;
    const char* user;
    const char* realm;
  } cases[] = {
      {"alice@EXAMPLE.COM", "alice", "EXAMPLE.COM"},
      {"alice/admin@EXAMPLE.COM", "alice/admin", "EXAMPLE.COM"},
      {"EXAMPLE.COM/alice", "alice", "EXAMPLE.COM"},
      {"alice", "alice", ""},
      {"alice@", "alice", ""},
      {"", "", ""},
  };
  KerberosClient client;
  for (const Case& c : cases) {
    // A leftover realm makes the inputs without one meaningful: "alice", "alice@" and "" must
    // clear "before", not leave it standing.
    client.Realm.Assign("before");
    ASSERT_EQ(0, client.SetUser(c.text));
    EXPECT_STREQ(c.user, client.User.CStr()) << c.text;
    EXPECT_STREQ(c.realm, client.Realm.CStr()) << c.text;
  }
}

class KerberosClientState : public FileTestDir {};

TEST_F(KerberosClientState, ResetGivesTheInitialStateAndKeepsTheKeytab) {
  const std::string keytab = Path("k.keytab");
  ASSERT_TRUE(krb5_peers::MitKtutil(keytab, {{"a@R", 1, "aes128-cts-hmac-sha1-96", "pw", ""}}));
  KerberosClient client;
  // The keytab is loaded once, ahead of the loop, so the entry count of 1 checked in each round
  // shows that Reset neither drops the entries nor doubles them.
  ASSERT_EQ(0, client.SetKeytabFile(keytab.c_str()));
  // Each round dirties the state again, so Reset is also tested on a client that has already been
  // reset.
  for (int round = 0; round < 3; ++round) {
    client.SetPassword("secret");
    client.SetUser("alice@R");
    // The list holds one encryption type per byte, here 0x12 = 18 and 0x11 = 17; the explicit
    // length marks it as binary data, not text.
    client.EncryptionTypeList.Assign("\x12\x11", 2);
    client.CurrentEncryptionType = 18;
    client.IsInitiator = 0;
    client.CheckClockSkew = 0;
    client.UseTcp = 1;
    // Reset reports success with 1, while the setters and encoders in these tests report it with
    // 0.
    ASSERT_EQ(1, client.Reset());
    // The bytes are types 18, 17, 20, 19 and 23, in the same order as the names expected from
    // EncryptionTypeListText below.
    EXPECT_EQ(std::string("\x12\x11\x14\x13\x17", 5), Str(client.EncryptionTypeList));
    ByteString names;
    ASSERT_EQ(0, client.EncryptionTypeListText(names));
    EXPECT_STREQ("aes256-cts-hmac-sha1-96,aes128-cts-hmac-sha1-96,aes256-cts-hmac-sha384-192,"
                 "aes128-cts-hmac-sha256-128,rc4-hmac",
                 names.CStr());
    // -1 means that no encryption type has been settled on yet.
    EXPECT_EQ(-1, client.CurrentEncryptionType);
    EXPECT_EQ(1, client.IsInitiator);
    EXPECT_EQ(1, client.CheckClockSkew);
    EXPECT_EQ(0, client.UseTcp);
    EXPECT_TRUE(client.Password.IsEmpty());
    EXPECT_TRUE(client.User.IsEmpty());
    EXPECT_EQ(60, client.GetTimeout());
    EXPECT_EQ(88, client.GetRemotePort());
    EXPECT_EQ(1, client.Keytab.Entries.Count());
  }
}

// The embedding engine's side: its LogLevel and the lines of its Log event.
class RecordingOwner : public KerberosLogOwner {
 public:
  // The level is read from the field at each call, so a test can change it while the client is
  // already attached.
  int OwnerLogLevel() const override { return level; }
  // Records a line as level|type|text. Log(1, "progress", "Info") arrives as
  // "1|Kerberos|[Kerberos] progress": the client passes its own type and puts a prefix on the
  // text.
  int FireOwnerLog(int lineLevel, const char* text, const char* type) override {
    lines.push_back(std::to_string(lineLevel) + "|" + type + "|" + text);
    return 0;
  }
  int level = 1;
  std::vector<std::string> lines;
};

TEST(KerberosClientLogging, LoggingClientRoutesLinesToItsOwner) {
  LoggingKerberosClient client;
  ASSERT_EQ(1, client.Reset());
  // With no Owner set, logging and tracing must still succeed, because protocol code may call them
  // on a client nobody listens to.
  EXPECT_EQ(0, client.Log(1, "no owner", "Info"));
  EXPECT_EQ(0, client.TracePacket(0, "KRB_AS_REQ", ByteStringOf("\x6a\x01\x00")));

  RecordingOwner owner;
  client.Owner = &owner;
  client.Log(1, "progress", "Info");
  client.Log(2, "too verbose for the client", "Verbose");
  // The level 2 line must be missing here, as the owner's level is 1 and the client's has not been
  // changed since Reset.
  EXPECT_EQ((std::vector<std::string>{"1|Kerberos|[Kerberos] progress"}), owner.lines);

  owner.lines.clear();
  // The owner and the client each have a log level; both are raised to 3 so that the packet trace,
  // which is written at level 3, gets through.
  owner.level = 3;
  client.SetLogLevel(3);
  client.TracePacket(1, "KRB_ERROR", ByteStringOf("\x7e\x03"));
  ASSERT_EQ(2u, owner.lines.size());
  // Comparing find with 0 checks only how the line begins, so the layout after the first dumped
  // bytes is left open. One traced packet gives two lines: the hex dump, then the readable form,
  // where direction 1 reads as "Received".
  EXPECT_EQ(0u, owner.lines[0].find("3|Kerberos|[Kerberos] Direction: 1, Description: KRB_ERROR\r\n00000000  7E 03"));
  EXPECT_EQ(0u, owner.lines[1].find("3|Kerberos|[Kerberos] Received KRB_ERROR\r\n"));

  // A plain client writes nothing and fails nothing.
  KerberosClient plain;
  ASSERT_EQ(1, plain.Reset());
  EXPECT_EQ(0, plain.TracePacket(0, "KRB_AS_REQ", ByteStringOf("x")));
}

// Whichever of / and @ comes first is the separator, and the rest stays whole: "a/b/c" gives "a"
// and "b/c", "a/b@R" gives "a" and "b@R". A trailing separator yields an empty second component.
// Unlike SetUser, nothing is taken off as a realm.
TEST(KerberosEncodings, PrincipalNamesSplitOnceAtTheirFirstSeparator) {
  struct Case {
    const char* text;
    std::vector<std::string> components;
  } cases[] = {
      {"svc/web1", {"svc", "web1"}},   {"a/b/c", {"a", "b/c"}}, {"HTTP@web.example.com", {"HTTP", "web.example.com"}},
      {"krbtgt", {"krbtgt"}},          {"user/", {"user", ""}}, {"a/b@R", {"a", "b@R"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DerElement der;
    ASSERT_EQ(0, KerberosClient::EncodePrincipalName(c.text, der, 1));
    ASSERT_EQ(0, der.Parse(0));
    EXPECT_EQ(0x30, der.Tag());
    const DerElement* nameType = der.FirstChild();
    ASSERT_NE(nullptr, nameType);
    EXPECT_EQ(0xA0, nameType->Tag());
    int64_t value = 0;
    ASSERT_EQ(0, nameType->FirstChild()->GetInteger(0, value));
    EXPECT_EQ(1, value);
    // The first child of the sequence wraps the name type; its sibling wraps the sequence of
    // strings, hence one step sideways and one down.
    const DerElement* strings = nameType->NextSibling()->FirstChild();
    std::vector<std::string> got;
    for (const DerElement* s = strings->FirstChild(); s != nullptr; s = s->NextSibling()) {
      EXPECT_EQ(0x1B, s->Tag());
      ByteString content;
      ASSERT_EQ(0, s->GetElement(0, content));
      got.push_back(Str(content));
    }
    EXPECT_EQ(c.components, got);
  }
}

TEST(KerberosEncodings, EncryptedDataTimeAndNumbers) {
  // -1 stands for an absent key version, while 0 is a real value that must be written; 300 needs
  // more than one content byte.
  for (int kvno : {-1, 0, 5, 300}) {
    DerBuffer der;
    KerberosEncryptedData record;
    record.etype = 18;
    record.kvno = kvno;
    record.cipher.Assign("\x01\x02\x03", 3);
    ASSERT_EQ(0, KerberosClient::EncodeEncryptedData(der, record));
    // 0xA1 is the tag of the optional version field. No other value in this record contains that
    // byte, so finding it shows that the field was written.
    EXPECT_EQ(kvno >= 0, Str(der).find(std::string("\xA1", 1)) != std::string::npos) << kvno;
    KerberosEncryptedData back;
    ASSERT_EQ(0, KerberosClient::ReadEncryptedData(der, back));
    EXPECT_EQ(18, back.etype);
    EXPECT_EQ(kvno, back.kvno);
    EXPECT_EQ(Str(record.cipher), Str(back.cipher));
  }
  ByteString time;
  ASSERT_EQ(0, KerberosClient::KerberosTimeNow(time));
  // Fourteen digits, YYYYMMDDHHMMSS, and the closing Z make 15 characters, which puts the Z at
  // index 14.
  EXPECT_EQ(15, time.Length());
  EXPECT_EQ('Z', time[14]);
  ByteString bytes;
  // The flag selects the byte order: true puts the most significant byte first. The second call
  // must replace the four bytes, not append to them.
  ASSERT_EQ(0, KerberosClient::UInt32ToBytes(0x01020304, true, bytes));
  EXPECT_EQ(std::string("\x01\x02\x03\x04", 4), Str(bytes));
  ASSERT_EQ(0, KerberosClient::UInt32ToBytes(0x01020304, false, bytes));
  EXPECT_EQ(std::string("\x04\x03\x02\x01", 4), Str(bytes));
}

// The key input depends on the current type: for 23 (RC4) the password is widened to UTF-16LE, so
// "ab" becomes 61 00 62 00; for 18 (AES) its bytes are used unchanged.
TEST(KerberosEncodings, PreauthKeyInput) {
  KerberosClient client;
  client.SetPassword("ab");
  ByteString input;
  client.CurrentEncryptionType = 23;
  ASSERT_EQ(0, client.GetPreauthKeyInput(input));
  EXPECT_EQ(std::string("a\0b\0", 4), Str(input));
  client.CurrentEncryptionType = 18;
  ASSERT_EQ(0, client.GetPreauthKeyInput(input));
  EXPECT_EQ("ab", Str(input));
}

// Wraps a finished ciphertext in an EncryptedData record with key version 2. The etype is only a
// label here: nothing checks that the cipher was made with that type, which lets a test make the
// two disagree.
DerBuffer EncryptedData(int etype, const std::string& cipher) {
  DerBuffer der;
  KerberosEncryptedData record;
  record.etype = etype;
  record.kvno = 2;
  record.cipher.Assign(cipher.data(), static_cast<int>(cipher.size()));
  KerberosClient::EncodeEncryptedData(der, record);
  return der;
}

class KerberosReply : public FileTestDir {};

TEST_F(KerberosReply, AsRepPartWithPasswordKeyUsesTheCurrentTypeAndStoresTheSalt) {
  KerberosClient client;
  ASSERT_EQ(1, client.Reset());
  client.SetUser("alice@EXAMPLE.COM");
  client.SetPassword("password");
  client.CurrentEncryptionType = 18;
  RecordingOwner owner;
  LoggingKerberosClient logging;  // the same reply through the logging client shows what is logged
  // The expected key comes from MIT's library, so the client's own derivation is checked against
  // an independent one. The salt is the realm followed by the user name, without a separator.
  const std::string key = mit::StringToKey(18, "password", "EXAMPLE.COMalice", nullptr);
  // The 3 is the key usage; it enters the key derivation, so the read below must pass the same
  // number.
  const std::string cipher = mit::Encrypt(18, key, 3, "enc-as-rep-part");
  // The etype field names another type; the client's current type decides.
  const DerBuffer der = EncryptedData(17, cipher);
  ByteString plain;
  ASSERT_EQ(0, client.ReadEncryptedData(der, client.Salt, ByteString(), 3, plain));
  EXPECT_EQ("enc-as-rep-part", Str(plain));
  EXPECT_STREQ("EXAMPLE.COMalice", client.Salt.CStr());

  // Reset has to come before the user, password and type are set, since it clears all three.
  ASSERT_EQ(1, logging.Reset());
  logging.Owner = &owner;
  owner.level = 3;
  logging.SetLogLevel(3);
  logging.SetUser("alice@EXAMPLE.COM");
  logging.SetPassword("password");
  logging.CurrentEncryptionType = 18;
  ASSERT_EQ(0, logging.ReadEncryptedData(der, logging.Salt, ByteString(), 3, plain));
  ASSERT_EQ(1u, owner.lines.size());
  EXPECT_EQ("2|Kerberos|[Kerberos] cipher: " + krb5_peers::Hex(cipher.data(), static_cast<int>(cipher.size())),
            owner.lines[0]);
  // Even at level 3 neither the password nor the derived key may be logged. The key is searched
  // for in the same hex form that the cipher line uses, so a leak in that form would be found.
  for (const std::string& line : owner.lines) {
    EXPECT_EQ(std::string::npos, line.find("password"));
    EXPECT_EQ(std::string::npos, line.find(krb5_peers::Hex(key.data(), static_cast<int>(key.size()))));
  }
}

TEST_F(KerberosReply, AsRepPartWithKeytabKeyAndTgsRepWithSessionKey) {
  const std::string path = Path("client.keytab");
  // The entry has key version 4 while EncryptedData writes 2; the read below must succeed all the
  // same.
  ASSERT_TRUE(krb5_peers::MitKtutil(path, {{"alice@EXAMPLE.COM", 4, "aes256-cts-hmac-sha384-192", "kt-pass", ""}}));
  KerberosClient client;
  ASSERT_EQ(1, client.Reset());
  ASSERT_EQ(0, client.SetKeytabFile(path.c_str()));
  ASSERT_EQ(1, client.Keytab.FindKey(20, "EXAMPLE.COM", 0));
  client.CurrentEncryptionType = 20;
  // Copied out of the client, so the test encrypts with the very key that the keytab lookup found.
  const std::string longTerm = Str(client.Keytab.FoundKey);
  ByteString plain;
  ASSERT_EQ(0, client.ReadEncryptedData(EncryptedData(20, mit::Encrypt(20, longTerm, 3, "as")), client.Salt,
                                        ByteString(), 3, plain));
  EXPECT_EQ("as", Str(plain));

  // This key differs from the keytab's, so the usage 8 reply decrypts only if the client now takes
  // SessionKey.
  const std::string session(32, '\x07');
  client.SessionKey.Assign(session.data(), 32);
  ASSERT_EQ(0, client.ReadEncryptedData(EncryptedData(20, mit::Encrypt(20, session, 8, "tgs")), client.Salt,
                                        ByteString(), 8, plain));
  EXPECT_EQ("tgs", Str(plain));
  // Same key and cipher but usage 12 instead of 8: different keys are derived, so the integrity
  // check must fail with 953.
  EXPECT_EQ(953, client.ReadEncryptedData(EncryptedData(20, mit::Encrypt(20, session, 8, "tgs")), client.Salt,
                                          ByteString(), 12, plain));
  EXPECT_STREQ("Integrity check error.", client.lastErrorText.CStr());
  EXPECT_NE(0, client.ReadEncryptedData(DerBuffer(), client.Salt, ByteString(), 8, plain));
}

// EncAPRepPart: [APPLICATION 27] SEQUENCE { [0] ctime, [1] cusec, [2] subkey, [3] seq-number }.
DerBuffer ApRepPart(bool withSubkey, bool withSequence) {
  DerBuffer der;
  // 0x7B is application class, constructed, number 27 (0x60 + 27). Every BeginIndefinite needs its
  // EndConstructed, innermost first.
  der.BeginIndefinite(0x7B);
  der.BeginIndefinite(0x30);
  der.BeginIndefinite(0xA0);
  der.AppendElement("20260101000000Z", -1, 0x18);
  der.EndConstructed(0);
  der.BeginIndefinite(0xA1);
  der.AppendInteger(123, 0x02);
  der.EndConstructed(0);
  if (withSubkey) {
    der.BeginIndefinite(0xA2);
    der.BeginIndefinite(0x30);
    der.BeginIndefinite(0xA0);
    der.AppendInteger(18, 0x02);
    der.EndConstructed(0);
    der.BeginIndefinite(0xA1);
    // The temporary string lives until the call's statement ends, so its pointer stays valid while
    // the 32 key bytes are appended.
    der.AppendElement(std::string(32, 'K').c_str(), 32, 0x04);
    der.EndConstructed(0);
    der.EndConstructed(0);
    der.EndConstructed(0);
  }
  if (withSequence) {
    der.BeginIndefinite(0xA3);
    der.AppendInteger(0x12345678, 0x02);
    der.EndConstructed(0);
  }
  der.EndConstructed(0);
  der.EndConstructed(0);
  return der;
}

TEST(KerberosApRep, SubkeyAndSequenceNumber) {
  KerberosClient client;
  ByteString plain;
  plain.CopyFrom(ApRepPart(true, true));
  plain.AppendRepeated(5, 5);  // padding after the element is ignored
  ASSERT_EQ(0, client.ParseEncApRepPart(plain));
  EXPECT_EQ(18, client.ApRepSubkeyType);
  EXPECT_EQ(std::string(32, 'K'), Str(client.ApRepSubkey));
  EXPECT_EQ(0x12345678, client.RemoteSequenceNumber);

  // 9 differs from the number just parsed, so finding it again proves that the second parse left
  // the field alone.
  client.RemoteSequenceNumber = 9;
  plain.CopyFrom(ApRepPart(false, false));
  ASSERT_EQ(0, client.ParseEncApRepPart(plain));
  EXPECT_EQ(9, client.RemoteSequenceNumber);  // absent fields keep the earlier values
  EXPECT_EQ(18, client.ApRepSubkeyType);

  const DerBuffer whole = ApRepPart(true, true);
  // Extra bytes after the element are accepted, but a missing one is not: cutting the last byte
  // must give error 449.
  plain.Assign(whole.Data(), whole.Length() - 1);
  EXPECT_EQ(449, client.ParseEncApRepPart(plain));
}

}  // namespace
}  // namespace velquor
