// WebSocketClient: state, settings, the opening and closing handshakes.
// Sending and receiving are in websocket_client_data.cpp.
#include "http/websocket/websocket_client.h"

#include <cstring>

#include "crypto/hash/sha/sha1.h"
#include "crypto/random_source.h"
#include "foundation/frame/config_setting.h"

namespace velquor {

namespace {
// Hashed behind the key text in CheckHandshakeReply; the server appends the same characters, so a
// change to one of them makes valid replies fail.
constexpr const char* kAcceptGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
}

WebSocketClient::WebSocketClient() = default;

// The WebSocket defaults are set whether or not the base reset succeeds; its result is only passed
// on.
bool WebSocketClient::Reset() {
  const bool ok = HttpClientEngine::Reset();
  FollowRedirects = 1;
  KeepAlive = 1;
  std::strcpy(DefaultScheme, "ws");
  std::strcpy(PlainScheme, "ws");
  std::strcpy(SecureScheme, "wss");
  // permessage-deflate carries raw DEFLATE without a zlib header, and the sync flush gives each
  // piece the tail that DeflateMessagePiece trims from the last one.
  for (ZlibCodec* codec : {&inflater, &deflater}) {
    codec->Level = 6;
    codec->FlushMode = Z_SYNC_FLUSH;
    codec->Raw = 1;
  }
  Clear();
  return ok;
}

// Sets the state directly and raises no Disconnected event. Unlike the start of SetOpen, which
// renews only what belongs to one connection, this also puts settings such as origin, subProtocols
// and maxFrameSize back to their defaults.
void WebSocketClient::Clear() {
  state = kWsClientClosed;
  handshakeKey.Clear();
  sending = 0;
  closeCode = 1000;
  closeReason.Assign("Normal Closure");
  StopDirectReceive();
  receiveBuffer.Clear();
  outputQueue.Clear();
  dataInText.Clear();
  compressedPending.Clear();
  receiveFrame.Clear();
  dataFormat = 0;
  origin.Clear();
  subProtocols.Clear();
  maxFrameSize = 131072;
  // Negative means not set: the next close then goes out with 1000.
  disconnectStatusCode = -1;
  disconnectStatusDescription.Clear();
  bufferMessage = singlePacketMode = dataInEom = flushGuard = bytesSent = readyToSendWanted = 0;
  disconnectTimeout = 60;
  messageLength = messageOffset = compressionMethod = deflateActive = 0;
  clientNoContextTakeover = serverNoContextTakeover = 1;
  inflater.Reset();
  deflater.Reset();
}

// Looks for the WebSocket names first and passes only unknown ones to the base, so a name handled
// here hides a base setting of the same name.
int WebSocketClient::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  struct IntRow {
    const char* name;
    int32_t* field;
  };
  const IntRow ints[] = {{"MaxFrameSize", &maxFrameSize},
                         {"DisconnectStatusCode", &disconnectStatusCode},
                         {"BufferMessage", &bufferMessage},
                         {"SinglePacketMode", &singlePacketMode},
                         {"DisconnectTimeout", &disconnectTimeout}};
  for (const IntRow& row : ints) {
    if (!setting->NameIs(row.name)) continue;
    if (query) return ReturnConfigValue(result, *row.field);
    *row.field = setting->GetIntValue();
    return 0;
  }
  // This setting and the next three can only be read: an attempt to set one changes nothing and
  // answers with empty text.
  if (setting->NameIs("StatusLine")) return query ? ReturnConfigValue(result, StatusLine.CStr()) : ReturnConfigValue(result, "");
  if (setting->NameIs("TransferredData")) {
    return query ? ReturnConfigValue(result, TransferredData.CStr()) : ReturnConfigValue(result, "");
  }
  if (setting->NameIs("URL")) return query ? ReturnConfigValue(result, URL.CStr()) : ReturnConfigValue(result, "");
  if (setting->NameIs("DataInEOM")) return query ? ReturnConfigValue(result, dataInEom) : ReturnConfigValue(result, "");
  if (setting->NameIs("DisconnectStatusDescription")) {
    if (query) return ReturnConfigValue(result, disconnectStatusDescription.CStr());
    return disconnectStatusDescription.Assign(setting->value.CStr());
  }
  // A new length also rewinds messageOffset, so a position within the previous message does not
  // carry over.
  if (setting->NameIs("MessageLength")) {
    if (query) return ReturnConfigValue(result, messageLength);
    messageLength = setting->GetIntValue();
    messageOffset = 0;
    return 0;
  }
  if (setting->NameIs("MaxLineLength")) {
    if (query) return ReturnConfigValue(result, lineSplitter.recordLength);
    lineSplitter.recordLength = setting->GetIntValue();
    return 0;
  }
  if (setting->NameIs("AcceptData")) {
    if (query) return ReturnConfigValue(result, GetAcceptData() ? "True" : "False");
    return SetAcceptData(setting->IsTrue());
  }
  if (setting->NameIs("DataInText")) {
    if (!query) return ReturnConfigValue(result, "");
    ByteString kept;
    // Copied before dataInText is cleared, because the frames handled below may fill it again
    // before the answer is complete.
    if (kept.CopyFrom(dataInText) != 0) return kOutOfMemory;
    dataInText.Clear();
    const int rc = ReturnConfigValue(result, kept.CStr());
    SetAcceptData(true);
    // Frames that arrived while reception was paused are handled now; the
    // answer stays valid because it lives in the answer buffer.
    if (state == kWsClientOpen || state == kWsClientClosing) {
      char none = 0;
      // A call with no new bytes makes the receiving side go on with what it has already buffered.
      OnDataIn(&none, 0, false);
      // Written a second time, since an event raised by OnDataIn could query a setting itself and
      // replace the answer.
      ReturnConfigValue(result, kept.CStr());
    }
    return rc;
  }
  return HttpClientEngine::Config(setting, result);
}

int WebSocketClient::ConnectTo(const char* url) {
  // From an event of a connect under way, or with a connection standing:
  // refused before the URL or any state changes.
  if (Busy != 0 || state == kWsClientHandshaking) return RefuseAsBusy();
  if (state == kWsClientOpen) return RefuseConnected();
  // Copied first, so that neither the log event nor SetUrl can change the text while it is still
  // in use.
  ByteString copy;
  if (copy.Assign(url != nullptr ? url : "") != 0) return kOutOfMemory;
  // The connect is under way from its first event (the log line) on.
  const int32_t before = state;
  state = kWsClientHandshaking;
  LogInfo("Connecting to: ", copy.CStr(), "Info");
  if (int rc = SetUrl(copy.CStr(), 0); rc != 0) {
    // Back to closed or closing, the only states that get past the checks above. Left at
    // handshaking, every later ConnectTo would be refused as busy.
    state = before;
    return rc;
  }
  return SetOpen(true);
}

int WebSocketClient::RefuseConnected() {
  return SetError(kWsAlreadyConnected, "Already connected. If you want to reconnect, close the current connection first.");
}

int WebSocketClient::Connect() {
  ByteString url;
  if (url.CopyFrom(URL) != 0) return kOutOfMemory;
  return ConnectTo(url.CStr());
}

// Each call draws a new key and replaces handshakeKey, so the reply is checked against the latest
// request. The 16 random bytes become 24 Base64 characters. Every line added must end with CRLF,
// because further header lines may follow.
int WebSocketClient::AppendRequestHeaders(ByteString& head) {
  uint8_t key[16];
  RandomSource().Fill(key, 0, 16);
  handshakeKey.Clear();
  if (handshakeKey.AppendBase64(key, 16, 0, 0, 0) != 0) return kOutOfMemory;
  int rc = head.AppendText("Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: ");
  if (rc == 0) rc = head.AppendFormat("%s\r\nSec-WebSocket-Version: 13\r\n", handshakeKey.CStr());
  if (rc == 0 && subProtocols.Length() > 0) rc = head.AppendFormat("Sec-WebSocket-Protocol: %s\r\n", subProtocols.CStr());
  if (rc == 0) rc = head.AppendFormat("Origin: %s\r\n", origin.Length() > 0 ? origin.CStr() : "null");
  // The extension is offered only when compression is wanted, and CheckHandshakeReply ignores a
  // server that names it without an offer.
  if (rc == 0 && compressionMethod != 0) {
    rc = head.AppendText(
        "Sec-WebSocket-Extensions: permessage-deflate; server_no_context_takeover; client_no_context_takeover\r\n");
  }
  return rc;
}

namespace {
// The header's value lowered; absent reads as empty.
int LoweredHeader(const HeaderList& headers, const char* name, ByteString& out) {
  const char* value = headers.GetHeader(name);
  if (out.Assign(value != nullptr ? value : "") != 0) return kOutOfMemory;
  return out.ToLowerAscii();
}
}  // namespace

// Returns 0, kOutOfMemory or kWsInvalidHandshake and leaves the error events and the closing to
// SetOpen, which treats the two failures differently.
int WebSocketClient::CheckHandshakeReply() {
  ByteString value;
  if (LoweredHeader(*this, "Upgrade", value) != 0) return kOutOfMemory;
  if (!value.Contains("websocket")) return kWsInvalidHandshake;
  if (LoweredHeader(*this, "Connection", value) != 0) return kOutOfMemory;
  // The field may be a list, so "keep-alive, Upgrade" passes once lowered.
  if (!value.Contains("upgrade")) return kWsInvalidHandshake;

  Sha1ByteHash sha;
  // The hash covers the key's Base64 text, not the 16 raw bytes: 24 characters and then the 36 of
  // kAcceptGuid.
  sha.Update(reinterpret_cast<const uint8_t*>(handshakeKey.Data()), static_cast<unsigned>(handshakeKey.Length()));
  sha.Update(reinterpret_cast<const uint8_t*>(kAcceptGuid), static_cast<unsigned>(std::strlen(kAcceptGuid)));
  const uint8_t* digest = sha.Final();
  const char* accept = GetHeader("Sec-WebSocket-Accept");
  ByteString decoded;
  if (decoded.Assign(accept != nullptr ? accept : "") != 0) return kOutOfMemory;
  decoded.DecodeBase64(0, 0, 1);
  // A SHA-1 digest has 20 bytes. The length is tested before memcmp, so a missing or short header
  // fails without a read past the decoded bytes.
  if (digest == nullptr || decoded.Length() != 20 || std::memcmp(decoded.Data(), digest, 20) != 0) {
    return kWsInvalidHandshake;
  }

  const char* chosen = GetHeader("Sec-WebSocket-Protocol");
  // A server that chooses no protocol is accepted even when some were requested.
  if (chosen != nullptr && chosen[0] != 0) {
    ByteString lowered;
    if (lowered.Assign(chosen) != 0 || lowered.ToLowerAscii() != 0) return kOutOfMemory;
    ByteString requested;
    if (requested.Assign(subProtocols.CStr()) != 0 || requested.ToLowerAscii() != 0) return kOutOfMemory;
    // A choice when nothing was requested fails the handshake. An accepted one replaces the
    // requested list, so a later connect asks for that protocol alone unless subProtocols is set
    // again.
    if (requested.IsEmpty() || !requested.Contains(lowered.CStr())) return kWsInvalidHandshake;
    if (subProtocols.Assign(chosen) != 0) return kOutOfMemory;
  }

  deflateActive = 0;
  if (LoweredHeader(*this, "Sec-WebSocket-Extensions", value) != 0) return kOutOfMemory;
  if (compressionMethod != 0 && value.Contains("permessage-deflate")) {
    deflateActive = 1;
    // Without this promise the server may refer back to earlier messages, so the inflater's
    // history has to last from one message to the next.
    serverNoContextTakeover = value.Contains("server_no_context_takeover") ? 1 : 0;
    // Resetting its own deflater for each message is open to the client whatever the server
    // answered, since the receiver can still inflate the result.
    clientNoContextTakeover = 1;
    FireLog(1, "WebSocket permessage-deflate is enabled.", "WebSocket");
  }
  return 0;
}

// Opens or closes the WebSocket and waits for the outcome. Opening runs an HTTP GET through the
// base, then checks the status and the handshake headers. Closing sends queued output and a close
// frame, then handles events until the state leaves closing, the connection goes or the time is
// up. Closing when already closing or closed does nothing and returns 0.
int WebSocketClient::SetOpen(bool on) {
  if (on) {
    if (state == kWsClientOpen) return RefuseConnected();
    state = kWsClientHandshaking;
    readyToSendWanted = 1;
    FollowRedirects = 1;
    // A new connection starts with empty receive state and fresh codecs.
    StopDirectReceive();
    receiveBuffer.Clear();
    receiveFrame.Clear();
    textCheck.Reset();
    compressedPending.Clear();
    outputQueue.Clear();
    deflateActive = 0;
    inflater.Reset();
    deflater.Reset();
    closeCode = 1000;
    closeReason.Assign("Normal Closure");
    // The upgrade is an ordinary GET; AppendRequestHeaders supplies its extra headers, and
    // StatusCode and the reply headers are read once it returns.
    int rc = PerformAction(kHttpGet);
    if (rc != 0) {
      state = kWsClientClosed;
      return rc;
    }
    if (StatusCode != 101) {
      // A reply that refuses the upgrade fails the connect with the status.
      state = kWsClientClosed;
      FireConnectionStatus("Websocket connection broken.", StatusCode, StatusText.CStr());
      // The state is closed already, so OnDisconnectComplete raises no Disconnected for a
      // WebSocket that never opened.
      TlsClientSocket::SetConnected(false, 0);
      ByteString text;
      text.AppendFormat("WebSocket upgrade refused: %d %s", StatusCode, StatusText.CStr());
      if (text.Data()[text.Length() - 1] != '.') text.AppendChar('.');
      return SetError(kHttpProtocolError, text.CStr());
    }
    rc = CheckHandshakeReply();
    if (rc == kOutOfMemory) {
      state = kWsClientClosed;
      return SetError(kOutOfMemory, "Out of memory.");
    }
    if (rc == 0) {
      SetEol("", 0);
      // Frames from a server must not be masked, and RSV1, the mark of a compressed message, is
      // valid only when deflate was agreed.
      receiveFrame.maskRule = kWsMaskForbidden;
      receiveFrame.allowedRsv = deflateActive != 0 ? kWsRsv1 : 0;
      receiveFrame.foldsFragments = true;
      FireConnectionStatus("Websocket connection complete.", 0, "OK");
      // The Connected event runs while the state is still handshaking, so a ConnectTo from its
      // handler is refused as busy.
      OnWebSocketOpened(0, "OK");
      state = kWsClientOpen;
      OnSocketWritable();
    } else {
      // A reply that does not complete the handshake fails the connection:
      // no frame goes either way, and what the server sent behind it is
      // never read.
      FireError(kWsInvalidHandshake, "Invalid handshake packet.");
      FireConnectionStatus("Websocket connection broken.", 1002, "Protocol Error");
      closeCode = 1002;
      closeReason.Assign("Protocol Error");
      // Closing rather than closed, so that OnDisconnectComplete reports 1002 and not 1001. If it
      // has not run by the time SetConnected returns, the check below raises the event instead, so
      // it comes once either way.
      state = kWsClientClosing;
      TlsClientSocket::SetConnected(false, 0);
      if (state != kWsClientClosed) {
        state = kWsClientClosed;
        OnWebSocketClosed(closeCode, closeReason.CStr());
      }
      return SetError(kWsInvalidHandshake, "Invalid handshake packet.");
    }
    rc = SetAcceptData(true);
    if (rc != 0) {
      state = kWsClientClosed;
      return rc;
    }
    return 0;
  }

  if (state == kWsClientClosing || state == kWsClientClosed) return 0;
  const int32_t savedTimeout = Timeout;
  // The waits below need a time limit even in non-blocking mode, so disconnectTimeout stands in
  // for Timeout. Each way out from here must put savedTimeout back.
  const bool restore = NonBlocking() && disconnectTimeout > 0;
  if (restore) SetTimeout(disconnectTimeout > kMaxTimeoutUnits ? kMaxTimeoutUnits : disconnectTimeout, true);
  int result = 0;
  StartDeadline();
  // A close asked for during the handshake first lets the handshake end or the deadline pass.
  while (state == kWsClientHandshaking) {
    if (Wait(SelectWaitMillis, nullptr) == 0) break;
  }
  // No data may follow a close frame, so queued output goes first. savedTimeout is tested because
  // Timeout may hold the borrowed value. If sending fails, the state stays as it was and the close
  // can be tried again.
  if (!outputQueue.IsEmpty() && (Linger || savedTimeout != 0)) {
    const int rc = ProtocolClient::Send(outputQueue.Data(), outputQueue.Length(), false, 0);
    if (rc == 0) {
      outputQueue.Clear();
    } else {
      if (restore) Timeout = savedTimeout;
      return SetError(kWsWouldBlock, "Operation would block. (To force disconnection, set Linger false).");
    }
  }
  if (state == kWsClientOpen) {
    state = kWsClientClosing;
    // Set before the frame is sent, because OnDisconnectComplete reports these values if the
    // connection drops while closing.
    closeCode = disconnectStatusCode < 0 ? 1000 : disconnectStatusCode;
    if (disconnectStatusDescription.IsEmpty()) {
      closeReason.Assign(WebSocketFrame::CloseCodeText(closeCode));
    } else {
      closeReason.CopyFrom(disconnectStatusDescription);
    }
    // The code and description serve one close only; the next starts again from 1000.
    disconnectStatusCode = -1;
    disconnectStatusDescription.Clear();
    if (SendClose(closeCode, closeReason.CStr()) != 0) {
      state = kWsClientClosed;
      if (restore) Timeout = savedTimeout;
      return kWsCloseFailed;
    }
  }
  // Restarted so that the server's answer gets the full time, however long the flush took.
  StartDeadline();
  // The state changes inside Wait, when a received close frame or a disconnect is handled.
  while (state == kWsClientClosing && IsConnected()) {
    if (Wait(SelectWaitMillis, nullptr) == 0) {
      result = kInterrupted;
      // The server did not answer in time: the connection is closed anyway.
      state = kWsClientClosed;
      TlsClientSocket::SetConnected(false, 0);
      break;
    }
  }
  if (state == kWsClientClosing) {
    // The connection went before the server's close frame.
    state = kWsClientClosed;
    OnWebSocketClosed(closeCode, closeReason.CStr());
  }
  state = kWsClientClosed;
  if (restore) Timeout = savedTimeout;
  return result;
}

// Ends the WebSocket side when the socket goes. A drop outside a closing handshake is reported as
// 1001, one during it with the code and reason already set. The state becomes closed before the
// event, so a nested disconnect raises nothing more.
int WebSocketClient::OnDisconnectComplete(int code) {
  // Disconnected comes from the WebSocket close alone, never a second time
  // from the socket level.
  if (state != kWsClientClosed) {
    const int32_t was = state;
    state = kWsClientClosed;
    if (code != 0 && code != 118 && lastErrorText.IsEmpty()) SetSystemErrorText(code);
    if (was != kWsClientClosing) {
      OnWebSocketClosed(1001, "Going Away");
    } else {
      OnWebSocketClosed(closeCode, closeReason.CStr());
    }
    // Ends the HTTP exchange as well, so that a reply still awaited does not stay open without a
    // connection.
    EndResponse();
  } else if ((ResponseState != kAwaitStatus && !responseEnded) || awaitingResponse) {
    EndResponse();
  }
  disconnectCode = code;
  CloseLocalFile();
  return 0;
}

// Failures, and results that come while Timeout is negative, take the base's path.
int WebSocketClient::OnConnectComplete(int code) {
  // A standing TCP connection raises nothing: Connected follows the handshake.
  if (code == 0 && Timeout >= 0) {
    connectStatus = 0;
    connectStatusText.CopyFrom(lastErrorText);
    return 0;
  }
  return HttpClientEngine::OnConnectComplete(code);
}

// The shown callers set the state to closed first, so a Disconnected handler finds it closed.
int WebSocketClient::OnWebSocketClosed(int code, const char* reason) {
  FireConnectionStatus("Websocket disconnected.", code, reason);
  LogInfo("WebSocket Connection Closed: ", reason, "Info");
  return FireDisconnected(code, reason);
}

int WebSocketClient::OnWebSocketOpened(int code, const char* text) {
  LogInfo("", "WebSocket Connection Complete", "Info");
  return FireConnected(code, text);
}

// Without an override, message data and pings are accepted and dropped.
int WebSocketClient::RaiseDataIn(int, const char*, int, int, int) { return 0; }
int WebSocketClient::FirePing(const char*, int, int) { return 0; }

}  // namespace velquor
