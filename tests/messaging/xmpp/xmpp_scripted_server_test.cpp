// The XMPP engine against scripted servers: the SASL mechanisms that prosody
// does not offer, the server's proof in DIGEST-MD5, stream errors and the
// answers to IQs that the server sends.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "messaging/xmpp/xmpp_scripted_server.h"

namespace velquor {
namespace {

using test_util::Str;
using xmpp_test::ScriptedPeer;
using xmpp_test::TracingEngine;
using xmpp_test::XmppScriptedServer;

// Runs the engine against Python scripts that play the server one step at a time. Login puts
// kPrelude ahead of the script, connects as alice, keeps the login's error text, calls the after
// hook, disconnects and then reads the server's log. A test can therefore judge both sides: code,
// loginError and trail from the engine, and the log for what really arrived. A script blocks in
// until() for the client's bytes, so its steps must follow the order in which the engine writes. A
// code of -1 means that the server did not start, and the test is then skipped.
const char kDigestExchange[] = R"PY(
open_stream(mechanisms("PLAIN", "DIGEST-MD5"))
until(b"/>")
digest_challenge()
d = directives(payload(until(b"</response>")))
log("uri " + d["digest-uri"] + " user " + d["username"])
ok = d["response"] == digest_value(d, "pw", "AUTHENTICATE:" + d["digest-uri"])
log("response " + ("good" if ok else "bad"))
)PY";

TEST_F(XmppScriptedServer, DigestMd5NeedsTheServersProof) {
  struct Case {
    const char* name;
    // Appended to kDigestExchange and run as one script with it, so it can use d, the directives
    // parsed from the client's response.
    const char* ending;  // what the server does after the client's response
    int code;
  };
  // The proof is the same digest as the client's with a different last part:
  // "AUTHENTICATE:xmpp/localhost" for the response, ":xmpp/localhost" for rspauth. In the two
  // failing rows the server still sends SUCCESS, so the 607 can come only from the engine's own
  // check of the proof.
  const Case cases[] = {
      {"right rspauth",
       "proof = digest_value(d, 'pw', ':' + d['digest-uri'])\n"
       "send(\"<challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>\" + "
       "base64.b64encode(('rspauth=' + proof).encode()).decode() + '</challenge>')\n"
       "until(b'/>')\nsend(SUCCESS)\nopen_stream('')\nuntil(b'</stream:stream>')\n",
       0},
      {"wrong rspauth",
       "send(\"<challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>\" + "
       "base64.b64encode(b'rspauth=00112233445566778899aabbccddeeff').decode() + '</challenge>')\n"
       "until(b'/>')\nsend(SUCCESS)\n",
       607},
      {"success without rspauth", "send(SUCCESS)\nopen_stream('')\n", 607},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TracingEngine e;
    std::string log;
    // PLAIN is listed first and the server offers it as well, yet DIGEST-MD5 has to be chosen. The
    // script waits for an auth element that ends in "/>", which a PLAIN auth with its content and
    // closing tag would not give.
    const int rc = Login(std::string(kDigestExchange) + c.ending, "SASL/PLAIN SASL/DIGEST-MD5", e, &log);
    if (rc == -1) GTEST_SKIP() << "python3 did not start";
    EXPECT_EQ(rc, c.code) << e.loginError << "\n" << e.trail << "\n" << log;
    EXPECT_NE(log.find("uri xmpp/localhost user alice"), std::string::npos) << log;
    EXPECT_NE(log.find("response good"), std::string::npos) << log;
    if (c.code != 0) {
      EXPECT_EQ(e.loginError, "SASL authentication failed.");
    }
  }
}

TEST_F(XmppScriptedServer, CramMd5ExternalAndTokens) {
  struct Case {
    const char* methods;
    const char* script;
    const char* secret;  // must not reach the trail
  };
  // Each script compares the client's answer and sends SUCCESS only on a match, so a code of 0
  // also proves the payload. For CRAM-MD5 that is "alice", a blank and the hex HMAC-MD5 of the
  // challenge keyed with "pw". In the last row the outer "&" of the challenge must not come back,
  // and the parameters must keep the order of the comparison.
  const Case cases[] = {
      {"SASL/CRAM-MD5",
       "open_stream(mechanisms('CRAM-MD5'))\nuntil(b'/>')\n"
       "ch = b'<1896.697170952@localhost>'\n"
       "send(\"<challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>\" + base64.b64encode(ch).decode() + "
       "'</challenge>')\n"
       "user, mac = payload(until(b'</response>')).split(b' ')\n"
       "good = user == b'alice' and mac.decode() == hmac.new(b'pw', ch, hashlib.md5).hexdigest()\n"
       "send(SUCCESS if good else FAILURE)\nopen_stream('')\nuntil(b'</stream:stream>')\n",
       nullptr},
      {"SASL/EXTERNAL",
       "open_stream(mechanisms('EXTERNAL'))\n"
       "send(SUCCESS if payload(until(b'</auth>')) == b'alice' else FAILURE)\n"
       "open_stream('')\nuntil(b'</stream:stream>')\n",
       nullptr},
      {"X-MESSENGER-OAUTH2",
       "open_stream(mechanisms('X-MESSENGER-OAUTH2'))\n"
       "a = until(b'</auth>')\nsend(SUCCESS if b'>tok&amp;1<' in a else FAILURE)\n"
       "open_stream('')\nuntil(b'</stream:stream>')\n",
       "tok&amp;1"},
      {"SASL/X-FACEBOOK-PLATFORM",
       "open_stream(mechanisms('X-FACEBOOK-PLATFORM'))\nuntil(b'/>')\n"
       "send(\"<challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>\" + "
       "base64.b64encode(b'&method=auth.xmpp_login&nonce=N1&').decode() + '</challenge>')\n"
       "p = payload(until(b'</response>'))\nlog(p)\n"
       "send(SUCCESS if p == b'method=auth.xmpp_login&nonce=N1&access_token=tok%261&api_key=app%20id' "
       "else FAILURE)\nopen_stream('')\nuntil(b'</stream:stream>')\n",
       "tok%261"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.methods);
    TracingEngine e;
    // This token already holds an XML entity, and the script looks for exactly ">tok&amp;1<": the
    // engine must write it as it stands, since escaping it again would give "&amp;amp;".
    e.AccessToken.Assign("tok&amp;1");
    // Here the token is given raw, because it is percent-encoded into the answer: "tok&1" becomes
    // "tok%261", just as the client id "app id" becomes "app%20id".
    if (std::string(c.methods) == "SASL/X-FACEBOOK-PLATFORM") e.AccessToken.Assign("tok&1");
    e.ClientId.Assign("app id");
    std::string log;
    const int rc = Login(c.script, c.methods, e, &log);
    if (rc == -1) GTEST_SKIP() << "python3 did not start";
    EXPECT_EQ(rc, 0) << e.loginError << "\n" << e.trail << "\n" << log;
    if (c.secret != nullptr) {
      EXPECT_EQ(e.trail.find(c.secret), std::string::npos) << e.trail;
    }
  }
}

// The NTLM leg: an empty challenge gets the negotiate message, a type-2
// challenge (built here) the authenticate message for the user and domain.
TEST_F(XmppScriptedServer, NtlmLegs) {
  // The type-2 message has a fixed part of 8 + 4 + 8 + 4 + 8 + 8 + 8 = 48 bytes. The target name
  // "D" follows at offset 48 and takes 2 bytes in UTF-16, so the target info starts at 50. A
  // change to the name has to move that offset and the two lengths. In the reply, each field read
  // is a length, a maximum length and an offset into the message.
  const std::string script =
      "import struct\n"
      "open_stream(mechanisms('NTLM'))\nuntil(b'/>')\n"
      "send(\"<challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>\")\n"
      "m1 = payload(until(b'</response>'))\nlog('type ' + str(m1[:8] == b'NTLMSSP\\0') + ' ' + str(m1[8]))\n"
      "tn = 'D'.encode('utf-16-le')\n"
      "ti = struct.pack('<HH', 2, 2) + tn + struct.pack('<HH', 0, 0)\n"
      "m2 = (b'NTLMSSP\\0' + struct.pack('<I', 2) + struct.pack('<HHI', 2, 2, 48) + struct.pack('<I', 0x00888205) +\n"
      "      bytes(range(1, 9)) + b'\\0' * 8 + struct.pack('<HHI', len(ti), len(ti), 50) + tn + ti)\n"
      "send(\"<challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>\" + base64.b64encode(m2).decode() + "
      "'</challenge>')\n"
      "m3 = payload(until(b'</response>'))\nlog('type ' + str(m3[:8] == b'NTLMSSP\\0') + ' ' + str(m3[8]))\n"
      "ulen, _, uoff = struct.unpack('<HHI', m3[36:44])\nlog('user ' + m3[uoff:uoff + ulen].decode('utf-16-le'))\n"
      "dlen, _, doff = struct.unpack('<HHI', m3[28:36])\nlog('domain ' + m3[doff:doff + dlen].decode('utf-16-le'))\n"
      "send(SUCCESS)\nopen_stream('')\nuntil(b'</stream:stream>')\n";
  TracingEngine e;
  std::string log;
  e.SetSslStartMode(kSslStartNone);
  const int rc = Login(script, "SASL/NTLM", e, &log, "pw");
  if (rc == -1) GTEST_SKIP() << "python3 did not start";
  EXPECT_EQ(rc, 0) << e.loginError << "\n" << e.trail << "\n" << log;
  // The script sends SUCCESS whatever the messages hold, so it is these log checks that test them.
  // "True" stands for a matching signature, and the number is the message type read from byte 8.
  EXPECT_NE(log.find("type True 1"), std::string::npos) << log;
  EXPECT_NE(log.find("type True 3"), std::string::npos) << log;
  EXPECT_NE(log.find("user alice"), std::string::npos) << log;
}

TEST_F(XmppScriptedServer, StreamErrorsAndUnansweredMechanisms) {
  struct Case {
    const char* script;
    int code;
    const char* text;
  };
  // The result depends on when the stream error arrives. After the auth element was sent it gives
  // 604 with a fixed text, and the server's own words do not show; ahead of SASL it gives 600 with
  // the name of the condition. The last row does not use open_stream, because that would already
  // send a valid stream tag.
  const Case cases[] = {
      {"open_stream(mechanisms('PLAIN'))\nuntil(b'</auth>')\n"
       "send(\"<stream:error><conflict xmlns='urn:ietf:params:xml:ns:xmpp-streams'/>"
       "<text xmlns='urn:ietf:params:xml:ns:xmpp-streams'>Replaced by new connection</text></stream:error>\")\n",
       604, "Invalid server response during SASL negotiation."},
      {"open_stream(\"<bogus/>\")\nsend(\"<stream:error><host-unknown "
       "xmlns='urn:ietf:params:xml:ns:xmpp-streams'/></stream:error>\")\n",
       600, "Server-defined error: host-unknown"},
      // The server resets the connection right after its stream error: the
      // error is still what the login reports.
      {"import socket, struct\nopen_stream(\"<bogus/>\")\nsend(\"<stream:error><host-unknown "
       "xmlns='urn:ietf:params:xml:ns:xmpp-streams'/></stream:error>\")\n"
       "c.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))\nc.close()\n",
       600, "Server-defined error: host-unknown"},
      {"until(b\"version='1.0'>\")\nsend(\"<?xml version='1.0'?><other/>\")\n", 603,
       "XML data is invalid: expected \"stream\" open tag but found \"other\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    TracingEngine e;
    std::string log;
    const int rc = Login(c.script, "*", e, &log);
    if (rc == -1) GTEST_SKIP() << "python3 did not start";
    EXPECT_EQ(rc, c.code) << e.trail;
    EXPECT_EQ(e.loginError, c.text);
  }
}

// A server stream holding what RFC 6120 keeps out of XMPP is refused with
// a stream error the server receives.
TEST_F(XmppScriptedServer, DtdsAndDeepNestingGetAStreamError) {
  // Both rows expect 603 at login; text is what the host sees and sent is what the server must
  // receive. The nested row sends 600,000 bytes while the engine stops at depth 128, so the server
  // may still be sending when the client closes. The prelude's send tolerates that, and until()
  // can still read the client's last words.
  const struct {
    const char* what;
    std::string script;
    const char* text;
    const char* sent;
  } cases[] = {
      {"a DTD ahead of the stream",
       "until(b\"version='1.0'>\")\nsend(\"<?xml version='1.0'?><!DOCTYPE stream:stream [<!ENTITY e 'x'>]>"
       "<stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams' version='1.0'>\")\n"
       "until(b'</stream:stream>')\n",
       "XML data is invalid: a DTD is not allowed in an XMPP stream.",
       "<stream:error><restricted-xml xmlns='urn:ietf:params:xml:ns:xmpp-streams'/></stream:error>"},
      {"200,000 nested elements", "open_stream(mechanisms('PLAIN'))\nsend('<a>' * 200000)\nuntil(b'</stream:stream>')\n",
       "XML data is invalid: elements are nested deeper than the limit of 128.",
       "<stream:error><policy-violation xmlns='urn:ietf:params:xml:ns:xmpp-streams'/></stream:error>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TracingEngine e;
    std::string log;
    const int rc = Login(c.script, "*", e, &log);
    if (rc == -1) GTEST_SKIP() << "python3 did not start";
    EXPECT_EQ(rc, 603) << e.trail;
    EXPECT_EQ(e.loginError, c.text);
    // The closing tag is joined to the error, so the two must be adjacent. until() logs only once
    // it has found its marker: a client that closed without the tag would leave nothing of this in
    // the log.
    EXPECT_NE(log.find(std::string(c.sent) + "</stream:stream>"), std::string::npos) << log;
  }
}

TEST_F(XmppScriptedServer, IqsFromTheServerAreAnsweredSafely) {
  // After the login the server sends a bind result it was not asked for, a
  // ping with a hostile "from" and a disco#info query, then reads the answers.
  const std::string script =
      "open_stream(mechanisms('PLAIN'))\nuntil(b'</auth>')\nsend(SUCCESS)\n"
      "open_stream(\"<bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/>\")\n"
      "until(b'</iq>')\n"
      "send(\"<iq type='result' id='00000001'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
      "<jid>alice@localhost/desk</jid></bind></iq>\")\n"
      "until(b'<presence/>')\n"
      "send(\"<iq type='result' id='00000001'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
      "<jid>mallory@evil/x</jid></bind></iq>\")\n"
      "send(\"<iq type='get' id='p&amp;1' from=\\\"e'/&gt;&lt;message/&gt;\\\"><ping xmlns='urn:xmpp:ping'/></iq>\")\n"
      "send(\"<iq type='get' id='d1' from='bob@localhost/x'>"
      "<query xmlns='http://jabber.org/protocol/disco#info'/></iq>\")\n"
      "until(b'</iq>')\nuntil(b'</iq>')\n";
  // Login runs this between Connect and Disconnect, and the queries are handled only while the
  // engine is given time in Wait. The text searched for is part of the disco#info answer, the last
  // one due, so the loop ends when it is written, or after 100 calls.
  after = [](TracingEngine& e) {
    for (int i = 0; i < 100 && e.trail.find("urn:xmpp:jingle:1") == std::string::npos; ++i) e.Wait(20, &e);
  };
  TracingEngine e;
  std::string log;
  const int rc = Login(script, "SASL/PLAIN", e, &log);
  if (rc == -1) GTEST_SKIP() << "python3 did not start";
  ASSERT_EQ(rc, 0) << e.loginError << "\n" << e.trail;
  // The second bind result reuses id 00000001 but comes after its request was answered. The
  // address from the first result has to remain.
  EXPECT_STREQ(e.jid.GetFull(0), "alice@localhost/desk");
  // The "from" value decodes to text with a quote and a whole message element. In the reply it
  // must be escaped again, so that it stays inside the "to" attribute and does not become a stanza
  // of its own. The id makes the same round trip: "p&amp;1" is read as "p&1" and written as
  // "p&amp;1".
  EXPECT_NE(log.find("<iq from='alice@localhost/desk' to='e&apos;/&gt;&lt;message/&gt;' id='p&amp;1' "
                     "type='result'/>"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("<iq from='alice@localhost/desk' to='bob@localhost/x' id='d1' type='result'>"
                     "<query xmlns='http://jabber.org/protocol/disco#info'>"),
            std::string::npos)
      << log;
}

// The host declines one IQ set (no answer), another is answered; then the
// server closes its stream and the client closes its own once, also when
// it disconnects afterwards.
TEST_F(XmppScriptedServer, IgnoredIqAndTheServerClosingTheStream) {
  class IgnoringEngine : public TracingEngine {
   public:
    // Declines only s1. The request s2 is otherwise alike and shows that the engine goes on
    // answering after an ignored one.
    int FireIq(const char*, const char* id, const char*, const char*, int& ignore) override {
      if (std::string(id) == "s1") ignore = 1;
      return 0;
    }
  };
  // After the client's closing tag the script collects what is left in buf and what still arrives,
  // until the client closes or one second passes without data. The OSError branch takes both that
  // timeout and a reset.
  const std::string script =
      "open_stream(mechanisms('PLAIN'))\nuntil(b'</auth>')\nsend(SUCCESS)\nopen_stream('')\n"
      "until(b'<presence/>')\n"
      "send(\"<iq type='set' id='s1' from='localhost'><query xmlns='jabber:iq:private'/></iq>\")\n"
      "send(\"<iq type='set' id='s2' from='localhost'><query xmlns='jabber:iq:private'/></iq>\")\n"
      "until(b\"id='s2' type='result'/>\")\n"
      "send('</stream:stream>')\nuntil(b'</stream:stream>')\n"
      "c.settimeout(1)\nrest = buf[0]\n"
      "try:\n    while True:\n        d = c.recv(4096)\n        if not d:\n            break\n        rest += d\n"
      "except OSError:\n    pass\n"
      "log(b'after close [' + rest + b']')\n";
  // Waits for the server's closing tag to appear as received, direction 1, so that Login's
  // Disconnect comes after the engine has dealt with it.
  after = [](TracingEngine& e) {
    for (int i = 0; i < 100 && e.trail.find("1 </stream:stream>") == std::string::npos; ++i) e.Wait(20, &e);
  };
  IgnoringEngine e;
  std::string log;
  const int rc = Login(script, "SASL/PLAIN", e, &log);
  if (rc == -1) GTEST_SKIP() << "python3 did not start";
  ASSERT_EQ(rc, 0) << e.loginError << "\n" << e.trail;
  EXPECT_NE(e.trail.find("2 IQ ignored at user's request."), std::string::npos) << e.trail;
  // The script logs everything up to the answer to s2, so an answer to s1 sent ahead of it would
  // be in the log.
  EXPECT_EQ(log.find("id='s1'"), std::string::npos) << log;
  EXPECT_NE(log.find(" to='localhost' id='s2' type='result'/>"), std::string::npos) << log;
  EXPECT_NE(e.trail.find("1 </stream:stream>"), std::string::npos) << e.trail;
  // Login has called Disconnect by now. Empty brackets mean that this wrote neither a second
  // closing tag nor a presence.
  EXPECT_NE(log.find("after close []"), std::string::npos) << "one closing tag, nothing after it\n" << log;
}

TEST_F(XmppScriptedServer, LegacyAuthentication) {
  // The digest is SHA-1 of the stream id 3EE948B0 and the password Calli0pe
  // (value from openssl sha1).
  const std::string ask =
      "open_stream(\"<auth xmlns='http://jabber.org/features/iq-auth'/>\")\n"
      "q = until(b'</iq>')\nlog('asked ' + str(b'<username>alice</username>' in q))\n"
      "send(\"<iq type='result' id='00000001'><query xmlns='jabber:iq:auth'><username/>%s<resource/>"
      "<extra>a&amp;b</extra></query></iq>\")\n"
      "until(b'</iq>')\nsend(\"<iq type='result' id='00000002'/>\")\nuntil(b'</stream:stream>')\n";
  struct Case {
    const char* methods;
    const char* offered;
    int code;
    const char* sent;  // in the server's log
  };
  // The accepted rows name the full IQ, which fixes the order of the fields: username, secret,
  // resource, then the extra element. In the last row only a digest is allowed and only a password
  // is offered, so the login ends with 607 and no second IQ is expected.
  const Case cases[] = {
      {"AuthIQ/Digest", "<digest/><password/>", 0,
       "<iq type='set' id='00000002'><query xmlns='jabber:iq:auth'><username>alice</username>"
       "<digest>48fc78be9ec8f86d8ce1c39c320c97c21d62334d</digest><resource>Velquor XMPP Agent</resource>"
       "<extra>a&amp;b</extra></query></iq>"},
      {"AuthIQ/Plaintext", "<password/>", 0,
       "<iq type='set' id='00000002'><query xmlns='jabber:iq:auth'><username>alice</username>"
       "<password>Calli0pe</password><resource>Velquor XMPP Agent</resource><extra>a&amp;b</extra></query></iq>"},
      {"AuthIQ/Digest", "<password/>", 607, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.methods);
    TracingEngine e;
    std::string script = ask;
    // Fills a copy made for this case, because ask is needed unchanged by the next one. The 2 is
    // the length of "%s".
    script.replace(script.find("%s"), 2, c.offered);
    std::string log;
    const int rc = Login(script, c.methods, e, &log, "Calli0pe");
    if (rc == -1) GTEST_SKIP() << "python3 did not start";
    EXPECT_EQ(rc, c.code) << e.loginError << "\n" << e.trail;
    EXPECT_NE(log.find("asked True"), std::string::npos) << log;
    if (c.sent != nullptr) {
      EXPECT_NE(log.find(c.sent), std::string::npos) << log;
    }
    if (c.code == 607) {
      EXPECT_EQ(e.loginError, "User requested Digest authentication, but server does not support it.");
    }
    // Holds for the plaintext row as well: there the server's log must contain the password, while
    // the engine's own trail must not.
    EXPECT_EQ(e.trail.find("Calli0pe"), std::string::npos);
  }
}

// The first two logins are opposite mismatches. A server that requires TLS meets an engine set to
// none and gives 605; an engine that insists on STARTTLS meets a server without it and gives 606.
TEST_F(XmppScriptedServer, TlsDemandsThatCannotBeMet) {
  TracingEngine required;
  std::string log;
  int rc = Login("open_stream(\"<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'><required/></starttls>\")\n", "*",
                 required, &log);
  if (rc == -1) GTEST_SKIP() << "python3 did not start";
  EXPECT_EQ(rc, 605);
  EXPECT_EQ(required.loginError, "TLS required");

  TracingEngine wanted;
  rc = Login("open_stream(mechanisms('PLAIN'))\nuntil(b'</stream:stream>')\n", "*", wanted, &log, "pw", kSslStartExplicit);
  EXPECT_EQ(rc, 606);
  EXPECT_EQ(wanted.loginError, "User requires SSL, but the server does not support it.");

  TracingEngine none;
  // The defaults are the legacy methods, which AuthMethods leaves out here.
  rc = Login("open_stream('')\nuntil(b'</stream:stream>')\n", "SASL/PLAIN", none, &log);
  EXPECT_EQ(rc, 607);
  EXPECT_EQ(none.loginError, "Server does not support any of the current AuthMethods.");
  // The one Error event is the notice that the engine falls back to DefaultAuthMethods. The
  // failure that follows is reported by the return code and lastErrorText, without a second event.
  ASSERT_EQ(none.errors.size(), 1u);
  EXPECT_EQ(none.errors[0],
            "607 Server did not respond with a list of supported auth methods. Attempting to authenticate using "
            "DefaultAuthMethods.");
}

// Stream compression: after "compressed" both directions are zlib streams
// (the server's side is Python's zlib with a sync flush per stanza).
TEST_F(XmppScriptedServer, ZlibCompression) {
  // inflate and deflate are created once and kept, because each direction is a single zlib stream
  // and a new object per stanza would lose its state. zuntil works like until() but on inflated
  // bytes. The script ends after the client's new stream header, which must already be compressed;
  // each case below appends its own continuation.
  const std::string start =
      "import zlib\n"
      "open_stream(mechanisms('PLAIN'))\nuntil(b'</auth>')\nsend(SUCCESS)\n"
      "open_stream(\"<compression xmlns='http://jabber.org/features/compress'><method>ZLIB</method></compression>\")\n"
      "until(b'</compress>')\nsend(\"<compressed xmlns='http://jabber.org/protocol/compress'/>\")\n"
      "inflate = zlib.decompressobj()\ndeflate = zlib.compressobj()\n"
      "def zsend(x):\n    c.sendall(deflate.compress(x.encode()) + deflate.flush(zlib.Z_SYNC_FLUSH))\n"
      "plain = [b'']\n"
      "def zuntil(marker):\n"
      "    while marker not in plain[0]:\n"
      "        d = c.recv(4096)\n"
      "        if not d:\n            return b''\n"
      "        plain[0] += inflate.decompress(d)\n"
      "    t, plain[0] = plain[0].split(marker, 1)\n    log(t + marker)\n    return t + marker\n"
      "zuntil(b\"version='1.0'>\")\n";
  // Offers only bind, so no session request follows, and the IQ answered here has id 00000001. The
  // stream header is sent anew because the stream restarts inside the compression.
  const std::string good =
      start +
      "zsend(\"<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
      "xmlns:stream='http://etherx.jabber.org/streams' id='z1' from='localhost' version='1.0'>"
      "<stream:features><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/></stream:features>\")\n"
      "zuntil(b'</iq>')\n"
      "zsend(\"<iq type='result' id='00000001'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
      "<jid>alice@localhost/z</jid></bind></iq>\")\n"
      "zuntil(b'</stream:stream>')\n";
  TracingEngine e;
  // Has to be set before Login, as compression is negotiated while connecting. The server writes
  // the method as "ZLIB", so upper case must be accepted.
  e.UseCompression = true;
  std::string log;
  int rc = Login(good, "SASL/PLAIN", e, &log);
  if (rc == -1) GTEST_SKIP() << "python3 did not start";
  EXPECT_EQ(rc, 0) << e.loginError << "\n" << e.trail << "\n" << log;
  EXPECT_STREQ(e.jid.GetFull(0), "alice@localhost/z");
  EXPECT_NE(log.find("<presence/>"), std::string::npos) << log;
  EXPECT_NE(log.find("</stream:stream>"), std::string::npos) << log;

  // Bytes that do not inflate end the stream; they are never read as XML.
  TracingEngine broken;
  broken.UseCompression = true;
  // Uses send and not zsend: the bytes are readable XML carrying an id the engine uses, so reading
  // them without inflating would show up as something other than this error.
  rc = Login(start + "send(b\"<iq type='result' id='00000001'/>\")\n", "SASL/PLAIN", broken, &log);
  EXPECT_EQ(rc, 603);
  EXPECT_EQ(broken.loginError, "XML data is invalid: the compressed stream cannot be decompressed.");

  // A few kilobytes that inflate to a megabyte of blanks pass the cap of
  // one received chunk: the stream ends there, no megabyte is kept.
  TracingEngine bomb;
  bomb.UseCompression = true;
  // The cap is 65,536 bytes and the script sends 1 << 20 = 1,048,576 blanks, 16 times as much.
  // Exceeding the cap gives the same code and text as data that does not inflate.
  bomb.maxInflatedBytes = 64 * 1024;
  rc = Login(start + "zsend(' ' * (1 << 20))\nzuntil(b'</stream:stream>')\n", "SASL/PLAIN", bomb, &log);
  EXPECT_EQ(rc, 603) << bomb.trail;
  EXPECT_EQ(bomb.loginError, "XML data is invalid: the compressed stream cannot be decompressed.");
}

// After an honest login the server sends something that ends the stream
// and a valid message behind it, and keeps the connection open. A stream
// that can no longer be read is over: Error with its code and text, this
// side's stream closed (with the stream error a DTD asks for), the
// connection closed, Disconnected; the message is never delivered, and
// every later call fails without sending anything. The server's closing
// tag ends the stream the same way, without an Error, and so does a host
// that disconnects from the event of a message: nothing received after
// that message is read or raised.
TEST_F(XmppScriptedServer, ABadStanzaAfterTheLoginEndsTheStream) {
  class EndingEngine : public TracingEngine {
   public:
    int FireDisconnected(int code, const char* text) override {
      disconnected.push_back(std::to_string(code) + " " + text);
      return 0;
    }
    int FireMessageIn(const char*, const char*, const char*, const char*, int, const char*, const char*,
                      const char* text, const char*, const char*) override {
      messages.push_back(text);
      // Disconnects from inside the event, while the engine is still working through received
      // data. The message is stored first, so it counts as delivered.
      if (disconnectOn != nullptr && messages.back() == disconnectOn) Disconnect();
      return 0;
    }
    const char* disconnectOn = nullptr;
    std::vector<std::string> disconnected;
    std::vector<std::string> messages;
  };
  // In the row with two faults the 600 of the stream error must stay, and the mismatched tag must
  // not replace it with 603. The last row is the one where the host ends the stream itself, and
  // there an unavailable presence goes out ahead of the closing tag.
  const struct {
    const char* what;
    std::string stanza;
    const char* error;  // the Error event, or null for none
    const char* after;  // what the client writes after the stanza
    const char* disconnectOn = nullptr;  // the message the host disconnects from
  } cases[] = {
      {"a mismatched tag", "<message from='bob@localhost/x'><body>hi</bodx></message>",
       "603 Unbalanced element tag: bodx", "</stream:stream>"},
      {"a 5 MiB body", "<message from='bob@localhost/x'><body>" + std::string(5 << 20, 'a') + "</body></message>",
       "603 XML data is invalid: stanza exceeds the size limit.", "</stream:stream>"},
      {"a DTD", "<!DOCTYPE message [<!ENTITY e 'x'>]><message from='bob@localhost/x'><body>&e;</body></message>",
       "603 XML data is invalid: a DTD is not allowed in an XMPP stream.",
       "<stream:error><restricted-xml xmlns='urn:ietf:params:xml:ns:xmpp-streams'/></stream:error>"
       "</stream:stream>"},
      {"the server's closing tag", "</stream:stream>", nullptr, "</stream:stream>"},
      // Error comes once, for the stream error.
      {"a stream error, then a mismatched tag",
       "<stream:error><conflict xmlns='urn:ietf:params:xml:ns:xmpp-streams'/>"
       "<text xmlns='urn:ietf:params:xml:ns:xmpp-streams'>gone</text></stream:error>"
       "<message from='bob@localhost/x'><body>hi</bodx></message>",
       "600 Server-defined error: gone", "</stream:stream>"},
      {"the host's disconnect from a message",
       "<message from='bob@localhost/x'><body>one</body></message> "
       "<message from='bob@localhost/x'><body>two</body></message>",
       nullptr, "<presence type='unavailable'/></stream:stream>", "one"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The stream is a temporary that is closed at the end of this statement, so the file is
    // complete before the server starts. Going through a file also brings quotes and the 5 MiB
    // body to the server unchanged, with no Python escaping.
    std::ofstream(folder_.File("stanza.xml"), std::ios::binary) << c.stanza;
    const std::string script =
        "open_stream(mechanisms('PLAIN'))\nuntil(b'</auth>')\nsend(SUCCESS)\nopen_stream('')\n"
        "until(b'</presence>')\n"
        "send(open(folder + '/stanza.xml', 'rb').read())\n"
        "send(\"<message from='bob@localhost/x'><body>after</body></message>\")\n"
        "rest = buf[0]\n"
        "while True:\n"
        "    try:\n        d = c.recv(65536)\n    except OSError:\n        break\n"
        "    if not d:\n        break\n"
        "    rest += d\n"
        "log(b'after [' + rest + b']')\n";
    // The server is started here and not through Login, since Login would call Disconnect on its
    // own and hide whether the engine ends the stream by itself.
    ScriptedPeer peer(folder_, std::string(xmpp_test::kPrelude) + script);
    if (!peer.ok()) GTEST_SKIP() << "python3 did not start";
    EndingEngine e;
    e.disconnectOn = c.disconnectOn;
    PointAt(e, peer.port(), "SASL/PLAIN");
    ASSERT_EQ(e.Connect("alice", "pw"), 0) << Str(e.lastErrorText) << "\n" << e.trail;
    // Runs until the Disconnected event arrives, or for 250 calls at most, so a stream that never
    // ends fails the checks below instead of hanging the test.
    for (int i = 0; i < 250 && e.disconnected.empty(); ++i) e.Wait(20, &e);
    EXPECT_FALSE(e.IsConnected());
    ASSERT_EQ(e.disconnected.size(), 1u) << e.trail;
    // Expects the one message the host disconnected from, or none. Neither "two" nor "after" may
    // have been delivered.
    EXPECT_EQ(e.messages, c.disconnectOn != nullptr ? std::vector<std::string>{c.disconnectOn}
                                                    : std::vector<std::string>{});
    if (c.error != nullptr) {
      EXPECT_EQ(e.errors, std::vector<std::string>{c.error});
    } else {
      // errors[0] is evaluated only when the check fails, and then the vector is not empty.
      EXPECT_TRUE(e.errors.empty()) << e.errors[0];
    }
    const std::string log = peer.Log();
    EXPECT_NE(log.find(std::string("after [") + c.after + "]"), std::string::npos) << log.substr(0, 2000);

    // Nothing more is sent: the calls fail with the stream's error (a
    // closed one as not connected), and the message's own login finds no
    // server.
    for (const int rc : {e.RequestRoster(), e.SendStanza("<presence/>")}) {
      // Code and text are joined in the form FireError stores, such as "603 Unbalanced element
      // tag: bodx", so a later call must repeat exactly what the event reported.
      if (c.error != nullptr) {
        EXPECT_EQ(std::to_string(rc) + " " + Str(e.lastErrorText), c.error);
      } else {
        EXPECT_NE(rc, 0);
      }
    }
    e.MessageText.Assign("hello");
    EXPECT_NE(e.SendMessage("bob@localhost"), 0);
    // The code alone would not show whether the text was written before the failure, so the trail
    // is searched for it.
    EXPECT_EQ(e.trail.find("hello"), std::string::npos) << e.trail;
  }
}

}  // namespace
}  // namespace velquor
