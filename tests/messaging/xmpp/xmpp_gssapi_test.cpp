// The GSSAPI leg of the XMPP login. With MIT's KDC: the engine's ticket is
// checked by a python3-gssapi acceptor inside the scripted server, which
// then offers the security layers in a Wrap token (RFC 4752); tickets the
// KDC refuses and a ticket the server has no key for. With a stand-in
// security context that can answer every step: the rest of the exchange.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kerberos/kdc_peer.h"
#include "kerberos/kerberos_token_provider.h"
#include "messaging/xmpp/xmpp_scripted_server.h"

namespace velquor {
namespace {

using krb5_peers::KdcPeer;
using xmpp_test::TracingEngine;
using xmpp_test::XmppScriptedServer;

constexpr char kRealm[] = "XMPP.TEST";

// The server side of the leg: accepts the initial token with the keytab,
// answers with the acceptor's reply token, reads the empty response and
// offers "no security layer, 4096 bytes" in a Wrap token without
// confidentiality; logs what it saw.
const char kAcceptor[] = R"PY(
import gssapi
def challenge(data):
    send("<challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>" + base64.b64encode(data).decode() + "</challenge>")
def serve():
    open_stream(mechanisms("PLAIN", "GSSAPI"))
    a = until(b"</auth>")
    if not a:
        return
    log("mechanism " + str(b"mechanism='GSSAPI'" in a))
    ctx = gssapi.SecurityContext(usage="accept")
    try:
        reply = ctx.step(payload(a))
        refused = "" if ctx.complete else "incomplete"
    except Exception as e:
        refused = type(e).__name__
    if refused:
        log("refused " + refused)
        send(FAILURE)
        return
    log("accepted " + str(ctx.initiator_name) + " " + str(ctx.complete))
    challenge(reply or b"")
    log("empty response " + str(payload(until(b"</response>")) == b""))
    challenge(ctx.wrap(b"\x01\x00\x10\x00", False).message)
    log("after offer " + repr(until(b"</response>")))
serve()
)PY";

class XmppGssapi : public XmppScriptedServer {
 protected:
  static void SetUpTestSuite() {
    kdc_ = new KdcPeer();
    if (!kdc_->Start(KdcPeer::kMit, kRealm, &why_)) return;
    // The server's keytab holds XMPP/127.0.0.1 only; XMPP/elsewhere is known
    // to the KDC but not to the server.
    if (!kdc_->AddPrincipal("alice", "alice-secret") ||
        !kdc_->AddService("XMPP/127.0.0.1", kdc_->Path("xmpp.keytab")) ||
        !kdc_->AddService("XMPP/elsewhere", kdc_->Path("elsewhere.keytab"))) {
      why_ = "kadmin.local could not add the principals";
      return;
    }
    started_ = true;
  }
  static void TearDownTestSuite() {
    delete kdc_;
    kdc_ = nullptr;
    started_ = false;
  }
  void SetUp() override {
    XmppScriptedServer::SetUp();
    if (IsSkipped()) return;
    if (!started_) GTEST_SKIP() << "MIT's KDC did not start: " << why_;
    provider_.Krb5ConfigPath.Assign(kdc_->Krb5Conf().c_str());
  }
  void TearDown() override { provider_.Krb5ConfigPath.Clear(); }

  // The acceptor's script with the KDC's configuration and the keytab (no
  // replay cache: nothing is left outside the scratch folder).
  static std::string AcceptorScript() {
    return "import os\nos.environ['KRB5RCACHETYPE'] = 'none'\nos.environ['KRB5_CONFIG'] = '" + kdc_->Krb5Conf() +
           "'\nos.environ['KRB5_KTNAME'] = '" + kdc_->Path("xmpp.keytab") + "'\n" + kAcceptor;
  }

  static KdcPeer* kdc_;
  static bool started_;
  static std::string why_;
  KerberosTokenProvider& provider_ = ProcessKerberosTokenProvider();
};

KdcPeer* XmppGssapi::kdc_ = nullptr;
bool XmppGssapi::started_ = false;
std::string XmppGssapi::why_;

TEST_F(XmppGssapi, TicketsFromTheKdc) {
  ASSERT_EQ(RegisteredSecurityTokenProvider(), &provider_);
  struct Case {
    const char* name;
    const char* password;
    const char* spn;     // KerberosSPN ("" for XMPP/ and the server's address)
    int code;
    const char* error;   // the start of the Error event the leg raises, or null
    const char* logged;  // lines of the server's log ('|' between), or null when nothing may reach it
  };
  const Case cases[] = {
      // The ticket is good; the security-layer step has no per-message
      // tokens here, so the leg ends at the offer.
      {"accepted", "alice-secret", "", 604, "306 This functionality is not currently available.",
       "accepted alice@XMPP.TEST True|empty response True|after offer b''"},
      {"wrong password", "not-the-secret", "", 604, "952 Received KRB-ERROR response. Error Code: 0x18", nullptr},
      {"unknown service", "alice-secret", "XMPP/nowhere", 604,
       "952 Received KRB-ERROR response. Error Code: 0x7", nullptr},
      {"service the server has no key for", "alice-secret", "XMPP/elsewhere", 607, nullptr, "refused "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TracingEngine e;
    e.KerberosSPN.Assign(c.spn);
    std::string log;
    const int rc = Login(AcceptorScript(), "*", e, &log, c.password);
    if (rc == -1) GTEST_SKIP() << "python3 did not start";
    EXPECT_EQ(rc, c.code) << e.loginError << "\n" << e.trail << "\n" << log;
    if (c.error != nullptr) {
      ASSERT_EQ(e.errors.size(), 1u) << e.trail;
      EXPECT_EQ(e.errors[0].rfind(c.error, 0), 0u) << e.errors[0];
    } else {
      EXPECT_TRUE(e.errors.empty()) << e.errors[0];
    }
    if (c.logged != nullptr) {
      EXPECT_NE(log.find("mechanism True"), std::string::npos) << log;
      const std::string lines = c.logged;
      for (size_t at = 0, bar; at <= lines.size(); at = bar + 1) {
        bar = lines.find('|', at);
        if (bar == std::string::npos) bar = lines.size();
        EXPECT_NE(log.find(lines.substr(at, bar - at)), std::string::npos) << lines.substr(at, bar - at) << "\n" << log;
      }
    } else {
      EXPECT_EQ(log.find("mechanism"), std::string::npos) << "no auth without a ticket\n" << log;
    }
    EXPECT_NE(e.trail.find("2 Authenticating using SASL/GSSAPI."), std::string::npos) << e.trail;
  }
}

// A security context that answers every step, so that the exchange runs to
// its end: the initial token, the unwrapped offer, the wrapped answer.
class EveryStepContext : public SecurityTokenProvider {
 public:
  int Step(const SecurityTokenRequest& r, ByteString& out, ByteString&) override {
    const std::string token(reinterpret_cast<const char*>(r.token), static_cast<size_t>(r.tokenLength));
    steps.push_back(std::string(r.scheme) + " " + std::to_string(r.step) + " " + r.server + " " + r.spn + " [" +
                    token + "]");
    if (std::string(r.scheme) == "Kerberos") return out.Assign("initial");
    if (r.step == 0) return out.Assign("\x01\x00\x10\x00", 4);
    return out.Assign(("sealed:" + token).c_str(), static_cast<int>(token.size()) + 7);
  }
  std::vector<std::string> steps;
};

TEST_F(XmppScriptedServer, GssapiExchangeToTheEnd) {
  const std::string script =
      "def challenge(data):\n"
      "    send(\"<challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>\" + base64.b64encode(data).decode() + "
      "'</challenge>')\n"
      "open_stream(mechanisms('GSSAPI'))\n"
      "log('initial ' + str(payload(until(b'</auth>'))))\n"
      "challenge(b'')\n"
      "log('empty response ' + str(payload(until(b'</response>')) == b''))\n"
      "challenge(b'offer')\n"
      "answer = payload(until(b'</response>'))\nlog('answer ' + repr(answer))\n"
      "send(SUCCESS if answer == b'sealed:\\x01\\x00\\x00\\x00alice' else FAILURE)\n"
      "open_stream('')\nuntil(b'</stream:stream>')\n";
  EveryStepContext context;
  struct Registration {
    explicit Registration(SecurityTokenProvider* p) : previous(RegisteredSecurityTokenProvider()) {
      RegisterSecurityTokenProvider(p);
    }
    ~Registration() { RegisterSecurityTokenProvider(previous); }
    SecurityTokenProvider* previous;
  } registration(&context);
  struct Case {
    const char* spn;
    const char* server;  // the principal the engine names
  };
  const Case cases[] = {{"", "XMPP/127.0.0.1"}, {"xmpp/chat.example.org", "xmpp/chat.example.org"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    context.steps.clear();
    TracingEngine e;
    e.KerberosSPN.Assign(c.spn);
    std::string log;
    const int rc = Login(script, "SASL/GSSAPI", e, &log);
    if (rc == -1) GTEST_SKIP() << "python3 did not start";
    EXPECT_EQ(rc, 0) << e.loginError << "\n" << e.trail << "\n" << log;
    EXPECT_NE(log.find("initial b'initial'"), std::string::npos) << log;
    EXPECT_NE(log.find("empty response True"), std::string::npos) << log;
    ASSERT_EQ(context.steps.size(), 3u);
    EXPECT_EQ(context.steps[0], "Kerberos 0 " + std::string(c.server) + " " + c.spn + " []");
    EXPECT_EQ(context.steps[1], "GSSAPI 0   [offer]") << "the offer goes to the context as it came";
    EXPECT_EQ(context.steps[2], "GSSAPI 1   [" + std::string("\x01\x00\x00\x00", 4) + "alice]")
        << "no security layer, no buffer, the node as authorization id";
    EXPECT_TRUE(e.errors.empty());
  }
}

}  // namespace
}  // namespace velquor
