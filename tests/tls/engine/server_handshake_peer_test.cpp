// Whole handshakes of the server engine with real clients on loopback: the
// client verifies the server's chain, the server checks the client's
// certificate when it asks for one, and application data crosses both ways
// (the client's line in, the server's "velquor" line out), for TLS 1.3 and
// TLS 1.2 with each key kind the server signs with; and the engine as a
// client with a certificate of each kind against openssl s_server, which
// checks it. A Go crypto/tls client does the same against the server, and
// a server that serves one connection after another resumes the TLS 1.2
// sessions it completed, and only those.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <string>

#include "tls/engine/go_program.h"
#include "tls/engine/peer_driver.h"
#include "tls/engine/server_peer_support.h"
#include "tls/engine/server_test_support.h"

namespace velquor {
namespace {

using namespace tls_test;

class ServerHandshakes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Keys().Ok()) GTEST_SKIP() << "openssl could not make the test certificates";
  }
};

struct Case {
  const char* name;
  const char* certificate;  // the server's
  bool askCertificate;
  const char* tool;
  std::string command;  // PORT stands for the server's port
  const char* remoteScheme;  // the client's CertificateVerify, "" for none
  const char* sent = "hello\n";  // the start of what the client sends
  const char* groups = nullptr;   // the server's TLS 1.3 groups, null: the default
  const char* printed = nullptr;  // what the client prints, null: not checked
};

void RunCases(const std::vector<Case>& cases) {
  std::string missing;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (Shell("command -v " + std::string(c.tool) + " >/dev/null 2>&1 && echo yes") != "yes\n") {
      missing += std::string(" ") + c.tool;
      continue;
    }
    LoopbackTlsServer server([&c](TlsEngine& engine) {
      engine.requestClientCertificate = c.askCertificate ? 1 : 0;
      if (c.groups != nullptr) engine.SetTls13SupportedGroups(c.groups);
      engine.SetCACertFilePaths(Keys().File("root.pem").c_str());
      LoadCertificate(engine, c.certificate);
    });
    ASSERT_GT(server.Port(), 0);
    std::string command = c.command;
    for (size_t at; (at = command.find("PORT")) != std::string::npos;) command.replace(at, 4, std::to_string(server.Port()));
    const std::string out = Shell("(sleep 1; echo hello; sleep 1) | timeout 10 " + command + " 2>&1");
    const std::vector<ServedConnection> served = server.Wait();
    ASSERT_EQ(served.size(), 1u) << out;
    EXPECT_TRUE(served[0].completed) << served[0].lastError << "\n" << out;
    EXPECT_EQ(served[0].received.substr(0, std::strlen(c.sent)), c.sent) << out;
    EXPECT_NE(out.find("velquor"), std::string::npos) << out;
    EXPECT_EQ(served[0].remoteSignatureScheme, c.remoteScheme);
    EXPECT_EQ(served[0].Logged("HelloRetryRequest message sent"), c.groups != nullptr);
    if (c.printed != nullptr) {
      EXPECT_NE(out.find(c.printed), std::string::npos) << out;
    }
  }
  if (!missing.empty()) GTEST_SKIP() << "not installed:" << missing;
}

std::string OpensslClient(const std::string& options) {
  return "openssl s_client -connect 127.0.0.1:PORT -servername localhost -verify_return_error -verify_hostname "
         "localhost -CAfile " + Keys().File("root.pem") + " " + options;
}

// gnutls-cli with the priority string alone (not the machine's file, which
// may leave finite-field DH out).
std::string Gnutls(const std::string& priority) {
  return "env GNUTLS_SYSTEM_PRIORITY_FILE=/dev/null gnutls-cli --x509cafile " + Keys().File("root.pem") +
         " --priority " + priority + " -p PORT localhost";
}

// NSS tstclnt with an empty database of its own (-o takes the chain).
std::string Tstclnt(const std::string& range) {
  static TempDir db;
  static const bool made = Shell("certutil -N -d sql:" + db.Path() + " --empty-password 2>&1").empty();
  (void)made;
  return "tstclnt -d sql:" + db.Path() + " -h 127.0.0.1 -p PORT -V " + range + " -o";
}

std::string ClientKey(const std::string& name) {
  return " -cert " + Keys().File(name + ".pem") + " -key " + Keys().File(name + ".key");
}

TEST_F(ServerHandshakes, Tls13) {
  RunCases({
      {"RSA certificate", "rsa", false, "openssl", OpensslClient("-tls1_3"), ""},
      {"P-256 certificate", "ec", false, "openssl", OpensslClient("-tls1_3 -groups P-256"), ""},
      {"Ed25519 certificate", "ed25519", false, "openssl", OpensslClient("-tls1_3 -sigalgs ed25519"), ""},
      {"a retry request for P-256", "ec", false, "openssl", OpensslClient("-tls1_3 -groups X25519:P-256"), "",
       "hello\n", "ecdhe_secp256r1"},
      {"RSA client certificate", "ec", true, "openssl", OpensslClient("-tls1_3" + ClientKey("crsa")), "RSA_SHA256"},
      {"P-256 client certificate", "rsa", true, "openssl", OpensslClient("-tls1_3" + ClientKey("cec")),
       "IdEcPublicKey_SHA256"},
      {"Ed25519 client certificate", "rsa", true, "openssl", OpensslClient("-tls1_3" + ClientKey("ced25519")),
       "EdDSA_"},
      {"gnutls", "rsa", false, "gnutls-cli", Gnutls("NORMAL:-VERS-ALL:+VERS-TLS1.3"), ""},
      {"NSS tstclnt", "ec", false, "tstclnt", Tstclnt("tls1.3:tls1.3"), ""},
      {"curl", "ec", false, "curl",
       "curl -sS --max-time 3 --http0.9 --tlsv1.3 --cacert " + Keys().File("root.pem") +
           " --resolve localhost:PORT:127.0.0.1 https://localhost:PORT/",
       "", "GET / HTTP/1.1\r\n"},
  });
}

TEST_F(ServerHandshakes, Tls12) {
  RunCases({
      {"ECDHE_RSA", "rsa", false, "openssl", OpensslClient("-tls1_2 -cipher ECDHE-RSA-AES128-GCM-SHA256"), ""},
      {"ECDHE_ECDSA", "ec", false, "openssl", OpensslClient("-tls1_2 -cipher ECDHE-ECDSA-AES256-GCM-SHA384"), ""},
      {"ECDHE_ECDSA, the key's curve named second", "ec", false, "openssl", OpensslClient("-tls1_2 -groups P-384:P-256"),
       ""},
      {"ECDHE over X25519", "rsa", false, "openssl", OpensslClient("-tls1_2 -groups X25519"), ""},
      {"ECDHE_RSA, ChaCha20-Poly1305", "rsa", false, "openssl",
       OpensslClient("-tls1_2 -cipher ECDHE-RSA-CHACHA20-POLY1305"), ""},
      {"ECDHE_ECDSA, ChaCha20-Poly1305, gnutls", "ec", false, "gnutls-cli",
       Gnutls("NORMAL:-VERS-ALL:+VERS-TLS1.2:-CIPHER-ALL:+CHACHA20-POLY1305"), ""},
      {"DHE_RSA, ChaCha20-Poly1305, gnutls", "rsa", false, "gnutls-cli",
       Gnutls("NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+DHE-RSA:-CIPHER-ALL:+CHACHA20-POLY1305"), ""},
      {"NSS tstclnt", "rsa", false, "tstclnt", Tstclnt("tls1.2:tls1.2"), ""},
      {"DHE_RSA, gnutls", "rsa", false, "gnutls-cli", Gnutls("NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+DHE-RSA"), ""},
      {"RSA client certificate", "rsa", true, "openssl", OpensslClient("-tls1_2" + ClientKey("crsa")), "RSA_SHA256"},
      {"gnutls, RSA client certificate", "rsa", true, "gnutls-cli",
       Gnutls("NORMAL:-VERS-ALL:+VERS-TLS1.2") + " --x509certfile " + Keys().File("crsa.pem") + " --x509keyfile " +
           Keys().File("crsa.key"),
       "RSA_SHA256"},
  });
}

// A P-256 certificate signs no ECDHE_ECDSA exchange for a client whose groups
// leave P-256 out, and it serves no other suite: handshake_failure.
TEST_F(ServerHandshakes, EcdsaKeyNeedsItsCurveAmongTheClientsGroups) {
  LoopbackTlsServer server([](TlsEngine& engine) { LoadCertificate(engine, "ec"); });
  ASSERT_GT(server.Port(), 0);
  std::string command = OpensslClient("-tls1_2 -groups P-384");
  command.replace(command.find("PORT"), 4, std::to_string(server.Port()));
  const std::string out = Shell("(sleep 1; echo hello) | timeout 10 " + command + " 2>&1");
  const std::vector<ServedConnection> served = server.Wait();
  ASSERT_EQ(served.size(), 1u) << out;
  EXPECT_FALSE(served[0].completed);
  EXPECT_NE(out.find("alert handshake failure"), std::string::npos) << out;
  EXPECT_FALSE(served[0].Logged("Selected Group: ecdhe_secp384r1")) << out;
}

// Go's client checks the chain for "localhost", sends "from go" and prints
// the version, suite and certificate name it negotiated with the answer.
TEST_F(ServerHandshakes, GoClient) {
  std::string why;
  const std::string go = GoProgram("go_tls_client", why);
  if (go.empty()) GTEST_SKIP() << why;
  const std::string client = go + " 127.0.0.1:PORT " + Keys().File("root.pem");
  // Go's client takes its certificate and key as two more arguments.
  const auto key = [](const std::string& name) {
    return " " + Keys().File(name + ".pem") + " " + Keys().File(name + ".key");
  };
  RunCases({
      {"TLS 1.3, P-256 certificate", "ec", false, go.c_str(), client + " 13", "", "from go\n", nullptr,
       "version=0304 cipher=1301 peer=localhost answer=velquor\n"},
      {"TLS 1.3, RSA-2048 certificate", "rsa", false, go.c_str(), client + " 13", "", "from go\n", nullptr,
       "version=0304 cipher=1301 peer=localhost answer=velquor\n"},
      {"TLS 1.3, P-256 client certificate", "rsa", true, go.c_str(), client + " 13" + key("cec"),
       "IdEcPublicKey_SHA256", "from go\n", nullptr, "version=0304 cipher=1301 peer=localhost answer=velquor\n"},
      {"TLS 1.3, a retry request for P-256", "ec", false, go.c_str(), client + " 13", "", "from go\n",
       "ecdhe_secp256r1", "version=0304 cipher=1301 peer=localhost answer=velquor\n"},
      {"TLS 1.2, ECDHE_RSA", "rsa", false, go.c_str(), client + " 12", "", "from go\n", nullptr,
       "version=0303 cipher=c02f peer=localhost answer=velquor\n"},
      {"TLS 1.2, RSA client certificate", "ec", true, go.c_str(), client + " 12" + key("crsa"), "RSA_SHA256",
       "from go\n", nullptr, "version=0303 cipher=c02b peer=localhost answer=velquor\n"},
  });
}

// Go's ClientSessionCache keeps the TLS 1.3 ticket of the first connection
// and offers it on the second, which the server resumes.
TEST_F(ServerHandshakes, GoClientResumes) {
  std::string why;
  const std::string go = GoProgram("go_tls_client", why);
  if (go.empty()) GTEST_SKIP() << why;
  LoopbackTlsServer server(
      [](TlsEngine& engine) {
        engine.SetCACertFilePaths(Keys().File("root.pem").c_str());
        LoadCertificate(engine, "ec");
      },
      2);
  ASSERT_GT(server.Port(), 0);
  const std::string out =
      Shell("timeout 20 " + go + " 127.0.0.1:" + std::to_string(server.Port()) + " " + Keys().File("root.pem") +
            " 13r 2>&1");
  const std::vector<ServedConnection> served = server.Wait(2);
  ASSERT_EQ(served.size(), 2u) << out;
  EXPECT_EQ(out, "resumed=true version=0304 cipher=1301 peer=localhost answer=velquor\n");
  EXPECT_FALSE(served[0].resumed);
  EXPECT_TRUE(served[1].resumed);
  EXPECT_TRUE(served[0].Logged("NewSessionTicket message sent"));
  EXPECT_FALSE(served[1].Logged("Certificate sent to peer"));
  for (const ServedConnection& connection : served) EXPECT_EQ(connection.received, "from go\n");
}

// openssl s_client keeps the session of a full handshake (TLS 1.2: the
// session id; TLS 1.3: the server's ticket) and offers it on its next
// connection to the same server engine, which resumes it: an abbreviated
// handshake ("Reused") that still carries data both ways.
TEST_F(ServerHandshakes, ResumesSessions) {
  const struct Case {
    const char* name;
    const char* options;
    const char* reused;
    const char* groups = nullptr;  // the server's TLS 1.3 groups: a retry request before each hello
    const char* second = nullptr;  // the second connection's options, null: the same
  } cases[] = {
      {"TLS 1.2 session id", "-tls1_2 -no_ticket", "Reused, TLSv1.2"},
      {"TLS 1.3 ticket", "-tls1_3", "Reused, TLSv1.3"},
      {"TLS 1.3 ticket, AES-256 suite", "-tls1_3 -ciphersuites TLS_AES_256_GCM_SHA384", "Reused, TLSv1.3"},
      // The binder of the second hello covers message_hash and the retry request.
      {"TLS 1.3 ticket after a retry request", "-tls1_3 -groups X25519:P-256", "Reused, TLSv1.3", "ecdhe_secp256r1"},
      // A SHA-384 ticket offered with SHA-256 suites only: a full handshake.
      {"TLS 1.3 ticket of another hash", "-tls1_3 -ciphersuites TLS_AES_256_GCM_SHA384", "New, TLSv1.3", nullptr,
       "-tls1_3 -ciphersuites TLS_AES_128_GCM_SHA256"},
      // The server's tickets allow no early data (it keeps no replay check),
      // so s_client holds its early data back and resumes without it.
      {"TLS 1.3 ticket, early data held back", "-tls1_3", "Reused, TLSv1.3", nullptr, "-tls1_3 -early_data EARLY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackTlsServer server(
        [&c](TlsEngine& engine) {
          if (c.groups != nullptr) engine.SetTls13SupportedGroups(c.groups);
          engine.SetCACertFilePaths(Keys().File("root.pem").c_str());
          LoadCertificate(engine, "rsa");
        },
        2, "velquor\n", 20, true);
    ASSERT_GT(server.Port(), 0);
    TempDir dir;
    const auto client = [&](const char* options) {
      return "(sleep 1; echo hello; sleep 1) | timeout 10 openssl s_client -connect 127.0.0.1:" +
             std::to_string(server.Port()) + " -servername localhost -verify_return_error -CAfile " +
             Keys().File("root.pem") + " " + options + " ";
    };
    const std::string first = Shell(client(c.options) + "-sess_out " + dir.File("session.pem") + " 2>&1");
    std::string again = c.second != nullptr ? c.second : c.options;
    if (const size_t at = again.find("EARLY"); at != std::string::npos) {
      std::ofstream(dir.File("early.txt")) << "early\n";
      again.replace(at, 5, dir.File("early.txt"));
    }
    const std::string second = Shell(client(again.c_str()) + "-sess_in " + dir.File("session.pem") + " 2>&1");
    if (again.find("-early_data") != std::string::npos) {
      EXPECT_NE(second.find("Early data was not sent"), std::string::npos) << second;
    }
    const std::vector<ServedConnection> served = server.Wait(2);
    ASSERT_EQ(served.size(), 2u) << first << second;
    EXPECT_NE(first.find("New, TLSv1."), std::string::npos) << first;
    EXPECT_NE(second.find(c.reused), std::string::npos) << second;
    const bool resumes = std::string(c.reused).find("Reused") == 0;
    EXPECT_FALSE(served[0].resumed);
    EXPECT_EQ(served[1].resumed, resumes);
    // Abbreviated: no certificate, no key exchange.
    EXPECT_TRUE(served[0].Logged("Certificate sent to peer"));
    EXPECT_EQ(served[1].Logged("Certificate sent to peer"), !resumes);
    EXPECT_FALSE(served[1].Logged("Master Secret Key generated"));
    EXPECT_EQ(served[1].Logged("HelloRetryRequest message sent"), c.groups != nullptr);
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(served[i].completed) << served[i].lastError;
      EXPECT_EQ(served[i].received, "hello\n");
    }
    EXPECT_NE(second.find("velquor"), std::string::npos) << second;
  }
}

// A handshake that fails leaves nothing to resume: the server refuses the
// client's certificate (it trusts another root) after the client has sent
// its ChangeCipherSpec and kept the session. The client's next offer of
// that session gets a full handshake with a new id; the session of that
// completed handshake is then resumed.
TEST_F(ServerHandshakes, FailedHandshakeLeavesNoSession) {
  std::atomic<int> connection{0};
  LoopbackTlsServer server(
      [&connection](TlsEngine& engine) {
        const bool first = connection++ == 0;
        engine.requestClientCertificate = first ? 1 : 0;
        engine.SetCACertFilePaths(Keys().File(first ? "ec.pem" : "root.pem").c_str());
        LoadCertificate(engine, "rsa");
      },
      3, "velquor\n", 20, true);
  ASSERT_GT(server.Port(), 0);
  TlsEngine engine;
  ByteString offered[3];
  int handshakes[3];
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    MemoryOwner owner;
    InitLocalhostClient(engine, owner, 0x0C00, Keys().File("root.pem"));
    ASSERT_EQ(LoadCertificate(engine, "crsa"), 0);
    ASSERT_EQ(offered[i].CopyFrom(engine.CachedSession().sessionId), 0);
    Connection link(ConnectLoopback(server.Port()));
    ASSERT_TRUE(link.Ok());
    handshakes[i] = link.Handshake(engine, owner);
    if (handshakes[i] == 0) {
      EXPECT_EQ(link.Exchange(engine, owner, "hello\n", "velquor\n"), 0) << owner.lastErrorText;
    }
  }
  const std::vector<ServedConnection> served = server.Wait(3);
  ASSERT_EQ(served.size(), 3u);
  EXPECT_NE(handshakes[0], 0);
  EXPECT_FALSE(served[0].completed);
  ASSERT_FALSE(offered[1].IsEmpty()) << "the client kept no session of the failed handshake";
  EXPECT_EQ(handshakes[1], 0);
  EXPECT_TRUE(served[1].completed) << served[1].lastError;
  EXPECT_FALSE(served[1].resumed);
  EXPECT_FALSE(offered[2].Equals(offered[1]));
  EXPECT_EQ(handshakes[2], 0);
  EXPECT_TRUE(served[2].resumed) << served[2].lastError;
  EXPECT_EQ(engine.resumed, 1);
  EXPECT_EQ(served[2].received, "hello\n");
}

// The engine as a client with a certificate of each kind against openssl
// s_server that demands one (-Verify 1) and allows the signature
// algorithms given: the server's status page names the client's
// certificate and the scheme it was checked with.
TEST_F(ServerHandshakes, ClientCertificatesOpensslChecks) {
  struct ClientCase {
    const char* name;
    const char* key;
    int protocols;
    const char* sigalgs;
    const char* scheme;  // TLS 1.2: the engine's localSignatureScheme
    int code;            // TLS 1.3: the scheme of its CertificateVerify
  };
  const ClientCase cases[] = {
      {"TLS 1.3, RSA", "crsa", 0x3000, "rsa_pss_rsae_sha384:ecdsa_secp256r1_sha256", nullptr, 0x0805},
      {"TLS 1.3, P-256", "cec", 0x3000, "rsa_pss_rsae_sha256:ecdsa_secp256r1_sha256", nullptr, 0x0403},
      {"TLS 1.3, Ed25519", "ced25519", 0x3000, "rsa_pss_rsae_sha256:ed25519", nullptr, 0x0807},
      {"TLS 1.2, RSA", "crsa", 0x0C00, "RSA+SHA512:ECDSA+SHA256", "RSA_sha512", 0},
      {"TLS 1.2, P-256", "cec", 0x0C00, "RSA+SHA256:ECDSA+SHA384", "IdEcPublicKey_sha384", 0},
      {"TLS 1.2, Ed25519", "ced25519", 0x0C00, "RSA+SHA256:ed25519", "EdDSA_", 0},
  };
  for (const ClientCase& c : cases) {
    SCOPED_TRACE(c.name);
    tls_test::OpensslServer server(Keys().File("rsa.pem"), Keys().File("rsa.key"),
                                   std::string("-Verify 1 -verify_return_error -CAfile ") + Keys().File("root.pem") +
                                       " -sigalgs " + c.sigalgs + (c.protocols == 0x3000 ? " -tls1_3" : " -tls1_2"));
    ASSERT_TRUE(server.Up()) << server.Output();
    MemoryOwner owner;
    TlsEngine engine;
    InitLocalhostClient(engine, owner, c.protocols, Keys().File("root.pem"));
    ASSERT_EQ(LoadCertificate(engine, c.key), 0);
    Connection connection(ConnectLoopback(server.port));
    ASSERT_TRUE(connection.Ok());
    ASSERT_EQ(connection.Handshake(engine, owner), 0) << owner.lastErrorText << "\n" << server.Output();
    EXPECT_EQ(connection.Exchange(engine, owner, "GET / HTTP/1.0\r\n\r\n", "</HTML>"), 0) << server.Output();
    EXPECT_NE(owner.delivered.find("Client certificate"), std::string::npos) << owner.delivered;
    if (c.scheme != nullptr) {
      EXPECT_EQ(std::string(engine.localSignatureScheme.CStr()), c.scheme);
    } else {
      EXPECT_EQ(engine.currentState.localSignatureSchemeCode, c.code);
    }
  }
}

}  // namespace
}  // namespace velquor
