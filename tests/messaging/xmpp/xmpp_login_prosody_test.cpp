// Logins of the XMPP engine against prosody.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messaging/xmpp/prosody_peer.h"
#include "messaging/xmpp/xmpp_client_engine.h"
#include "net/client/tls_client_socket.h"
#include "test_util.h"

namespace velquor {
namespace {

using test_util::Str;

// Logs the XMPP client engine in to a running prosody server and judges each login by its return
// code, lastErrorText and the recorded trail. TracingEngine stands in for the host: its event
// overrides store what the engine reports, and Trail joins the lines so that a test can search
// them. The fixtures start a server before each test, and Prepare points an engine at it. Prepare
// has to run before Connect, because it sets the port, TLS mode, certificate and method list that
// the login uses. If the server cannot start, the test is skipped instead of failing.
class TracingEngine : public XmppClientEngine {
 public:
  int FirePITrail(int direction, const char* text) override {
    trail.push_back(std::to_string(direction) + " " + text);
    return 0;
  }
  int FireError(int code, const char* text) override {
    errors.push_back(std::to_string(code) + " " + text);
    return 0;
  }
  // Looks at implicitTlsState on both sides of the base call and counts only a change into 3. A
  // further call that finds the state already at 3 adds nothing, so a login that completes once
  // leaves the counter at 1.
  int OnConnectComplete(int code) override {
    const int before = implicitTlsState;
    const int rc = XmppClientEngine::OnConnectComplete(code);
    if (code == 0 && implicitTlsState == 3 && before != 3) ++connectedEvents;
    return rc;
  }
  std::string Trail() const {
    std::string all;
    for (const std::string& line : trail) all += line + "\n";
    return all;
  }
  std::vector<std::string> trail;
  std::vector<std::string> errors;
  int connectedEvents = 0;
};

class XmppProsodyLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!peer_.Start(&why)) GTEST_SKIP() << why;
  }
  // A failed ASSERT in here leaves only this helper, not the test that called it, so the caller
  // still goes on to Connect with a half-prepared engine.
  void Prepare(TracingEngine& e, int mode, int port, const char* methods) {
    ASSERT_EQ(e.SetSslStartMode(mode), 0);
    e.RemotePort = port;
    // The server's name is its domain: the SASL identity is then the bare
    // node, which prosody wants.
    e.IMServer.Assign("localhost");
    e.SetTimeout(10, true);
    // Held in a local so that the pointer and the size passed on the next line belong to the same
    // string and stay valid during the call.
    const std::string pem = peer_.certificatePem();
    e.SetSslAcceptServerCertEncoded(pem.data(), static_cast<int>(pem.size()));
    ASSERT_EQ(e.SetAuthMethods(methods, e.authMethods), 0);
  }
  xmpp_test::ProsodyPeer peer_;
};

TEST_F(XmppProsodyLogin, PlainInEachTlsMode) {
  struct Case {
    const char* name;
    int mode;
    bool direct;
  };
  const Case cases[] = {
      {"no TLS", kSslStartNone, false},
      {"STARTTLS", kSslStartExplicit, false},
      {"direct TLS", kSslStartImplicit, true},
  };
  // Each mode gets a fresh engine, so trail and connectedEvents start empty. A failed ASSERT ends
  // the whole test, and the modes after it do not run.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TracingEngine e;
    Prepare(e, c.mode, c.direct ? peer_.tlsPort() : peer_.port(), "SASL/PLAIN");
    const int rc = e.Connect("alice@localhost", "secret1");
    ASSERT_EQ(rc, 0) << Str(e.lastErrorText) << "\n" << e.Trail();
    EXPECT_STREQ(e.jid.GetFull(0), "alice@localhost/Velquor XMPP Agent");
    EXPECT_EQ(e.connectedEvents, 1);
    const std::string trail = e.Trail();
    EXPECT_NE(trail.find("2 Login Complete."), std::string::npos);
    // Binding and the session, both offered after the authentication.
    EXPECT_NE(trail.find("<resource>Velquor XMPP Agent</resource>"), std::string::npos);
    // The leading 0 is the direction that FirePITrail received. Id 00000002 makes this the second
    // numbered IQ of the login, after the one that binds the resource.
    EXPECT_NE(trail.find("0 <iq type='set' id ='00000002'><session xmlns='urn:ietf:params:xml:ns:xmpp-session'/></iq>"),
              std::string::npos)
        << trail;
    // PLAIN sends the password base64 encoded, so the search for the clear text would not notice
    // it in that form. The check for the asterisks in the auth element covers it.
    EXPECT_EQ(trail.find("secret1"), std::string::npos);
    EXPECT_NE(trail.find("mechanism='PLAIN'>******</auth>"), std::string::npos);
    // Compares two booleans, so the negotiation line must be present for STARTTLS and must also be
    // absent without TLS and with direct TLS.
    EXPECT_EQ(trail.find("2 Starting TLS negotiation.") != std::string::npos, c.mode == kSslStartExplicit);
    EXPECT_EQ(e.Disconnect(), 0);
  }
}

TEST_F(XmppProsodyLogin, BindWithoutResourceAndWrongPassword) {
  TracingEngine e;
  Prepare(e, kSslStartNone, peer_.port(), "*");
  // Without a resource the bind request becomes an empty element, and the name in the server's
  // answer has to end up in jid.resource.
  e.jid.resource.Clear();
  ASSERT_EQ(e.Connect("bob", "s3cr3t"), 0) << Str(e.lastErrorText) << "\n" << e.Trail();
  EXPECT_NE(e.Trail().find("<bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/>"), std::string::npos);
  // The server picks the resource.
  EXPECT_EQ(Str(e.jid.node), "bob");
  EXPECT_FALSE(e.jid.resource.IsEmpty());
  e.Disconnect();

  TracingEngine wrong;
  Prepare(wrong, kSslStartNone, peer_.port(), "SASL/PLAIN");
  EXPECT_EQ(wrong.Connect("alice", "nope"), 607);
  EXPECT_EQ(Str(wrong.lastErrorText), "SASL authentication failed.");
}

// The code is 607, the same as for a wrong password, so only the text tells that no method was
// shared and no password was refused.
TEST_F(XmppProsodyLogin, MethodsTheServerLacks) {
  TracingEngine e;
  Prepare(e, kSslStartNone, peer_.port(), "SASL/CRAM-MD5");
  EXPECT_EQ(e.Connect("alice", "secret1"), 607);
  EXPECT_EQ(Str(e.lastErrorText), "Server does not support any of the current AuthMethods.");
}

// prosody's legacy authentication asks for username, password and resource
// and takes only the password: a digest alone cannot be used.
class XmppProsodyLegacyLogin : public XmppProsodyLogin {
 protected:
  // Replaces the base SetUp without calling it, so one server is started, and with the extra
  // argument.
  void SetUp() override {
    std::string why;
    if (!peer_.Start(&why, ", \"legacyauth\"")) GTEST_SKIP() << why;
  }
};

TEST_F(XmppProsodyLegacyLogin, PlaintextAndDigest) {
  struct Case {
    const char* methods;
    const char* password;
    int code;
    const char* error;  // the login's error text, or null on success
  };
  // The two failures differ in where they arise. With only a digest allowed, the engine finds no
  // usable field and gives 607 itself; with a wrong password the request is sent, and the server's
  // refusal comes back as 600.
  const Case cases[] = {
      {"AuthIQ/Plaintext", "secret1", 0, nullptr},
      // Digest is chosen first, the server offers only the password.
      {"AuthIQ/Plaintext,AuthIQ/Digest", "secret1", 0, nullptr},
      {"AuthIQ/Digest", "secret1", 607, "User requested Digest authentication, but server does not support it."},
      {"AuthIQ/Plaintext", "wrong", 600, "XMPP protocol error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.methods) + " " + c.password);
    TracingEngine e;
    Prepare(e, kSslStartNone, peer_.port(), c.methods);
    const int rc = e.Connect("alice", c.password);
    const std::string trail = e.Trail();
    ASSERT_EQ(rc, c.code) << Str(e.lastErrorText) << "\n" << trail;
    // Checked for the failing rows too: the engine first asks which fields the server takes, and
    // that question goes out before a method is settled.
    EXPECT_NE(trail.find("<query xmlns='jabber:iq:auth'><username>alice</username></query>"), std::string::npos)
        << trail;
    if (c.error != nullptr) {
      EXPECT_EQ(Str(e.lastErrorText), c.error);
      continue;
    }
    // The roster answer comes only to an authenticated session.
    EXPECT_NE(trail.find("2 Login Complete."), std::string::npos) << trail;
    EXPECT_NE(trail.find("<password>******</password><resource>Velquor XMPP Agent</resource>"), std::string::npos)
        << trail;
    EXPECT_EQ(trail.find("secret1"), std::string::npos);
    EXPECT_EQ(trail.find("mechanism="), std::string::npos) << "no SASL";
    EXPECT_EQ(e.Disconnect(), 0);
  }
}

}  // namespace
}  // namespace velquor
