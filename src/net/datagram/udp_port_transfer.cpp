// CUDPPort: sending a datagram and reading one (plain, connected, or with
// its destination address).
#include <arpa/inet.h>

#include <cstdio>

#include "net/datagram/udp_port.h"
#include "platform/sockets/datagram_calls.h"
#include "platform/sockets/name_resolution.h"
#include "platform/sockets/socket_calls.h"
#include "platform/sockets/socket_errors.h"

namespace velquor {
namespace {

// A SourceIPAddress that is no IPv4 address fails the send with EINVAL.
constexpr int kErrInvalidArgument = 22;

}  // namespace

int CUDPPort::Send(const char* data, int length) {
  ClearLastError();
  if (!datagram.IsActive()) return SetError(109, "The control must be Active for this operation.");
  // An empty datagram is a datagram too: it is sent.
  if (data == nullptr || length < 0) length = 0;
  if (RemotePort == 0) return SetError(116, "RemotePort can't be zero. Please specify a valid service port number.");
  int error = 0;
  long sent = 0;
  const std::size_t count = static_cast<std::size_t>(length);
  if (UseConnection) {
    sent = platform::Send(socketHandle, data, count, 0, error);
  } else if (!UseIPv6 && !SourceIPAddress.IsEmpty()) {
    if (SendFromSource(data, length, error, sent) != 0) return error;
  } else {
    sockaddr_storage to{};
    const socklen_t toLength = RemoteAddress(to);
    sent = platform::SendTo(socketHandle, data, count, reinterpret_cast<const sockaddr*>(&to), toLength, error);
  }
  if (sent < 0) {
    SetSystemErrorText(error);
    return error;
  }
  datagram.NoteTraffic();
  return 0;
}

int CUDPPort::SendFromSource(const char* data, int length, int& error, long& sent) {
  uint32_t source = 0;
  if (!platform::ParseIPv4Literal(SourceIPAddress.Data(), source)) {
    error = kErrInvalidArgument;
    SetSystemErrorText(error);
    return error;
  }
  sockaddr_storage to{};
  RemoteAddress(to);
  in_addr from{};
  from.s_addr = source;
  sent = platform::SendFromSource(socketHandle, data, static_cast<std::size_t>(length), from,
                                  reinterpret_cast<const sockaddr_in&>(to), error);
  return 0;
}

long CUDPPort::ReadDatagram(char* room, uint32_t size, sockaddr_storage& from, int& error, bool& truncated) {
  if (CaptureIPPacketInfo != 0) {
    platform::DatagramDestination destination;
    const long n = platform::ReceiveWithDestination(socketHandle, room, size, from, destination, error, &truncated);
    if (!LogDebugFile.IsEmpty()) {
      char line[64];
      std::snprintf(line, sizeof(line), "CUDPPort::RecevMsg, recvmsg, ret=%ld", n);
      WriteDebugLogLine(line);
    }
    if (destination.family == AF_INET) {
      char text[16];
      const unsigned char* b = reinterpret_cast<const unsigned char*>(&destination.v4.s_addr);
      std::snprintf(text, sizeof(text), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
      DestinationAddress.Assign(text);
    } else if (destination.family == AF_INET6) {
      sockaddr_in6 a{};
      a.sin6_family = AF_INET6;
      a.sin6_addr = destination.v6;
      char text[60];
      DestinationAddress.Assign(platform::FormatIPv6(a, text, sizeof(text)));
    }
    return n;
  }
  const long n = platform::ReceiveFrom(socketHandle, room, size, from, error, &truncated);
  // The peer of a connected socket is the remote endpoint.
  if (UseConnection) RemoteAddress(from);
  return n;
}

}  // namespace velquor
