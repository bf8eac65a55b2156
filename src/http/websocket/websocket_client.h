// WebSocketClient: the WebSocket client engine. The opening handshake is an
// HTTP/1.1 GET of the HTTP engine it derives from (proxies, TLS,
// authentication, cookies and redirects come from there); after the 101
// reply the connection carries WebSocket frames: masked frames out, server
// frames parsed and reassembled, pings answered, the closing handshake, and
// permessage-deflate when the server agrees. Text messages must be UTF-8,
// also across fragments; one that is not fails the connection with 1007.
// A received message costs its bytes, however many fragments carry them; a
// message held for delivery is bounded (heldMessageLimit), and a
// compressed one may inflate to 16 MiB, or to 100 times its compressed
// bytes when that is more: past either the connection fails with 1009, and
// one that does not inflate with 1007, each with the Error event 4003.
//
// Blocking mode is a Timeout above 0; with Timeout 0 the sends queue what
// the socket does not take, return 35 and raise ReadyToSend once the queue
// has drained.
#pragma once

#include <cstdint>

#include "codec/compression/zlib_codec.h"
#include "foundation/text/utf8_code_point.h"
#include "http/engine/http_client_engine.h"
#include "http/websocket/record_splitter.h"
#include "http/websocket/websocket_frame.h"

namespace velquor {

// Client states.
enum WebSocketClientState : int32_t {
  kWsClientHandshaking = 0,
  kWsClientOpen = 1,
  kWsClientClosing = 2,
  kWsClientClosed = 3,
};

// Result codes of the engine.
constexpr int kWsWouldBlock = 35;
constexpr int kWsAlreadyConnected = 104;
constexpr int kWsSendFailed = 4001;
constexpr int kWsCloseFailed = 4002;
constexpr int kWsInvalidHandshake = 4003;
constexpr int kWsNotConnected = 4004;
constexpr int kWsNotNonBlocking = 4103;

class WebSocketClient : public HttpClientEngine {
 public:
  WebSocketClient();
  ~WebSocketClient() override = default;

  // HTTP defaults, then the WebSocket defaults (Clear). true on success.
  bool Reset();
  // The WebSocket state back to its defaults; the connection is not touched.
  void Clear();

  // ---- Overrides ----------------------------------------------------------------
  int Config(ConfigSetting* setting, const char*& result) override;
  // Flushes queued frames in non-blocking mode, then one wait step.
  int Wait(int millis, void* target) override;
  int OnSocketWritable() override;
  int OnConnectComplete(int code) override;
  int OnDisconnectComplete(int code) override;
  // The handshake reply goes to the HTTP response road; after it, frames.
  int OnDataIn(char* data, int length, bool eol) override;
  int Connect() override;
  int Disconnect() override { return SetOpen(false); }
  int ResetComponent() override { return Reset() ? 0 : 1; }
  int AppendRequestHeaders(ByteString& head) override;
  // ReadyToSend reaches the host only while the client is open and a
  // writability pass wants it (RaiseReadyToSend).
  int FireReadyToSend() override {
    return state == kWsClientOpen && !readyToSendQuiet ? RaiseReadyToSend() : 0;
  }

  // ---- Slots introduced here --------------------------------------------------------
  // ConnectionStatus, Log and Disconnected for a finished close.
  virtual int OnWebSocketClosed(int code, const char* reason);
  // Log and Connected for an accepted handshake.
  virtual int OnWebSocketOpened(int code, const char* text);
  virtual int RaiseDataIn(int format, const char* data, int length, int eom, int eol);
  virtual int FirePing(const char* payload, int length, int response);
  virtual int RaiseReadyToSend() { return 0; }

  // ---- Operations --------------------------------------------------------------------
  // Logs the URL, stores it, then the opening handshake. A connect under
  // way (a call from one of its events) refuses with 143, a connection
  // that stands with 104, before anything changes.
  int ConnectTo(const char* url);
  // true: the opening handshake; false: the closing handshake.
  int SetOpen(bool on);
  // 104 "Already connected. ..." (a connect while the connection stands).
  int RefuseConnected();
  int SendBytes(const char* data, int length);
  int SendText(const char* text);
  int SendFile(const char* name);
  int Ping();
  int ChangeLineMode(bool on);
  int SetOrigin(const char* text) { return origin.Assign(text != nullptr ? text : ""); }
  int SetSubProtocols(const char* text) { return subProtocols.Assign(text != nullptr ? text : ""); }
  // Writes a frame and its fragments. 0, 301 or 4001.
  int SendFrame(const WebSocketFrame& frame);
  // Writes the wire bytes of a message after what the output queue holds,
  // once no other send is writing. 0, 301 or 4001.
  int SendWire(const ByteString& wire);
  // Writes through the output queue (see the header comment). 0, 35 or a code.
  int SendQueued(const char* data, int length);
  int DeliverLines();
  // After received data: the socket reads the rest of a long payload
  // straight into it (unsplitInto) where that may be done; else nothing.
  void ReceivePayloadDirectly();
  // Ends what ReceivePayloadDirectly started.
  void StopDirectReceive();
  // The rest of a payload that makes reading into it worth while.
  static constexpr int64_t kDirectReceiveMinimum = 65536;
  // The reply headers that the opening handshake requires. 0 or 4003.
  int CheckHandshakeReply();
  bool LineMode() const { return lineSplitter.terminator.Length() > 0; }
  bool NonBlocking() const { return Timeout == 0; }
  bool IsOpen() const { return state == kWsClientOpen; }

  // ---- Fields ------------------------------------------------------------------------
  ShortString handshakeKey;
  int32_t sending = 0;
  int32_t closeCode = 1000;
  ByteString closeReason;
  ByteString receiveBuffer;
  ByteString lastPong;
  WebSocketFrame receiveFrame;
  ByteString outputQueue;
  int32_t bytesSent = 0;
  int32_t readyToSendWanted = 0;
  int32_t dataFormat = 0;
  InlineString<20> origin;
  InlineString<20> subProtocols;
  int32_t maxFrameSize = 131072;
  int32_t disconnectStatusCode = -1;
  ByteString disconnectStatusDescription;
  int32_t bufferMessage = 0;
  int32_t singlePacketMode = 0;
  ByteString dataInText;
  int32_t dataInEom = 0;
  int32_t flushGuard = 0;
  int32_t disconnectTimeout = 60;
  int32_t messageLength = 0;
  int32_t messageOffset = 0;
  int32_t compressionMethod = 0;
  int32_t deflateActive = 0;
  ZlibCodec inflater;
  ZlibCodec deflater;
  int32_t clientNoContextTakeover = 1;
  int32_t serverNoContextTakeover = 1;
  ByteString compressedPending;
  RecordSplitter lineSplitter;
  int32_t state = kWsClientClosed;
  // Set while a writability pass must not raise ReadyToSend.
  bool readyToSendQuiet = false;
  // Kept between messages so that their storage is reused: the wire bytes
  // of a message (when no send is already running), the data of a delivered
  // message.
  ByteString sendWire;
  ByteString deliverData;
  // The UTF-8 check of the text message being received.
  Utf8StreamCheck textCheck;
  // The most a data message held for delivery may take (BufferMessage, or
  // compressed until it is complete and inflates): what one frame may
  // carry. Past it the connection fails with 1009 and the Error event 4003.
  int64_t heldMessageLimit = kWsMaxPayload;

 private:
  // One close frame (masked). 0 or 4001.
  int SendClose(int code, const char* reason);
  int SendControl(int opcode, const ByteString& payload);
  // Sends the message made from data (compressed first with deflateActive),
  // masked and cut into frames of maxFrameSize, in one write. 0 or a code.
  int SendMessage(int opcode, const char* data, int length);
  // A piece of a message deflated (DeflateMessagePiece); a failure sets
  // "Compression failed." (or "Out of memory.").
  int CompressPiece(const char* data, int length, bool first, bool last, ByteString& out);
  // A close, ping or pong from the server. stop: the connection ended.
  int HandleControl(WebSocketFrame& frame, bool& stop);
  int HandleData(bool complete);
  // A frame that breaks the framing rules fails the connection with the
  // parser's close code.
  int FailConnection();
  int BytesTaken() const { return tlsActive ? lastTlsWriteCount : lastSendCount; }
  // Ends a closing handshake: the event, state 3, the connection closed.
  int FinishClose(int code, const char* reason);
};

}  // namespace velquor
