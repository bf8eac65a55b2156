// Authentication of the HTTP engine against real peers on 127.0.0.1:
// apache2 with mod_auth_digest (Digest) and mod_auth_gssapi (Negotiate with
// Kerberos, tickets from MIT's KDC of the Kerberos tests' fixture), squid
// asking for proxy Basic (basic_ncsa_auth), Digest (digest_file_auth) and
// NTLM (ntlm_fake_auth), and scripted peers (python3) that check the NTLMv2
// answer with the password, send challenges of the wrong scheme and keep
// challenging a Negotiate client. Every peer runs from a scratch folder and
// stops with its test; one that cannot start skips its case.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "http/engine/http_client_engine.h"
#include "kerberos/kdc_peer.h"
#include "net/client/scripted_peer.h"
#include "net/net_test_util.h"

namespace velquor {
namespace {

using peer_test::PeerFolder;
using peer_test::PeerProcess;
using peer_test::ScriptedPeer;

// Keeps a copy of each text the engine passes to Log, in the order of the calls; the number and
// the last text of the call are dropped. The tests search the lines for passwords that should have
// been masked. The list grows until a test clears it, as the proxy cases do before each run.
struct LogRecorder : HttpEventInterface {
  void Log(int32_t, const char* text, const char*) override { lines.push_back(text); }
  std::vector<std::string> lines;
};

// Runs a shell command and returns its standard output without the trailing newlines, so "abc\n"
// comes back as "abc". The exit status is dropped and standard error is not captured: a command
// that could not run gives an empty text, which StartSquid tests for.
std::string Command(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[512];
  size_t n;
  while (pipe != nullptr && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  if (pipe != nullptr) pclose(pipe);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The lines of a log file past the first `seen`, waiting up to 2 s for
// `expected` of them.
std::vector<std::string> LinesAfter(const std::string& path, size_t& seen, size_t expected) {
  // The file is read again from its top on each pass, because the peer appends to it while the
  // test waits; a file that does not exist yet counts as having no lines. 100 passes with 20 ms
  // between them make up the 2 s.
  std::vector<std::string> lines;
  for (int i = 0; i < 100; ++i) {
    lines.clear();
    std::ifstream in(path);
    std::string line;
    for (size_t n = 0; std::getline(in, line); ++n) {
      if (n >= seen) lines.push_back(line);
    }
    // The expected count is a minimum: further lines already in the file are returned as well, so
    // a test that compares the whole list also notices surplus requests. With 0 the first pass
    // ends the loop without any wait.
    if (lines.size() >= expected) break;
    usleep(20000);
  }
  // Moves past the returned lines even when fewer than expected arrived. With seen at 2 and a file
  // of 4 lines, the third and fourth are returned and seen becomes 4, so the next call begins with
  // the fifth.
  seen += lines.size();
  return lines;
}

// Fixture for the peers that are real servers. Their configuration, password files and logs lie in
// one scratch folder, and a test calls StartApache or StartSquid itself, so only the servers it
// needs run. folder_ is declared before the two processes and is therefore destroyed after them.
class HttpAuthPeers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine.Reset());
    engine.httpEvents = &recorder;
    engine.SetTimeout(10, true);
    d_ = folder_.Path();
    // A skip in SetUp also keeps the test body from running, so the tests can rely on d_ naming a
    // folder.
    if (d_.empty()) GTEST_SKIP() << "no scratch folder";
    // The peers drop to their own users, which must read the folder.
    chmod(d_.c_str(), 0755);
  }
  // apache2 serving /digest/ (Digest, joe:secret) and /gss/ (Negotiate with
  // the keytab, when one is given) from the folder; false when it cannot.
  bool StartApache(const std::string& keytab = "", const std::string& krb5Conf = "") {
    // A missing binary or Digest module ends here, before anything is written; the callers turn
    // the false into a skip.
    if (access("/usr/sbin/apache2", X_OK) != 0 || access("/usr/lib/apache2/modules/mod_auth_digest.so", R_OK) != 0) {
      return false;
    }
    apachePort_ = net_test::ClosedLoopbackPort();
    mkdir((d_ + "/htdocs").c_str(), 0755);
    mkdir((d_ + "/htdocs/digest").c_str(), 0755);
    mkdir((d_ + "/htdocs/gss").c_str(), 0755);
    std::ofstream(d_ + "/htdocs/digest/index.html") << "digest inside\n";
    std::ofstream(d_ + "/htdocs/gss/index.html") << "gss inside\n";
    std::ofstream(d_ + "/htdocs/index.html") << "origin\n";
    // A line of this file is user, realm and the MD5 of "user:realm:password". The realm "vq" has
    // to equal the AuthName in the configuration, since it is part of the hash. printf writes no
    // newline, which would otherwise be hashed too, and cut drops the file name that md5sum prints
    // after the sum.
    std::ofstream(d_ + "/digest.pw") << "joe:vq:" << Command("printf %s joe:vq:secret | md5sum | cut -d' ' -f1") << "\n";
    const std::string m = "/usr/lib/apache2/modules/";
    std::ofstream conf(d_ + "/httpd.conf");
    // The log format is what the tests compare: request line, the request's Content-Length, final
    // status and user, with "-" for a missing value. A GET answered with a challenge gives "GET
    // /digest/index.html HTTP/1.1|-|401|-". A change to the format has to be made in the expected
    // texts as well.
    conf << "ServerRoot " << d_ << "\nServerName 127.0.0.1\nListen 127.0.0.1:" << apachePort_ << "\nPidFile " << d_
         << "/httpd.pid\nDefaultRuntimeDir " << d_ << "\nErrorLog " << d_ << "/error.log\nLogLevel warn\n"
         << "LoadModule mpm_prefork_module " << m << "mod_mpm_prefork.so\n"
         << "LoadModule authn_core_module " << m << "mod_authn_core.so\n"
         << "LoadModule authn_file_module " << m << "mod_authn_file.so\n"
         << "LoadModule authz_core_module " << m << "mod_authz_core.so\n"
         << "LoadModule authz_user_module " << m << "mod_authz_user.so\n"
         << "LoadModule auth_digest_module " << m << "mod_auth_digest.so\n"
         << "User nobody\nGroup nogroup\nKeepAliveTimeout 5\n"
         << "LogFormat \"%r|%{Content-Length}i|%>s|%u\" raw\nCustomLog " << d_ << "/access.log raw\n"
         << "DocumentRoot " << d_ << "/htdocs\n"
         << "<Location /digest>\n AuthType Digest\n AuthName \"vq\"\n AuthDigestProvider file\n AuthUserFile " << d_
         << "/digest.pw\n Require valid-user\n</Location>\n";
    // Only a given keytab adds the Negotiate location, so the Digest and proxy tests run without
    // mod_auth_gssapi. GssapiAllowedMech leaves Kerberos as the one mechanism taken there.
    if (!keytab.empty()) {
      if (access((m + "mod_auth_gssapi.so").c_str(), R_OK) != 0) return false;
      conf << "LoadModule auth_gssapi_module " << m << "mod_auth_gssapi.so\n"
           << "<Location /gss>\n AuthType GSSAPI\n AuthName \"gss\"\n GssapiCredStore keytab:" << keytab
           << "\n GssapiAllowedMech krb5\n Require valid-user\n</Location>\n";
    }
    // The stream may still hold the end of the configuration in its buffer; closing it writes that
    // out before apache reads the file.
    conf.close();
    // Makes all that was written above, the keytab included, readable after apache has changed to
    // its own user. The capital X adds search permission to folders without making plain files
    // executable.
    Command("chmod -R a+rX " + d_);
    // env sets the variables for apache alone, so the Kerberos client in the test process keeps
    // its own environment. KRB5RCACHETYPE=none turns off the replay cache of the Kerberos library.
    std::vector<std::string> argv = {"/usr/bin/env", "KRB5RCACHETYPE=none"};
    if (!krb5Conf.empty()) argv.push_back("KRB5_CONFIG=" + krb5Conf);
    // With -X apache stays in the foreground as a single process, so the process that apache_
    // started is the server itself and not a parent that exits.
    for (const char* a : {"/usr/sbin/apache2", "-X", "-f"}) argv.push_back(a);
    argv.push_back(d_ + "/httpd.conf");
    return apache_.Start(argv, d_ + "/apache.out") && apache_.WaitUntilAccepts({apachePort_});
  }
  // squid asking for proxy authentication: Basic (joe:secret, bob:pw),
  // Digest (joe:secret) and NTLM (any user), in that order of challenges.
  bool StartSquid() {
    if (access("/usr/sbin/squid", X_OK) != 0 || access("/usr/lib/squid/ntlm_fake_auth", X_OK) != 0) return false;
    squidPort_ = net_test::ClosedLoopbackPort();
    const std::string s = d_ + "/squid";
    // The mode given to mkdir is reduced by the umask, so chmod sets it once more; squid writes
    // its pid file and logs here under its own user. mkdir fails on an existing folder, which
    // limits StartSquid to one successful call in a test.
    if (mkdir(s.c_str(), 0777) != 0 || chmod(s.c_str(), 0777) != 0) return false;
    // The hashes are salted and made at run time by openssl; an empty one means that openssl gave
    // nothing, and squid is then not started. The Digest helper needs the password itself, so its
    // file holds "joe:secret" in plain form.
    const std::string joe = Command("openssl passwd -apr1 secret");
    const std::string bob = Command("openssl passwd -apr1 pw");
    if (joe.empty() || bob.empty()) return false;
    std::ofstream(d_ + "/basic.pw") << "joe:" << joe << "\nbob:" << bob << "\n";
    std::ofstream(d_ + "/digest-proxy.pw") << "joe:secret\n";
    chmod((d_ + "/basic.pw").c_str(), 0644);
    chmod((d_ + "/digest-proxy.pw").c_str(), 0644);
    std::ofstream(d_ + "/squid.conf")
        << "visible_hostname localhost\nhttp_port 127.0.0.1:" << squidPort_ << "\npid_filename " << s << "/squid.pid\n"
        << "cache_log " << s << "/cache.log\nlogformat vq %rm %ru %un %>Hs\naccess_log " << s << "/access.log vq\n"
        << "coredump_dir " << s << "\ncache deny all\ncache_mem 8 MB\nshutdown_lifetime 0 seconds\n"
        << "netdb_filename none\nvia off\nforwarded_for delete\n"
        << "auth_param basic program /usr/lib/squid/basic_ncsa_auth " << d_ << "/basic.pw\n"
        << "auth_param basic children 1\nauth_param basic realm vqproxy\n"
        << "auth_param digest program /usr/lib/squid/digest_file_auth " << d_ << "/digest-proxy.pw\n"
        << "auth_param digest children 1\nauth_param digest realm vqproxy\n"
        << "auth_param ntlm program /usr/lib/squid/ntlm_fake_auth\nauth_param ntlm children 1\n"
        << "acl to_local dst 127.0.0.1\nacl authed proxy_auth REQUIRED\n"
        << "http_access allow localhost to_local authed\nhttp_access deny all\n";
    // -N keeps squid in the foreground, so squid_ holds the server process itself.
    if (!squid_.Start({"/usr/sbin/squid", "-N", "-f", d_ + "/squid.conf"}, d_ + "/squid.out") ||
        !squid_.WaitUntilAccepts({squidPort_})) {
      return false;
    }
    // Taking this line now moves squidSeen_ past it, so the first case of a test does not find it
    // among its own requests.
    LinesAfter(d_ + "/squid/access.log", squidSeen_, 1);  // the probe of the port
    return true;
  }
  std::string ApacheUrl(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(apachePort_) + path;
  }
  // Returns the requests logged since the previous call. Each call uses up its lines, so a test
  // has to ask after each step; lines left unread would show up in the next comparison.
  std::vector<std::string> ApacheRequests(size_t expected) {
    return LinesAfter(d_ + "/access.log", apacheSeen_, expected);
  }
  // The requests squid logged, without the probes of its port.
  std::vector<std::string> SquidRequests(size_t expected) {
    std::vector<std::string> lines;
    for (const std::string& line : LinesAfter(d_ + "/squid/access.log", squidSeen_, expected)) {
      // A connection that brought no request is logged with "-" as the method and a URL that
      // begins with "error:", which gives this prefix.
      if (line.rfind("- error:", 0) != 0) lines.push_back(line);
    }
    return lines;
  }
  std::string Error() const { return engine.lastErrorText.CStr(); }

  HttpClientEngine engine;
  LogRecorder recorder;
  PeerFolder folder_;
  std::string d_;
  PeerProcess apache_;
  PeerProcess squid_;
  int apachePort_ = 0;
  int squidPort_ = 0;
  // Number of lines of each access log that were already handed out. LinesAfter advances them, and
  // they start at 0 because each test gets a fixture of its own.
  size_t apacheSeen_ = 0;
  size_t squidSeen_ = 0;
};

// Takes one engine through a GET, a POST and a wrong password, and checks each step from both
// ends: by the engine's result and by what apache logged.
TEST_F(HttpAuthPeers, DigestAgainstApache) {
  if (!StartApache()) {
    GTEST_SKIP() << "apache2 did not start: " << apache_.Why() << "; error.log: " << folder_.Read("error.log");
  }
  engine.SetAuthScheme(kAuthDigest);
  engine.SetUser("joe");
  engine.SetPassword("secret");
  // The first request goes without Authorization; the 401 challenge is
  // answered once.
  ASSERT_EQ(engine.Get(ApacheUrl("/digest/index.html").c_str()), 0) << Error();
  EXPECT_EQ(std::string(engine.TransferredData.CStr()), "digest inside\n");
  // Two lines for one Get: the bare request with 401 and no user, then the answered one with 200
  // and joe. Since the list is compared as a whole, an Authorization sent too early would fail
  // here too.
  EXPECT_EQ(ApacheRequests(2), (std::vector<std::string>{"GET /digest/index.html HTTP/1.1|-|401|-",
                                                         "GET /digest/index.html HTTP/1.1|-|200|joe"}));
  EXPECT_EQ(engine.AuthRetries, 1);
  // A POST: the body waits for the challenge, then goes with the answer.
  engine.PostData.Assign("body");
  EXPECT_EQ(engine.Post(ApacheUrl("/digest/index.html").c_str()), 0) << Error();
  // The second field is the Content-Length of the request: 0 while the engine waits for the
  // challenge, then 4 for the four bytes of "body".
  EXPECT_EQ(ApacheRequests(2), (std::vector<std::string>{"POST /digest/index.html HTTP/1.1|0|401|-",
                                                         "POST /digest/index.html HTTP/1.1|4|200|joe"}));
  engine.PostData.Clear();
  // A wrong password: one retry, then 151.
  engine.SetPassword("wrong");
  EXPECT_EQ(engine.Get(ApacheUrl("/digest/index.html").c_str()), 151);
  EXPECT_EQ(Error(), "HTTP protocol error. 401 Unauthorized.");
  // The bare request and one answer with the wrong password; the second 401 is final.
  EXPECT_EQ(ApacheRequests(2).size(), 2u);
  EXPECT_EQ(engine.AuthRetries, 0);
}

// The order of the setup matters: the KDC has to run before the principal and the service can be
// added, adding the service writes the keytab, and apache is started with that keytab and a copy
// of the KDC's krb5.conf.
TEST_F(HttpAuthPeers, NegotiateAgainstApacheWithTheKdcsTicket) {
  krb5_peers::KdcPeer kdc;
  std::string why;
  if (!kdc.Start(krb5_peers::KdcPeer::kMit, "MIT.TEST", &why)) GTEST_SKIP() << why;
  const std::string keytab = d_ + "/http.keytab";
  ASSERT_TRUE(kdc.AddPrincipal("alice", "alice-secret", true));
  // The service is named after the host in ApacheUrl, because a Negotiate client asks for a ticket
  // for HTTP at the host of the URL.
  ASSERT_TRUE(kdc.AddService("HTTP/127.0.0.1", keytab));
  // The copy lies in the scratch folder, where the chmod in StartApache makes it readable for
  // apache's user.
  Command("cp " + kdc.Krb5Conf() + " " + d_ + "/krb5.conf");
  if (!StartApache(keytab, d_ + "/krb5.conf")) {
    GTEST_SKIP() << "apache2 with mod_auth_gssapi did not start: " << folder_.Read("error.log");
  }
  engine.SetLogLevel(2);
  engine.SetAuthScheme(kAuthNegotiate);
  EXPECT_EQ(engine.KeepAlive, 1);
  engine.UseInternalKerberos = 1;
  // The port goes with the address, as the KDC listens on the port its fixture reports and not on
  // one the engine could assume.
  engine.KerberosKDC.Assign(("127.0.0.1:" + std::to_string(kdc.port())).c_str());
  engine.SetUser("alice@MIT.TEST");
  engine.SetPassword("alice-secret");
  // The token of the Kerberos client goes with the first request.
  ASSERT_EQ(engine.Get(ApacheUrl("/gss/index.html").c_str()), 0) << Error() << folder_.Read("error.log");
  EXPECT_EQ(std::string(engine.TransferredData.CStr()), "gss inside\n");
  // A single line with 200 shows that no 401 came first. The user is the full principal, realm
  // included.
  EXPECT_EQ(ApacheRequests(1), (std::vector<std::string>{"GET /gss/index.html HTTP/1.1|-|200|alice@MIT.TEST"}));
  EXPECT_EQ(engine.NegotiateKerberos, 1);
  // The password may not appear in any logged line, and an Authorization line may show the scheme
  // but not the token.
  for (const std::string& line : recorder.lines) {
    EXPECT_EQ(line.find("alice-secret"), std::string::npos) << line;
    if (line.rfind("Authorization: ", 0) == 0) {
      EXPECT_EQ(line, "Authorization: Negotiate ******");
    }
  }
  // A wrong password fails in the Kerberos exchange with the client's text.
  engine.SetPassword("wrong");
  const int code = engine.Get(ApacheUrl("/gss/index.html").c_str());
  EXPECT_NE(code, 0);
  // 151 is the code for a 401 from the server, as in the Digest test. The failure here comes from
  // the Kerberos exchange, so another code is wanted; which one is left open.
  EXPECT_NE(code, 151);
  EXPECT_FALSE(Error().empty());
}

// With KerberosKDC empty the client asks the KDC of its krb5.conf, here
// none: never the web server, whose port 88 hears nothing.
TEST_F(HttpAuthPeers, NegotiateNeverTakesTheWebServerForTheKdc) {
  // This socket stands where a KDC on the web server's host would listen, so a Kerberos request
  // sent there would wait in it. Binding port 88 usually needs privileges; without them listening
  // is false and only the failure of SetUrl is checked.
  const int udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(88);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool listening = bind(udp, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  const char* saved = std::getenv("KRB5_CONFIG");
  // Copied, because the pointer from getenv may no longer be valid once setenv has changed the
  // variable.
  const std::string savedText = saved != nullptr ? saved : "";
  // none.conf is not written by the test, so the client finds no KDC through its configuration.
  setenv("KRB5_CONFIG", (d_ + "/none.conf").c_str(), 1);
  engine.SetTimeout(2, false);
  engine.SetAuthScheme(kAuthNegotiate);
  engine.UseInternalKerberos = 1;
  engine.SetUser("alice@MIT.TEST");
  engine.SetPassword("alice-secret");
  // The failure is expected from SetUrl itself; no request method is called.
  EXPECT_NE(engine.SetUrl("http://127.0.0.1/gss/", 0), 0);
  // The environment belongs to the whole process, so it is put back for the tests that follow. A
  // variable that was not set is removed again rather than left empty.
  if (saved != nullptr) {
    setenv("KRB5_CONFIG", savedText.c_str(), 1);
  } else {
    unsetenv("KRB5_CONFIG");
  }
  if (listening) {
    char buffer[64];
    // With MSG_DONTWAIT an empty queue gives -1 and EAGAIN at once. The errno check keeps another
    // failure of recv from passing as silence.
    EXPECT_EQ(recv(udp, buffer, sizeof buffer, MSG_DONTWAIT), -1);
    EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
  }
  close(udp);
}

// One run through squid: the scheme and credentials given to the engine, the code Get should
// return and the log lines squid should have written for it.
struct ProxyCase {
  const char* name;
  uint8_t scheme;
  const char* user;
  const char* password;
  int result;
  std::vector<std::string> logged;  // user and status as squid logged them
};

TEST_F(HttpAuthPeers, ProxyAuthenticationAgainstSquid) {
  if (!StartApache()) {
    GTEST_SKIP() << "apache2 did not start: " << apache_.Why() << "; error.log: " << folder_.Read("error.log");
  }
  if (!StartSquid()) GTEST_SKIP() << "squid did not start: " << squid_.Why();
  // Digest and NTLM each need two requests, the first of them logged without a user. For NTLM that
  // first request carries type 1 and the 407 brings type 2. A refused answer to a challenge ends
  // in 157, while the refused Basic, which used no challenge, ends in 151.
  const ProxyCase cases[] = {
      {"Basic", kAuthBasic, "joe", "secret", 0, {"joe 200"}},
      // Basic goes with the first request and is not retried.
      {"BasicWrong", kAuthBasic, "joe", "wrong", 151, {"joe 407"}},
      {"Digest", kAuthDigest, "joe", "secret", 0, {"- 407", "joe 200"}},
      {"DigestWrong", kAuthDigest, "joe", "wrong", 157, {"- 407", "joe 407"}},
      {"Ntlm", kAuthNtlm, "VQ\\joe", "any", 0, {"- 407", "VQ\\joe 200"}},
  };
  const std::string url = ApacheUrl("/index.html");
  for (const ProxyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The reset gives each case an engine without the previous case's proxy, scheme and
    // credentials, so the recorder, the timeout and the log level are set again after it.
    ASSERT_TRUE(engine.Reset());
    engine.httpEvents = &recorder;
    engine.SetTimeout(10, true);
    engine.SetLogLevel(2);
    recorder.lines.clear();
    engine.SetProxyServer("127.0.0.1");
    engine.ProxyPort = squidPort_;
    engine.SetProxyAuthScheme(c.scheme);
    engine.SetProxyUser(c.user);
    engine.SetProxyPassword(c.password);
    EXPECT_EQ(engine.Get(url.c_str()), c.result) << Error() << folder_.Read("squid/cache.log");
    if (c.result == 157) {
      EXPECT_EQ(Error(), "Proxy error: HTTP protocol error. 407 Proxy Authentication Required.");
    } else if (c.result == 0) {
      EXPECT_EQ(std::string(engine.TransferredData.CStr()), "origin\n");
    }
    std::vector<std::string> logged;
    for (const std::string& line : SquidRequests(c.logged.size())) {
      logged.push_back(line.substr(line.find(' ', line.find(' ') + 1) + 1));
      EXPECT_EQ(line.rfind("GET " + url + " ", 0), 0u) << line;
    }
    EXPECT_EQ(logged, c.logged);
    bool announced = false;
    for (const std::string& line : recorder.lines) {
      EXPECT_EQ(line.find(c.password), std::string::npos) << line;
      announced |= line.find("Password:'******'") != std::string::npos;
    }
    // The masked form of the password has to be in the log for each scheme except Basic, for which
    // it is not required.
    EXPECT_TRUE(announced || c.scheme == kAuthBasic);
  }
  // The proxy and its Basic credentials from http_proxy, bypassed through
  // no_proxy.
  const char* const names[] = {"http_proxy", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"};
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* n : names) {
    if (const char* v = std::getenv(n); v != nullptr) saved.emplace_back(n, v);
    unsetenv(n);
  }
  // bob is used because the cases above log only joe, so his name shows that the credentials came
  // from the variable.
  setenv("http_proxy", ("http://bob:pw@127.0.0.1:" + std::to_string(squidPort_)).c_str(), 1);
  ASSERT_TRUE(engine.Reset());
  engine.SetTimeout(10, true);
  engine.SetProxyAutoDetect(1);
  EXPECT_EQ(engine.Get(url.c_str()), 0) << Error();
  // "GET " has 4 characters and " bob " has 5, so the comparison ends just before the status.
  EXPECT_EQ(SquidRequests(1).back().substr(0, 4 + url.size() + 5), "GET " + url + " bob ");
  setenv("no_proxy", "127.0.0.1", 1);
  EXPECT_EQ(engine.Get(url.c_str()), 0) << Error();
  EXPECT_EQ(std::string(engine.TransferredData.CStr()), "origin\n");
  // The body is the same with and without the proxy, so only squid's log tells the two ways apart.
  // SquidRequests(0) does not wait, hence this pause in which a late line could still be written.
  usleep(200000);
  EXPECT_EQ(SquidRequests(0).size(), 0u);
  for (const char* n : names) unsetenv(n);
  for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
}

// ---- Scripted servers --------------------------------------------------------------

// The script's helpers: the head reader, the token of an Authorization
// line, a fixed NTLM challenge (type 2) and the NTLMv2 check of a type 3
// answer with the password (NTOWFv2 and NTProofStr, MS-NLMP 3.3.2).
const std::string kNtlmScript = R"PY(
import base64, hashlib, hmac, struct
from Cryptodome.Hash import MD4
def read_head():
    head = b""
    while not head.endswith(b"\r\n\r\n"):
        data = c.recv(1)
        if not data:
            break
        head += data
    return head
def token(head):
    for l in head.split(b"\r\n"):
        if l.lower().startswith((b"authorization:", b"proxy-authorization:")):
            word, _, t = l.split(b":", 1)[1].strip().partition(b" ")
            return word, base64.b64decode(t)
    return b"-", b""
name = "DOM".encode("utf-16le")
info = struct.pack("<HH", 2, len(name)) + name + struct.pack("<HH", 1, len(name)) + name + struct.pack("<HH", 0, 0)
server_challenge = bytes(range(1, 9))
type2 = (b"NTLMSSP\0" + struct.pack("<I", 2) + struct.pack("<HHI", len(name), len(name), 56) +
         struct.pack("<I", 0xA2898205) + server_challenge + b"\0" * 8 +
         struct.pack("<HHI", len(info), len(info), 56 + len(name)) + b"\x06\x01\xb1\x1d\0\0\0\x0f" + name + info)
def field(msg, at):
    n, _, off = struct.unpack_from("<HHI", msg, at)
    return msg[off:off + n]
def describe(head, password):
    word, t = token(head)
    kind = t[8] if t[:8] == b"NTLMSSP\0" else 0
    text = "%s type %d" % (word.decode(), kind)
    if kind == 3:
        nt = field(t, 20)
        domain = field(t, 28).decode("utf-16le")
        user = field(t, 36).decode("utf-16le")
        key = hmac.new(MD4.new(password.encode("utf-16le")).digest(), (user.upper() + domain).encode("utf-16le"), "md5").digest()
        proof = hmac.new(key, server_challenge + nt[16:], "md5").digest()
        text += " %s\\%s %s" % (domain, user, "valid" if proof == nt[:16] else "invalid")
    return text
def challenge(scheme):
    c.sendall(b"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: " + scheme + b" " + base64.b64encode(type2) +
              b"\r\nContent-Length: 0\r\n\r\n")
def proxy_challenge(scheme):
    c.sendall(b"HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: " + scheme + b" " +
              base64.b64encode(type2) + b"\r\nContent-Length: 0\r\n\r\n")
)PY";

// Fixture for peers that run a Python script. Each test makes its own folder and peer, and its
// script has to follow the engine's requests step by step: a read for each request expected and an
// answer for each read.
class HttpScriptedAuth : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine.Reset());
    engine.SetTimeout(10, true);
    engine.httpEvents = &recorder;
  }
  std::string Url(const ScriptedPeer& peer) const { return "http://127.0.0.1:" + std::to_string(peer.port()) + "/"; }
  HttpClientEngine engine;
  LogRecorder recorder;
};

// The script reads both requests from the same connection, so a type 3 sent on a new one would not
// get the answer. "valid" means that the proof the script computes from its own copy of the
// password and its challenge equals the client's.
TEST_F(HttpScriptedAuth, NtlmRunsTypes1To3OnOneConnection) {
  PeerFolder folder;
  ScriptedPeer peer(folder, kNtlmScript + R"PY(
log(describe(read_head(), "s3cret"))
challenge(b"NTLM")
log(describe(read_head(), "s3cret"))
c.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")
time.sleep(0.3)
)PY");
  REQUIRE_PEER(peer);
  engine.SetAuthScheme(kAuthNtlm);
  // NTLM authenticates a connection rather than a single request, so KeepAlive has to be 1 once
  // this scheme is chosen.
  EXPECT_EQ(engine.KeepAlive, 1);
  engine.SetUser("VQ\\joe");
  engine.SetPassword("s3cret");
  ASSERT_EQ(engine.Get(Url(peer).c_str()), 0) << engine.lastErrorText.CStr();
  EXPECT_EQ(std::string(engine.TransferredData.CStr()), "ok");
  EXPECT_EQ(peer.Log(), "NTLM type 1\nNTLM type 3 VQ\\joe valid\n");
}

TEST_F(HttpScriptedAuth, ChallengesOfAnotherSchemeAndASecond401) {
  PeerFolder folder;
  // A Negotiate challenge to an NTLM client is not taken: the retry starts
  // over with type 1; the next 401 ends the request.
  ScriptedPeer peer(folder, kNtlmScript + R"PY(
log(describe(read_head(), "s3cret"))
challenge(b"Negotiate")
log(describe(read_head(), "s3cret"))
challenge(b"NTLM")
time.sleep(0.3)
)PY");
  REQUIRE_PEER(peer);
  engine.SetAuthScheme(kAuthNtlm);
  engine.SetUser("joe");
  engine.SetPassword("s3cret");
  EXPECT_EQ(engine.Get(Url(peer).c_str()), 151);
  EXPECT_STREQ(engine.lastErrorText.CStr(), "HTTP protocol error. 401 Unauthorized.");
  // The second line is again type 1 although the Negotiate challenge carried a well-formed type 2
  // message: the scheme word decides, not the content. The NTLM challenge that follows fits, but
  // the one retry is used up.
  EXPECT_EQ(peer.Log(), "NTLM type 1\nNTLM type 1\n");
}

TEST_F(HttpScriptedAuth, NegotiateIsRetriedAtMostFiveTimes) {
  PeerFolder folder;
  ScriptedPeer peer(folder, kNtlmScript + R"PY(
for n in range(7):
    head = read_head()
    if not head:
        break
    log(describe(head, "s3cret"))
    challenge(b"Negotiate")
time.sleep(0.2)
)PY");
  REQUIRE_PEER(peer);
  engine.SetAuthScheme(kAuthNegotiate);
  engine.SetUser("joe");
  engine.SetPassword("s3cret");
  EXPECT_EQ(engine.Get(Url(peer).c_str()), 151);
  // Ends the connection, so that the script's next read returns empty and its loop stops before
  // the log is read.
  engine.Disconnect();
  std::string expected = "Negotiate type 1\n";
  // One type 1 and five type 3 make six requests, while the script would answer seven, so one
  // retry too many would show in the log. The user was given without a domain, which leaves
  // nothing before the backslash.
  for (int i = 0; i < 5; ++i) expected += "Negotiate type 3 \\joe valid\n";
  EXPECT_EQ(peer.Log(), expected);
}

// The peer as the proxy: the NTLM word of a Proxy-Authenticate field is
// taken only in capitals; 407 gets one retry, then 157.
TEST_F(HttpScriptedAuth, ProxyNtlmChallengesAndTheirRetry) {
  // firstWord is the scheme word of the first 407, and second is a line of Python placed into the
  // script as the answer to the second request.
  struct Case {
    const char* name;
    const char* firstWord;
    const char* second;  // the answer to the retry
    int result;
    const char* log;
  };
  const Case cases[] = {
      {"Answered", "NTLM", "c.sendall(b'HTTP/1.1 200 OK\\r\\nContent-Length: 2\\r\\n\\r\\nok')", 0,
       "NTLM type 1\nNTLM type 3 VQ\\joe valid\n"},
      {"LowerCaseWordIgnored", "ntlm", "proxy_challenge(b'NTLM')", 157, "NTLM type 1\nNTLM type 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PeerFolder folder;
    // The script is put together for each case, with a peer and a folder of its own, so that each
    // log begins empty.
    ScriptedPeer peer(folder, kNtlmScript + "log(describe(read_head(), 's3cret'))\nproxy_challenge(b'" + c.firstWord +
                                  "')\nlog(describe(read_head(), 's3cret'))\n" + c.second + "\ntime.sleep(0.3)\n");
    REQUIRE_PEER(peer);
    ASSERT_TRUE(engine.Reset());
    engine.SetTimeout(10, true);
    engine.SetProxyServer("127.0.0.1");
    engine.ProxyPort = peer.port();
    engine.SetProxyAuthScheme(kAuthNtlm);
    EXPECT_EQ(engine.KeepAlive, 1);
    engine.SetProxyUser("VQ\\joe");
    engine.SetProxyPassword("s3cret");
    // Names under .invalid do not resolve, so the 200 of the first case shows that the request
    // went to the proxy without a lookup of the origin.
    EXPECT_EQ(engine.Get("http://origin.invalid/"), c.result) << engine.lastErrorText.CStr();
    if (c.result == 157) {
      EXPECT_STREQ(engine.lastErrorText.CStr(), "Proxy error: HTTP protocol error. 407 Proxy Authentication Required.");
    }
    engine.Disconnect();
    EXPECT_EQ(peer.Log(), c.log);
  }
}

TEST_F(HttpScriptedAuth, ALiteralAuthorizationIsNeverRetried) {
  PeerFolder folder;
  ScriptedPeer peer(folder, kNtlmScript + R"PY(
log(b"|".join(l for l in read_head().split(b"\r\n") if l.startswith(b"Authorization")))
challenge(b"NTLM")
time.sleep(0.3)
)PY");
  REQUIRE_PEER(peer);
  engine.SetAuthScheme(kAuthNtlm);
  engine.SetAuthorization("Bearer abc");
  // Setting the text replaces the NTLM scheme chosen one line earlier. The peer's NTLM challenge
  // therefore finds no NTLM client, and the request ends with 151 after a single request.
  EXPECT_EQ(engine.AuthScheme, kAuthProprietary);
  EXPECT_EQ(engine.Get(Url(peer).c_str()), 151);
  EXPECT_STREQ(engine.Authorization.CStr(), "Bearer abc");
  EXPECT_EQ(peer.Log(), "Authorization: Bearer abc\n");
}

}  // namespace
}  // namespace velquor
