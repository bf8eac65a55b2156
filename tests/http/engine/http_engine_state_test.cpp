// HttpClientEngine's state: what Reset restores and what it keeps, the
// setters' side effects, the URL split, the version check and the request
// head built in memory (no connection is opened).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "http/engine/http_client_engine.h"

namespace velquor {
namespace {

// Each test starts from an engine that has just been through Reset. Tests that run a table call
// Reset again for each row, but Reset keeps the URL, the body data and the cookies, so a row has
// to set or clear those itself.
class HttpEngineState : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test works on an engine whose
  // Reset failed.
  void SetUp() override { ASSERT_TRUE(engine.Reset()); }
  // Returns the head as BuildRequestText leaves it in memory. It uses EXPECT because ASSERT cannot
  // be used in a function that returns a value; after a failure the text so far is returned and
  // the caller's comparison fails too. Building has side effects on the engine: it uses up
  // HttpCookies and can fill CompressedBody, so two calls in a row may give different text.
  std::string Head(const char* verb, bool hasBody = false, int finalBlankLine = 1) {
    ByteString head;
    EXPECT_EQ(engine.BuildRequestText(verb, hasBody, finalBlankLine, head), 0) << engine.lastErrorText.CStr();
    return std::string(head.Data(), static_cast<size_t>(head.Length()));
  }
  HttpClientEngine engine;
};

TEST_F(HttpEngineState, ResetRestoresDefaultsAndKeepsTheRequestData) {
  // Every value set from here to the Reset differs from what is expected afterwards, or is one
  // that must survive. A setting that Reset forgot would therefore show up.
  engine.SetUrl("http://example.test:8080/a?b=c", 0);
  engine.PostData.Assign("body");
  engine.SetAccept("text/plain");
  engine.KeepAlive = 1;
  engine.ChunkSize = 5;
  engine.SetHttpVersion("1.0");
  engine.LogLevel = 3;
  engine.ProxySSL = 3;
  engine.SetTimeout(5, true);
  ASSERT_TRUE(engine.Reset());
  EXPECT_EQ(engine.KeepAlive, 0);
  EXPECT_EQ(engine.ChunkSize, 16384);
  EXPECT_STREQ(engine.HTTPVersion.CStr(), "1.1");
  EXPECT_EQ(engine.LogLevel, 1);
  EXPECT_EQ(engine.ProxySSL, 0);
  EXPECT_EQ(engine.GetTimeout(), 60);
  // The port goes back to 80 although the kept URL text still names 8080. After a Reset the text
  // and the split parts can disagree until SetUrl runs again.
  EXPECT_EQ(engine.URLPort, 80);
  EXPECT_EQ(engine.DefaultPort, 80);
  EXPECT_STREQ(engine.DefaultScheme, "http");
  EXPECT_STREQ(engine.SecureScheme, "https");
  EXPECT_STREQ(engine.AcceptEncoding.CStr(), "gzip, deflate");
  EXPECT_EQ(engine.MaxRedirectAttempts, 20);
  EXPECT_EQ(engine.RedirectsLeft, 20);
  EXPECT_EQ(engine.EncodeQueryString, 1);
  EXPECT_EQ(engine.AllowHTTPFallback, 1);
  EXPECT_EQ(engine.InterruptImmediately, 1);
  EXPECT_EQ(engine.PostDataAfterNegotiate, 1);
  EXPECT_EQ(engine.UseWinInetCookies, 1);
  EXPECT_EQ(engine.GetMaxLineLength(), 16384u);
  EXPECT_EQ(std::string(engine.UserAgent.CStr()).rfind("Velquor HTTP Component - ", 0), 0u);
  // The tunnel holds a user agent of its own, and Reset has to bring both to the same text.
  EXPECT_STREQ(engine.tunnel.Read().UserAgent.CStr(), engine.UserAgent.CStr());
  // Kerberos points back at the engine that owns it, and the pointer must still be right after a
  // Reset.
  EXPECT_EQ(engine.Kerberos.engine, &engine);
  EXPECT_EQ(engine.Kerberos.LogKerberosPackets, 0);
  // The Kerberos packet log follows the log level: off at the default level 1, on at level 2.
  // SetLogLevel passes this on, which a plain write to LogLevel would not show.
  engine.SetLogLevel(2);
  EXPECT_EQ(engine.Kerberos.LogKerberosPackets, 1);
  // Kept.
  EXPECT_STREQ(engine.URL.CStr(), "http://example.test:8080/a?b=c");
  EXPECT_STREQ(engine.URLPath.CStr(), "/a?b=c");
  EXPECT_STREQ(engine.PostData.CStr(), "body");
  EXPECT_STREQ(engine.Accept.CStr(), "text/plain");
}

// The setters for the scheme and for the credentials affect one another, so the order of calls
// matters: a change of scheme made after the user name and password throws them away.
TEST_F(HttpEngineState, SchemeSettersEmptyCredentialsOnlyOnAChange) {
  engine.SetUser("u");
  engine.SetPassword("p");
  // The header value is built as soon as both parts are there: dTpw is the Base64 form of "u:p".
  EXPECT_STREQ(engine.Authorization.CStr(), "Basic dTpw");
  // Basic is already the scheme in force, so this call is no change and the user name stays.
  engine.SetAuthScheme(kAuthBasic);
  EXPECT_STREQ(engine.User.CStr(), "u");
  // A real change empties the user name, the password and the header value built from them.
  engine.SetAuthScheme(kAuthDigest);
  EXPECT_STREQ(engine.User.CStr(), "");
  EXPECT_STREQ(engine.Password.CStr(), "");
  EXPECT_STREQ(engine.Authorization.CStr(), "");

  engine.SetAuthScheme(kAuthBasic);
  // A literal header value under Basic moves the scheme to kAuthProprietary, since the text no
  // longer comes from the user name and password. Under kAuthOAuth a literal value is the normal
  // case, and the scheme stays.
  engine.SetAuthorization("Bearer x");
  EXPECT_EQ(engine.AuthScheme, kAuthProprietary);
  engine.SetAuthScheme(kAuthOAuth);
  engine.SetAuthorization("Bearer y");
  EXPECT_EQ(engine.AuthScheme, kAuthOAuth);

  engine.SetProxyUser("pu");
  engine.SetProxyPassword("pp");
  EXPECT_STREQ(engine.ProxyAuthorization.CStr(), "Basic cHU6cHA=");
  // The proxy setter differs from the one for the server: a change to Digest drops only the
  // prepared header value and keeps the proxy user. The user name and password go when the scheme
  // becomes kAuthNone.
  engine.SetProxyAuthScheme(kAuthDigest);
  EXPECT_STREQ(engine.ProxyUser.CStr(), "pu");
  EXPECT_STREQ(engine.ProxyAuthorization.CStr(), "");
  engine.SetProxyAuthScheme(kAuthNone);
  EXPECT_STREQ(engine.ProxyUser.CStr(), "");
  EXPECT_STREQ(engine.ProxyPassword.CStr(), "");

  // NTLM and Negotiate switch KeepAlive on; changing back leaves it on.
  EXPECT_EQ(engine.KeepAlive, 0);
  engine.SetAuthScheme(kAuthNegotiate);
  EXPECT_EQ(engine.KeepAlive, 1);
  engine.SetAuthScheme(kAuthBasic);
  EXPECT_EQ(engine.KeepAlive, 1);
  // KeepAlive is cleared by hand first, because the server's scheme has left it on and the proxy
  // setter's own effect could not be seen otherwise.
  engine.KeepAlive = 0;
  engine.SetProxyAuthScheme(kAuthNtlm);
  EXPECT_EQ(engine.KeepAlive, 1);
}

// The setter stores the text even when it refuses it. RunRequest can then report the same code
// later, for a host that ignored the setter's result.
TEST_F(HttpEngineState, HttpVersionIsCheckedAndMarksHttp2) {
  EXPECT_EQ(engine.SetHttpVersion("3.0"), kHttpBadVersion);
  EXPECT_STREQ(engine.HTTPVersion.CStr(), "3.0");
  EXPECT_STREQ(engine.lastErrorText.CStr(),
               "Invalid HTTP version. Please use a supported HTTP version (1.0, 1.1, 2.0).");
  // No URL has been set in this test, yet the answer is the version error, so the version is
  // checked before the target is missed.
  EXPECT_EQ(engine.RunRequest("GET", 0), kHttpBadVersion);
  EXPECT_EQ(engine.SetHttpVersion("2.0"), 0);
  // Version 2.0 sets the bit with value 4 in securityProvider and the ALPN list. Going back to 1.1
  // clears the bit but leaves the list.
  EXPECT_NE(engine.securityProvider & 4u, 0u);
  EXPECT_STREQ(engine.alpnProtocols.CStr(), "h2,http/1.1");
  EXPECT_EQ(engine.SetHttpVersion("1.1"), 0);
  EXPECT_EQ(engine.securityProvider & 4u, 0u);
  EXPECT_STREQ(engine.alpnProtocols.CStr(), "h2,http/1.1");  // the ALPN setting stays
}

// A body or response goes to either a file or a caller's stream. Naming a file drops the stream
// pointer, so the name given last wins; an empty name counts as no file and leaves the stream in
// place.
TEST_F(HttpEngineState, FileNamesForgetCallerStreams) {
  // Only the address of this stream is compared; its methods exist because DataStream needs them
  // defined.
  struct NoStream : DataStream {
    int Read(void*, int) override { return 0; }
    int Write(const void*, int) override { return 0; }
    int64_t GetLength() override { return 0; }
    int64_t Seek(int64_t, int) override { return 0; }
  } stream;
  engine.UploadStream = &stream;
  engine.ResponseStream = &stream;
  engine.SetAttachedFile("");
  engine.SetLocalFile("");
  EXPECT_EQ(engine.UploadStream, &stream);
  EXPECT_EQ(engine.ResponseStream, &stream);
  engine.SetAttachedFile("/tmp/x");
  engine.SetLocalFile("/tmp/y");
  EXPECT_EQ(engine.UploadStream, nullptr);
  EXPECT_EQ(engine.ResponseStream, nullptr);
  // A source holding literal bytes is refused with -1, and no file name may be left behind in
  // RequestBody.
  DataSource bytes;
  bytes.kind = 1;
  bytes.bytes.Assign("literal");
  EXPECT_EQ(engine.SetRequestBodySource(bytes), -1);
  EXPECT_STREQ(engine.RequestBody.fileName.CStr(), "");
}

// PerformAction is driven without a target. Busy holds the number of the running action, and 0
// means idle.
TEST_F(HttpEngineState, ActionsWithoutARequest) {
  engine.TransferredData.Assign("kept?");
  engine.GetOn302Redirect = 1;
  EXPECT_EQ(engine.PerformAction(kHttpResetRequest), 0);
  EXPECT_STREQ(engine.TransferredData.CStr(), "");
  EXPECT_EQ(engine.GetOn302Redirect, 0);
  // The numbers 8 and -1 start nothing: they return 0 and Busy stays 0.
  EXPECT_EQ(engine.PerformAction(8), 0);
  EXPECT_EQ(engine.PerformAction(-1), 0);
  EXPECT_EQ(engine.Busy, 0);
  // Writing Busy directly stands for a request in progress, so the refusal can be checked without
  // a connection or a second thread.
  engine.Busy = kHttpGet;  // as while a request runs
  EXPECT_EQ(engine.PerformAction(kHttpGet), kHttpBusy);
  EXPECT_STREQ(engine.lastErrorText.CStr(), "Busy performing current action.");
  // The interrupt asks the running request to stop; it stays busy until it
  // has returned, so that a request from the same handler is refused.
  EXPECT_EQ(engine.PerformAction(kHttpInterrupt), 0);
  EXPECT_EQ(engine.Busy, kHttpGet);
  // The interrupt only raises this flag and returns at once. The running request is the one that
  // has to notice it and clear Busy.
  EXPECT_TRUE(engine.interruptRequest);
  EXPECT_EQ(engine.PerformAction(kHttpGet), kHttpBusy);
}

// Checks made before a connection is opened, with their exact codes and texts. Whether a scheme is
// accepted depends on the proxy: ftp is refused when going direct but passes with a plain proxy.
TEST_F(HttpEngineState, RequestsThatFailBeforeConnecting) {
  struct Case {
    const char* url;
    const char* proxy;
    int proxyAuthScheme;
    // A code of -1 means that the result depends on the failed connection. Only kHttpBadScheme is
    // then ruled out, and text is not looked at.
    int code;
    const char* text;
  };
  const Case cases[] = {
      {"http:///path", "", 0, kHttpNoServer, "No server specified in URL"},
      {"ftp://host.test/x", "", 0, kHttpBadScheme, "Specified URLScheme (ftp) is invalid."},
      // A plain proxy takes any scheme.
      {"ftp://host.test/x", "127.0.0.1", 0, -1, nullptr},
      // A tunnel (automatic for https) knows no literal proxy authorization.
      {"https://host.test/x", "127.0.0.1", kAuthProprietary, kHttpBadScheme, "Unknown proxy authentication scheme."},
      {"https://host.test/x", "127.0.0.1", kAuthAutomatic, kHttpBadScheme, "Unknown proxy authentication scheme."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    ASSERT_TRUE(engine.Reset());
    // Reset puts the timeout back to 60, so the short one is set again for each row. It bounds the
    // row that really tries to connect.
    engine.SetTimeout(2, true);
    engine.SetProxyServer(c.proxy);
    engine.SetProxyAuthScheme(c.proxyAuthScheme);
    engine.ProxyPort = 1;  // nothing listens there
    const int code = engine.Get(c.url);
    if (c.code >= 0) {
      EXPECT_EQ(code, c.code);
      EXPECT_STREQ(engine.lastErrorText.CStr(), c.text);
    } else {
      EXPECT_NE(code, kHttpBadScheme);
    }
    // Failed requests must give up Busy as well. A value left behind would make PerformAction
    // answer later requests with kHttpBusy.
    EXPECT_EQ(engine.Busy, 0);
  }
}

// One row for SplitUrl: the reference, whether it is resolved against the base, whether it is
// encoded, and then the parts expected.
struct SplitCase {
  const char* url;
  int relative;
  int encode;
  const char* scheme;
  const char* server;
  const char* path;
  int port;
  const char* user;
  const char* password;
};

// SplitUrl reads and writes the same arguments: the parts passed in are the base for a relative
// reference, and they are overwritten with the result. When encoding, it treats path and query
// differently: a slash in the path stays, while "/a?x=/y" becomes "/a?x=%2Fy". A lone "?" at the
// end is dropped.
TEST_F(HttpEngineState, SplitUrl) {
  const SplitCase cases[] = {
      {"http://host.test", 0, 0, "http", "host.test", "/", 80, "", ""},
      {"https://host.test/a/b?c=d", 0, 0, "https", "host.test", "/a/b?c=d", 443, "", ""},
      {"http://host.test?x=/y", 0, 0, "http", "host.test", "/?x=/y", 80, "", ""},
      {"http://[::1]:8080/a", 0, 0, "http", "::1", "/a", 8080, "", ""},
      {"http://[fe80::1%25eth0]/", 0, 0, "http", "fe80::1%25eth0", "/", 80, "", ""},
      // A "[" without its "]": the rest is the address, no port.
      {"http://[::1/a", 0, 0, "http", "::1", "/a", 80, "", ""},
      {"http://u:p@host.test:81/", 0, 0, "http", "host.test", "/", 81, "u", "p"},
      // Several at signs: the user information ends at the last one.
      {"http://a@b:c@d@host.test/", 0, 0, "http", "host.test", "/", 80, "a@b", "c@d"},
      {"http://user@[::1]:9/", 0, 0, "http", "::1", "/", 9, "user", ""},
      // A fragment stays, and encoding turns its sign into %23.
      {"http://host.test/p#frag", 0, 0, "http", "host.test", "/p#frag", 80, "", ""},
      {"http://host.test/p#frag", 0, 1, "http", "host.test", "/p%23frag", 80, "", ""},
      {"http://host.test/a b/c?d=e f", 0, 1, "http", "host.test", "/a%20b/c?d=e%20f", 80, "", ""},
      {"http://host.test/a?x=/y", 0, 1, "http", "host.test", "/a?x=%2Fy", 80, "", ""},
      {"http://host.test/a?", 0, 1, "http", "host.test", "/a", 80, "", ""},
      // "host:port" without a scheme: the host is taken as the scheme.
      {"host.test:8080/x", 0, 0, "host.test", "8080", "/x", 80, "", ""},
      // References relative to the current path.
      {"/other", 1, 0, "http", "base.test", "/other", 80, "", ""},
      {"next", 1, 0, "http", "base.test", "/dir/next", 80, "", ""},
      {"./next", 1, 0, "http", "base.test", "/dir/next", 80, "", ""},
      {"../up", 1, 0, "http", "base.test", "/dir/../up", 80, "", ""},
      {"//elsewhere.test/z", 1, 0, "http", "elsewhere.test", "/z", 80, "", ""},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.url);
    ASSERT_TRUE(engine.Reset());
    // Both encoding switches get the row's value, so that a row does not depend on which of them
    // SplitUrl consults.
    engine.EncodeURL = c.encode;
    engine.EncodeRedirectLocation = c.encode;
    ByteString scheme, server, path, user, password;
    scheme.Assign("http");
    server.Assign("base.test");
    path.Assign("/dir/page");
    int32_t port = 80;
    ASSERT_EQ(engine.SplitUrl(c.url, scheme, server, path, port, user, password, c.relative), 0);
    EXPECT_STREQ(scheme.CStr(), c.scheme);
    EXPECT_STREQ(server.CStr(), c.server);
    EXPECT_STREQ(path.CStr(), c.path);
    EXPECT_EQ(port, c.port);
    EXPECT_STREQ(user.CStr(), c.user);
    EXPECT_STREQ(password.CStr(), c.password);
  }
}

// SetUrl spreads one text over several fields: the default scheme and port follow the URL's
// scheme, and user information in the URL fills User and Password and so the Basic header value.
TEST_F(HttpEngineState, SetUrlStoresThePartsAndTheDefaultPort) {
  ASSERT_EQ(engine.SetUrl("https://u:p@host.test/x", 0), 0);
  EXPECT_EQ(engine.URLPort, 443);
  EXPECT_EQ(engine.DefaultPort, 443);
  EXPECT_STREQ(engine.DefaultScheme, "https");
  EXPECT_STREQ(engine.User.CStr(), "u");
  EXPECT_STREQ(engine.Authorization.CStr(), "Basic dTpw");
  ASSERT_EQ(engine.SetUrl("http://other.test/", 0), 0);
  // The second URL names no port, so the 443 of the first must not stay behind.
  EXPECT_EQ(engine.URLPort, 80);
  EXPECT_FALSE(engine.urlServerIsIPv6Literal);
}

// ---- The request head -----------------------------------------------------------

TEST_F(HttpEngineState, HeadOfAPlainGet) {
  engine.SetUserAgent("UA");
  engine.SetUrl("http://host.test/p?q=1", 0);
  EXPECT_EQ(Head("GET"),
            "GET /p?q=1 HTTP/1.1\r\nHost: host.test\r\nAccept-Encoding: gzip, deflate\r\n"
            "User-Agent: UA\r\nConnection: close\r\n\r\n");
}

// The whole head is compared as one string, so a change in the order of the lines fails here as
// well as a missing line. A range of "0-9" is sent as "bytes=0-9".
TEST_F(HttpEngineState, HeadWithEveryHeaderLineInOrder) {
  engine.SetUrl("http://host.test/", 0);
  engine.SetAuthorization("Bearer t");
  engine.SetProxyAuthorization("Basic cA==");
  engine.SetAccept("*/*");
  engine.SetFrom("me@host.test");
  engine.SetUserAgent("UA");
  engine.SetIfModifiedSince("Sat, 01 Jan 2000 00:00:00 GMT");
  engine.SetReferer("http://ref.test/");
  engine.SetPragma("no-cache");
  engine.SetRange("0-9");
  engine.HttpCookies.Assign("a=b");
  // The extra line end is cut on purpose: a blank line inside OtherHeaders would end the head
  // early. A single line end is kept in the stored text, and the head adds its own blank line
  // after it.
  engine.SetOtherHeaders("X-One: 1\r\n\r\n");
  EXPECT_EQ(Head("GET"),
            "GET / HTTP/1.1\r\nHost: host.test\r\nAuthorization: Bearer t\r\nProxy-Authorization: Basic cA==\r\n"
            "Accept: */*\r\nAccept-Encoding: gzip, deflate\r\nFrom: me@host.test\r\nUser-Agent: UA\r\n"
            "If-Modified-Since: Sat, 01 Jan 2000 00:00:00 GMT\r\nReferer: http://ref.test/\r\n"
            "Pragma: no-cache\r\nRange: bytes=0-9\r\nCookie: a=b\r\nConnection: close\r\nX-One: 1\r\n\r\n");
  // The literal cookie text goes once.
  EXPECT_STREQ(engine.HttpCookies.CStr(), "");
  EXPECT_STREQ(engine.OtherHeaders.CStr(), "X-One: 1\r\n");
}

// One row for the request head: the settings to apply, the verb asked for, and the full text
// expected.
struct HeadCase {
  const char* name;
  const char* url;
  const char* version;
  int keepAlive;
  const char* otherHeaders;
  const char* proxy;
  int proxySsl;
  int absoluteUri;
  int methodOverride;
  const char* verb;
  const char* expected;
};

// The Host line names a port only when it is not the scheme's default: 8080 is shown for http and
// 443 is left out for https. An IPv6 address keeps its brackets but loses its zone, so
// [fe80::1%eth0] is sent as [fe80::1]. With AbsoluteURI the request line carries the server and
// the Host line goes away. Kept connections need a Connection line only in version 1.0.
TEST_F(HttpEngineState, HeadVariants) {
  const HeadCase cases[] = {
      {"PortInHost", "http://host.test:8080/", "1.1", 0, "", "", 0, 0, 0, "GET",
       "GET / HTTP/1.1\r\nHost: host.test:8080\r\nConnection: close\r\n\r\n"},
      {"HttpsDefaultPort", "https://host.test:443/", "1.1", 0, "", "", 0, 0, 0, "GET",
       "GET / HTTP/1.1\r\nHost: host.test\r\nConnection: close\r\n\r\n"},
      {"IPv6", "http://[::1]:8080/a", "1.1", 0, "", "", 0, 0, 0, "GET",
       "GET /a HTTP/1.1\r\nHost: [::1]:8080\r\nConnection: close\r\n\r\n"},
      {"IPv6Zone", "http://[fe80::1%eth0]/", "1.1", 0, "", "", 0, 0, 0, "GET",
       "GET / HTTP/1.1\r\nHost: [fe80::1]\r\nConnection: close\r\n\r\n"},
      {"HostOverride", "http://host.test/", "1.1", 0, "Host: other.test", "", 0, 0, 0, "GET",
       "GET / HTTP/1.1\r\nConnection: close\r\nHost: other.test\r\n\r\n"},
      {"LowerCaseHostIsNoOverride", "http://host.test/", "1.1", 0, "host: other.test", "", 0, 0, 0, "GET",
       "GET / HTTP/1.1\r\nHost: host.test\r\nConnection: close\r\nhost: other.test\r\n\r\n"},
      {"KeepAlive11", "http://host.test/", "1.1", 1, "", "", 0, 0, 0, "GET",
       "GET / HTTP/1.1\r\nHost: host.test\r\n\r\n"},
      {"KeepAlive10", "http://host.test/", "1.0", 1, "", "", 0, 0, 0, "GET",
       "GET / HTTP/1.0\r\nHost: host.test\r\nConnection: Keep-Alive\r\n\r\n"},
      {"PlainProxyAbsoluteForm", "http://host.test:81/x", "1.1", 0, "", "proxy.test", 0, 0, 0, "GET",
       "GET http://host.test:81/x HTTP/1.1\r\nHost: host.test:81\r\nConnection: close\r\n\r\n"},
      {"AutomaticTunnelStillAbsolute", "https://host.test/x", "1.1", 0, "", "proxy.test", 0, 0, 0, "GET",
       "GET https://host.test/x HTTP/1.1\r\nHost: host.test\r\nConnection: close\r\n\r\n"},
      {"TunnelPathAlone", "https://host.test/x", "1.1", 0, "", "proxy.test", 3, 0, 0, "GET",
       "GET /x HTTP/1.1\r\nHost: host.test\r\nConnection: close\r\n\r\n"},
      {"AbsoluteUri", "http://host.test/x?y", "1.1", 0, "", "", 0, 1, 0, "GET",
       "GET http://host.test/x?y HTTP/1.1\r\nConnection: close\r\n\r\n"},
      {"MethodOverride", "http://host.test/", "1.1", 0, "", "", 0, 0, 1, "PUT",
       "POST / HTTP/1.1\r\nX-HTTP-Method-Override: PUT\r\nHost: host.test\r\nConnection: close\r\n\r\n"},
      {"NoOverrideOnHttp2", "http://host.test/", "2.0", 0, "", "", 0, 0, 1, "PUT",
       "PUT / HTTP/2.0\r\nHost: host.test\r\nConnection: close\r\n\r\n"},
  };
  for (const HeadCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(engine.Reset());
    // An empty user agent and no compression take two lines out of the head, so the expected texts
    // show only what the row is about.
    engine.SetUserAgent("");
    engine.AllowHTTPCompression = 0;
    engine.SetUrl(c.url, 0);
    engine.SetHttpVersion(c.version);
    // Each row writes all of its settings, including the empty and zero ones, so nothing from the
    // row before can reach its head.
    engine.KeepAlive = static_cast<uint8_t>(c.keepAlive);
    engine.SetOtherHeaders(c.otherHeaders);
    engine.SetProxyServer(c.proxy);
    engine.ProxySSL = static_cast<uint8_t>(c.proxySsl);
    engine.AbsoluteURI = c.absoluteUri;
    engine.HTTPMethodOverride = c.methodOverride;
    EXPECT_EQ(Head(c.verb), c.expected);
  }
}

TEST_F(HttpEngineState, HeadOfABody) {
  engine.SetUserAgent("");
  engine.AllowHTTPCompression = 0;
  engine.SetUrl("http://host.test/", 0);
  engine.SetContentType("text/plain");
  // The length is set by hand because no request runs to work it out. The head announces
  // UploadLength as it stands: 5, although this test has given no body yet.
  engine.UploadLength = 5;
  EXPECT_EQ(Head("POST", true, 0),
            "POST / HTTP/1.1\r\nHost: host.test\r\nConnection: close\r\n"
            "Content-Type: text/plain\r\nContent-Length: 5\r\n\r\n");
  // Chunked framing wins over compression: with both on, the head has neither a Content-encoding
  // line nor a length.
  engine.UseChunkedEncoding = 1;
  engine.CompressHTTPRequest = 1;
  EXPECT_EQ(Head("POST", true, 0),
            "POST / HTTP/1.1\r\nHost: host.test\r\nConnection: close\r\n"
            "Content-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n");
  // Compressed: the length of the gzip member, which the head builds.
  engine.UseChunkedEncoding = 0;
  // The body now has 3 bytes and UploadLength is still 5. The announced length must be neither of
  // them but that of the compressed body.
  engine.PostData.Assign("abc");
  const std::string gzipHead = Head("POST", true, 0);
  // A gzip header alone takes 10 bytes, so anything longer has data after it. The assertion also
  // guards the two reads of the leading bytes 1f 8b that mark a gzip member.
  ASSERT_GT(engine.CompressedBody.Length(), 10);
  EXPECT_EQ(static_cast<unsigned char>(engine.CompressedBody.Data()[0]), 0x1f);
  EXPECT_EQ(static_cast<unsigned char>(engine.CompressedBody.Data()[1]), 0x8b);
  EXPECT_EQ(gzipHead, "POST / HTTP/1.1\r\nHost: host.test\r\nConnection: close\r\n"
                      "Content-Type: text/plain\r\nContent-encoding: gzip\r\nContent-Length: " +
                          std::to_string(engine.CompressedBody.Length()) + "\r\n\r\n");
  EXPECT_EQ(engine.GetCompressedBodyLength(), engine.CompressedBody.Length());
  engine.CompressHTTPRequest = 0;
  engine.SetAttachedFile("/nonexistent/velquor-body");
  // BuildRequestText is called directly because Head expects success. The missing file is already
  // reported while the head is built, before anything could be sent.
  ByteString head;
  EXPECT_EQ(engine.BuildRequestText("POST", true, 0, head), kHttpCannotOpenFile);
  EXPECT_STREQ(engine.lastErrorText.CStr(), "Can't open AttachedFile.");
}

// A cookie is identified by its name, domain and path, with only the domain compared without
// regard to case. The last two arguments of AddOrUpdateCookie are the secure flag and the
// set-by-user flag.
TEST_F(HttpEngineState, CookieTableMergesAndChecksItsIndexes) {
  engine.AddOrUpdateCookie("a", "1", "", "host.test", "/", 0, 0);
  engine.AddOrUpdateCookie("a", "2", "Wed, 01 Jan 2031 00:00:00 GMT", "HOST.test", "/", 1, 1);
  engine.AddOrUpdateCookie("a", "3", "", "host.test", "/x", 0, 1);
  ASSERT_EQ(engine.CookieCount(), 2);
  // Names and paths are case-sensitive: "A" and the path "/X" make cookies of their own.
  engine.AddOrUpdateCookie("A", "4", "", "host.test", "/", 0, 1);
  engine.AddOrUpdateCookie("a", "5", "", "host.test", "/X", 0, 1);
  ASSERT_EQ(engine.CookieCount(), 4);
  EXPECT_STREQ(engine.CookieText(2, CookieList::kCookieName), "A");
  EXPECT_STREQ(engine.CookieText(3, CookieList::kCookiePath), "/X");
  // This cuts the list back to its first two cookies, so "A" and the one with path "/X" go and the
  // index checks below have a known end.
  ASSERT_EQ(engine.CookieList::SetCount(2), 0);
  // The same cookie, the domain without regard to case: new value,
  // expiration and flag; the name and the set-by-user item stay.
  EXPECT_STREQ(engine.CookieText(0, CookieList::kCookieName), "a");
  EXPECT_STREQ(engine.CookieText(0, CookieList::kCookieValue), "2");
  EXPECT_STREQ(engine.CookieText(0, CookieList::kCookieExpiration), "Wed, 01 Jan 2031 00:00:00 GMT");
  EXPECT_EQ(engine.GetSecure(0), 1);
  EXPECT_EQ(engine.GetSetByUser(0), 0);
  EXPECT_EQ(engine.GetSetByUser(1), 1);
  // Reading a flag past the end gives 0 and no error, while the setters report a bad index.
  EXPECT_EQ(engine.GetSecure(7), 0);

  EXPECT_EQ(engine.CheckCookieIndex(1), 0);
  // With two cookies, 2 is the first index past the end; 5 lies further out and -1 below the
  // start.
  for (int index : {2, 5, -1}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(engine.CheckCookieIndex(index), kHttpCookieIndex);
    EXPECT_STREQ(engine.lastErrorText.CStr(), "Invalid cookie index (out of range).");
    EXPECT_EQ(engine.SetName(index, "n"), kHttpCookieIndex);
  }
  // A successful check also empties the error text, so an old message cannot be taken for a new
  // one.
  EXPECT_EQ(engine.CheckCookieIndex(0), 0);
  EXPECT_STREQ(engine.lastErrorText.CStr(), "");
  ASSERT_EQ(engine.SetValue(1, "v"), 0);
  EXPECT_STREQ(engine.CookieText(1, CookieList::kCookieValue), "v");

  // Growing adds empty cookies marked as the host's; a negative count
  // changes nothing.
  ASSERT_EQ(engine.SetCount(1), 0);
  // The list was cut to one cookie just before, so indexes 1 and 2 are both newly made here and
  // the value "v" written above is gone.
  ASSERT_EQ(engine.SetCount(3), 0);
  EXPECT_EQ(engine.SetCount(-1), 0);
  ASSERT_EQ(engine.CookieCount(), 3);
  EXPECT_EQ(engine.GetSetByUser(2), 1);
  EXPECT_STREQ(engine.CookieText(2, CookieList::kCookieName), "");
  // Reset keeps the cookies.
  ASSERT_TRUE(engine.Reset());
  EXPECT_EQ(engine.CookieCount(), 3);
}

// Two separate rules meet in this table: a change of target may remove the server's cookies from
// the list, and the head sends only those that fit the current server. A redirect shows the
// difference, since both cookies are kept but only "u=2" is sent.
TEST_F(HttpEngineState, ServerCookiesAreDroppedWhenTheTargetChanges) {
  struct Case {
    const char* name;
    std::function<void(HttpClientEngine&)> change;
    int dontClear;
    // Compared with the text between "Cookie: " and the end of that line.
    const char* sent;  // the Cookie line of the next head
    int kept;          // cookies left in the list
  };
  // The server's cookie stays in the list across a redirect and with
  // DontClearCookiesOnUrlChange, but goes only to its own server (and to
  // every port of it).
  const Case cases[] = {
      {"SameServerOtherCase", [](HttpClientEngine& e) { e.SetUrlServer("HOST.test"); }, 0, "s=1; u=2", 2},
      {"OtherServer", [](HttpClientEngine& e) { e.SetUrlServer("other.test"); }, 0, "u=2", 1},
      {"SamePort", [](HttpClientEngine& e) { e.SetUrlPort(80); }, 0, "s=1; u=2", 2},
      {"OtherPort", [](HttpClientEngine& e) { e.SetUrlPort(8080); }, 0, "u=2", 1},
      {"UrlOfOtherServer", [](HttpClientEngine& e) { e.SetUrl("http://other.test/", 0); }, 0, "u=2", 1},
      {"UrlOfOtherPort", [](HttpClientEngine& e) { e.SetUrl("http://host.test:81/", 0); }, 0, "u=2", 1},
      {"UrlOfSameServer", [](HttpClientEngine& e) { e.SetUrl("http://host.test/b", 0); }, 0, "s=1; u=2", 2},
      {"Redirect", [](HttpClientEngine& e) { e.SetUrl("http://other.test/", 1); }, 0, "u=2", 2},
      {"RedirectToSameServer", [](HttpClientEngine& e) { e.SetUrl("/c", 1); }, 0, "s=1; u=2", 2},
      {"DontClearCookiesOnUrlChange", [](HttpClientEngine& e) { e.SetUrlServer("other.test"); }, 1, "u=2", 2},
      {"DontClearCookiesOtherPort", [](HttpClientEngine& e) { e.SetUrlPort(8080); }, 1, "s=1; u=2", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(engine.Reset());
    engine.SetUserAgent("");
    engine.AllowHTTPCompression = 0;
    // Reset keeps the cookies, so the list of the row before has to be emptied here.
    engine.CookieList::Clear();
    // The target is set before the cookies are added. A change of server drops the server's
    // cookies, and after a row that ended on other.test this call can be such a change.
    engine.SetUrl("http://host.test/", 0);
    engine.AddOrUpdateCookie("s", "1", "", "host.test", "/", 0, 0);
    // The host's own cookie has no domain and is sent to every server in the table. Each head
    // therefore has a Cookie line, which the assertion below relies on.
    engine.AddOrUpdateCookie("u", "2", "", "", "", 0, 1);
    engine.DontClearCookiesOnUrlChange = c.dontClear;
    c.change(engine);
    const std::string head = Head("GET");
    const size_t at = head.find("\r\nCookie: ");
    ASSERT_NE(at, std::string::npos) << head;
    // The line break and "Cookie: " take 10 characters, so the value starts at at + 10. The search
    // for its end starts at at + 2 to step over the line break that was just found.
    EXPECT_EQ(head.substr(at + 10, head.find('\r', at + 2) - at - 10), c.sent);
    EXPECT_EQ(engine.CookieCount(), c.kept);
  }
  // The host's cookies stay as they are when the others go, also two that
  // are the same cookie (the empty ones of a larger count), in their order.
  engine.CookieList::Clear();
  // The last row of the table left this switch at 1.
  engine.DontClearCookiesOnUrlChange = 0;
  engine.AddOrUpdateCookie("s", "1", "", "", "", 0, 0);
  // The list now holds "s" from the server and two empty cookies of the host; "t" from the server
  // follows. Dropping takes the first and the last of the four, and the two equal empty ones must
  // not be merged into one.
  ASSERT_EQ(engine.SetCount(3), 0);
  engine.AddOrUpdateCookie("t", "2", "", "host.test", "/", 0, 0);
  ASSERT_EQ(engine.DropServerCookies(), 0);
  EXPECT_EQ(engine.CookieCount(), 2);
  EXPECT_EQ(engine.GetSetByUser(0), 1);
  EXPECT_EQ(engine.GetSetByUser(1), 1);
  EXPECT_STREQ(engine.CookieText(0, CookieList::kCookieName), "");
}

// HttpCookies replaces the list for a single head and is then emptied, while the list itself is
// not used up. The third head is therefore the same as the first. Empty cookies are still sent,
// each as a bare "=".
TEST_F(HttpEngineState, HeadSendsTheLiteralCookieTextOnceThenTheList) {
  engine.SetUserAgent("");
  engine.AllowHTTPCompression = 0;
  engine.SetUrl("http://host.test/", 0);
  engine.SetCount(3);
  EXPECT_EQ(Head("GET"), "GET / HTTP/1.1\r\nHost: host.test\r\nCookie: =; =; =\r\nConnection: close\r\n\r\n");
  engine.HttpCookies.Assign("literal=1");
  EXPECT_EQ(Head("GET"), "GET / HTTP/1.1\r\nHost: host.test\r\nCookie: literal=1\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(Head("GET"), "GET / HTTP/1.1\r\nHost: host.test\r\nCookie: =; =; =\r\nConnection: close\r\n\r\n");
}

// NTLM, Digest and Negotiate need a challenge from the other side first, so a body sent with the
// first request would have to be sent again. The head then announces 0 bytes. The body goes at
// once when a challenge has been answered, a digest is reused, Kerberos is used, or
// PostDataAfterNegotiate is off.
TEST_F(HttpEngineState, BodyIsWithheldUntilTheHandshakeHadItsChallenge) {
  struct Case {
    const char* name;
    int authScheme;
    int proxyAuthScheme;
    int retries;
    int reuseDigest;
    int negotiateKerberos;
    int postDataAfterNegotiate;
    bool withheld;
  };
  const Case cases[] = {
      {"Ntlm", kAuthNtlm, kAuthBasic, 0, 0, 0, 1, true},
      {"NtlmAfterChallenge", kAuthNtlm, kAuthBasic, 1, 0, 0, 1, false},
      {"ProxyNtlm", kAuthBasic, kAuthNtlm, 0, 0, 0, 1, true},
      {"Digest", kAuthDigest, kAuthBasic, 0, 0, 0, 1, true},
      {"DigestReused", kAuthDigest, kAuthBasic, 0, 1, 0, 1, false},
      {"Negotiate", kAuthNegotiate, kAuthBasic, 0, 0, 0, 1, true},
      {"NegotiateKerberos", kAuthNegotiate, kAuthBasic, 0, 0, 1, 1, false},
      {"Basic", kAuthBasic, kAuthBasic, 0, 0, 0, 1, false},
      {"PostDataAfterNegotiateOff", kAuthNtlm, kAuthBasic, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(engine.Reset());
    engine.SetUserAgent("");
    engine.AllowHTTPCompression = 0;
    engine.SetUrl("http://host.test/", 0);
    engine.SetAuthScheme(c.authScheme);
    engine.SetProxyAuthScheme(c.proxyAuthScheme);
    engine.SetAuthorization("x");
    // SetAuthorization can move the scheme to kAuthProprietary, as it does under Basic, so the
    // row's scheme is written back directly. Calling SetAuthScheme here instead could empty the
    // header value again.
    engine.AuthScheme = static_cast<uint8_t>(c.authScheme);
    engine.AuthRetries = engine.ProxyAuthRetries = c.retries;
    engine.ReuseDigest = c.reuseDigest;
    engine.NegotiateKerberos = c.negotiateKerberos;
    engine.PostDataAfterNegotiate = c.postDataAfterNegotiate;
    // NTLM and Negotiate have switched KeepAlive on. Without this the head would have no
    // "Connection: close" line, and the search below uses that line as its mark.
    engine.KeepAlive = 0;
    engine.PostData.Assign("12345");
    // A withheld body is announced as 0 bytes whatever the framing.
    for (int framing = 0; framing < 3; ++framing) {
      // Framing 0 is plain, 1 is chunked and 2 is compressed.
      engine.UseChunkedEncoding = framing == 1;
      engine.CompressHTTPRequest = framing == 2;
      engine.UploadLength = engine.PostData.Length();
      const std::string head = Head("POST", true, 0);
      // "Connection: close" with its line break is 19 characters, so this keeps what follows: the
      // lines that describe the body.
      const std::string lines = head.substr(head.find("Connection: close\r\n") + 19);
      const char* expected = c.withheld  ? "Content-Length: 0\r\n\r\n"
                             : framing == 0 ? "Content-Length: 5\r\n\r\n"
                             : framing == 1 ? "Transfer-Encoding: chunked\r\n\r\n"
                                            : "Content-encoding: gzip\r\n";
      // Only the start is compared, because the gzip case goes on with a length that depends on
      // the compressor. The other expected texts include the blank line and so cover the rest of
      // the head.
      EXPECT_EQ(lines.rfind(expected, 0), 0u) << framing << ": " << lines;
    }
  }
}

// The text is changed in place, on every matching line. The first word stays only when a space
// follows it; a value of one word could be the secret itself and is masked whole. The mask has six
// stars whatever the length, and a longer name such as X-Authorization is left alone.
TEST_F(HttpEngineState, MaskAuthorizationKeepsTheSchemeWordOnly) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"GET / HTTP/1.1\r\nAuthorization: Basic dTpw\r\n\r\n", "GET / HTTP/1.1\r\nAuthorization: Basic ******\r\n\r\n"},
      {"GET / HTTP/1.1\r\nProxy-Authorization: Digest a=b, c=d\r\nX: 1\r\n",
       "GET / HTTP/1.1\r\nProxy-Authorization: Digest ******\r\nX: 1\r\n"},
      {"GET / HTTP/1.1\r\nAuthorization: tokenwithoutscheme\r\n", "GET / HTTP/1.1\r\nAuthorization: ******\r\n"},
      {"GET / HTTP/1.1\r\nAuthorization: A x\r\nAuthorization: B y\r\n",
       "GET / HTTP/1.1\r\nAuthorization: A ******\r\nAuthorization: B ******\r\n"},
      {"GET / HTTP/1.1\r\nX-Authorization: keep\r\n", "GET / HTTP/1.1\r\nX-Authorization: keep\r\n"},
  };
  for (const Case& c : cases) {
    ByteString text;
    text.Assign(c.in);
    ASSERT_EQ(engine.MaskAuthorization(text), 0);
    EXPECT_STREQ(text.CStr(), c.out);
  }
}

TEST_F(HttpEngineState, FormatTraceText) {
  ByteString out;
  // The six bytes are "a", the line break, 1b, 80 and "~". Line breaks and printable characters
  // pass through, and the other two are written out as hexadecimal text.
  ASSERT_EQ(HttpClientEngine::FormatTraceText("a\r\n\x1b\x80~", 6, out), 0);
  EXPECT_STREQ(out.CStr(), "a\r\n0x1b0x80~");
  // A length of 0 succeeds and leaves the output as it was, which the repeated comparison shows.
  EXPECT_EQ(HttpClientEngine::FormatTraceText("x", 0, out), 0);
  EXPECT_STREQ(out.CStr(), "a\r\n0x1b0x80~");
}

}  // namespace
}  // namespace velquor

namespace velquor {
namespace {

// A derived engine adds its own lines through the slot and sees the
// transfer hooks with the percentage filled in.
class DerivedEngine : public HttpClientEngine {
 public:
  // The hook appends straight to the head under construction, so it must end its line itself. Its
  // line comes after the engine's own lines and before OtherHeaders.
  int AppendRequestHeaders(ByteString& head) override { return head.AppendText("X-Derived: yes\r\n"); }
  // Records what OnTransfer passes on, after the percentage has been worked out, and returns 0.
  // The data pointer is not kept, as it need not outlive the call.
  int FireTransfer(int32_t direction, int64_t bytes, int32_t percent, const char*, int32_t) override {
    transfers.push_back({direction, bytes, percent});
    return 0;
  }
  struct Seen {
    int32_t direction;
    int64_t bytes;
    int32_t percent;
  };
  std::vector<Seen> transfers;
};

// The engine is used through its overridable methods, as a derived component would use it, and
// again without a connection.
TEST(HttpEngineSlots, DerivedEnginesExtendTheHeadAndSeeTransfers) {
  DerivedEngine engine;
  ASSERT_TRUE(engine.Reset());
  engine.SetUserAgent("");
  engine.AllowHTTPCompression = 0;
  engine.SetUrl("http://host.test/", 0);
  engine.SetOtherHeaders("X-Other: 1");
  ByteString head;
  ASSERT_EQ(engine.BuildRequestText("GET", false, 1, head), 0);
  EXPECT_STREQ(head.CStr(), "GET / HTTP/1.1\r\nHost: host.test\r\nConnection: close\r\nX-Derived: yes\r\n"
                            "X-Other: 1\r\n\r\n");
  // A request percentage of -1 is filled in from UploadLength and stays
  // below 100; given percentages and the response's pass unchanged.
  engine.UploadLength = 1000;
  struct Case {
    int32_t direction;
    int64_t bytes;
    int32_t percent;
    int32_t seen;
  };
  // With UploadLength 1000, sending 500 bytes gives 45 and 1000 gives 90, so the count covers nine
  // tenths of the scale. 2000 bytes would come to 180 and are held at 95. The -1 of a response
  // stays -1, because only a request's share is worked out from UploadLength.
  const Case cases[] = {{0, 500, -1, 45}, {0, 1000, -1, 90}, {0, 2000, -1, 95}, {0, 0, -1, 0},
                        {0, 50, 7, 7},    {1, 25, -1, -1},   {1, 25, 3, 3}};
  for (const Case& c : cases) engine.OnTransfer(c.direction, c.bytes, c.percent, "ab", 2);
  // The sizes must match before the loop below uses one index for both lists.
  ASSERT_EQ(engine.transfers.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(engine.transfers[i].percent, cases[i].seen);
  }
}

}  // namespace
}  // namespace velquor
