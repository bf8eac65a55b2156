// Whole client handshakes against gnutls-serv in echo mode: TLS 1.2 ECDHE
// (RSA and ECDSA, AES and ChaCha20-Poly1305), DHE with RSA and DSA certificates, anonymous DH and ECDH,
// TLS 1.3 with elliptic and finite-field groups; and a server whose DHE
// prime is 127 bytes long, which the client refuses. As a server, the
// engine renegotiates with a gnutls-cli that agreed on secure renegotiation
// and refuses one that renegotiates the legacy way.
//
// gnutls-serv listens on every address, so these cases run in a network
// namespace of their own that holds only the loopback: the test program
// starts itself again inside one (unshare) with the cases' filter. Before
// each case gnutls-cli shakes hands with the same server, so that a server
// this machine's gnutls cannot complete itself skips the case.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tls/engine/peer_certificates.h"
#include "tls/engine/peer_driver.h"
#include "tls/engine/server_peer_support.h"
#include "tls/engine/server_test_support.h"

namespace velquor {
namespace {

using tls_test::Connection;
using tls_test::MemoryOwner;
using tls_test::PeerCertificates;
using tls_test::PeerProcess;
using tls_test::Shell;
using tls_test::TempDir;

// gnutls-serv for the test's life; it asks for no client certificate. It
// and the gnutls-cli probe read a system priority file of their own (empty),
// so that what the machine's file disables (finite-field DH, say) does not
// decide which cases run.
struct GnutlsServer {
  TempDir dir;
  int port = tls_test::FreePort();
  std::string environment = "env GNUTLS_SYSTEM_PRIORITY_FILE=" + dir.Write("gnutls.config", "") + " ";
  PeerProcess process;
  GnutlsServer(const std::string& kind, const std::string& priority, const std::string& extra = "")
      : process(environment + "gnutls-serv --echo -a -q -p " + std::to_string(port) + " --priority '" + priority + "'" +
                    (kind.empty() ? std::string()
                                  : " --x509certfile " + PeerCertificates::Get().Leaf(kind) + " --x509keyfile " +
                                        PeerCertificates::Get().Key(kind)) +
                    extra,
                dir.File("server.out")) {}
  bool Up() { return process.WaitListening(port); }
  // gnutls-cli completes a handshake with the server, on the same priority.
  bool ServesGnutlsCli(const std::string& priority) {
    return Shell("echo probe | " + environment + "timeout 5 gnutls-cli --insecure -p " + std::to_string(port) +
                 " 127.0.0.1 --priority '" + priority + "' 2>&1")
               .find("Handshake was completed") != std::string::npos;
  }
};

constexpr const char* kInsideVariable = "VELQUOR_GNUTLS_NAMESPACE";

bool InsideOwnNamespace() { return std::getenv(kInsideVariable) != nullptr; }

// Skips a case that runs outside the namespace, or whose peer is missing.
#define SKIP_UNLESS_READY()                                                                        \
  do {                                                                                             \
    if (!InsideOwnNamespace()) GTEST_SKIP() << "runs inside its own network namespace";           \
    if (Shell("command -v gnutls-serv gnutls-cli").empty()) GTEST_SKIP() << "gnutls-bin missing"; \
  } while (0)

struct Case {
  const char* name;
  const char* key;       // "" for an anonymous server
  const char* priority;
  int protocols;
  const char* suites;    // null for the default list
  int version;
  uint32_t suite;
  int group;             // TLS 1.3 group, 0 to skip
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

void Configure(TlsEngine& engine, MemoryOwner& owner, int protocols, const char* suites) {
  tls_test::InitLocalhostClient(engine, owner, protocols, PeerCertificates::Get().Root());
  if (suites != nullptr) engine.SetEnabledCipherSuites(suites);
}

TEST(GnutlsPeers, RunInANetworkNamespaceOfTheirOwn) {
  if (InsideOwnNamespace()) GTEST_SKIP() << "already inside";
  if (Shell("unshare --net true && echo yes") != "yes\n") GTEST_SKIP() << "no network namespace can be made here";
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
  const std::string command = std::string("timeout 100 unshare --net sh -c 'ip link set lo up && exec env ") +
                              kInsideVariable + "=1 " + self + " --gtest_filter=GnutlsInNamespace*'";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

class GnutlsHandshake : public ::testing::TestWithParam<Case> {};

TEST_P(GnutlsHandshake, CompletesAndEchoes) {
  SKIP_UNLESS_READY();
  const Case& c = GetParam();
  if (!PeerCertificates::Get().Ok() || (*c.key != 0 && PeerCertificates::Get().Leaf(c.key).empty())) {
    GTEST_SKIP() << "openssl could not make the certificates";
  }
  GnutlsServer server(c.key, c.priority);
  if (!server.Up()) GTEST_SKIP() << "gnutls-serv did not start: " << server.process.Why();
  if (!server.ServesGnutlsCli(c.priority)) GTEST_SKIP() << "gnutls-cli cannot shake hands with this gnutls-serv";
  MemoryOwner owner;
  TlsEngine engine;
  Configure(engine, owner, c.protocols, c.suites);
  Connection connection(tls_test::ConnectLoopback(server.port));
  ASSERT_TRUE(connection.Ok());
  ASSERT_EQ(connection.Handshake(engine, owner), 0) << owner.lastErrorText << "\n" << server.dir.Read("server.out");
  EXPECT_EQ(engine.currentState.version, c.version);
  EXPECT_EQ(engine.currentState.readSelection.Suite.Code, c.suite);
  if (c.group != 0) {
    EXPECT_EQ(engine.currentState.KeyShareGroup(), c.group);
  }
  // A finished handshake keeps neither its pending record nor an (EC)DH
  // private key.
  EXPECT_FALSE(engine.HasPending());
  EXPECT_FALSE(engine.currentState.HasKeyShare());
  EXPECT_EQ(owner.verifyText, *c.key != 0 ? "OK" : "");
  ASSERT_EQ(connection.Exchange(engine, owner, "echo this line\n", "echo this line"), 0) << owner.lastErrorText;
}

INSTANTIATE_TEST_SUITE_P(
    GnutlsInNamespace, GnutlsHandshake,
    ::testing::Values(
        Case{"Tls12EcdheRsaGcm", "rsa", "NORMAL:-VERS-ALL:+VERS-TLS1.2:-CIPHER-ALL:+AES-128-GCM", 0x0C00, nullptr,
             0x0303, 0xC02F, 0},
        Case{"Tls12EcdheEcdsaCbc", "ecdsa", "NORMAL:-VERS-ALL:+VERS-TLS1.2:-CIPHER-ALL:+AES-256-CBC:-MAC-ALL:+SHA1",
             0x0C00, nullptr, 0x0303, 0xC00A, 0},
        Case{"Tls12DheRsa", "rsa", "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+DHE-RSA", 0x0C00,
             "TLS_DHE_RSA_WITH_AES_128_GCM_SHA256", 0x0303, 0x009E, 0},
        Case{"Tls12DheDss", "dsa", "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+DHE-DSS:+SIGN-DSA-SHA256:+SIGN-DSA-SHA1",
             0x0C00, "TLS_DHE_DSS_WITH_AES_128_CBC_SHA256;TLS_DHE_DSS_WITH_AES_128_GCM_SHA256", 0x0303, 0x00A2, 0},
        Case{"Tls12EcdheRsaChacha20", "rsa", "NORMAL:-VERS-ALL:+VERS-TLS1.2:-CIPHER-ALL:+CHACHA20-POLY1305", 0x0C00,
             nullptr, 0x0303, 0xCCA8, 0},
        Case{"Tls12EcdheEcdsaChacha20", "ecdsa", "NORMAL:-VERS-ALL:+VERS-TLS1.2:-CIPHER-ALL:+CHACHA20-POLY1305",
             0x0C00, nullptr, 0x0303, 0xCCA9, 0},
        Case{"Tls12DheRsaChacha20", "rsa", "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+DHE-RSA:-CIPHER-ALL:+CHACHA20-POLY1305",
             0x0C00, nullptr, 0x0303, 0xCCAA, 0},
        Case{"Tls12AnonDh", "", "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ANON-DH", 0x0C00,
             "TLS_DH_anon_WITH_AES_128_GCM_SHA256", 0x0303, 0x00A6, 0},
        Case{"Tls12AnonEcdh", "", "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ANON-ECDH", 0x0C00,
             "TLS_ECDH_ANON_WITH_AES_128_CBC_SHA", 0x0303, 0xC018, 0},
        Case{"Tls13X25519", "ecdsa", "NORMAL:-VERS-ALL:+VERS-TLS1.3", 0x3C00, nullptr, 0x0304, 0x1302, 29},
        Case{"Tls13Rsa", "rsa", "NORMAL:-VERS-ALL:+VERS-TLS1.3:-CIPHER-ALL:+CHACHA20-POLY1305", 0x3000, nullptr,
             0x0304, 0x1303, 29},
        Case{"Tls13Ffdhe2048", "ecdsa", "NORMAL:-VERS-ALL:+VERS-TLS1.3:-GROUP-ALL:+GROUP-FFDHE2048", 0x3000, nullptr,
             0x0304, 0x1302, 256},
        Case{"Tls13Secp384r1", "ecdsa", "NORMAL:-VERS-ALL:+VERS-TLS1.3:-GROUP-ALL:+GROUP-SECP384R1", 0x3000, nullptr,
             0x0304, 0x1302, 24}),
    [](const auto& info) { return std::string(info.param.name); });

// A TLS 1.2 session of gnutls-serv is resumed by a second engine that took
// the first one's session: by session id (the server issues no ticket) and
// by ticket. The abbreviated handshake needs the same master secret on both
// sides, which the echo after it proves.
TEST(GnutlsInNamespaceResumption, Tls12ByIdAndByTicket) {
  SKIP_UNLESS_READY();
  if (!PeerCertificates::Get().Ok()) GTEST_SKIP() << "openssl could not make the certificates";
  const char* priority = "NORMAL:-VERS-ALL:+VERS-TLS1.2";
  const struct {
    const char* name;
    const char* options;
    bool ticket;
  } cases[] = {
      {"session id", " --noticket", false},
      {"ticket", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GnutlsServer server("rsa", priority, c.options);
    if (!server.Up()) GTEST_SKIP() << "gnutls-serv did not start: " << server.process.Why();
    MemoryOwner firstOwner, secondOwner;
    TlsEngine first, second;
    Configure(first, firstOwner, 0x0C00, nullptr);
    {
      Connection connection(tls_test::ConnectLoopback(server.port));
      ASSERT_TRUE(connection.Ok());
      ASSERT_EQ(connection.Handshake(first, firstOwner), 0) << firstOwner.lastErrorText;
      ASSERT_EQ(connection.Exchange(first, firstOwner, "first\n", "first"), 0) << firstOwner.lastErrorText;
    }
    EXPECT_EQ(first.resumed, 0);
    EXPECT_EQ(first.CachedSession().ticket.IsEmpty(), !c.ticket);
    Configure(second, secondOwner, 0x0C00, nullptr);
    ASSERT_EQ(second.CopySessionFrom(first), 0);
    Connection connection(tls_test::ConnectLoopback(server.port));
    ASSERT_TRUE(connection.Ok());
    ASSERT_EQ(connection.Handshake(second, secondOwner), 0) << secondOwner.lastErrorText;
    EXPECT_EQ(second.resumed, 1);
    EXPECT_EQ(secondOwner.verifyText, "");  // no certificate comes when resuming
    ASSERT_EQ(connection.Exchange(second, secondOwner, "second\n", "second"), 0) << secondOwner.lastErrorText;
  }
}

// A probable prime of 1016 bits (127 bytes) as PKCS#3 DH parameters with
// generator 2, written by python3.
std::string WeakDhParameters(const TempDir& dir) {
  const std::string script =
      "import base64, random\n"
      "def probable_prime(n):\n"
      "    for _ in range(24):\n"
      "        a = random.randrange(2, n - 2)\n"
      "        if pow(a, n - 1, n) != 1: return False\n"
      "    return True\n"
      "p = (1 << 1015) | random.getrandbits(1014) | 1\n"
      "while not probable_prime(p): p += 2\n"
      "def integer(v):\n"
      "    b = v.to_bytes((v.bit_length() + 8) // 8, 'big')\n"
      "    return b'\\x02' + length(len(b)) + b\n"
      "def length(n):\n"
      "    return bytes([n]) if n < 128 else bytes([0x81, n]) if n < 256 else bytes([0x82, n >> 8, n & 255])\n"
      "body = integer(p) + integer(2)\n"
      "der = b'\\x30' + length(len(body)) + body\n"
      "print('-----BEGIN DH PARAMETERS-----')\n"
      "print(base64.encodebytes(der).decode().strip())\n"
      "print('-----END DH PARAMETERS-----')\n";
  const std::string path = dir.Write("weak.py", script);
  return dir.Write("weak.pem", Shell("python3 " + path));
}

TEST(GnutlsInNamespaceWeakDh, A127BytePrimeIsRefused) {
  SKIP_UNLESS_READY();
  if (!PeerCertificates::Get().Ok() || PeerCertificates::Get().Leaf("rsa").empty()) {
    GTEST_SKIP() << "openssl could not make the certificates";
  }
  TempDir dir;
  const std::string parameters = WeakDhParameters(dir);
  const std::string priority = "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+DHE-RSA:%PROFILE_VERY_WEAK";
  GnutlsServer server("rsa", priority, " --dhparams " + parameters);
  if (!server.Up()) GTEST_SKIP() << "gnutls-serv did not start: " << server.process.Why();
  if (!server.ServesGnutlsCli(priority)) GTEST_SKIP() << "gnutls-cli cannot shake hands with this gnutls-serv";
  MemoryOwner owner;
  TlsEngine engine;
  Configure(engine, owner, 0x0C00, "TLS_DHE_RSA_WITH_AES_128_GCM_SHA256");
  Connection connection(tls_test::ConnectLoopback(server.port));
  ASSERT_TRUE(connection.Ok());
  EXPECT_EQ(connection.Handshake(engine, owner), 286) << owner.lastErrorText;
  EXPECT_EQ(owner.lastErrorText,
            "Received a weak ephemeral Diffie-Hellman key (less than 2048 bits) in Server Key Exchange handshake "
            "message.");
  // The last record written is a fatal illegal_parameter alert.
  const std::string& w = owner.written;
  ASSERT_GE(w.size(), 7u);
  EXPECT_EQ(w.substr(w.size() - 7, 1), std::string(1, '\x15'));
  EXPECT_EQ(w.substr(w.size() - 2), std::string("\x02\x2f", 2));
}

// gnutls-cli asks for a second handshake right after the first. With the
// renegotiation_info extension the server takes it; with the extension and
// its signalling suite disabled (legacy renegotiation, open to a spliced-in
// prefix) the server answers the new ClientHello with a no_renegotiation
// warning and the second handshake fails.
TEST(GnutlsInNamespaceRenegotiation, LegacyRenegotiationIsRefused) {
  SKIP_UNLESS_READY();
  if (!tls_test::Keys().Ok()) GTEST_SKIP() << "openssl could not make the test certificates";
  const struct {
    const char* name;
    const char* priority;
    bool renegotiates;
  } cases[] = {
      {"secure", "NORMAL:-VERS-ALL:+VERS-TLS1.2", true},
      {"secure, unsafe peers allowed", "NORMAL:-VERS-ALL:+VERS-TLS1.2:%UNSAFE_RENEGOTIATION", true},
      {"legacy", "NORMAL:-VERS-ALL:+VERS-TLS1.2:%DISABLE_SAFE_RENEGOTIATION", false},
  };
  TempDir dir;
  const std::string environment = "env GNUTLS_SYSTEM_PRIORITY_FILE=" + dir.Write("gnutls.config", "") + " ";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tls_test::LoopbackTlsServer server([](TlsEngine& engine) { tls_test::LoadCertificate(engine, "rsa"); });
    ASSERT_GT(server.Port(), 0);
    const std::string out = Shell("(sleep 1; echo hello; sleep 1) | " + environment +
                                  "timeout 10 gnutls-cli --insecure --rehandshake -p " +
                                  std::to_string(server.Port()) + " 127.0.0.1 --priority '" + c.priority + "' 2>&1");
    const std::vector<tls_test::ServedConnection> served = server.Wait();
    ASSERT_EQ(served.size(), 1u) << out;
    EXPECT_TRUE(served[0].completed) << served[0].lastError << "\n" << out;
    EXPECT_EQ(served[0].version, 0x0303);
    EXPECT_EQ(served[0].Logged("Renegotiate is disabled. Send NO_RENEGOTIATION alert message."), !c.renegotiates)
        << out;
    EXPECT_EQ(out.find("ReHandshake was completed") != std::string::npos, c.renegotiates) << out;
    if (!c.renegotiates) {
      EXPECT_NE(out.find("ReHandshake has failed"), std::string::npos) << out;
    }
  }
}

}  // namespace
}  // namespace velquor
