// Loopback echo load, shared by the server's load test and its benchmark:
// a client driver thread with many non-blocking connections, each doing a
// number of line round trips in order, and a minimal epoll echo server as
// the baseline. Bounded in count and time; everything stops by itself.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace velquor::echo_load {

struct Result {
  long roundTrips = 0;
  long mismatches = 0;  // replies lost, changed or out of order
  double seconds = 0;
  bool finished = false;
};

// clients connections to 127.0.0.1:port, each sending "<client> <n>\n" and
// waiting for the same line back, rounds times; gives up after limitMs.
inline Result RunClients(int port, int clients, int rounds, int limitMs) {
  Result r;
  struct Client {
    int fd;
    int round;
    std::string expect;
    std::string got;
  };
  std::vector<Client> cs(static_cast<size_t>(clients));
  const int ep = epoll_create1(EPOLL_CLOEXEC);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const auto start = std::chrono::steady_clock::now();
  int done = 0;
  auto sendNext = [&](Client& c, int i) {
    c.expect = std::to_string(i) + " " + std::to_string(c.round) + "\n";
    c.got.clear();
    (void)!send(c.fd, c.expect.data(), c.expect.size(), MSG_NOSIGNAL);
  };
  for (int i = 0; i < clients; ++i) {
    Client& c = cs[static_cast<size_t>(i)];
    c.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    c.round = 0;
    if (connect(c.fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
      ++r.mismatches;
      continue;
    }
    fcntl(c.fd, F_SETFL, O_NONBLOCK);
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.u32 = static_cast<uint32_t>(i);
    epoll_ctl(ep, EPOLL_CTL_ADD, c.fd, &e);
    sendNext(c, i);
  }
  epoll_event events[256];
  while (done < clients) {
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(limitMs)) break;
    const int n = epoll_wait(ep, events, 256, 100);
    for (int k = 0; k < n; ++k) {
      const int i = static_cast<int>(events[k].data.u32);
      Client& c = cs[static_cast<size_t>(i)];
      char b[4096];
      const ssize_t got = recv(c.fd, b, sizeof(b), 0);
      if (got <= 0) {
        ++r.mismatches;
        epoll_ctl(ep, EPOLL_CTL_DEL, c.fd, nullptr);
        ++done;
        continue;
      }
      c.got.append(b, static_cast<size_t>(got));
      if (c.got.size() < c.expect.size()) continue;
      if (c.got != c.expect) ++r.mismatches;
      ++r.roundTrips;
      if (++c.round == rounds) {
        epoll_ctl(ep, EPOLL_CTL_DEL, c.fd, nullptr);
        ++done;
      } else {
        sendNext(c, i);
      }
    }
  }
  r.finished = done == clients;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (Client& c : cs) close(c.fd);
  close(ep);
  return r;
}

// The baseline: a minimal epoll echo server on its own thread. Stops when
// stop is set.
class MinimalEchoServer {
 public:
  MinimalEchoServer() {
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    listen(listenFd_, 1024);
    socklen_t len = sizeof(a);
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~MinimalEchoServer() {
    stop_ = true;
    thread_.join();
    close(listenFd_);
  }
  int port = 0;

 private:
  void Run() {
    const int ep = epoll_create1(EPOLL_CLOEXEC);
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = listenFd_;
    epoll_ctl(ep, EPOLL_CTL_ADD, listenFd_, &e);
    std::vector<int> open;
    epoll_event events[256];
    while (!stop_) {
      const int n = epoll_wait(ep, events, 256, 20);
      for (int k = 0; k < n; ++k) {
        const int fd = events[k].data.fd;
        if (fd == listenFd_) {
          const int c = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
          if (c < 0) continue;
          epoll_event ce{};
          ce.events = EPOLLIN;
          ce.data.fd = c;
          epoll_ctl(ep, EPOLL_CTL_ADD, c, &ce);
          open.push_back(c);
          continue;
        }
        char b[4096];
        const ssize_t got = recv(fd, b, sizeof(b), 0);
        if (got <= 0) {
          epoll_ctl(ep, EPOLL_CTL_DEL, fd, nullptr);
          continue;
        }
        (void)!send(fd, b, static_cast<size_t>(got), MSG_NOSIGNAL);
      }
    }
    for (int fd : open) close(fd);
    close(ep);
  }
  int listenFd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace velquor::echo_load
