// SMTP exchanges against scripted python peers: the TLS start modes and the
// SASL mechanisms whose answers the peer checks itself.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "mail/smtp_client_engine.h"
#include "velquor/mail/smtp.h"
#include "net/client/scripted_peer.h"
#include "ntlm_peer_script.h"
#include "test_util.h"

namespace velquor {
namespace {

using peer_test::PeerFolder;
using peer_test::ScriptedPeer;

// Keeps the trail as one string, a line per event made of the direction, a blank and the text. In
// the expectations below 0 marks what the client sends, 1 what the server sends and 2 the engine's
// own notes.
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
  // Gives every test the same starting state. A failed ASSERT in here leaves only this helper, so
  // the calling test still runs on. Tests that need another timeout or AuthMechanism set it after
  // this call, because Prepare overwrites both.
  void Prepare(SmtpClientEngine& e, int port, int mode) {
    ASSERT_EQ(e.Reset(), 1);
    e.SetTimeout(10, false);
    ASSERT_EQ(e.SetRemoteHost("127.0.0.1"), 0);
    ASSERT_EQ(e.SetRemotePort(port), 0);
    ASSERT_EQ(e.SetSslStartMode(mode), 0);
    // The certificate comes from the folder the peer was given, so the client accepts exactly that
    // one in the TLS modes. It is set for plain sessions too.
    const std::string pem = folder_.Read("cert.pem");
    e.SetSslAcceptServerCertEncoded(pem.data(), static_cast<int>(pem.size()));
    e.SetHello("client.example");
    e.AuthMechanism = 3;
  }
  // Shared by both ends: the tests write files such as "mode" and "password" here, and the peer's
  // script reads its settings from the same folder.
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
    // Only the start of the peer's log, compared as a prefix. The TLS line goes on after "TLS "
    // with text the table leaves open.
    const char* log;
  };
  const Case cases[] = {
      {"explicit", kSslStartExplicit, "EHLO client.example\nSTARTTLS\nTLS "},
      {"implicit", kSslStartImplicit, "TLS "},
      {"none", kSslStartNone, "EHLO client.example\nQUIT\n"},
  };
  for (const Case& c : cases) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the peer starts and reads it.
    std::ofstream(folder_.File("mode")) << c.mode;
    ScriptedPeer peer(folder_, kTlsScript);
    REQUIRE_PEER(peer);
    TrailEngine e;
    Prepare(e, peer.port(), c.startMode);
    ASSERT_EQ(e.PerformAction(1), 0) << c.mode << " " << test_util::Str(e.lastErrorText) << e.trail;
    EXPECT_EQ(e.PerformAction(2), 0) << c.mode;
    std::string log = peer.Log();
    EXPECT_EQ(log.rfind(c.log, 0), 0u) << c.mode << ": " << log;
    // After the TLS handshake the client has to introduce itself, and in explicit mode that means
    // a second EHLO. The first one is followed by STARTTLS, so only an EHLO sent after the
    // handshake can stand directly before QUIT.
    if (c.startMode != kSslStartNone) {
      EXPECT_NE(log.find("EHLO client.example\nQUIT\n"), std::string::npos) << log;
    }
  }
}

// The peer computes the HMAC-MD5 of its challenge with the password as key and compares "tim "
// plus the hex digest with the decoded answer. A wrong digest, user name or separator is logged as
// WRONG and refused with 535.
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
  // The peer reads EHLO and QUIT without logging them, so the exact comparison covers the AUTH
  // command and the verdict alone.
  EXPECT_EQ(peer.Log(), "AUTH CRAM-MD5\nMATCH\n");
  // The response line is masked in the trail.
  EXPECT_NE(e.trail.find("0 AUTH CRAM-MD5\n1 334 "), std::string::npos);
  // The line breaks on both sides pin the whole line: nothing of the answer may stand next to the
  // asterisks.
  EXPECT_NE(e.trail.find("\n0 ******\n1 235 ok\n"), std::string::npos) << e.trail;
}

// An XOAUTH2 server reports a bad token inside a 334 challenge and sends its final refusal only
// after the client answers with an empty line. The peer logs EMPTY when that line comes, and the
// engine reports the decoded challenge as the error.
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
  // The bearer token travels in AuthorizationIdentity; this test sets no password.
  e.AuthorizationIdentity.Assign("token123");
  EXPECT_EQ(e.PerformAction(1), 161);
  // The challenge decodes to the JSON text with a blank at its end. The blank is gone in the
  // message, and the closing full stop follows the brace directly.
  EXPECT_EQ(test_util::Str(e.lastErrorText), "SMTP protocol error. Invalid SASL XOAUTH2 credentials. {\"status\":\"401\"}.");
  EXPECT_FALSE(e.IsConnected());
  // The initial response goes out on the AUTH line itself, so the log holds a single command
  // before the empty answer.
  EXPECT_EQ(peer.Log(), "AUTH XOAUTH2 dXNlcj1hbm5AeC5leGFtcGxlAWF1dGg9QmVhcmVyIHRva2VuMTIzAQE=\nEMPTY\n");
  EXPECT_NE(e.trail.find("0 AUTH XOAUTH2 ******\n"), std::string::npos) << e.trail;
  // The peer's "535 bad token" contains this word as well, so the check also fails if that reply
  // appears in the trail.
  EXPECT_EQ(e.trail.find("token"), std::string::npos);
}

// The peer sends its own challenge and checks the NTLMv2 proof of the
// authenticate message against the password it expects.
const std::string kNtlmScript = std::string(mail_test::kNtlmPeerFunctions) + R"(
c.sendall(b"220 ready\r\n")
line()
c.sendall(b"250-peer\r\n250 AUTH NTLM\r\n")
first = line()
log(first[:10])
log("TYPE1" if ntlm_is_type1(first[10:]) else "NOT TYPE1")
c.sendall(b"334 " + base64.b64encode(ntlm_challenge()) + b"\r\n")
ok = ntlm_check(line())
c.sendall(b"235 ok\r\n" if ok else b"535 no\r\n")
if ok:
    line()
    c.sendall(b"221 bye\r\n")
)";

// The client logs in with "s3cret" both times and only the password the peer expects changes. The
// second case therefore fails on the proof itself, with the domain and user still read correctly.
TEST_F(SmtpScripted, NtlmAuthenticateMessageCheckedByThePeer) {
  struct Case {
    const char* password;  // the one the peer expects
    int result;
    const char* verdict;
  };
  const Case cases[] = {
      {"s3cret", 0, "MATCH EXAMPLE alice"},
      {"other", 161, "WRONG EXAMPLE alice"},
  };
  for (const Case& c : cases) {
    std::ofstream(folder_.File("password")) << c.password;
    ScriptedPeer peer(folder_, kNtlmScript);
    REQUIRE_PEER(peer);
    TrailEngine e;
    Prepare(e, peer.port(), kSslStartNone);
    e.AuthMechanism = 2;
    // One string carries domain and user, split at the backslash: the peer's verdict names them
    // separately as "EXAMPLE alice".
    e.SetUser("EXAMPLE\\alice");
    e.SetPassword("s3cret");
    EXPECT_EQ(e.PerformAction(1), c.result) << test_util::Str(e.lastErrorText) << e.trail;
    EXPECT_EQ(e.IsConnected(), c.result == 0);
    e.PerformAction(2);
    // The first logged line ends in a blank because the script logs the first ten characters of
    // the command, "AUTH NTLM " with its separator, and leaves the token out.
    EXPECT_EQ(peer.Log(), std::string("AUTH NTLM \nTYPE1\n") + c.verdict + "\n");
    // Both tokens are masked; the server's challenge is shown.
    EXPECT_NE(e.trail.find("0 AUTH NTLM ******\n1 334 TlRMTVNTUAAC"), std::string::npos) << e.trail;
    EXPECT_NE(e.trail.find("\n0 ******\n"), std::string::npos) << e.trail;
    // The client's two messages would begin like the challenge shown above, but with B and D as
    // the last letter of this prefix. Neither may appear anywhere in the trail.
    EXPECT_EQ(e.trail.find("TlRMTVNTUAAB"), std::string::npos) << e.trail;
    EXPECT_EQ(e.trail.find("TlRMTVNTUAAD"), std::string::npos) << e.trail;
  }
}

class ExpandEngine : public TrailEngine {
 public:
  // Runs while Expand is still in progress, which makes it the place to test reentry. Each event
  // adds one entry to both vectors, so they stay the same length.
  int FireExpand(const char* text) override {
    expanded.push_back(text);
    // A second action from inside an event of the running one is refused.
    busy.push_back(PerformAction(6));
    return 0;
  }
  std::vector<std::string> expanded;
  std::vector<int> busy;
};

TEST_F(SmtpScripted, ExpandAndVerifyOfTheToRecipients) {
  ScriptedPeer peer(folder_, R"(
c.sendall(b"220 ready\r\n")
line()
c.sendall(b"250 peer\r\n")
log(line())
c.sendall(b"250-Ann <ann@x.example>\r\n250 bo@x.example\r\n")
log(line())
c.sendall(b"250 Carl Example <carl@x.example>\r\n")
log(line())
c.sendall(b"550 no such user\r\n")
log(line())
c.sendall(b"221 bye\r\n")
)");
  REQUIRE_PEER(peer);
  ExpandEngine e;
  Prepare(e, peer.port(), kSslStartNone);
  // Type 0 is a To recipient and type 1 a Cc recipient. The first has to disappear from the list
  // during the calls below, the second has to survive them.
  ASSERT_EQ(e.Recipients.AddAddresses("old@x.example", 0), 0);
  ASSERT_EQ(e.Recipients.AddAddresses("cc@x.example", 1), 0);
  // EXPN connects on demand and leaves the connection open.
  ASSERT_EQ(e.Expand("staff@x.example"), 0) << test_util::Str(e.lastErrorText) << e.trail;
  EXPECT_TRUE(e.IsConnected());
  EXPECT_EQ(e.expanded, (std::vector<std::string>{"Ann <ann@x.example>", "bo@x.example"}));
  // One refusal with 166 for each of the two addresses expanded; neither nested call disturbs the
  // running action, which still returned 0.
  EXPECT_EQ(e.busy, (std::vector<int>{166, 166}));
  // VRFY: the answer joins the To recipients it replaced.
  ASSERT_EQ(e.Verify("carl@x.example"), 0) << test_util::Str(e.lastErrorText);
  // The To recipients are dropped and cc@ moves to index 0. The queried address follows without a
  // name at 1, and the server's answer with its name at 2, which makes three.
  ASSERT_EQ(e.Recipients.AddressCount(), 3);
  EXPECT_EQ(std::string(e.Recipients.Address(0)), "cc@x.example");
  EXPECT_EQ(std::string(e.Recipients.Address(1)), "carl@x.example");
  EXPECT_EQ(std::string(e.Recipients.Name(1)), "");
  EXPECT_EQ(std::string(e.Recipients.Address(2)), "carl@x.example");
  EXPECT_EQ(std::string(e.Recipients.Name(2)), "Carl Example");
  EXPECT_EQ(e.GetRecipientType(2), 0);
  // A refusal is an error, not a success without an answer.
  EXPECT_EQ(e.Verify("nobody@x.example"), 161);
  EXPECT_EQ(test_util::Str(e.lastErrorText), "SMTP protocol error. 550 no such user.");
  // The same rule without an answer: cc@ and the queried nobody@ remain, and the 550 adds no
  // entry.
  EXPECT_EQ(e.Recipients.AddressCount(), 2);
  EXPECT_EQ(e.expanded.size(), 2u) << "VRFY raises no Expand";
  EXPECT_EQ(e.PerformAction(2), 0);
  EXPECT_EQ(peer.Log(), "EXPN staff@x.example\nVRFY carl@x.example\nVRFY nobody@x.example\nQUIT\n");
}

// Collects error events apart from the trail, so a test can tell a failure that raised an event
// from one that was only returned.
class NoteEngine : public TrailEngine {
 public:
  int FireError(int code, const char* text) override {
    errors.push_back(std::to_string(code) + " " + text);
    return 0;
  }
  std::vector<std::string> errors;
};

TEST_F(SmtpScripted, ATimeoutOrALostPeerDuringConnectClosesTheLink) {
  struct Case {
    const char* script;  // what the peer does after accepting
    const char* what;
  };
  const Case cases[] = {
      {"time.sleep(4)\n", "no greeting"},
      {"c.sendall(b\"220 ready\\r\\n\")\nline()\ntime.sleep(4)\n", "no EHLO reply"},
      {"c.sendall(b\"220 ready\\r\\n\")\nline()\n", "closed after EHLO"},
  };
  for (const Case& c : cases) {
    ScriptedPeer peer(folder_, c.script);
    REQUIRE_PEER(peer);
    NoteEngine e;
    Prepare(e, peer.port(), kSslStartNone);
    // Replaces the 10 set by Prepare. The wait has to run out during the peer's 4-second sleep;
    // otherwise the first two cases would end with a closed connection, as the third does.
    e.SetTimeout(1, false);
    EXPECT_EQ(e.PerformAction(1), kInterrupted) << c.what << e.trail;
    EXPECT_EQ(test_util::Str(e.lastErrorText), "Interrupted.") << c.what;
    EXPECT_FALSE(e.IsConnected()) << c.what;
    // Checked besides IsConnected because the socket could stay open although the session counts
    // as not connected. A negative handle means there is no socket left.
    EXPECT_LT(e.socketHandle, 0) << c.what << ": the link stays open";
    EXPECT_EQ(e.CurrentAction, 0);
    // "Connected." is noted once the TCP connection stands, before any greeting: the first case
    // has it although its peer sends nothing.
    EXPECT_NE(e.trail.find("2 Connecting to mail server.\n2 Connected.\n"), std::string::npos) << e.trail;
    EXPECT_EQ(e.trail.find("HELO"), std::string::npos) << c.what << ": HELO after EHLO got no refusal";
    // The streamed text is evaluated only when the expectation fails, so errors[0] is never read
    // from an empty vector.
    EXPECT_TRUE(e.errors.empty()) << c.what << ": " << e.errors[0];
  }
}

TEST_F(SmtpScripted, AFailedConnectIsAnErrorEvent) {
  // A port nobody listens on: the peer's, once it has gone.
  int port = 0;
  {
    // The peer lives only in this block. Its port number outlives it and then most likely has no
    // listener.
    ScriptedPeer peer(folder_, "");
    REQUIRE_PEER(peer);
    port = peer.port();
  }
  NoteEngine e;
  Prepare(e, port, kSslStartNone);
  EXPECT_NE(e.PerformAction(1), 0);
  EXPECT_FALSE(e.IsConnected());
  // An ASSERT, since the next line reads errors[0] and needs the entry to exist.
  ASSERT_EQ(e.errors.size(), 1u) << e.trail;
  EXPECT_EQ(e.errors[0].rfind("162 Failed to connect: ", 0), 0u) << e.errors[0];
  EXPECT_EQ(e.trail.find("Connected."), std::string::npos) << e.trail;
}

}  // namespace
}  // namespace velquor

namespace velquor {
namespace {

TEST_F(SmtpScripted, RepliesWithoutThreeDigitsAreProtocolErrors) {
  struct Case {
    const char* greeting;
    int result;
  };
  const Case cases[] = {
      {"2", VELQUOR_SMTP_ERR_PROTOCOL},       {"25", VELQUOR_SMTP_ERR_PROTOCOL},
      {"2x0 ready", VELQUOR_SMTP_ERR_PROTOCOL}, {"", VELQUOR_SMTP_ERR_PROTOCOL},
      {"220", 0},                             {"220 ready", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.greeting);
    // The doubled backslashes leave the escapes for Python, so the greeting "25" becomes
    // c.sendall(b"25\r\n"). The peer sends its 250 only if a line arrived, which allows for a
    // client that hangs up after a bad greeting.
    const std::string script = std::string("c.sendall(b\"") + c.greeting +
                               "\\r\\n\")\nl = line()\nif l: c.sendall(b\"250 peer\\r\\n\")\nline()\nc.sendall(b\"221 bye\\r\\n\")\n";
    ScriptedPeer peer(folder_, script.c_str());
    REQUIRE_PEER(peer);
    TrailEngine e;
    Prepare(e, peer.port(), kSslStartNone);
    EXPECT_EQ(e.PerformAction(1), c.result) << e.trail;
    if (c.result != 0) {
      // The offending line is quoted as received with a full stop added: "2" gives "SMTP protocol
      // error. 2.", and an empty greeting leaves just the full stop.
      EXPECT_EQ(test_util::Str(e.lastErrorText), std::string("SMTP protocol error. ") + c.greeting + ".");
      EXPECT_EQ(e.trail.find("0 EHLO"), std::string::npos) << e.trail;
    }
    // The result is not checked, because after a refused greeting there is no session to quit.
    e.PerformAction(2);
  }
}

}  // namespace
}  // namespace velquor
