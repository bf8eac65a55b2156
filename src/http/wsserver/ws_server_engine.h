// WebSocketServerEngine: the TCP server level with the WebSocket protocol on
// every connection. Each accepted connection (plain or TLS) gets a
// WebSocketServerConnectionState: the opening handshake is read and answered
// (RFC 6455, and the older draft-76 handshake with its MD5 answer), then
// frames are exchanged through WebSocketFrame, with permessage-deflate
// (RFC 7692) when the client offers it, pings answered, and the close
// handshake run in both directions. Events carry the connection id first.
//
// What a client can make the server hold is bounded: the handshake head
// (MaxHandshakeSize), a received frame or message, its fragments and its
// inflated size (MaxMessageSize); past them the connection is refused (400)
// or failed with close code 1009. A compressed message is held to its
// size once inflated. Client frames must be masked (else close 1002), and
// text messages UTF-8, also across fragments (else close 1007).
#pragma once

#include <cstdint>

#include "codec/compression/zlib_codec.h"
#include "foundation/text/utf8_code_point.h"
#include "http/websocket/record_splitter.h"
#include "http/websocket/websocket_frame.h"
#include "net/server/tcp_server_base.h"

namespace velquor {

enum WsConnectionPhase : int32_t {
  kWsPhaseHandshake = 0,
  kWsPhaseOpen = 1,
  kWsPhaseClosing = 2,
  kWsPhaseClosed = 3,
};

constexpr int32_t kWsDefaultMaxFrameSize = 131072;
constexpr int32_t kWsDefaultMaxMessageSize = 16 * 1024 * 1024;
constexpr int32_t kWsDefaultMaxHandshakeSize = 16384;
// How long Disconnect waits for the client's close frame when neither the
// connection nor the server has a Timeout.
constexpr int64_t kWsCloseWaitMillis = 5000;
// Fragments one received message may have.
constexpr int32_t kWsMaxFragments = 65536;

constexpr int kWsErrSendFailed = 4001;
constexpr int kWsErrBadHandshake = 4003;
constexpr int kWsErrNotOpen = 4004;
constexpr int kWsErrUnknownConnection = 4102;
constexpr int kWsErrNonBlocking = 4103;

struct WebSocketServerConnectionState {
  WebSocketServerConnectionState();
  // Back to the handshake with every field empty.
  void Reset();

  int32_t ConnectionId = 0;
  WebSocketServerConnectionState* next = nullptr;
  int32_t state = kWsPhaseClosed;
  ByteString receiveBuffer;
  WebSocketFrame frame;
  int32_t DataFormat = 0;
  int32_t handshakeStep = 0;
  int32_t protocolVersion = 13;
  ByteString method, uri, httpVersion;
  ByteString requestHeaders;
  ByteString host, upgrade, connection, key, version, origin, subProtocols, extensions;
  int32_t headBytes = 0;       // handshake bytes read so far
  bool headTooLarge = false;   // the head passed MaxHandshakeSize
  // A head RFC 6455 section 4.2.1 and RFC 9112 refuse with 400 whatever
  // else it holds: a second Sec-WebSocket-Key or Host line, a Host value
  // that is not a host with an optional port, a line with a bare CR or a
  // NUL, a body announced (Transfer-Encoding, a Content-Length above 0),
  // lengths that differ, a line that is no field line (white space before
  // the colon, folded, no colon).
  bool headRefused = false;
  bool hostSeen = false;       // a Host line came
  ByteString contentLength;    // the first Content-Length value
  int32_t closeCode = 1000;
  ByteString closeDescription;
  // When a close sent from an event gives up waiting for the client's (0:
  // none); DoEvents closes the connection then.
  uint64_t closeDeadline = 0;
  int32_t BytesSent = 0;
  ByteString pendingOutput;
  // What a blocking send is writing, taken from pendingOutput; its storage
  // is kept for the next message.
  ByteString writing;
  bool sending = false;
  int32_t MessageLength = 0;
  int32_t messageOffset = 0;
  ByteString lastPong;
  bool deflate = false;
  ZlibCodec inflater, deflater;
  bool clientNoContextTakeover = false;
  bool serverNoContextTakeover = false;
  // Payload of a message being collected (BufferMessage, or compressed).
  ByteString held;
  bool heldCompressed = false;
  // The UTF-8 check of the text message being received.
  Utf8StreamCheck textCheck;
  RecordSplitter lines;
};

class WebSocketServerEngine : public TcpServerBase {
 public:
  WebSocketServerEngine();
  ~WebSocketServerEngine() override;

  // ---- Per-connection operations (126 "Invalid ConnectionId") -------------
  int Send(int id, const char* data, int length);
  int SendText(int id, const char* text);
  int SendFile(int id, const char* fileName);
  int Ping(int id);
  int Disconnect(int id);
  int ChangeLineMode(int id, bool on);
  int SetDataFormat(int id, int32_t format);
  int32_t GetBytesSent(int id);
  int32_t GetDataFormat(int id);
  bool GetReadyToSend(int id);
  bool GetLineMode(int id);
  const char* GetHost(int id);
  const char* GetOrigin(int id);
  const char* GetRequestHeaders(int id);
  const char* GetRequestUri(int id);
  const char* GetSubProtocols(int id);
  bool IsWebSocketConnected(int id);
  int DoEvents();
  int FlushQueued();
  // The server's Reset, then the engine's defaults; every state deleted.
  int Reset();
  void Clear();

  // ---- Overrides ----------------------------------------------------------
  int Config(ConfigSetting* setting, const char*& result) override;
  void OnConnectionRemoved(int id) override;
  int RaiseConnected(int id, int code, const char* text) override;
  int DeliverDataIn(int id, char* data, int length, bool eol) override;
  int RaiseDisconnected(int id, int code, const char* text) override;
  int RaiseReadyToSend(int id) override;
  using TcpServerBase::FireError;

  // ---- Events (the component raises them) ---------------------------------
  virtual int FireWsConnected(int) { return 0; }
  virtual int FireWsDataIn(int, int, const char*, int, bool, bool) { return 0; }
  virtual int FireWsDisconnected(int, int, const char*) { return 0; }
  virtual int FirePing(int, const char*, int, bool) { return 0; }
  virtual int FireLog(int, int, const char*, const char*) { return 0; }
  // The host may change the subprotocols, the status and the response headers.
  virtual int FireWebSocketOpenRequest(int, const char*, const char*, const char*, ByteString&, const char*,
                                       const char*, int32_t&, ByteString&) {
    return 0;
  }

  // The reason phrase of an HTTP status ("" for one without).
  static const char* StatusText(int code);
  // The Sec-WebSocket-Accept value of a key (28 Base64 characters).
  static int AcceptValue(const char* key, ByteString& out);

  // ---- Fields -------------------------------------------------------------
  int32_t MaxFrameSize = kWsDefaultMaxFrameSize;
  int32_t DisconnectStatusCode = -1;
  ByteString DisconnectStatusDescription;
  bool BufferMessage = false;
  bool WaitForCloseResponse = true;
  bool flushGuard = false;
  bool EnablePermessageDeflate = true;
  int32_t MaxMessageSize = kWsDefaultMaxMessageSize;
  int32_t MaxHandshakeSize = kWsDefaultMaxHandshakeSize;
  WebSocketServerConnectionState* states = nullptr;

 private:
  WebSocketServerConnectionState* FindConnection(int id);
  // Clears the last error, checks the id: the state, or null with 126.
  WebSocketServerConnectionState* Lookup(int id);
  void RemoveState(int id);
  void DeleteConnections();
  bool Blocking(int id);

  // Handshake.
  int HandshakeInput(WebSocketServerConnectionState& s);
  int ProcessHandshakeLine(WebSocketServerConnectionState& s, const char* line, int length);
  int FinishHandshake(WebSocketServerConnectionState& s);
  int SendHandshakeResponse(WebSocketServerConnectionState& s, int32_t& status);
  void NegotiateDeflate(WebSocketServerConnectionState& s, ByteString& headers);

  // Receiving.
  int ProcessFrames(WebSocketServerConnectionState& s);
  int HandleControl(WebSocketServerConnectionState& s, int opcode, const ByteString& payload, bool& stop);
  int CloseReceived(WebSocketServerConnectionState& s, const ByteString& payload);
  int DeliverMessage(WebSocketServerConnectionState& s, int opcode, const char* data, int length, bool eom);
  // A piece of a received text message goes through the UTF-8 check; eom:
  // the message ends with it. false when it fails the check.
  static bool TextIsUtf8(WebSocketServerConnectionState& s, int opcode, const char* data, int length, bool eom);
  int DeliverLines(WebSocketServerConnectionState& s);
  int FailConnection(WebSocketServerConnectionState& s, int closeCode, const char* reason);
  void OnWebSocketOpened(int id);
  void OnWebSocketClosed(int id, int code, const char* text);

  // Sending.
  int SendBuffered(WebSocketServerConnectionState& s, const char* data, int length);
  int SendFrame(WebSocketServerConnectionState& s, const WebSocketFrame& frame);
  // Writes what pendingOutput holds (unless a send is already writing).
  int SendPending(WebSocketServerConnectionState& s);
  // Appends the message to pendingOutput as frames of MaxFrameSize
  // (compressed with deflate on), made straight from data.
  int QueueMessage(WebSocketServerConnectionState& s, int opcode, const char* data, int length);
  int SendClose(WebSocketServerConnectionState& s, int code, const char* text);
  // How long Disconnect waits for the client's close frame, in ms.
  int64_t CloseWaitMillis(int id);
  // Closes the connections whose close sent from an event got no answer in time.
  void CloseOverdue();
};

}  // namespace velquor
