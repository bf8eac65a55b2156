// The TLS level: start modes and the TLS switch with the delimiter that
// follows the data path, the TLS line buffer fed with decrypted blocks, and
// over real connections to scripted python peers (with an engine that
// encrypts nothing, so that the level's own paths run whatever the
// library's engine can do yet): connecting with TLS at connect, explicit
// StartTls, a handshake the peer abandons, the peer's close notification,
// and TLS back as configured after each close.
#include <string>
#include <vector>

#include "fake_platform_tls.h"
#include "net/client/client_test_support.h"
#include "net/client/scripted_peer.h"

namespace velquor {
namespace {

using client_test::Piece;
using client_test::PlainEngine;
using client_test::TlsSocket;
using peer_test::PeerFolder;
using peer_test::ScriptedPeer;

TEST(TlsStartMode, ModesAndTheTlsSwitch) {
  struct Case {
    const char* name;
    std::vector<int> modes;  // SetSslStartMode calls, in order
    int enable;              // then SetSslEnabled: -1 none, 0 off, 1 on
    int mode;
    bool tls;
  };
  const Case kCases[] = {
      {"after construction", {}, -1, 3, false},
      {"automatic", {0}, -1, 0, true},
      {"implicit", {1}, -1, 1, true},
      {"explicit", {2}, -1, 2, false},
      {"none", {3}, -1, 3, false},
      {"outside 0 to 3 stored as it is", {7}, -1, 7, false},
      {"implicit, then none", {1, 3}, -1, 3, false},
      {"enable keeps implicit", {1}, 1, 1, true},
      {"enable turns none into automatic", {3}, 1, 0, true},
      {"enable keeps explicit", {2}, 1, 2, false},
      {"disable turns explicit into none", {2}, 0, 3, false},
      {"disable turns automatic into none", {0}, 0, 3, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TlsSocket s;
    for (int m : c.modes) EXPECT_EQ(s.SetSslStartMode(m), 0);
    if (c.enable >= 0) {
      EXPECT_EQ(s.SetSslEnabled(c.enable == 1), 0);
    }
    EXPECT_EQ(s.GetSslStartMode(), c.mode);
    EXPECT_EQ(s.tlsActive, c.tls);
  }
}

// The delimiter and the line mode live in the buffer that receives the
// application data; MaxLineLength sizes that buffer.
TEST(TlsStartMode, DelimiterAndLineLengthFollowTheDataPath) {
  TlsSocket s;
  ASSERT_EQ(s.SetEol("||", 2), 0);
  ASSERT_EQ(s.SetMaxLineLength(500), 0);
  EXPECT_TRUE(s.receiveQueue.HasDelimiter());
  ASSERT_EQ(s.SetSslStartMode(kSslStartImplicit), 0);
  EXPECT_FALSE(s.receiveQueue.HasDelimiter());
  uint32_t length = 0;
  const char* delimiter = s.tlsLineBuffer.Delimiter(&length);
  EXPECT_EQ(std::string(delimiter, length), "||");
  EXPECT_EQ(s.GetMaxLineLength(), kTlsLineBufferSize);
  ASSERT_EQ(s.SetMaxLineLength(100), 0);
  EXPECT_EQ(s.GetMaxLineLength(), 100u);
  EXPECT_EQ(s.receiveQueue.Capacity(), 500u);  // the TCP queue keeps its size
  s.SetSplitCrLf(true);
  EXPECT_TRUE(s.GetSplitCrLf());
  EXPECT_FALSE(s.receiveQueue.LineMode());
  ASSERT_EQ(s.SetSslStartMode(kSslStartNone), 0);
  EXPECT_TRUE(s.receiveQueue.LineMode());
  EXPECT_TRUE(s.GetSplitCrLf());
  EXPECT_FALSE(s.tlsLineBuffer.HasDelimiter());
  EXPECT_EQ(s.GetMaxLineLength(), 500u);
}

TEST(TlsStartMode, PlatformTlsCannotBeLoaded) {
  test::FakePlatformTls platform(false);
  platform.createStatus = kPlatformSecurityUnavailable;
  TlsSocket s;
  const char* result = nullptr;
  ASSERT_EQ(s.Configure("UseInternalSecurityAPI=false", result), 0);
  EXPECT_EQ(s.SetSslStartMode(kSslStartImplicit), 284);
  EXPECT_FALSE(s.tlsActive);
  EXPECT_TRUE(s.log.Has("Error 284 Cannot create SSL context"));
}

// Decrypted blocks fed into the TLS line buffer, and the pieces handed up.
TEST(TlsLineBuffer, SplitsDecryptedData) {
  const std::string a3000(3000, 'a');
  const std::string b1900(1900, 'b');
  struct Case {
    const char* name;
    const char* eol;  // null: no delimiter; "CRLF*": any of CR, LF, CR LF
    uint32_t maxLine;
    std::vector<std::string> blocks;
    std::vector<Piece> pieces;
  };
  const Case kCases[] = {
      {"no delimiter: each block whole", nullptr, 2048, {"abc", "defgh"}, {{"abc", true}, {"defgh", true}}},
      {"lines across blocks", "\r\n", 2048, {"one\r\ntw", "o\r\nthr"}, {{"one", true}, {"two", true}}},
      {"a 3000-byte line in a 2048-byte buffer",
       "\r\n",
       2048,
       {a3000, "\r\n"},
       {{std::string(2048, 'a'), false}, {std::string(952, 'a'), true}}},
      {"a partial line with less than 256 bytes free", "\r\n", 2048, {b1900, "x\r\n"},
       {{b1900, false}, {"x", true}}},
      {"a line longer than a small buffer", "\r\n", 10, {"0123456789abc\r\n"}, {{"0123456789", false}, {"abc", true}}},
      {"CR/LF line mode", "CRLF*", 2048, {"a\rb\nc\r\nd"}, {{"a", true}, {"b", true}, {"c", true}}},
      {"a delimiter of its own", "||", 2048, {"x||y|", "|z"}, {{"x", true}, {"y", true}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TlsSocket s;
    ASSERT_EQ(s.SetSslStartMode(kSslStartImplicit), 0);
    ASSERT_EQ(s.SetMaxLineLength(c.maxLine), 0);
    if (c.eol != nullptr && std::string(c.eol) == "CRLF*") {
      s.SetSplitCrLf(true);
    } else if (c.eol != nullptr) {
      ASSERT_EQ(s.SetEol(c.eol, static_cast<int>(std::string(c.eol).size())), 0);
    }
    for (const std::string& block : c.blocks) {
      ASSERT_EQ(s.FeedTlsPlaintext(block.data(), static_cast<int>(block.size())), 0);
    }
    EXPECT_EQ(s.pieces, c.pieces);
  }
}

TEST(TlsLineBuffer, DeliveryWaitsWhileAcceptDataIsOff) {
  TlsSocket s;
  ASSERT_EQ(s.SetSslStartMode(kSslStartImplicit), 0);
  ASSERT_EQ(s.SetEol("\n", 1), 0);
  ASSERT_EQ(s.SetMaxLineLength(16), 0);
  ASSERT_EQ(s.SetAcceptData(false), 0);
  EXPECT_FALSE(s.GetAcceptData());
  // More than the buffer holds: the rest waits as pending plaintext.
  const std::string data = "first\nsecond\nthird line\nfourth\n";
  ASSERT_EQ(s.FeedTlsPlaintext(data.data(), static_cast<int>(data.size())), 0);
  EXPECT_TRUE(s.pieces.empty());
  // A handler that pauses after each line, as the command client does.
  s.onData = [&](const Piece&) { s.SetAcceptData(false); };
  ASSERT_EQ(s.SetAcceptData(true), 0);
  EXPECT_EQ(s.pieces, (std::vector<Piece>{{"first", true}}));
  ASSERT_EQ(s.SetAcceptData(true), 0);
  ASSERT_EQ(s.SetAcceptData(true), 0);
  ASSERT_EQ(s.SetAcceptData(true), 0);
  EXPECT_EQ(s.pieces, (std::vector<Piece>{{"first", true}, {"second", true}, {"third line", true}, {"fourth", true}}));
  EXPECT_TRUE(s.pendingPlaintext.IsEmpty());
}

// ---- Over real connections -------------------------------------------------------

class TlsOverConnection : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_PEER_FOLDER(folder_); }
  // A socket with the plain engine, aimed at the peer.
  void Aim(TlsSocket& s, ScriptedPeer& peer) {
    s.AttachTlsEngine(&engine_);
    ASSERT_EQ(s.SetRemoteHost("127.0.0.1"), 0);
    ASSERT_EQ(s.SetRemotePort(peer.port()), 0);
  }
  PeerFolder folder_;
  PlainEngine engine_;
};

TEST_F(TlsOverConnection, TlsAtConnectWithEventsInOrder) {
  ScriptedPeer peer(folder_, R"(
log(line())
c.sendall(b"GO\nline one\r\nheld|back|")
log(line())
)");
  REQUIRE_PEER(peer);
  TlsSocket s;
  Aim(s, peer);
  ASSERT_EQ(s.SetSslStartMode(kSslStartImplicit), 0);
  ASSERT_EQ(s.SetEol("\r\n", 2), 0);
  ASSERT_EQ(s.SetAlpnProtocols("plain/1,other"), 0);
  ASSERT_EQ(s.SetConnected(true), 0);
  ASSERT_TRUE(s.WaitUntil([&] { return s.IsConnected() && !s.pieces.empty(); }));
  EXPECT_EQ(s.pieces, (std::vector<Piece>{{"line one", true}}));
  EXPECT_EQ(engine_.alpn, "plain/1,other");
  EXPECT_EQ(engine_.host, "127.0.0.1");
  EXPECT_STREQ(s.GetNegotiatedAlpn(), "plain/1");
  EXPECT_EQ(s.log.events, (std::vector<std::string>{"Status Remote host connection complete. 0",
                                                    "Status SSL handshake complete. 0", "Connected 0 OK",
                                                    "ReadyToSend"}));
  EXPECT_EQ(s.log.statuses, (std::vector<std::string>{"Attempting to connect to server.",
                                                      "Using internal security API."}));
  // A new delimiter splits what is held.
  ASSERT_EQ(s.SetEol("|", 1), 0);
  EXPECT_EQ(s.pieces, (std::vector<Piece>{{"line one", true}, {"held", true}, {"back", true}}));
  // Application data goes through the engine.
  ASSERT_EQ(s.Send("done\n", 5, 0), 0);
  EXPECT_EQ(s.lastTlsWriteCount, 5);
  EXPECT_EQ(peer.Log(), "HELLO\ndone\n");
  ASSERT_TRUE(s.WaitUntil([&] { return !s.connected; }));
  EXPECT_TRUE(s.log.Has("Disconnected 0"));
  EXPECT_TRUE(s.log.HasStatus("SSL connection closed."));
}

TEST_F(TlsOverConnection, ExplicitStartTlsOnceAndPlainAgainAfterClose) {
  ScriptedPeer peer(folder_, R"(
c.sendall(b"220 ready\r\n")
log(line())
c.sendall(b"220 go ahead\r\n")
log(line())
c.sendall(b"GO\n")
log(line())
)");
  REQUIRE_PEER(peer);
  TlsSocket s;
  Aim(s, peer);
  ASSERT_EQ(s.SetSslStartMode(kSslStartExplicit), 0);
  ASSERT_EQ(s.SetEol("\r\n", 2), 0);
  ASSERT_EQ(s.SetConnected(true), 0);
  ASSERT_TRUE(s.WaitUntil([&] { return s.pieces.size() == 1; }));
  EXPECT_TRUE(s.IsConnected());  // plain: the TCP connection is the link
  ASSERT_EQ(s.Send("STARTTLS\r\n", 10, 0), 0);
  ASSERT_TRUE(s.WaitUntil([&] { return s.pieces.size() == 2; }));
  EXPECT_EQ(s.pieces[1], (Piece{"220 go ahead", true}));
  ASSERT_EQ(s.StartTlsAndWait(), 0);
  EXPECT_TRUE(s.tlsActive);
  EXPECT_EQ(engine_.starts, 1);
  // Secured already: no second handshake.
  EXPECT_EQ(s.StartTlsAndWait(), 0);
  EXPECT_EQ(engine_.starts, 1);
  ASSERT_EQ(s.Send("QUIT\n", 5, 0), 0);
  EXPECT_EQ(peer.Log(), "STARTTLS\nHELLO\nQUIT\n");
  ASSERT_TRUE(s.WaitUntil([&] { return !s.connected; }));
  // The next connection starts as the mode says: plain.
  EXPECT_FALSE(s.tlsActive);
  EXPECT_TRUE(s.receiveQueue.HasDelimiter());
  EXPECT_EQ(s.GetSslStartMode(), kSslStartExplicit);
}

TEST_F(TlsOverConnection, TlsAfterCloseAsConfigured) {
  struct Case {
    int mode;
    bool keepPlain;
    bool startTls;  // StartTls on the plain connection first
    bool tlsAfter;
  };
  const Case kCases[] = {
      {kSslStartImplicit, false, false, true},
      {kSslStartAutomatic, false, false, true},
      {kSslStartNone, false, true, false},
      {kSslStartNone, true, true, true},  // the engine keeps what it has
      {kSslStartExplicit, true, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " keepPlain " << c.keepPlain);
    ScriptedPeer peer(folder_, R"(
log(line())
c.sendall(b"GO\n")
log(line())
)");
    REQUIRE_PEER(peer);
    TlsSocket s;
    Aim(s, peer);
    s.keepPlain = c.keepPlain;
    ASSERT_EQ(s.SetSslStartMode(c.mode), 0);
    ASSERT_EQ(s.SetConnected(true), 0);
    if (c.startTls) {
      ASSERT_TRUE(s.WaitUntil([&] { return s.connected; }));
      ASSERT_EQ(s.StartTlsAndWait(), 0);
    } else if (c.mode < kSslStartExplicit) {
      ASSERT_TRUE(s.WaitUntil([&] { return s.IsConnected(); }));
    } else {
      ASSERT_TRUE(s.WaitUntil([&] { return s.connected; }));
      ASSERT_EQ(s.Send("HELLO\n", 6, 0), 0);
    }
    ASSERT_EQ(s.SetConnected(false), 0);
    EXPECT_EQ(s.tlsActive, c.tlsAfter);
  }
}

// StartTlsAndWait that does not reach an established link: TLS is ended
// and the connection closed.
TEST_F(TlsOverConnection, StartTlsAndWaitFailures) {
  struct Case {
    const char* name;
    const char* script;
    const char* text;
  };
  const Case kCases[] = {
      {"the peer leaves during the handshake", "log(line())\n", "Peer disconnected during SSL handshake"},
      // A failure the engine reports ends the wait with its code and text.
      {"the engine refuses the handshake", "log(line())\nc.sendall(b\"NO\\n\")\nline()\n",
       "the peer refused the handshake"},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    ScriptedPeer peer(folder_, k.script);
    REQUIRE_PEER(peer);
    TlsSocket s;
    Aim(s, peer);
    ASSERT_EQ(s.SetConnected(true), 0);
    ASSERT_TRUE(s.WaitUntil([&] { return s.connected; }));
    EXPECT_EQ(s.StartTlsAndWait(), 276);
    EXPECT_STREQ(s.lastErrorText.CStr(), k.text);
    EXPECT_FALSE(s.connected);
    EXPECT_EQ(s.socketHandle, -1);
    EXPECT_FALSE(s.tlsActive);
    EXPECT_EQ(peer.Log(), "HELLO\n");
  }
}

TEST_F(TlsOverConnection, ClosePerformedOnThePeersCloseNotification) {
  ScriptedPeer peer(folder_, R"(
log(line())
c.sendall(b"GO\nlast\n")
time.sleep(0.2)
c.sendall(b"BYE\n")
time.sleep(2)
)");
  REQUIRE_PEER(peer);
  TlsSocket s;
  Aim(s, peer);
  ASSERT_EQ(s.SetSslStartMode(kSslStartImplicit), 0);
  ASSERT_EQ(s.SetEol("\n", 1), 0);
  ASSERT_EQ(s.SetConnected(true), 0);
  // The TCP connection stays open at the peer: the notification alone ends it.
  ASSERT_TRUE(s.WaitUntil([&] { return s.log.Has("Disconnected 0"); }, 1500));
  EXPECT_EQ(s.pieces, (std::vector<Piece>{{"last", true}}));
  EXPECT_EQ(s.socketHandle, -1);
}

// MaxLineLength cannot change while a socket is open; a second connect on
// an established TLS connection is refused.
TEST_F(TlsOverConnection, RefusalsWhileConnected) {
  ScriptedPeer peer(folder_, R"(
log(line())
time.sleep(0.3)
c.sendall(b"GO\n")
time.sleep(1)
)");
  REQUIRE_PEER(peer);
  TlsSocket s;
  Aim(s, peer);
  ASSERT_EQ(s.SetSslStartMode(kSslStartImplicit), 0);
  ASSERT_EQ(s.SetConnected(true), 0);
  ASSERT_TRUE(s.WaitUntil([&] { return s.connected; }));
  EXPECT_EQ(s.SetMaxLineLength(10), 112);
  EXPECT_STREQ(s.lastErrorText.CStr(), "You cannot change MaxLineLength at this time. A connection is in progress.");
  ASSERT_TRUE(s.WaitUntil([&] { return s.IsConnected(); }));
  EXPECT_EQ(s.SetConnected(true), 104);
  EXPECT_STREQ(s.lastErrorText.CStr(), "Already connected. If you want to reconnect, close the current connection first.");
  ASSERT_EQ(s.SetConnected(false), 0);
}

}  // namespace
}  // namespace velquor
