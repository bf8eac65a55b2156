// Scripted XMPP servers for the engine's tests: Debian's python3 accepts
// one connection and runs a script on it, with helpers for the stream, the
// SASL elements and DIGEST-MD5; the fixture logs an engine in against it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "messaging/xmpp/xmpp_client_engine.h"
#include "net/client/scripted_peer.h"
#include "net/client/tls_client_socket.h"
#include "test_util.h"

namespace velquor::xmpp_test {

using peer_test::PeerFolder;
using peer_test::ScriptedPeer;
using test_util::Str;

// Helpers of the server scripts: until(marker) reads the client's bytes up
// to marker (logged), send(text), open_stream(features) answers a stream
// header, and digest_challenge / digest_check for DIGEST-MD5 (RFC 2831).
// A client that ends the stream while a send is still going (a refused
// flood) resets the connection: the send stops there and until() still
// reads what the client wrote before it closed.
inline constexpr char kPrelude[] = R"PY(
import base64, hashlib, hmac
buf = [b""]
def until(marker):
    while marker not in buf[0]:
        try:
            d = c.recv(4096)
        except ConnectionResetError:
            d = b""
        if not d:
            return b""
        buf[0] += d
    t, buf[0] = buf[0].split(marker, 1)
    log(t + marker)
    return t + marker
def send(x):
    try:
        c.sendall(x.encode() if isinstance(x, str) else x)
    except (BrokenPipeError, ConnectionResetError):
        pass
def open_stream(features):
    until(b"version='1.0'>")
    send("<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
         "xmlns:stream='http://etherx.jabber.org/streams' id='3EE948B0' from='localhost' version='1.0'>"
         "<stream:features>" + features + "</stream:features>")
def mechanisms(*names):
    return ("<mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>" +
            "".join("<mechanism>" + n + "</mechanism>" for n in names) + "</mechanisms>")
def payload(stanza):
    return base64.b64decode(stanza.split(b">", 1)[1].rsplit(b"<", 1)[0])
NONCE = "OA6MG9tEQGm2hh"
def digest_challenge():
    text = 'realm="localhost",nonce="' + NONCE + '",qop="auth",charset=utf-8,algorithm=md5-sess'
    send("<challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>" + base64.b64encode(text.encode()).decode() +
         "</challenge>")
def directives(text):
    out = {}
    for part in text.decode().replace("\r\n", "").split(","):
        k, _, v = part.partition("=")
        out[k.strip()] = v.strip().strip('"')
    return out
def digest_value(d, password, a2):
    hx = lambda b: hashlib.md5(b).hexdigest()
    a1 = (hashlib.md5((d["username"] + ":" + d["realm"] + ":" + password).encode()).digest() +
          (":" + NONCE + ":" + d["cnonce"]).encode())
    return hx((hx(a1) + ":" + NONCE + ":" + d["nc"] + ":" + d["cnonce"] + ":auth:" + hx(a2.encode())).encode())
SUCCESS = "<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>"
FAILURE = "<failure xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><not-authorized/></failure>"
)PY";

class TracingEngine : public XmppClientEngine {
 public:
  int FirePITrail(int direction, const char* text) override {
    trail += std::to_string(direction) + " " + text + "\n";
    return 0;
  }
  int FireError(int code, const char* text) override {
    errors.push_back(std::to_string(code) + " " + text);
    return 0;
  }
  std::string trail;
  std::string loginError;
  std::vector<std::string> errors;
};

class XmppScriptedServer : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_PEER_FOLDER(folder_); }
  // Logs in as alice (password "pw") with the methods given to a server
  // running script; returns the login's code.
  int Login(const std::string& script, const char* methods, TracingEngine& e, std::string* log,
            const char* password = "pw", int mode = kSslStartNone) {
    ScriptedPeer peer(folder_, std::string(kPrelude) + script);
    if (!peer.ok()) return -1;
    PointAt(e, peer.port(), methods, mode);
    const int rc = e.Connect("alice", password);
    // The login's text, before the disconnect below writes its own.
    e.loginError = Str(e.lastErrorText);
    after(e);
    e.Disconnect();
    *log = peer.Log();
    return rc;
  }
  // The engine set to log in at port of 127.0.0.1 (domain localhost) with
  // the methods given, without asking for the roster.
  static void PointAt(XmppClientEngine& e, int port, const char* methods, int mode = kSslStartNone) {
    e.SetSslStartMode(mode);
    e.RemotePort = port;
    e.IMServer.Assign("127.0.0.1");
    e.ServerDomain.Assign("localhost");
    e.RetrieveRoster = false;
    e.SetTimeout(5, true);
    EXPECT_EQ(e.SetAuthMethods(methods, e.authMethods), 0);
  }
  std::function<void(TracingEngine&)> after = [](TracingEngine&) {};
  PeerFolder folder_;
};

}  // namespace velquor::xmpp_test
