// The TCP, TLS and HTTPS roads of the DNS engine.
#include "directory/dns/dns_stream_transport.h"

#include <array>
#include <cstring>

#include "directory/dns/dns_resolver_engine.h"
#include "foundation/core/result_codes.h"
#include "platform/sockets/socket_calls.h"

namespace velquor {

namespace {

// Carries DNS queries over a kept stream connection or as HTTPS requests, and passes what comes
// back to the engine's OnResponse. Reset binds the engine and fixes which of the two clients is
// used; timeouts, waiting, interrupts and settings then follow that choice. A stream query returns
// once its bytes are out and its answer comes later through the socket's FireDataIn, whereas an
// HTTPS body is handed over before Send returns. The engine may send the next query from inside
// OnDataIn, so sending and receiving share the buffer and a send counter.
constexpr int kAlreadyActive = 104;
constexpr int kPrefixLength = 2;
constexpr char kDnsMessageType[] = "application/dns-message";

// Unreserved characters of RFC 3986 stay, every other byte is percent-encoded.
// Built at compile time: one table for every object and thread.
constexpr std::array<unsigned char, 96> kUnreservedTable = [] {
  std::array<unsigned char, 96> table{};
  // The index is c - 0x20, so 'A' (0x41) sits at 33; 0x20 to 0x7F gives the 96 entries, and bytes
  // outside that range have none.
  for (int c = 0x20; c < 0x80; ++c) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~';
    table[c - 0x20] = keep ? 1 : 0;
  }
  return table;
}();
const unsigned char* UnreservedTable() { return kUnreservedTable.data(); }

}  // namespace

// ---- The clients ---------------------------------------------------------------------

DnsStreamSocket::~DnsStreamSocket() { Transport = nullptr; }

// Transport is set by DnsStreamTransport::Reset and cleared by the destructor; data arriving
// outside that span is dropped with 0. The last flag is ignored because messages are cut by their
// length prefix, not by line ends.
int DnsStreamSocket::FireDataIn(char* data, int length, bool) {
  return Transport != nullptr ? Transport->OnDataIn(data, length) : 0;
}

// accept is passed on by reference, so the engine's decision gets back to the handshake. Without a
// transport it keeps the value it came with.
int DnsStreamSocket::FireSSLServerAuthentication(const char* certificate, int length, const char* subject,
                                                 const char* issuer, const char* status, int& accept) {
  if (Transport == nullptr) return 0;
  return Transport->ForwardSslServerAuthentication(GetRemoteHost(), RemotePort, certificate, length, subject, issuer,
                                                   status, accept);
}

int DnsStreamSocket::FireSSLStatus(const char* text) {
  return Transport != nullptr ? Transport->ForwardSslStatus(GetRemoteHost(), RemotePort, text) : 0;
}

DnsHttpsClient::~DnsHttpsClient() { Transport = nullptr; }

int DnsHttpsClient::FireSSLServerAuthentication(const char* certificate, int length, const char* subject,
                                                const char* issuer, const char* status, int& accept) {
  if (Transport == nullptr) return 0;
  return Transport->ForwardSslServerAuthentication(GetRemoteHost(), RemotePort, certificate, length, subject, issuer,
                                                   status, accept);
}

int DnsHttpsClient::FireSSLStatus(const char* text) {
  return Transport != nullptr ? Transport->ForwardSslStatus(GetRemoteHost(), RemotePort, text) : 0;
}

// ---- The transport ---------------------------------------------------------------------

int DnsStreamTransport::Reset(DnsResolverEngine* engine) {
  engine_ = engine;
  buffer_.Clear();
  // Holds until the next Reset: a later change of the engine's Protocol does not move this
  // transport to the other client.
  https_ = engine != nullptr && engine->Protocol == kDnsHttps;
  int ok = Socket.Reset();
  Socket.Transport = this;
  // A failure is only noted, so both clients are still reset and linked to this transport.
  if (!Https.Reset()) ok = 0;
  Https.Transport = this;
  const bool tls = engine != nullptr && engine->Protocol == kDnsTls;
  Socket.SetSslStartMode(tls ? kSslStartImplicit : kSslStartNone);
  return ok;
}

int DnsStreamTransport::SetActive(bool on) {
  if (on && active_) return kAlreadyActive;
  // Nothing is connected or closed here; the connection is opened by Send.
  active_ = on;
  buffer_.Clear();
  ApplyTimeout(false);
  return 0;
}

void DnsStreamTransport::ApplyTimeout(bool blocking) {
  if (engine_ == nullptr) return;
  int32_t timeout = engine_->GetTimeout();
  bool millis = engine_->TimeoutInMilliseconds;
  if (!millis && timeout > kMaxTimeoutUnits) timeout = kMaxTimeoutUnits;
  // A connect and an HTTPS request run to their end even for an
  // asynchronous query, which returns once the query is out.
  if (timeout == 0 && blocking) {
    timeout = kDnsDefaultTimeout;
    // The default is in seconds, so the unit has to change with it: with millis left on, 60 s
    // would become 60 ms.
    millis = false;
  }
  SocketComponentBase& client = https_ ? static_cast<SocketComponentBase&>(Https) : Socket;
  client.TimeoutInMilliseconds = millis;
  client.SetTimeout(timeout, true);
  // The engine's AbsoluteTimeout holds for the connection too.
  client.AbsoluteTimeout = engine_->AbsoluteTimeout;
}

// The HTTPS client drops its connection after each answer, so there the active flag stands in for
// a connection.
bool DnsStreamTransport::IsConnected() { return https_ ? active_ : Socket.IsConnected(); }

int DnsStreamTransport::Disconnect() {
  if (Socket.IsConnected()) Socket.SetConnected(false);
  return 0;
}

int DnsStreamTransport::TakeError(int code, const ComponentBase& from) {
  SetLastErrorText(from.lastErrorText.CStr());
  return code;
}

// domain is used by the JSON form alone; the other forms send the message bytes.
int DnsStreamTransport::Send(const char* message, int length, const char* domain) {
  ClearLastError();
  return https_ ? SendHttps(message, length, domain) : SendStream(message, length);
}

int DnsStreamTransport::SendStream(const char* message, int length) {
  const char* host = engine_->GetRemoteHost();
  const int port = engine_->GetRemotePort();
  // A connection the server closed since its last answer is not used again.
  if (Socket.IsConnected() && platform::PeerHasClosed(Socket.socketHandle)) Socket.SetConnected(false);
  // Host and port must both match: a connection kept to port 853 is closed and reopened when the
  // engine now names port 53.
  const bool reuse = Socket.IsConnected() && std::strcmp(Socket.GetRemoteHost(), host) == 0 && Socket.RemotePort == port;
  if (!reuse) {
    if (Socket.IsConnected()) Socket.SetConnected(false);
    ApplyTimeout(true);
    int rc = Socket.SetRemoteHost(host);
    if (rc == 0) rc = Socket.SetRemotePort(port);
    if (rc == 0) rc = Socket.SetConnected(true);
    if (rc != 0) return TakeError(rc, Socket);
  }
  // The connect may have run with the 60 s default; from here the engine's own value is in force
  // again, 0 included.
  ApplyTimeout(false);
  // Bytes left from an earlier answer would be read as the length prefix of the next one. The new
  // count in sends_ tells an OnDataIn further up the stack that its offset no longer fits the
  // buffer.
  buffer_.Clear();
  ++sends_;
  // High byte first: a message of 300 bytes gets 0x01 0x2C. Two bytes hold at most 65535.
  const unsigned char prefix[kPrefixLength] = {static_cast<unsigned char>(length >> 8),
                                               static_cast<unsigned char>(length)};
  if (framed_.Assign(prefix, kPrefixLength) != kOk || framed_.AppendBytes(message, length) != kOk) {
    return SetOutOfMemoryText(kOutOfMemory);
  }
  const int rc = Socket.SendBytes(framed_.Data(), framed_.Length());
  return rc != 0 ? TakeError(rc, Socket) : 0;
}

int DnsStreamTransport::SendHttps(const char* message, int length, const char* domain) {
  ByteString url;
  int action = kHttpGet;
  // The client lives across queries, so the body of an earlier POST has to be removed before a
  // GET.
  Https.PostData.Clear();
  switch (engine_->DoHMethod) {
    case kDohPost:
      url.CopyFrom(engine_->DoHUrl);
      Https.PostData.Assign(message, length);
      Https.SetContentType(kDnsMessageType);
      Https.SetAccept(kDnsMessageType);
      action = kHttpPost;
      break;
    case kDohGet:
      url.Format("%s?dns=", engine_->DoHUrl.CStr());
      // RFC 8484 wants base64url without padding, which the loop below cuts off: 29 bytes padded
      // to 40 characters end in one "=", and 39 remain.
      url.AppendBase64(message, length, 0, 0, 1);
      while (url.EndsWith("=")) url.Resize(url.Length() - 1);
      Https.SetContentType("");
      Https.SetAccept(kDnsMessageType);
      break;
    case kDohJson:
      url.Format("%s?name=", engine_->DoHUrl.CStr());
      // Encoding keeps the name inside its parameter: a "&" in it becomes %26 instead of starting
      // a new one.
      url.AppendPercentEncoded(domain, UnreservedTable());
      url.AppendFormat("&ct=application/dns-json&do=false%s&type=%d", engine_->DoHCheckingDisabled ? "&cd=1" : "",
                       engine_->QueryType);
      Https.SetContentType("");
      Https.SetAccept("application/dns-json");
      break;
    default:
      return 0;  // nothing is sent
  }
  ApplyTimeout(true);
  int rc = Https.SetUrl(url.CStr(), 0);
  if (rc == 0) rc = Https.PerformAction(action);
  if (rc != 0) {
    // The text is copied before the client is closed, so nothing the closing does to the client's
    // error reaches the caller.
    TakeError(rc, Https);
    Https.SetConnected(false, 0);
    return rc;
  }
  rc = OnDataIn(Https.TransferredData.Data(), Https.TransferredData.Length());
  return rc;
}

int DnsStreamTransport::OnDataIn(const char* data, int length) {
  if (engine_ == nullptr) return 0;
  if (https_) {
    buffer_.Clear();
    // data points into the client's TransferredData, so the engine reads it before the connection
    // is closed.
    const int rc = engine_->OnResponse(data, length);
    Https.SetConnected(false, 0);
    return rc;
  }
  if (data != nullptr && length > 0 && buffer_.AppendBytes(data, length) != kOk) {
    return SetOutOfMemoryText(kOutOfMemory);
  }
  // Every whole message goes to the engine; the consumed front is dropped
  // once, not after each message (a read may hold thousands of them).
  const uint32_t sends = sends_;
  int offset = 0;
  int rc = 0;
  // With 100 bytes held and a first prefix of 40, one message takes 42 bytes. If the next prefix
  // says 80, only 56 of the 58 left are content, so the loop stops and those 58 bytes wait for the
  // next read.
  while (rc == 0 && buffer_.Length() - offset >= kPrefixLength) {
    const uint8_t* front = buffer_.Bytes() + offset;
    const int announced = (front[0] << 8) | front[1];
    if (announced > buffer_.Length() - offset - kPrefixLength) break;
    // Moved on before the engine is called, so a message that ends the loop with an error code is
    // dropped too and not delivered again.
    offset += kPrefixLength + announced;
    rc = engine_->OnResponse(reinterpret_cast<const char*>(front) + kPrefixLength, announced);
    // A query sent from the answer's event started the buffer afresh.
    if (sends_ != sends) return rc;
  }
  buffer_.DropFront(offset);
  return rc;
}

int DnsStreamTransport::WaitStep(int millis) {
  SocketComponentBase& client = https_ ? static_cast<SocketComponentBase&>(Https) : Socket;
  // Wait reports a stop with 0, and the reason is in the client's text; it is copied because
  // callers look at the transport's error.
  if (client.Wait(millis, &client) != 0) return 1;
  SetLastErrorText(client.lastErrorText.CStr());
  return 0;
}

void DnsStreamTransport::StartDeadline() {
  if (https_) {
    Https.StartDeadline();
  } else {
    Socket.interruptRequest = false;
    Socket.interrupted = false;
    Socket.StartDeadline();
  }
}

int DnsStreamTransport::Interrupt() { return https_ ? Https.Interrupt() : Socket.Interrupt(); }

int DnsStreamTransport::Config(ConfigSetting* setting, const char*& result) {
  return https_ ? Https.Config(setting, result) : Socket.Config(setting, result);
}

int DnsStreamTransport::ForwardSslServerAuthentication(const char* host, int port, const char* certificate,
                                                       int length, const char* subject, const char* issuer,
                                                       const char* status, int& accept) {
  if (engine_ == nullptr) return 0;
  return engine_->FireSslServerAuthentication(host, port, certificate, length, subject, issuer, status, accept);
}

int DnsStreamTransport::ForwardSslStatus(const char* host, int port, const char* text) {
  return engine_ != nullptr ? engine_->FireSslStatus(host, port, text) : 0;
}

}  // namespace velquor
