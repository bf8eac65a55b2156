// The WebSocket server engine: connection states, receiving, the close
// handshake, settings. The opening handshake is in ws_server_handshake.cpp,
// the send path in ws_server_send.cpp.
#include "http/wsserver/ws_server_engine.h"

#include <algorithm>
#include <new>
#include <utility>

#include "foundation/frame/config_setting.h"
#include "foundation/text/tick_clock.h"

namespace velquor {

namespace {
constexpr int kInvalidConnectionId = 126;
}  // namespace

WebSocketServerConnectionState::WebSocketServerConnectionState() {
  for (ZlibCodec* z : {&inflater, &deflater}) {
    z->Raw = 1;
    z->Level = 6;
    z->FlushMode = Z_SYNC_FLUSH;
  }
}

void WebSocketServerConnectionState::Reset() {
  state = kWsPhaseHandshake;
  receiveBuffer.Clear();
  frame.Clear();
  frame.version = 13;
  frame.allowedRsv = 0;
  frame.maskRule = kWsMaskRequired;
  textCheck.Reset();
  DataFormat = 0;
  handshakeStep = 0;
  protocolVersion = 13;
  for (ByteString* t : {&method, &uri, &httpVersion, &requestHeaders, &host, &upgrade, &connection, &key, &version,
                        &origin, &subProtocols, &extensions, &closeDescription, &pendingOutput, &lastPong, &held}) {
    t->Clear();
  }
  headBytes = 0;
  headTooLarge = false;
  headRefused = false;
  hostSeen = false;
  contentLength.Clear();
  closeCode = 1000;
  closeDeadline = 0;
  BytesSent = 0;
  sending = false;
  MessageLength = 0;
  messageOffset = 0;
  deflate = false;
  inflater.Reset();
  deflater.Reset();
  clientNoContextTakeover = false;
  serverNoContextTakeover = false;
  heldCompressed = false;
  lines.terminator.Clear();
  lines.buffer.Clear();
  lines.readPos = 0;
}

WebSocketServerEngine::WebSocketServerEngine() {}

WebSocketServerEngine::~WebSocketServerEngine() { DeleteConnections(); }

// ---- States --------------------------------------------------------------------

WebSocketServerConnectionState* WebSocketServerEngine::FindConnection(int id) {
  for (WebSocketServerConnectionState* s = states; s != nullptr; s = s->next) {
    if (s->ConnectionId == id) return s;
  }
  return nullptr;
}

WebSocketServerConnectionState* WebSocketServerEngine::Lookup(int id) {
  ClearLastError();
  WebSocketServerConnectionState* s = Connection(id) != nullptr ? FindConnection(id) : nullptr;
  if (s == nullptr) SetError(kInvalidConnectionId, "Invalid ConnectionId");
  return s;
}

void WebSocketServerEngine::RemoveState(int id) {
  for (WebSocketServerConnectionState** link = &states; *link != nullptr; link = &(*link)->next) {
    if ((*link)->ConnectionId != id) continue;
    WebSocketServerConnectionState* s = *link;
    *link = s->next;
    delete s;
    return;
  }
}

void WebSocketServerEngine::DeleteConnections() {
  while (states != nullptr) {
    WebSocketServerConnectionState* s = states;
    states = s->next;
    delete s;
  }
}

bool WebSocketServerEngine::Blocking(int id) { return GetConnectionTimeout(id) > 0; }

int WebSocketServerEngine::Reset() {
  const int rc = TcpServerBase::Reset();
  DefaultTimeout = 60;
  SetSslStartMode(kServerTlsNone);
  Clear();
  return rc;
}

void WebSocketServerEngine::Clear() {
  MaxFrameSize = kWsDefaultMaxFrameSize;
  DisconnectStatusCode = -1;
  DisconnectStatusDescription.Clear();
  BufferMessage = false;
  WaitForCloseResponse = true;
  flushGuard = false;
  EnablePermessageDeflate = true;
  MaxMessageSize = kWsDefaultMaxMessageSize;
  MaxHandshakeSize = kWsDefaultMaxHandshakeSize;
  DeleteConnections();
}

// ---- Connection events of the server level -------------------------------------

int WebSocketServerEngine::RaiseConnected(int id, int code, const char*) {
  if (code != 0) return 0;
  if (FindConnection(id) != nullptr) {
    Disconnect(id);
    RemoveState(id);
  }
  auto* s = new (std::nothrow) WebSocketServerConnectionState();
  if (s == nullptr) {
    FireError(id, kOutOfMemory, "Can't allocate new connection.");
    DisconnectConnection(id);
    return kOutOfMemory;
  }
  s->ConnectionId = id;
  s->Reset();
  s->lines.recordLength = MaxLineLength;
  s->inflater.MaxOutput = MaxMessageSize;
  s->next = states;
  states = s;
  if (LogLevel >= 1) FireLog(id, 1, "WebSocket Connection Started", "Info");
  return 0;
}

void WebSocketServerEngine::OnConnectionRemoved(int id) { RemoveState(id); }

int WebSocketServerEngine::RaiseDisconnected(int id, int, const char*) {
  WebSocketServerConnectionState* s = FindConnection(id);
  if (s == nullptr) return 0;
  const int phase = s->state;
  s->state = kWsPhaseClosed;
  if (phase == kWsPhaseClosing) {
    ByteString text;
    text.CopyFrom(s->closeDescription);
    OnWebSocketClosed(id, s->closeCode, text.CStr());
  } else if (phase != kWsPhaseClosed) {
    OnWebSocketClosed(id, 1001, "Going Away");
  }
  return 0;
}

void WebSocketServerEngine::OnWebSocketOpened(int id) {
  if (LogLevel >= 1) FireLog(id, 1, "WebSocket Connection Complete", "Info");
  FireWsConnected(id);
}

void WebSocketServerEngine::OnWebSocketClosed(int id, int code, const char* text) {
  if (LogLevel >= 1) FireLog(id, 1, "WebSocket Connection Closed", "Info");
  FireWsDisconnected(id, code, text);
}

// ---- Receiving -----------------------------------------------------------------

int WebSocketServerEngine::DeliverDataIn(int id, char* data, int length, bool) {
  WebSocketServerConnectionState* s = FindConnection(id);
  if (s == nullptr) {
    ByteString text;
    text.Format("Got data for connection %d but connection not found.", id);
    SetLastErrorText(text.CStr());
    FireError(0, kWsErrUnknownConnection, text.CStr());
    return 0;
  }
  if (s->state == kWsPhaseClosed || length <= 0 || data == nullptr) return 0;
  if (s->receiveBuffer.AppendBytes(data, length) != 0) return FailConnection(*s, 1009, "Message Too Big");
  if (s->state == kWsPhaseHandshake) return HandshakeInput(*s);
  return ProcessFrames(*s);
}

int WebSocketServerEngine::FailConnection(WebSocketServerConnectionState& s, int closeCode, const char* reason) {
  const int id = s.ConnectionId;
  FireError(id, kWebSocketProtocolError, reason);
  if (FindConnection(id) != &s || s.state == kWsPhaseClosed) return kWebSocketProtocolError;
  s.receiveBuffer.Clear();
  s.held.Clear();
  s.frame.Clear();
  if (s.protocolVersion != 0) SendClose(s, closeCode, WebSocketFrame::CloseCodeText(closeCode));
  if (FindConnection(id) != &s) return kWebSocketProtocolError;
  s.state = kWsPhaseClosed;
  OnWebSocketClosed(id, closeCode, reason);
  DisconnectConnection(id);
  return kWebSocketProtocolError;
}

int WebSocketServerEngine::ProcessFrames(WebSocketServerConnectionState& s) {
  const int id = s.ConnectionId;
  WebSocketFrame& f = s.frame;
  for (;;) {
    if (FindConnection(id) != &s || (s.state != kWsPhaseOpen && s.state != kWsPhaseClosing)) return 0;
    int pos = 0;
    const int rc = f.Parse(s.receiveBuffer.Bytes(), pos, s.receiveBuffer.Length());
    if (pos > 0) s.receiveBuffer.DropFrontKeepCapacity(pos);
    if (rc == kWebSocketProtocolError) return FailConnection(s, f.closeCode != 0 ? f.closeCode : 1002, f.errorText);
    if (rc != 0) return FailConnection(s, 1011, "Out of memory.");
    // What one message may make the server hold: the frame being read, the
    // buffer behind it, the fragments so far.
    const bool compressed = s.deflate && f.rsv1 != 0;
    // A compressed message is held to MaxMessageSize once inflated (the
    // inflater's bound); its wire form may be a little larger than the
    // text, as stored deflate blocks are.
    const int64_t delivered = MaxMessageSize > 0 ? MaxMessageSize : INT32_MAX;
    const int64_t limit = compressed ? std::min<int64_t>(INT32_MAX - 64, delivered + delivered / 64 + 1024) : delivered;
    WebSocketFrame* last = f.FragmentCount() > 0 ? f.Fragment(f.FragmentCount() - 1) : nullptr;
    if (f.payloadLength > limit || (last != nullptr && last->payloadLength > limit) ||
        s.receiveBuffer.Length() > limit + 14 || f.FragmentCount() > kWsMaxFragments) {
      return FailConnection(s, kWsCloseMessageTooBig, "message larger than MaxMessageSize");
    }
    const bool complete = f.state == kWsMessageComplete;
    const int opcode = f.opcode;
    if (!complete && opcode != kWsClose && opcode != kWsPing && opcode != kWsPong && f.IsDeliverable()) {
      // A fragment of a data message: held (BufferMessage, compressed) or
      // delivered now, before a control frame that came behind it.
      if (compressed || BufferMessage) {
        f.AppendLastFragmentData(s.held);
        f.ClearLastFragmentData();
        if (s.held.Length() > limit) return FailConnection(s, kWsCloseMessageTooBig, "message larger than MaxMessageSize");
      } else {
        ByteString piece;
        f.AppendLastFragmentData(piece);
        f.ClearLastFragmentData();
        if (!TextIsUtf8(s, opcode, piece.Data(), piece.Length(), false)) {
          return FailConnection(s, kWsCloseInvalidData, "text message that is not UTF-8");
        }
        if (!piece.IsEmpty()) DeliverMessage(s, opcode, piece.Data(), piece.Length(), false);
        if (FindConnection(id) != &s || (s.state != kWsPhaseOpen && s.state != kWsPhaseClosing)) return 0;
      }
    }
    if (WebSocketFrame* control = f.ControlFrame()) {
      ByteString payload;
      payload.CopyFrom(control->payload);
      const int opcode = control->opcode;
      f.ClearControlFrame();
      bool stop = false;
      const int crc = HandleControl(s, opcode, payload, stop);
      if (stop) return crc;
      continue;
    }
    if (!complete) {
      if (pos == 0 || s.receiveBuffer.IsEmpty()) return 0;
      continue;
    }
    if (opcode == kWsClose || opcode == kWsPing || opcode == kWsPong) {
      ByteString payload;
      f.AppendMessageData(payload);
      f.Clear();
      bool stop = false;
      const int crc = HandleControl(s, opcode, payload, stop);
      if (stop) return crc;
    } else {
      {
        // A message of one frame is taken over, not copied.
        ByteString message(std::move(s.held));
        if (message.IsEmpty() && f.FragmentCount() == 0) {
          message = std::move(f.payload);
        } else {
          f.AppendMessageData(message);
        }
        f.Clear();
        if (message.Length() > limit) return FailConnection(s, kWsCloseMessageTooBig, "message larger than MaxMessageSize");
        if (compressed) {
          ZlibCodec::AppendMessageTail(message);
          const uint8_t* out = nullptr;
          int outLength = 0;
          const int zrc = s.inflater.Decompress(message.Data(), message.Length(), out, outLength);
          if (zrc != 0) {
            return FailConnection(s, zrc == kZlibCodecStreamError ? kWsCloseMessageTooBig : kWsCloseInvalidData,
                                  "message that does not inflate within MaxMessageSize");
          }
          ByteString plain;
          plain.Assign(out, outLength);
          if (s.clientNoContextTakeover) s.inflater.Reset();
          if (!TextIsUtf8(s, opcode, plain.Data(), plain.Length(), true)) {
            return FailConnection(s, kWsCloseInvalidData, "text message that is not UTF-8");
          }
          DeliverMessage(s, opcode, plain.Data(), plain.Length(), true);
        } else {
          if (!TextIsUtf8(s, opcode, message.Data(), message.Length(), true)) {
            return FailConnection(s, kWsCloseInvalidData, "text message that is not UTF-8");
          }
          DeliverMessage(s, opcode, message.Data(), message.Length(), true);
        }
        // The storage goes back to the frame for the next message, unless
        // the handler made the frame parse again meanwhile.
        if (FindConnection(id) == &s && f.state == kWsExpectFirstByte && f.payload.IsInline() &&
            !message.IsInline()) {
          message.ClearKeepCapacity();
          f.payload = std::move(message);
        }
      }
    }
    if (s.receiveBuffer.IsEmpty()) return 0;
  }
}

int WebSocketServerEngine::HandleControl(WebSocketServerConnectionState& s, int opcode, const ByteString& payload,
                                         bool& stop) {
  const int id = s.ConnectionId;
  stop = false;
  if (opcode == kWsClose) {
    stop = true;
    return CloseReceived(s, payload);
  }
  if (opcode == kWsPong) {
    s.lastPong.CopyFrom(payload);
    FirePing(id, payload.Data(), payload.Length(), true);
    return 0;
  }
  FirePing(id, payload.Data(), payload.Length(), false);
  if (FindConnection(id) != &s || s.state == kWsPhaseClosed) {
    stop = true;
    return 0;
  }
  WebSocketFrame pong;
  int rc = pong.Reset(s.protocolVersion, kWsPong, 0, payload.Data(), 0, payload.Length(), 0);
  if (rc == 0) rc = SendFrame(s, pong);
  return 0;
}

int WebSocketServerEngine::CloseReceived(WebSocketServerConnectionState& s, const ByteString& payload) {
  const int id = s.ConnectionId;
  if (s.state == kWsPhaseClosing) {
    // The answer to the close this side sent.
    ByteString text;
    text.CopyFrom(s.closeDescription);
    s.state = kWsPhaseClosed;
    OnWebSocketClosed(id, s.closeCode, text.CStr());
    return DisconnectConnection(id);
  }
  s.state = kWsPhaseClosing;
  int code = 1000;
  ByteString text;
  text.Assign("Normal Closure");
  if (!payload.IsEmpty()) {
    const unsigned char* b = payload.Bytes();
    code = (b[0] << 8) | (payload.Length() > 1 ? b[1] : 0);
    if (payload.Length() > 2) {
      text.Assign(payload.Data() + 2, payload.Length() - 2);
    } else {
      text.Assign(WebSocketFrame::CloseCodeText(code));
    }
  }
  s.closeCode = code;
  s.closeDescription.CopyFrom(text);
  // Further data is dropped by the closed state; delivery stays on so that
  // the receive loop carries out the disconnect below.
  s.state = kWsPhaseClosed;
  if (s.protocolVersion != 0) SendClose(s, 1000, "Normal Closure");
  OnWebSocketClosed(id, code, text.CStr());
  return DisconnectConnection(id);
}

bool WebSocketServerEngine::TextIsUtf8(WebSocketServerConnectionState& s, int opcode, const char* data, int length,
                                       bool eom) {
  if (opcode != kWsText || s.protocolVersion == 0) return true;
  const bool ok = s.textCheck.Feed(data, length) && (!eom || s.textCheck.AtBoundary());
  if (eom || !ok) s.textCheck.Reset();
  return ok;
}

int WebSocketServerEngine::DeliverMessage(WebSocketServerConnectionState& s, int opcode, const char* data, int length,
                                          bool eom) {
  if (s.lines.terminator.IsEmpty()) return FireWsDataIn(s.ConnectionId, opcode, data, length, eom, false);
  if (s.lines.Append(data, length) != 0) return kOutOfMemory;
  return DeliverLines(s);
}

int WebSocketServerEngine::DeliverLines(WebSocketServerConnectionState& s) {
  const int id = s.ConnectionId;
  for (;;) {
    ByteString record;
    int found = 0;
    if (s.lines.ReadLine(record, found) != 0 || (record.IsEmpty() && !found)) return 0;
    if (record.IsEmpty()) continue;  // two terminators in a row
    FireWsDataIn(id, 0, record.Data(), record.Length(), false, found != 0);
    if (FindConnection(id) != &s) return 0;
  }
}

// ---- Per-connection settings and getters ---------------------------------------

int WebSocketServerEngine::ChangeLineMode(int id, bool on) {
  WebSocketServerConnectionState* s = Lookup(id);
  if (s == nullptr) return kInvalidConnectionId;
  if (on) {
    s->lines.terminator.Assign("\r\n");
  } else {
    s->lines.terminator.Clear();
  }
  return DeliverLines(*s);
}

int WebSocketServerEngine::SetDataFormat(int id, int32_t format) {
  WebSocketServerConnectionState* s = Lookup(id);
  if (s == nullptr) return kInvalidConnectionId;
  s->DataFormat = format;
  return 0;
}

int32_t WebSocketServerEngine::GetBytesSent(int id) {
  WebSocketServerConnectionState* s = Lookup(id);
  return s != nullptr ? s->BytesSent : 0;
}

int32_t WebSocketServerEngine::GetDataFormat(int id) {
  WebSocketServerConnectionState* s = Lookup(id);
  return s != nullptr ? s->DataFormat : 0;
}

bool WebSocketServerEngine::GetReadyToSend(int id) {
  return Lookup(id) != nullptr && GetConnectionReadyToSend(id);
}

bool WebSocketServerEngine::GetLineMode(int id) {
  WebSocketServerConnectionState* s = Lookup(id);
  return s != nullptr && !s->lines.terminator.IsEmpty();
}

const char* WebSocketServerEngine::GetHost(int id) {
  WebSocketServerConnectionState* s = Lookup(id);
  return s != nullptr ? s->host.CStr() : "";
}

const char* WebSocketServerEngine::GetOrigin(int id) {
  WebSocketServerConnectionState* s = Lookup(id);
  return s != nullptr ? s->origin.CStr() : "";
}

const char* WebSocketServerEngine::GetRequestHeaders(int id) {
  WebSocketServerConnectionState* s = Lookup(id);
  return s != nullptr ? s->requestHeaders.CStr() : "";
}

const char* WebSocketServerEngine::GetRequestUri(int id) {
  WebSocketServerConnectionState* s = Lookup(id);
  return s != nullptr ? s->uri.CStr() : "";
}

const char* WebSocketServerEngine::GetSubProtocols(int id) {
  WebSocketServerConnectionState* s = Lookup(id);
  return s != nullptr ? s->subProtocols.CStr() : "";
}

bool WebSocketServerEngine::IsWebSocketConnected(int id) {
  WebSocketServerConnectionState* s = Lookup(id);
  return s != nullptr && IsConnectionEstablished(id) && s->state == kWsPhaseOpen;
}

int WebSocketServerEngine::DoEvents() {
  FlushQueued();
  CloseOverdue();
  return TcpServerBase::DoEvents();
}

// ---- Disconnect ----------------------------------------------------------------

int WebSocketServerEngine::Disconnect(int id) {
  WebSocketServerConnectionState* s = Lookup(id);
  if (s == nullptr) return kInvalidConnectionId;
  auto finish = [&]() {
    if (Connection(id) != nullptr && IsConnectionEstablished(id)) return DisconnectConnection(id);
    return 0;
  };
  if (s->state == kWsPhaseClosing) {
    s->state = kWsPhaseClosed;
    SendClose(*s, 1000, "Normal Closure");
    ByteString text;
    text.CopyFrom(s->closeDescription);
    OnWebSocketClosed(id, s->closeCode, text.CStr());
    DisconnectConnection(id);
    return finish();
  }
  if (s->state != kWsPhaseOpen) return finish();
  if (!s->pendingOutput.IsEmpty()) {
    const bool linger = Connection(id)->Linger;
    if (linger || Blocking(id)) {
      const int rc = SendBuffered(*s, nullptr, 0);
      if (rc == 35 || !s->pendingOutput.IsEmpty()) {
        return SetError(35, "Operation would block. (To force disconnection, set Linger false).");
      }
    }
  }
  s->state = kWsPhaseClosing;
  s->closeCode = DisconnectStatusCode >= 0 ? DisconnectStatusCode : s->closeCode;
  if (!DisconnectStatusDescription.IsEmpty()) {
    s->closeDescription.CopyFrom(DisconnectStatusDescription);
  } else {
    s->closeDescription.Assign(WebSocketFrame::CloseCodeText(s->closeCode));
  }
  DisconnectStatusCode = -1;
  DisconnectStatusDescription.Clear();
  if (s->protocolVersion == 0) {
    s->state = kWsPhaseClosed;
    ByteString text;
    text.CopyFrom(s->closeDescription);
    OnWebSocketClosed(id, s->closeCode, text.CStr());
    return finish();
  }
  if (SendClose(*s, s->closeCode, s->closeDescription.CStr()) != 0) {
    s->state = kWsPhaseClosed;
    return finish();
  }
  const uint64_t deadline = MonotonicMs() + CloseWaitMillis(id);
  if (InConnectionCallback()) {
    // Called from an event: the client's close frame comes through the
    // receive that runs once the handler has returned, and DoEvents ends the
    // connection when it does not come in time.
    if (!WaitForCloseResponse) return DisconnectConnection(id);
    s->closeDeadline = deadline;
    ClearLastError();
    return 0;
  }
  while (Connection(id) != nullptr && IsConnectionEstablished(id) && FindConnection(id) == s &&
         s->state == kWsPhaseClosing) {
    // A wait that fails or runs out closes the connection; Disconnected
    // tells the code this side sent.
    if (PollConnectionsAndWait() == 0 || MonotonicMs() > deadline) return finish();
    if (!WaitForCloseResponse) {
      DisconnectConnection(id);
      break;
    }
  }
  ClearLastError();
  return 0;
}

int64_t WebSocketServerEngine::CloseWaitMillis(int id) {
  // The connection's Timeout, else the server's DefaultTimeout, else a few
  // seconds: a client that never answers holds the close no longer.
  const TcpServerConnection* c = Connection(id);
  if (c != nullptr && c->Timeout > 0) return c->Timeout;
  if (DefaultTimeout > 0) return TimeoutInMilliseconds ? DefaultTimeout : int64_t{DefaultTimeout} * 1000;
  return kWsCloseWaitMillis;
}

void WebSocketServerEngine::CloseOverdue() {
  const uint64_t now = MonotonicMs();
  for (WebSocketServerConnectionState* s = states; s != nullptr;) {
    WebSocketServerConnectionState* next = s->next;
    if (s->state == kWsPhaseClosing && s->closeDeadline != 0 && now > s->closeDeadline) {
      s->closeDeadline = 0;
      DisconnectConnection(s->ConnectionId);
    }
    s = next;
  }
}

// ---- Settings ------------------------------------------------------------------

int WebSocketServerEngine::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  struct IntRow {
    const char* name;
    int32_t WebSocketServerEngine::*field;
  };
  static const IntRow kInts[] = {{"MaxFrameSize", &WebSocketServerEngine::MaxFrameSize},
                                 {"DisconnectStatusCode", &WebSocketServerEngine::DisconnectStatusCode},
                                 {"MaxMessageSize", &WebSocketServerEngine::MaxMessageSize},
                                 {"MaxHandshakeSize", &WebSocketServerEngine::MaxHandshakeSize}};
  for (const IntRow& row : kInts) {
    if (!setting->NameIs(row.name)) continue;
    if (query) return ReturnConfigValue(result, this->*row.field);
    this->*row.field = setting->GetIntValue();
    return 0;
  }
  struct BoolRow {
    const char* name;
    bool WebSocketServerEngine::*field;
  };
  static const BoolRow kBools[] = {{"BufferMessage", &WebSocketServerEngine::BufferMessage},
                                   {"WaitForCloseResponse", &WebSocketServerEngine::WaitForCloseResponse},
                                   {"EnablePermessageDeflate", &WebSocketServerEngine::EnablePermessageDeflate}};
  for (const BoolRow& row : kBools) {
    if (!setting->NameIs(row.name)) continue;
    if (query) return ReturnConfigValue(result, this->*row.field ? 1 : 0);
    this->*row.field = setting->IsTrue();
    return 0;
  }
  if (setting->NameIs("DisconnectStatusDescription")) {
    if (query) return ReturnConfigValue(result, DisconnectStatusDescription.CStr());
    return DisconnectStatusDescription.CopyFrom(setting->value) == 0 ? 0 : kOutOfMemory;
  }
  if (setting->NameIs("Loglevel")) {
    if (query) return ReturnConfigValue(result, LogLevel);
    return SetLogLevel(setting->GetIntValue());
  }
  if (setting->NameIs("MessageLength") || setting->NameIs("MaxLineLength")) {
    const bool messageLength = setting->NameIs("MessageLength");
    WebSocketServerConnectionState* s = Connection(setting->index) != nullptr ? FindConnection(setting->index) : nullptr;
    if (s == nullptr) return ReturnConfigValue(result, "");
    if (query) return ReturnConfigValue(result, messageLength ? s->MessageLength : s->lines.recordLength);
    if (messageLength) {
      s->MessageLength = setting->GetIntValue();
      s->messageOffset = 0;
    } else {
      s->lines.recordLength = setting->GetIntValue();
    }
    return 0;
  }
  if (setting->NameIs("WSConnectionList") || setting->NameIs("WSProxyConnectionList")) {
    return ReturnConfigValue(result, GetConnectionList());
  }
  return TcpServerBase::Config(setting, result);
}

}  // namespace velquor
