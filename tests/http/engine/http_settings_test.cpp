// HttpClientEngine::Config: the answer form and default of every name, the
// writes that transform their value or reach other state, the names that
// answer only one way, and what Reset keeps.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "http/engine/http_client_engine.h"

namespace velquor {
namespace {

class HttpSettings : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(engine.Reset()); }
  // The code of one configuration text; the answer in answer_.
  int Config(const std::string& text) {
    const char* result = nullptr;
    const int code = engine.Configure(text.c_str(), result);
    answer_ = result != nullptr ? result : "(null)";
    return code;
  }
  // The answer of a query, or "error <code> <text>".
  std::string Query(const std::string& name) {
    const int code = Config(name);
    return code == 0 ? answer_ : "error " + std::to_string(code) + " " + engine.lastErrorText.CStr();
  }
  HttpClientEngine engine;
  std::string answer_;
};

// Each name's answer after Reset: the form is fixed per name ("True"/"False",
// "1"/"0", a decimal or a text).
TEST_F(HttpSettings, EveryNameAnswersItsDefaultInItsOwnForm) {
  const struct {
    const char* name;
    const char* answer;
  } kDefaults[] = {
      {"TransferredData", ""},           {"ResetTransferredData", ""},
      {"TransferredHeaders", ""},        {"StatusLine", ""},
      {"StatusCode", "0"},               {"TransferredRequest", ""},
      {"SentHeaders", ""},               {"HTTPVersion", "1.1"},
      {"HTTPMethodOverride", "False"},   {"UserAgent", kDefaultHttpUserAgent},
      {"MaxTransferredData", "0"},       {"TransferredDataLimit", "0"},
      {"KeepAlive", "False"},            {"Authorization", ""},
      {"AcceptEncoding", "gzip, deflate"}, {"AllowHTTPCompression", "1"},
      {"ProxyAuthScheme", "0"},          {"ProxyServer", ""},
      {"ProxyPort", "80"},               {"ProxyUser", ""},
      {"ProxyPassword", ""},             {"ProxyAuthorization", ""},
      {"IfModifiedSince", ""},           {"EncodeURL", "False"},
      {"EncodeQueryString", "True"},     {"EncodeRedirectLocation", "False"},
      {"Append", "False"},               {"CreateLocalFileAttributes", "0"},
      {"SingleLineMode", "0"},           {"LocalFile", ""},
      {"GetOn302Redirect", "0"},         {"AbsoluteURI", "False"},
      {"DebugTrace", "False"},           {"DontClearCookiesOnUrlChange", "False"},
      {"UsePlatformHTTPClient", "False"}, {"FollowRedirects", "0"},
      {"HttpCookies", ""},               {"MaxRedirectAttempts", "20"},
      {"BytesTransferred", "0"},         {"UseChunkedEncoding", "False"},
      {"ChunkSize", "16384"},            {"PostDataAfterNegotiate", "True"},
      {"AllowIdenticalRedirectURL", "False"}, {"OtherHeaders", ""},
      {"UseWinInet", "False"},           {"UseWinInetCookies", "True"},
      {"ReadContentLength", "False"},    {"Loglevel", "1"},
      {"NegotiatedHTTPVersion", ""},     {"AllowHTTPFallback", "True"},
      {"HTTP2HeadersWithoutIndexing", ""}, {"UseInternalKerberos", "0"},
      {"KerberosKeytabFile", ""},        {"KerberosKDC", ""},
      {"KerberosMaxAuthRetryCount", "0"}, {"KerberosIncludePAC", "False"},
      {"AlwaysFireStartTransfer", "False"}, {"UseIDNs", "0"},
      {"HTTP2LocalWindowSize", "2097152"}, {"ReuseDigest", "0"},
      {"CompressHTTPRequest", "0"},      {"HTTP2KeepaliveInterval", "0"},
      {"FallBackToHTTPProxy", "True"},   {"InterruptImmediately", "True"},
      {"UseProxyAutoConfigURL", "True"},
  };
  for (const auto& row : kDefaults) {
    EXPECT_EQ(Query(row.name), row.answer) << row.name;
    // Names are compared without regard to ASCII case.
    std::string lower = row.name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(Query(lower), row.answer) << lower;
  }
}

// A write, then the query of the same name (or of the name the row gives).
TEST_F(HttpSettings, WritesStoreTheValueAsTheirFormReadsIt) {
  const struct {
    const char* write;
    const char* query;
    const char* answer;
  } kCases[] = {
      {"FollowRedirects=258", "FollowRedirects", "2"},         // the low byte
      {"MaxTransferredData=0x100", "MaxTransferredData", "256"},
      {"MaxTransferredData=0x100", "TransferredDataLimit", "256"},
      {"TransferredDataLimit=-1", "TransferredDataLimit", "-1"},
      {"ChunkSize=TRUE", "ChunkSize", "1"},                      // int: TRUE reads 1
      {"ChunkSize=no", "ChunkSize", "0"},
      {"KeepAlive=yes", "KeepAlive", "True"},
      {"KeepAlive=1", "KeepAlive", "True"},
      {"KeepAlive=on", "KeepAlive", "False"},                   // bool: only TRUE, yes, 1
      {"AllowHTTPCompression=false", "AllowHTTPCompression", "0"},
      {"UseWinInet=true", "UseWinInet", "True"},
      {"SingleLineMode=TRUE", "SingleLineMode", "1"},
      {"ProxyPort=0x1F90", "ProxyPort", "8080"},
      {"MaxRedirectAttempts=5", "MaxRedirectAttempts", "5"},
      {"UserAgent=probe/1", "UserAgent", "probe/1"},
      {"AcceptEncoding=identity", "AcceptEncoding", "identity"},
      {"HttpCookies=a=1; b=2", "HttpCookies", "a=1; b=2"},
      {"OtherHeaders=X-A: 1", "OtherHeaders", "X-A: 1"},
      {"HTTP2HeadersWithoutIndexing=authorization,cookie", "HTTP2HeadersWithoutIndexing", "authorization,cookie"},
      {"HTTP2LocalWindowSize=65535", "HTTP2LocalWindowSize", "65535"},
      {"HTTP2KeepaliveInterval=30", "HTTP2KeepaliveInterval", "30"},
      {"KerberosMaxAuthRetryCount=2", "KerberosMaxAuthRetryCount", "2"},
      {"KerberosKDC=kdc.example.test", "KerberosKDC", "kdc.example.test"},
      {"LocalFile=/tmp/out.bin", "LocalFile", "/tmp/out.bin"},
      {"ProxyServer=proxy.test", "ProxyServer", "proxy.test"},
      {"IfModifiedSince=Sat, 1 Jan 2000 00:00:00 GMT", "IfModifiedSince", "Sat, 1 Jan 2000 00:00:00 GMT"},
      {"Loglevel=3", "LogLevel", "3"},
      {"LogLevel=2", "Loglevel", "2"},  // the root level's name is answered here
      {"CreateLocalFileAttributes=0x20", "CreateLocalFileAttributes", "32"},
  };
  for (const auto& c : kCases) {
    ASSERT_TRUE(engine.Reset());
    EXPECT_EQ(Config(c.write), 0) << c.write << ": " << engine.lastErrorText.CStr();
    EXPECT_EQ(Query(c.query), c.answer) << c.write;
  }
}

TEST_F(HttpSettings, WritesReachTheStateTheyNameBeyondTheirField) {
  EXPECT_EQ(Config("MaxRedirectAttempts=7"), 0);
  EXPECT_EQ(engine.RedirectsLeft, 7);

  EXPECT_EQ(Config("TransferredRequest=ON"), 0);
  EXPECT_EQ(engine.KeepSentRequest, 1);
  EXPECT_EQ(Config("TransferredRequest=yes"), 0);  // only "on" turns it on
  EXPECT_EQ(engine.KeepSentRequest, 0);

  EXPECT_EQ(Config("Authorization=Bearer abc"), 0);
  EXPECT_EQ(engine.AuthScheme, kAuthProprietary);
  engine.SetAuthScheme(kAuthOAuth);
  EXPECT_EQ(Config("Authorization=Bearer def"), 0);
  EXPECT_EQ(engine.AuthScheme, kAuthOAuth);

  engine.SetUser("someone");
  EXPECT_EQ(Config("KerberosToken=YIIBtoken"), 0);
  EXPECT_EQ(engine.AuthScheme, kAuthProprietary);
  EXPECT_STREQ(engine.Authorization.CStr(), "Negotiate YIIBtoken");
  EXPECT_STREQ(engine.User.CStr(), "");  // the scheme changed
  // Switched to Negotiate afterwards, the token is sent as given: no
  // credentials, no exchange with a KDC (none is reachable here).
  for (int32_t internal : {0, 1}) {
    engine.UseInternalKerberos = internal;
    engine.SetAuthScheme(kAuthNegotiate);
    EXPECT_EQ(engine.BuildAuthorization(false), 0) << engine.lastErrorText.CStr();
    EXPECT_STREQ(engine.Authorization.CStr(), "Negotiate YIIBtoken") << internal;
  }
  ASSERT_TRUE(engine.Reset());
  EXPECT_STREQ(engine.KerberosToken.CStr(), "");

  EXPECT_EQ(Config("UserAgent=agent/2"), 0);
  EXPECT_STREQ(engine.tunnel.Read().UserAgent.CStr(), "agent/2");  // the tunnel's CONNECT text too

  EXPECT_EQ(Config("Loglevel=2"), 0);
  EXPECT_EQ(engine.Kerberos.LogKerberosPackets, 1);

  // The keytab setting is the Kerberos client's, both ways.
  Config("KerberosKeytabFile=/nonexistent/keytab");
  EXPECT_EQ(Query("KerberosKeytabFile"), engine.Kerberos.Keytab.Path.CStr());

  EXPECT_EQ(Config("HTTPVersion=2.0"), 0);
  EXPECT_EQ(Query("ALPNExtension"), "h2,http/1.1");
  EXPECT_EQ(Config("HTTPVersion=3.0"), 202);
  EXPECT_STREQ(engine.lastErrorText.CStr(),
               "Invalid HTTP version. Please use a supported HTTP version (1.0, 1.1, 2.0).");
  EXPECT_EQ(Query("HTTPVersion"), "3.0");  // the text stays stored
}

TEST_F(HttpSettings, KerberosIncludePacTurnsOnTheInternalClientOverTcp) {
  EXPECT_EQ(Config("KerberosIncludePAC=true"), 0);
  EXPECT_EQ(engine.UseInternalKerberos, 1);
  EXPECT_EQ(engine.Kerberos.UseTcp, 1);
  EXPECT_EQ(Query("KerberosIncludePAC"), "True");
  EXPECT_EQ(Query("UseInternalKerberos"), "1");

  // With the client's UDP port in use the transport stays, reported only
  // through the client's text; the flag is still taken.
  ASSERT_TRUE(engine.Reset());
  engine.Kerberos.SetLocalHost("127.0.0.1");
  if (engine.Kerberos.SetActive(true) != 0 || !engine.Kerberos.IsActive()) GTEST_SKIP() << "no UDP port on loopback";
  EXPECT_EQ(Config("KerberosIncludePAC=yes"), 0);
  EXPECT_EQ(engine.Kerberos.UseTcp, 0);
  EXPECT_STREQ(engine.Kerberos.lastErrorText.CStr(), "TCP cannot be enabled. UDP is already in use.");
  EXPECT_EQ(Query("KerberosIncludePAC"), "True");
  engine.Kerberos.SetActive(false);
}

// Query-only names given a value, and KerberosToken as a query, are not
// answered here: they end at the root level.
TEST_F(HttpSettings, NamesUsedTheWrongWayGoOnToTheBaseLevel) {
  const char* kWrongWay[] = {"StatusCode=1",      "statuscode=1",   "TransferredData=x", "TransferredHeaders=x",
                             "StatusLine=x",      "SentHeaders=x",  "BytesTransferred=5", "NegotiatedHTTPVersion=1.1",
                             "ResetTransferredData=1", "KerberosToken", "NoSuchHttpSetting"};
  for (const char* text : kWrongWay) {
    engine.ClearLastError();
    EXPECT_EQ(Config(text), -1) << text;
    EXPECT_STREQ(engine.lastErrorText.CStr(), "Unknown config setting.") << text;
  }
  // A name of a lower level still reaches it.
  EXPECT_EQ(Config("TimeoutInMilliseconds=true"), 0);
  EXPECT_TRUE(engine.TimeoutInMilliseconds);
}

TEST_F(HttpSettings, QueriesOfResponseStateAnswerItsCurrentValue) {
  engine.StatusCode = 404;
  EXPECT_EQ(Query("statuscode"), "404");
  engine.BytesTransferred = 3000000000LL;
  EXPECT_EQ(Query("BytesTransferred"), "3000000000");
  // Copies end at the first NUL byte of the field.
  engine.TransferredData.Assign("ab\0cd", 5);
  EXPECT_EQ(Query("TransferredData"), "ab");
  // The query empties the body and answers nothing.
  EXPECT_EQ(Query("ResetTransferredData"), "");
  EXPECT_EQ(engine.TransferredData.Length(), 0);
  // HTTPVersion and UserAgent answer the engine's own text.
  const char* result = nullptr;
  ASSERT_EQ(engine.Configure("HTTPVersion", result), 0);
  EXPECT_EQ(result, engine.HTTPVersion.CStr());
  ASSERT_EQ(engine.Configure("UserAgent", result), 0);
  EXPECT_EQ(result, engine.UserAgent.CStr());
}

TEST_F(HttpSettings, ResetKeepsTheSettingsItDoesNotOwn) {
  for (const char* text : {"HttpCookies=k=v", "KerberosKDC=kdc.test", "OtherHeaders=X-B: 2",
                           "HTTP2LocalWindowSize=1000", "HTTP2KeepaliveInterval=9", "ChunkSize=10", "UseWinInet=1"}) {
    ASSERT_EQ(Config(text), 0) << text;
  }
  ASSERT_TRUE(engine.Reset());
  EXPECT_EQ(Query("HttpCookies"), "k=v");
  EXPECT_EQ(Query("KerberosKDC"), "kdc.test");
  EXPECT_EQ(Query("OtherHeaders"), "X-B: 2");
  EXPECT_EQ(Query("HTTP2LocalWindowSize"), "1000");
  EXPECT_EQ(Query("HTTP2KeepaliveInterval"), "0");
  EXPECT_EQ(Query("ChunkSize"), "16384");
  EXPECT_EQ(Query("UseWinInet"), "False");
}

}  // namespace
}  // namespace velquor
