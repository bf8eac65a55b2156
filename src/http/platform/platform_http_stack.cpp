// The platform HTTP stack: message, read stream and run loop.
#include "http/platform/platform_http_stack.h"

#include <strings.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace velquor {

namespace {

struct SslLevel {
  const char* name;
  uint32_t protocols;
};

// The level names and the TLS versions each allows (SSLEnabledProtocols bits).
constexpr SslLevel kSslLevels[] = {
    {"kCFStreamSocketSecurityLevelSSLv2", 0x0C},
    {"kCFStreamSocketSecurityLevelSSLv3", 0x30},
    {"kCFStreamSocketSecurityLevelTLSv1_0", 0xC0},
    {"kCFStreamSocketSecurityLevelTLSv1_0SSLv3", 0xF0},
    {"kCFStreamSocketSecurityLevelTLSv1_1", 0x300},
    {"kCFStreamSocketSecurityLevelTLSv1_2", 0xC00},
    {"kCFStreamSocketSecurityLevelTLSv1_2TLSv1_0", 0xFC0},
};

// scheme "://" host [":" port] [path]: the parts of an absolute URL.
bool SplitAbsoluteUrl(const char* url, bool& secure, ByteString& host, int32_t& port, ByteString& path) {
  const char* mark = std::strstr(url, "://");
  if (mark == nullptr) return false;
  secure = mark - url == 5 && strncasecmp(url, "https", 5) == 0;
  if (!secure && !(mark - url == 4 && strncasecmp(url, "http", 4) == 0)) return false;
  const char* authority = mark + 3;
  const size_t length = std::strcspn(authority, "/?#");
  const char* rest = authority + length;
  ByteString hostPort;
  hostPort.Assign(authority, static_cast<int>(length));
  const char* h = hostPort.CStr();
  if (const char* at = std::strrchr(h, '@'); at != nullptr) h = at + 1;
  port = secure ? 443 : 80;
  const char* portText = nullptr;
  if (*h == '[') {
    const char* close = std::strchr(h, ']');
    if (close == nullptr) return false;
    host.Assign(h + 1, static_cast<int>(close - h - 1));
    if (close[1] == ':') portText = close + 2;
  } else {
    const char* colon = std::strchr(h, ':');
    host.Assign(h, colon != nullptr ? static_cast<int>(colon - h) : static_cast<int>(std::strlen(h)));
    if (colon != nullptr) portText = colon + 1;
  }
  if (portText != nullptr && *portText != 0) port = static_cast<int32_t>(std::strtol(portText, nullptr, 10));
  path.Assign(*rest == '/' ? rest : "/");
  if (*rest == '?') path.AppendText(rest);
  const int fragment = path.IndexOf("#");
  if (fragment >= 0) path.Resize(fragment);
  return host.Length() > 0;
}

}  // namespace

// ---- Message ------------------------------------------------------------------------

const char* PlatformHttpMessage::Field(const char* name) const {
  for (int i = 0; i + 1 < fields.Count(); i += 2) {
    if (strcasecmp(fields.GetItem(i), name) == 0) return fields.GetItem(i + 1);
  }
  return nullptr;
}

int PlatformHttpMessage::SetField(const char* name, const char* value) {
  for (int i = 0; i + 1 < fields.Count(); i += 2) {
    if (strcasecmp(fields.GetItem(i), name) == 0) return fields.SetItemText(i + 1, value);
  }
  int code = fields.AppendText(name);
  if (code == 0) code = fields.AppendText(value);
  return code;
}

// ---- Stream -------------------------------------------------------------------------

int PlatformStreamSocket::FireDataIn(char* data, int length, bool) {
  return owner != nullptr ? owner->OnBytes(data, length) : 0;
}

int PlatformStreamSocket::FireDisconnected(int, const char*) { return owner != nullptr ? owner->OnClosed() : 0; }

PlatformHttpReadStream::PlatformHttpReadStream(const PlatformHttpMessage& request) : request_(request) {
  socket_.Reset();
  socket_.owner = this;
}

PlatformHttpReadStream::~PlatformHttpReadStream() {
  socket_.owner = nullptr;
  socket_.TlsClientSocket::SetConnected(false, 0);
}

bool PlatformHttpReadStream::SetClient(int mask, PlatformStreamCallback callback, void* context) {
  if (callback == nullptr) return false;
  mask_ = mask;
  callback_ = callback;
  context_ = context;
  return true;
}

bool PlatformHttpReadStream::SetSslLevel(const char* level) {
  for (const SslLevel& entry : kSslLevels) {
    if (std::strcmp(entry.name, level) == 0) {
      protocols_ = entry.protocols;
      return true;
    }
  }
  return false;
}

int PlatformHttpReadStream::SetTrustedCertificate(const char* bytes, int length) {
  return trusted_.Assign(bytes, length);
}

int PlatformHttpReadStream::SetProxy(const char* host, int32_t port, const char* user, const char* password) {
  proxyPort_ = port;
  int code = proxyHost_.Assign(host);
  if (code == 0) code = proxyUser_.Assign(user);
  if (code == 0) code = proxyPassword_.Assign(password);
  return code;
}

bool PlatformHttpReadStream::Open(int32_t timeoutSeconds) {
  bool secure = false;
  ByteString host, path;
  int32_t port = 0;
  if (!SplitAbsoluteUrl(request_.url.CStr(), secure, host, port, path)) {
    ErrorText.Assign("The URL cannot be opened.");
    return false;
  }
  const bool proxied = !secure && proxyHost_.Length() > 0;
  // The request as it goes on the wire: the message's fields in order, and
  // "Connection: close" when the message has no Connection field.
  ByteString wire;
  int code = wire.AppendFormat("%s %s HTTP/1.1\r\n", request_.method.CStr(), proxied ? request_.url.CStr() : path.CStr());
  for (int i = 0; code == 0 && i + 1 < request_.fields.Count(); i += 2) {
    code = wire.AppendFormat("%s: %s\r\n", request_.fields.GetItem(i), request_.fields.GetItem(i + 1));
  }
  if (code == 0 && request_.Field("Connection") == nullptr) code = wire.AppendText("Connection: close\r\n");
  if (code == 0) code = wire.AppendText("\r\n");
  if (code == 0) code = wire.AppendBytes(request_.body.Data(), request_.body.Length());
  if (code != 0) {
    ErrorText.Assign("Out of memory.");
    return false;
  }
  socket_.SetTimeout(timeoutSeconds > 0 ? timeoutSeconds : 60, false);
  socket_.SSLEnabledProtocols = protocols_;
  if (secure) {
    socket_.SetSslStartMode(kSslStartImplicit);
    if (trusted_.Length() > 0) socket_.SetSslAcceptServerCertEncoded(trusted_.Data(), trusted_.Length());
  } else {
    socket_.SetSslStartMode(kSslStartNone);
  }
  // https through a proxy: the socket's tunnel runs the CONNECT exchange
  // before TLS starts.
  FirewallTunnel& tunnel = socket_.tunnel;
  tunnel.ClearFirewall();
  if (secure && proxyHost_.Length() > 0) {
    tunnel.SetFirewallType(1);
    tunnel.FirewallPort = proxyPort_;
    code = tunnel.SetFirewallHost(proxyHost_.CStr());
    if (code == 0) code = tunnel.SetFirewallUser(proxyUser_.CStr());
    if (code == 0) code = tunnel.SetFirewallPassword(proxyPassword_.CStr());
  }
  if (code == 0) code = socket_.ConnectTo(proxied ? proxyHost_.CStr() : host.CStr(), proxied ? proxyPort_ : port);
  if (code == 0) code = socket_.SendBytes(wire.Data(), wire.Length());
  if (code != 0) {
    ErrorText.CopyFrom(socket_.lastErrorText);
    socket_.TlsClientSocket::SetConnected(false, 0);
    return false;
  }
  opened_ = true;
  return true;
}

int PlatformHttpReadStream::OnBytes(const char* data, int length) {
  if (received_.AppendBytes(data, length) != 0) {
    failed_ = true;
    ErrorText.Assign("Out of memory.");
    return 0;
  }
  return headReady_ ? 0 : ParseHead();
}

int PlatformHttpReadStream::OnClosed() {
  closed_ = true;
  return 0;
}

int PlatformHttpReadStream::ParseHead() {
  // Interim 1xx replies are the stack's own business: they are skipped.
  for (;;) {
    const int end = received_.IndexOf("\r\n\r\n");
    if (end < 0) return 0;
    ByteString head;
    head.Assign(received_.Data(), end);
    ByteString rest;
    rest.Assign(received_.Data() + end + 4, received_.Length() - end - 4);
    received_.CopyFrom(rest);
    response_.fields.Clear();
    const char* p = head.CStr();
    const char* lineEnd = std::strstr(p, "\r\n");
    response_.statusLine.Assign(p, lineEnd != nullptr ? static_cast<int>(lineEnd - p) : static_cast<int>(std::strlen(p)));
    const char* blank = std::strchr(response_.statusLine.CStr(), ' ');
    const int status = blank != nullptr ? std::atoi(blank + 1) : 0;
    while (lineEnd != nullptr) {
      p = lineEnd + 2;
      lineEnd = std::strstr(p, "\r\n");
      ByteString line;
      line.Assign(p, lineEnd != nullptr ? static_cast<int>(lineEnd - p) : static_cast<int>(std::strlen(p)));
      const char* colon = std::strchr(line.CStr(), ':');
      if (colon == nullptr) continue;
      ByteString name;
      name.Assign(line.CStr(), static_cast<int>(colon - line.CStr()));
      const char* value = colon + 1;
      while (*value == ' ' || *value == '\t') ++value;
      response_.fields.AppendText(name.CStr());
      response_.fields.AppendText(value);
    }
    if (status >= 100 && status <= 199 && status != 101) continue;
    headReady_ = true;
    return 0;
  }
}

int PlatformHttpReadStream::Read(char* buffer, int size) {
  if (!headReady_ || received_.Length() == 0 || size <= 0) return 0;
  const int n = received_.Length() < size ? received_.Length() : size;
  std::memcpy(buffer, received_.Data(), static_cast<size_t>(n));
  ByteString rest;
  rest.Assign(received_.Data() + n, received_.Length() - n);
  received_.CopyFrom(rest);
  return n;
}

void PlatformHttpReadStream::Raise(int event) {
  if (callback_ != nullptr && (mask_ & event) != 0) callback_(this, event, context_);
}

int PlatformHttpReadStream::RunInMode(double seconds) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  stopped_ = false;
  while (!stopped_) {
    if (opened_ && !openReported_) {
      openReported_ = true;
      Raise(kStreamOpenCompleted);
      continue;
    }
    if (failed_) {
      Raise(kStreamErrorOccurred);
      if (!stopped_) return 2;
      break;
    }
    if (headReady_ && received_.Length() > 0) {
      Raise(kStreamHasBytesAvailable);
      continue;
    }
    if (closed_ && !endReported_) {
      endReported_ = true;
      if (!headReady_ && received_.Length() > 0) {
        // A reply cut inside its head.
        failed_ = true;
        continue;
      }
      Raise(headReady_ ? kStreamEndEncountered : kStreamErrorOccurred);
      continue;
    }
    if (Clock::now() >= end) return 2;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (socket_.Wait(static_cast<int>(left < 50 ? (left < 1 ? 1 : left) : 50), nullptr) == 0 && !socket_.IsConnected()) {
      closed_ = true;
    }
    if (!socket_.IsConnected()) closed_ = true;
  }
  return 1;
}

}  // namespace velquor
