// The bridge between a connection and its TLS engine, with a pass-through
// engine against a socat echo peer: the connection drives the engine through
// its Tls* operations and the engine answers through the owner callbacks.
#include <string>
#include <vector>

#include "net/net_test_util.h"
#include "platform/sockets/socket_errors.h"
#include "tls/engine/tls_engine_bridge.h"

namespace velquor {
namespace {

using net_test::kEchoV4;
using net_test::RecordingSocket;
using net_test::Socat;

// Frames nothing and encrypts nothing: its "handshake" is one hello line, and
// application data goes out and comes in unchanged.
class PassThroughEngine : public TlsConnectionEngine {
 public:
  void Init(TlsEngineOwner* o, int r) override {
    owner = o;
    role = r;
  }
  int ApplySettings(const TlsConnectionSettings& s) override {
    settings = s;
    return 0;
  }
  int Start() override {
    int sent = 0;
    const int rc = owner->WriteToSocket("HELLO\n", 6, sent);
    if (rc != 0) return owner->TlsStatus(rc, "hello not sent");
    open = true;
    TlsNegotiatedParameters negotiated;
    negotiated.version = "TLS1.3";
    negotiated.cipher = "AES-GCM";
    negotiated.cipherSuite = "TLS_AES_128_GCM_SHA256";
    negotiated.cipherBits = 128;
    negotiated.keyExchange = "ecdhe_x25519";
    negotiated.keyExchangeBits = 256;
    owner->TlsNegotiated(negotiated);
    return owner->HandshakeComplete(nullptr);
  }
  TlsLinkState LinkState() const override { return open ? TlsLinkState::Open : TlsLinkState::Closed; }
  const char* NegotiatedProtocol() const override { return ""; }
  int OnPeerClosed(int code, int) override {
    peerClosed = code;
    return 0;
  }
  int ProcessReceivedBytes(const char* data, int length) override {
    std::string copy(data, static_cast<size_t>(length));
    return owner->DeliverPlaintext(copy.data(), length);
  }
  int SendApplicationData(const char* data, int length, int& sent) override {
    return owner->WriteToSocket(data, length, sent);
  }
  int FlushPendingOutput() override { return 0; }
  int CopySessionFrom(TlsConnectionEngine& other) override {
    copiedFrom = &other;
    return 0;
  }
  void SetResumption(bool on) override { resumption = on; }

  TlsEngineOwner* owner = nullptr;
  TlsConnectionSettings settings;
  bool open = false;
  int role = -1;
  int peerClosed = -1;
  TlsConnectionEngine* copiedFrom = nullptr;
  bool resumption = false;
};

// A connection whose received bytes go through its engine while TLS is on.
class TlsSocket : public RecordingSocket {
 public:
  int OnSocketData(char* data, int length, bool eol) override {
    if (tlsActive) return TlsReceive(data, length);
    return RecordingSocket::OnSocketData(data, length, eol);
  }
  int DeliverPlaintext(char* data, int length) override {
    plaintext.append(data, static_cast<size_t>(length));
    RecordTraffic(1, data, length);  // the TLS level records the plaintext
    return 0;
  }
  std::string plaintext;
};

TEST(TlsEngineBridge, PassThroughEngineOverARealConnection) {
  Socat peer(kEchoV4, "PIPE");
  REQUIRE_SOCAT(peer);
  PassThroughEngine engine;
  TlsSocket s;
  s.AttachTlsEngine(&engine);
  s.RecordToString = true;
  ASSERT_EQ(s.ConnectTo(peer.port()), 0);
  s.tlsActive = true;
  s.TlsInit(1);
  EXPECT_EQ(engine.owner, &s);
  EXPECT_EQ(engine.role, 1);
  const int writableBefore = s.writable;
  EXPECT_EQ(s.TlsStart(), 0);
  EXPECT_EQ(s.writable, writableBefore + 1);  // the handshake's end reaches OnSocketWritable
  // What the engine negotiated is what the socket's settings will show.
  EXPECT_STREQ(s.GetNegotiatedText(SocketComponentBase::kNegotiatedVersion), "TLS1.3");
  EXPECT_STREQ(s.GetNegotiatedText(SocketComponentBase::kNegotiatedCipher), "AES-GCM");
  EXPECT_STREQ(s.GetNegotiatedText(SocketComponentBase::kNegotiatedCipherSuite), "TLS_AES_128_GCM_SHA256");
  EXPECT_STREQ(s.GetNegotiatedText(SocketComponentBase::kNegotiatedKeyExchange), "ecdhe_x25519");
  EXPECT_EQ(s.negotiatedCipherKeySize, 128);
  EXPECT_EQ(s.negotiatedKeyExchangeSize, 256);
  int sent = 0;
  EXPECT_EQ(s.TlsSend("ping", 4, sent), 0);
  EXPECT_EQ(sent, 4);
  ASSERT_TRUE(s.WaitUntil([&] { return s.plaintext.size() >= 10; }));
  EXPECT_EQ(s.plaintext, "HELLO\nping");
  EXPECT_TRUE(s.pieces.empty());  // nothing bypassed the engine
  // With TLS on, the socket level does not record the protected bytes; only
  // what the TLS level hands in is recorded.
  EXPECT_EQ(std::string(s.recordedText.Data()).find("expect -exact"), std::string::npos);
  EXPECT_NE(std::string(s.recordedText.Data()).find("ping"), std::string::npos);
  EXPECT_EQ(s.TlsFlush(), 0);
  EXPECT_EQ(s.TlsPeerClosed(54, 0), 0);
  EXPECT_EQ(engine.peerClosed, 54);
}

TEST(TlsEngineBridge, EngineOutputWithoutAConnection) {
  PassThroughEngine engine;
  TlsSocket s;
  s.AttachTlsEngine(&engine);
  s.TlsInit(1);
  // The engine's writes fail as the socket's do, and its status text is kept.
  EXPECT_EQ(s.TlsStart(), platform::kErrNotConnected);
  EXPECT_STREQ(s.lastErrorText.Data(), "hello not sent");
  int sent = -1;
  EXPECT_EQ(s.TlsSend("x", 1, sent), platform::kErrNotConnected);
  EXPECT_EQ(sent, 0);
}

TEST(TlsEngineBridge, SessionCopyAndMissingEngine) {
  PassThroughEngine a;
  PassThroughEngine b;
  TlsSocket first;
  TlsSocket second;
  first.AttachTlsEngine(&a);
  second.AttachTlsEngine(&b);
  EXPECT_EQ(second.CopyTlsSessionFrom(first), 0);
  EXPECT_EQ(b.copiedFrom, &a);
  EXPECT_TRUE(b.resumption);

  TlsSocket bare;
  int sent = -1;
  EXPECT_EQ(bare.TlsSend("x", 1, sent), kTlsUnavailable);
  EXPECT_EQ(bare.TlsReceive("x", 1), kTlsUnavailable);
  EXPECT_EQ(bare.CopyTlsSessionFrom(first), kTlsUnavailable);
  EXPECT_EQ(bare.TlsStart(), 0);
  EXPECT_EQ(bare.TlsFlush(), 0);
}

// The suite list is checked against the engine's table only when the own
// engine will use it; the platform judges its own lists.
TEST(TlsEngineBridge, ValidateCipherSuiteList) {
  struct Case {
    bool ownEngine;
    const char* text;
    int code;
    const char* errorText;
  } const cases[] = {
      {true, "*", 0, ""},
      {true, "", 0, ""},
      {true, "TLS_AES_128_GCM_SHA256", 0, ""},
      {true, " tls_aes_128_gcm_sha256 ; TLS_RSA_WITH_AES_128_CBC_SHA;", 0, ""},
      {true, "TLS_AES_128_GCM_SHA256;TLS_RSA", 202, "Invalid SSLEnabledCipherSuites Value: TLS_RSA."},
      {true, "NOPE;ALSO_NOPE", 202, "Invalid SSLEnabledCipherSuites Value: NOPE."},
      {false, "NOPE", 0, ""},
  };
  for (const Case& c : cases) {
    ByteString errorText;
    EXPECT_EQ(TcpClientSocket::ValidateCipherSuiteList(c.ownEngine, c.text, errorText), c.code) << c.text;
    EXPECT_STREQ(errorText.CStr(), c.errorText) << c.text;
  }
}

}  // namespace
}  // namespace velquor
