// ICMP sockets: raw where allowed, datagram ICMP sockets as the fallback.
#include "platform/icmp_socket.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "platform/socket_errors.h"

namespace velquor {
namespace platform {
namespace {

constexpr int kErrNotPermitted = 1;      // EPERM
constexpr int kErrPermissionDenied = 13;  // EACCES

int OpenWith(int family, int type, int protocol, int& fd) {
  fd = ::socket(family, type | SOCK_CLOEXEC | SOCK_NONBLOCK, protocol);
  return fd >= 0 ? 0 : LastSystemError();
}

}  // namespace

int OpenIcmpSocket(int family, int& fd, IcmpSocketKind& kind) {
  const int protocol = family == AF_INET6 ? static_cast<int>(IPPROTO_ICMPV6) : static_cast<int>(IPPROTO_ICMP);
  kind = IcmpSocketKind::kNone;
  const int rawError = OpenWith(family, SOCK_RAW, protocol, fd);
  if (rawError == 0) {
    kind = IcmpSocketKind::kRaw;
    return 0;
  }
  if (OpenWith(family, SOCK_DGRAM, protocol, fd) == 0) {
    kind = IcmpSocketKind::kDatagram;
    return 0;
  }
  fd = -1;
  return rawError;
}

const char* IcmpPermissionText(int code) {
  if (code != kErrNotPermitted && code != kErrPermissionDenied) return nullptr;
  return "ICMP sockets are not available to this process: a raw socket needs CAP_NET_RAW, and a datagram "
         "ICMP socket needs the process's group within net.ipv4.ping_group_range.";
}

long SendTo(int fd, const void* data, std::size_t length, const sockaddr* to, socklen_t toLength, int& error) {
  long n;
  do {
    n = ::sendto(fd, data, length, MSG_NOSIGNAL, to, toLength);
  } while (n < 0 && errno == EINTR);
  error = n < 0 ? LastSystemError() : 0;
  return n;
}

long ReceiveFrom(int fd, void* buffer, std::size_t size, sockaddr_storage& from, in6_addr* destination, int& error) {
  iovec io{buffer, size};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in6_pktinfo))];
  msghdr message{};
  from = sockaddr_storage{};
  message.msg_name = &from;
  message.msg_namelen = sizeof(from);
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof(control);
  long n;
  do {
    n = ::recvmsg(fd, &message, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    error = LastSystemError();
    return n;
  }
  error = 0;
  if (destination != nullptr) {
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
      if (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_PKTINFO &&
          c->cmsg_len >= CMSG_LEN(sizeof(in6_pktinfo))) {
        in6_pktinfo info;
        std::memcpy(&info, CMSG_DATA(c), sizeof(info));
        *destination = info.ipi6_addr;
      }
    }
  }
  return n;
}

}  // namespace platform
}  // namespace velquor
