// The OAuth redirect web server on a port the system picks, spoken to by
// curl (and hostile clients on raw sockets), its result pages, and the
// browser grants end to end: a browser stand-in follows the mock
// authorization server's redirect back to the server.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include <string>
#include <vector>

#include "foundation/io/file_handle.h"
#include "platform/process_launch.h"
#include "tool_oracle.h"
#include "velquor.h"
#include "web/oauth/oauth_test_fixture.h"

namespace velquor {
namespace {

using oauth_test::BrowserPlayingEngine;
using oauth_test::Config;
using oauth_test::OAuthTokenEndpoint;
using peer_test::PeerFolder;
using peer_test::PeerProcess;

// The redirect server with a flow waiting, and curl as its client.
class OAuthRedirectServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!folder_.ok()) GTEST_SKIP() << "no scratch folder or openssl";
    if (access("/usr/bin/curl", X_OK) != 0) GTEST_SKIP() << "curl is not installed";
    ASSERT_EQ(e_.StartWebServer(), 0) << e_.lastErrorText.CStr();
    port_ = e_.RedirectServer.GetLocalPort();
    ASSERT_GT(port_, 0);
    e_.ExpectedState.Assign("S1");
  }
  // Runs curl with the arguments while the server serves, until curl ends
  // (at most 15 s); curl's output (headers and body) is returned.
  std::string Curl(const std::string& arguments) {
    e_.RedirectServer.WaitingForRedirect = true;
    PeerProcess curl;
    const std::string out = folder_.File("curl.out");
    unlink(out.c_str());
    curl.StartShell("/usr/bin/curl -s -i --max-time 10 " + arguments + " -o " + out, folder_.File("curl.err"));
    for (int i = 0; i < 1500 && curl.Running(); ++i) e_.RedirectServer.Wait(10, &e_.RedirectServer);
    return folder_.Read("curl.out");
  }
  std::string Url(const std::string& target) { return "'http://127.0.0.1:" + std::to_string(port_) + target + "'"; }
  // A raw client of the server, connected (-1 when it cannot connect).
  int Connect() const {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port_));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    if (fd >= 0) close(fd);
    return -1;
  }

  PeerFolder folder_;
  BrowserPlayingEngine e_;
  int port_ = 0;
};

TEST_F(OAuthRedirectServer, CodeFaviconErrorAndFormPost) {
  EXPECT_EQ(std::string(e_.ReturnURL.CStr()), "http://localhost:" + std::to_string(port_));
  EXPECT_EQ(Config(e_, "WebServerActive"), "True");

  std::string reply = Curl(Url("/?code=abc&state=S1"));
  EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
  EXPECT_NE(reply.find("<div class=\"result-header\">Authorization Successful</div>"), std::string::npos);
  EXPECT_STREQ(e_.AuthorizationCode.CStr(), "abc");
  EXPECT_EQ(e_.ParamCount(), 2);
  EXPECT_FALSE(e_.RedirectServer.WaitingForRedirect);

  reply = Curl(Url("/favicon.ico"));
  EXPECT_EQ(reply, "HTTP/1.1 404 Not Found\r\nConnection: Close\r\nContent-Length: 9\r\n\r\nNot Found");
  EXPECT_TRUE(e_.RedirectServer.WaitingForRedirect);
  EXPECT_EQ(e_.ParamCount(), 0);

  reply = Curl(Url("/?error=access_denied&error_description=a+b%2Fc&state=S1"));
  EXPECT_NE(reply.find("Authorization Failed"), std::string::npos) << reply;
  EXPECT_STREQ(e_.RedirectError.CStr(), "access_denied");
  EXPECT_STREQ(e_.RedirectErrorDescription.CStr(), "a b/c");
  EXPECT_FALSE(e_.RedirectServer.WaitingForRedirect);

  // form_post: the answer comes as a posted body.
  e_.AuthorizationCode.Clear();
  reply = Curl("-d 'code=posted&state=S1' " + Url("/callback"));
  EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
  EXPECT_STREQ(e_.AuthorizationCode.CStr(), "posted");

  EXPECT_EQ(e_.StopWebServer(), 0);
  EXPECT_EQ(Config(e_, "WebServerActive"), "False");
}

// The query as a browser's form encoding writes it: each pair split at its
// first "=", name and value percent-decoded; curl plays the browser.
TEST_F(OAuthRedirectServer, QueryPairsSplitAtTheFirstEquals) {
  struct Case {
    const char* query;
    const char* code;
    const char* extra;  // the value of the pair x
  } cases[] = {
      {"code=ab==&state=S1", "ab==", ""},
      {"x=a=b=c&code=c%3D%2B+d&state=S1", "c=+ d", "a=b=c"},
      {"&&code=%41%zz&x&state=S1&", "A%zz", ""},
  };
  for (const Case& c : cases) {
    e_.AuthorizationCode.Clear();
    const std::string reply = Curl(Url(std::string("/?") + c.query));
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << c.query << ": " << reply;
    EXPECT_STREQ(e_.AuthorizationCode.CStr(), c.code) << c.query;
    EXPECT_STREQ(e_.GetResponseParam("x"), c.extra) << c.query;
  }
}

// Methods other than GET and POST get 405 at once; a head is read whole
// (and only within 16 KiB) before anything is answered.
TEST_F(OAuthRedirectServer, OtherMethodsAndLongHeads) {
  for (const char* method : {"DELETE", "PUT", "HEAD"}) {
    const std::string reply = Curl(std::string(std::strcmp(method, "HEAD") == 0 ? "-I " : "-X ") +
                                   (std::strcmp(method, "HEAD") == 0 ? "" : method) + " " + Url("/?code=x&state=S1"));
    EXPECT_EQ(reply.rfind("HTTP/1.1 405 Method Not Allowed\r\n", 0), 0u) << method << ": " << reply;
    EXPECT_NE(reply.find("Allow: GET, POST\r\n"), std::string::npos) << method;
    EXPECT_TRUE(e_.AuthorizationCode.IsEmpty()) << method;
    EXPECT_TRUE(e_.RedirectServer.WaitingForRedirect) << method;
  }
  // A GET whose request line or headers go on past 16 KiB is closed from
  // within the server's data handler, without an answer and without an
  // Error, and its code is not taken.
  std::string headers = "GET /?code=long&state=S1 HTTP/1.1\r\nHost: localhost\r\n";
  for (int i = 0; headers.size() < 100000; ++i) {
    headers += "X-Pad-" + std::to_string(i) + ": " + std::string(200, 'a') + "\r\n";
  }
  const std::string kLongHeads[] = {
      headers + "\r\n",
      "GET /?code=long&state=S1&pad=" + std::string(100000, 'p') + " HTTP/1.1\r\nHost: localhost\r\n\r\n",
  };
  for (const std::string& request : kLongHeads) {
    SCOPED_TRACE(request.substr(0, 40));
    e_.RedirectServer.WaitingForRedirect = true;
    e_.RedirectServer.lastCode = 0;
    const int fd = Connect();
    ASSERT_GE(fd, 0);
    size_t sent = 0;
    std::string answer;
    bool closed = false;
    for (int round = 0; round < 1500 && !closed; ++round) {
      if (sent < request.size()) {
        const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) sent += static_cast<size_t>(n);
        if (n < 0 && errno != EAGAIN) closed = true;
      }
      e_.RedirectServer.Wait(10, &e_.RedirectServer);
      char buffer[4096];
      const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (got > 0) answer.append(buffer, static_cast<size_t>(got));
      if (got == 0) closed = true;
    }
    close(fd);
    for (int i = 0; i < 5; ++i) e_.RedirectServer.Wait(10, &e_.RedirectServer);
    EXPECT_TRUE(closed);
    EXPECT_EQ(answer, "");
    EXPECT_EQ(e_.RedirectServer.lastCode, 0) << e_.RedirectServer.lastText.CStr();
    EXPECT_TRUE(e_.AuthorizationCode.IsEmpty());
    EXPECT_TRUE(e_.RedirectServer.WaitingForRedirect);
  }
}

TEST_F(OAuthRedirectServer, AnswersNotStartedByTheFlowAreRefused) {
  for (const char* target : {"/?code=evil", "/?code=evil&state=S2"}) {
    const std::string reply = Curl(Url(target));
    EXPECT_EQ(reply.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << target << ": " << reply;
    EXPECT_TRUE(e_.AuthorizationCode.IsEmpty()) << target;
    EXPECT_TRUE(e_.RedirectServer.WaitingForRedirect) << target;
  }
  // A request line without end is cut off; the server goes on.
  e_.RedirectServer.WaitingForRedirect = true;
  const int fd = Connect();
  ASSERT_GE(fd, 0);
  const std::string chunk(65536, 'A');
  send(fd, "GET /", 5, MSG_NOSIGNAL);
  bool closed = false;
  for (int sent = 0; sent < 10 * 1024 * 1024 && !closed; sent += static_cast<int>(chunk.size())) {
    if (send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN) closed = true;
    e_.RedirectServer.Wait(10, &e_.RedirectServer);
  }
  EXPECT_TRUE(closed) << "the server kept reading a 10 MB request line";
  close(fd);
  // A client that connects and never sends holds nothing up: the code still arrives.
  const int idle = Connect();
  ASSERT_GE(idle, 0);
  const std::string reply = Curl(Url("/?code=good&state=S1"));
  EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
  EXPECT_STREQ(e_.AuthorizationCode.CStr(), "good");
  close(idle);
}

TEST_F(OAuthRedirectServer, FragmentPageOfTheImplicitGrant) {
  e_.GrantType = kGrantImplicit;
  const std::string reply = Curl(Url("/"));
  const std::string page =
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "    <HEAD>\n"
      "      <script>\n"
      "          window.onload = function(e) {\n"
      "              var url = window.location.href\n"
      "              var pos = url.indexOf('#')\n"
      "              var para = url.substring(pos + 1)\n"
      "              var getUrl = 'http://localhost:" + std::to_string(port_) + "/kestrivonURLFragmentResolver?' + para\n"
      "              var http = new(this.XMLHttpRequest || ActiveXObject)('MSXML2.XMLHTTP.3.0');\n"
      "              http.open('GET', getUrl, true);\n"
      "              http.send(null);\n"
      "          }\n"
      "      </script>\n"
      "    </HEAD>\n"
      "    <body><h3 style='color:green;margin:30px'>OAuth Get Authorization Successful!</h3></body>\n"
      "</HTML>";
  EXPECT_EQ(reply, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(page.size()) +
                       "\r\nContent-Type: text/html\r\n\r\n" + page);
  EXPECT_TRUE(e_.RedirectServer.WaitingForRedirect);
  Curl(Url("/kestrivonURLFragmentResolver?access_token=T9&token_type=bearer&expires_in=77&state=S1"));
  EXPECT_STREQ(e_.AccessToken.CStr(), "T9");
  EXPECT_EQ(e_.AccessTokenExp, 77);
  EXPECT_FALSE(e_.RedirectServer.WaitingForRedirect);
  // A browser asks for the fragment on the connection that brought the
  // page: the second request is read as a request of its own.
  e_.AccessToken.Clear();
  Curl(Url("/") + " " + Url("/kestrivonURLFragmentResolver?access_token=T10&token_type=bearer&state=S1"));
  EXPECT_STREQ(e_.AccessToken.CStr(), "T10");
  EXPECT_FALSE(e_.RedirectServer.WaitingForRedirect);
}

TEST_F(OAuthRedirectServer, TlsWithAnOpensslCertificate) {
  e_.StopWebServer();
  e_.RedirectServer.SetSslEnabled(true);
  EXPECT_EQ(e_.StartWebServer(), 282);
  EXPECT_STREQ(e_.lastErrorText.CStr(), "A valid certificate is required before the server can be activated.");
  const std::string pem = folder_.Read("cert.pem") + folder_.Read("key.pem");
  CertificateHandle& cert = e_.RedirectServer.SSLCert;
  ASSERT_EQ(cert.Load(pem.data(), static_cast<int>(pem.size()), "", "*", 7, nullptr), 0) << cert.lastErrorText.CStr();
  ASSERT_EQ(e_.StartWebServer(), 0) << e_.lastErrorText.CStr();
  port_ = e_.RedirectServer.GetLocalPort();
  EXPECT_EQ(std::string(e_.ReturnURL.CStr()), "https://localhost:" + std::to_string(port_));
  const std::string reply = Curl("-k 'https://127.0.0.1:" + std::to_string(port_) + "/?code=tls&state=S1'");
  EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
  EXPECT_STREQ(e_.AuthorizationCode.CStr(), "tls");
}

TEST(OAuthResultPages, StructureAndImages) {
  PeerFolder folder;
  ASSERT_TRUE(folder.ok());
  OAuthClientEngine e;
  ByteString page;
  ASSERT_EQ(e.BuildResultPage("Authorization Successful", "msg <b>x</b>", page), 0);
  const std::string text = page.CStr();
  EXPECT_EQ(text.rfind("<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
                       "  <title>Authorization Successful</title>\n",
                       0),
            0u);
  EXPECT_NE(text.find("              <p>msg <b>x</b></p>\n"), std::string::npos);
  EXPECT_NE(text.find("          <div class=\"left\" >\n          </div>\n          <div class=\"right\">\n          </div>\n"),
            std::string::npos);
  EXPECT_EQ(text.find("product-icon\">"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 15), "</body>\n</html>");

  struct Case {
    std::string source;
    std::string markup;
  };
  std::string png(100, '\x89');
  FileHandle::WriteWholeFile(folder.File("i.png").c_str(), png.data(), static_cast<int>(png.size()));
  std::string b64;
  ASSERT_TRUE(testing_oracle::RunWithFile("base64 -w 64", png, &b64));
  std::string crlf;
  for (char c : b64) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  while (!crlf.empty() && (crlf.back() == '\n' || crlf.back() == '\r')) crlf.pop_back();
  FileHandle::WriteWholeFile(folder.File("i.svg").c_str(), "<svg/>", 6);
  const Case cases[] = {
      {"https://x.example/i.png", "<img src=\"https://x.example/i.png\" />"},
      {folder.File("i.png"), "<img src=\"data:image/png;base64," + crlf + "\" />"},
      {folder.File("i.svg"), "<svg/>"},
      {folder.File("missing.png"), ""},
  };
  for (const Case& c : cases) {
    ByteString out;
    ASSERT_EQ(e.BuildImageMarkup(c.source.c_str(), out), 0) << c.source;
    EXPECT_EQ(out.CStr(), c.markup) << c.source;
  }
  Config(e, "ResponseProductImage=https://x.example/p.png");
  Config(e, "ResponseHelpURL=https://help.example");
  ASSERT_EQ(e.BuildResultPage("H", "M", page), 0);
  EXPECT_NE(std::string(page.CStr()).find("              <a href=\"\">\n              <img src=\"https://x.example/p.png\" />\n"),
            std::string::npos);
  EXPECT_NE(std::string(page.CStr()).find("<a href=\"https://help.example\" target=\"_blank\">Help</a>"),
            std::string::npos);
}

// ---- The browser grants end to end ------------------------------------------------------------

class OAuthBrowserFlow : public OAuthTokenEndpoint {
 protected:
  void SetUp() override {
    OAuthTokenEndpoint::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (access("/usr/bin/curl", X_OK) != 0) GTEST_SKIP() << "curl is not installed";
    e_.ClientId.Assign("cid");
    e_.ServerAuthURL.Assign(Url("/authorize").c_str());
    e_.ServerTokenURL.Assign(Url("/token").c_str());
    e_.browserCommand = VELQUOR_OAUTH_BROWSER;
    e_.BrowserResponseTimeout = 20;
  }
  // The same client on a component made through the exported interface.
  void ConfigureClient(void* o) {
    auto set = [&](int id, const std::string& v) { Velquor_OAuth_Set(o, id, 0, const_cast<char*>(v.c_str()), 0); };
    set(VELQUOR_OAUTH_PROP_CLIENTID, "cid");
    set(VELQUOR_OAUTH_PROP_SERVERAUTHURL, Url("/authorize"));
    set(VELQUOR_OAUTH_PROP_SERVERTOKENURL, Url("/token"));
    void* args[2] = {const_cast<char*>("BrowserResponseTimeout=20"), nullptr};
    int lens[2] = {0, 0};
    Velquor_OAuth_Do(o, VELQUOR_OAUTH_METHOD_CONFIG, 1, args, lens, nullptr);
  }
  // A code grant through the exported interface in run-loop mode with the
  // browser stand-in and host below; the browser's answer is expected inside
  // a host dispatch (1) or in the component's own look (0).
  void RunFlowInRunLoopMode(const char* browser, bool busyOnce, int returnUrlInHost);
};

TEST_F(OAuthBrowserFlow, CodeGrantWithPkceThroughTheRedirect) {
  e_.CodeChallengeMethod = 2;
  const char* value = "";
  ASSERT_EQ(e_.GetAuthorization(value), 0) << e_.lastErrorText.CStr();
  EXPECT_EQ(std::string(value).rfind("Bearer ", 0), 0u);
  EXPECT_EQ(e_.launches, 1);
  EXPECT_NE(e_.launchedUrl.find("&code_challenge_method=S256&state="), std::string::npos) << e_.launchedUrl;
  // The mock server checked the verifier against the challenge it was sent.
  const std::string body = Last().body;
  EXPECT_EQ(body.rfind("code=code-1&redirect_uri=http%3A%2F%2Flocalhost%3A", 0), 0u) << body;
  EXPECT_NE(body.find("&code_verifier=" + std::string(e_.PKCEVerifier.CStr()) + "&grant_type=authorization_code"),
            std::string::npos);
  EXPECT_TRUE(e_.WebServerListening());  // ReUseWebServer
}

TEST_F(OAuthBrowserFlow, ErrorAnswerTimeoutAndNoLaunch) {
  e_.AuthorizationScope.Assign("deny");
  const char* value = "";
  EXPECT_EQ(e_.GetAuthorization(value), 812);
  EXPECT_STREQ(e_.lastErrorText.CStr(), "Error obtaining authorization code: access_denied.\nDescription: no way");

  // Nothing opens the URL: the wait ends at BrowserResponseTimeout.
  e_.browserCommand.clear();
  e_.AuthorizationScope.Clear();
  e_.BrowserResponseTimeout = 5;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(e_.GetAuthorization(value), 301);
  EXPECT_STREQ(e_.lastErrorText.CStr(), "Timeout.");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(seconds, 4.5);
  EXPECT_LT(seconds, 15);
  EXPECT_FALSE(e_.WebServerListening());

  // Tried again: the ReturnURL made from the stopped server gives way to the
  // address of the one this flow starts.
  e_.browserCommand = VELQUOR_OAUTH_BROWSER;
  e_.BrowserResponseTimeout = 20;
  ASSERT_EQ(e_.GetAuthorization(value), 0) << e_.lastErrorText.CStr();
  EXPECT_EQ(std::string(value).rfind("Bearer ", 0), 0u);
  EXPECT_NE(e_.launchedUrl.find("redirect_uri=http%3A%2F%2Flocalhost%3A" +
                                std::to_string(e_.RedirectServer.GetLocalPort())),
            std::string::npos)
      << e_.launchedUrl;

  // A ReturnURL of the application's and no local server: the code grant
  // cannot wait for the code.
  ASSERT_EQ(e_.StopWebServer(), 0);
  e_.AccessToken.Clear();
  e_.RefreshToken.Clear();
  e_.AuthorizationCode.Clear();
  e_.browserCommand.clear();
  e_.SetReturnURL("https://app.example/cb");
  EXPECT_EQ(e_.GetAuthorization(value), 809);
}

TEST_F(OAuthBrowserFlow, AdminConsentGivesTheTenant) {
  e_.GrantType = kGrantAdminConsent;
  Config(e_, "AdminConsentURL=" + Url("/adminconsent"));
  const char* value = "x";
  ASSERT_EQ(e_.GetAuthorization(value), 0) << e_.lastErrorText.CStr();
  EXPECT_STREQ(value, "");
  EXPECT_EQ(Config(e_, "Microsoft365AdminConsentTenant"), "T-1");
  EXPECT_EQ(e_.launchedUrl.rfind(Url("/adminconsent") + "?client_id=cid&redirect_uri=http%3A%2F%2Flocalhost%3A", 0), 0u)
      << e_.launchedUrl;
}

TEST_F(OAuthBrowserFlow, Office365DiscoveryAndValidation) {
  // After the first token the services list is read with it, and a token
  // for the matching service's resource is asked for with the refresh token.
  e_.ServerTokenURL.Assign(Url("/token").c_str());
  e_.AccessToken.Assign("good");
  Config(e_, "Office365DiscoveryURL=" + Url("/discovery"));
  Config(e_, "Office365ServiceCapability=Mail");
  Config(e_, "Office365ServiceAPIVersion=v2.0");
  e_.RefreshToken.Assign("r");
  ASSERT_EQ(e_.DiscoverOffice365Service(), 0) << e_.lastErrorText.CStr();
  EXPECT_EQ(Config(e_, "Office365ServiceEndpoint"), "https://m.example/api/v2.0");
  EXPECT_EQ(Config(e_, "Office365Resource"), "https://m.example/");
  EXPECT_NE(Last().body.find("&resource=https%3A%2F%2Fm.example%2F"), std::string::npos) << Last().body;
  Config(e_, "Office365ServiceCapability=Calendar");
  e_.AccessToken.Assign("good");
  EXPECT_EQ(e_.DiscoverOffice365Service(), 812);
  EXPECT_STREQ(e_.lastErrorText.CStr(),
               "An Office 365 service matching the specified capability and API version could not be found.");
  e_.AccessToken.Assign("other");
  EXPECT_EQ(e_.DiscoverOffice365Service(), 151);
}

TEST_F(OAuthBrowserFlow, PkceChallengeCheckedByPython) {
  e_.CodeChallengeMethod = 2;
  e_.ReturnURL.Assign("http://localhost:1/");
  ByteString url;
  ASSERT_EQ(e_.GetAuthorizationURL(url), 0);
  const std::string text = url.CStr();
  const size_t at = text.find("code_challenge=");
  ASSERT_NE(at, std::string::npos);
  const std::string challenge = text.substr(at + 15, text.find('&', at) - at - 15);
  EXPECT_EQ(e_.PKCEVerifier.Length(), 43);
  std::string out;
  ASSERT_TRUE(testing_oracle::RunSystemPython(
      "import base64,hashlib,sys\n"
      "v=open(sys.argv[1]).read().encode()\n"
      "print(base64.urlsafe_b64encode(hashlib.sha256(v).digest()).rstrip(b'=').decode())\n",
      e_.PKCEVerifier.CStr(), &out));
  EXPECT_EQ(challenge + "\n", out);
  // Plain sends the verifier itself and no method.
  e_.CodeChallengeMethod = 1;
  ASSERT_EQ(e_.GetAuthorizationURL(url), 0);
  EXPECT_NE(std::string(url.CStr()).find(std::string("code_challenge=") + e_.PKCEVerifier.CStr()), std::string::npos);
  EXPECT_EQ(std::string(url.CStr()).find("code_challenge_method"), std::string::npos);
}

// The events of the browser step through the exported interface: the host's
// LaunchBrowser handler gives the command (the browser stand-in), its
// ReturnURL handler replaces the page the browser gets.
struct EventHost {
  std::string command, url, page, seenPath;
  static int Sink(void* context, int id, int, void** argv, int*) {
    auto* h = static_cast<EventHost*>(context);
    if (id == VELQUOR_OAUTH_EVENT_LAUNCHBROWSER) {
      h->url = static_cast<const char*>(Velquor_EvtStr(argv[0], 0, nullptr));
      Velquor_EvtStr(argv[1], 2, h->command.c_str());
    } else if (id == VELQUOR_OAUTH_EVENT_RETURNURL) {
      h->seenPath = static_cast<const char*>(argv[0]);
      Velquor_EvtStr(argv[3], 2, h->page.c_str());
    }
    return 0;
  }
};

TEST_F(OAuthBrowserFlow, EventsThroughTheExportedInterface) {
  EventHost host;
  host.command = VELQUOR_OAUTH_BROWSER;
  host.page = "<p>mine</p>";
  void* o = Velquor_OAuth_Create(&EventHost::Sink, &host, 0);
  ASSERT_NE(o, nullptr);
  ConfigureClient(o);
  void* args[2] = {nullptr, nullptr};
  int lens[2] = {0, 0};
  ASSERT_EQ(Velquor_OAuth_Do(o, VELQUOR_OAUTH_METHOD_GETAUTHORIZATION, 0, args, lens, nullptr), 0)
      << Velquor_OAuth_GetLastError(o);
  EXPECT_EQ(std::string(static_cast<const char*>(args[0])).rfind("Bearer ", 0), 0u);
  EXPECT_EQ(host.url.rfind(Url("/authorize") + "?client_id=cid&response_type=code&redirect_uri=", 0), 0u) << host.url;
  EXPECT_EQ(host.seenPath, "/");
  const intptr_t port =
      reinterpret_cast<intptr_t>(Velquor_OAuth_Get(o, VELQUOR_OAUTH_PROP_WEBSERVERPORT, 0, nullptr, nullptr));
  EXPECT_GT(port, 0);
  // The port cannot change while the server listens.
  EXPECT_EQ(Velquor_OAuth_Set(o, VELQUOR_OAUTH_PROP_WEBSERVERPORT, 0, reinterpret_cast<void*>(1), 0), 106);
  EXPECT_STREQ(Velquor_OAuth_GetLastError(o), "Cannot change LocalPort when Sentrond is Listening.");
  EXPECT_EQ(Velquor_OAuth_Do(o, VELQUOR_OAUTH_METHOD_STOPWEBSERVER, 0, args, lens, nullptr), 0);
  EXPECT_EQ(Velquor_OAuth_Set(o, VELQUOR_OAUTH_PROP_WEBSERVERSSLCERTSTORETYPE, 0, reinterpret_cast<void*>(23), 0), 278);
  Velquor_OAuth_Destroy(o);
}

// A host that runs the component in run-loop mode: it keeps the sockets the
// component asks it to watch, and while a wait step hands it the time
// (sink 2000) it polls them and dispatches the ready ones with method 2002
// until nothing more is ready. The component's wait step also looks at its
// sockets itself, without waiting, before and after the host's turn, so a
// request that comes between two host turns may be served there. While the
// browser's answer is awaited the host therefore either keeps its turn until
// the answer came (a host busy with its own loop; bounded), so that the
// request reaches the redirect server inside a host dispatch unless the host
// was never told of its socket, or gives its first turn back at once without
// polling (a host busy elsewhere), so that a request already sent is served
// by the component's own look.
struct RunLoopHost {
  void* o = nullptr;
  std::string command;
  std::vector<pollfd> fds;
  int watchCalls = 0;
  int inDispatch = 0;  // depth: a dispatch may run a wait step of its own
  int returnUrlInHost = 0;
  int returnUrlElsewhere = 0;
  std::vector<int> watchedPorts;  // local port of each socket watched
  bool launched = false;
  bool busyOnce = false;  // the first turn after the launch goes back at once

  static int LocalPort(int fd) {
    sockaddr_storage a{};
    socklen_t n = sizeof(a);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) return -1;
    if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
    if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
    return -1;
  }
  int Find(int fd) const {
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd == fd) return static_cast<int>(i);
    }
    return -1;
  }
  void RunFor(int64_t millis) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
    // Past the slice it goes on while sockets are ready, a bounded number of
    // rounds: a socket that its dispatch does not serve stays ready.
    for (int late = 0; late < 20;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      std::vector<pollfd> ready = fds;
      const int n = poll(ready.data(), ready.size(), left.count() > 0 ? static_cast<int>(left.count()) : 0);
      if (left.count() <= 0 && (n <= 0 || ++late == 20)) return;
      for (const pollfd& p : ready) {
        if (p.revents == 0) continue;
        void* args[2] = {reinterpret_cast<void*>(static_cast<intptr_t>(p.fd)), nullptr};
        int lens[2] = {0, 0};
        ++inDispatch;
        Velquor_OAuth_Do(o, VELQUOR_METHOD_DISPATCH_SOCKET, 1, args, lens, nullptr);
        --inDispatch;
      }
    }
  }
  // The host's turn of a wait step of the given slice.
  void Turn(int64_t millis) {
    if (!launched || returnUrlInHost + returnUrlElsewhere > 0) return RunFor(millis);
    if (busyOnce) {
      busyOnce = false;
      return;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (returnUrlInHost + returnUrlElsewhere == 0 && std::chrono::steady_clock::now() < end) RunFor(10);
  }
  static int Sink(void* context, int id, int, void** argv, int*) {
    auto* h = static_cast<RunLoopHost*>(context);
    switch (id) {
      case 2000:
        h->Turn(static_cast<int64_t>(reinterpret_cast<intptr_t>(argv[0])));
        argv[0] = nullptr;  // the slice is used up
        return 0;
      case 2001: {
        const int fd = static_cast<int>(reinterpret_cast<intptr_t>(argv[0]));
        const uint64_t mask = static_cast<uint64_t>(reinterpret_cast<intptr_t>(argv[1]));
        ++h->watchCalls;
        int i = h->Find(fd);
        if (i < 0) {
          h->fds.push_back(pollfd{fd, 0, 0});
          h->watchedPorts.push_back(LocalPort(fd));
          i = static_cast<int>(h->fds.size()) - 1;
        }
        h->fds[i].events = static_cast<short>(((mask & (1 | 8 | 32)) != 0 ? POLLIN : 0) |
                                              ((mask & (2 | 16)) != 0 ? POLLOUT : 0));
        argv[2] = reinterpret_cast<void*>(static_cast<intptr_t>(fd) + 1);
        return 0;
      }
      case 2002: {
        const int i = h->Find(static_cast<int>(reinterpret_cast<intptr_t>(argv[0])) - 1);
        if (i >= 0) h->fds.erase(h->fds.begin() + i);
        return 0;
      }
      case VELQUOR_OAUTH_EVENT_LAUNCHBROWSER:
        h->launched = true;
        Velquor_EvtStr(argv[1], 2, h->command.c_str());
        return 0;
      case VELQUOR_OAUTH_EVENT_RETURNURL:
        ++(h->inDispatch > 0 ? h->returnUrlInHost : h->returnUrlElsewhere);
        return 0;
      default:
        return 0;
    }
  }
};

TEST_F(OAuthBrowserFlow, RunLoopModeServesTheBrowserThroughTheHost) {
  struct Case {
    const char* browser;
    bool busyOnce;
    int returnUrlInHost;
  };
  // The browser's request comes while the host keeps its turn, or it is
  // already waiting when the host gives its first turn back unpolled.
  const Case cases[] = {{VELQUOR_OAUTH_BROWSER, false, 1}, {VELQUOR_OAUTH_QUEUED_BROWSER, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.browser);
    RunFlowInRunLoopMode(c.browser, c.busyOnce, c.returnUrlInHost);
    if (HasFatalFailure()) return;
  }
}

void OAuthBrowserFlow::RunFlowInRunLoopMode(const char* browser, bool busyOnce, int returnUrlInHost) {
  RunLoopHost host;
  host.command = browser;
  host.busyOnce = busyOnce;
  void* o = Velquor_OAuth_Create(&RunLoopHost::Sink, &host, 0);
  ASSERT_NE(o, nullptr);
  host.o = o;
  ConfigureClient(o);
  void* args[2] = {nullptr, nullptr};
  int lens[2] = {0, 0};

  // Outside run-loop mode the host is not asked to watch the server.
  ASSERT_EQ(Velquor_OAuth_Do(o, VELQUOR_OAUTH_METHOD_STARTWEBSERVER, 0, args, lens, nullptr), 0)
      << Velquor_OAuth_GetLastError(o);
  const int port =
      static_cast<int>(reinterpret_cast<intptr_t>(Velquor_OAuth_Get(o, VELQUOR_OAUTH_PROP_WEBSERVERPORT, 0, nullptr, nullptr)));
  ASSERT_GT(port, 0);
  EXPECT_EQ(host.watchCalls, 0);
  // Switched on, the listening socket goes to the host at once.
  ASSERT_EQ(Velquor_OAuth_Do(o, VELQUOR_METHOD_RUNLOOP_ON, 0, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(host.fds.size(), 1u);
  EXPECT_EQ(host.watchedPorts[0], port);

  ASSERT_EQ(Velquor_OAuth_Do(o, VELQUOR_OAUTH_METHOD_GETAUTHORIZATION, 0, args, lens, nullptr), 0)
      << Velquor_OAuth_GetLastError(o);
  EXPECT_EQ(std::string(static_cast<const char*>(args[0])).rfind("Bearer ", 0), 0u);
  EXPECT_EQ(host.returnUrlInHost, returnUrlInHost);
  EXPECT_EQ(host.returnUrlElsewhere, 1 - returnUrlInHost);
  // Beside the listening socket the host watched the browser's connection
  // (its local port is the server's) and the token request's.
  int serverSockets = 0;
  for (int p : host.watchedPorts) serverSockets += p == port ? 1 : 0;
  EXPECT_GE(serverSockets, 2);
  EXPECT_GT(host.watchedPorts.size(), static_cast<size_t>(serverSockets));

  // Stopping the server takes its sockets back; what stays watched is open
  // and not the server's.
  ASSERT_EQ(Velquor_OAuth_Do(o, VELQUOR_OAUTH_METHOD_STOPWEBSERVER, 0, args, lens, nullptr), 0);
  for (const pollfd& p : host.fds) {
    EXPECT_NE(fcntl(p.fd, F_GETFD), -1) << "a closed socket stays watched";
    EXPECT_NE(RunLoopHost::LocalPort(p.fd), port);
  }
  Velquor_OAuth_Destroy(o);
}

TEST(OAuthBrowserLaunch, CommandRunsWithoutAShell) {
  PeerFolder folder;
  ASSERT_TRUE(folder.ok());
  // The URL reaches the program as one argument, shell characters and all.
  const std::string marker = folder.File("ran");
  const std::string url = "https://a.example/x?y=1&z='$(touch " + marker + ")' ; touch " + marker;
  const std::string script = folder.File("show.sh");
  const std::string text = "#!/bin/sh\nprintf '%s' \"$#:$1\" > " + folder.File("args") + "\n";
  FileHandle::WriteWholeFile(script.c_str(), text.data(), static_cast<int>(text.size()));
  chmod(script.c_str(), 0700);
  EXPECT_EQ(platform::RunProgram(script.c_str(), url.c_str()), 0);
  EXPECT_EQ(folder.Read("args"), "1:" + url);
  EXPECT_FALSE(FileHandle::Exists(marker.c_str()));
  EXPECT_EQ(platform::RunProgram("/bin/false", ""), 256);
  EXPECT_EQ(platform::RunProgram("/no/such/program", ""), -1);
  EXPECT_STREQ(platform::DefaultBrowserCommand(), "xdg-open");
}

}  // namespace
}  // namespace velquor
