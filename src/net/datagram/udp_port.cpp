// CUDPPort: reset, activation, deactivation, socket events, the wait step and
// the endpoint setters.
#include "net/datagram/udp_port.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

#include "platform/sockets/name_resolution.h"
#include "platform/sockets/socket_calls.h"
#include "platform/sockets/socket_errors.h"

namespace velquor {
namespace {

// Drives a UDP socket that may be connected to one peer, with the datagram core doing the opening,
// binding, queueing and closing. Endpoint and option values are kept in fields; Activate opens the
// socket, applies what has to precede the bind, binds, runs option setters again on the new
// socket, connects if asked and registers for events last. Settings that the open socket has
// fixed, such as the local port, are refused with a code while it is active. UseIPv6 decides which
// of the stored remote addresses is used.
bool IsUnspecified(const sockaddr_in6& a) { return IN6_IS_ADDR_UNSPECIFIED(&a.sin6_addr); }

}  // namespace

CUDPPort::CUDPPort() { Reset(); }

CUDPPort::~CUDPPort() {
  // Closed without draining: nothing may be delivered any more.
  if (datagram.IsActive()) {
    // The registration is dropped while the descriptor is still open, since the system may give a
    // closed number to another socket at once.
    RegisterSocket(-1, nullptr, kDatagramSocketMessage, 0);
    platform::CloseDescriptor(socketHandle);
    socketHandle = -1;
  }
}

int CUDPPort::Reset() {
  // Closes and unregisters an open socket before the socket level forgets it.
  const int allocated = datagram.Reset(kDefaultUdpPacketSize);
  SocketComponentBase::Reset();
  remoteIPv4 = 0;
  remoteIPv6 = sockaddr_in6{};
  remoteIPv6.sin6_family = AF_INET6;
  remoteText[0] = 0;
  RemotePort = 0;
  LocalPort = 0;
  TimeToLive = 0;
  PumpDataInDoEvents = false;
  DontRoute = false;
  UseConnection = false;
  ShareLocalPort = false;
  CaptureIPPacketInfo = 0;
  DestinationAddress.Clear();
  DontFragment = false;
  udpLogLevel = 1;
  return allocated != 0 ? 1 : 0;
}

int CUDPPort::SetLogLevel(int level) {
  udpLogLevel = level;
  return 0;
}

int CUDPPort::SetActive(bool on) {
  ClearLastError();
  return on ? Activate() : Deactivate();
}

int CUDPPort::Activate() {
  if (datagram.IsActive()) return SetError(104, "UDPPort is already Active.");
  datagram.closePending = false;
  datagram.receiveBuffer.Allocate(datagram.receiveBuffer.Capacity());
  // Checked before the socket is opened, so this refusal has nothing to close.
  if (UseConnection && RemotePort == 0) {
    return SetError(116, "RemotePort can't be zero when UseConnection is set. Please specify a valid service port number.");
  }
  const bool ipv6 = UseIPv6;
  int rc = datagram.OpenSocket(ipv6, ShareLocalPort);
  if (rc != 0) return rc;
  const int fd = socketHandle;
  // With V6Only off an IPv6 socket also carries IPv4 traffic, in the form of mapped addresses. The
  // option has to be set before the bind.
  if (ipv6 && UseIPv6Int == kIPv6ResolveFallback) platform::SetOption(fd, platform::SocketOption::kV6Only, 0);
  if (CaptureIPPacketInfo != 0) {
    const int set = platform::SetOption(fd, platform::SocketOption::kReceivePacketInfo, 1);
    // The text before the number has 35 characters and an int needs at most 11, so 64 bytes are
    // enough.
    char line[64];
    std::snprintf(line, sizeof(line), "ret_setsockopt_CaptureIPPacketInfo=%d", set);
    WriteDebugLogLine(line);
    if (ipv6) {
      platform::SetOption(fd, platform::SocketOption::kReceivePacketInfoV6, 1);
      platform::SetOption(fd, platform::SocketOption::kV6Only, 0);
    }
  }
  // A connected resolver socket on any address and port is bound by its
  // connect.
  const bool systemEnd = LocalPort == 0 && (ipv6 ? IN6_IS_ADDR_UNSPECIFIED(&localIPv6.sin6_addr) : localIPv4 == 0);
  // The bind is skipped only when all three conditions hold. A connected resolver socket with
  // LocalPort 5353, for instance, has systemEnd false and is bound here like any other.
  if (!(resolverSocket && UseConnection && systemEnd)) {
    rc = datagram.BindLocal(ipv6, LocalPort);
    if (rc != 0) return datagram.FailActivation(rc);
  }
  SetInBufferSize(InBufferSize);
  SetOutBufferSize(OutBufferSize);
  if (DontRoute) SetDontRoute(true);  // off on a new socket
  datagram.SetQOSFlags(datagram.QOSFlags);
  SetTimeToLive(TimeToLive);
  if (!ipv6 && !resolverSocket) platform::SetOption(fd, platform::SocketOption::kBroadcast, 1);
  datagram.wantWrite = !resolverSocket;
  ClearLastError();  // the option steps above do not fail the activation
  if (UseConnection) {
    sockaddr_storage to{};
    const socklen_t length = RemoteAddress(to);
    // Connecting a UDP socket sends nothing; it fixes the peer, so that only datagrams from that
    // address are received. A would-block result does not count as a failure.
    rc = platform::Connect(fd, reinterpret_cast<const sockaddr*>(&to), length);
    if (rc != 0 && rc != platform::kErrWouldBlock) return datagram.FailActivation(rc);
  }
  rc = datagram.Register();
  if (rc != 0) return datagram.FailActivation(rc);
  return 0;
}

int CUDPPort::Deactivate() { return datagram.Deactivate(); }

int CUDPPort::HandleSocketMessage(int messageId, unsigned long socket, long event) {
  return datagram.HandleSocketMessage(messageId, socket, event);
}

// Queued datagrams are delivered before the base waits. With a target, that happens only when
// PumpDataInDoEvents is on; otherwise the call goes straight to the base.
int CUDPPort::Wait(int millis, void* target) {
  // Under the same guard as a READ event, so that a handler's Deactivate
  // is deferred here too.
  if (target == nullptr || PumpDataInDoEvents) datagram.DeliverQueued();
  return SocketComponentBase::Wait(millis, target);
}

int CUDPPort::ReportDataIn(char* data, int length, const char* address, int port) {
  return FireDataIn(data, length, address, port);
}

int CUDPPort::FireDataIn(char*, int, const char*, int) { return 0; }

int CUDPPort::FireReadyToSend() { return 0; }

int CUDPPort::ForwardError(int code, const char* text) { return FireError(code, text); }

// ---- Endpoints and settings -------------------------------------------------

int CUDPPort::SetRemoteHost(const char* text) {
  ClearLastError();
  // The peer was fixed by the connect in Activate, so a new host would change the field and not
  // the socket.
  if (UseConnection && datagram.IsActive()) {
    return SetError(114, "Cannot change RemoteHost when UseConnection is set and the control is Active.");
  }
  remoteIPv6 = sockaddr_in6{};
  remoteIPv6.sin6_family = AF_INET6;
  remoteIPv4 = 0;
  if (text == nullptr || *text == 0) return 0;
  if (std::strcmp(text, "255.255.255.255") == 0) {
    remoteIPv4 = INADDR_BROADCAST;
    return 0;
  }
  if (UseIPv6Int == kIPv6ResolveFallback) {
    sockaddr_in6 trial{};
    // In fallback mode the host decides the family: if it resolves as IPv6, UseIPv6 is turned on,
    // otherwise it is turned off and the IPv4 steps below run. The trial goes to a scratch
    // address, and the host is then resolved again into its field. Activate reads UseIPv6, so in
    // this mode the host belongs before it.
    UseIPv6 = str2ipv6addr(text, &trial, 0, 0) == 0;
  }
  if (UseIPv6) return str2ipv6addr(text, &remoteIPv6, 0, SOCK_DGRAM);
  // A numeric address is taken as it is, with no lookup; names go to the resolver that
  // UseGetAddrInfo selects.
  if (platform::ParseIPv4Literal(text, remoteIPv4)) return 0;
  remoteIPv4 = 0;
  if (UseGetAddrInfo) return ResolveIPv4(text, &remoteIPv4, 0, SOCK_DGRAM);
  // The host database's own code: it sets no errno of its own.
  return LookUpHostIPv4(text, &remoteIPv4);
}

const char* CUDPPort::GetRemoteHost() {
  ClearLastError();
  if (UseIPv6) return IsUnspecified(remoteIPv6) ? "" : FormatIPv6Address(&remoteIPv6, remoteText);
  if (remoteIPv4 == 0) return "";
  return FormatIPv4Address(remoteIPv4);
}

// The returned length belongs to the family, 28 bytes for IPv6 and 16 for IPv4 on Linux, and goes
// to the system call in place of the larger size of the storage.
socklen_t CUDPPort::RemoteAddress(sockaddr_storage& out) const {
  out = sockaddr_storage{};
  if (UseIPv6) {
    sockaddr_in6& a = reinterpret_cast<sockaddr_in6&>(out);
    // Copying the whole address keeps an IPv6 scope id; the family and the port are then set on
    // the copy.
    a = remoteIPv6;
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(static_cast<uint16_t>(RemotePort));
    return sizeof(a);
  }
  sockaddr_in& a = reinterpret_cast<sockaddr_in&>(out);
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = remoteIPv4;
  a.sin_port = htons(static_cast<uint16_t>(RemotePort));
  return sizeof(a);
}

int CUDPPort::SetRemotePort(int32_t port) {
  ClearLastError();
  if (UseConnection && datagram.IsActive()) {
    return SetError(115, "Cannot change RemotePort when UseConnection is set and the control is Active.");
  }
  RemotePort = port;
  return 0;
}

int CUDPPort::SetLocalHost(const char* name) {
  ClearLastError();
  if (datagram.IsActive()) return SetError(107, "Cannot change LocalHost while the control is Active.");
  return SocketComponentBase::SetLocalHost(name);
}

const char* CUDPPort::GetLocalHost() {
  ClearLastError();
  if (datagram.IsActive()) {
    const char* bound = datagram.BoundHost();
    if (bound != nullptr) return bound;
  }
  return SocketComponentBase::GetLocalHost();
}

int CUDPPort::SetLocalPort(int32_t port) {
  ClearLastError();
  if (datagram.IsActive()) return SetError(106, "You cannot change the LocalPort while the control is Active.");
  LocalPort = port;
  return 0;
}

int32_t CUDPPort::GetLocalPort() {
  ClearLastError();
  return datagram.IsActive() ? datagram.BoundPort() : LocalPort;
}

void CUDPPort::SetAcceptData(bool on) {
  ClearLastError();
  datagram.SetAcceptData(on);
}

int CUDPPort::SetUseConnection(bool on) {
  // The connect is made in Activate only, so a change on an active socket would have no effect on
  // it.
  if (datagram.IsActive()) return SetError(117, "Cannot change UseConnection option while the control is Active.");
  UseConnection = on;
  return 0;
}

int CUDPPort::SetMaxPacketSize(int32_t n) {
  ClearLastError();
  if (datagram.IsActive()) return SetError(112, "Cannot change the MaxPacketSize while control is Active.");
  return SetOutOfMemoryText(datagram.SetMaxPacketSize(n));
}

int CUDPPort::SetQOSFlags(int32_t value) { return datagram.SetQOSFlags(value); }

int32_t CUDPPort::GetQOSFlags() { return datagram.GetQOSFlags(); }

int CUDPPort::SetTimeToLive(int32_t value) {
  TimeToLive = value;
  // Zero is stored and not passed on, so a new socket keeps the system's own hop limit.
  if (value == 0 || !datagram.IsActive()) return 0;
  const platform::SocketOption option =
      UseIPv6 ? platform::SocketOption::kUnicastHopsV6 : platform::SocketOption::kUnicastHops;
  const int rc = platform::SetOption(socketHandle, option, value);
  if (rc != 0) {
    int actual = 0;
    if (platform::GetOption(socketHandle, option, actual) == 0) TimeToLive = actual;
  }
  return rc;
}

int CUDPPort::SetDontRoute(bool on) {
  ClearLastError();
  DontRoute = on;
  // While inactive the value is only kept; Activate calls this again when it is true.
  if (!datagram.IsActive()) return 0;
  return platform::SetOption(socketHandle, platform::SocketOption::kDontRoute, on ? 1 : 0);
}

}  // namespace velquor
