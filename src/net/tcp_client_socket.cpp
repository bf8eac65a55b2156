// The TCP connection level: construction, reset, endpoints and the TLS
// forwarding operations. Its settings are in tcp_connection_settings.cpp.
#include "net/tcp_client_socket.h"

#include <cstdarg>

#include "platform/sockets/host_database.h"
#include "platform/sockets/name_resolution.h"
#include "platform/sockets/socket_calls.h"
#include "platform/sockets/socket_errors.h"

namespace velquor {

// The tunnel keeps a reference back to this socket, so it gets this before Reset runs. Reset then
// gives the members their starting values, so a fresh object and a reset one begin alike.
TcpClientSocket::TcpClientSocket() : tunnel(this) { Reset(); }

// Closes an open socket without callbacks.
TcpClientSocket::~TcpClientSocket() { CloseSocket(); }

int TcpClientSocket::Reset() {
  // A connection that stands goes with the reset, without callbacks (the
  // socket level's reset forgets the descriptor); one kept open for another
  // owner stays theirs.
  if (socketHandle >= 0) CloseSocket();
  SocketComponentBase::Reset();
  InBufferSize = kDefaultTcpBufferSize;
  OutBufferSize = kDefaultTcpBufferSize;
  RemoteHost.Clear();
  remoteIPv4 = 0;
  remoteIPv6 = sockaddr_in6{};
  // Clearing the structure also zeroes its family, so it is set again. The address itself stays
  // unspecified, which RemoteIsIPv6 reads as no IPv6 address.
  remoteIPv6.sin6_family = AF_INET6;
  RemotePort = 0;
  LocalPort = 0;
  closeReason = 0;
  lastSendCount = 0;
  readyToSend = false;
  ProxyExceptionsList.Clear();
  connected = false;
  connecting = false;
  AcceptData = true;
  ResetTcpOptions();
  closePending = false;
  inCloseDrain = false;
  ShareLocalPort = false;
  keepSocketOpen = false;
  GracefullyShutDownSSL = false;
  pacingBytes = 0;
  pacingWindowStart = 0;
  pacingLastSend = 0;
  BindIPv6Address = true;
  happyEyeballs_.Release();
  inReceive = false;
  writableSeen = true;
  RecordLength = 0;
  unsplitBytes = 0;
  expectedBytes = 0;
  receiveLowWater = 1;
  unsplitInto = nullptr;
  recordBuffer.Clear();
  inRecordDelivery = false;
  ResetTlsSettings();
  receiveQueue.Reset();
  // The result runs the other way from the setters below: 1 means the queue has its buffer, 0 that
  // memory ran out.
  return receiveQueue.Allocate(kDefaultMaxLineLength) != 0 ? 1 : 0;
}

int TcpClientSocket::Notice(const char* format, ...) {
  ByteString text;
  va_list args;
  va_start(args, format);
  text.FormatV(format, args);
  va_end(args);
  return OnProtocolNotice(3, text.Data(), "Info");
}

// ---- Endpoints ---------------------------------------------------------------

int TcpClientSocket::SetRemoteHost(const char* name) {
  ClearLastError();
  // With a tunnel the name may change on an open socket, because it is then only stored as text
  // and the resolved addresses stay untouched.
  if (socketHandle >= 0 && tunnel.FirewallType == 0) {
    return SetError(101, "You cannot change the RemoteHost at this time. A connection is in progress.");
  }
  // This compares addresses, not characters: the caller passed our own buffer, which Assign would
  // be overwriting while reading from it.
  if (name == RemoteHost.Data()) {
    // Resolving the text already held: keep a copy while it is stored again.
    ShortString copy(RemoteHost);
    return SetRemoteHost(copy.Data());
  }
  if (RemoteHost.Assign(name) != 0) return kOutOfMemory;
  if (tunnel.FirewallType != 0) return 0;
  // The old addresses go before any lookup, so an empty name or a failed lookup cannot leave the
  // former host's address behind the new name.
  remoteIPv4 = 0;
  remoteIPv6 = sockaddr_in6{};
  remoteIPv6.sin6_family = AF_INET6;
  if (name == nullptr || *name == 0) return 0;
  // In fallback mode the outcome of the IPv6 lookup sets UseIPv6 for the connection; a failure is
  // not reported but leads on to the IPv4 steps below.
  if (UseIPv6Int == kIPv6ResolveFallback) {
    if (str2ipv6addr(name, &remoteIPv6, 0, SOCK_STREAM) == 0) {
      UseIPv6 = true;
      return 0;
    }
    UseIPv6 = false;
  } else if (UseIPv6 || platform::IsIPv6Literal(name)) {
    // UseIPv6 is not changed here. For "::1" with UseIPv6 off, remoteIPv4 stays 0 and remoteIPv6
    // is filled, so RemoteIsIPv6 still answers true.
    return str2ipv6addr(name, &remoteIPv6, 0, SOCK_STREAM);
  }
  if (platform::ParseIPv4Literal(name, remoteIPv4)) return 0;
  // Whatever the failed parse left is wiped, so that 0 keeps meaning unresolved if the lookup
  // fails too.
  remoteIPv4 = 0;
  if (UseGetAddrInfo) return ResolveIPv4(name, &remoteIPv4, 0, SOCK_STREAM);
  return LookUpHostIPv4(name, &remoteIPv4);
}

// Without a tunnel this answers the resolved address, not the name that was set. IPv6 text is
// written to ipv6Text, which GetRemoteAddress and GetLocalHost share, so a later call can
// overwrite an earlier answer.
const char* TcpClientSocket::GetRemoteHost() {
  if (tunnel.FirewallType != 0) return RemoteHost.Data();
  if (RemoteIsIPv6()) return FormatIPv6Address(&remoteIPv6, ipv6Text);
  if (remoteIPv4 == 0) return "";
  return FormatIPv4Address(remoteIPv4);
}

const char* TcpClientSocket::GetRemoteAddress() {
  if (RemoteIsIPv6()) return FormatIPv6Address(&remoteIPv6, ipv6Text);
  if (remoteIPv4 == 0) return "";
  // Behind a tunnel the IPv4 peer is the firewall, so its address is given, but only once
  // remoteIPv4 is nonzero; until then the line above has answered an empty text.
  return FormatIPv4Address(tunnel.FirewallType != 0 ? tunnel.FirewallAddress : remoteIPv4);
}

int TcpClientSocket::SetRemotePort(int32_t port) {
  if (socketHandle >= 0) {
    return SetError(100, "You cannot change the RemotePort at this time. A connection is in progress.");
  }
  RemotePort = port;
  return 0;
}

int TcpClientSocket::SetLocalPort(int32_t port) {
  if (socketHandle >= 0) {
    return SetError(106, "You cannot change the LocalPort at this time. A connection is in progress.");
  }
  LocalPort = port;
  return 0;
}

int32_t TcpClientSocket::GetLocalPort() {
  // LocalPort holds the requested port. On an open socket the system is asked instead, so a
  // request of 0 shows the port actually bound, while LocalPort keeps its 0.
  if (socketHandle < 0) return LocalPort;
  sockaddr_storage a{};
  if (platform::LocalAddress(socketHandle, a) != 0) return 0;
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
}

const char* TcpClientSocket::GetLocalHost() {
  // Before the connection stands, the socket may still be bound to the wildcard address, so the
  // base class answers then, as it does when the query fails.
  if (connected && socketHandle >= 0) {
    sockaddr_storage a{};
    if (platform::LocalAddress(socketHandle, a) == 0) {
      if (a.ss_family == AF_INET6) return FormatIPv6Address(reinterpret_cast<sockaddr_in6*>(&a), ipv6Text);
      return FormatIPv4Address(reinterpret_cast<sockaddr_in*>(&a)->sin_addr.s_addr);
    }
  }
  return SocketComponentBase::GetLocalHost();
}

// ---- TLS forwarding ------------------------------------------------------------

void TcpClientSocket::TlsInit(int role) {
  if (tlsEngine != nullptr) tlsEngine->Init(this, role);
}

// Starting or flushing without an engine counts as success, since there is nothing to do;
// TlsReceive and TlsSend answer kTlsUnavailable instead, because their bytes would be lost
// unnoticed.
int TcpClientSocket::TlsStart() { return tlsEngine != nullptr ? tlsEngine->Start() : 0; }

int TcpClientSocket::TlsPeerClosed(int code, int flag) {
  if (tlsEngine != nullptr) tlsEngine->OnPeerClosed(code, flag);
  return 0;
}

int TcpClientSocket::TlsReceive(const char* data, int length) {
  return tlsEngine != nullptr ? tlsEngine->ProcessReceivedBytes(data, length) : kTlsUnavailable;
}

int TcpClientSocket::TlsSend(const char* data, int length, int& sent) {
  // Cleared first, so the caller reads 0 bytes taken when no engine is attached.
  sent = 0;
  return tlsEngine != nullptr ? tlsEngine->SendApplicationData(data, length, sent) : kTlsUnavailable;
}

int TcpClientSocket::TlsFlush() { return tlsEngine != nullptr ? tlsEngine->FlushPendingOutput() : 0; }

void TcpClientSocket::TlsCloseOwnSide() {
  if (!tlsActive || tlsEngine == nullptr || socketHandle < 0 || tlsEngine->LinkState() != TlsLinkState::Open) return;
  // The send clears the last error: the reason of the close stays.
  const int32_t code = lastErrorCode;
  ByteString reason(static_cast<ByteString&&>(lastErrorText));
  // The flush runs only if the alert was accepted. Neither result is reported, and any error they
  // record is replaced by the saved one below.
  if (TlsSendCloseNotify() == 0) TlsFlush();
  lastErrorCode = code;
  lastErrorText = static_cast<ByteString&&>(reason);
}

int TcpClientSocket::CopyTlsSessionFrom(TcpClientSocket& other) {
  if (tlsEngine == nullptr || other.tlsEngine == nullptr) return kTlsUnavailable;
  int rc = tlsEngine->CopySessionFrom(*other.tlsEngine);
  // Resumption is switched on only after a successful copy, so a failed one leaves the engine's
  // setting alone.
  if (rc == 0) tlsEngine->SetResumption(true);
  return rc;
}

int TcpClientSocket::TlsStatus(int code, const char* text) {
  SetLastErrorText(text);
  return code;
}

int TcpClientSocket::TlsNegotiated(const TlsNegotiatedParameters& parameters) {
  const int rc =
      SetNegotiatedTexts(parameters.version, parameters.cipher, parameters.cipherSuite, parameters.keyExchange);
  // The sizes are stored even if keeping the texts failed; that failure is still returned.
  negotiatedCipherKeySize = parameters.cipherBits;
  negotiatedKeyExchangeSize = parameters.keyExchangeBits;
  return rc;
}

int TcpClientSocket::WriteToSocket(const char* data, int length, int& sent) {
  int rc = SendRaw(data, length, 0, true);
  if (rc == 0) sent = length;
  // A partial send arrives here as would-block. If the socket takes 600 of 1000 bytes, sent
  // becomes 600 and the engine still has 400 to send. On other errors sent keeps the caller's
  // value.
  if (rc == platform::kErrWouldBlock) sent = lastSendCount;
  return rc;
}

}  // namespace velquor
