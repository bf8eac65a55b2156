// POSIX sockets behind the library's socket calls.
#include "platform/sockets/socket_calls.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/sendfile.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/sockets/socket_errors.h"

namespace velquor {
namespace platform {
namespace {

struct OptionName {
  int level;
  int name;
};

OptionName NameOf(SocketOption option) {
  switch (option) {
    case SocketOption::kKeepAlive:
      return {SOL_SOCKET, SO_KEEPALIVE};
    case SocketOption::kKeepAliveIdle:
#if defined(TCP_KEEPIDLE)
      return {IPPROTO_TCP, TCP_KEEPIDLE};
#else
      return {IPPROTO_TCP, TCP_KEEPALIVE};
#endif
    case SocketOption::kOobInline:
      return {SOL_SOCKET, SO_OOBINLINE};
    case SocketOption::kNoDelay:
      return {IPPROTO_TCP, TCP_NODELAY};
    case SocketOption::kReuseAddress:
      return {SOL_SOCKET, SO_REUSEADDR};
    case SocketOption::kReusePort:
      return {SOL_SOCKET, SO_REUSEPORT};
    case SocketOption::kReceiveBuffer:
      return {SOL_SOCKET, SO_RCVBUF};
    case SocketOption::kSendBuffer:
      return {SOL_SOCKET, SO_SNDBUF};
    case SocketOption::kReceiveLowWater:
      return {SOL_SOCKET, SO_RCVLOWAT};
    case SocketOption::kDontFragment:
      return {IPPROTO_IP, IP_MTU_DISCOVER};
    case SocketOption::kDontFragmentV6:
      return {IPPROTO_IPV6, IPV6_MTU_DISCOVER};
    case SocketOption::kBroadcast:
      return {SOL_SOCKET, SO_BROADCAST};
    case SocketOption::kDontRoute:
      return {SOL_SOCKET, SO_DONTROUTE};
    case SocketOption::kTypeOfService:
      return {IPPROTO_IP, IP_TOS};
    case SocketOption::kUnicastHops:
      return {IPPROTO_IP, IP_TTL};
    case SocketOption::kUnicastHopsV6:
      return {IPPROTO_IPV6, IPV6_UNICAST_HOPS};
    case SocketOption::kMulticastHops:
      return {IPPROTO_IP, IP_MULTICAST_TTL};
    case SocketOption::kMulticastHopsV6:
      return {IPPROTO_IPV6, IPV6_MULTICAST_HOPS};
    case SocketOption::kMulticastLoop:
      return {IPPROTO_IP, IP_MULTICAST_LOOP};
    case SocketOption::kMulticastLoopV6:
      return {IPPROTO_IPV6, IPV6_MULTICAST_LOOP};
    case SocketOption::kV6Only:
      return {IPPROTO_IPV6, IPV6_V6ONLY};
    case SocketOption::kReceivePacketInfo:
#if defined(IP_RECVPKTINFO)
      return {IPPROTO_IP, IP_RECVPKTINFO};
#else
      return {IPPROTO_IP, IP_PKTINFO};
#endif
    case SocketOption::kReceivePacketInfoV6:
      return {IPPROTO_IPV6, IPV6_RECVPKTINFO};
  }
  return {SOL_SOCKET, 0};
}

bool IsPathMtuOption(SocketOption option) {
  return option == SocketOption::kDontFragment || option == SocketOption::kDontFragmentV6;
}

int Result(int rc) { return rc == 0 ? 0 : LastSystemError(); }

}  // namespace

int OpenStreamSocket(int family, int& fd) {
  fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  return fd >= 0 ? 0 : LastSystemError();
}

int OpenDatagramSocket(int family, int& fd) {
  fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  return fd >= 0 ? 0 : LastSystemError();
}

int CloseDescriptor(int fd) { return Result(::close(fd)); }

int SetNonBlocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL, 0);
  flags = flags < 0 ? O_NONBLOCK : (flags | O_NONBLOCK);
  return Result(::fcntl(fd, F_SETFL, flags));
}

int Bind(int fd, const sockaddr* address, socklen_t length) { return Result(::bind(fd, address, length)); }

int Connect(int fd, const sockaddr* address, socklen_t length) {
  int rc;
  do {
    rc = ::connect(fd, address, length);
  } while (rc != 0 && errno == EINTR);
  return Result(rc);
}

long Send(int fd, const void* data, std::size_t length, int flags, int& error) {
  long n;
  do {
    n = ::send(fd, data, length, flags | MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  error = n < 0 ? LastSystemError() : 0;
  return n;
}

long SendFileBytes(int fd, int fileFd, int64_t offset, std::size_t length, int& error) {
  // sendfile takes no MSG_NOSIGNAL: SIGPIPE is blocked around it, and one
  // it raised (not one pending before) is consumed before the mask returns.
  sigset_t pipe, before, pending;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, &before);
  const bool wasPending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
  long n;
  do {
    off_t at = static_cast<off_t>(offset);
    n = ::sendfile(fd, fileFd, &at, length);
  } while (n < 0 && errno == EINTR);
  error = n < 0 ? LastSystemError() : 0;
  if (n < 0 && errno == EPIPE && !wasPending) {
    const timespec none{};
    while (sigtimedwait(&pipe, nullptr, &none) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return n;
}

long Receive(int fd, void* buffer, std::size_t size, int& error) {
  long n;
  do {
    n = ::recv(fd, buffer, size, 0);
  } while (n < 0 && errno == EINTR);
  error = n < 0 ? LastSystemError() : 0;
  return n;
}

int PendingSocketError(int fd, int& error) {
  int native = 0;
  socklen_t length = sizeof(native);
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &native, &length) != 0) {
    error = 0;
    return LastSystemError();
  }
  error = LibraryErrorFromNative(native);
  return 0;
}

int HasPeer(int fd) {
  sockaddr_storage peer{};
  socklen_t length = sizeof(peer);
  return Result(::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length));
}

bool PeerHasClosed(int fd) {
  char byte = 0;
  const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

int LocalAddress(int fd, sockaddr_storage& address) {
  address = sockaddr_storage{};
  socklen_t length = sizeof(address);
  return Result(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length));
}

int SetOption(int fd, SocketOption option, int value) {
  const OptionName n = NameOf(option);
  // The don't-fragment flag is a path-MTU discovery mode on this platform.
  if (IsPathMtuOption(option)) value = value != 0 ? IP_PMTUDISC_DO : IP_PMTUDISC_DONT;
  return Result(::setsockopt(fd, n.level, n.name, &value, sizeof(value)));
}

int GetOption(int fd, SocketOption option, int& value) {
  const OptionName n = NameOf(option);
  value = 0;
  socklen_t length = sizeof(value);
  const int rc = Result(::getsockopt(fd, n.level, n.name, &value, &length));
  if (IsPathMtuOption(option)) value = value == IP_PMTUDISC_DO ? 1 : 0;
  return rc;
}

int SetLinger(int fd, int onoff, int seconds) {
  linger l{};
  l.l_onoff = onoff;
  l.l_linger = seconds;
  return Result(::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l)));
}

int GetLinger(int fd, int& onoff, int& seconds) {
  linger l{};
  socklen_t length = sizeof(l);
  int rc = Result(::getsockopt(fd, SOL_SOCKET, SO_LINGER, &l, &length));
  onoff = l.l_onoff;
  seconds = l.l_linger;
  return rc;
}

bool ReusePortAvailable() {
  utsname u{};
  if (::uname(&u) != 0) return true;
  char system[sizeof(u.sysname)];
  for (std::size_t i = 0; i < sizeof(system); ++i) {
    char c = u.sysname[i];
    system[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  system[sizeof(system) - 1] = 0;
  if (std::strstr(system, "LINUX") == nullptr) return true;
  int major = 0;
  int minor = 0;
  if (std::sscanf(u.release, "%d.%d", &major, &minor) != 2) return true;
  return major > 3 || (major == 3 && minor >= 9);
}

int WaitForSocket(int fd, bool wantWrite, int timeoutMillis, unsigned& readiness, int& error) {
  readiness = 0;
  error = 0;
  pollfd p{};
  p.fd = fd;
  p.events = static_cast<short>(POLLIN | POLLPRI | (wantWrite ? POLLOUT : 0));
  const int n = ::poll(fd >= 0 ? &p : nullptr, fd >= 0 ? 1 : 0, timeoutMillis < 0 ? 0 : timeoutMillis);
  if (n < 0) {
    error = LastSystemError();
    return -1;
  }
  if (n == 0 || fd < 0) return 0;
  // The sets a select() would report: errors and hang-ups make a descriptor
  // readable (and writable, where writing was asked for).
  if ((p.revents & (POLLIN | POLLHUP | POLLERR)) != 0) readiness |= kReadable;
  if ((p.revents & (POLLOUT | POLLERR)) != 0) readiness |= kWritable;
  if ((p.revents & POLLPRI) != 0) readiness |= kException;
  if ((p.revents & POLLNVAL) != 0) readiness |= kInvalid;
  return readiness != 0 ? 1 : 0;
}

void IgnoreBrokenPipeSignal() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace platform
}  // namespace velquor
