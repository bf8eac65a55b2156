// The server engine against real clients on loopback: openssl s_client,
// gnutls-cli, curl, NSS tstclnt and a Go client take the server's flight
// (its certificate, ServerKeyExchange signature and DH parameters,
// CertificateRequest), answer it, and the engine checks their
// CertificateVerify; in TLS 1.3 the client's order picks the suite and a
// missing key share earns a HelloRetryRequest. The engine's key exchange
// is left out here: its steps take the client's ClientKeyExchange unread,
// so a client that goes on to its ChangeCipherSpec has accepted everything
// the server sent. testssl.sh and sslscan report the protocols, the
// client's order, secure renegotiation, CCS injection, the fallback SCSV,
// the groups and the TLS 1.3 signature schemes.
#include <gtest/gtest.h>

#include <string>

#include "tls/engine/go_program.h"
#include "tls/engine/server_peer_support.h"
#include "tls/engine/server_test_support.h"

namespace velquor {
namespace {

using namespace tls_test;

constexpr const char* kClientGotPast = "Unexpected ChangeCipherSpec message received from peer. Aborting.";

class ServerPeers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Keys().Ok()) GTEST_SKIP() << "openssl could not make the test certificates";
  }
};

ClearSteps& Steps() {
  static ClearSteps steps;
  return steps;
}

struct Settings {
  const char* certificate = "rsa";
  int protocols = 0x3FC0;
  int dhBits = 2048;
  bool askCertificate = false;
  const char* tls13Groups = nullptr;
};

LoopbackTlsServer::Configure Configure(const Settings& s) {
  return [s](TlsEngine& engine) {
    engine.SetProtocolSteps(&Steps());
    engine.enabledProtocols = s.protocols;
    engine.preferredDhGroupBits = s.dhBits;
    engine.requestClientCertificate = s.askCertificate ? 1 : 0;
    engine.SetCACertFilePaths(Keys().File("root.pem").c_str());
    if (s.tls13Groups != nullptr) engine.SetTls13SupportedGroups(s.tls13Groups);
    LoadCertificate(engine, s.certificate);
  };
}

// One client run against a fresh server: the client's output ("" when the
// tool is missing) and what the server kept of the connection.
struct Run {
  std::string out;
  std::vector<ServedConnection> served;
};
Run RunClient(const Settings& settings, const std::string& tool, std::string command) {
  Run run;
  if (Shell("command -v " + tool + " >/dev/null 2>&1 && echo yes") != "yes\n") return run;
  LoopbackTlsServer server(Configure(settings));
  if (server.Port() == 0) return run;
  for (size_t at; (at = command.find("PORT")) != std::string::npos;) command.replace(at, 4, std::to_string(server.Port()));
  // The command may start with env and its settings.
  run.out = Shell("(sleep 1; echo) | timeout 10 " + command + " 2>&1");
  run.served = server.Wait();
  return run;
}

TEST_F(ServerPeers, Tls12FlightsTheClientsAccept) {
  struct Case {
    const char* name;
    Settings server;
    const char* tool;
    std::string options;
    uint32_t suite;
    const char* localScheme;  // the ServerKeyExchange signature's text
  };
  const std::string openssl = "openssl s_client -connect 127.0.0.1:PORT -servername localhost -CAfile " +
                              Keys().File("root.pem");
  // gnutls-cli without the machine's priority file (which may leave out
  // finite-field DH): the test's own settings only.
  const std::string gnutls = "env GNUTLS_SYSTEM_PRIORITY_FILE=/dev/null gnutls-cli --x509cafile " +
                             Keys().File("root.pem") + " -p PORT localhost";
  const std::string kDhe = "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+DHE-RSA:-CIPHER-ALL:+AES-128-GCM";
  // tstclnt's database of its own, empty (-o takes the server's chain).
  TempDir nss;
  Shell("certutil -N -d sql:" + nss.Path() + " --empty-password >/dev/null 2>&1");
  std::string why;  // a Go client that cannot be built counts as not installed
  const std::string go = GoProgram("go_tls_client", why);
  const Case cases[] = {
      {"ECDHE_ECDSA, openssl", {"ec"}, "openssl", openssl + " -tls1_2 -cipher ECDHE-ECDSA-AES128-GCM-SHA256", 0xC02B,
       "IdEcPublicKey_SHA256"},
      {"ECDHE_RSA with RSA-PSS asked for", {"rsa"}, "openssl",
       openssl + " -tls1_2 -cipher ECDHE-RSA-AES256-GCM-SHA384 -sigalgs rsa_pss_rsae_sha384:rsa_pss_rsae_sha256", 0xC030,
       "RSA_SHA384_PSS"},
      {"DHE_RSA 2048", {"rsa"}, "gnutls-cli", gnutls + " --priority " + kDhe, 0x009E, "RSA_SHA256"},
      {"DHE_RSA 1024", {"rsa", 0x3FC0, 1024}, "gnutls-cli", gnutls + " --priority " + kDhe + ":%PROFILE_LOW",
       0x009E, "RSA_SHA256"},
      {"DHE_RSA 2000 is 1024", {"rsa", 0x3FC0, 2000}, "gnutls-cli",
       gnutls + " --priority " + kDhe + ":%PROFILE_LOW", 0x009E, "RSA_SHA256"},
      {"DHE_RSA 8192", {"rsa", 0x3FC0, 8192}, "gnutls-cli", gnutls + " --priority " + kDhe, 0x009E, "RSA_SHA256"},
      {"TLS 1.1 DHE_RSA", {"rsa", 0x3FC0, 2048}, "gnutls-cli",
       gnutls + " --priority NORMAL:-VERS-ALL:+VERS-TLS1.1:-KX-ALL:+DHE-RSA:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA1",
       0x0033, "RSA_MD5SHA1"},
      {"TLS 1.0 ECDHE_ECDSA", {"ec"}, "openssl", openssl + " -tls1 -cipher ECDHE-ECDSA-AES128-SHA@SECLEVEL=0", 0xC009,
       "IdEcPublicKey_SHA1"},
      {"Ed25519 certificate", {"ed25519"}, "openssl",
       openssl + " -tls1_2 -cipher ECDHE-ECDSA-AES128-GCM-SHA256 -sigalgs ed25519", 0xC02B, "EdDSA_"},
      {"ECDHE_RSA, gnutls", {"rsa"}, "gnutls-cli",
       gnutls + " --priority NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ECDHE-RSA", 0xC030, "RSA_SHA384"},
      {"ECDHE_RSA, curl", {"rsa"}, "curl",
       "curl -sv --tlsv1.2 --tls-max 1.2 --cacert " + Keys().File("root.pem") +
           " --resolve localhost:PORT:127.0.0.1 https://localhost:PORT/",
       0xC030, "RSA_SHA384"},
      {"ECDHE_RSA, Go", {"rsa"}, go.empty() ? "go_tls_client" : go.c_str(),
       go + " 127.0.0.1:PORT " + Keys().File("root.pem") + " 12", 0xC02F, "RSA_SHA256"},
      {"ECDHE_ECDSA, NSS tstclnt", {"ec"}, "tstclnt",
       "tstclnt -d sql:" + nss.Path() + " -h 127.0.0.1 -p PORT -V tls1.2:tls1.2 -o", 0xC02B, "IdEcPublicKey_SHA256"},
  };
  std::string missing;  // the clients that are not installed
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [out, served] = RunClient(c.server, c.tool, c.options);
    if (out.empty()) {
      missing += std::string(" ") + c.tool;
      continue;
    }
    ASSERT_EQ(served.size(), 1u) << out;
    EXPECT_EQ(served[0].suite, c.suite);
    EXPECT_TRUE(served[0].Logged(kClientGotPast)) << served[0].lastError << "\n" << out;
    EXPECT_EQ(served[0].localSignatureScheme, c.localScheme);
  }
  if (!missing.empty()) GTEST_SKIP() << "not installed:" << missing;
}

TEST_F(ServerPeers, Tls12ClientCertificatesTheServerChecks) {
  struct Case {
    const char* name;
    const char* tool;
    std::string options;
    const char* remoteScheme;  // "" when the client sends no certificate
  };
  const std::string openssl = "openssl s_client -connect 127.0.0.1:PORT -tls1_2 -CAfile " + Keys().File("root.pem");
  const Case cases[] = {
      {"RSA, openssl", "openssl",
       openssl + " -cert " + Keys().File("crsa.pem") + " -key " + Keys().File("crsa.key"), "RSA_SHA256"},
      {"RSA, gnutls", "gnutls-cli",
       "gnutls-cli --x509cafile " + Keys().File("root.pem") + " --x509certfile " + Keys().File("crsa.pem") +
           " --x509keyfile " + Keys().File("crsa.key") + " --priority NORMAL:-VERS-ALL:+VERS-TLS1.2 -p PORT localhost",
       "RSA_SHA256"},
      {"TLS 1.0, RSA", "openssl",
       "openssl s_client -connect 127.0.0.1:PORT -tls1 -cipher AES128-SHA@SECLEVEL=0 -cert " + Keys().File("crsa.pem") +
           " -key " + Keys().File("crsa.key"),
       "RSA_MD5SHA1"},
  };
  std::string missing;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings settings;
    settings.askCertificate = true;
    const auto [out, served] = RunClient(settings, c.tool, c.options);
    if (out.empty()) {
      missing += std::string(" ") + c.tool;
      continue;
    }
    ASSERT_EQ(served.size(), 1u) << out;
    EXPECT_TRUE(served[0].Logged("CertificateVerify message received")) << out;
    EXPECT_FALSE(served[0].Logged("Could not validate client certificate verify message"));
    EXPECT_EQ(served[0].remoteSignatureScheme, c.remoteScheme);
    EXPECT_TRUE(served[0].Logged(kClientGotPast)) << served[0].lastError;
  }
  if (!missing.empty()) GTEST_SKIP() << "not installed:" << missing;
}

TEST_F(ServerPeers, Tls13ClientOrderAndRetryRequest) {
  struct Case {
    const char* name;
    const char* groups;  // the server's TLS13SupportedGroups, null: the default
    std::string options;
    const char* suite;  // the log line of the choice
    const char* group;
    bool retry;
  };
  const std::string openssl = "openssl s_client -msg -connect 127.0.0.1:PORT -tls1_3 -servername localhost";
  const Case cases[] = {
      {"the client's first suite", nullptr,
       openssl + " -groups X25519:P-256 -ciphersuites TLS_AES_256_GCM_SHA384:TLS_AES_128_GCM_SHA256",
       "Selected Cipher Suite: TLS_AES_256_GCM_SHA384 (0x1302)", "Selected Group: ecdhe_x25519", false},
      {"the other order", nullptr,
       openssl + " -groups P-256:X25519 -ciphersuites TLS_CHACHA20_POLY1305_SHA256:TLS_AES_256_GCM_SHA384",
       "Selected Cipher Suite: TLS_CHACHA20_POLY1305_SHA256 (0x1303)", "Selected Group: ecdhe_secp256r1", false},
      {"a retry for P-256", "ecdhe_secp256r1", openssl + " -groups X25519:P-256",
       "Selected Cipher Suite: TLS_AES_256_GCM_SHA384 (0x1302)", "Selected Group: ecdhe_secp256r1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings settings;
    settings.tls13Groups = c.groups;
    const auto [out, served] = RunClient(settings, "openssl", c.options);
    ASSERT_EQ(served.size(), 1u) << out;
    EXPECT_TRUE(served[0].Logged(c.suite)) << out;
    EXPECT_TRUE(served[0].Logged(c.group));
    EXPECT_TRUE(served[0].Logged("ServerHello message sent"));
    EXPECT_EQ(served[0].Logged("HelloRetryRequest message sent"), c.retry);
    // s_client sent its second hello after the retry request.
    size_t hellos = 0;
    for (size_t at = 0; (at = out.find(">>> TLS 1.3, Handshake", at)) != std::string::npos; ++at) {
      if (out.compare(out.find(']', at) + 3, 11, "ClientHello") == 0) ++hellos;
    }
    EXPECT_EQ(hellos, c.retry ? 2u : 1u);
  }
}

// The scanner's report of a server with the default settings (it serves
// up to connections of the scanner's), its runs of spaces folded to one;
// "" when the scanner is missing.
std::string Scan(const std::string& tool, const std::string& options, int connections) {
  if (Shell("command -v " + tool + " >/dev/null 2>&1 && echo yes") != "yes\n") return "";
  LoopbackTlsServer server(Configure(Settings()), connections, "", 100);
  if (server.Port() == 0) return "";
  std::string out = Shell("timeout 90 " + tool + " " + options + std::to_string(server.Port()) + " 2>&1");
  server.Stop();
  std::string folded;
  for (char ch : out) {
    if (ch != ' ' || folded.empty() || folded.back() != ' ') folded += ch;
  }
  return folded;
}

TEST_F(ServerPeers, TestsslReport) {
  const std::string out = Scan("testssl", "--quiet --color 0 --warnings off --nodns none --ip 127.0.0.1 "
                                          "--protocols --server-preference --renegotiation --ccs-injection "
                                          "--tls-fallback localhost:", 400);
  if (out.empty()) GTEST_SKIP() << "testssl is not installed";
  for (const char* line : {
           "SSLv3 not offered (OK)", "TLS 1.2 offered (OK)", "TLS 1.3 offered (OK)",
           // The client's order decides.
           "Has server cipher order? no",
           "CCS (CVE-2014-0224) not vulnerable (OK)",
           "Secure Renegotiation (RFC 5746) supported (OK)",
           "TLS_FALLBACK_SCSV (RFC 7507) Downgrade attack prevention supported (OK)",
       }) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  }
}

TEST_F(ServerPeers, SslscanReport) {
  const std::string out = Scan("sslscan", "--no-colour --no-ciphersuites --no-fallback --no-renegotiation "
                                          "--no-compression --show-sigs 127.0.0.1:", 400);
  if (out.empty()) GTEST_SKIP() << "sslscan is not installed";
  for (const char* line : {
           "SSLv3 disabled", "TLSv1.0 enabled", "TLSv1.2 enabled", "TLSv1.3 enabled",
           "TLSv1.2 not vulnerable to heartbleed", "TLSv1.3 128 bits x25519", "TLSv1.3 112 bits ffdhe2048",
           "TLSv1.2 128 bits secp256r1",
           // An RSA certificate signs TLS 1.3 with RSA-PSS alone.
           "TLSv1.3 rsa_pss_rsae_sha256",
       }) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  }
  EXPECT_EQ(out.find("TLSv1.3 rsa_pkcs1"), std::string::npos);
}

}  // namespace
}  // namespace velquor
