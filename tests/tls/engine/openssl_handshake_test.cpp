// Whole client handshakes against openssl s_server on loopback, each ended
// with a request that s_server answers with its status page: TLS 1.2 with
// ECDHE (RSA and ECDSA), DHE and RSA key exchange, GCM, ChaCha20-Poly1305
// (ECDHE) and CBC suites of SHA-256 and SHA-384, the extended master secret
// on and off, TLS 1.0 and 1.1; TLS 1.3 with its three suites, every group, a
// forced HelloRetryRequest and ALPN; the refusal of a weak DHE prime; the
// secure renegotiation signal of every hello.
#include <gtest/gtest.h>

#include <string>

#include "tls/engine/peer_certificates.h"
#include "tls/engine/peer_driver.h"

namespace velquor {
namespace {

using tls_test::Connection;
using tls_test::MemoryOwner;
using tls_test::PeerCertificates;

struct Case {
  const char* name;
  const char* key;            // the server certificate's key kind
  const char* serverOptions;  // added to s_server's command line
  int protocols;              // the client's enabled protocols
  const char* suites;         // the client's SSLEnabledCipherSuites, null for the default
  const char* keyShares;      // TLS13KeyShareGroups, null for the default
  int extendedMasterSecret;
  int version;        // negotiated
  uint32_t suite;     // negotiated
  const char* alpn;   // offered, and expected back
};

void Configure(TlsEngine& engine, MemoryOwner& owner, const Case& c) {
  tls_test::InitLocalhostClient(engine, owner, c.protocols, PeerCertificates::Get().Root());
  if (c.suites != nullptr) engine.SetEnabledCipherSuites(c.suites);
  if (c.keyShares != nullptr) engine.SetTls13KeyShareGroups(c.keyShares);
  if (c.alpn != nullptr) engine.SetAlpnProtocols(c.alpn);
  engine.useExtendedMasterSecret = c.extendedMasterSecret;
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class OpensslHandshake : public ::testing::TestWithParam<Case> {};

TEST_P(OpensslHandshake, CompletesAndCarriesARequest) {
  const Case& c = GetParam();
  if (!PeerCertificates::Get().Ok() || PeerCertificates::Get().Leaf(c.key).empty()) {
    GTEST_SKIP() << "openssl could not make the certificates";
  }
  PeerCertificates& certificates = PeerCertificates::Get();
  tls_test::OpensslServer server(certificates.Leaf(c.key), certificates.Key(c.key), c.serverOptions);
  if (!server.Up()) GTEST_SKIP() << "openssl s_server did not start: " << server.Why();
  MemoryOwner owner;
  TlsEngine engine;
  Configure(engine, owner, c);
  Connection connection(tls_test::ConnectLoopback(server.port));
  ASSERT_TRUE(connection.Ok());
  ASSERT_EQ(connection.Handshake(engine, owner), 0) << owner.lastErrorText << "\n" << server.Output();
  EXPECT_EQ(owner.verifyText, "OK");
  EXPECT_EQ(engine.currentState.version, c.version);
  EXPECT_EQ(engine.currentState.readSelection.Suite.Code, c.suite);
  EXPECT_EQ(engine.state, TlsEngineState::Open);
  if (c.alpn != nullptr) {
    EXPECT_STREQ(engine.negotiatedAlpn.CStr(), c.alpn);
  }
  ASSERT_EQ(connection.Exchange(engine, owner, "GET / HTTP/1.0\r\n\r\n", "</BODY></HTML>"), 0)
      << owner.lastErrorText;
  EXPECT_NE(owner.delivered.find("HTTP/1.0 200 ok"), std::string::npos);
  // The server saw the extended master secret exactly when both sides use it.
  if (c.version == 0x0303) {
    EXPECT_EQ(engine.extendedMasterSecretInUse, c.extendedMasterSecret);
  }
}

constexpr int kTls12 = 0x0C00;
constexpr int kTls13 = 0x3000;
constexpr const char* kX25519 = "ecdhe_x25519";

INSTANTIATE_TEST_SUITE_P(
    Tls12, OpensslHandshake,
    ::testing::Values(
        Case{"EcdheRsaAes128Gcm", "rsa", "-tls1_2", kTls12, nullptr, nullptr, 1, 0x0303, 0xC02F, nullptr},
        // A certificate request the client answers with an empty Certificate.
        Case{"CertificateRequested", "rsa", "-tls1_2 -verify 1", kTls12, nullptr, nullptr, 1, 0x0303, 0xC02F,
             nullptr},
        Case{"EcdheRsaAes256Sha384Cbc", "rsa", "-tls1_2 -cipher ECDHE-RSA-AES256-SHA384", kTls12, nullptr, nullptr, 1,
             0x0303, 0xC028, nullptr},
        Case{"EcdheEcdsaAes256GcmSha384", "ecdsa", "-tls1_2 -cipher ECDHE-ECDSA-AES256-GCM-SHA384", kTls12, nullptr,
             nullptr, 1, 0x0303, 0xC02C, nullptr},
        Case{"EcdheEcdsaAes128CbcSha", "ecdsa", "-tls1_2 -cipher ECDHE-ECDSA-AES128-SHA", kTls12, nullptr, nullptr, 0,
             0x0303, 0xC009, nullptr},
        Case{"EcdheX25519", "rsa", "-tls1_2 -groups X25519", 0x3C00, nullptr, nullptr, 1, 0x0303, 0xC02F, nullptr},
        Case{"DheRsaFfdhe2048", "rsa", "-tls1_2 -cipher DHE-RSA-AES128-GCM-SHA256", kTls12, nullptr, nullptr, 1,
             0x0303, 0x009E, nullptr},
        Case{"EcdheRsaChacha20", "rsa", "-tls1_2 -cipher ECDHE-RSA-CHACHA20-POLY1305", kTls12, nullptr, nullptr, 1,
             0x0303, 0xCCA8, nullptr},
        Case{"EcdheEcdsaChacha20", "ecdsa", "-tls1_2 -cipher ECDHE-ECDSA-CHACHA20-POLY1305", kTls12, nullptr, nullptr,
             0, 0x0303, 0xCCA9, nullptr},
        // RSA-PSS and Ed25519 certificates sign with the schemes of their keys.
        Case{"RsaPssCertificate", "rsapss", "-tls1_2", kTls12, nullptr, nullptr, 1, 0x0303, 0xC02F, nullptr},
        Case{"Ed25519Certificate", "ed25519", "-tls1_2", kTls12, nullptr, nullptr, 1, 0x0303, 0xC02C, nullptr},
        Case{"DheRsaCbcSha256", "rsa", "-tls1_2 -cipher DHE-RSA-AES256-SHA256", kTls12, nullptr, nullptr, 0, 0x0303,
             0x006B, nullptr},
        Case{"RsaAes128GcmSha256", "rsa", "-tls1_2 -cipher AES128-GCM-SHA256", kTls12, nullptr, nullptr, 1, 0x0303,
             0x009C, nullptr},
        Case{"RsaAes256GcmSha384NoEms", "rsa", "-tls1_2 -cipher AES256-GCM-SHA384", kTls12, nullptr, nullptr, 0,
             0x0303, 0x009D, nullptr},
        Case{"RsaAes128CbcSha", "rsa", "-tls1_2 -cipher AES128-SHA", kTls12, nullptr, nullptr, 1, 0x0303, 0x002F,
             nullptr},
        Case{"Tls11EcdheRsa", "rsa", "-tls1_1 -cipher ECDHE-RSA-AES128-SHA@SECLEVEL=0", 0x0FC0, nullptr, nullptr, 1,
             0x0302, 0xC013, nullptr},
        Case{"Tls10DheRsa", "rsa", "-tls1 -cipher DHE-RSA-AES256-SHA@SECLEVEL=0", 0x0FC0, nullptr, nullptr, 1, 0x0301,
             0x0039, nullptr},
        Case{"Tls10RsaEcdsa", "ecdsa", "-tls1 -cipher ECDHE-ECDSA-AES256-SHA@SECLEVEL=0", 0x0FC0, nullptr, nullptr, 0,
             0x0301, 0xC00A, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Tls13, OpensslHandshake,
    ::testing::Values(
        Case{"Aes128GcmEcdsa", "ecdsa", "-tls1_3 -ciphersuites TLS_AES_128_GCM_SHA256", kTls13, nullptr, kX25519, 1,
             0x0304, 0x1301, nullptr},
        Case{"Aes256GcmRsa", "rsa", "-tls1_3 -ciphersuites TLS_AES_256_GCM_SHA384", kTls13, nullptr, kX25519, 1,
             0x0304, 0x1302, nullptr},
        Case{"Chacha20Rsa", "rsa", "-tls1_3 -ciphersuites TLS_CHACHA20_POLY1305_SHA256 -alpn h2", 0x3C00, nullptr, kX25519, 1,
             0x0304, 0x1303, "h2"},
        Case{"RsaPssCertificate", "rsapss", "-tls1_3", kTls13, nullptr, nullptr, 1, 0x0304, 0x1302, nullptr},
        Case{"Ed25519Certificate", "ed25519", "-tls1_3", kTls13, nullptr, nullptr, 1, 0x0304, 0x1302, nullptr},
        Case{"X448ByRetry", "ecdsa", "-tls1_3 -groups X448", kTls13, nullptr, kX25519, 1, 0x0304, 0x1302, nullptr},
        Case{"P256", "ecdsa", "-tls1_3 -groups P-256", kTls13, nullptr, nullptr, 1, 0x0304, 0x1302, nullptr},
        Case{"P384", "ecdsa", "-tls1_3 -groups P-384", kTls13, nullptr, nullptr, 1, 0x0304, 0x1302, nullptr},
        Case{"P521ByRetry", "ecdsa", "-tls1_3 -groups P-521", kTls13, nullptr, nullptr, 1, 0x0304, 0x1302, nullptr},
        Case{"CertificateRequested", "ecdsa", "-tls1_3 -verify 1", kTls13, nullptr, nullptr, 1, 0x0304, 0x1302,
             nullptr},
        Case{"CertificateRequestedAfterRetry", "ecdsa", "-tls1_3 -verify 1 -groups P-521", kTls13, nullptr, nullptr, 1,
             0x0304, 0x1302, nullptr},
        Case{"Ffdhe2048", "ecdsa", "-tls1_3 -groups ffdhe2048", kTls13, nullptr, nullptr, 1, 0x0304, 0x1302, nullptr},
        Case{"Ffdhe3072", "ecdsa", "-tls1_3 -groups ffdhe3072", kTls13, nullptr, nullptr, 1, 0x0304, 0x1302, nullptr},
        Case{"Ffdhe4096ByRetry", "ecdsa", "-tls1_3 -groups ffdhe4096", kTls13, nullptr, kX25519, 1, 0x0304, 0x1302,
             nullptr},
        Case{"Ffdhe6144ByRetry", "ecdsa", "-tls1_3 -groups ffdhe6144", kTls13, nullptr, kX25519, 1, 0x0304, 0x1302,
             nullptr},
        Case{"Ffdhe8192ByRetry", "ecdsa", "-tls1_3 -groups ffdhe8192", kTls13, nullptr, kX25519, 1, 0x0304, 0x1302,
             nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// s_server with 1024-bit DHE parameters: the client refuses the group (the
// smallest it takes is RFC 7919's 2048 bits) with a fatal illegal_parameter
// alert. (DheRsaFfdhe2048 above takes s_server's own 2048-bit group.)
TEST(OpensslWeakDh, A1024BitGroupIsRefused) {
  PeerCertificates& certificates = PeerCertificates::Get();
  if (!certificates.Ok() || certificates.Leaf("rsa").empty()) GTEST_SKIP() << "openssl could not make the certificates";
  tls_test::TempDir dir;
  const std::string parameters = dir.File("dh1024.pem");
  const std::string made = tls_test::Shell(tls_test::OpensslCommand() + " dhparam -out " + parameters +
                                           " 1024 2>/dev/null && echo made");
  if (made.find("made") == std::string::npos) GTEST_SKIP() << "openssl dhparam failed";
  // Security level 0: openssl's own level would refuse to serve the group.
  tls_test::OpensslServer server(certificates.Leaf("rsa"), certificates.Key("rsa"),
                                 "-tls1_2 -cipher DHE-RSA-AES128-GCM-SHA256@SECLEVEL=0 -dhparam " + parameters);
  if (!server.Up()) GTEST_SKIP() << "openssl s_server did not start: " << server.Why();
  MemoryOwner owner;
  TlsEngine engine;
  Configure(engine, owner,
            Case{"", "rsa", "", kTls12, "TLS_DHE_RSA_WITH_AES_128_GCM_SHA256", nullptr, 1, 0, 0, nullptr});
  Connection connection(tls_test::ConnectLoopback(server.port));
  ASSERT_TRUE(connection.Ok());
  EXPECT_EQ(connection.Handshake(engine, owner), 286) << server.Output();
  EXPECT_EQ(owner.lastErrorText,
            "Received a weak ephemeral Diffie-Hellman key (less than 2048 bits) in Server Key Exchange handshake "
            "message.");
  const std::string& w = owner.written;
  ASSERT_GE(w.size(), 7u);
  EXPECT_EQ(w.substr(w.size() - 2), std::string("\x02\x2f", 2));  // fatal illegal_parameter
}

// A TLS 1.2 s_server learns of secure renegotiation from every hello the
// client sends: the TLS 1.2 one, the one that offers TLS 1.3 too, and with
// renegotiation off in the client (which then only refuses to renegotiate).
// s_server's status page says whether it saw renegotiation_info.
TEST(OpensslSecureRenegotiation, EveryHelloSignalsIt) {
  const struct {
    const char* name;
    int protocols;
    int renegotiation;
  } cases[] = {
      {"TLS 1.3 and 1.2 offered", 0x3C00, 1},
      {"TLS 1.2 only", kTls12, 1},
      {"TLS 1.3 and 1.2, renegotiation off", 0x3C00, 0},
  };
  PeerCertificates& certificates = PeerCertificates::Get();
  if (!certificates.Ok()) GTEST_SKIP() << "openssl could not make the certificates";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tls_test::OpensslServer server(certificates.Leaf("ecdsa"), certificates.Key("ecdsa"), "-tls1_2");
    ASSERT_TRUE(server.Up()) << server.Output();
    MemoryOwner owner;
    TlsEngine engine;
    tls_test::InitLocalhostClient(engine, owner, c.protocols, certificates.Root());
    engine.renegotiationEnabled = c.renegotiation;
    Connection connection(tls_test::ConnectLoopback(server.port));
    ASSERT_TRUE(connection.Ok());
    ASSERT_EQ(connection.Handshake(engine, owner), 0) << owner.lastErrorText << "\n" << server.Output();
    EXPECT_EQ(engine.currentState.version, 0x0303);
    EXPECT_EQ(engine.renegotiationInfoAgreed, 1);
    ASSERT_EQ(connection.Exchange(engine, owner, "GET / HTTP/1.0\r\n\r\n", "</BODY></HTML>"), 0);
    EXPECT_NE(owner.delivered.find("Secure Renegotiation IS supported"), std::string::npos) << owner.delivered;
  }
}

// The client keeps what s_server gives it to resume (a TLS 1.2 session id,
// an RFC 5077 ticket, a TLS 1.3 ticket) and a second engine that copied the
// session resumes it on the next connection: s_server's status page says
// "Reused" and no certificate comes the second time.
TEST(OpensslResumption, SecondConnectionResumes) {
  const struct {
    const char* name;
    const char* serverOptions;
    int protocols;
    bool ticket;
  } cases[] = {
      {"TLS 1.2 session id", "-tls1_2 -no_ticket", kTls12, false},
      {"TLS 1.2 ticket", "-tls1_2", kTls12, true},
      {"TLS 1.3 ticket", "-tls1_3", kTls13, true},
      {"TLS 1.3 ticket, AES-256", "-tls1_3 -ciphersuites TLS_AES_256_GCM_SHA384", kTls13, true},
  };
  PeerCertificates& certificates = PeerCertificates::Get();
  if (!certificates.Ok()) GTEST_SKIP() << "openssl could not make the certificates";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tls_test::OpensslServer server(certificates.Leaf("rsa"), certificates.Key("rsa"),
                                   std::string(c.serverOptions) + " -naccept 2");
    if (!server.Up()) GTEST_SKIP() << "openssl s_server did not start: " << server.Why();
    MemoryOwner firstOwner, secondOwner;
    TlsEngine first, second;
    tls_test::InitLocalhostClient(first, firstOwner, c.protocols, certificates.Root());
    {
      Connection connection(tls_test::ConnectLoopback(server.port));
      ASSERT_TRUE(connection.Ok());
      ASSERT_EQ(connection.Handshake(first, firstOwner), 0) << firstOwner.lastErrorText;
      ASSERT_EQ(connection.Exchange(first, firstOwner, "GET / HTTP/1.0\r\n\r\n", "</BODY></HTML>"), 0);
      EXPECT_NE(firstOwner.delivered.find("New, TLSv1."), std::string::npos);
    }
    EXPECT_EQ(first.resumed, 0);
    EXPECT_EQ(first.CachedSession().ticket.IsEmpty(), !c.ticket);
    EXPECT_TRUE(first.CachedSession().IsValid());
    tls_test::InitLocalhostClient(second, secondOwner, c.protocols, certificates.Root());
    ASSERT_EQ(second.CopySessionFrom(first), 0);
    Connection connection(tls_test::ConnectLoopback(server.port));
    ASSERT_TRUE(connection.Ok());
    ASSERT_EQ(connection.Handshake(second, secondOwner), 0) << secondOwner.lastErrorText << server.Output();
    EXPECT_EQ(second.resumed, 1);
    ASSERT_EQ(connection.Exchange(second, secondOwner, "GET / HTTP/1.0\r\n\r\n", "</BODY></HTML>"), 0);
    EXPECT_NE(secondOwner.delivered.find("Reused, TLSv1."), std::string::npos) << secondOwner.delivered;
    EXPECT_EQ(secondOwner.verifyText, "");  // no certificate to check when resuming
  }
}

}  // namespace
}  // namespace velquor
