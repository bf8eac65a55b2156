// Whole client handshakes against nginx, run with its own configuration in
// a scratch folder and listening on 127.0.0.1: TLS 1.3 with ALPN h2 (the
// server's first HTTP/2 frame, its SETTINGS, comes back after the
// connection preface) and with http/1.1 (a request gets the configured
// answer), and TLS 1.2.
#include <gtest/gtest.h>

#include <string>

#include "tls/engine/peer_certificates.h"
#include "tls/engine/peer_driver.h"

namespace velquor {
namespace {

using tls_test::Connection;
using tls_test::MemoryOwner;
using tls_test::PeerCertificates;
using tls_test::PeerProcess;
using tls_test::Shell;
using tls_test::TempDir;

// One row of the table at the end. The same value often drives both peers: key picks the leaf and
// private key nginx serves, and alpn is both the client's offer and the exact text expected back,
// so it must hold a single protocol name.
struct Case {
  const char* name;
  const char* key;
  // Bit mask of the versions the client enables; 0x3C00 is 0x0C00 (TLS 1.2) together with 0x3000
  // (TLS 1.3).
  int protocols;
  const char* alpn;
  std::string request;
  std::string expected;  // found in the answer
  int version;
};

// googletest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Case.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// With daemon and master process off, nginx stays one foreground process. The pid, log and temp
// paths all lie under dir, so an ordinary user can run it without write access to nginx's built-in
// folders.
std::string Config(const TempDir& dir, int port, const std::string& cert, const std::string& key) {
  const std::string d = dir.Path();
  return "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + d + "/nginx.pid;\nerror_log " + d +
         "/error.log;\nevents { worker_connections 16; }\nhttp {\n  access_log off;\n"
         "  client_body_temp_path " + d + "/body;\n  proxy_temp_path " + d + "/proxy;\n  fastcgi_temp_path " + d +
         "/fastcgi;\n  uwsgi_temp_path " + d + "/uwsgi;\n  scgi_temp_path " + d + "/scgi;\n"
         "  server {\n    listen 127.0.0.1:" + std::to_string(port) + " ssl http2;\n"
         "    ssl_certificate " + cert + ";\n    ssl_certificate_key " + key + ";\n"
         "    ssl_protocols TLSv1.2 TLSv1.3;\n"
         "    location / { default_type text/plain; return 200 \"hello from nginx\\n\"; }\n  }\n}\n";
}

class NginxHandshake : public ::testing::TestWithParam<Case> {};

TEST_P(NginxHandshake, CompletesAndGetsAnAnswer) {
  const Case& c = GetParam();
  // /usr/sbin is often not on an ordinary user's PATH, hence the second look; empty output means
  // neither place has it.
  const std::string nginx = Shell("command -v nginx || ls /usr/sbin/nginx 2>/dev/null | head -1");
  if (nginx.empty()) GTEST_SKIP() << "nginx is not installed";
  PeerCertificates& certificates = PeerCertificates::Get();
  if (!certificates.Ok() || certificates.Leaf(c.key).empty()) GTEST_SKIP() << "openssl could not make certificates";
  // Declared before server, so it is destroyed after it: the folder object outlives the process
  // object whose configuration and logs lie there.
  TempDir dir;
  const int port = tls_test::FreePort();
  const std::string config = dir.Write("nginx.conf", Config(dir, port, certificates.Leaf(c.key), certificates.Key(c.key)));
  // -e names the error log for messages written before the configuration is read, so a startup
  // failure also shows in the skip text below.
  PeerProcess server("nginx -p " + dir.Path() + " -e " + dir.File("error.log") + " -c " + config,
                     dir.File("server.out"));
  if (!server.WaitListening(port)) {
    GTEST_SKIP() << "nginx did not start: " << server.Why() << "; error.log: " << dir.Read("error.log");
  }
  MemoryOwner owner;
  TlsEngine engine;
  tls_test::InitLocalhostClient(engine, owner, c.protocols, certificates.Root());
  // Must precede the handshake, since the offer travels in the ClientHello.
  engine.SetAlpnProtocols(c.alpn);
  Connection connection(tls_test::ConnectLoopback(port));
  ASSERT_TRUE(connection.Ok());
  ASSERT_EQ(connection.Handshake(engine, owner), 0) << owner.lastErrorText << "\n" << dir.Read("error.log");
  EXPECT_EQ(engine.currentState.version, c.version);
  EXPECT_STREQ(engine.negotiatedAlpn.CStr(), c.alpn);
  ASSERT_EQ(connection.Exchange(engine, owner, c.request, c.expected), 0)
      << owner.lastErrorText << "\n" << dir.Read("error.log");
}

// The HTTP/2 connection preface with an empty SETTINGS frame; the server's
// own SETTINGS frame (length, type 4, flags 0, stream 0) comes first.
const std::string kPreface = std::string("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n") + std::string("\0\0\0\x04\0\0\0\0\0", 9);

// The h2 answer is matched from the frame's type byte on: type 4, flags 0 and four stream bytes
// make 6, so the SETTINGS length may vary, and an acknowledgement (flags 1) does not match. The
// explicit 6 keeps the zero bytes in the string.
INSTANTIATE_TEST_SUITE_P(
    Nginx, NginxHandshake,
    ::testing::Values(Case{"Tls13H2", "ecdsa", 0x3C00, "h2", kPreface, std::string("\x04\x00\x00\x00\x00\x00", 6),
                           0x0304},
                      Case{"Tls13Http11", "rsa", 0x3000, "http/1.1",
                           "GET / HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n", "hello from nginx", 0x0304},
                      Case{"Tls12", "rsa", 0x0C00, "http/1.1",
                           "GET / HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n", "hello from nginx",
                           0x0303}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velquor
