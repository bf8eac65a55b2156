// The platform HTTP stack: message, read stream and run loop.
#include "http/platform/platform_http_stack.h"

#include <strings.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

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
    {"kCFStreamSocketSecurityLevelNegotiatedSSL", 0x3C00},  // the default: the highest both sides speak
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

// ---- Kept connections ---------------------------------------------------------------

namespace {

// The calling thread's kept connections, each under the place it leads to
// (scheme, host, port, proxy, TLS versions and trusted certificate); the
// oldest goes when a fifth is kept.
class KeptConnections {
 public:
  KeptConnections() = default;
  KeptConnections(const KeptConnections&) = delete;
  KeptConnections& operator=(const KeptConnections&) = delete;
  ~KeptConnections() {
    for (Entry& e : entries_) Drop(e);
  }

  // The kept connection to place, still open, or null.
  PlatformStreamSocket* Take(const ByteString& place) {
    for (Entry& e : entries_) {
      if (e.socket == nullptr || e.place.Equals(place) == 0) continue;
      PlatformStreamSocket* socket = e.socket;
      e.socket = nullptr;
      // A close (or stray bytes) that arrived while it waited ends it.
      socket->Wait(0, nullptr);
      if (socket->IsConnected() && !socket->strayBytes) return socket;
      Delete(socket);
    }
    return nullptr;
  }

  void Keep(const ByteString& place, PlatformStreamSocket* socket) {
    Entry* slot = &entries_[0];
    for (Entry& e : entries_) {
      if (e.socket == nullptr) {
        slot = &e;
        break;
      }
      if (e.age < slot->age) slot = &e;
    }
    Drop(*slot);
    if (slot->place.CopyFrom(place) != 0) {
      Delete(socket);
      return;
    }
    slot->socket = socket;
    slot->age = ++clock_;
  }

  static void Delete(PlatformStreamSocket* socket) {
    socket->owner = nullptr;
    socket->TlsClientSocket::SetConnected(false, 0);
    delete socket;
  }

 private:
  struct Entry {
    ByteString place;
    PlatformStreamSocket* socket = nullptr;
    uint64_t age = 0;
  };
  static void Drop(Entry& e) {
    if (e.socket != nullptr) Delete(e.socket);
    e.socket = nullptr;
  }
  Entry entries_[4];
  uint64_t clock_ = 0;
};

KeptConnections& ThreadConnections() {
  thread_local KeptConnections connections;
  return connections;
}

// The value of a Content-Length field: -1 when it is not a plain number.
int64_t ContentLengthOf(const char* text) {
  if (text == nullptr || *text < '0' || *text > '9') return -1;
  int64_t n = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    if (n > (INT64_MAX - 9) / 10) return -1;
    n = n * 10 + (*text - '0');
  }
  while (*text == ' ' || *text == '\t') ++text;
  return *text == 0 ? n : -1;
}

// true when the last coding of a Transfer-Encoding list is chunked.
bool EndsWithChunked(const char* text) {
  const char* comma = std::strrchr(text, ',');
  const char* last = comma != nullptr ? comma + 1 : text;
  while (*last == ' ' || *last == '\t') ++last;
  size_t n = std::strlen(last);
  while (n > 0 && (last[n - 1] == ' ' || last[n - 1] == '\t')) --n;
  return n == 7 && strncasecmp(last, "chunked", 7) == 0;
}

// true when a Connection field lists the token close.
bool SaysClose(const char* text) {
  if (text == nullptr) return false;
  for (const char* p = text; *p != 0;) {
    while (*p == ' ' || *p == '\t' || *p == ',') ++p;
    const size_t n = std::strcspn(p, ", \t");
    if (n == 5 && strncasecmp(p, "close", 5) == 0) return true;
    p += n;
  }
  return false;
}

}  // namespace

// ---- Stream -------------------------------------------------------------------------

int PlatformStreamSocket::FireDataIn(char* data, int length, bool) {
  if (owner == nullptr) {
    strayBytes = strayBytes || length > 0;
    return 0;
  }
  return owner->OnBytes(data, length);
}

int PlatformStreamSocket::FireDisconnected(int, const char*) { return owner != nullptr ? owner->OnClosed() : 0; }

PlatformHttpReadStream::PlatformHttpReadStream(const PlatformHttpMessage& request) : request_(request) {}

PlatformHttpReadStream::~PlatformHttpReadStream() { Release(); }

void PlatformHttpReadStream::Release() {
  if (socket_ == nullptr) return;
  // A reply read to its end leaves a connection that the next request (a
  // retry or a redirect among them) may take.
  if (keep_ && bodyEnded_ && endReported_ && !closed_ && !Available() && socket_->IsConnected()) {
    socket_->owner = nullptr;
    ThreadConnections().Keep(place_, socket_);
  } else {
    KeptConnections::Delete(socket_);
  }
  socket_ = nullptr;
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
  ByteString path;
  ByteString host;
  if (!SplitAbsoluteUrl(request_.url.CStr(), secure_, host, port_, path) || host_.Assign(host.CStr()) != 0) {
    ErrorText.Assign("The URL cannot be opened.");
    return false;
  }
  const bool proxied = !secure_ && proxyHost_.Length() > 0;
  // The request as it goes on the wire: the message's fields in order, and
  // "Connection: close" when the message has no Connection field and the
  // connection is not to be kept.
  int code = wire_.AppendFormat("%s %s HTTP/1.1\r\n", request_.method.CStr(), proxied ? request_.url.CStr() : path.CStr());
  for (int i = 0; code == 0 && i + 1 < request_.fields.Count(); i += 2) {
    code = wire_.AppendFormat("%s: %s\r\n", request_.fields.GetItem(i), request_.fields.GetItem(i + 1));
  }
  const char* connection = request_.Field("Connection");
  if (code == 0 && connection == nullptr && !persistent_) code = wire_.AppendText("Connection: close\r\n");
  if (code == 0) code = wire_.AppendText("\r\n");
  if (code == 0) code = wire_.AppendBytes(request_.body.Data(), request_.body.Length());
  persistent_ = persistent_ && !SaysClose(connection);
  if (code == 0) {
    // The proxy's user, not its password: no second copy of the secret.
    code = place_.AppendFormat("%s|%s|%d|%s|%d|%u|%s|", secure_ ? "https" : "http", host_.CStr(), port_,
                               proxyHost_.CStr(), proxyPort_, protocols_, proxyUser_.CStr());
  }
  if (code == 0) code = place_.AppendBytes(trusted_.Data(), trusted_.Length());
  if (code != 0) {
    ErrorText.Assign("Out of memory.");
    return false;
  }
  timeoutSeconds_ = timeoutSeconds > 0 ? timeoutSeconds : 60;
  if (persistent_) {
    socket_ = ThreadConnections().Take(place_);
    if (socket_ != nullptr) {
      socket_->owner = this;
      socket_->SetTimeout(timeoutSeconds_, false);
      if (socket_->SendBytes(wire_.Data(), wire_.Length()) == 0) {
        reused_ = true;
        opened_ = true;
        return true;
      }
      KeptConnections::Delete(socket_);
      socket_ = nullptr;
    }
  }
  if (Connect() != 0) return false;
  opened_ = true;
  return true;
}

int PlatformHttpReadStream::Connect() {
  if (socket_ != nullptr) KeptConnections::Delete(socket_);
  socket_ = new (std::nothrow) PlatformStreamSocket();
  if (socket_ == nullptr) {
    ErrorText.Assign("Out of memory.");
    return kOutOfMemory;
  }
  PlatformStreamSocket& socket = *socket_;
  socket.Reset();
  socket.owner = this;
  socket.SetTimeout(timeoutSeconds_, false);
  socket.SSLEnabledProtocols = protocols_;
  if (secure_) {
    socket.SetSslStartMode(kSslStartImplicit);
    if (trusted_.Length() > 0) socket.SetSslAcceptServerCertEncoded(trusted_.Data(), trusted_.Length());
  } else {
    socket.SetSslStartMode(kSslStartNone);
  }
  // https through a proxy: the socket's tunnel runs the CONNECT exchange
  // before TLS starts.
  int code = 0;
  FirewallTunnel& tunnel = socket.tunnel;
  tunnel.ClearFirewall();
  if (secure_ && proxyHost_.Length() > 0) {
    tunnel.SetFirewallType(1);
    tunnel.FirewallPort = proxyPort_;
    code = tunnel.SetFirewallHost(proxyHost_.CStr());
    if (code == 0) code = tunnel.SetFirewallUser(proxyUser_.CStr());
    if (code == 0) code = tunnel.SetFirewallPassword(proxyPassword_.CStr());
  }
  const bool proxied = !secure_ && proxyHost_.Length() > 0;
  if (code == 0) code = socket.ConnectTo(proxied ? proxyHost_.CStr() : host_.CStr(), proxied ? proxyPort_ : port_);
  if (code == 0) code = socket.SendBytes(wire_.Data(), wire_.Length());
  if (code != 0) {
    ErrorText.CopyFrom(socket.lastErrorText);
    socket.TlsClientSocket::SetConnected(false, 0);
  }
  return code;
}

int PlatformHttpReadStream::OnBytes(const char* data, int length) {
  if (bodyEnded_) {
    // Bytes behind the end of the reply: the connection is not kept.
    keep_ = false;
    return 0;
  }
  if (headReady_) {
    const int taken = TrackBody(data, length);
    if (taken < length) keep_ = false;
    length = taken;
  }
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
    received_.Clear();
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
    if (status >= 100 && status <= 199 && status != 101) {
      received_.CopyFrom(rest);
      continue;
    }
    headReady_ = true;
    StartBody(status);
    const int taken = TrackBody(rest.Data(), rest.Length());
    if (taken < rest.Length()) keep_ = false;
    return received_.AppendBytes(rest.Data(), taken);
  }
}

void PlatformHttpReadStream::StartBody(int status) {
  const char* te = response_.Field("Transfer-Encoding");
  const bool noBody = strcasecmp(request_.method.CStr(), "HEAD") == 0 || status == 204 || status == 304;
  if (status == 101) {
    bodyEnd_ = BodyEnd::kClose;
  } else if (noBody) {
    bodyEnd_ = BodyEnd::kNone;
  } else if (te != nullptr) {
    bodyEnd_ = EndsWithChunked(te) ? BodyEnd::kChunked : BodyEnd::kClose;
  } else if ((left_ = ContentLengthOf(response_.Field("Content-Length"))) >= 0) {
    bodyEnd_ = BodyEnd::kLength;
  } else {
    bodyEnd_ = BodyEnd::kClose;
  }
  keep_ = persistent_ && bodyEnd_ != BodyEnd::kClose && std::strncmp(response_.statusLine.CStr(), "HTTP/1.1 ", 9) == 0 &&
          !SaysClose(response_.Field("Connection"));
  bodyEnded_ = bodyEnd_ == BodyEnd::kNone || (bodyEnd_ == BodyEnd::kLength && left_ == 0);
}

int PlatformHttpReadStream::TrackBody(const char* data, int length) {
  int at = 0;
  while (at < length && !bodyEnded_) {
    switch (bodyEnd_) {
      case BodyEnd::kClose: return length;
      case BodyEnd::kNone: bodyEnded_ = true; break;
      case BodyEnd::kLength: {
        const int n = left_ < length - at ? static_cast<int>(left_) : length - at;
        at += n;
        left_ -= n;
        bodyEnded_ = left_ == 0;
        break;
      }
      case BodyEnd::kChunked: {
        if (chunkStep_ == ChunkStep::kData) {
          const int n = left_ < length - at ? static_cast<int>(left_) : length - at;
          at += n;
          left_ -= n;
          if (left_ == 0) chunkStep_ = ChunkStep::kDataEnd;
          break;
        }
        const char c = data[at++];
        if (c != '\n') {
          // Size and trailer lines are short; a longer one is not framing
          // this stack follows: the body then runs to the close.
          if (chunkStep_ != ChunkStep::kDataEnd && line_.AppendChar(c) != 0) bodyEnd_ = BodyEnd::kClose;
          if (line_.Length() > 1024) bodyEnd_ = BodyEnd::kClose;
          if (bodyEnd_ == BodyEnd::kClose) keep_ = false;
          break;
        }
        if (chunkStep_ == ChunkStep::kDataEnd) {
          chunkStep_ = ChunkStep::kSize;
          break;
        }
        if (line_.Length() > 0 && line_.Data()[line_.Length() - 1] == '\r') line_.Resize(line_.Length() - 1);
        if (chunkStep_ == ChunkStep::kTrailer) {
          bodyEnded_ = line_.Length() == 0;
        } else {
          char* end = nullptr;
          const long long size = std::strtoll(line_.CStr(), &end, 16);
          if (end == line_.CStr() || size < 0) {
            bodyEnd_ = BodyEnd::kClose;
            keep_ = false;
          } else if (size == 0) {
            chunkStep_ = ChunkStep::kTrailer;
          } else {
            left_ = size;
            chunkStep_ = ChunkStep::kData;
          }
        }
        line_.Clear();
        break;
      }
    }
  }
  return bodyEnd_ == BodyEnd::kClose ? length : at;
}

int PlatformHttpReadStream::Read(char* buffer, int size) {
  if (!headReady_ || !Available() || size <= 0) return 0;
  const int left = received_.Length() - readAt_;
  const int n = left < size ? left : size;
  std::memcpy(buffer, received_.Data() + readAt_, static_cast<size_t>(n));
  readAt_ += n;
  if (readAt_ == received_.Length()) {
    received_.Clear();
    readAt_ = 0;
  }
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
    if (headReady_ && Available()) {
      Raise(kStreamHasBytesAvailable);
      continue;
    }
    if (closed_ && reused_ && !headReady_ && received_.Length() == 0) {
      // The kept connection was closed by the server before it answered:
      // the request goes once more, on a new connection.
      reused_ = false;
      closed_ = false;
      if (Connect() != 0) failed_ = true;
      continue;
    }
    if ((closed_ || bodyEnded_) && !endReported_) {
      endReported_ = true;
      if (!headReady_ && received_.Length() > 0) {
        // A reply cut inside its head.
        failed_ = true;
        continue;
      }
      Raise(headReady_ ? kStreamEndEncountered : kStreamErrorOccurred);
      Release();  // kept for the next request, or closed: the reply is complete
      continue;
    }
    if (socket_ == nullptr) break;  // ended, its connection kept or closed
    if (Clock::now() >= end) return 2;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (socket_->Wait(static_cast<int>(left < 50 ? (left < 1 ? 1 : left) : 50), nullptr) == 0 &&
        !socket_->IsConnected()) {
      closed_ = true;
    }
    if (!socket_->IsConnected()) closed_ = true;
  }
  return 1;
}

}  // namespace velquor
