// ICMP sockets: raw where allowed, datagram ICMP sockets as the fallback.
#include "platform/sockets/icmp_socket.h"

#include <linux/errqueue.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "platform/sockets/socket_errors.h"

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

int EnableIcmpErrorQueue(int fd, int family) {
  const int on = 1;
  const int rc = family == AF_INET6 ? ::setsockopt(fd, IPPROTO_IPV6, IPV6_RECVERR, &on, sizeof(on))
                                    : ::setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof(on));
  return rc == 0 ? 0 : LastSystemError();
}

long ReceiveIcmpError(int fd, void* buffer, size_t size, IcmpErrorReport& report, int& error) {
  for (;;) {
    char control[512];
    iovec part{buffer, size};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    const long n = ::recvmsg(fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT);
    if (n < 0) {
      error = LastSystemError();
      return -1;
    }
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
      const bool v4 = c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_RECVERR;
      const bool v6 = c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_RECVERR;
      if (!v4 && !v6) continue;
      sock_extended_err ee;
      if (c->cmsg_len < CMSG_LEN(sizeof(ee))) continue;
      std::memcpy(&ee, CMSG_DATA(c), sizeof(ee));
      if (ee.ee_origin != SO_EE_ORIGIN_ICMP && ee.ee_origin != SO_EE_ORIGIN_ICMP6) continue;
      report = IcmpErrorReport{};
      report.type = ee.ee_type;
      report.code = ee.ee_code;
      // The sender's address follows the extended error.
      const size_t room = c->cmsg_len - CMSG_LEN(sizeof(ee));
      const size_t take = room < sizeof(report.offender) ? room : sizeof(report.offender);
      std::memcpy(&report.offender, CMSG_DATA(c) + sizeof(ee), take);
      return n;
    }
  }
}

const char* IcmpPermissionText(int code) {
  if (code != kErrNotPermitted && code != kErrPermissionDenied) return nullptr;
  return "ICMP sockets are not available to this process: a raw socket needs CAP_NET_RAW, and a datagram "
         "ICMP socket needs the process's group within net.ipv4.ping_group_range.";
}

}  // namespace platform
}  // namespace velquor
