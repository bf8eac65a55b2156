// The server side of the WebSocket opening handshake: the request line and
// headers are read (at most MaxHandshakeSize bytes), checked, shown to the
// host (WebSocketOpenRequest), and answered; RFC 6455 with
// Sec-WebSocket-Accept, draft-76 with the MD5 of its keys.
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "crypto/hash/md/md5.h"
#include "crypto/hash/sha/sha1.h"
#include "foundation/text/charset_string.h"
#include "http/engine/http_field_values.h"
#include "http/wsserver/ws_server_engine.h"

namespace velquor {

namespace {

constexpr char kWebSocketGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// The 4-byte number of a draft-76 key header: its digits divided by its
// spaces, big-endian. Nothing for a value without spaces.
void AppendDraftKeyNumber(ByteString& key, const char* value) {
  uint64_t number = 0;
  int spaces = 0;
  for (const char* p = value; *p != 0; ++p) {
    if (*p >= '0' && *p <= '9') number = number * 10 + static_cast<uint64_t>(*p - '0');
    if (*p == ' ') ++spaces;
  }
  if (spaces == 0) return;
  const uint32_t part = static_cast<uint32_t>(number / static_cast<uint64_t>(spaces));
  const char bytes[4] = {static_cast<char>(part >> 24), static_cast<char>(part >> 16), static_cast<char>(part >> 8),
                         static_cast<char>(part)};
  key.AppendBytes(bytes, 4);
}

// The parameters of one permessage-deflate offer, and whether the server
// can take it: a server window below 15 bits cannot be met (the deflater
// uses 15), any client window can (the inflater's 15 covers it).
struct DeflateOffer {
  bool acceptable = false;
  bool serverNoContextTakeover = false;
  bool clientNoContextTakeover = false;
};

DeflateOffer ReadOffer(const char* begin, const char* end) {
  DeflateOffer offer;
  // The first token names the extension.
  const char* p = begin;
  auto skipBlanks = [&]() {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
  };
  skipBlanks();
  const char* nameEnd = p;
  while (nameEnd < end && *nameEnd != ';' && *nameEnd != ' ' && *nameEnd != '\t') ++nameEnd;
  if (static_cast<size_t>(nameEnd - p) != std::strlen("permessage-deflate") ||
      std::strncmp(p, "permessage-deflate", static_cast<size_t>(nameEnd - p)) != 0) {
    return offer;
  }
  offer.acceptable = true;
  p = nameEnd;
  while (p < end) {
    while (p < end && *p != ';') ++p;
    if (p >= end) break;
    ++p;
    skipBlanks();
    const char* name = p;
    while (p < end && *p != '=' && *p != ';' && *p != ' ' && *p != '\t') ++p;
    const std::string_view n(name, static_cast<size_t>(p - name));
    skipBlanks();
    std::string_view v;
    if (p < end && *p == '=') {
      ++p;
      skipBlanks();
      if (p < end && *p == '"') ++p;
      const char* value = p;
      while (p < end && *p != ';' && *p != '"' && *p != ' ' && *p != '\t') ++p;
      v = std::string_view(value, static_cast<size_t>(p - value));
    }
    if (n == "server_no_context_takeover") {
      offer.serverNoContextTakeover = true;
    } else if (n == "client_no_context_takeover") {
      offer.clientNoContextTakeover = true;
    } else if (n == "server_max_window_bits") {
      if (v != "15") offer.acceptable = false;
    } else if (n == "client_max_window_bits") {
      // Any value from 8 to 15, or none: the client's window is its own.
    } else if (!n.empty()) {
      offer.acceptable = false;
    }
  }
  return offer;
}

// RFC 6455 section 4.2.1: the opening handshake is an HTTP/1.1 request (the
// upgrade is HTTP/1.1's; no later HTTP/1 minor version exists).
bool IsHttp11(const ByteString& version) { return std::strcmp(version.CStr(), "HTTP/1.1") == 0; }

// A character of a token (RFC 9110 section 5.6.2), which a field name is.
bool IsTokenChar(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

// A header line is a token, a colon right behind it, and the value (RFC 9112
// section 5): white space before the colon, a line folded onto the one
// before it (it starts with white space) and a line without a colon are
// refused with 400, as RFC 9112 sections 5.1 and 5.2 have a server do.
bool IsFieldLine(const char* line, int length) {
  const char* colon = static_cast<const char*>(std::memchr(line, ':', static_cast<size_t>(length)));
  if (colon == nullptr || colon == line) return false;
  for (const char* p = line; p < colon; ++p) {
    if (!IsTokenChar(static_cast<unsigned char>(*p))) return false;
  }
  return true;
}

}  // namespace

const char* WebSocketServerEngine::StatusText(int code) {
  struct Row {
    int code;
    const char* text;
  };
  static const Row kRows[] = {{100, "Continue"},
                              {101, "Switching Protocols"},
                              {200, "OK"},
                              {201, "Created"},
                              {202, "Accepted"},
                              {203, "Non-Authoritative Information"},
                              {204, "No Content"},
                              {205, "Reset Content"},
                              {206, "Partial Content"},
                              {300, "Multiple Choices"},
                              {301, "Moved Permanently"},
                              {302, "Found"},
                              {303, "See Other"},
                              {304, "Not Modified"},
                              {305, "Use Proxy"},
                              {307, "Temporary Redirect"},
                              {400, "Bad Request"},
                              {401, "Unauthorized"},
                              {402, "Payment Required"},
                              {403, "Forbidden"},
                              {404, "Not Found"},
                              {405, "Method Not Allowed"},
                              {406, "Not Acceptable"},
                              {407, "Proxy Authentication Required"},
                              {408, "Request Time-out"},
                              {409, "Conflict"},
                              {410, "Gone"},
                              {411, "Length Required"},
                              {412, "Precondition Failed"},
                              {413, "Request Entity Too Large"},
                              {414, "Request-URI Too Large"},
                              {415, "Unsupported Media Type"},
                              {416, "Requested range not satisfiable"},
                              {417, "Expectation Failed"},
                              {500, "Internal Server Error"},
                              {501, "Not Implemented"},
                              {502, "Bad Gateway"},
                              {503, "Service Unavailable"},
                              {504, "Gateway Time-out"},
                              {505, "HTTP Version not supported"}};
  for (const Row& row : kRows) {
    if (row.code == code) return row.text;
  }
  return "";
}

int WebSocketServerEngine::AcceptValue(const char* key, ByteString& out) {
  Sha1ByteHash sha;
  sha.Update(reinterpret_cast<const uint8_t*>(key), static_cast<unsigned>(std::strlen(key)));
  sha.Update(reinterpret_cast<const uint8_t*>(kWebSocketGuid), static_cast<unsigned>(std::strlen(kWebSocketGuid)));
  const uint8_t* digest = sha.Final();
  out.Clear();
  return out.AppendBase64(digest, 20, 0, 0, 0);
}

// Splits the head at LF itself, so that bytes behind the empty line (a first
// frame, draft-76 key bytes) stay in the receive buffer.
int WebSocketServerEngine::HandshakeInput(WebSocketServerConnectionState& s) {
  const int id = s.ConnectionId;
  ByteString& in = s.receiveBuffer;
  while (s.state == kWsPhaseHandshake && FindConnection(id) == &s) {
    if (s.handshakeStep == 2) {
      const int want = 16 - s.key.Length();
      const int n = in.Length() < want ? in.Length() : want;
      s.key.AppendBytes(in.Data(), n);
      in.DropFront(n);
      if (s.key.Length() < 16) return 0;
      s.handshakeStep = 3;
      return FinishHandshake(s);
    }
    if (s.handshakeStep >= 3) return 0;
    const void* lf = std::memchr(in.Data(), '\n', static_cast<size_t>(in.Length()));
    if (lf == nullptr) {
      if (s.headBytes + in.Length() <= MaxHandshakeSize || MaxHandshakeSize <= 0) return 0;
      // A head that never ends is refused rather than held.
      s.headTooLarge = true;
      in.Clear();
      s.handshakeStep = 3;
      return FinishHandshake(s);
    }
    const int lineLength = static_cast<int>(static_cast<const char*>(lf) - in.Data());
    s.headBytes += lineLength + 1;
    ByteString line;
    line.Assign(in.Data(), lineLength);
    in.DropFront(lineLength + 1);
    if (!line.IsEmpty() && line.Data()[line.Length() - 1] == '\r') line.Resize(line.Length() - 1);
    if (MaxHandshakeSize > 0 && s.headBytes > MaxHandshakeSize) {
      s.headTooLarge = true;
      in.Clear();
      s.handshakeStep = 3;
      return FinishHandshake(s);
    }
    const int rc = ProcessHandshakeLine(s, line.CStr(), line.Length());
    if (rc != 0) return rc;
  }
  // Frames that came with the head.
  if (FindConnection(id) == &s && s.state == kWsPhaseOpen && !in.IsEmpty()) return ProcessFrames(s);
  return 0;
}

int WebSocketServerEngine::ProcessHandshakeLine(WebSocketServerConnectionState& s, const char* line, int length) {
  if (s.state != kWsPhaseHandshake) return 0;
  const int id = s.ConnectionId;
  // A bare CR or a NUL in a line (RFC 9112 section 2.2, RFC 9110 section
  // 5.5): the request is refused with 400 and the line kept nowhere, so
  // that no event and no property shows it.
  if (HoldsLineBreak(line, length)) {
    s.headRefused = true;
    if (s.handshakeStep == 0) s.handshakeStep = 1;
    return 0;
  }
  if (s.handshakeStep == 0) {
    const char* first = static_cast<const char*>(std::memchr(line, ' ', static_cast<size_t>(length)));
    const int methodEnd = first != nullptr ? static_cast<int>(first - line) : length;
    s.method.Assign(line, methodEnd);
    s.uri.Clear();
    s.httpVersion.Clear();
    if (first != nullptr) {
      const char* rest = first + 1;
      const int restLength = length - methodEnd - 1;
      const char* second = static_cast<const char*>(std::memchr(rest, ' ', static_cast<size_t>(restLength)));
      const int uriEnd = second != nullptr ? static_cast<int>(second - rest) : restLength;
      s.uri.Assign(rest, uriEnd);
      if (second != nullptr) s.httpVersion.Assign(second + 1, restLength - uriEnd - 1);
    }
    s.handshakeStep = 1;
    if (s.method.EqualsIgnoreCase("GET")) return 0;
    // Nothing behind a refused request line is read.
    s.receiveBuffer.Clear();
    s.handshakeStep = 3;
    int32_t status = 405;
    const int rc = SendHandshakeResponse(s, status);
    DisconnectConnection(id);
    return rc;
  }
  if (length > 0) {
    s.requestHeaders.AppendBytes(line, length);
    s.requestHeaders.AppendText("\r\n");
    if (!IsFieldLine(line, length)) {
      s.headRefused = true;
      return 0;
    }
    CharsetString header;
    header.Assign(line, length);
    const char* value = header.SplitHeaderLine();
    if (value == nullptr) return 0;
    while (*value == ' ' || *value == '\t') ++value;
    if (header.EqualsIgnoreCase("host")) {
      // RFC 9112 section 3.2: one Host line, no more, and its value a host
      // with an optional port; any other is refused and not kept.
      if (s.hostSeen) s.headRefused = true;
      s.hostSeen = true;
      int hostLength = static_cast<int>(std::strlen(value));
      while (hostLength > 0 && (value[hostLength - 1] == ' ' || value[hostLength - 1] == '\t')) --hostLength;
      if (IsHostAndPort(value, hostLength)) {
        s.host.Assign(value, hostLength);
      } else {
        s.headRefused = true;
        s.host.Clear();
      }
    } else if (header.EqualsIgnoreCase("upgrade")) {
      s.upgrade.Assign(value);
      s.upgrade.ToLowerAscii();
    } else if (header.EqualsIgnoreCase("connection")) {
      s.connection.Assign(value);
      s.connection.ToLowerAscii();
    } else if (header.EqualsIgnoreCase("sec-websocket-key")) {
      // RFC 6455 section 11.3.1: the key appears once.
      if (s.protocolVersion == 13 && !s.key.IsEmpty()) s.headRefused = true;
      s.key.Assign(value);
      s.protocolVersion = 13;
    } else if (header.EqualsIgnoreCase("transfer-encoding")) {
      s.headRefused = true;
    } else if (header.EqualsIgnoreCase("content-length")) {
      // A handshake carries no body: only lengths of 0, all alike, pass.
      ByteString length;
      length.Assign(value);
      length.TrimWhitespace();
      const bool zero = length.Length() > 0 && std::strspn(length.CStr(), "0") == static_cast<size_t>(length.Length());
      if (!zero || (!s.contentLength.IsEmpty() && !s.contentLength.Equals(length))) s.headRefused = true;
      s.contentLength.CopyFrom(length);
    } else if (header.EqualsIgnoreCase("sec-websocket-key1") || header.EqualsIgnoreCase("sec-websocket-key2")) {
      s.protocolVersion = 0;
      AppendDraftKeyNumber(s.key, value);
    } else if (header.EqualsIgnoreCase("sec-websocket-version")) {
      s.version.Assign(value);
    } else if (header.EqualsIgnoreCase("origin")) {
      s.origin.Assign(value);
    } else if (header.EqualsIgnoreCase("sec-websocket-protocol")) {
      s.subProtocols.Assign(value);
    } else if (header.EqualsIgnoreCase("sec-websocket-extensions")) {
      s.extensions.Assign(value);
    }
    return 0;
  }
  // The empty line ends the head.
  if (s.protocolVersion < 4) {
    s.handshakeStep = 2;
    return 0;
  }
  s.handshakeStep = 3;
  return FinishHandshake(s);
}

int WebSocketServerEngine::FinishHandshake(WebSocketServerConnectionState& s) {
  const int id = s.ConnectionId;
  int32_t status = 101;
  const int rc = SendHandshakeResponse(s, status);
  if (FindConnection(id) != &s) return rc;
  if (rc != 0 || status != 101) {
    DisconnectConnection(id);
    return rc;
  }
  s.state = kWsPhaseOpen;
  s.frame.version = s.protocolVersion;
  s.frame.allowedRsv = s.deflate ? kWsRsv1 : 0;
  OnWebSocketOpened(id);
  if (FindConnection(id) != &s || s.state != kWsPhaseOpen) return 0;
  FireReadyToSend(id);
  return 0;
}

void WebSocketServerEngine::NegotiateDeflate(WebSocketServerConnectionState& s, ByteString& headers) {
  s.deflate = false;
  s.clientNoContextTakeover = false;
  s.serverNoContextTakeover = false;
  if (!EnablePermessageDeflate || !s.extensions.Contains("permessage-deflate")) return;
  // The offers in the client's order; the first one the server can meet.
  const char* p = s.extensions.CStr();
  const char* end = p + s.extensions.Length();
  while (p < end) {
    const char* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(end - p)));
    const char* offerEnd = comma != nullptr ? comma : end;
    const DeflateOffer offer = ReadOffer(p, offerEnd);
    p = offerEnd + 1;
    if (!offer.acceptable) continue;
    s.deflate = true;
    s.serverNoContextTakeover = offer.serverNoContextTakeover;
    s.clientNoContextTakeover = offer.clientNoContextTakeover;
    headers.AppendText("Sec-WebSocket-Extensions: permessage-deflate");
    if (s.serverNoContextTakeover) headers.AppendText("; server_no_context_takeover");
    if (s.clientNoContextTakeover) headers.AppendText("; client_no_context_takeover");
    headers.AppendText("\r\n");
    return;
  }
}

int WebSocketServerEngine::SendHandshakeResponse(WebSocketServerConnectionState& s, int32_t& status) {
  if (s.state != kWsPhaseHandshake) return 0;
  const int id = s.ConnectionId;
  ByteString headers;
  const bool rfc = s.protocolVersion >= 4;
  if (status == 101 && (s.headTooLarge || s.headRefused || s.host.IsEmpty() || !IsHttp11(s.httpVersion))) {
    status = 400;
  }
  if (status == 101 && rfc && std::atoi(s.version.CStr()) != 13) {
    status = 400;
    headers.AppendText("Sec-WebSocket-Version: 13\r\n");
  }
  if (status == 101 && (!s.upgrade.Contains("websocket") || !s.connection.Contains("upgrade"))) status = 400;
  if (status == 101 && !rfc && s.key.Length() < 16) status = 400;
  if (status == 101 && rfc) {
    ByteString decoded;
    decoded.CopyFrom(s.key);
    if (decoded.DecodeBase64(0, 1, 0) != 0 || decoded.Length() != 16) status = 400;
  }
  if (status != 101) {
    // What came behind a refused head is never read as frames.
    s.receiveBuffer.Clear();
    FireError(id, kWsErrBadHandshake, "Invalid handshake packet.");
    if (FindConnection(id) != &s) return 0;
  } else {
    ByteString offered, protocols, hostHeaders;
    offered.CopyFrom(s.subProtocols);
    protocols.CopyFrom(s.subProtocols);
    FireWebSocketOpenRequest(id, s.uri.CStr(), s.host.CStr(), s.origin.CStr(), protocols, s.extensions.CStr(),
                             s.requestHeaders.CStr(), status, hostHeaders);
    if (FindConnection(id) != &s) return 0;
    // Left as offered, the list is answered with its first name: a client
    // refuses an answer that names more than one.
    if (protocols.Equals(offered)) {
      const char* comma = std::strchr(protocols.CStr(), ',');
      if (comma != nullptr) protocols.Resize(static_cast<int>(comma - protocols.CStr()));
      protocols.TrimWhitespace();
    }
    s.subProtocols.CopyFrom(protocols);
    if (!hostHeaders.IsEmpty()) {
      headers.AppendString(hostHeaders);
      if (!hostHeaders.EndsWith("\r\n")) headers.AppendText("\r\n");
    }
    if (status == 101) {
      headers.AppendText("Upgrade: websocket\r\nConnection: Upgrade\r\n");
      if (!s.subProtocols.IsEmpty()) headers.AppendFormat("Sec-WebSocket-Protocol: %s\r\n", s.subProtocols.CStr());
      if (!rfc) {
        const bool plain = SSLStartMode == kServerTlsExplicit || SSLStartMode == kServerTlsNone;
        headers.AppendFormat("Sec-WebSocket-Origin: %s\r\nSec-WebSocket-Location: %s%s%s\r\n", s.origin.CStr(),
                             plain ? "ws://" : "wss://", s.host.CStr(), s.uri.CStr());
      }
      NegotiateDeflate(s, headers);
      if (rfc) {
        ByteString accept;
        AcceptValue(s.key.CStr(), accept);
        headers.AppendFormat("Sec-WebSocket-Accept: %s\r\n", accept.CStr());
      }
    }
  }
  ByteString response;
  // An HTTP/1.0 request is answered in HTTP/1.0, any other in HTTP/1.1 (the
  // server speaks no other version).
  const bool http10 = std::strcmp(s.httpVersion.CStr(), "HTTP/1.0") == 0;
  response.AppendFormat("%s %d %s\r\n", http10 ? "HTTP/1.0" : "HTTP/1.1", status, StatusText(status));
  response.AppendString(headers);
  response.AppendText("\r\n");
  if (status == 101 && !rfc) {
    Md5Digest md5;
    md5.Update(s.key.Bytes(), 16);
    response.AppendBytes(md5.Final(), 16);
  }
  if (response.Length() == 0) return kOutOfMemory;
  return SendToConnection(id, response.Data(), response.Length(), false, true);
}

}  // namespace velquor
