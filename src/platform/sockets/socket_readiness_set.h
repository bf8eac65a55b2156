// SocketReadinessSet: readiness of many descriptors in one wait (over epoll),
// for engines that watch more sockets than one, such as a server with its
// connections. It has
// no limit on descriptor numbers and reports the same readiness bits as
// WaitForSocket (platform/socket_calls.h), level-triggered.
#pragma once

#include <cstdint>

#include "platform/sockets/socket_calls.h"

namespace velquor {
namespace platform {

struct ReadyDescriptor {
  int fd;
  unsigned readiness;  // SocketReadiness bits
};

class SocketReadinessSet {
 public:
  SocketReadinessSet() = default;
  SocketReadinessSet(const SocketReadinessSet&) = delete;
  SocketReadinessSet& operator=(const SocketReadinessSet&) = delete;
  ~SocketReadinessSet();

  // Watches fd for reading (unless wantRead is false) and for writing when
  // wantWrite, or changes what is watched when fd is already in the set. A
  // descriptor watched for neither still reports hang-ups and errors. 0 or a
  // code.
  int Watch(int fd, bool wantWrite, bool wantRead = true);
  // Stops watching fd; 0 also when it was not watched.
  int Unwatch(int fd);
  int Count() const { return count_; }

  // Waits up to timeoutMillis (0: not at all) and fills at most capacity
  // entries of ready. Returns the number filled (0 when the time ran out), or
  // -1 with error set (4 when a signal interrupted the wait).
  int Wait(int timeoutMillis, ReadyDescriptor* ready, int capacity, int& error);

 private:
  int Open();

  int epollFd_ = -1;
  int count_ = 0;
};

}  // namespace platform
}  // namespace velquor
