// Loopback ports for the tests and benchmarks that start peers of their own:
// ports the system picks, and whether something accepts on one yet.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace velquor::loopback {

// Ports on 127.0.0.1 that the system picks, all bound at once so that no two
// are the same, and none that this process was given before (a fixture that
// asks twice would otherwise now and then get one port for two servers);
// 0 for one that could not be had.
inline std::vector<int> FreePorts(int count) {
  static std::mutex lock;
  static std::set<int> given;
  std::lock_guard<std::mutex> hold(lock);
  std::vector<int> fds, ports;
  for (int i = 0, tries = 0; i < count && tries < 64; ++tries) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0) {
      port = ntohs(a.sin_port);
    }
    // Kept bound while the others are picked, so that the system does not
    // pick it again.
    fds.push_back(fd);
    if (port != 0 && !given.insert(port).second) continue;
    ports.push_back(port);
    ++i;
  }
  for (int fd : fds) {
    if (fd >= 0) close(fd);
  }
  ports.resize(static_cast<std::size_t>(count), 0);
  return ports;
}

// A port nobody listens on just now (0 when none could be had).
inline int FreePort() { return FreePorts(1)[0]; }

// True when a connection to 127.0.0.1:port is accepted.
// The connect gives up after half a second: a listener of some other
// process whose queue is full drops the SYN, and a blocking connect would
// wait for minutes.
inline bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  bool up = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  if (!up && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    int error = 0;
    socklen_t length = sizeof error;
    up = poll(&p, 1, 500) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
  }
  close(fd);
  return up;
}

// Waits up to millis for the port to accept.
inline bool WaitUntilAccepts(int port, int millis = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
  for (;;) {
    if (Accepts(port)) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The inodes of the sockets of a /proc/net table pair ("tcp": TCP, "udp":
// UDP) whose local port is port, in the given state (0A: a TCP listener,
// 07: a UDP socket that is bound and not connected). Reading the tables
// probes a port without binding it, so a peer about to bind it is not
// refused.
inline std::vector<std::string> SocketsOnPort(const std::string& protocol, int port, const char* state) {
  std::vector<std::string> inodes;
  char wanted[8];
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  for (const std::string& table : {"/proc/net/" + protocol, "/proc/net/" + protocol + "6"}) {
    std::ifstream in(table);
    for (std::string line; std::getline(in, line);) {
      // sl, local address, remote address, state, queues, timer,
      // retransmits, uid, timeout, inode.
      std::istringstream fields(line);
      std::string slot, local, remote, st, queues, timer, retransmits, uid, timeout, inode;
      fields >> slot >> local >> remote >> st >> queues >> timer >> retransmits >> uid >> timeout >> inode;
      if (st == state && local.size() > 5 && local.compare(local.size() - 5, 5, wanted) == 0) inodes.push_back(inode);
    }
  }
  return inodes;
}
inline std::vector<std::string> ListeningSockets(int port) { return SocketsOnPort("tcp", port, "0A"); }
inline std::vector<std::string> UdpSockets(int port) { return SocketsOnPort("udp", port, "07"); }

// True once some socket listens on the TCP port (read from /proc, so that
// a peer that serves one connection is not spent by the probe).
inline bool IsListening(int port) { return !ListeningSockets(port).empty(); }

}  // namespace velquor::loopback
