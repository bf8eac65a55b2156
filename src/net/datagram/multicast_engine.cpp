// MulticastEngine: reset, activation, sending, receiving and the endpoint
// settings.
#include "net/datagram/multicast_engine.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cstdio>
#include <cstring>

#include "platform/sockets/datagram_calls.h"
#include "platform/sockets/name_resolution.h"
#include "platform/sockets/socket_calls.h"
#include "velquor/net/mcast.h"

namespace velquor {
namespace {

// Runs the multicast side of one UDP socket: the settings live in the engine, while the datagram
// core opens, binds, registers and closes the socket. The option setters store their value and
// touch the socket only while it is active; Activate runs them again to bring the stored values
// onto a new socket. UseIPv6 selects the address form that is used for sending. Received datagrams
// are read through ReadDatagram on behalf of the core and leave through the virtual event
// functions.
bool IsUnspecified(const sockaddr_in6& a) { return IN6_IS_ADDR_UNSPECIFIED(&a.sin6_addr); }

void ClearV6(sockaddr_in6& a) {
  a = sockaddr_in6{};
  a.sin6_family = AF_INET6;
}

}  // namespace

void MulticastAddress::Clear() {
  v4 = 0;
  ClearV6(v6);
  text[0] = 0;
}

// The result may point into this object's own buffer, so it holds only until the next Text or
// Clear here. An address of all zeros counts as none and gives an empty text.
const char* MulticastAddress::Text(bool ipv6) {
  if (ipv6) return IsUnspecified(v6) ? "" : platform::FormatIPv6(v6, text, sizeof(text));
  if (v4 == 0) return "";
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&v4);
  std::snprintf(text, sizeof(text), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return text;
}

MulticastEngine::MulticastEngine() { Reset(); }

MulticastEngine::~MulticastEngine() {
  if (datagram.IsActive()) {
    RegisterSocket(-1, nullptr, kDatagramSocketMessage, 0);
    platform::CloseDescriptor(socketHandle);
    socketHandle = -1;
  }
}

int MulticastEngine::Reset() {
  // An open socket is closed here, before the socket level forgets its handle. A failed buffer
  // allocation does not stop the rest: the settings still get their defaults, and only the result
  // tells.
  const int allocated = datagram.Reset(kDefaultMulticastPacketSize);
  SocketComponentBase::Reset();
  remoteIPv4 = 0;
  ClearV6(remoteIPv6);
  remoteText[0] = 0;
  RemotePort = 0;
  LocalPort = 0;
  TimeToLive = kDefaultMulticastTimeToLive;
  SendInterface.Clear();
  ReceiveInterface.Clear();
  MulticastGroup.Clear();
  Loopback = true;
  ShareLocalPort = true;
  CaptureIPPacketInfo = 0;
  return allocated != 0 ? 1 : 0;
}

int MulticastEngine::SetActive(bool on) {
  ClearLastError();
  return on ? Activate() : Deactivate();
}

int MulticastEngine::Activate() {
  if (datagram.IsActive()) return SetError(104, "MCast is already Active.");
  datagram.closePending = false;
  datagram.receiveBuffer.Allocate(datagram.receiveBuffer.Capacity());
  const bool ipv6 = UseIPv6;
  int rc = datagram.OpenSocket(ipv6, ShareLocalPort);
  if (rc != 0) return rc;
  rc = datagram.BindLocal(ipv6, LocalPort);
  if (rc != 0) return datagram.FailActivation(rc);
  // The stored settings again, on the new socket; their failures are ignored.
  SetInBufferSize(InBufferSize);
  SetOutBufferSize(OutBufferSize);
  datagram.SetQOSFlags(datagram.QOSFlags);
  if (!ipv6) platform::SetOption(socketHandle, platform::SocketOption::kBroadcast, 1);
  ByteString text;
  // The getter returns a pointer into SendInterface, which SetSendInterface clears before it
  // parses. Without the copy an IPv4 text would be empty by then and the interface lost.
  text.Assign(GetSendInterface());
  SetSendInterface(text.Data());
  text.Assign(GetMulticastGroup());
  SetMulticastGroup(text.Data());
  SetTimeToLive(TimeToLive);
  SetLoopback(Loopback);
  // A setter that failed above may have left an error behind; a successful activation must not
  // report it.
  ClearLastError();
  // Registering comes last, so that events start only when the options and the group are in place.
  rc = datagram.Register();
  if (rc != 0) return datagram.FailActivation(rc);
  return 0;
}

int MulticastEngine::HandleSocketMessage(int messageId, unsigned long socket, long event) {
  return datagram.HandleSocketMessage(messageId, socket, event);
}

int MulticastEngine::FireDataIn(char*, int, const char*, int) { return 0; }

int MulticastEngine::FireReadyToSend() { return 0; }

long MulticastEngine::ReadDatagram(char* room, uint32_t size, sockaddr_storage& from, int& error, bool& truncated) {
  return platform::ReceiveFrom(socketHandle, room, size, from, error, &truncated);
}

int MulticastEngine::Send(const char* data, int length) {
  ClearLastError();
  if (!datagram.IsActive()) return SetError(109, "MCast must be Active for this operation.");
  // An empty datagram is a datagram too: it is sent.
  if (data == nullptr || length < 0) length = 0;
  sockaddr_storage to{};
  socklen_t toLength;
  if (UseIPv6) {
    sockaddr_in6& a = reinterpret_cast<sockaddr_in6&>(to);
    a = remoteIPv6;
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(static_cast<uint16_t>(RemotePort));
    toLength = sizeof(a);
  } else {
    sockaddr_in& a = reinterpret_cast<sockaddr_in&>(to);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = remoteIPv4;
    a.sin_port = htons(static_cast<uint16_t>(RemotePort));
    toLength = sizeof(a);
  }
  int error = 0;
  const long sent = platform::SendTo(socketHandle, data, static_cast<std::size_t>(length),
                                     reinterpret_cast<const sockaddr*>(&to), toLength, error);
  if (sent < 0) return error;
  datagram.NoteTraffic();
  return 0;
}

int MulticastEngine::SetRemoteHost(const char* text) {
  ClearLastError();
  ClearV6(remoteIPv6);
  remoteIPv4 = 0;
  if (text == nullptr || *text == 0) return 0;
  if (std::strcmp(text, "255.255.255.255") == 0) {
    remoteIPv4 = INADDR_BROADCAST;
    return 0;
  }
  if (UseIPv6) return str2ipv6addr(text, &remoteIPv6, 0, SOCK_DGRAM);
  if (platform::ParseIPv4Literal(text, remoteIPv4)) return 0;
  remoteIPv4 = 0;
  if (UseGetAddrInfo) return ResolveIPv4(text, &remoteIPv4, 0, SOCK_DGRAM);
  return LookUpHostIPv4(text, &remoteIPv4);
}

const char* MulticastEngine::GetRemoteHost() {
  ClearLastError();
  if (UseIPv6) return IsUnspecified(remoteIPv6) ? "" : FormatIPv6Address(&remoteIPv6, remoteText);
  if (remoteIPv4 == 0) return "";
  return FormatIPv4Address(remoteIPv4);
}

int MulticastEngine::SetLocalHost(const char* name) {
  ClearLastError();
  if (datagram.IsActive()) return SetError(107, "Cannot change the LocalHost while MCast is Active.");
  return SocketComponentBase::SetLocalHost(name);
}

const char* MulticastEngine::GetLocalHost() {
  ClearLastError();
  if (datagram.IsActive()) {
    const char* bound = datagram.BoundHost();
    if (bound != nullptr) return bound;
  }
  return SocketComponentBase::GetLocalHost();
}

int MulticastEngine::SetLocalPort(int32_t port) {
  ClearLastError();
  if (datagram.IsActive()) return SetError(106, "Cannot change the LocalPort while MCast is Active.");
  LocalPort = port;
  return 0;
}

int32_t MulticastEngine::GetLocalPort() {
  ClearLastError();
  // With LocalPort 0 the system picks a port on binding, say 50123; that number is returned while
  // active, and 0 again after deactivation.
  return datagram.IsActive() ? datagram.BoundPort() : LocalPort;
}

int MulticastEngine::SetMaxPacketSize(int32_t n) {
  ClearLastError();
  if (datagram.IsActive()) return SetError(112, "Cannot change MaxPacketSize while MCast is Active.");
  return SetOutOfMemoryText(datagram.SetMaxPacketSize(n));
}

int MulticastEngine::SetTimeToLive(int32_t value) {
  TimeToLive = value;
  if (!datagram.IsActive()) return 0;
  const platform::SocketOption option =
      UseIPv6 ? platform::SocketOption::kMulticastHopsV6 : platform::SocketOption::kMulticastHops;
  const int rc = platform::SetOption(socketHandle, option, value);
  if (rc != 0) {
    // The field is brought back in line with the socket: if 300 is refused while the socket uses
    // 7, TimeToLive reads 7 again, and the code of the refusal is still returned.
    int actual = 0;
    if (platform::GetOption(socketHandle, option, actual) == 0) TimeToLive = actual;
  }
  return rc;
}

int MulticastEngine::SetLoopback(bool on) {
  ClearLastError();
  Loopback = on;
  if (!datagram.IsActive()) return 0;
  const platform::SocketOption option =
      UseIPv6 ? platform::SocketOption::kMulticastLoopV6 : platform::SocketOption::kMulticastLoop;
  const int rc = platform::SetOption(socketHandle, option, on ? 1 : 0);
  if (rc != 0) {
    int actual = 0;
    if (platform::GetOption(socketHandle, option, actual) == 0) Loopback = actual != 0;
  }
  return rc;
}

int MulticastEngine::ParseInterface(const char* text, MulticastAddress& into) {
  into.Clear();
  if (text == nullptr || *text == 0) return 0;
  // AI_NUMERICHOST allows only a numeric address, so no name lookup can hold up the caller.
  if (UseIPv6) return str2ipv6addr(text, &into.v6, AI_NUMERICHOST, 0);
  // A text that is no address leaves the system's choice (0).
  if (!platform::ParseIPv4Literal(text, into.v4)) into.v4 = 0;
  return 0;
}

int MulticastEngine::SetSendInterface(const char* text) {
  ClearLastError();
  const int rc = ParseInterface(text, SendInterface);
  if (rc != 0 || UseIPv6 || SendInterface.v4 == 0 || !datagram.IsActive()) return rc;
  in_addr a{};
  a.s_addr = SendInterface.v4;
  return platform::SetMulticastInterfaceV4(socketHandle, a);
}

// Nothing is set on the socket: the address is used by the next IPv4 join, so it has to be given
// before the group. A membership that already exists does not move.
int MulticastEngine::SetReceiveInterface(const char* text) {
  ClearLastError();
  return ParseInterface(text, ReceiveInterface);
}

int MulticastEngine::RefuseGroup(const char* text) {
  ByteString message;
  message.AppendFormat("MulticastGroup must be a multicast address (224.0.0.0 to 239.255.255.255, or ff00::/8 with "
                       "UseIPv6): \"%s\" is none.",
                       text);
  return SetError(VELQUOR_MCAST_ERR_INVALID_GROUP, message.Data());
}

// On an active socket a second group is joined beside the first, and only the last one is
// remembered and joined again by the next activation.
int MulticastEngine::SetMulticastGroup(const char* text) {
  ClearLastError();
  MulticastGroup.v4 = 0;
  if (text == nullptr || *text == 0) return 0;
  bool join = true;
  const bool prefixed = *text == '+' || *text == '-';
  if (prefixed) join = *text++ == '+';
  const bool active = datagram.IsActive();
  if (prefixed && !active) {
    return SetError(109, "The control must be Active before any join/leave operations may be performed.");
  }
  if (UseIPv6) {
    sockaddr_in6 group{};
    const int rc = str2ipv6addr(text, &group, AI_NUMERICHOST, 0);
    if (rc != 0) return rc;
    if (!IN6_IS_ADDR_MULTICAST(&group.sin6_addr)) return RefuseGroup(text);
    MulticastGroup.v6 = group;
    if (!active) return 0;
    const int changed = platform::ChangeGroupV6(socketHandle, join, MulticastGroup.v6.sin6_addr, 0);
    if (!join) ClearV6(MulticastGroup.v6);
    return changed;
  }
  // Only a dotted IPv4 multicast address names a group: anything else is
  // refused rather than stored as "no group" or joined in vain.
  in_addr group{};
  if (::inet_pton(AF_INET, text, &group) != 1 || !IN_MULTICAST(ntohl(group.s_addr))) return RefuseGroup(text);
  MulticastGroup.v4 = group.s_addr;
  if (!active) return 0;
  in_addr receiveOn{};
  receiveOn.s_addr = ReceiveInterface.v4;
  const int rc = platform::ChangeGroupV4(socketHandle, join, group, receiveOn);
  // A group that was left is forgotten even when the option failed, so that the next activation
  // does not join it again.
  if (!join) MulticastGroup.v4 = 0;
  return rc;
}

}  // namespace velquor
