// Whole client handshakes against a server of Go's crypto/tls (the program
// in go_tls_server/, built here with the Go toolchain when it is installed):
// TLS 1.3 with X25519, P-256, P-384 and (by HelloRetryRequest) P-521, with
// RSA, ECDSA and Ed25519 certificates and ALPN h2; TLS 1.2 ECDHE with the
// same certificates, RSA signed with RSA-PSS. The server answers
// one line with the version, suite and ALPN protocol it negotiated.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tls/engine/go_program.h"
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

struct Case {
  const char* name;
  const char* key;
  const char* maxVersion;  // "12" or "13"
  const char* curves;
  int protocols;
  const char* alpn;
  const char* expected;  // what the server says it negotiated
  int group;             // TLS 1.3 group of the key share, 0 to skip
  const char* scheme = nullptr;  // the server's signature scheme, null: not checked
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class GoHandshake : public ::testing::TestWithParam<Case> {};

// The port the Go server prints ("PORT n") in dir's server.out; 0 when it
// does not come within five seconds.
int GoServerPort(PeerProcess& server, TempDir& dir) {
  int port = 0;
  for (int i = 0; i < 250 && port == 0 && server.Running(); ++i) {
    std::sscanf(dir.Read("server.out").c_str(), "PORT %d", &port);
    if (port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return port;
}

TEST_P(GoHandshake, CompletesAndGetsTheServersAnswer) {
  const Case& c = GetParam();
  std::string why;
  const std::string program = tls_test::GoProgram("go_tls_server", why);
  if (program.empty()) GTEST_SKIP() << why;
  PeerCertificates& certificates = PeerCertificates::Get();
  if (!certificates.Ok() || certificates.Leaf(c.key).empty()) GTEST_SKIP() << "openssl could not make certificates";
  TempDir dir;
  PeerProcess server("timeout 30 " + program + " " + certificates.Leaf(c.key) + " " + certificates.Key(c.key) + " " +
                         c.maxVersion + " " + c.curves,
                     dir.File("server.out"));
  const int port = GoServerPort(server, dir);
  if (port == 0) GTEST_SKIP() << "the Go server did not start: " << dir.Read("server.out");
  MemoryOwner owner;
  TlsEngine engine;
  tls_test::InitLocalhostClient(engine, owner, c.protocols, certificates.Root());
  if (c.alpn != nullptr) engine.SetAlpnProtocols(c.alpn);
  Connection connection(tls_test::ConnectLoopback(port));
  ASSERT_TRUE(connection.Ok());
  ASSERT_EQ(connection.Handshake(engine, owner), 0) << owner.lastErrorText << "\n" << dir.Read("server.out");
  EXPECT_EQ(owner.verifyText, "OK");
  if (c.group != 0) {
    EXPECT_EQ(engine.currentState.KeyShareGroup(), c.group);
  }
  // A finished handshake keeps neither its pending record nor an (EC)DH
  // private key.
  EXPECT_FALSE(engine.HasPending());
  EXPECT_FALSE(engine.currentState.HasKeyShare());
  if (c.scheme != nullptr) {
    EXPECT_STREQ(engine.remoteSignatureScheme.CStr(), c.scheme);
  }
  ASSERT_EQ(connection.Exchange(engine, owner, "from the engine\n", "line=from the engine\n"), 0)
      << owner.lastErrorText << "\n" << dir.Read("server.out");
  EXPECT_EQ(owner.delivered, std::string(c.expected) + " line=from the engine\n");
}

INSTANTIATE_TEST_SUITE_P(
    Go, GoHandshake,
    ::testing::Values(
        Case{"Tls13X25519Ecdsa", "ecdsa", "13", "x25519", 0x3C00, "h2,http/1.1", "version=0304 cipher=1301 alpn=h2",
             29},
        Case{"Tls13P256Rsa", "rsa", "13", "p256", 0x3000, nullptr, "version=0304 cipher=1301 alpn=", 23},
        Case{"Tls13P384Ecdsa", "ecdsa", "13", "p384", 0x3000, "http/1.1", "version=0304 cipher=1301 alpn=http/1.1",
             24},
        Case{"Tls13P521ByRetry", "ecdsa", "13", "p521", 0x3000, nullptr, "version=0304 cipher=1301 alpn=", 25},
        Case{"Tls12EcdheRsa", "rsa", "12", "p256", 0x0C00, "h2", "version=0303 cipher=c02f alpn=h2", 0},
        Case{"Tls12EcdheEcdsa", "ecdsa", "12", "p384", 0x0C00, nullptr, "version=0303 cipher=c02b alpn=", 0},
        Case{"Tls13Ed25519", "ed25519", "13", "x25519", 0x3000, nullptr, "version=0304 cipher=1301 alpn=", 29},
        Case{"Tls12Ed25519", "ed25519", "12", "x25519", 0x0C00, nullptr, "version=0303 cipher=c02b alpn=", 0},
        // A TLS 1.2 server of RSA signs with rsa_pss_rsae_sha256 once offered.
        Case{"Tls12EcdheRsaPss", "rsa", "12", "x25519", 0x0C00, nullptr, "version=0303 cipher=c02f alpn=", 0,
             "RSA_SHA256_PSS"}),
    [](const auto& info) { return std::string(info.param.name); });

// A TLS 1.2 session resumed by the ticket of a Go server, which sends the
// lifetime hint 0 ("unspecified"): the engine that made the first connection
// makes the second as a client does, with its cached session.
TEST(GoServer, Tls12TicketWithoutLifetimeIsResumed) {
  std::string why;
  const std::string program = tls_test::GoProgram("go_tls_server", why);
  if (program.empty()) GTEST_SKIP() << why;
  PeerCertificates& certificates = PeerCertificates::Get();
  if (!certificates.Ok() || certificates.Leaf("ecdsa").empty()) GTEST_SKIP() << "openssl could not make certificates";
  TempDir dir;
  PeerProcess server("timeout 30 " + program + " " + certificates.Leaf("ecdsa") + " " + certificates.Key("ecdsa") +
                         " 12 x25519 2",
                     dir.File("server.out"));
  const int port = GoServerPort(server, dir);
  if (port == 0) GTEST_SKIP() << "the Go server did not start: " << dir.Read("server.out");
  TlsEngine engine;
  for (int resumed : {0, 1}) {
    SCOPED_TRACE(resumed);
    MemoryOwner owner;
    tls_test::InitLocalhostClient(engine, owner, 0x3C00, certificates.Root());
    Connection connection(tls_test::ConnectLoopback(port));
    ASSERT_TRUE(connection.Ok());
    ASSERT_EQ(connection.Handshake(engine, owner), 0) << owner.lastErrorText << "\n" << dir.Read("server.out");
    EXPECT_EQ(engine.resumed, resumed);
    ASSERT_EQ(connection.Exchange(engine, owner, "again\n", "line=again\n"), 0) << owner.lastErrorText;
    EXPECT_NE(owner.delivered.find("version=0303"), std::string::npos) << owner.delivered;
  }
}

}  // namespace
}  // namespace velquor
