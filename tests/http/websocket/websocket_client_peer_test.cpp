// The WebSocket client against python3-websockets and node-ws servers on
// 127.0.0.1 (echo of text and binary, fragmentation at MaxFrameSize, ping,
// close codes, permessage-deflate, line and single-packet modes), and
// scripted peers: a reply that refuses the upgrade, a wrong accept value, a
// redirect to another origin, a reader too slow for a non-blocking send,
// frames that break the framing rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/result_codes.h"
#include "foundation/frame/config_setting.h"
#include "http/websocket/fragmented_messages.h"
#include "http/websocket/websocket_client.h"
#include "http/websocket/websocket_echo_server.h"
#include "net/client/scripted_peer.h"
#include "test_util.h"

namespace velquor {
namespace {

using peer_test::PeerFolder;
using peer_test::PeerProcess;
using peer_test::ScriptedPeer;
using ws_test::EchoServer;

// The server side of the upgrade in the scripted peers: reads the request
// and answers 101 with the key's accept value.
const std::string kAcceptUpgrade = R"PY(
import base64, hashlib
key = b""
while True:
    l = line()
    if not l:
        break
    if l.lower().startswith(b"sec-websocket-key:"):
        key = l.split(b":", 1)[1].strip()
accept = base64.b64encode(hashlib.sha1(key + b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11").digest())
c.sendall(b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
          b"Sec-WebSocket-Accept: " + accept + b"\r\n\r\n")
)PY";

class Client : public WebSocketClient {
 public:
  int RaiseDataIn(int format, const char* data, int length, int eom, int eol) override {
    pieces.emplace_back(data, static_cast<size_t>(length));
    eols.push_back(eol);
    formats.push_back(format);
    if (eom != 0) ++messages;
    return 0;
  }
  int FireDisconnected(int code, const char* text) override {
    disconnects.push_back(std::to_string(code) + " " + text);
    return 0;
  }
  int FireError(int code, const char*) override {
    errors.push_back(code);
    return 0;
  }
  int RaiseReadyToSend() override {
    ++readyToSend;
    return 0;
  }
  int FireLog(int32_t, const char* text, const char*) override {
    logs.emplace_back(text);
    return 0;
  }
  bool WaitMessages(int n) {
    StartDeadline();
    while (messages < n) {
      if (state == kWsClientClosed || Wait(SelectWaitMillis, nullptr) == 0) return false;
    }
    return true;
  }
  std::vector<std::string> pieces;
  std::vector<int> formats;
  std::vector<int> eols;
  std::vector<std::string> disconnects;
  std::vector<int> errors;
  std::vector<std::string> logs;
  int messages = 0;
  int readyToSend = 0;
};

class WebSocketEcho : public ::testing::Test {
 protected:
  void SetUp() override {
    if (server_.port() <= 0) GTEST_SKIP() << "python3-websockets server did not start";
    ASSERT_TRUE(client_.Reset());
    client_.SetTimeout(10, true);
  }
  EchoServer server_;
  Client client_;
};

TEST_F(WebSocketEcho, TextBinaryFragmentsPingAndClose) {
  ASSERT_EQ(client_.ConnectTo(server_.Url().c_str()), 0) << client_.lastErrorText.CStr();
  ASSERT_TRUE(client_.IsOpen());
  EXPECT_EQ(client_.SetOpen(true), kWsAlreadyConnected);

  ASSERT_EQ(client_.SendText("hello"), 0);
  ASSERT_TRUE(client_.WaitMessages(1));
  EXPECT_EQ(client_.pieces.back(), "hello");
  EXPECT_EQ(client_.formats.back(), kWsText);

  const std::string binary("\x01\x02\tz\xff", 5);
  ASSERT_EQ(client_.SendBytes(binary.data(), static_cast<int>(binary.size())), 0);
  ASSERT_TRUE(client_.WaitMessages(2));
  EXPECT_EQ(client_.pieces.back(), binary);
  EXPECT_EQ(client_.formats.back(), kWsBinary);

  // 300000 bytes in frames of 131072: the server reassembles one message.
  std::string big(300000, 'x');
  for (size_t i = 0; i < big.size(); i += 997) big[i] = '\x01';
  ASSERT_EQ(client_.SendBytes(big.data(), static_cast<int>(big.size())), 0);
  EXPECT_EQ(client_.bytesSent, 300000);
  ASSERT_TRUE(client_.WaitMessages(3));
  std::string joined;
  for (size_t i = 2; i < client_.pieces.size(); ++i) joined += client_.pieces[i];
  EXPECT_EQ(joined, big);

  // A fragmented reply (the server ends it with an empty final frame)
  // arrives in pieces, only the last with EOM.
  const size_t before = client_.pieces.size();
  ASSERT_EQ(client_.SendText("fragments"), 0);
  ASSERT_TRUE(client_.WaitMessages(4));
  std::string fragments;
  for (size_t i = before; i < client_.pieces.size(); ++i) fragments += client_.pieces[i];
  EXPECT_EQ(fragments, "abcdef");
  EXPECT_GE(client_.pieces.size() - before, 2u);

  EXPECT_EQ(client_.Ping(), 0);

  ASSERT_EQ(client_.SetOpen(false), 0);
  EXPECT_EQ(client_.state, kWsClientClosed);
  ASSERT_FALSE(client_.disconnects.empty());
  EXPECT_EQ(client_.disconnects.back(), "1000 Normal Closure");
  EXPECT_NE(server_.Log().find("PATH /echo"), std::string::npos);
}

TEST_F(WebSocketEcho, ServerCloseCodeAndBufferedMessage) {
  client_.bufferMessage = 1;
  ASSERT_EQ(client_.ConnectTo(server_.Url().c_str()), 0) << client_.lastErrorText.CStr();
  ASSERT_EQ(client_.SendText("fragments"), 0);
  ASSERT_TRUE(client_.WaitMessages(1));
  EXPECT_EQ(client_.pieces, (std::vector<std::string>{"abcdef"}));
  ASSERT_EQ(client_.SendText("close:1001"), 0);
  client_.StartDeadline();
  while (client_.state != kWsClientClosed && client_.Wait(client_.SelectWaitMillis, nullptr) != 0) {
  }
  ASSERT_EQ(client_.disconnects.size(), 1u);
  EXPECT_EQ(client_.disconnects[0], "1001 Going Away");
}

TEST_F(WebSocketEcho, PermessageDeflateBothWays) {
  client_.compressionMethod = 1;
  ASSERT_EQ(client_.ConnectTo(server_.Url().c_str()), 0) << client_.lastErrorText.CStr();
  ASSERT_EQ(client_.deflateActive, 1);
  bool logged = false;
  for (const std::string& l : client_.logs) logged |= l == "WebSocket permessage-deflate is enabled.";
  EXPECT_TRUE(logged);
  const std::string text(200000, 'a');
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(client_.SendBytes(text.data(), static_cast<int>(text.size())), 0);
    ASSERT_TRUE(client_.WaitMessages(round + 1));
    EXPECT_EQ(client_.pieces.back(), text);
  }
  EXPECT_NE(server_.Log().find("EXT permessage-deflate"), std::string::npos);
  EXPECT_EQ(client_.SetOpen(false), 0);
}

// Compressed messages past 16 MiB inflated: one that compressed to more
// than a hundredth of it (16 MiB + 1 of varied text) is delivered whole, as
// it would be uncompressed; one that inflates from far less (17 MiB of
// zeros, a ratio of some 1000) closes the connection with 1009 and an Error
// event, never silently.
TEST_F(WebSocketEcho, CompressedMessagesPast16MiBAreDeliveredOrRefusedAloud) {
  client_.compressionMethod = 1;
  client_.SetTimeout(60, true);
  ASSERT_EQ(client_.ConnectTo(server_.Url().c_str()), 0) << client_.lastErrorText.CStr();
  ASSERT_EQ(client_.deflateActive, 1);
  std::string text((16 << 20) + 1, 0);
  uint32_t seed = 12345;
  for (char& ch : text) {
    seed = seed * 1103515245 + 12345;
    ch = static_cast<char>('a' + (seed >> 16) % 26);
  }
  ASSERT_EQ(client_.SendBytes(text.data(), static_cast<int>(text.size())), 0);
  ASSERT_TRUE(client_.WaitMessages(1)) << client_.lastErrorText.CStr();
  EXPECT_TRUE(client_.pieces.back() == text) << client_.pieces.back().size();
  EXPECT_TRUE(client_.errors.empty());
  const std::string zeros(17 << 20, '\0');
  ASSERT_EQ(client_.SendBytes(zeros.data(), static_cast<int>(zeros.size())), 0);
  client_.StartDeadline();
  while (client_.state != kWsClientClosed && client_.Wait(client_.SelectWaitMillis, nullptr) != 0) {
  }
  EXPECT_EQ(client_.messages, 1);
  EXPECT_EQ(client_.errors, (std::vector<int>{kWebSocketProtocolError}));
  ASSERT_FALSE(client_.disconnects.empty());
  EXPECT_EQ(client_.disconnects.back(), "1009 Message Too Big");
}

TEST_F(WebSocketEcho, NonBlockingSendQueuesAndDrains) {
  ASSERT_EQ(client_.ConnectTo(server_.Url().c_str()), 0) << client_.lastErrorText.CStr();
  client_.SetTimeout(0, true);
  client_.messageLength = 0;
  std::string big(4 << 20, 'q');
  const int rc = client_.SendBytes(big.data(), static_cast<int>(big.size()));
  ASSERT_TRUE(rc == 0 || rc == kWsWouldBlock) << rc;
  int taken = client_.bytesSent;
  // Each chunk is a message of its own (MessageLength 0).
  client_.SetTimeout(10, true);
  client_.StartDeadline();
  while (taken < static_cast<int>(big.size())) {
    client_.SetTimeout(0, true);
    const int again = client_.SendBytes(big.data() + taken, static_cast<int>(big.size()) - taken);
    ASSERT_TRUE(again == 0 || again == kWsWouldBlock) << again;
    taken += client_.bytesSent;
    client_.SetTimeout(10, true);
    if (again == kWsWouldBlock) {
      ASSERT_NE(client_.Wait(client_.SelectWaitMillis, nullptr), 0);
    }
  }
  const int expected = static_cast<int>((big.size() + 131071) / 131072);
  ASSERT_TRUE(client_.WaitMessages(expected));
  std::string joined;
  for (const std::string& p : client_.pieces) joined += p;
  EXPECT_EQ(joined, big);
}

TEST_F(WebSocketEcho, LineModeAndSinglePacketMode) {
  ASSERT_EQ(client_.ConnectTo(server_.Url().c_str()), 0) << client_.lastErrorText.CStr();
  ASSERT_EQ(client_.ChangeLineMode(true), 0);
  ASSERT_EQ(client_.SendText("a\r\nb\r\nrest"), 0);
  client_.StartDeadline();
  while (client_.pieces.size() < 2 && client_.Wait(client_.SelectWaitMillis, nullptr) != 0) {
  }
  EXPECT_EQ(client_.pieces, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(client_.eols, (std::vector<int>{1, 1}));
  // Switching line mode off hands out what was buffered.
  ASSERT_EQ(client_.ChangeLineMode(false), 0);
  EXPECT_EQ(client_.pieces.back(), "rest");
  EXPECT_EQ(client_.eols.back(), 0);

  // Single-packet mode: reception pauses after a message until DataInText
  // is read.
  client_.pieces.clear();
  client_.singlePacketMode = 1;
  const int before = client_.messages;
  ASSERT_EQ(client_.SendText("one"), 0);
  ASSERT_EQ(client_.SendText("two"), 0);
  ASSERT_TRUE(client_.WaitMessages(before + 1));
  for (int i = 0; i < 20; ++i) client_.Wait(10, nullptr);
  EXPECT_EQ(client_.messages, before + 1);
  EXPECT_FALSE(client_.GetAcceptData());
  ConfigSetting query;
  ASSERT_EQ(query.Parse("DataInText", false), 0);
  const char* answer = nullptr;
  ASSERT_EQ(client_.Config(&query, answer), 0);
  EXPECT_STREQ(answer, "one");
  ASSERT_TRUE(client_.WaitMessages(before + 2));
  EXPECT_EQ(client_.pieces.back(), "two");
}

// With Timeout 0 a send the socket cannot take returns 35 with BytesSent
// telling how much was framed; ReadyToSend follows once the peer reads and
// the queue has drained.
TEST(WebSocketNonBlocking, WouldBlockThenReadyToSend) {
  PeerFolder folder;
  ScriptedPeer peer(folder, kAcceptUpgrade + R"PY(
time.sleep(1.0)
total = 0
c.settimeout(2)
try:
    while total < 40 * 1024 * 1024:
        data = c.recv(1 << 20)
        if not data:
            break
        total += len(data)
except Exception:
    pass
log(str(total))
)PY");
  if (!peer.ok()) GTEST_SKIP() << "no scripted peer (python3 missing)";
  Client client;
  ASSERT_TRUE(client.Reset());
  client.SetTimeout(10, true);
  const std::string url = "ws://127.0.0.1:" + std::to_string(peer.port()) + "/";
  ASSERT_EQ(client.ConnectTo(url.c_str()), 0) << client.lastErrorText.CStr();
  EXPECT_EQ(client.readyToSend, 1);
  client.SetTimeout(0, true);
  const std::string data(16 << 20, 'n');
  const int rc = client.SendBytes(data.data(), static_cast<int>(data.size()));
  ASSERT_EQ(rc, kWsWouldBlock);
  EXPECT_GT(client.bytesSent, 0);
  EXPECT_LT(client.bytesSent, static_cast<int>(data.size()));
  const int ready = client.readyToSend;
  client.SetTimeout(10, true);
  client.StartDeadline();
  while (client.readyToSend == ready && client.Wait(client.SelectWaitMillis, nullptr) != 0) {
  }
  EXPECT_EQ(client.readyToSend, ready + 1);
  EXPECT_TRUE(client.outputQueue.IsEmpty());
}

// node-ws: text, a 300000-byte message in frames of 131072, compressed
// messages both ways, and its close with 1001.
TEST(WebSocketNode, EchoCompressedAndClose) {
  ws_test::NodeEchoServer server;
  if (server.port() <= 0) GTEST_SKIP() << "node-ws server did not start";
  for (int compression : {0, 1}) {
    SCOPED_TRACE(compression);
    Client client;
    ASSERT_TRUE(client.Reset());
    client.SetTimeout(10, true);
    client.compressionMethod = compression;
    ASSERT_EQ(client.ConnectTo(server.Url().c_str()), 0) << client.lastErrorText.CStr();
    EXPECT_EQ(client.deflateActive, compression);
    ASSERT_EQ(client.SendText("node"), 0);
    ASSERT_TRUE(client.WaitMessages(1));
    EXPECT_EQ(client.pieces.back(), "node");
    // Empty messages go out, compressed or not, and come back empty.
    ASSERT_EQ(client.SendText(""), 0);
    ASSERT_EQ(client.SendBytes("", 0), 0);
    ASSERT_TRUE(client.WaitMessages(3));
    EXPECT_EQ(client.pieces, (std::vector<std::string>{"node", "", ""}));
    std::string big(300000, 'w');
    for (size_t i = 0; i < big.size(); i += 4099) big[i] = static_cast<char>(i & 0xFF);
    ASSERT_EQ(client.SendBytes(big.data(), static_cast<int>(big.size())), 0);
    ASSERT_TRUE(client.WaitMessages(4));
    std::string joined;
    for (size_t i = 3; i < client.pieces.size(); ++i) joined += client.pieces[i];
    EXPECT_EQ(joined, big);
    ASSERT_EQ(client.SendText("close:1001"), 0);
    client.StartDeadline();
    while (client.state != kWsClientClosed && client.Wait(client.SelectWaitMillis, nullptr) != 0) {
    }
    EXPECT_EQ(client.disconnects, (std::vector<std::string>{"1001 Going Away"}));
  }
}

// Sends one message in pieces of pieceSize bytes through non-blocking
// SendBytes calls, MessageLength set to its size; what the socket does not
// take goes again from bytesSent once the queue has drained.
::testing::AssertionResult SendInPieces(Client& client, const std::string& message, int pieceSize) {
  client.messageLength = static_cast<int32_t>(message.size());
  client.messageOffset = 0;
  for (size_t at = 0; at < message.size();) {
    client.SetTimeout(0, true);
    const int piece = static_cast<int>(std::min<size_t>(pieceSize, message.size() - at));
    const int rc = client.SendBytes(message.data() + at, piece);
    at += static_cast<size_t>(client.bytesSent);
    client.SetTimeout(10, true);
    if (rc != 0 && rc != kWsWouldBlock) return ::testing::AssertionFailure() << "SendBytes: " << rc;
    client.StartDeadline();
    while (!client.outputQueue.IsEmpty()) {
      if (client.Wait(client.SelectWaitMillis, nullptr) == 0) return ::testing::AssertionFailure() << "queue stuck";
    }
  }
  return ::testing::AssertionSuccess();
}

// A message sent in pieces (Timeout 0 and MessageLength) with
// permessage-deflate carries RSV1 on its first frame only and its pieces
// are one DEFLATE stream: node-ws fails a connection whose continuation
// frames carry RSV1, python3-websockets one whose message does not
// inflate. The messages of kPiecedMessages, one after the other on a
// connection, come back byte-identical from both. (The client offers
// client_no_context_takeover, so each of its messages is a stream of its
// own.)
TEST(WebSocketPieces, CompressedMessagesInPiecesArriveWhole) {
  for (const bool node : {false, true}) {
    SCOPED_TRACE(node ? "node-ws" : "python3-websockets");
    std::unique_ptr<EchoServer> python;
    std::unique_ptr<ws_test::NodeEchoServer> nodeServer;
    if (node) {
      nodeServer = std::make_unique<ws_test::NodeEchoServer>();
    } else {
      python = std::make_unique<EchoServer>();
    }
    if ((node ? nodeServer->port() : python->port()) <= 0) GTEST_SKIP() << "the echo server did not start";
    const std::string url = node ? nodeServer->Url() : python->Url();
    Client client;
    ASSERT_TRUE(client.Reset());
    client.SetTimeout(10, true);
    client.compressionMethod = 1;
    ASSERT_EQ(client.ConnectTo(url.c_str()), 0) << client.lastErrorText.CStr();
    ASSERT_EQ(client.deflateActive, 1);
    for (const ws_test::PiecedMessage& m : ws_test::kPiecedMessages) {
      SCOPED_TRACE(std::to_string(m.size) + " bytes in pieces of " + std::to_string(m.pieceSize));
      const std::string message = m.Bytes();
      const size_t first = client.pieces.size();
      const int before = client.messages;
      ASSERT_TRUE(SendInPieces(client, message, m.pieceSize));
      ASSERT_TRUE(client.WaitMessages(before + 1)) << client.lastErrorText.CStr();
      std::string echoed;
      for (size_t i = first; i < client.pieces.size(); ++i) echoed += client.pieces[i];
      EXPECT_TRUE(echoed == message) << echoed.size() << " bytes back";
      EXPECT_EQ(client.formats.back(), m.text ? kWsText : kWsBinary);
    }
    EXPECT_TRUE(client.errors.empty());
    EXPECT_TRUE(client.disconnects.empty()) << client.disconnects.front();
    EXPECT_EQ(client.SetOpen(false), 0);
  }
}

TEST(WebSocketHandshake, RefusedUpgradeFailsWithTheStatus) {
  PeerFolder folder;
  ScriptedPeer peer(folder, R"PY(
while line():
    pass
c.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nno")
time.sleep(0.5)
)PY");
  if (!peer.ok()) GTEST_SKIP() << "no scripted peer (python3 missing)";
  Client client;
  ASSERT_TRUE(client.Reset());
  client.SetTimeout(10, true);
  const std::string url = "ws://127.0.0.1:" + std::to_string(peer.port()) + "/";
  EXPECT_EQ(client.ConnectTo(url.c_str()), kHttpProtocolError);
  EXPECT_EQ(client.state, kWsClientClosed);
}

// A 101 reply that does not complete the handshake fails the connection:
// ConnectTo returns 4003, Disconnected 1002 comes once, no frame goes out,
// and the data frame the server sent behind the reply is not delivered.
TEST(WebSocketHandshake, IncompleteUpgradeFailsTheConnectionAtOnce) {
  struct Case {
    const char* name;
    const char* headers;  // after the status line
  };
  const Case cases[] = {
      {"wrong accept", "Upgrade: websocket\\r\\nConnection: keep-alive, Upgrade\\r\\n"
                       "Sec-WebSocket-Accept: AAAAAAAAAAAAAAAAAAAAAAAAAAA=\\r\\n"},
      {"accept missing", "Upgrade: websocket\\r\\nConnection: Upgrade\\r\\n"},
      {"upgrade missing", "Connection: Upgrade\\r\\nSec-WebSocket-Accept: AAAAAAAAAAAAAAAAAAAAAAAAAAA=\\r\\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PeerFolder folder;
    ScriptedPeer peer(folder, std::string(R"PY(
while line():
    pass
c.sendall(b"HTTP/1.1 101 Switching Protocols\r\n)PY") + c.headers + R"PY(\r\n\x81\x05hello")
c.settimeout(3)
try:
    log("got " + c.recv(64).hex())
except socket.timeout:
    log("open")
)PY");
    if (!peer.ok()) GTEST_SKIP() << "no scripted peer (python3 missing)";
    Client client;
    ASSERT_TRUE(client.Reset());
    client.SetTimeout(10, true);
    const std::string url = "ws://127.0.0.1:" + std::to_string(peer.port()) + "/";
    EXPECT_EQ(client.ConnectTo(url.c_str()), kWsInvalidHandshake);
    EXPECT_EQ(client.state, kWsClientClosed);
    EXPECT_EQ(client.errors, (std::vector<int>{kWsInvalidHandshake}));
    EXPECT_EQ(client.disconnects, (std::vector<std::string>{"1002 Protocol Error"}));
    EXPECT_FALSE(client.IsConnected());
    for (int i = 0; i < 20; ++i) client.Wait(10, nullptr);
    EXPECT_TRUE(client.pieces.empty());
    EXPECT_EQ(peer.Log(), "got \n");
  }
}

// The client follows redirects whatever FollowRedirects says, and the HTTP
// engine's rule holds for them: Basic credentials meant for one origin do
// not go to the server of another.
TEST(WebSocketHandshake, RedirectToAnotherOriginCarriesNoCredentials) {
  const std::string logHead = R"PY(
head = []
while True:
    l = line()
    if not l:
        break
    head.append(l)
log(b"AUTH" if any(h.lower().startswith(b"authorization:") for h in head) else b"NOAUTH")
)PY";
  PeerFolder targetFolder;
  ScriptedPeer target(targetFolder, logHead + "c.sendall(b\"HTTP/1.1 403 Forbidden\\r\\nContent-Length: 0\\r\\n\\r\\n\")\n");
  if (!target.ok()) GTEST_SKIP() << "no scripted peer (python3 missing)";
  PeerFolder firstFolder;
  ScriptedPeer first(firstFolder, logHead + "c.sendall(b\"HTTP/1.1 302 Found\\r\\nLocation: ws://localhost:" +
                                      std::to_string(target.port()) +
                                      "/next\\r\\nContent-Length: 0\\r\\n\\r\\n\")\ntime.sleep(0.3)\n");
  if (!first.ok()) GTEST_SKIP() << "no scripted peer (python3 missing)";
  Client client;
  ASSERT_TRUE(client.Reset());
  client.SetTimeout(10, true);
  client.FollowRedirects = 0;
  ASSERT_EQ(client.SetUser("alice"), 0);
  ASSERT_EQ(client.SetPassword("secret"), 0);
  const std::string url = "ws://127.0.0.1:" + std::to_string(first.port()) + "/";
  EXPECT_EQ(client.ConnectTo(url.c_str()), kHttpProtocolError);
  EXPECT_EQ(client.FollowRedirects, 1);
  EXPECT_EQ(first.Log(), "AUTH\n");
  EXPECT_EQ(target.Log(), "NOAUTH\n");
}

// Connects the client to the scripted peer and runs it until the
// connection closes (or its 10 s timeout passes); `configure` changes its
// settings after the reset.
void RunUntilClosed(Client& client, const ScriptedPeer& peer, const std::function<void(Client&)>& configure = {}) {
  ASSERT_TRUE(client.Reset());
  client.SetTimeout(10, true);
  if (configure) configure(client);
  const std::string url = "ws://127.0.0.1:" + std::to_string(peer.port()) + "/";
  ASSERT_EQ(client.ConnectTo(url.c_str()), 0) << client.lastErrorText.CStr();
  client.StartDeadline();
  while (client.state != kWsClientClosed && client.Wait(client.SelectWaitMillis, nullptr) != 0) {
  }
}

// Long one-frame messages whose payload the socket reads straight into the
// message buffer, arriving in uneven pieces: the first frame's header with a
// little of its payload, then the rest in parts, its tail in the same write
// as the next long frame, whose tail shares a write with a short text and
// the close. Each message comes whole and unchanged, in order.
TEST(WebSocketLongFrames, PayloadsInPiecesStayWholeAndInOrder) {
  PeerFolder folder;
  const std::string script = kAcceptUpgrade + R"PY(
import struct
def frame(opcode, payload):
    return bytes([0x80 | opcode, 127]) + struct.pack(">Q", len(payload)) + payload
a = frame(2, bytes((i * 7) % 251 for i in range(200000)))
b = frame(2, bytes((i * 13) % 241 for i in range(70000)))
tail = bytes([0x81, 5]) + b"after" + bytes([0x88, 2, 3, 0xe8])
time.sleep(0.2)
for piece in (a[:160], a[160:90000], a[90000:199000], a[199000:] + b[:5], b[5:69990], b[69990:] + tail):
    c.sendall(piece)
    time.sleep(0.05)
frame = c.recv(64)
log(frame[:1].hex())
)PY";
  ScriptedPeer peer(folder, script);
  if (!peer.ok()) GTEST_SKIP() << "no scripted peer (python3 missing)";
  Client client;
  ASSERT_NO_FATAL_FAILURE(RunUntilClosed(client, peer));
  std::string a(200000, 0), b(70000, 0);
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<char>((i * 7) % 251);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>((i * 13) % 241);
  ASSERT_EQ(client.pieces.size(), 3u);
  EXPECT_TRUE(client.pieces[0] == a);
  EXPECT_TRUE(client.pieces[1] == b);
  EXPECT_EQ(client.pieces[2], "after");
  EXPECT_EQ(client.formats, (std::vector<int>{kWsBinary, kWsBinary, kWsText}));
  EXPECT_EQ(client.messages, 3);
  EXPECT_TRUE(client.errors.empty());
  EXPECT_EQ(peer.Log(), "88\n");
}

// On buffers the system sizes a long frame raises the socket's low-water
// mark while it streams in (here in pieces of 300000 bytes), never past the
// frame's own bytes: its last piece and then the short message that the
// peer sends only once it has the client's answer to the long one come at
// once, not after a wait slice (5 s here) gives the mark up.
TEST(WebSocketLongFrames, ShortAnswerAfterALongFrameIsNotHeldBack) {
  PeerFolder folder;
  const std::string script = kAcceptUpgrade + R"PY(
import struct
whole = bytes([0x82, 127]) + struct.pack(">Q", 1 << 20) + bytes(i % 253 for i in range(1 << 20))
for start in range(0, len(whole), 300000):
    c.sendall(whole[start:start + 300000])
    time.sleep(0.05)
got = c.recv(64)
log(got[:1].hex())
c.sendall(bytes([0x81, 5]) + b"after" + bytes([0x88, 2, 3, 0xe8]))
c.recv(64)
)PY";
  ScriptedPeer peer(folder, script);
  if (!peer.ok()) GTEST_SKIP() << "no scripted peer (python3 missing)";
  class Answering : public Client {
   public:
    int RaiseDataIn(int format, const char* data, int length, int eom, int eol) override {
      Client::RaiseDataIn(format, data, length, eom, eol);
      if (format == kWsBinary && eom != 0) SendText("more");
      return 0;
    }
  } client;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_NO_FATAL_FAILURE(RunUntilClosed(client, peer, [](Client& c) {
    c.InBufferSize = 0;
    c.SelectWaitMillis = 5000;
  }));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  std::string whole;
  for (size_t i = 0; i + 1 < client.pieces.size(); ++i) whole += client.pieces[i];
  std::string expected(1 << 20, 0);
  for (size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<char>(i % 253);
  EXPECT_TRUE(whole == expected) << whole.size() << " bytes";
  ASSERT_FALSE(client.pieces.empty());
  EXPECT_EQ(client.pieces.back(), "after");
  EXPECT_EQ(client.messages, 2);
  EXPECT_EQ(peer.Log(), "81\n");
}

// A message that never ends: 200000 fragments of 10 bytes and no final one
// (2.4 MB on the wire), then the peer closes. Delivered as they come, the
// fragments cost the client nothing beyond their bytes; held for delivery
// (BufferMessage) they cost their bytes, and past the held bound (lowered
// here to 1 MB) the client closes with 1009 and an Error event.
TEST(WebSocketHostilePeer, MessagesThatNeverEndCostTheirBytes) {
  struct Case {
    const char* name;
    bool buffer;
    int64_t heldLimit;  // 0: the default
    const char* closeHex;  // the client's close code, "none" when it sends none
  };
  const Case cases[] = {
      {"delivered as they come", false, 0, "none"},
      {"held", true, 0, "none"},
      {"held past the bound", true, 1000000, "03f1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PeerFolder folder;
    const std::string script = kAcceptUpgrade + R"PY(
time.sleep(0.2)
try:
    c.sendall(bytes([0x02, 10]) + b"f" * 10 + (bytes([0x00, 10]) + b"f" * 10) * 199999)
except OSError:
    pass
c.settimeout(1)
try:
    frame = c.recv(64)
    mask = frame[2:6]
    log(bytes(b ^ mask[i % 4] for i, b in enumerate(frame[6:8])).hex())
except (socket.timeout, OSError):
    log("none")
)PY";
    ScriptedPeer peer(folder, script);
    if (!peer.ok()) GTEST_SKIP() << "no scripted peer (python3 missing)";
    Client client;
    const long grown = test_util::PeakResidentGrowthKib([&] {
      RunUntilClosed(client, peer, [&](Client& k) {
        k.bufferMessage = c.buffer ? 1 : 0;
        if (c.heldLimit > 0) k.heldMessageLimit = c.heldLimit;
      });
    });
    EXPECT_EQ(peer.Log(), std::string(c.closeHex) + "\n");
    EXPECT_EQ(client.messages, 0);
    size_t delivered = 0;
    for (const std::string& piece : client.pieces) delivered += piece.size();
    EXPECT_EQ(delivered, c.buffer ? 0u : 2000000u);
    EXPECT_EQ(client.errors, c.heldLimit > 0 ? std::vector<int>{kWebSocketProtocolError} : std::vector<int>{});
    // 240 bytes kept per 10-byte fragment would be 48 MB.
    if (test_util::kResidentSizesMeasure) {
      EXPECT_LT(grown, 16 << 10) << "KiB";
    }
  }
}

// Frames that break the rules fail the connection with the parser's close
// code: a masked server frame, a reserved opcode, a fragmented ping, text
// that is not UTF-8 (also split between fragments).
TEST(WebSocketHostilePeer, RuleBreakingFramesFailTheConnection) {
  struct Case {
    const char* name;
    const char* frame;  // Python bytes literal
    const char* closeHex;  // first bytes of the client's close frame payload code
  };
  const Case cases[] = {
      {"masked", R"(b"\x81\x85\x01\x02\x03\x04hello")", "03ea"},
      {"reserved opcode", R"(b"\x83\x00")", "03ea"},
      {"fragmented ping", R"(b"\x09\x00")", "03ea"},
      {"bad utf-8 close reason", R"(b"\x88\x04\x03\xe8\xff\xfe")", "03ef"},
      {"text that is not utf-8", R"(b"\x81\x04ok\xff\xfe")", "03ef"},
      {"a surrogate in text", R"(b"\x81\x03\xed\xa0\x80")", "03ef"},
      {"code point split and not continued", R"(b"\x01\x04caf\xc3\x80\x01x")", "03ef"},
      {"text ending inside a code point", R"(b"\x81\x04caf\xc3")", "03ef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PeerFolder folder;
    const std::string script = kAcceptUpgrade + R"PY(
time.sleep(0.2)
c.sendall()PY" + c.frame + R"PY()
frame = c.recv(64)
mask = frame[2:6]
payload = bytes(b ^ mask[i % 4] for i, b in enumerate(frame[6:]))
log(frame[:1].hex() + " " + payload[:2].hex())
)PY";
    ScriptedPeer peer(folder, script);
    if (!peer.ok()) GTEST_SKIP() << "no scripted peer (python3 missing)";
    Client client;
    ASSERT_NO_FATAL_FAILURE(RunUntilClosed(client, peer));
    EXPECT_EQ(client.state, kWsClientClosed);
    EXPECT_EQ(client.errors, (std::vector<int>{kWebSocketProtocolError}));
    EXPECT_EQ(peer.Log(), std::string("88 ") + c.closeHex + "\n");
  }
}

}  // namespace
}  // namespace velquor
