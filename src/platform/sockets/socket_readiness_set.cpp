// The readiness set over epoll.
#include "platform/sockets/socket_readiness_set.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/sockets/socket_errors.h"

namespace velquor {
namespace platform {
namespace {

// Upper bound on what one Wait returns: with a capacity of 200 it still fills at most 64 entries,
// and descriptors that stay ready are reported by later calls.
constexpr int kBatch = 64;

uint32_t EventsFor(bool wantWrite, bool wantRead) {
  return (wantRead ? EPOLLIN | EPOLLPRI : 0u) | (wantWrite ? EPOLLOUT : 0u);
}

unsigned ReadinessOf(uint32_t events) {
  unsigned r = 0;
  // A hang-up or error counts as readable so that the caller's next read meets it; EPOLLERR alone
  // gives kReadable | kWritable, 3.
  if ((events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0) r |= kReadable;
  if ((events & (EPOLLOUT | EPOLLERR)) != 0) r |= kWritable;
  if ((events & EPOLLPRI) != 0) r |= kException;
  return r;
}

}  // namespace

SocketReadinessSet::~SocketReadinessSet() {
  if (epollFd_ >= 0) ::close(epollFd_);
}

int SocketReadinessSet::Open() {
  // Watch and Wait both come through here, so the first of them creates the epoll descriptor;
  // after a failure it stays negative and the next call tries again.
  if (epollFd_ >= 0) return 0;
  epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
  return epollFd_ >= 0 ? 0 : LastSystemError();
}

int SocketReadinessSet::Watch(int fd, bool wantWrite, bool wantRead) {
  int rc = Open();
  if (rc != 0) return rc;
  epoll_event e{};
  e.events = EventsFor(wantWrite, wantRead);
  e.data.fd = fd;
  // Modifying comes first because the class keeps no list of its descriptors: ENOENT tells that fd
  // is new, and only then is it added and counted.
  if (::epoll_ctl(epollFd_, EPOLL_CTL_MOD, fd, &e) == 0) return 0;
  if (errno != ENOENT) return LastSystemError();
  if (::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &e) != 0) return LastSystemError();
  ++count_;
  return 0;
}

int SocketReadinessSet::Unwatch(int fd) {
  if (epollFd_ < 0) return 0;
  if (::epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr) != 0) {
    // Closing a descriptor removes it from the set by itself.
    return (errno == ENOENT || errno == EBADF) ? 0 : LastSystemError();
  }
  --count_;
  return 0;
}

int SocketReadinessSet::Wait(int timeoutMillis, ReadyDescriptor* ready, int capacity, int& error) {
  error = 0;
  int rc = Open();
  if (rc != 0) {
    error = rc;
    return -1;
  }
  if (ready == nullptr || capacity < 1) return 0;
  epoll_event events[kBatch];
  // epoll_wait takes -1 as waiting without limit, so a negative timeout becomes 0 and only polls.
  const int n = ::epoll_wait(epollFd_, events, capacity < kBatch ? capacity : kBatch,
                             timeoutMillis < 0 ? 0 : timeoutMillis);
  if (n < 0) {
    error = LastSystemError();
    return -1;
  }
  for (int i = 0; i < n; ++i) {
    ready[i].fd = events[i].data.fd;
    ready[i].readiness = ReadinessOf(events[i].events);
  }
  return n;
}

}  // namespace platform
}  // namespace velquor
