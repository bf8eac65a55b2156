// SMTP exchanges against scripted python peers: the TLS start modes and the
// SASL mechanisms whose answers the peer checks itself.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "mail/smtp_client_engine.h"
#include "net/client/scripted_peer.h"
#include "test_util.h"

namespace velquor {
namespace {

using peer_test::PeerFolder;
using peer_test::ScriptedPeer;

class TrailEngine : public SmtpClientEngine {
 public:
  int FirePITrail(int direction, const char* text) override {
    trail += std::to_string(direction) + " " + text + "\n";
    return 0;
  }
  std::string trail;
};

class SmtpScripted : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_PEER_FOLDER(folder_); }
  void Prepare(SmtpClientEngine& e, int port, int mode) {
    ASSERT_EQ(e.Reset(), 1);
    e.SetTimeout(10, false);
    ASSERT_EQ(e.SetRemoteHost("127.0.0.1"), 0);
    ASSERT_EQ(e.SetRemotePort(port), 0);
    ASSERT_EQ(e.SetSslStartMode(mode), 0);
    const std::string pem = folder_.Read("cert.pem");
    e.SetSslAcceptServerCertEncoded(pem.data(), static_cast<int>(pem.size()));
    e.SetHello("client.example");
    e.AuthMechanism = 3;
  }
  PeerFolder folder_;
};

// The greeting, EHLO and QUIT of a peer; tls() where the mode starts it.
const char* kTlsScript = R"(
mode = open(folder + "/mode").read()
if mode == "implicit":
    tls()
c.sendall(b"220 ready\r\n")
log(line())
c.sendall(b"250-peer\r\n250 STARTTLS\r\n")
if mode == "explicit":
    log(line())
    c.sendall(b"220 go ahead\r\n")
    tls()
    log(line())
    c.sendall(b"250 peer\r\n")
log(line())
c.sendall(b"221 bye\r\n")
)";

TEST_F(SmtpScripted, StartTlsAndImplicitTls) {
  struct Case {
    const char* mode;
    int startMode;
    const char* log;
  };
  const Case cases[] = {
      {"explicit", kSslStartExplicit, "EHLO client.example\nSTARTTLS\nTLS "},
      {"implicit", kSslStartImplicit, "TLS "},
      {"none", kSslStartNone, "EHLO client.example\nQUIT\n"},
  };
  for (const Case& c : cases) {
    std::ofstream(folder_.File("mode")) << c.mode;
    ScriptedPeer peer(folder_, kTlsScript);
    REQUIRE_PEER(peer);
    TrailEngine e;
    Prepare(e, peer.port(), c.startMode);
    ASSERT_EQ(e.PerformAction(1), 0) << c.mode << " " << test_util::Str(e.lastErrorText) << e.trail;
    EXPECT_EQ(e.PerformAction(2), 0) << c.mode;
    std::string log = peer.Log();
    EXPECT_EQ(log.rfind(c.log, 0), 0u) << c.mode << ": " << log;
    if (c.startMode != kSslStartNone) {
      EXPECT_NE(log.find("EHLO client.example\nQUIT\n"), std::string::npos) << log;
    }
  }
}

TEST_F(SmtpScripted, CramMd5AnswerCheckedByThePeer) {
  ScriptedPeer peer(folder_, R"(
import base64, hmac, hashlib
c.sendall(b"220 ready\r\n")
line()
c.sendall(b"250 AUTH CRAM-MD5\r\n")
log(line())
challenge = b"<1896.697170952@postoffice.example>"
c.sendall(b"334 " + base64.b64encode(challenge) + b"\r\n")
answer = base64.b64decode(line())
expected = b"tim " + hmac.new(b"tanstaaftanstaaf", challenge, hashlib.md5).hexdigest().encode()
log("MATCH" if answer == expected else "WRONG " + answer.decode(errors="replace"))
c.sendall(b"235 ok\r\n" if answer == expected else b"535 no\r\n")
line()
c.sendall(b"221 bye\r\n")
)");
  REQUIRE_PEER(peer);
  TrailEngine e;
  Prepare(e, peer.port(), kSslStartNone);
  e.AuthMechanism = 1;
  e.SetUser("tim");
  e.SetPassword("tanstaaftanstaaf");
  ASSERT_EQ(e.PerformAction(1), 0) << test_util::Str(e.lastErrorText) << e.trail;
  e.PerformAction(2);
  EXPECT_EQ(peer.Log(), "AUTH CRAM-MD5\nMATCH\n");
  // The response line is masked in the trail.
  EXPECT_NE(e.trail.find("0 AUTH CRAM-MD5\n1 334 "), std::string::npos);
  EXPECT_NE(e.trail.find("\n0 ******\n1 235 ok\n"), std::string::npos) << e.trail;
}

TEST_F(SmtpScripted, Xoauth2ChallengeEndsInItsError) {
  ScriptedPeer peer(folder_, R"(
import base64
c.sendall(b"220 ready\r\n")
line()
c.sendall(b"250 AUTH XOAUTH2\r\n")
log(line())
c.sendall(b"334 " + base64.b64encode(b'{"status":"401"} ') + b"\r\n")
log(b"EMPTY" if line() == b"" else b"NOT EMPTY")
c.sendall(b"535 bad token\r\n")
)");
  REQUIRE_PEER(peer);
  TrailEngine e;
  Prepare(e, peer.port(), kSslStartNone);
  e.AuthMechanism = 7;
  e.SetUser("ann@x.example");
  e.AuthorizationIdentity.Assign("token123");
  EXPECT_EQ(e.PerformAction(1), 161);
  EXPECT_EQ(test_util::Str(e.lastErrorText), "SMTP protocol error. Invalid SASL XOAUTH2 credentials. {\"status\":\"401\"}.");
  EXPECT_FALSE(e.IsConnected());
  EXPECT_EQ(peer.Log(), "AUTH XOAUTH2 dXNlcj1hbm5AeC5leGFtcGxlAWF1dGg9QmVhcmVyIHRva2VuMTIzAQE=\nEMPTY\n");
  EXPECT_NE(e.trail.find("0 AUTH XOAUTH2 ******\n"), std::string::npos) << e.trail;
  EXPECT_EQ(e.trail.find("token"), std::string::npos);
}

}  // namespace
}  // namespace velquor
