// The socket calls of a TCP server: the IPv6-only choice, listen, accept and
// the peer address. Results are library error codes (platform/socket_errors.h),
// as in socket_calls.h.
#pragma once

#include <sys/socket.h>

namespace velquor {
namespace platform {

// IPV6_V6ONLY on an AF_INET6 socket. 0 or a code.
int SetIPv6Only(int fd, bool on);
int Listen(int fd, int backlog);
// One pending connection as a new non-blocking, close-on-exec descriptor.
// 0 or a code (35 when none is pending).
int Accept(int listeningFd, int& fd);
int PeerAddress(int fd, sockaddr_storage& address);

}  // namespace platform
}  // namespace velquor
