// The Kerberos client's settings through Configure: each client setting
// set and read back, the encryption-type list and its errors, settings of
// the socket levels that the client does not answer, and the "TestGSS*"
// settings carrying their inputs and outputs in hexadecimal.
#include <gtest/gtest.h>

#include <string>

#include "kerberos/kerberos_client.h"
#include "kerberos_peers.h"
#include "test_util.h"

namespace velquor {
namespace {

using krb5_peers::FromHex;
using krb5_peers::Hex;
using test_util::Str;

std::string Query(KerberosClient& client, const char* name) {
  const char* result = nullptr;
  if (client.Configure(name, result) != 0) return "<error>";
  return result;
}

// The client's own list: the AES types first, RC4 last, no single DES.
constexpr char kDefaultTypes[] =
    "aes256-cts-hmac-sha1-96,aes128-cts-hmac-sha1-96,aes256-cts-hmac-sha384-192,aes128-cts-hmac-sha256-128,rc4-hmac";

struct Setting {
  const char* set;     // "Name=value"
  const char* name;    // the query
  const char* before;  // read back after Reset (null: the machine's)
  const char* after;   // read back after the set
};

const Setting kSettings[] = {
    {"LogKerberosPackets=true", "LogKerberosPackets", "0", "1"},
    {"EncryptionTypes=aes256-cts-hmac-sha1-96,aes128-cts-hmac-sha256-128", "EncryptionTypes",
     kDefaultTypes, "aes256-cts-hmac-sha1-96,aes128-cts-hmac-sha256-128"},
    {"UsePlatformKerberosAPI=yes", "UsePlatformKerberosAPI", "0", "1"},
    {"LocalHost=127.0.0.1", "LocalHost", nullptr, "127.0.0.1"},
    {"LocalPort=0x10", "LocalPort", "0", "16"},
    {"LogLevel=3", "LogLevel", "1", "3"},
    {"KDCOptions=0x40810010", "KDCOptions", "0", "1082195984"},
    {"EncodeAuthToken=1", "EncodeAuthToken", "0", "1"},
    {"CredentialsCacheFile=/tmp/no-such-cache", "CredentialsCacheFile", "", "/tmp/no-such-cache"},
    {"UseTCP=TRUE", "UseTCP", "0", "1"},
    {"MaxAuthRetryCount=2", "MaxAuthRetryCount", "0", "2"},
    {"IncludePAC=yes", "IncludePAC", "False", "True"},
    {"KeytabFile=", "KerberosKeytabFile", "", ""},
    {"Krb5Config=", "Krb5Config", "", ""},
};

TEST(KerberosSettings, EachSettingReadsBackItsValue) {
  for (const Setting& s : kSettings) {
    SCOPED_TRACE(s.set);
    KerberosClient client;
    ASSERT_EQ(1, client.Reset());
    if (s.before != nullptr) {
      EXPECT_EQ(Query(client, s.name), s.before);
    }
    const char* result = nullptr;
    EXPECT_EQ(client.Configure(s.set, result), 0) << client.lastErrorText.CStr();
    EXPECT_EQ(Query(client, s.name), s.after);
  }
}

TEST(KerberosSettings, EncryptionTypeLists) {
  struct Case {
    const char* value;
    int rc;
    const char* list;  // read back afterwards
    const char* text;
  };
  const Case cases[] = {
      {"*", 0, kDefaultTypes, ""},
      {"AES256-CTS-HMAC-SHA1-96,rc4-hmac", 0, "aes256-cts-hmac-sha1-96,rc4-hmac", ""},
      {"aes256-cts-hmac-sha384-192,des-cbc-md5", 0, "aes256-cts-hmac-sha384-192,des-cbc-md5", ""},
      {"rc4-hmac, des-cbc-md5", 954, "rc4-hmac", "Invalid encryption type:  des-cbc-md5"},
      {"rc4-hmac,", 954, "rc4-hmac", "Invalid encryption type: "},
      {"", 954, "", "Invalid encryption type: "},
      {"des3-cbc-sha1", 954, "", "Invalid encryption type: des3-cbc-sha1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    KerberosClient client;
    ASSERT_EQ(1, client.Reset());
    const char* result = nullptr;
    ASSERT_EQ(client.Configure("EncryptionTypes=aes256-cts-hmac-sha1-96", result), 0);
    EXPECT_EQ(client.Configure(("EncryptionTypes=" + std::string(c.value)).c_str(), result), c.rc);
    if (c.rc != 0) {
      EXPECT_STREQ(client.lastErrorText.CStr(), c.text);
    }
    EXPECT_EQ(Query(client, "EncryptionTypes"), c.list);
  }
}

// The types a request offers: the host's list, else the krb5.conf lists of
// the exchange cut to permitted_enctypes, else the client's own.
TEST(KerberosSettings, RequestTypesFollowKrb5Conf) {
  const struct {
    const char* libdefaults;
    const char* hostTypes;  // "EncryptionTypes=" when not null
    const char* as;
    const char* tgs;
  } cases[] = {
      {"", nullptr, kDefaultTypes, kDefaultTypes},
      {" default_tkt_enctypes = aes128-cts-hmac-sha1-96 arcfour-hmac-md5\n", nullptr,
       "aes128-cts-hmac-sha1-96,rc4-hmac", "aes128-cts-hmac-sha1-96,rc4-hmac"},
      {" default_tkt_enctypes = aes256-sha2, aes128-sha2\n default_tgs_enctypes = rc4-hmac\n", nullptr,
       "aes256-cts-hmac-sha384-192,aes128-cts-hmac-sha256-128", "rc4-hmac"},
      {" default_tkt_enctypes = des-cbc-md5 aes\n", nullptr,
       "des-cbc-md5,aes256-cts-hmac-sha1-96,aes128-cts-hmac-sha1-96,aes256-cts-hmac-sha384-192,"
       "aes128-cts-hmac-sha256-128",
       nullptr},
      {" default_tkt_enctypes = DEFAULT -rc4 camellia256-cts-cmac\n", nullptr,
       "aes256-cts-hmac-sha1-96,aes128-cts-hmac-sha1-96,aes256-cts-hmac-sha384-192,aes128-cts-hmac-sha256-128",
       nullptr},
      {" permitted_enctypes = aes128-cts aes256-cts\n", nullptr, "aes256-cts-hmac-sha1-96,aes128-cts-hmac-sha1-96",
       nullptr},
      {" default_tkt_enctypes = rc4-hmac aes256-cts\n permitted_enctypes = aes\n", nullptr,
       "aes256-cts-hmac-sha1-96", nullptr},
      {" default_tkt_enctypes = rc4-hmac\n", "EncryptionTypes=aes128-cts-hmac-sha256-128",
       "aes128-cts-hmac-sha256-128", "aes128-cts-hmac-sha256-128"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.libdefaults);
    KerberosClient client;
    ASSERT_EQ(1, client.Reset());
    ByteString conf(("[libdefaults]\n default_realm = R\n" + std::string(c.libdefaults)).c_str());
    ASSERT_EQ(client.Krb5Config.ParseText(conf), 0);
    const char* result = nullptr;
    if (c.hostTypes != nullptr) {
      ASSERT_EQ(client.Configure(c.hostTypes, result), 0);
    }
    for (const auto& [msgType, expected] : {std::pair{kMsgAsReq, c.as}, {kMsgTgsReq, c.tgs}}) {
      if (expected == nullptr) continue;
      ByteString types;
      ASSERT_EQ(client.RequestEncryptionTypes(msgType, types), 0);
      std::string names;
      for (int i = 0; i < types.Length(); ++i) {
        names += (i > 0 ? "," : "") + std::string(KerberosClient::EncryptionTypeName(types[i]));
      }
      EXPECT_EQ(names, expected) << msgType;
    }
  }
}

TEST(KerberosSettings, RefusalsAndNamesTheClientDoesNotAnswer) {
  KerberosClient client;
  ASSERT_EQ(1, client.Reset());
  const char* result = nullptr;
  // TCP cannot be switched on while the UDP socket is in use; the old value stays.
  ASSERT_EQ(client.SetRemoteHost("127.0.0.1"), 0);
  ASSERT_EQ(client.SetActive(true), 0);
  EXPECT_EQ(client.Configure("UseTCP=1", result), 202);
  EXPECT_STREQ(client.lastErrorText.CStr(), "TCP cannot be enabled. UDP is already in use.");
  EXPECT_EQ(Query(client, "UseTCP"), "0");
  client.SetActive(false);
  // The socket levels' settings are not reachable through the client.
  for (const char* name : {"SelectWaitMillis", "TimeToLive=3", "ShareLocalPort", "NoSuchSetting=1"}) {
    EXPECT_EQ(client.Configure(name, result), -1) << name;
    EXPECT_STREQ(client.lastErrorText.CStr(), "Unknown config setting.");
  }
  // A keytab or krb5.conf that cannot be read returns its code.
  EXPECT_NE(client.Configure("KeytabFile=/nonexistent/keytab", result), 0);
  EXPECT_EQ(Query(client, "KeytabFile"), "/nonexistent/keytab");
  EXPECT_NE(client.Configure("Krb5Config=/nonexistent/krb5.conf", result), 0);
}

#ifdef VELQUOR_KERBEROS_TEST_SETTINGS

// "Name=" and the items joined by CR LF; the result text, or "<rc>" on failure.
std::string Gss(KerberosClient& client, const std::string& name, std::initializer_list<std::string> items) {
  std::string value;
  for (const std::string& item : items) value += (value.empty() ? "" : "\r\n") + item;
  const char* result = nullptr;
  const int rc = client.Configure((name + "=" + value).c_str(), result);
  return rc != 0 ? "<" + std::to_string(rc) + ">" : std::string(result);
}

TEST(KerberosSettings, GssTestSettingsCarryTheTokensInHex) {
  const std::string key = Hex(std::string(16, '\x11').data(), 16);
  const std::string message = Hex("the message", 11);
  for (const char* etype : {"17", "19"}) {
    SCOPED_TRACE(etype);
    KerberosClient initiator, acceptor;
    ASSERT_EQ(1, initiator.Reset());
    ASSERT_EQ(1, acceptor.Reset());
    acceptor.IsInitiator = 0;
    // MIC from the initiator with sequence number 7, verified by the acceptor.
    const std::string mic = Gss(initiator, "TestGSSGetMic", {etype, key, "7", message});
    EXPECT_EQ(mic.substr(0, 32), "040404ffffffffff0000000000000007");
    EXPECT_EQ(Gss(acceptor, "TestGSSVerifyMic", {etype, key, message, mic}), "");
    EXPECT_EQ(Gss(acceptor, "TestGSSVerifyMic", {etype, key, Hex("other", 5), mic}), "<953>");
    // The streaming MIC in two blocks equals the one-shot one.
    EXPECT_EQ(Gss(initiator, "TestGSSGetMicBlock", {etype, key, "8", message.substr(0, 6), "false"}), "");
    const std::string streamed = Gss(initiator, "TestGSSGetMicBlock", {etype, key, "8", message.substr(6), "TRUE"});
    EXPECT_EQ(streamed, Gss(initiator, "TestGSSGetMic", {etype, key, "8", message}));
    EXPECT_EQ(Gss(acceptor, "TestGSSVerifyMicBlock", {etype, key, message.substr(0, 4), streamed, "False"}), "");
    EXPECT_EQ(Gss(acceptor, "TestGSSVerifyMicBlock", {etype, key, message.substr(4), "", "True"}), "");
    // Wrap from the acceptor's side, unwrapped one-shot and in two blocks by the initiator.
    const std::string wrap = Gss(acceptor, "TestGSSWrap", {etype, key, "0", message});
    EXPECT_EQ(wrap.substr(0, 16), "050407ff00000000");
    EXPECT_EQ(Gss(initiator, "TestGSSUNWrap", {etype, key, wrap}), message);
    const std::string wrap2 = Gss(acceptor, "TestGSSWrapBlock", {etype, key, "0", message, "true"});
    const std::string first = Gss(initiator, "TestGSSUNWrapBlock", {etype, key, wrap2.substr(0, 40), "false"});
    const std::string rest = Gss(initiator, "TestGSSUNWrapBlock", {etype, key, wrap2.substr(40), "true"});
    EXPECT_EQ(first + rest, message);
  }
}

TEST(KerberosSettings, GssTestSettingsReadAnApRepAndRefuseBrokenTokens) {
  KerberosClient client;
  ASSERT_EQ(1, client.Reset());
  // Not a GSS-API token, a KRB-ERROR inside one, an AP-REQ that is not one.
  EXPECT_EQ(Gss(client, "TestGSSParseAPRep", {"18", "00", "3003020105"}), "<202>");
  EXPECT_STREQ(client.lastErrorText.CStr(), "Invalid AP-REQ");
  EXPECT_EQ(Gss(client, "TestGSSParseAPRep", {"18", "00", "600f06092a864886f71201020202007e00"}), "<202>");
  EXPECT_STREQ(client.lastErrorText.CStr(), "Error response");
  EXPECT_EQ(client.ApRepSubkeyType, 0);
  EXPECT_EQ(Gss(client, "TestGSSParseAPReq", {"600f06092a864886f71201020201006e00"}), "<202>");
  EXPECT_STREQ(client.lastErrorText.CStr(), "Invalid AP-REQ");
  EXPECT_EQ(client.CheckClockSkew, 0);
  EXPECT_EQ(Gss(client, "TestGSSUNWrap", {"17", "00", "0504"}), "<953>");
  EXPECT_STREQ(client.lastErrorText.CStr(), "Invalid Wrap token: too short");
}

#endif  // VELQUOR_KERBEROS_TEST_SETTINGS

}  // namespace
}  // namespace velquor
