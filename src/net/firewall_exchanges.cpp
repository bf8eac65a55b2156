// The exchanges of the stream tunnels: HTTP CONNECT (with Basic
// credentials), SOCKS 4, SOCKS 4A and SOCKS 5 (with user name and
// password). Each reply is collected in the reply buffer until it is whole;
// the bytes behind it belong to the application.
#include <cstring>

#include "net/firewall_tunnel.h"
#include "net/tcp_client_socket.h"
#include "platform/sockets/name_resolution.h"

namespace velquor {
namespace {

constexpr uint8_t kSocks5NoAuthentication = 0;
constexpr uint8_t kSocks5UserPassword = 2;
constexpr uint8_t kSocks5NoAcceptable = 255;

const char* Socks4Failure(uint8_t code) {
  switch (code) {
    case 91: return "firewall request rejected or failed";
    case 92: return "firewall request rejected because identd is not available";
    case 93: return "firewall request rejected because identd reports different user";
    default: return nullptr;
  }
}

const char* Socks5Failure(uint8_t code) {
  static const char* const kTexts[] = {
      nullptr,
      "general SOCKS server failure",
      "connection not allowed by ruleset",
      "network unreachable",
      "host unreachable",
      "connection refused",
      "TTL expired",
      "command not supported",
      "address type not supported",
  };
  return code < sizeof(kTexts) / sizeof(kTexts[0]) ? kTexts[code] : nullptr;
}

// The offset of the first occurrence of needle in the buffer, or -1.
int Find(const ByteString& buffer, const char* needle) {
  const int n = static_cast<int>(std::strlen(needle));
  for (int at = 0; at + n <= buffer.Length(); ++at) {
    if (std::memcmp(buffer.Data() + at, needle, static_cast<size_t>(n)) == 0) return at;
  }
  return -1;
}

uint8_t Byte(const ByteString& buffer, int index) { return static_cast<uint8_t>(buffer[index]); }

}  // namespace

bool FirewallTunnel::HasLineBreak(const char* data, int length) {
  return std::memchr(data, '\r', static_cast<size_t>(length)) != nullptr ||
         std::memchr(data, '\n', static_cast<size_t>(length)) != nullptr;
}

int FirewallTunnel::Fail(const char* text) {
  Owner->ForwardError(kFirewallError, text != nullptr ? text : "");
  Negotiating = false;
  if (text != nullptr) Owner->SetLastErrorText(text);
  Owner->OnSocketConnected(kFirewallError);
  Owner->SetConnected(false);
  return kFirewallError;
}

bool FirewallTunnel::Send(const ByteString& message) {
  if (Owner->SendData(message.Data(), message.Length()) == 0) return true;
  Fail(nullptr);
  return false;
}

bool FirewallTunnel::ResolveRemote(uint32_t& address) {
  const char* host = Owner->RemoteHost.CStr();
  if (platform::ParseIPv4Literal(host, address)) return true;
  if (platform::LookUpHostIPv4(host, address) == 0) return true;
  ByteString text;
  text.Format("Cannot resolve the remote host %s for the firewall.", host);
  Fail(text.CStr());
  return false;
}

int FirewallTunnel::Granted(int used, bool complete) {
  Negotiating = false;
  const int rc = Owner->OnSocketConnected(0);
  if (rc != 0) return rc;
  if (Reply().Length() > used) {
    Owner->receiveQueue.Append(Reply().Data() + used, static_cast<uint32_t>(Reply().Length() - used));
    uint32_t length = 0;
    const char* delimiter = Owner->receiveQueue.Delimiter(&length);
    if (complete && delimiter != nullptr) Owner->receiveQueue.Append(delimiter, length);
  }
  Reply().Clear();
  // What came behind the reply is delivered now, not with the next read.
  if (Owner->connected) Owner->ReceiveData(kReceiveQueuedOnly);
  return 0;
}

int FirewallTunnel::StartHandshake() {
  switch (FirewallType) {
    case 1: return SendHttpConnect();
    case 2:
    case 10: return SendSocks4Request();
    case 3: {
      ByteString greeting;
      const bool credentials = !texts_->FirewallUser.IsEmpty() && !texts_->FirewallPassword.IsEmpty();
      static const char kWithCredentials[] = {5, 2, kSocks5NoAuthentication, kSocks5UserPassword};
      static const char kWithout[] = {5, 1, kSocks5NoAuthentication};
      if (credentials ? greeting.Assign(kWithCredentials, 4) != 0 : greeting.Assign(kWithout, 3) != 0) {
        return Fail(nullptr);
      }
      HandshakeState = 1;
      return Send(greeting) ? 0 : kFirewallError;
    }
    case 4:
    case 5:
    case 6: return SendAuthConnect(false);
    default: {
      // No exchange is built for this type: the attempt fails rather than
      // talking to the proxy as if it were the remote host.
      ByteString text;
      text.Format("Firewall type %d is not supported.", FirewallType);
      return Fail(text.CStr());
    }
  }
}

// ---- HTTP CONNECT --------------------------------------------------------------------

int FirewallTunnel::SendHttpConnect() {
  // The host and the user agent go into the request line and a header: a
  // line break in either would let them add lines of their own.
  if (HasLineBreak(Owner->RemoteHost) || HasLineBreak(texts_->UserAgent)) {
    return Fail("The remote host or the user agent contains a line break.");
  }
  ByteString request;
  request.Format("CONNECT %s:%d HTTP/1.0", Owner->RemoteHost.CStr(), Owner->RemotePort);
  if (!texts_->FirewallUser.IsEmpty() || !texts_->FirewallPassword.IsEmpty()) {
    WipingStringBuffer credentials;
    if (credentials.AppendString(texts_->FirewallUser) != 0 || credentials.AppendChar(':') != 0 ||
        credentials.AppendBytes(texts_->FirewallPassword.Data(), texts_->FirewallPassword.Length()) != 0 ||
        request.AppendText("\r\nProxy-Authorization: Basic ") != 0 ||
        request.AppendBase64(credentials.Data(), credentials.Length(), 0, 0, 0) != 0) {
      return Fail(nullptr);
    }
  }
  if (!texts_->UserAgent.IsEmpty()) {
    request.AppendText("\r\nUser-Agent: ");
    request.AppendString(texts_->UserAgent);
  }
  if (request.AppendText("\r\n\r\n") != 0) return Fail(nullptr);
  return Send(request) ? 0 : kFirewallError;
}

int FirewallTunnel::HttpConnectReply(bool complete) {
  if (complete) {
    uint32_t length = 0;
    const char* delimiter = Owner->receiveQueue.Delimiter(&length);
    if (delimiter != nullptr) Reply().AppendBytes(delimiter, static_cast<int>(length));
  }
  if (Reply().Length() < 10) return 0;
  int at = 0;
  while (at < Reply().Length() && Reply()[at] != ' ') ++at;
  while (at < Reply().Length() && Reply()[at] == ' ') ++at;
  if (at >= Reply().Length() || Reply()[at] != '2') {
    Negotiating = false;
    Owner->ForwardError(kFirewallError, Reply().CStr());
    ByteString text;
    text.Assign("Firewall error. ");
    const char* cr = static_cast<const char*>(std::memchr(Reply().Data(), '\r', Reply().Length()));
    text.AppendBytes(Reply().Data(), cr != nullptr ? static_cast<int>(cr - Reply().Data()) : Reply().Length());
    if (text[text.Length() - 1] != '.') text.AppendChar('.');
    Owner->SetLastErrorText(text.CStr());
    Owner->OnSocketConnected(kFirewallError);
    return kFirewallError;
  }
  int end = Find(Reply(), "\r\n\r\n");
  int used = end >= 0 ? end + 4 : -1;
  if (end < 0) {
    end = Find(Reply(), "\n\n");
    if (end >= 0) used = end + 2;
  }
  return used >= 0 ? Granted(used, complete) : 0;
}

// ---- SOCKS 4 and 4A ------------------------------------------------------------------

int FirewallTunnel::SendSocks4Request() {
  const bool named = FirewallType == 10;
  uint32_t address = 0;
  if (!named && !ResolveRemote(address)) return kFirewallError;
  ByteString request;
  const char head[] = {4, 1, static_cast<char>((Owner->RemotePort >> 8) & 0xFF),
                       static_cast<char>(Owner->RemotePort & 0xFF)};
  request.AppendBytes(head, 4);
  if (named) {
    const char marker[] = {0, 0, 0, 1};
    request.AppendBytes(marker, 4);
  } else {
    request.AppendBytes(&address, 4);
  }
  request.AppendString(texts_->FirewallUser);
  request.AppendChar(0);
  if (named) {
    request.AppendString(Owner->RemoteHost);
    request.AppendChar(0);
  }
  return Send(request) ? 0 : kFirewallError;
}

int FirewallTunnel::Socks4Reply(bool complete) {
  if (Reply().Length() < 8) return 0;
  Negotiating = false;
  const uint8_t code = Byte(Reply(), 1);
  if (code == 90) return Granted(8, complete);
  if (const char* text = Socks4Failure(code)) return Fail(text);
  ByteString text;
  text.Format("unknown firewall error: %d", code);
  return Fail(text.CStr());
}

// ---- SOCKS 5 -------------------------------------------------------------------------

int FirewallTunnel::SendSocks5Connect() {
  ByteString request;
  const char head[] = {5, 1, 0};
  request.AppendBytes(head, 3);
  const ShortString& host = Owner->RemoteHost;
  if (host.Length() > 0 && host[0] == '*') {
    // The proxy resolves the name.
    const int length = host.Length() - 1;
    if (length > 255) return Fail("The remote host name is too long for the firewall.");
    request.AppendChar(3);
    request.AppendChar(static_cast<char>(length));
    request.AppendBytes(host.Data() + 1, length);
  } else {
    uint32_t address = 0;
    if (!ResolveRemote(address)) return kFirewallError;
    request.AppendChar(1);
    request.AppendBytes(&address, 4);
  }
  request.AppendChar(static_cast<char>((Owner->RemotePort >> 8) & 0xFF));
  request.AppendChar(static_cast<char>(Owner->RemotePort & 0xFF));
  HandshakeState = 3;
  return Send(request) ? 0 : kFirewallError;
}

int FirewallTunnel::Socks5Step(bool complete) {
  switch (HandshakeState) {
    case 1: {
      if (Reply().Length() < 2) return 0;
      const uint8_t method = Byte(Reply(), 1);
      Reply().DropFront(2);
      if (method == kSocks5NoAcceptable) return Fail("no acceptable firewall authentication methods");
      if (method == kSocks5NoAuthentication) return SendSocks5Connect();
      if (method != kSocks5UserPassword) return Fail("unknown firewall authentication method");
      WipingStringBuffer request;
      request.AppendChar(1);
      request.AppendChar(static_cast<char>(texts_->FirewallUser.Length()));
      request.AppendString(texts_->FirewallUser);
      request.AppendChar(static_cast<char>(texts_->FirewallPassword.Length()));
      request.AppendBytes(texts_->FirewallPassword.Data(), texts_->FirewallPassword.Length());
      HandshakeState = 2;
      if (Owner->SendData(request.Data(), request.Length()) != 0) return Fail(nullptr);
      return 0;
    }
    case 2: {
      if (Reply().Length() < 2) return 0;
      const uint8_t status = Byte(Reply(), 1);
      Reply().Clear();
      if (status == 0) return SendSocks5Connect();
      ByteString text;
      text.Format("firewall authentication failed: %d", status);
      return Fail(text.CStr());
    }
    case 3: {
      // The reply's length follows from the type of the bound address: an
      // IPv4 address, a name with its length byte, or an IPv6 address.
      if (Reply().Length() < 5) return 0;
      int length = 10;
      switch (Byte(Reply(), 3)) {
        case 3: length = 4 + 1 + Byte(Reply(), 4) + 2; break;
        case 4: length = 4 + 16 + 2; break;
        default: break;
      }
      if (Reply().Length() < length) return 0;
      Negotiating = false;
      const uint8_t code = Byte(Reply(), 1);
      if (code == 0) return Granted(length, complete);
      if (const char* text = Socks5Failure(code)) return Fail(text);
      ByteString text;
      text.Format("unknown firewall error: %d", code);
      return Fail(text.CStr());
    }
    default:
      return 0;
  }
}

}  // namespace velquor
