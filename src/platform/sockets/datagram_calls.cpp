// POSIX datagram calls behind platform/datagram_calls.h.
#include "platform/sockets/datagram_calls.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "platform/sockets/socket_errors.h"

namespace velquor {
namespace platform {
namespace {

// Room for the packet information of either family, with slack.
constexpr std::size_t kControlRoom = 1024;

}  // namespace

long SendTo(int fd, const void* data, std::size_t length, const sockaddr* to, socklen_t toLength, int& error) {
  long n;
  do {
    n = ::sendto(fd, data, length, MSG_NOSIGNAL, to, toLength);
  } while (n < 0 && errno == EINTR);
  error = n < 0 ? LastSystemError() : 0;
  return n;
}

namespace {

// recvmsg() of one datagram with the given control room (none: nullptr).
long ReceiveMessage(int fd, void* buffer, std::size_t size, sockaddr_storage& from, void* control,
                    std::size_t controlSize, std::size_t& controlLength, int& error, bool* truncated) {
  iovec part{buffer, size};
  msghdr m{};
  long n;
  do {
    m = msghdr{};
    m.msg_name = &from;
    m.msg_namelen = sizeof(from);
    m.msg_iov = &part;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = controlSize;
    n = ::recvmsg(fd, &m, 0);
  } while (n < 0 && errno == EINTR);
  error = n < 0 ? LastSystemError() : 0;
  controlLength = n < 0 ? 0 : m.msg_controllen;
  if (truncated != nullptr) *truncated = n >= 0 && (m.msg_flags & MSG_TRUNC) != 0;
  return n;
}

}  // namespace

long ReceiveFrom(int fd, void* buffer, std::size_t size, sockaddr_storage& from, int& error, bool* truncated) {
  std::size_t controlLength = 0;
  return ReceiveMessage(fd, buffer, size, from, nullptr, 0, controlLength, error, truncated);
}

DatagramDestination ParseDestinationInfo(const void* control, std::size_t controlLength) {
  DatagramDestination found;
  if (control == nullptr || controlLength < sizeof(cmsghdr)) return found;
  msghdr m{};
  m.msg_control = const_cast<void*>(control);
  m.msg_controllen = controlLength;
  const unsigned char* end = static_cast<const unsigned char*>(control) + controlLength;
  for (cmsghdr* c = CMSG_FIRSTHDR(&m); c != nullptr; c = CMSG_NXTHDR(&m, c)) {
    // A message must hold its header and claim no more than the buffer has.
    if (c->cmsg_len < CMSG_LEN(0)) break;
    const unsigned char* data = CMSG_DATA(c);
    if (c->cmsg_len > static_cast<std::size_t>(end - reinterpret_cast<const unsigned char*>(c))) break;
    const std::size_t dataLength = c->cmsg_len - CMSG_LEN(0);
    if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO && dataLength >= sizeof(in_pktinfo)) {
      in_pktinfo info;
      std::memcpy(&info, data, sizeof(info));
      found.family = AF_INET;
      found.v4 = info.ipi_addr;  // the header's destination address
    } else if (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_PKTINFO && dataLength >= sizeof(in6_pktinfo)) {
      in6_pktinfo info;
      std::memcpy(&info, data, sizeof(info));
      found.family = AF_INET6;
      found.v6 = info.ipi6_addr;
    }
  }
  return found;
}

long ReceiveWithDestination(int fd, void* buffer, std::size_t size, sockaddr_storage& from,
                            DatagramDestination& destination, int& error, bool* truncated) {
  alignas(cmsghdr) unsigned char control[kControlRoom];
  std::size_t controlLength = 0;
  const long n = ReceiveMessage(fd, buffer, size, from, control, sizeof(control), controlLength, error, truncated);
  destination = DatagramDestination{};
  if (n >= 0) destination = ParseDestinationInfo(control, controlLength);
  return n;
}

long SendFromSource(int fd, const void* data, std::size_t length, in_addr source, const sockaddr_in& to,
                    int& error) {
  alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
  iovec part{const_cast<void*>(data), length};
  msghdr m{};
  m.msg_name = const_cast<sockaddr_in*>(&to);
  m.msg_namelen = sizeof(to);
  m.msg_iov = &part;
  m.msg_iovlen = 1;
  m.msg_control = control;
  m.msg_controllen = sizeof(control);
  cmsghdr* c = CMSG_FIRSTHDR(&m);
  c->cmsg_level = IPPROTO_IP;
  c->cmsg_type = IP_PKTINFO;
  c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
  in_pktinfo info{};
  info.ipi_ifindex = 0;
  info.ipi_spec_dst = source;
  std::memcpy(CMSG_DATA(c), &info, sizeof(info));
  long n;
  do {
    n = ::sendmsg(fd, &m, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  error = n < 0 ? LastSystemError() : 0;
  return n;
}

int ChangeGroupV4(int fd, bool join, in_addr group, in_addr interfaceAddress) {
  ip_mreq request{};
  request.imr_multiaddr = group;
  request.imr_interface = interfaceAddress;
  const int rc = ::setsockopt(fd, IPPROTO_IP, join ? IP_ADD_MEMBERSHIP : IP_DROP_MEMBERSHIP, &request, sizeof(request));
  return rc == 0 ? 0 : LastSystemError();
}

int ChangeGroupV6(int fd, bool join, const in6_addr& group, unsigned interfaceIndex) {
  ipv6_mreq request{};
  request.ipv6mr_multiaddr = group;
  request.ipv6mr_interface = interfaceIndex;
  const int rc =
      ::setsockopt(fd, IPPROTO_IPV6, join ? IPV6_JOIN_GROUP : IPV6_LEAVE_GROUP, &request, sizeof(request));
  return rc == 0 ? 0 : LastSystemError();
}

int SetMulticastInterfaceV4(int fd, in_addr interfaceAddress) {
  const int rc = ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &interfaceAddress, sizeof(interfaceAddress));
  return rc == 0 ? 0 : LastSystemError();
}

}  // namespace platform
}  // namespace velquor
