// ICMP sockets: raw where allowed, datagram ICMP sockets as the fallback.
#include "platform/icmp_socket.h"

#include <netinet/in.h>
#include <sys/socket.h>


#include "platform/socket_errors.h"

namespace velquor {
namespace platform {
namespace {

constexpr int kErrNotPermitted = 1;      // EPERM
constexpr int kErrPermissionDenied = 13;  // EACCES

// Close-on-exec and non-blocking mode are set by the socket call itself, so the descriptor never
// exists without them. The error is read straight after the call, before another call can replace
// it.
int OpenWith(int family, int type, int protocol, int& fd) {
  fd = ::socket(family, type | SOCK_CLOEXEC | SOCK_NONBLOCK, protocol);
  return fd >= 0 ? 0 : LastSystemError();
}

}  // namespace

// Any family other than AF_INET6 gets the IPv4 protocol. When both attempts fail, the raw socket's
// error is returned and the datagram one is dropped.
int OpenIcmpSocket(int family, int& fd, IcmpSocketKind& kind) {
  const int protocol = family == AF_INET6 ? static_cast<int>(IPPROTO_ICMPV6) : static_cast<int>(IPPROTO_ICMP);
  kind = IcmpSocketKind::kNone;
  const int rawError = OpenWith(family, SOCK_RAW, protocol, fd);
  if (rawError == 0) {
    kind = IcmpSocketKind::kRaw;
    return 0;
  }
  // Tried after any failure of the raw socket, not only a refused permission.
  if (OpenWith(family, SOCK_DGRAM, protocol, fd) == 0) {
    kind = IcmpSocketKind::kDatagram;
    return 0;
  }
  fd = -1;
  return rawError;
}

// Null for any other code, so the caller needs its own text then.
const char* IcmpPermissionText(int code) {
  if (code != kErrNotPermitted && code != kErrPermissionDenied) return nullptr;
  return "ICMP sockets are not available to this process: a raw socket needs CAP_NET_RAW, and a datagram "
         "ICMP socket needs the process's group within net.ipv4.ping_group_range.";
}

}  // namespace platform
}  // namespace velquor
