// Redirects and cookies of the HTTP engine against nginx on 127.0.0.1 and
// 127.0.0.2 (two origins on the loopback), over http and https: the method
// rules of 301/302/303/307/308, the FollowRedirects modes, the hop limit,
// the identical Location, the server credentials that stay with their
// origin, and the RFC 6265 rules by which the Set-Cookie fields nginx sends
// come back (host-only, Domain, Path, Secure, Max-Age, Expires). Tables of
// the Set-Cookie parse, the matching and the proxy environment variables
// run without a peer.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "http/engine/http_client_engine.h"
#include "net/client/scripted_peer.h"
#include "net/net_test_util.h"

namespace velquor {
namespace {

using peer_test::PeerFolder;
using peer_test::PeerProcess;
using peer_test::ScriptedPeer;

// Turns each event into one string, so a test can compare a whole callback with a single literal.
// A cookie becomes name=value|expires|domain|path|secure, so "pathed=2|||/app|0" is a cookie with
// no expiry, no domain, path /app and secure 0.
struct Recorder : HttpEventInterface {
  void SetCookie(const char* name, const char* value, const char* expires, const char* domain, const char* path,
                 int32_t secure) override {
    cookies.push_back(std::string(name) + "=" + value + "|" + expires + "|" + domain + "|" + path + "|" +
                      std::to_string(secure));
  }
  // The value of accept is recorded before the recorder may change it, so the trailing " 0" in an
  // expected string is what the engine proposed. With acceptRedirects false the proposal is left
  // as it came.
  void Redirect(const char* location, int32_t& accept) override {
    redirects.push_back(std::string(location) + " " + std::to_string(accept));
    if (acceptRedirects) accept = 1;
  }
  void Log(int32_t, const char* text, const char*) override { logs.push_back(text); }
  std::vector<std::string> cookies;
  std::vector<std::string> redirects;
  std::vector<std::string> logs;
  bool acceptRedirects = false;
};

// Runs a private nginx for each test and reads its access log to see what the engine really sent.
// When openssl or nginx is missing or nginx does not start, SetUp skips the test, and the test
// body does not run.
class HttpNginxRedirects : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine.Reset());
    engine.httpEvents = &recorder;
    engine.SetTimeout(10, true);
    if (!folder_.ok()) GTEST_SKIP() << "openssl could not make a certificate";
    if (access("/usr/sbin/nginx", X_OK) != 0) GTEST_SKIP() << "nginx is not installed";
    // The ports are picked before nginx runs because they are written into its configuration, both
    // as listen addresses and inside the absolute Location values.
    port_ = net_test::ClosedLoopbackPort();
    tlsPort_ = net_test::ClosedLoopbackPort();
    const std::string d = folder_.Path();
    const std::string p = std::to_string(port_);
    // The page behind auth_basic has to exist: the credential tests tell a request with the right
    // Basic header (200) from one without it (401), and a missing index would turn the first into
    // another error.
    mkdir((d + "/basic").c_str(), 0755);
    std::ofstream(d + "/basic/index.html") << "inside\n";
    // joe:secret as an Apache MD5 hash.
    std::string hash;
    {
      // fgets keeps the newline that openssl prints. It is stripped below because the hash is
      // placed inside a "joe:hash" line, and a failed command leaves the hash empty, which skips
      // the test.
      FILE* pipe = popen("openssl passwd -apr1 secret", "r");
      char line[200] = {};
      if (pipe != nullptr && fgets(line, sizeof line, pipe) != nullptr) hash = line;
      if (pipe != nullptr) pclose(pipe);
      while (!hash.empty() && hash.back() == '\n') hash.pop_back();
    }
    if (hash.empty()) GTEST_SKIP() << "openssl passwd failed";
    std::ofstream(d + "/htpasswd") << "joe:" << hash << "\n";
    // With daemon and master_process off nginx stays one foreground process, the one nginx_
    // started. The log format puts five fields between bars (request line, host, Content-Length,
    // Authorization, Cookie), and tests pick them by position; nginx writes "-" for an empty one.
    // /chain/ adds an x to the path at every hop, so its Location is never identical and only the
    // hop limit ends it, while /same names its own URL. The temp paths lie in the test folder so
    // that nginx needs no system directory.
    std::ofstream(folder_.File("nginx.conf"))
        << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << d << "/nginx.pid;\nerror_log " << d
        << "/error.log;\nevents { worker_connections 16; }\nhttp {\n"
        << "  log_format raw '$request|$host|$http_content_length|$http_authorization|$http_cookie';\n"
        << "  access_log " << d << "/access.log raw;\n"
        << "  client_body_temp_path " << d << "/body;\n  proxy_temp_path " << d << "/proxy;\n"
        << "  fastcgi_temp_path " << d << "/fastcgi;\n  uwsgi_temp_path " << d << "/uwsgi;\n"
        << "  scgi_temp_path " << d << "/scgi;\n"
        << "  server {\n    listen 127.0.0.1:" << p << ";\n    listen 127.0.0.2:" << p << ";\n"
        << "    listen 127.0.0.1:" << tlsPort_ << " ssl;\n"
        << "    ssl_certificate " << folder_.File("cert.pem") << ";\n    ssl_certificate_key "
        << folder_.File("key.pem") << ";\n    root " << d << ";\n    default_type text/plain;\n"
        << "    location = /r301 { return 301 /target; }\n"
        << "    location = /r302 { return 302 /target; }\n"
        << "    location = /r303 { return 303 /target; }\n"
        << "    location = /r307 { return 307 /target; }\n"
        << "    location = /r308 { return 308 /target; }\n"
        << "    location = /r304 { return 304; }\n"
        << "    location = /nolocation { return 302; }\n"
        << "    location = /same { return 302 http://127.0.0.1:" << p << "/same; }\n"
        << "    location /chain/ { rewrite ^/chain/(.*)$ /chain/x$1 redirect; }\n"
        << "    location = /tohttps { return 302 https://127.0.0.1:" << tlsPort_ << "/target; }\n"
        << "    location = /redir-same { return 302 /basic/; }\n"
        << "    location = /redir-other { return 302 http://127.0.0.2:" << p << "/basic/; }\n"
        << "    location = /redir-downgrade { return 302 http://127.0.0.1:" << p << "/basic/; }\n"
        << "    location /basic/ { auth_basic \"vq\"; auth_basic_user_file " << d << "/htpasswd; }\n"
        << "    location = /setcookies {\n"
        << "      add_header Set-Cookie \"host=1\";\n"
        << "      add_header Set-Cookie \"pathed=2; Path=/app\";\n"
        << "      add_header Set-Cookie \"sec=3; Secure; HttpOnly\";\n"
        << "      add_header Set-Cookie \"gone=4; Max-Age=0\";\n"
        << "      add_header Set-Cookie \"old=5; Expires=Thu, 01 Jan 1970 00:00:01 GMT\";\n"
        << "      add_header Set-Cookie \"dom=6; Domain=127.0.0.1; Max-Age=3600\";\n"
        << "      add_header Set-Cookie \"foreign=7; Domain=example.com\";\n"
        << "      add_header Set-Cookie \"later=8; Expires=Fri, 01 Jan 2100 00:00:00 GMT; Path=/\";\n"
        << "      return 200 \"set\\n\";\n    }\n"
        << "    location = /kill { add_header Set-Cookie \"host=x; Max-Age=0\"; return 200 \"killed\\n\"; }\n"
        << "    location = /cookie-redirect { add_header Set-Cookie \"r=1\"; return 302 http://127.0.0.2:" << p
        << "/show; }\n"
        << "    location / { return 200 \"hello\\n\"; }\n  }\n}\n";
    // Start must succeed before the ports are polled, and both the plain and the TLS port must
    // accept before a test sends anything. The skip message carries nginx's error log, which is
    // where a configuration or bind error shows up.
    if (!nginx_.Start({"/usr/sbin/nginx", "-p", d, "-e", d + "/error.log", "-c", folder_.File("nginx.conf")},
                      folder_.File("nginx.out")) ||
        !nginx_.WaitUntilAccepts({port_, tlsPort_})) {
      GTEST_SKIP() << "nginx did not start: " << nginx_.Why() << "; error.log: " << folder_.Read("error.log");
    }
    // Hands the engine the very certificate nginx was configured with, so the https cases do not
    // depend on a certificate authority known to the machine.
    const std::string pem = folder_.Read("cert.pem");
    engine.SetSslAcceptServerCertEncoded(pem.data(), static_cast<int>(pem.size()));
  }
  std::string Url(const std::string& path, const std::string& host = "127.0.0.1") const {
    return "http://" + host + ":" + std::to_string(port_) + path;
  }
  std::string TlsUrl(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(tlsPort_) + path; }
  // The access log's lines since the last call (nginx writes each line
  // when the request ends; up to 2 s are given for the last one).
  std::vector<std::string> NewRequests(size_t expected = 1) {
    // The whole log is read again on each poll and the lines already handed out are skipped by
    // count. With seen_ at 2 and three complete lines in the file, only the third (n = 2) is
    // returned and seen_ becomes 3. A timeout returns fewer lines than expected, and extra lines
    // already logged are returned too, so callers check the size.
    std::vector<std::string> lines;
    for (int i = 0; i < 100; ++i) {
      lines.clear();
      std::string log = folder_.Read("access.log");
      size_t at = 0;
      for (size_t n = 0; at < log.size(); ++n) {
        const size_t end = log.find('\n', at);
        // A line without its newline is still being written; it is left for the next poll and not
        // counted.
        if (end == std::string::npos) break;
        if (n >= seen_) lines.push_back(log.substr(at, end - at));
        at = end + 1;
      }
      if (lines.size() >= expected) break;
      usleep(20000);
    }
    // Advances past everything returned. Lines that no call collects turn up in the next call,
    // which is why tests call this and drop the result between steps.
    seen_ += lines.size();
    return lines;
  }
  std::string Error() const { return engine.lastErrorText.CStr(); }

  HttpClientEngine engine;
  Recorder recorder;
  // nginx_ is declared after folder_ and so is destroyed first, while the folder that holds its
  // configuration and logs still exists.
  PeerFolder folder_;
  PeerProcess nginx_;
  int port_ = 0;
  int tlsPort_ = 0;
  // Number of complete access log lines already returned by NewRequests.
  size_t seen_ = 0;
};

// One row: a request with the engine's redirect settings, the return code (0, or 151 for an HTTP
// protocol error) and the exact requests nginx must have logged, in order.
struct MethodCase {
  const char* path;
  int32_t action;
  int follow;
  int getOn302;
  int result;
  std::vector<std::string> requests;  // method, URI and Content-Length as nginx logged them
};

// The rows show that 301, 302, 307 and 308 repeat the method and the body, that 303 turns
// everything but HEAD into a GET without a body, and that GetOn302Redirect does the same for a 302
// after POST. When a redirect is not followed, only the first request is logged.
TEST_F(HttpNginxRedirects, MethodsFollowTheStatusAndTheMode) {
  const MethodCase cases[] = {
      {"/r301", kHttpPost, 1, 0, 0, {"POST /r301|4", "POST /target|4"}},
      {"/r302", kHttpPost, 1, 0, 0, {"POST /r302|4", "POST /target|4"}},
      {"/r302", kHttpPost, 1, 1, 0, {"POST /r302|4", "GET /target|-"}},
      {"/r303", kHttpPost, 1, 0, 0, {"POST /r303|4", "GET /target|-"}},
      {"/r303", kHttpPatch, 2, 0, 0, {"PATCH /r303|4", "GET /target|-"}},
      {"/r307", kHttpPost, 1, 0, 0, {"POST /r307|4", "POST /target|4"}},
      {"/r308", kHttpPost, 2, 0, 0, {"POST /r308|4", "POST /target|4"}},
      {"/r303", kHttpHead, 1, 0, 0, {"HEAD /r303|-", "HEAD /target|-"}},
      {"/r303", kHttpPut, 1, 0, 0, {"PUT /r303|4", "GET /target|-"}},
      {"/r303", kHttpDelete, 1, 0, 0, {"DELETE /r303|-", "GET /target|-"}},
      {"/r307", kHttpPut, 1, 0, 0, {"PUT /r307|4", "PUT /target|4"}},
      {"/r301", kHttpDelete, 1, 0, 0, {"DELETE /r301|-", "DELETE /target|-"}},
      // FollowRedirects 2 follows only GET, POST, HEAD and PATCH.
      {"/r301", kHttpDelete, 2, 0, 151, {"DELETE /r301|-"}},
      {"/r302", kHttpGet, 0, 0, 151, {"GET /r302|-"}},
      {"/r304", kHttpGet, 1, 0, 151, {"GET /r304|-"}},
  };
  for (const MethodCase& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " action " + std::to_string(c.action) + " follow " + std::to_string(c.follow));
    engine.FollowRedirects = static_cast<uint8_t>(c.follow);
    engine.GetOn302Redirect = c.getOn302;
    // Assigned for every row, since one engine serves them all. The four bytes of "body" are the 4
    // in the expected Content-Length; the HEAD, DELETE and GET rows expect "-", so the data must
    // not go out with those methods even though it is set.
    engine.PostData.Assign("body");
    engine.SetUrl(Url(c.path).c_str(), 0);
    EXPECT_EQ(engine.PerformAction(c.action), c.result) << Error();
    std::vector<std::string> got;
    for (const std::string& line : NewRequests(c.requests.size())) {
      const size_t bar = line.find('|');
      const size_t space = line.rfind(' ', bar);
      const size_t third = line.find('|', line.find('|', bar + 1) + 1);
      got.push_back(line.substr(0, space) + "|" + line.substr(line.find('|', bar + 1) + 1, third - line.find('|', bar + 1) - 1));
    }
    EXPECT_EQ(got, c.requests);
  }
  // Reads the error text left by the last row, so the 304 row has to stay at the end of the table.
  // A 304 is an error here even with redirects enabled.
  EXPECT_EQ(Error(), "HTTP protocol error. 304 Not Modified.");
}

// Each step drains the log before the next one, so the request counts below belong to a single
// Get.
TEST_F(HttpNginxRedirects, RefusalsAndLimits) {
  engine.FollowRedirects = 0;
  EXPECT_EQ(engine.Get(Url("/r302").c_str()), 151);
  EXPECT_EQ(Error(), "HTTP protocol error. 302 Moved Temporarily.");
  NewRequests();

  engine.FollowRedirects = 1;
  // A 302 without a Location cannot be followed, and the error names the missing header instead of
  // the status.
  EXPECT_EQ(engine.Get(Url("/nolocation").c_str()), 151);
  EXPECT_EQ(Error(), "HTTP protocol error. Expected header 'redirectlocation' was not found.");
  NewRequests();

  EXPECT_EQ(engine.Get(Url("/same").c_str()), 151);
  EXPECT_EQ(Error(), "Attempting to redirect to identical URL.  Aborting connection.");
  // One request only: the identical Location is detected before a second request goes out.
  EXPECT_EQ(NewRequests().size(), 1u);

  // 20 redirects are followed; the 21st Location fails.
  EXPECT_EQ(engine.Get(Url("/chain/").c_str()), 310);
  EXPECT_EQ(Error(), "There were too many redirects.");
  // The first request plus 20 followed redirects make 21 log lines; the Location in the 21st
  // answer is the one refused.
  EXPECT_EQ(NewRequests(21).size(), 21u);
  // The identical Location followed when allowed, up to the same limit;
  // a lower MaxRedirectAttempts counts from the next URL the host gives.
  engine.AllowIdenticalRedirectURL = 1;
  engine.MaxRedirectAttempts = 3;
  EXPECT_EQ(engine.Get(Url("/same").c_str()), 310);
  // The same arithmetic with the lower limit: the first request plus 3 redirects make 4.
  EXPECT_EQ(NewRequests(4).size(), 4u);

  // FollowRedirects 2: another scheme asks the Redirect event, whose
  // refusal puts the URL back where the request went.
  engine.FollowRedirects = 2;
  // The recorder keeps events across requests, so it is emptied to make the count of one below
  // belong to this Get.
  recorder.redirects.clear();
  EXPECT_EQ(engine.Get(Url("/tohttps").c_str()), 151);
  EXPECT_EQ(Error(), "HTTP protocol error. 302 Moved Temporarily.");
  // After the refusal neither the URL nor the scheme may keep the https target; otherwise a host
  // that simply repeats its request would send it to the place it had just refused.
  EXPECT_EQ(std::string(engine.URL.CStr()), Url("/tohttps"));
  EXPECT_EQ(engine.URLScheme.CStr(), std::string("http"));
  ASSERT_EQ(recorder.redirects.size(), 1u);
  EXPECT_EQ(recorder.redirects[0], TlsUrl("/target") + " 0");
  NewRequests();
  // With the event answering 1 the same URL is followed from http to https. Both listeners belong
  // to one server block and share one access log, so two lines are expected.
  recorder.acceptRedirects = true;
  EXPECT_EQ(engine.Get(Url("/tohttps").c_str()), 0) << Error();
  EXPECT_EQ(std::string(engine.TransferredData.CStr()), "hello\n");
  EXPECT_EQ(NewRequests(2).size(), 2u);
}

// The server credentials go with redirects that keep the origin; another
// server, port or scheme (https -> http too) gets none unless the host opts
// in. Basic is answered by nginx's auth_basic.
TEST_F(HttpNginxRedirects, CredentialsStayWithTheirOrigin) {
  // The final result shows whether the credentials arrived: /basic/ answers 401 without them,
  // which the engine returns as 151. The logged Authorization field confirms it from the server's
  // side.
  struct Case {
    const char* name;
    std::string url;
    int follow;
    int keep;
    int result;
    const char* lastAuthorization;  // as nginx logged the followed request
  };
  const std::string joe = "Basic am9lOnNlY3JldA==";
  const Case cases[] = {
      {"SameOrigin", Url("/redir-same"), 1, 0, 0, "Basic am9lOnNlY3JldA=="},
      {"OtherServer", Url("/redir-other"), 1, 0, 151, "-"},
      {"OtherServerOptedIn", Url("/redir-other"), 1, 1, 0, "Basic am9lOnNlY3JldA=="},
      {"HttpsToHttp", TlsUrl("/redir-downgrade"), 1, 0, 151, "-"},
      // FollowRedirects 2 drops them on every redirect.
      {"Mode2SameOrigin", Url("/redir-same"), 2, 0, 151, "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.FollowRedirects = static_cast<uint8_t>(c.follow);
    engine.KeepCredentialsOnRedirect = c.keep;
    // Set again for each row so that every first request starts with the credentials, whatever the
    // previous row's redirect did with them.
    engine.SetUser("joe");
    engine.SetPassword("secret");
    EXPECT_EQ(engine.Get(c.url.c_str()), c.result) << Error();
    if (c.result != 0) {
      EXPECT_EQ(Error(), "HTTP protocol error. 401 Unauthorized.");
    }
    const std::vector<std::string> lines = NewRequests(2);
    ASSERT_EQ(lines.size(), 2u);
    // The first request already carries the Basic header, before any challenge from the server,
    // and does so in every row. Only the second request differs.
    EXPECT_NE(lines[0].find("|" + joe + "|"), std::string::npos) << lines[0];
    const size_t from = lines[1].find('|', lines[1].find('|', lines[1].find('|') + 1) + 1) + 1;
    EXPECT_EQ(lines[1].substr(from, lines[1].find('|', from) - from), c.lastAuthorization);
  }
  // The host's next URL of the first origin sends them again.
  engine.FollowRedirects = 1;
  engine.SetUser("joe");
  engine.SetPassword("secret");
  ASSERT_EQ(engine.Get(Url("/redir-other").c_str()), 151);
  NewRequests(2);
  // No SetUser or SetPassword lies between the two requests, so the redirect to the other server
  // may withhold the credentials but must not erase them.
  EXPECT_EQ(engine.Get(Url("/basic/").c_str()), 0) << Error();
  EXPECT_NE(NewRequests()[0].find(joe), std::string::npos);
  // A wrong password: Basic is not retried.
  engine.SetPassword("wrong");
  EXPECT_EQ(engine.Get(Url("/basic/").c_str()), 151);
  EXPECT_EQ(Error(), "HTTP protocol error. 401 Unauthorized.");
  EXPECT_EQ(NewRequests().size(), 1u);
}

TEST_F(HttpNginxRedirects, BasicValueIsMaskedInTheLog) {
  engine.SetLogLevel(3);
  engine.SetUser("joe");
  engine.SetPassword("secret");
  ASSERT_EQ(engine.Get(Url("/basic/").c_str()), 0) << Error();
  // No log line may hold the password or its encoded form, and at least one must show the masked
  // header. Without the second condition the test would also pass when nothing was logged at all.
  bool masked = false;
  for (const std::string& line : recorder.logs) {
    // The encoded value is searched without its trailing padding, so a line that cuts off the
    // padding is caught as well.
    EXPECT_EQ(line.find("am9lOnNlY3JldA"), std::string::npos) << line;
    EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    masked |= line.find("Authorization: Basic ******") != std::string::npos;
  }
  EXPECT_TRUE(masked);
}

// The cookie line nginx logged for the next request.
TEST_F(HttpNginxRedirects, SetCookieFieldsComeBackByTheRules) {
  // All eight fields reach the event, including those the cookie list then rejects; storage is
  // checked separately below.
  ASSERT_EQ(engine.Get(Url("/setcookies").c_str()), 0) << Error();
  NewRequests();
  // Every field raises SetCookie with the attributes as sent.
  ASSERT_EQ(recorder.cookies.size(), 8u);
  EXPECT_EQ(recorder.cookies[1], "pathed=2|||/app|0");
  // HttpOnly leaves no trace in the event; only Secure is reported, as the final 1.
  EXPECT_EQ(recorder.cookies[2], "sec=3||||1");
  EXPECT_EQ(recorder.cookies[4], "old=5|Thu, 01 Jan 1970 00:00:01 GMT|||0");
  // Max-Age does not appear in the event either: the expires field stays empty although the server
  // sent Max-Age=3600.
  EXPECT_EQ(recorder.cookies[5], "dom=6||127.0.0.1||0");
  // Expired and foreign ones are not kept.
  std::vector<std::string> kept;
  // Eight fields minus gone (Max-Age=0), old (a date in the past) and foreign (a domain that is
  // not the server's) leave five, in the order they arrived.
  for (int i = 0; i < engine.CookieCount(); ++i) {
    kept.push_back(std::string(engine.CookieText(i, CookieList::kCookieName)) + "@" +
                   engine.CookieText(i, CookieList::kCookieDomain) + engine.CookieText(i, CookieList::kCookiePath));
  }
  EXPECT_EQ(kept, (std::vector<std::string>{"host@127.0.0.1/", "pathed@127.0.0.1/app", "sec@127.0.0.1/",
                                             "dom@127.0.0.1/", "later@127.0.0.1/"}));
  // Index 3 is dom, which was sent with Max-Age=3600 and no Expires, so the date found here was
  // computed by the engine.
  EXPECT_NE(std::string(engine.CookieText(3, CookieList::kCookieExpiration)).find(" GMT"), std::string::npos);

  // Sends a request and returns the Cookie field, the text after the last bar. It takes the first
  // unread log line, so the log must be drained before each call; that is why /setcookies is
  // followed by NewRequests.
  auto cookieOf = [&](const std::string& url) {
    EXPECT_EQ(engine.Get(url.c_str()), 0) << Error();
    const std::string line = NewRequests()[0];
    return line.substr(line.rfind('|') + 1);
  };
  EXPECT_EQ(cookieOf(Url("/app")), "host=1; pathed=2; dom=6; later=8");
  EXPECT_EQ(cookieOf(Url("/app/deeper")), "host=1; pathed=2; dom=6; later=8");
  // The path matches only at a slash or at its end: /app covers /app and /app/deeper but not
  // /application, although that begins with the same letters.
  EXPECT_EQ(cookieOf(Url("/application")), "host=1; dom=6; later=8");
  // A server cookie set again with Max-Age=0 is removed.
  cookieOf(Url("/kill"));
  // The default path of both /setcookies and /kill is "/", so the second Set-Cookie names the same
  // cookie and removes it. pathed is missing only because "/" lies outside /app.
  EXPECT_EQ(cookieOf(Url("/")), "dom=6; later=8");

  // Secure cookies go over https only; the cookies of the https server kept
  // for the http one (DontClearCookiesOnUrlChange) lose it there.
  engine.CookieList::Clear();
  ASSERT_EQ(engine.Get(TlsUrl("/setcookies").c_str()), 0) << Error();
  NewRequests();
  EXPECT_EQ(cookieOf(TlsUrl("/app")), "host=1; pathed=2; sec=3; dom=6; later=8");
  engine.DontClearCookiesOnUrlChange = 1;
  // The http server listens on another port, yet the cookies go to it: they are matched by host,
  // path and Secure, not by port. Only sec is held back.
  EXPECT_EQ(cookieOf(Url("/app")), "host=1; pathed=2; dom=6; later=8");
  // Another server gets none of them: they are 127.0.0.1's own.
  EXPECT_EQ(cookieOf(Url("/app", "127.0.0.2")), "-");
}

TEST_F(HttpNginxRedirects, CookiesOfARedirectStayWithTheirServer) {
  engine.FollowRedirects = 1;
  // The last argument marks the cookie as the host's own. Its empty domain ties it to no server,
  // so it is expected on both sides of the redirect.
  engine.AddOrUpdateCookie("mine", "u", "", "", "", 0, 1);
  ASSERT_EQ(engine.Get(Url("/cookie-redirect").c_str()), 0) << Error();
  const std::vector<std::string> lines = NewRequests(2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].substr(0, lines[1].find('|')), "GET /show HTTP/1.1");
  // The host's cookie goes everywhere; the first server's one stays in the
  // list but is not sent to the second.
  EXPECT_EQ(lines[1].substr(lines[1].rfind('|') + 1), "mine=u");
  // The count is 2 because r was stored while the redirect was being followed; it is filtered out
  // when the second request is built, not dropped from the list.
  EXPECT_EQ(engine.CookieCount(), 2);
  EXPECT_STREQ(engine.CookieText(1, CookieList::kCookieName), "r");
}

// The platform path runs the redirect and the cookies through the same
// completion step.
TEST_F(HttpNginxRedirects, PlatformPathFollowsRedirectsWithItsCookies) {
  // The expectations are those of the tests above: a 303 turns the POST into a GET, and the later
  // request carries the same four cookies.
  engine.UsePlatformHTTPClient = 1;
  engine.FollowRedirects = 1;
  engine.PostData.Assign("body");
  engine.SetUrl(Url("/r303").c_str(), 0);
  ASSERT_EQ(engine.PerformAction(kHttpPost), 0) << Error();
  EXPECT_EQ(std::string(engine.TransferredData.CStr()), "hello\n");
  const std::vector<std::string> lines = NewRequests(2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, lines[0].find('|')), "POST /r303 HTTP/1.1");
  EXPECT_EQ(lines[1].substr(0, lines[1].find('|')), "GET /target HTTP/1.1");
  ASSERT_EQ(engine.Get(Url("/setcookies").c_str()), 0) << Error();
  NewRequests();
  ASSERT_EQ(engine.Get(Url("/app").c_str()), 0) << Error();
  const std::string line = NewRequests()[0];
  EXPECT_EQ(line.substr(line.rfind('|') + 1), "host=1; pathed=2; dom=6; later=8");
}

// ---- Without a peer -------------------------------------------------------------------

class HttpCookieTable : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine.Reset());
    engine.httpEvents = &recorder;
  }
  // Joins the items in the order of the CookieItem enum, which the expected strings of the tables
  // spell out as domain|expiration|name|path|secure|value|by user. Reordering that enum changes
  // every one of them.
  std::string Stored(int i) const {
    std::string out;
    for (int item = 0; item < CookieList::kItemsPerCookie; ++item) {
      if (item > 0) out += "|";
      out += engine.CookieText(i, static_cast<CookieList::CookieItem>(item));
    }
    return out;
  }
  HttpClientEngine engine;
  Recorder recorder;
};

TEST_F(HttpCookieTable, SetCookieValuesAreParsedAndStored) {
  // The event and the stored cookie are compared separately because they differ on purpose:
  // "Path=rel" is reported as rel but stored as "/", and a rejected cookie still raises its event.
  struct Case {
    const char* url;
    const char* field;
    const char* event;   // name=value|expires|domain|path|secure
    const char* stored;  // domain|expiration|name|path|secure|value|by user; "" when not stored
  };
  const Case cases[] = {
      {"http://www.example.com/", "a=1; Path=/; Secure", "a=1|||/|1", "www.example.com||a|/|1|1|0"},
      {"http://www.example.com/", "a=1; HttpOnly; Path=/x", "a=1|||/x|0", "www.example.com||a|/x|0|1|0"},
      {"http://www.example.com/", "a=1; Secure; HttpOnly", "a=1||||1", "www.example.com||a|/|1|1|0"},
      // Two blanks after a ';': the key starts with a blank.
      {"http://www.example.com/", "a=1; HttpOnly;  Path=/x", "a=1||||0", "www.example.com||a|/|0|1|0"},
      {"http://www.example.com/", "lonely", "lonely=||||0", "www.example.com||lonely|/|0||0"},
      {"http://www.example.com/", "q=\"a b\" ;path=/", "q=\"a b\" |||/|0", "www.example.com||q|/|0|\"a b\" |0"},
      // The default path is the request path's directory.
      {"http://www.example.com/docs/page?x=/y", "d=1", "d=1||||0", "www.example.com||d|/docs|0|1|0"},
      {"http://www.example.com/page", "d=1; Path=rel", "d=1|||rel|0", "www.example.com||d|/|0|1|0"},
      // Domain: the server or a parent of it, stored with a dot.
      {"http://www.example.com/", "e=1; Domain=.Example.COM", "e=1||.Example.COM||0",
       ".example.com||e|/|0|1|0"},
      {"http://www.example.com/", "e=1; Domain=www.example.com", "e=1||www.example.com||0",
       ".www.example.com||e|/|0|1|0"},
      {"http://www.example.com/", "f=1; Domain=other.com", "f=1||other.com||0", ""},
      {"http://www.example.com/", "f=1; Domain=ww.example.com", "f=1||ww.example.com||0", ""},
      {"http://10.0.0.1/", "g=1; Domain=0.0.1", "g=1||0.0.1||0", ""},
      {"http://10.0.0.1/", "g=1; Domain=10.0.0.1", "g=1||10.0.0.1||0", "10.0.0.1||g|/|0|1|0"},
      // Expiry: Max-Age wins; a date in the past or a Max-Age of 0 stores nothing.
      {"http://www.example.com/", "h=1; Expires=Wed, 09 Jun 2100 10:18:14 GMT",
       "h=1|Wed, 09 Jun 2100 10:18:14 GMT|||0", "www.example.com|Wed, 09 Jun 2100 10:18:14 GMT|h|/|0|1|0"},
      {"http://www.example.com/", "h=1; Expires=Wed, 09 Jun 2001 10:18:14 GMT",
       "h=1|Wed, 09 Jun 2001 10:18:14 GMT|||0", ""},
      {"http://www.example.com/", "h=1; expires=Sunday, 06-Nov-94 08:49:37 GMT",
       "h=1|Sunday, 06-Nov-94 08:49:37 GMT|||0", ""},
      {"http://www.example.com/", "h=1; Expires=soon", "h=1|soon|||0", "www.example.com||h|/|0|1|0"},
      {"http://www.example.com/", "h=1; Max-Age=0; Expires=Wed, 09 Jun 2100 10:18:14 GMT",
       "h=1|Wed, 09 Jun 2100 10:18:14 GMT|||0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // Both the cookie list and the recorder are emptied, so the counts of one below belong to this
    // field alone.
    engine.CookieList::Clear();
    recorder.cookies.clear();
    engine.SetUrl(c.url, 0);
    // The return value is 0 for refused and expired cookies too; a cookie that is not kept is no
    // error.
    EXPECT_EQ(engine.ParseSetCookie(c.field), 0);
    ASSERT_EQ(recorder.cookies.size(), 1u);
    EXPECT_EQ(recorder.cookies[0], c.event);
    if (*c.stored == 0) {
      EXPECT_EQ(engine.CookieCount(), 0);
    } else {
      ASSERT_EQ(engine.CookieCount(), 1);
      EXPECT_EQ(Stored(0), c.stored);
    }
  }
  // The same cookie set again: one entry with the new value; another path: two.
  engine.CookieList::Clear();
  // A cookie is identified by name, domain and path together: the second a with Path=/ replaces
  // the first in place at index 0, while Path=/x makes a new entry.
  engine.SetUrl("http://www.example.com/", 0);
  engine.ParseSetCookie("a=1; Path=/");
  engine.ParseSetCookie("a=2; Path=/");
  engine.ParseSetCookie("a=3; Path=/x");
  ASSERT_EQ(engine.CookieCount(), 2);
  EXPECT_STREQ(engine.CookieText(0, CookieList::kCookieValue), "2");
  // Max-Age becomes an expiration date.
  engine.ParseSetCookie("m=1; Max-Age=60");
  EXPECT_NE(std::string(engine.CookieText(2, CookieList::kCookieExpiration)).find(" GMT"), std::string::npos);
  // A later Max-Age=0 removes it.
  engine.ParseSetCookie("m=; Max-Age=0");
  // The removal works although the value is now empty, because the value is not part of what
  // identifies a cookie. The count falls back from 3 to 2.
  EXPECT_EQ(engine.CookieCount(), 2);
}

TEST_F(HttpCookieTable, RequestsCarryTheCookiesThatMatch) {
  struct Cookie {
    const char* name;
    const char* domain;
    const char* path;
    int secure;
    const char* expiration;
    int byUser;
  };
  // The leading dot marks a cookie for a domain and its subdomains; without it the cookie belongs
  // to that one server. old is missing from every expected list because its date has passed.
  const Cookie cookies[] = {
      {"host", "www.example.com", "/", 0, "", 0},
      {"dom", ".example.com", "/", 0, "", 0},
      {"docs", "www.example.com", "/docs", 0, "", 0},
      {"sec", "www.example.com", "/", 1, "", 0},
      {"old", "www.example.com", "/", 0, "Thu, 01 Jan 1970 00:00:01 GMT", 0},
      {"user", "", "", 0, "", 1},
  };
  struct Case {
    const char* url;
    const char* sent;  // the names, comma-separated
  };
  const Case cases[] = {
      {"http://www.example.com/", "host,dom,user"},
      {"https://www.example.com/docs/a", "host,dom,docs,sec,user"},
      {"http://WWW.Example.com/docs", "host,dom,docs,user"},
      {"http://www.example.com/docsx", "host,dom,user"},
      {"http://www.example.com/doc", "host,dom,user"},
      {"http://a.www.example.com/docs", "dom,user"},
      {"http://example.com/", "dom,user"},
      {"http://badexample.com/", "user"},
      {"http://example.org/", "user"},
  };
  // The loop moves from server to server with one filled table, so the cookies have to survive
  // each SetUrl.
  engine.DontClearCookiesOnUrlChange = 1;
  for (const Cookie& c : cookies) {
    engine.AddOrUpdateCookie(c.name, "v", c.expiration, c.domain, c.path, c.secure, c.byUser);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    engine.SetUrl(c.url, 0);
    std::string sent;
    // The names are joined in table order, so the expected strings check the order of the cookies
    // as well as the choice.
    for (int i = 0; i < engine.CookieCount(); ++i) {
      if (!engine.CookieApplies(i, static_cast<int64_t>(time(nullptr)))) continue;
      if (!sent.empty()) sent += ",";
      sent += engine.CookieText(i, CookieList::kCookieName);
    }
    EXPECT_EQ(sent, c.sent);
  }
}

// A response with 4,000 Set-Cookie fields is read in well under a second
// (each field looks its cookie up once, every item read without a walk from
// the first), and a server keeps at most kMaxServerCookiesPerDomain cookies
// under its name: the newest ones, the host's cookies untouched.
TEST_F(HttpCookieTable, ThousandsOfSetCookieFieldsCostLinearTimeAndAreBounded) {
  PeerFolder folder;
  // The script reads the request up to the blank line, then sends 4,000 distinct cookies and a
  // two-byte body whose Content-Length tells the engine where the response ends.
  ScriptedPeer peer(folder, R"PY(
head = b""
while not head.endswith(b"\r\n\r\n"):
    head += c.recv(1)
fields = b"".join(b"Set-Cookie: c%d=v%d; Path=/\r\n" % (i, i) for i in range(4000))
c.sendall(b"HTTP/1.1 200 OK\r\n" + fields + b"Content-Length: 2\r\nConnection: close\r\n\r\nok")
time.sleep(0.3)
)PY");
  REQUIRE_PEER(peer);
  engine.SetTimeout(10, true);
  // Added before the request so that it sits at index 0, where the check below can see that
  // trimming the server's cookies neither removed nor moved it.
  engine.AddOrUpdateCookie("mine", "1", "", "", "", 0, 1);
  // The measured time covers the whole exchange, connection and transfer included, not only the
  // parsing.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(engine.Get(("http://127.0.0.1:" + std::to_string(peer.port()) + "/").c_str()), 0)
      << engine.lastErrorText.CStr();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 1.0);
  constexpr int kKept = CookieList::kMaxServerCookiesPerDomain;
  ASSERT_EQ(engine.CookieCount(), 1 + kKept);
  EXPECT_EQ(Stored(0), "||mine||0|1|1");
  // When the limit is passed the oldest go first, so the list holds c(4000 - kKept) up to c3999.
  // With a limit of 50, for example, index 1 would hold c3950 and index 50 would hold c3999.
  EXPECT_EQ(Stored(1), "127.0.0.1||c" + std::to_string(4000 - kKept) + "|/|0|v" + std::to_string(4000 - kKept) + "|0");
  EXPECT_STREQ(engine.CookieText(kKept, CookieList::kCookieName), "c3999");
}

// The host's own cookies are not bounded; one more after 40,000 costs one
// walk of the table (it was a walk per cookie read, 32 s).
TEST_F(HttpCookieTable, AddCookieAfterFortyThousandCostsOneWalk) {
  // Builds the table through SetCount and names only every thousandth entry, n0 to n39000, so
  // preparing it stays cheap and outside the timed part.
  ASSERT_EQ(engine.SetCount(40000), 0);
  for (int i = 0; i < 40000; i += 1000) ASSERT_EQ(engine.SetName(i, ("n" + std::to_string(i)).c_str()), 0);
  const auto start = std::chrono::steady_clock::now();
  // "late" matches nothing, so the search has to pass every entry before the cookie is appended at
  // index 40000.
  ASSERT_EQ(engine.AddOrUpdateCookie("late", "1", "", "", "", 0, 1), 0);
  // This one finds the entry named above near the end of the table and updates it in place, so the
  // count grows by one in total, to 40001.
  ASSERT_EQ(engine.AddOrUpdateCookie("n39000", "2", "", "", "", 0, 1), 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 0.5);
  ASSERT_EQ(engine.CookieCount(), 40001);
  EXPECT_STREQ(engine.CookieText(40000, CookieList::kCookieName), "late");
  EXPECT_STREQ(engine.CookieText(39000, CookieList::kCookieValue), "2");
}

// The proxy environment variables as curl reads them.
TEST(HttpSystemProxy, EnvironmentVariablesChooseTheProxy) {
  const char* const names[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                               "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
  // The values are copied into strings because the pointers from getenv need not stay valid once
  // the variables are changed below. A variable that is set but empty is saved too.
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* n : names) {
    if (const char* v = std::getenv(n); v != nullptr) saved.emplace_back(n, v);
  }
  struct Case {
    const char* url;
    std::vector<std::pair<const char*, const char*>> env;
    const char* server;  // "" when no proxy applies
    int port;
    int ssl;
    const char* user;
  };
  // The rows also fix these rules: a proxy given without a port gets 1080, a socks5 proxy is not
  // used, the brackets of an IPv6 address are removed, and %40 in the user name becomes "@". A
  // no_proxy entry covers the name itself and its subdomains, with or without a leading dot, but
  // not badexample.com; "*" turns the proxy off for every host.
  const Case cases[] = {
      {"http://www.example.com/", {{"http_proxy", "http://proxy.test:3128"}}, "proxy.test", 3128, 0, ""},
      // HTTP_PROXY in capitals is not read (a "Proxy:" request header sets it in CGI programs).
      {"http://www.example.com/", {{"HTTP_PROXY", "http://proxy.test:3128"}}, "", 0, 0, ""},
      {"https://www.example.com/", {{"HTTPS_PROXY", "proxy.test:8080/"}}, "proxy.test", 8080, 3, ""},
      {"https://www.example.com/", {{"http_proxy", "http://proxy.test:3128"}}, "", 0, 0, ""},
      {"https://www.example.com/", {{"ALL_PROXY", "http://a%40b:p%3Aw@[::1]:81"}}, "::1", 81, 3, "a@b"},
      {"http://www.example.com/", {{"all_proxy", "proxy.test"}}, "proxy.test", 1080, 0, ""},
      {"http://www.example.com/", {{"all_proxy", "socks5://proxy.test:1080"}}, "", 0, 0, ""},
      {"http://www.example.com/", {{"http_proxy", "proxy.test:1"}, {"no_proxy", "localhost, .example.com"}}, "", 0, 0, ""},
      {"http://example.com/", {{"http_proxy", "proxy.test:1"}, {"NO_PROXY", "example.com"}}, "", 0, 0, ""},
      {"http://badexample.com/", {{"http_proxy", "proxy.test:1"}, {"no_proxy", "example.com"}}, "proxy.test", 1, 0, ""},
      {"http://10.1.2.3/", {{"http_proxy", "proxy.test:1"}, {"no_proxy", "*"}}, "", 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // All eight names are cleared before each row, so neither the caller's environment nor the
    // previous row can choose the proxy.
    for (const char* n : names) unsetenv(n);
    for (const auto& [name, value] : c.env) setenv(name, value, 1);
    // A new engine for each row, so a proxy found for one URL cannot remain for the next.
    HttpClientEngine engine;
    ASSERT_TRUE(engine.Reset());
    engine.SetUrl(c.url, 0);
    // Starts from 0 so that a row without a proxy can show that the port was left alone, and so
    // that the 1080 in the all_proxy row must come from ApplySystemProxy.
    engine.ProxyPort = 0;
    // Finding no proxy is also a success; the empty ProxyServer is what says that none applies.
    EXPECT_EQ(engine.ApplySystemProxy(), 0);
    EXPECT_STREQ(engine.ProxyServer.CStr(), c.server);
    EXPECT_EQ(engine.ProxyPort, c.port);
    EXPECT_EQ(engine.ProxySSL, c.ssl);
    EXPECT_STREQ(engine.ProxyUser.CStr(), c.user);
  }
  // Cleared once more before restoring, because a variable set by the last row but absent at the
  // start is not in saved and would otherwise leak into later tests.
  for (const char* n : names) unsetenv(n);
  for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace
}  // namespace velquor
