// The request road of HttpClientEngine: PerformAction, the version check,
// PrepareRequest (per-request reset, direct / proxy / tunnel target, TLS,
// connect), the HTTP/1.x and HTTP/2 choice, the URL split and the target
// setters that keep a connection to the same peer.
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "foundation/core/result_codes.h"
#include "http/engine/http_client_engine.h"

namespace velquor {

namespace {

constexpr uint32_t kProviderHttp2Mark = 4;

bool IsVersion(const ShortString& version, const char* text) { return version.EqualsIgnoreCase(text) != 0; }

}  // namespace

int HttpClientEngine::Request(const char* url, int32_t action) {
  // Refused from an event of a running request before the URL changes; the
  // URL is the action's first step, so a handler of its log line meets a
  // busy object too.
  if (Busy != 0) return RefuseAsBusy();
  Busy = static_cast<uint8_t>(action);
  const int code = SetUrl(url, 0);
  Busy = 0;
  return code != 0 ? code : PerformAction(action);
}

void HttpClientEngine::LogActionStart() {
  LogVerbose("URL: ", URL.CStr(), "Info");
  // The library has no FIPS-only mode.
  LogDebug("UseFIPSCompliantAPI: False", "Info");
}

int HttpClientEngine::PerformAction(int32_t action) {
  if (action == kHttpInterrupt) {
    LogActionStart();
    return InterruptRequest();
  }
  // The busy check comes before anything changes, and the action is marked
  // busy before an event (the log lines) reaches the host.
  if (Busy != 0) return RefuseAsBusy();
  // A request that follows one a handler reset, interrupted or destroyed
  // the object under (a redirect, an authentication round) is not made.
  if (hostStopAsked) return SetError(kInterrupted, "Interrupted.");
  ClearResponseState();
  Busy = static_cast<uint8_t>(action);
  LogActionStart();
  if (KeepAlive != 0 && connected) Wait(0, nullptr);
  ResponseComplete = 0;
  const char* verb = nullptr;
  int result = 0;
  auto chosen = [&](const char* standard) { return HTTPMethod.Length() > 0 ? HTTPMethod.CStr() : standard; };
  switch (action) {
    case kHttpGet: result = RunRequest(verb = chosen("GET"), 0); break;
    case kHttpPost: result = RunBodyRequest(verb = chosen("POST"), 0); break;
    case kHttpHead: result = RunRequest(verb = chosen("HEAD"), 1); break;
    case kHttpResetRequest:
      TransferredData.Clear();
      TransferredHeaders.Clear();
      GetOn302Redirect = 0;
      result = ResetRequest();
      break;
    case kHttpPut: result = RunBodyRequest(verb = chosen("PUT"), 0); break;
    case kHttpDelete: result = RunRequest(verb = chosen("DELETE"), 1); break;
    case kHttpPatch: result = RunBodyRequest(verb = chosen("PATCH"), 0); break;
    default: break;
  }
  if (result == 0 && verb != nullptr && KeepAlive != 0 && strcasecmp(GetHeader("Connection"), "close") == 0) {
    LogInfo("", "Received header 'Connection: close', waiting for the connection to close.", "Info");
    TlsClientSocket::SetConnected(false, 0);
    for (int steps = 0; (connected || connecting) && steps < 1000; ++steps) {
      if (ProcessEvents() == 0) break;
    }
  }
  if (interrupted) {
    interrupted = false;
    result = kInterrupted;
  }
  Busy = 0;
  return result;
}

void HttpClientEngine::ClearResponseState() {
  StartDeadline();
  ResetDecoder();
  ClearLastError();
  StatusLine.Clear();
  StatusText.Clear();
  ResponseVersion.Clear();
  RedirectLocation.Clear();
  UploadLength = 0;
  ChunkedResponse = 0;
  ChunkRemaining = 0;
}

int HttpClientEngine::InterruptRequest() {
  if (Busy != 0) {
    // The request on the stack ends at its next wait step with 301; its
    // decoder, status and body stay as they are until it has returned.
    interruptRequest = true;
    interrupted = false;
  } else {
    ClearResponseState();
    ResponseComplete = 0;
  }
  if (InterruptImmediately != 0 && SendingRequest == 0) TlsClientSocket::SetConnected(false, 0);
  return 0;
}

// The flag of a request without body reaches no head: its head always gets
// the blank line.
int HttpClientEngine::RunRequest(const char* verb, int32_t) { return RunVersioned(verb, false, 0); }

int HttpClientEngine::RunBodyRequest(const char* verb, int32_t flag) { return RunVersioned(verb, true, flag); }

int HttpClientEngine::RunVersioned(const char* verb, bool hasBody, int32_t flag) {
  if (const int code = CheckHttpVersion(HTTPVersion.CStr()); code != 0) return code;
  if (const int code = CheckRequestFields(verb); code != 0) return code;
  if (const int code = NegotiatedVersion.Assign(HTTPVersion.CStr()); code != 0) return code;
  if (!connected) ClearAuxText();
  // The proxy detected for this URL (SetUrl forgot the last one).
  if (ProxyAutoDetect != 0 && ProxyServer.Length() == 0) ApplySystemProxy();
  if (IsVersion(HTTPVersion, "2.0")) return RunHttp2Request(verb, hasBody, flag);
  return hasBody ? SendHttp1BodyRequest(verb, flag) : SendHttp1Request(verb);
}

int HttpClientEngine::CheckHttpVersion(const char* text) {
  ShortString version;
  version.Assign(text != nullptr ? text : "");
  if (!IsVersion(version, "1.0") && !IsVersion(version, "1.1") && !IsVersion(version, "2.0")) {
    return SetError(kHttpBadVersion, "Invalid HTTP version. Please use a supported HTTP version (1.0, 1.1, 2.0).");
  }
  securityProvider &= ~kProviderHttp2Mark;
  if (IsVersion(version, "2.0")) securityProvider |= kProviderHttp2Mark;
  return 0;
}

int HttpClientEngine::PrepareRequest(const char* verb) {
  HeaderList::Clear();
  CurrentVerb.Assign(verb);
  ResponseState = kAwaitStatus;
  StatusCode = 0;
  ResponseComplete = 0;
  responseFailure = 0;
  responseEnded = false;
  TransferredHeaders.Clear();
  TransferredData.Clear();
  BytesTransferred = 0;
  DecodedBytes = 0;
  ContentLength = -1;
  interimBytes = 0;
  const bool bypass =
      FirewallTunnel::MatchesProxyException(ProxyExceptionsList.Data(), ProxyExceptionsList.Length(), URLServer.CStr(), URLPort, URLScheme.CStr()) != 0;
  if (!(IsVersion(HTTPVersion, "2.0") && NegotiatedVersion.EqualsIgnoreCase("2.0"))) {
    if (const int code = SetEol("\n", 1); code != 0) return code;
  }
  if (URLServer.Length() == 0) return SetError(kHttpNoServer, "No server specified in URL");
  int result = ChooseTarget(verb, bypass);
  if (result == 0 && !IsConnected() && !connected) {
    if (Timeout >= 0) {
      SendingRequest = 1;
      // A new connection starts a new HTTP/2 state, before its first bytes
      // arrive.
      if (KeepAlive != 0) Http2.Reset();
      result = ProtocolClient::Connect();
      SendingRequest = 0;
    } else {
      return TlsClientSocket::SetConnected(true, 0);
    }
  } else if (result == 0) {
    reply.Clear();
    return 0;
  }
  if (interruptRequest || interrupted) TlsClientSocket::SetConnected(false, 0);
  SendingRequest = 0;
  return result;
}

int HttpClientEngine::ChooseTarget(const char* verb, bool bypass) {
  const bool proxied = ProxyServer.Length() > 0 && !bypass;
  const bool secure = SchemeIs(URLScheme, SecureScheme);
  uint8_t proxySsl = ProxySSL;
  if (proxySsl == kProxySslAutomatic && proxied && secure) proxySsl = kProxySslTunnel;
  if (!proxied || proxySsl == kProxySslTunnel) {
    if (!secure && !SchemeIs(URLScheme, PlainScheme)) {
      SetLastErrorText("Specified URLScheme (", URLScheme.CStr(), ") is invalid.", "");
      return kHttpBadScheme;
    }
    // Through a tunnel the target is set once the tunnel is: the proxy
    // resolves its name, which may be unknown here.
    if (!proxied) {
      if (int code = SetRemoteHost(URLServer.CStr()); code != 0) return code;
      if (int code = SetRemotePort(URLPort); code != 0) return code;
    }
  } else if (!(ProxyAuthScheme == kAuthNtlm && ProxyAuthRetries > 0)) {
    tunnel.FirewallType = 0;
    tunnel.FirewallPort = 0;
    if (int code = SetRemoteHost(ProxyServer.CStr()); code != 0) return code;
    if (int code = SetRemotePort(ProxyPort); code != 0) return code;
  }
  LogVerbose("HTTP Method: ", verb, "Info");
  LogVerbose("HTTP Version: ", HTTPVersion.CStr(), "Info");
  ByteString log;
  log.AppendFormat("Sending Request: %s (HTTP %s) to %s", verb, HTTPVersion.CStr(), URL.CStr());
  if (int code = SetTlsActive(secure); code != 0) {
    ByteString previous;
    previous.Assign(lastErrorText.CStr());
    if (previous.Length() > 0) {
      SetLastErrorText("Cannot enable SSL: ", previous.CStr(), "", "");
    } else {
      SetLastErrorText("Cannot enable SSL.");
    }
    return code;
  }
  if (proxied) {
    log.AppendFormat(" via proxy server '%s:%d'", ProxyServer.CStr(), ProxyPort);
    if (ProxyUser.Length() > 0) {
      log.AppendFormat(" with credentials '%s\\%s' (%s)", ProxyUser.CStr(), ProxyPassword.Length() > 0 ? "******" : "",
                       AuthSchemeName(ProxyAuthScheme));
    }
    LogInfo("", log.CStr(), "Info");
    log.Clear();
    if (proxySsl == kProxySslTunnel) {
      SetTlsActive(secure);
      int type = 0;
      switch (ProxyAuthScheme) {
        case kAuthBasic:
        case kAuthNone: type = 1; break;
        case kAuthNtlm: type = 4; break;
        case kAuthNegotiate: type = 5; break;
        case kAuthDigest:
          type = 6;
          SetFirewallTunnelDigestAuthUri(URLPath.CStr());
          break;
        default: return SetError(kHttpBadScheme, "Unknown proxy authentication scheme.");
      }
      tunnel.FirewallPort = 0;
      tunnel.SetFirewallType(type);
      if (int code = tunnel.SetFirewallHost(ProxyServer.CStr()); code != 0) return code;
      tunnel.FirewallPort = ProxyPort;
      tunnel.SetFirewallUser(ProxyUser.CStr());
      tunnel.SetFirewallPassword(ProxyPassword.CStr());
      if (int code = SetRemoteHost(URLServer.CStr()); code != 0) return code;
      if (int code = SetRemotePort(URLPort); code != 0) return code;
    } else if (proxySsl == kProxySslNever) {
      SetTlsActive(false);
    } else if (proxySsl == kProxySslAlways) {
      SetTlsActive(true);
    }
  }
  if (tunnel.FirewallType != 0 && !bypass) {
    log.AppendFormat(" via proxy server '%s:%d' with credentials '%s\\%s' (%s)", tunnel.Read().FirewallHost.CStr(),
                     tunnel.FirewallPort, tunnel.Read().FirewallUser.CStr(),
                     tunnel.Read().FirewallPassword.Length() > 0 ? "******" : "", AuthSchemeName(ProxyAuthScheme));
  }
  if (log.Length() > 0) LogInfo("", log.CStr(), "Info");
  return 0;
}

int HttpClientEngine::SendHttp1Request(const char* verb) {
  if (UsePlatformHTTPClient != 0 && !IsVersion(HTTPVersion, "2.0")) return SendPlatformRequest(verb, false);
  if (int code = SendRequestHead(verb, false, 1); code != 0 || ConnectPending()) return code;
  if (int code = SetAcceptData(true); code != 0) return code;
  if (AlwaysFireStartTransfer != 0) {
    OnStartTransfer(0);
    OnEndTransfer(0);
  }
  return FinishRequest(WaitForResponse());
}

int HttpClientEngine::ChoosesHttp2() {
  const char* alpn = GetNegotiatedAlpn();
  if (alpn != nullptr && *alpn != 0) {
    LogVerbose("Received ALPN: ", alpn, "Info");
    for (const char* item = alpn; *item != 0;) {
      const char* end = std::strchr(item, ',');
      const size_t n = end != nullptr ? static_cast<size_t>(end - item) : std::strlen(item);
      if (n == 2 && strncasecmp(item, "h2", 2) == 0) return 1;
      item += n;
      if (*item == ',') ++item;
    }
    return 0;
  }
  return Http2PriorKnowledge != 0 && startMode == kSslStartNone ? 1 : 0;
}

int HttpClientEngine::RunHttp2Request(const char* verb, bool hasBody, int32_t flag) {
  // A connection the peer sent GOAWAY on carries no new stream: the next
  // request connects again.
  if (Http2.GoAway != 0 && connected) TlsClientSocket::SetConnected(false, 0);
  // The offer follows AllowHTTPFallback as it is now: with fallback a
  // server of HTTP/1.1 alone picks it, rather than ending the handshake. A
  // list the host set stays.
  if (alpnProtocols.Equals(ByteString("h2")) || alpnProtocols.Equals(ByteString("h2,http/1.1"))) {
    if (int code = SetAlpnProtocols(Http2AlpnOffer()); code != 0) return code;
  }
  if (int code = PrepareRequest(verb); code != 0 || ConnectPending()) return code;
  if (LogLevel >= 3) LogDebug(("Remote Host IP: " + std::string(GetRemoteAddress())).c_str(), "Info");
  const int choice = ChoosesHttp2();
  if (choice == 1) return RunHttp2Exchange(verb, hasBody);
  if (AllowHTTPFallback == 0) {
    return SetError(kHttpNoHttp2, "Server does not support HTTP/2 and AllowHTTPFallback is False.");
  }
  if (!SchemeIs(URLScheme, SecureScheme)) return SetError(kHttpNoHttp2, "Plaintext URLs are not supported over HTTP/2.");
  FireSSLStatus("Server does not support ALPN protocol h2. Falling back to HTTP/1.1");
  if (int code = NegotiatedVersion.Assign("1.1"); code != 0) return code;
  return hasBody ? SendHttp1BodyRequest(verb, flag) : SendHttp1Request(verb);
}

// ---- Target setters -------------------------------------------------------------

int HttpClientEngine::SetRemoteHost(const char* host) {
  if (connected) {
    const char* current = tunnel.FirewallType != 0 ? RemoteHost.CStr() : GetRemoteAddress();
    if (host != nullptr && (URLServer.EqualsIgnoreCase(host) || std::strcmp(current, host) == 0) &&
        RemoteHost.EqualsIgnoreCase(host)) {
      return 0;
    }
    TlsClientSocket::SetConnected(false, 0);
  }
  return TcpClientSocket::SetRemoteHost(host);
}

int HttpClientEngine::SetRemotePort(int32_t port) {
  if (connected) {
    if (port == RemotePort) return 0;
    TlsClientSocket::SetConnected(false, 0);
  }
  return TcpClientSocket::SetRemotePort(port);
}

// ---- URL split --------------------------------------------------------------------

namespace {

// Bytes written as they are in an encoded path.
bool PathByteStays(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '@' || c == '&' ||
         c == '*' || c == '-' || c == '.' || c == '/' || c == '_';
}

int AppendEncoded(ByteString& out, const char* text, size_t length, bool query) {
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool stays = query ? (c != '/' && (PathByteStays(c) || c == '=')) : PathByteStays(c);
    const int code = stays ? out.AppendChar(static_cast<char>(c)) : out.AppendFormat("%%%02X", c);
    if (code != 0) return code;
  }
  return 0;
}

}  // namespace

int HttpClientEngine::EncodePath(ByteString& path) {
  const char* text = path.CStr();
  const char* mark = std::strchr(text, '?');
  const size_t head = mark != nullptr ? static_cast<size_t>(mark - text) : std::strlen(text);
  ByteString out;
  if (int code = AppendEncoded(out, text, head, false); code != 0) return code;
  if (mark != nullptr && mark[1] != 0) {
    if (int code = out.AppendChar('?'); code != 0) return code;
    const int code = EncodeQueryString != 0 ? AppendEncoded(out, mark + 1, std::strlen(mark + 1), true)
                                            : out.AppendText(mark + 1);
    if (code != 0) return code;
  }
  return path.Assign(out.CStr());
}

int HttpClientEngine::SplitUrl(const char* url, ByteString& scheme, ByteString& server, ByteString& path,
                               int32_t& port, ByteString& user, ByteString& password, int32_t relative) {
  const char* text = url != nullptr ? url : "";
  int code = 0;
  const char* authority = nullptr;
  if (*text != '/') {
    if (const char* colon = std::strchr(text, ':'); colon != nullptr) {
      if ((code = scheme.Assign(text, static_cast<int>(colon - text))) != 0) return code;
      if (scheme.EqualsIgnoreCase(PlainScheme)) {
        port = DefaultPort = 80;
      } else if (scheme.EqualsIgnoreCase(SecureScheme)) {
        port = DefaultPort = 443;
      }
      path.Clear();
      text = colon + 1;
    }
  }
  if (text[0] == '/') {
    if (text[1] == '/' || relative == 0) {
      authority = text + (text[1] == '/' ? 2 : 1);
    } else if ((code = path.Assign(text)) != 0) {
      return code;
    }
  } else if (relative == 0) {
    authority = text;
  } else {
    if (text[0] == '.' && text[1] == '/') text += 2;
    const char* base = path.CStr();
    const char* last = std::strrchr(base, '/');
    ByteString joined;
    code = last != nullptr ? joined.Assign(base, static_cast<int>(last - base + 1)) : joined.Assign("/");
    if (code == 0) code = joined.AppendText(text);
    if (code == 0) code = path.Assign(joined.CStr());
    if (code != 0) return code;
  }
  if (authority != nullptr) {
    const size_t length = std::strcspn(authority, "/?");
    ByteString host;
    if ((code = host.Assign(authority, static_cast<int>(length))) != 0) return code;
    const char* rest = authority + length;
    code = *rest == '/' ? path.Assign(rest) : (*rest == '?' ? path.Assign("/") : path.Assign("/"));
    if (code == 0 && *rest == '?') code = path.AppendText(rest);
    if (code != 0) return code;
    // User information ends at the last at sign of the authority.
    const char* h = host.CStr();
    if (const char* at = std::strrchr(h, '@'); at != nullptr) {
      const char* colon = static_cast<const char*>(std::memchr(h, ':', static_cast<size_t>(at - h)));
      code = user.Assign(h, static_cast<int>((colon != nullptr ? colon : at) - h));
      if (code == 0 && colon != nullptr) code = password.Assign(colon + 1, static_cast<int>(at - colon - 1));
      if (code != 0) return code;
      h = at + 1;
    }
    const char* portText = nullptr;
    ByteString name;
    if (*h == '[') {
      // An IPv6 literal; without its "]" the rest is taken as the address.
      const char* close = std::strchr(h, ']');
      code = close != nullptr ? name.Assign(h + 1, static_cast<int>(close - h - 1)) : name.Assign(h + 1);
      if (close != nullptr && close[1] == ':') portText = close + 2;
      urlServerIsIPv6Literal = true;
    } else {
      const char* colon = std::strchr(h, ':');
      code = colon != nullptr ? name.Assign(h, static_cast<int>(colon - h)) : name.Assign(h);
      if (colon != nullptr) portText = colon + 1;
    }
    if (code != 0) return code;
    if (portText != nullptr) port = static_cast<int32_t>(std::strtol(portText, nullptr, 10));
    if ((code = server.Assign(name.CStr())) != 0) return code;
  }
  if ((relative != 0 ? EncodeRedirectLocation : EncodeURL) != 0 && (code = EncodePath(path)) != 0) return code;
  if (path.Length() > 1 && path.CStr()[path.Length() - 1] == '?') path.Resize(path.Length() - 1, nullptr);
  if (path.Length() == 0) return path.Assign("/");
  return 0;
}

}  // namespace velquor
