// The credential cache reader on caches built byte by byte: the refusals
// of damaged files with their texts, the choice of the credential, DIR
// collections and their primary file. Caches that kinit writes are read in
// the exchange tests (kdc_exchange_test.cpp).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "file_test_dir.h"
#include "kerberos/kerberos_client.h"

namespace velquor {
namespace {

std::string U32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string U16(uint32_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
std::string Counted(const std::string& s) { return U32(static_cast<uint32_t>(s.size())) + s; }

std::string Principal(const std::string& realm, const std::vector<std::string>& components, int count = -2) {
  std::string out = U32(1) + U32(count == -2 ? static_cast<uint32_t>(components.size()) : static_cast<uint32_t>(count));
  out += Counted(realm);
  for (const std::string& c : components) out += Counted(c);
  return out;
}

struct Credential {
  std::string client = Principal("EXAMPLE.COM", {"alice"});
  std::string server = Principal("EXAMPLE.COM", {"krbtgt", "EXAMPLE.COM"});
  int keyType = 18;
  std::string key = std::string(32, 'k');
  std::string addresses = U32(0);
  std::string authData = U32(0);
  std::string ticket = "\x61\x03\x02\x01\x05";

  std::string Bytes() const {
    return client + server + U16(static_cast<uint32_t>(keyType)) + Counted(key) + U32(1) + U32(2) + U32(3) + U32(4) +
           std::string(1, '\0') + U32(0x40000000) + addresses + authData + Counted(ticket) + Counted("");
  }
};

std::string Cache(const std::vector<Credential>& credentials, const std::string& header = U16(12) + U16(1) + U16(8) +
                                                                                          U32(0) + U32(0)) {
  std::string out = U16(0x0504) + header + Principal("EXAMPLE.COM", {"alice"});
  for (const Credential& c : credentials) out += c.Bytes();
  return out;
}

class CredentialCache : public FileTestDir {
 protected:
  // Loads bytes written to a file as the cache; the code, the text in *text.
  int Load(const std::string& bytes, std::string* text = nullptr) {
    WriteFile("cc", bytes);
    const int rc = client.LoadCredentialsCache(Path("cc").c_str());
    if (text != nullptr) *text = client.lastErrorText.CStr();
    return rc;
  }
  void SetUp() override {
    FileTestDir::SetUp();
    client.Reset();
  }
  KerberosClient client;
};

TEST_F(CredentialCache, DamagedFilesAreRefusedWithTheirTexts) {
  Credential shortAddress;
  shortAddress.addresses = U32(1) + U16(2) + U32(5) + "12345";
  Credential pastEnd;
  pastEnd.authData = U32(1) + U16(1) + U32(100) + "x";
  Credential config;  // a configuration entry: no key
  config.keyType = 0;
  config.key = "";
  Credential badRealm;
  badRealm.client = Principal("EXAMPLE.CO\x8D", {"alice"});
  struct Case {
    std::string bytes;
    int code;
    const char* text;
  } cases[] = {
      {U16(0x0503) + Cache({}).substr(2), 202, "Unsupported Credential Cache version: 1283"},
      {"\x05", 202, "Unsupported Credential Cache version: -1"},
      {U16(0x0504) + U16(40) + U32(0), 202, "Invalid Credentials Cache"},
      {U16(0x0504) + U16(3) + std::string("\x00\x01\x00", 3) + U32(0), 202, "Invalid Credentials Cache"},
      {Cache({config}), 202, "No valid credential entries fount in the kerberos cache file"},
      {Cache({badRealm}), 202, "No valid credential entries fount in the kerberos cache file"},
      {Cache({shortAddress}), 202, "Invalid address length"},
      {Cache({pastEnd}), 202, "Invalid authorization data length"},
      {U16(0x0504) + U16(0) + Principal("EXAMPLE.COM", {}, -1), 202, "No realm or principal"},
      {U16(0x0504) + U16(0) + Principal("EXAMPLE.COM", {}), 202, "No principal name components"},
      {Cache({Credential()}).substr(0, 60), kReadPastEnd, ""},
  };
  for (const Case& c : cases) {
    client.lastErrorText.Clear();
    std::string text;
    EXPECT_EQ(c.code, Load(c.bytes, &text)) << c.text;
    EXPECT_EQ(c.text, text);
    EXPECT_TRUE(client.Ticket.IsEmpty());
  }
  EXPECT_EQ(202, client.LoadCredentialsCache(("FILE:" + Path("cc")).c_str()));
  EXPECT_STREQ("Invalid credentials cache file name", client.lastErrorText.CStr());
}

TEST_F(CredentialCache, TheUsersCredentialIsChosen) {
  Credential bob;
  bob.client = Principal("EXAMPLE.COM", {"bob"});
  bob.keyType = 17;
  bob.key = std::string(16, 'b');
  bob.ticket = "\x61\x03\x02\x01\x06";
  Credential alice;
  const std::string cache = Cache({bob, alice});

  client.SetUser("alice@EXAMPLE.COM");
  ASSERT_EQ(0, Load(cache));
  EXPECT_EQ(18, client.CurrentEncryptionType);
  EXPECT_EQ(std::string(32, 'k'), std::string(client.SessionKey.Data(), 32));

  client.SetUser("alice");  // no realm: the name decides
  ASSERT_EQ(0, Load(cache));
  EXPECT_STREQ("EXAMPLE.COM", client.Realm.CStr());

  // Without a user the first credential is taken, in its principal's name.
  client.SetUser("");
  ASSERT_EQ(0, Load(cache));
  EXPECT_STREQ("bob", client.User.CStr());
  EXPECT_STREQ("EXAMPLE.COM", client.Realm.CStr());
  EXPECT_EQ(17, client.CurrentEncryptionType);

  // Another principal's cache is not used in the user's name.
  client.SetUser("carol@EXAMPLE.COM");
  client.Ticket.Clear();
  EXPECT_EQ(202, Load(cache));
  EXPECT_STREQ("No credential of the user in the kerberos cache", client.lastErrorText.CStr());
  EXPECT_STREQ("carol", client.User.CStr());
  EXPECT_TRUE(client.Ticket.IsEmpty());
}

TEST_F(CredentialCache, DirCollectionsAndTheirPrimaryFile) {
  const std::string dir = Path("collection");
  mkdir(dir.c_str(), 0700);
  Credential bob;
  bob.client = Principal("EXAMPLE.COM", {"bob"});
  WriteFile("collection/tktA", Cache({Credential()}));
  WriteFile("collection/tktB", Cache({bob}));
  const std::string name = "DIR:" + dir;

  EXPECT_EQ(202, client.LoadCredentialsCache(name.c_str()));
  EXPECT_STREQ("No primary file is founded in the specified credential cache directory", client.lastErrorText.CStr());

  WriteFile("collection/primary", "tktB\r\n");
  ASSERT_EQ(0, client.LoadCredentialsCache(name.c_str()));
  EXPECT_STREQ("bob", client.User.CStr());

  client.SetUser("alice@EXAMPLE.COM");
  ASSERT_EQ(0, client.LoadCredentialsCache(name.c_str())) << "the primary file is passed over";
  EXPECT_STREQ("alice", client.User.CStr());

  client.SetUser("");
  WriteFile("collection/primary", "../cc\n");
  WriteFile("cc", Cache({Credential()}));
  EXPECT_EQ(202, client.LoadCredentialsCache(name.c_str())) << "the primary names a file outside";
  EXPECT_STREQ("Invalid credentials cache file name", client.lastErrorText.CStr());
}

}  // namespace
}  // namespace velquor
