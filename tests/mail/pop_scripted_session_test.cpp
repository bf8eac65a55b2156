// The POP session against a scripted peer (tests/mail/pop_script.py) for
// replies no real server gives: the APOP timestamp inside a longer
// greeting, no timestamp at all, a body with a "." line followed at once by
// more lines, a server that stops in the middle of a message, a XOAUTH2
// error continuation, and an empty command refused.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/frame/config_setting.h"
#include "net/client/scripted_peer.h"
#include "ntlm_peer_script.h"
#include "pop_trail_engine.h"
#include "test_util.h"

namespace velquor {
namespace {

class PopScripted : public ::testing::Test {
 protected:
  // Starts the peer with the steps; false (the case skips) when it cannot.
  bool StartPeer(std::vector<std::string> steps) {
    if (!folder_.ok()) return false;
    steps.insert(steps.begin(), std::string(VELQUOR_TEST_DATA) + "/../mail/pop_script.py");
    steps.insert(steps.begin(), "/usr/bin/python3");
    if (!peer_.Start(steps, folder_.File("peer.out"))) return false;
    port_ = peer_.WaitForNumberAfter("PORT ");
    return port_ > 0;
  }
  void Prepare(PopTrailEngine& e) {
    ASSERT_EQ(e.Reset(), 1);
    e.ApplyComponentDefaults();
    ASSERT_EQ(e.SetRemoteHost("127.0.0.1"), 0);
    ASSERT_EQ(e.SetRemotePort(port_), 0);
    e.SetTimeout(10, false);
    e.User.Assign("mrose");
    e.Password.Assign("tanstaaf");
  }
  std::string Log() {
    peer_.WaitForExit(5000);
    return peer_.Output();
  }
  peer_test::PeerFolder folder_;
  peer_test::PeerProcess peer_;
  int port_ = 0;
};

#define START_PEER(...) \
  if (!StartPeer(__VA_ARGS__)) GTEST_SKIP() << "python3 could not start the scripted peer: " << peer_.Why()

// The digest covers only the "<...>" of the greeting, not what follows it.
TEST_F(PopScripted, ApopDigestsTheTimestampOnly) {
  START_PEER({"send:+OK POP3 server ready <1896.697170952@dbc.mtview.ca.us> and more\\r\\n",
              "expect:APOP mrose c4c9334bac560ecc979e58001b3e22fb", "send:+OK maildrop has 1 message\\r\\n",
              "expect:QUIT", "send:+OK bye\\r\\n"});
  PopTrailEngine e;
  Prepare(e);
  e.AuthMechanism = 3;
  EXPECT_EQ(e.PerformAction(1), 0) << test_util::Str(e.lastErrorText) << e.trail;
  EXPECT_EQ(test_util::Str(e.ApopTimestamp), "<1896.697170952@dbc.mtview.ca.us>");
  EXPECT_EQ(e.PerformAction(2), 0);
  EXPECT_EQ(Log().find("UNEXPECTED"), std::string::npos) << Log();
}

TEST_F(PopScripted, ApopWithoutTimestampAndEmptyCommand) {
  START_PEER({"send:+OK ready\\r\\n", "send:-ERR what\\r\\n", "sleep:1"});
  PopTrailEngine e;
  Prepare(e);
  e.AuthMechanism = 3;
  EXPECT_EQ(e.PerformAction(1), 175);
  EXPECT_EQ(test_util::Str(e.lastErrorText), "APOP timestamp not found.");
  ASSERT_TRUE(e.IsConnected());
  // An empty command only reads the next reply; its refusal counts as 0.
  EXPECT_EQ(e.SendCommand(""), 0) << e.trail;
  EXPECT_EQ(test_util::Str(e.reply), "-ERR what");
}

// "." inside a body: with AllowTerminationOctetInBody a "." line followed
// by more received data stays in the body; dot-stuffed lines lose one dot.
TEST_F(PopScripted, TerminationOctetInBodyAndDotUnstuffing) {
  START_PEER({"send:+OK ready\\r\\n", "expect:USER", "send:+OK\\r\\n", "expect:PASS", "send:+OK\\r\\n",
              "expect:RETR 1", "send:+OK\\r\\nSubject: s\\r\\n\\r\\na\\r\\n.\\r\\n..b\\r\\n..\\r\\n.\\r\\n",
              "expect:TOP 1 1", "send:+OK\\r\\nSubject: t\\r\\n.\\r\\n", "expect:RETR 1",
              "send:+OK\\r\\nSubject: s\\r\\n\\r\\na\\r\\n.\\r\\n..b\\r\\n.\\r\\n", "sleep:1"});
  PopTrailEngine e;
  Prepare(e);
  ASSERT_EQ(e.PerformAction(1), 0) << test_util::Str(e.lastErrorText) << e.trail;
  EXPECT_NE(e.trail.find("0 PASS ******\n"), std::string::npos) << e.trail;
  EXPECT_EQ(e.trail.find("tanstaaf"), std::string::npos) << e.trail;
  const char* result = "";
  ASSERT_EQ(ConfigureFromText(e, "AllowTerminationOctetInBody=true", result), 0);
  ASSERT_EQ(e.PerformAction(3), 0) << test_util::Str(e.lastErrorText);
  EXPECT_EQ(test_util::Str(e.MessageText), "a\r\n.\r\n.b\r\n.\r\n");
  // A TOP answer that ends right after the headers: start and end, no
  // transfer between them.
  e.events.clear();
  e.MaxLines = 1;
  ASSERT_EQ(e.PerformAction(3), 0) << test_util::Str(e.lastErrorText);
  EXPECT_EQ(e.events, "start\nend\n");
  EXPECT_EQ(test_util::Str(e.MessageSubject), "t");
  // Off, the "." ends the message whatever follows it.
  e.MaxLines = 0;
  ASSERT_EQ(ConfigureFromText(e, "AllowTerminationOctetInBody=false", result), 0);
  ASSERT_EQ(e.PerformAction(3), 0);
  EXPECT_EQ(test_util::Str(e.MessageText), "a\r\n");
  EXPECT_EQ(Log().find("UNEXPECTED"), std::string::npos) << Log();
}

// A body that arrives in pieces cut inside a line end, right after a line
// start dot and inside the terminating line; what follows the terminating
// line in the same read is the next reply.
TEST_F(PopScripted, BodyCutAcrossReads) {
  START_PEER({"send:+OK ready\\r\\n", "expect:USER", "send:+OK\\r\\n", "expect:PASS", "send:+OK\\r\\n",
              "expect:RETR 1", "send:+OK\\r\\nSubject: s\\r\\n\\r\\nab\\r", "sleep:0.2", "send:\\n..c\\r\\n.",
              "sleep:0.2", "send:.d\\r\\n.", "sleep:0.2", "send:\\r", "sleep:0.2", "send:\\n+OK after\\r\\n",
              "expect:NOOP", "send:+OK noop\\r\\n", "sleep:1"});
  PopTrailEngine e;
  Prepare(e);
  ASSERT_EQ(e.PerformAction(1), 0) << test_util::Str(e.lastErrorText) << e.trail;
  ASSERT_EQ(e.PerformAction(3), 0) << test_util::Str(e.lastErrorText);
  EXPECT_EQ(test_util::Str(e.MessageText), "ab\r\n.c\r\n.d\r\n");
  EXPECT_EQ(e.BytesReceived, 26);  // the header line, the empty line and the unstuffed body
  EXPECT_NE(test_util::Str(e.reply).find("+OK after"), std::string::npos) << test_util::Str(e.reply);
  EXPECT_EQ(e.SendCommand("NOOP"), 0);
  EXPECT_EQ(test_util::Str(e.reply), "+OK noop");
}

// A server that stops inside a message: the retrieve fails with 301 and
// the session ends, so the rest of the body can never be read as a reply.
TEST_F(PopScripted, TimeoutInsideMessageClosesTheSession) {
  START_PEER({"send:+OK ready\\r\\n", "expect:USER", "send:+OK\\r\\n", "expect:PASS", "send:+OK\\r\\n",
              "expect:RETR 1", "send:+OK\\r\\nSubject: s\\r\\n\\r\\nfirst\\r\\n", "sleep:4", "send:+OK looks like a reply\\r\\n",
              "sleep:1"});
  PopTrailEngine e;
  Prepare(e);
  ASSERT_EQ(e.PerformAction(1), 0) << test_util::Str(e.lastErrorText) << e.trail;
  e.SetTimeout(1, false);
  EXPECT_EQ(e.PerformAction(3), 301);
  EXPECT_EQ(test_util::Str(e.lastErrorText), "Timeout.");
  EXPECT_FALSE(e.IsConnected());
  EXPECT_EQ(e.ReceiveState, 0);
  EXPECT_EQ(test_util::Str(e.MessageText), "first\r\n");
  // Disconnect after the failed wait closes without QUIT.
  EXPECT_EQ(e.PerformAction(2), 0);
  EXPECT_NE(e.trail.find("2 Forcing disconnection from mail server.\n"), std::string::npos) << e.trail;
  EXPECT_EQ(e.trail.find("0 QUIT"), std::string::npos) << e.trail;
}

// A "+ " continuation after AUTH XOAUTH2 is the server's error, not a login.
TEST_F(PopScripted, Xoauth2ErrorContinuationFails) {
  START_PEER({"send:+OK ready\\r\\n", "expect:AUTH XOAUTH2 ", "send:+ eyJzdGF0dXMiOiI0MDEifQ==\\r\\n", "expect:",
              "send:-ERR [AUTH] Authentication failed.\\r\\n", "sleep:1"});
  PopTrailEngine e;
  Prepare(e);
  e.AuthMechanism = 7;
  e.AuthorizationIdentity.Assign("token");
  EXPECT_EQ(e.PerformAction(1), 171) << e.trail;
  EXPECT_EQ(test_util::Str(e.lastErrorText), "-ERR [AUTH] Authentication failed.");
  EXPECT_NE(e.trail.find("0 AUTH XOAUTH2 ******\n"), std::string::npos) << e.trail;
  EXPECT_EQ(Log().find("UNEXPECTED"), std::string::npos) << Log();
}

// AUTH NTLM: the peer sends its own challenge and checks the NTLMv2 proof
// of the authenticate message against the password it expects (no Debian
// POP server speaks NTLM without a Windows domain).
const std::string kNtlmScript = std::string(mail_test::kNtlmPeerFunctions) + R"(
c.sendall(b"+OK ready\r\n")
log(line())
c.sendall(b"+ \r\n")
log("TYPE1" if ntlm_is_type1(line()) else "NOT TYPE1")
c.sendall(b"+ " + base64.b64encode(ntlm_challenge()) + b"\r\n")
ok = ntlm_check(line())
c.sendall(b"+OK in\r\n" if ok else b"-ERR no\r\n")
if ok:
    line()
    c.sendall(b"+OK bye\r\n")
)";

TEST_F(PopScripted, NtlmAuthenticateMessageCheckedByThePeer) {
  struct Case {
    const char* password;  // the one the peer expects
    bool accepted;
    const char* verdict;
  };
  const Case cases[] = {
      {"s3cret", true, "MATCH EXAMPLE alice"},
      {"other", false, "WRONG EXAMPLE alice"},
  };
  for (const Case& c : cases) {
    std::ofstream(folder_.File("password")) << c.password;
    peer_test::ScriptedPeer peer(folder_, kNtlmScript);
    REQUIRE_PEER(peer);
    port_ = peer.port();
    PopTrailEngine e;
    Prepare(e);
    e.AuthMechanism = 2;
    e.User.Assign("EXAMPLE\\alice");
    e.Password.Assign("s3cret");
    const int result = e.PerformAction(1);
    EXPECT_EQ(result == 0, c.accepted) << result << " " << test_util::Str(e.lastErrorText) << e.trail;
    if (result == 0) e.PerformAction(2);
    EXPECT_EQ(peer.Log(), std::string("AUTH NTLM\nTYPE1\n") + c.verdict + "\n");
    // Both tokens are masked.
    EXPECT_EQ(e.trail.find("TlRMTVNTUAAB"), std::string::npos) << e.trail;
    EXPECT_EQ(e.trail.find("TlRMTVNTUAAD"), std::string::npos) << e.trail;
  }
}

}  // namespace
}  // namespace velquor
