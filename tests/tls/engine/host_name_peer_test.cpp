// The host-name check over real TLS: the engine as a client of an openssl
// s_server that presents a leaf without alternative names, or under an
// intermediate whose name constraints permit only example.com (and exclude
// bad.example.com), whose names hold a NUL or are common names of the
// string types the host-name check decodes. Each certificate is judged
// beside `openssl verify -verify_hostname`, refused for the same reason:
// the name does not match, or the chain's name constraints do not hold.
#include <gtest/gtest.h>

#include <string>

#include "pki/edited_name_certificates.h"
#include "tls/engine/peer_driver.h"

namespace velquor {
namespace {

using tls_test::Connection;
using tls_test::MemoryOwner;

constexpr const char* kNameMismatch = "[0x113] Server name does not match server certificate";
constexpr const char* kUntrusted =
    "[0x800b0109] A certification chain processed correctly but terminated in a root certificate not trusted by the "
    "trust provider.";

TEST(HostNamePeers, NamesJudgedAsOpensslJudgesThem) {
  test_ca::EditedNameCertificates ca;
  if (!ca.Ok()) GTEST_SKIP() << "openssl could not make the test CA";
  const std::string nul(1, '\0');
  using test_ca::CommonNameLeaf;
  using test_ca::Wide;
  const struct {
    const char* name;
    test_ca::EditedLeaf leaf;
    const char* host;
    const char* refusal;  // the engine's verify text; null: accepted
    const char* openssl;  // openssl verify's answer
  } cases[] = {
      {"common name", {"root", "/CN=localhost", "", "localhost", "localhost"}, "localhost", nullptr, "OK"},
      {"common name with a NUL", {"root", "/CN=localhost~.evil.test", "", "localhost~", "localhost" + nul},
       "localhost", kNameMismatch, "hostname mismatch"},
      {"dNSName with a NUL", {"root", "/CN=Leaf", "DNS:localhost~.evil.test", "localhost~", "localhost" + nul},
       "localhost", kNameMismatch, "hostname mismatch"},
      {"constrained common name", {"inter", "/CN=victim.example.com", "", "victim", "victim"}, "victim.example.com",
       nullptr, "OK"},
      {"constrained common name with a NUL",
       {"inter", "/CN=victim.test~.example.com", "", "victim.test~", "victim.test" + nul}, "victim.test",
       kNameMismatch, "hostname mismatch"},
      {"constrained BMPString common name", CommonNameLeaf("inter", 0x1E, Wide("victim.test", 2)), "victim.test",
       kUntrusted, "permitted subtree violation"},
      {"constrained UniversalString common name", CommonNameLeaf("inter", 0x1C, Wide("victim.test", 4)),
       "victim.test", kUntrusted, "permitted subtree violation"},
      {"constrained UTF8String common name with an underscore", CommonNameLeaf("inter", 0x0C, "a_b.test"),
       "a_b.test", kUntrusted, "permitted subtree violation"},
      {"BMPString common name in the excluded subtree", CommonNameLeaf("inter", 0x1E, Wide("bad.example.com", 2)),
       "bad.example.com", kUntrusted, "excluded subtree violation"},
      {"constrained dNSName", {"inter", "/CN=Leaf", "DNS:victim.test", "", ""}, "victim.test", kUntrusted,
       "permitted subtree violation"},
      {"constrained dNSName with an underscore", {"inter", "/CN=Leaf", "DNS:a_b.test", "", ""}, "a_b.test",
       kUntrusted, "permitted subtree violation"},
      {"dNSName in the excluded subtree", {"inter", "/CN=Leaf", "DNS:bad.example.com", "", ""}, "bad.example.com",
       kUntrusted, "excluded subtree violation"},
      {"constrained BMPString common name beside a dNSName",
       CommonNameLeaf("inter", 0x1E, Wide("victim.test", 2), "DNS:ok.example.com"), "victim.test", kNameMismatch,
       "hostname mismatch"},
      {"constrained BMPString common name within", CommonNameLeaf("inter", 0x1E, Wide("ok.example.com", 2)),
       "ok.example.com", nullptr, "OK"},
  };
  int serial = 0;
  for (const auto& c : cases) {
    const std::string leaf = "leaf" + std::to_string(++serial);
    ASSERT_TRUE(ca.Issue(leaf, c.leaf)) << c.name;
    EXPECT_EQ(ca.Verify(leaf, c.host), c.openssl) << c.name;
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
      if (c.refusal == nullptr) {
        EXPECT_EQ(rc, 0) << owner.lastErrorText;
        EXPECT_EQ(owner.verifyStatus, 0);
        EXPECT_EQ(connection.Exchange(engine, owner, "GET / HTTP/1.0\r\n\r\n", "</HTML>"), 0) << server.Output();
      } else {
        EXPECT_NE(rc, 0);
        EXPECT_EQ(owner.verifyText, c.refusal);
        EXPECT_EQ(owner.delivered, "");
      }
    }
  }
}

}  // namespace
}  // namespace velquor
