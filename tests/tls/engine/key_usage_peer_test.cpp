// The extended key usage of the peer's leaf over real TLS: the engine as a
// client refuses an openssl s_server whose certificate allows only
// clientAuth or only emailProtection and takes one that allows serverAuth;
// the engine as a TLS 1.3 server that asks for a client certificate refuses
// an openssl s_client whose certificate lacks clientAuth.
#include <gtest/gtest.h>

#include <string>

#include "pki/local_ca.h"
#include "tls/engine/peer_driver.h"
#include "tls/engine/server_peer_support.h"
#include "tls/engine/server_test_support.h"

namespace velquor {
namespace {

using tls_test::Connection;
using tls_test::MemoryOwner;

const test_ca::LocalCa& Ca() {
  static test_ca::LocalCa ca;
  return ca;
}

constexpr int kWrongUsage = static_cast<int>(0x800B0110);

TEST(KeyUsagePeers, ClientJudgesTheServersCertificate) {
  if (!Ca().Ok()) GTEST_SKIP() << "openssl could not make the test CA";
  const struct {
    const char* leaf;
    int status;
  } cases[] = {{"leaf", 0}, {"clientleaf", kWrongUsage}, {"mailleaf", kWrongUsage}};
  for (const auto& c : cases) {
    for (const int protocols : {0x0C00, 0x3000}) {
      SCOPED_TRACE(std::string(c.leaf) + (protocols == 0x3000 ? ", TLS 1.3" : ", TLS 1.2"));
      tls_test::OpensslServer server(Ca().File(std::string(c.leaf) + ".pem"), Ca().File(std::string(c.leaf) + ".key"),
                                     "-cert_chain " + Ca().File("inter.pem"));
      ASSERT_TRUE(server.Up()) << server.Output();
      MemoryOwner owner;
      TlsEngine engine;
      tls_test::InitLocalhostClient(engine, owner, protocols, Ca().File("root.pem"));
      Connection connection(tls_test::ConnectLoopback(server.port));
      ASSERT_TRUE(connection.Ok());
      const int rc = connection.Handshake(engine, owner);
      EXPECT_EQ(owner.verifyStatus, c.status);
      if (c.status == 0) {
        EXPECT_EQ(rc, 0) << owner.lastErrorText;
        EXPECT_EQ(connection.Exchange(engine, owner, "GET / HTTP/1.0\r\n\r\n", "</HTML>"), 0) << server.Output();
      } else {
        EXPECT_NE(rc, 0);
        EXPECT_EQ(owner.verifyText, "[0x800b0110] The certificate is not valid for the requested usage.");
        EXPECT_EQ(owner.lastErrorText, "Server certificate verification failed. Connection aborted.");
      }
    }
  }
}

TEST(KeyUsagePeers, ServerJudgesTheClientsCertificate) {
  if (!Ca().Ok() || !tls_test::Keys().Ok()) GTEST_SKIP() << "openssl could not make the test certificates";
  const struct {
    const char* leaf;
    bool accepted;
  } cases[] = {{"clientleaf", true}, {"leaf", false}, {"mailleaf", false}};
  // TLS 1.3: this server's TLS 1.2 CertificateRequest names RSA and DSS
  // certificate types only, for which s_client holds back a P-256 one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.leaf);
    tls_test::LoopbackTlsServer server([](TlsEngine& engine) {
      engine.requestClientCertificate = 1;
      engine.SetCACertFilePaths(Ca().File("root.pem").c_str());
      tls_test::LoadCertificate(engine, "rsa");
    });
    ASSERT_GT(server.Port(), 0);
    const std::string out = tls_test::Shell(
        "(sleep 1; echo hello; sleep 1) | timeout 10 openssl s_client -connect 127.0.0.1:" +
        std::to_string(server.Port()) + " -tls1_3 -cert " + Ca().File(std::string(c.leaf) + ".pem") + " -key " +
        Ca().File(std::string(c.leaf) + ".key") + " -cert_chain " + Ca().File("inter.pem") + " 2>&1");
    const std::vector<tls_test::ServedConnection> served = server.Wait();
    ASSERT_EQ(served.size(), 1u) << out;
    EXPECT_EQ(served[0].completed, c.accepted) << served[0].lastError << "\n" << out;
    if (c.accepted) {
      EXPECT_EQ(served[0].received, "hello\n");
    } else {
      EXPECT_EQ(served[0].lastError, "Client certificate verification failed. Connection aborted.");
      EXPECT_EQ(served[0].received, "");
    }
  }
}

}  // namespace
}  // namespace velquor
