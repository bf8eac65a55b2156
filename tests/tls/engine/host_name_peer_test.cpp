// The host-name check over real TLS: the engine as a client of an openssl
// s_server that presents a leaf without alternative names, or under an
// intermediate whose name constraints permit only example.com, whose names
// hold a NUL. Each certificate is judged beside `openssl verify
// -verify_hostname`.
#include <gtest/gtest.h>

#include <string>

#include "pki/edited_name_certificates.h"
#include "tls/engine/peer_driver.h"

namespace velquor {
namespace {

using tls_test::Connection;
using tls_test::MemoryOwner;

TEST(HostNamePeers, NamesHoldingANulNameNoHost) {
  test_ca::EditedNameCertificates ca;
  if (!ca.Ok()) GTEST_SKIP() << "openssl could not make the test CA";
  const std::string nul(1, '\0');
  const struct {
    const char* name;
    test_ca::EditedLeaf leaf;
    const char* host;
    bool accepted;
  } cases[] = {
      {"common name", {"root", "/CN=localhost", "", "localhost", "localhost"}, "localhost", true},
      {"common name with a NUL", {"root", "/CN=localhost~.evil.test", "", "localhost~", "localhost" + nul},
       "localhost", false},
      {"dNSName with a NUL", {"root", "/CN=Leaf", "DNS:localhost~.evil.test", "localhost~", "localhost" + nul},
       "localhost", false},
      {"constrained common name", {"inter", "/CN=victim.example.com", "", "victim", "victim"}, "victim.example.com",
       true},
      {"constrained common name with a NUL",
       {"inter", "/CN=victim.test~.example.com", "", "victim.test~", "victim.test" + nul}, "victim.test", false},
  };
  int serial = 0;
  for (const auto& c : cases) {
    const std::string leaf = "leaf" + std::to_string(++serial);
    ASSERT_TRUE(ca.Issue(leaf, c.leaf)) << c.name;
    const std::string openssl = ca.Verify(leaf, c.host);
    EXPECT_EQ(openssl == "OK", c.accepted) << c.name << ": " << openssl;
    for (const int protocols : {0x0C00, 0x3000}) {
      SCOPED_TRACE(std::string(c.name) + (protocols == 0x3000 ? ", TLS 1.3" : ", TLS 1.2"));
      tls_test::OpensslServer server(ca.File(leaf + ".pem"), ca.File(leaf + ".key"),
                                     "-cert_chain " + ca.File("inter.pem"));
      ASSERT_TRUE(server.Up()) << server.Why();
      MemoryOwner owner;
      TlsEngine engine;
      tls_test::InitLocalhostClient(engine, owner, protocols, ca.File("root.pem"));
      engine.SetRemoteHostName(c.host);
      Connection connection(tls_test::ConnectLoopback(server.port));
      ASSERT_TRUE(connection.Ok());
      const int rc = connection.Handshake(engine, owner);
      if (c.accepted) {
        EXPECT_EQ(rc, 0) << owner.lastErrorText;
        EXPECT_EQ(owner.verifyStatus, 0);
        EXPECT_EQ(connection.Exchange(engine, owner, "GET / HTTP/1.0\r\n\r\n", "</HTML>"), 0) << server.Output();
      } else {
        EXPECT_NE(rc, 0);
        EXPECT_EQ(owner.verifyStatus, tls_engine_codes::kCertificateRefused);
        EXPECT_EQ(owner.verifyText, "[0x113] Server name does not match server certificate");
        EXPECT_EQ(owner.delivered, "");
      }
    }
  }
}

}  // namespace
}  // namespace velquor
