// Listening-socket calls over the POSIX socket interface.
#include "platform/sockets/listening_socket_calls.h"

#include <netinet/in.h>

#include "platform/sockets/socket_errors.h"

namespace velquor {
namespace platform {

int SetIPv6Only(int fd, bool on) {
  const int value = on ? 1 : 0;
  return ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &value, sizeof(value)) == 0 ? 0 : LastSystemError();
}

int Listen(int fd, int backlog) { return ::listen(fd, backlog) == 0 ? 0 : LastSystemError(); }

int Accept(int listeningFd, int& fd) {
  fd = ::accept4(listeningFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  return fd >= 0 ? 0 : LastSystemError();
}

int PeerAddress(int fd, sockaddr_storage& address) {
  socklen_t length = sizeof(address);
  return ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 ? 0 : LastSystemError();
}

}  // namespace platform
}  // namespace velquor
