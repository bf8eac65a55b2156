// A scripted hostile S3 endpoint on a thread of the test, on 127.0.0.1 at a
// port the system picks: every connection gets one answer, whatever it
// asked: a head, then a body of a scripted form (whole, cut short, chunked
// without its last chunk, or endless). A body ends when the client goes,
// at kMaxBodyBytes or after kMaxSeconds: every load is bounded.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/net_test_util.h"

namespace velquor::s3_test {

struct HostileAnswer {
  // The status line and header fields, each ended by CR LF (the blank line
  // that ends the head is added).
  std::string head;
  // The body: prefix, then unit repeated, bodyBytes in all (-1: endless).
  std::string prefix;
  std::string unit = "x";
  int64_t bodyBytes = 0;
  // Sent as chunks of at most 64 KiB; lastChunk: the zero-size chunk ends it.
  bool chunked = false;
  bool lastChunk = true;
};

class HostileServer {
 public:
  static constexpr int64_t kMaxBodyBytes = int64_t{512} << 20;
  static constexpr int kMaxSeconds = 30;

  explicit HostileServer(HostileAnswer answer) : answer_(std::move(answer)) {
    if (listener_.port > 0) thread_ = std::thread([this] { Serve(); });
  }
  ~HostileServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  HostileServer(const HostileServer&) = delete;
  HostileServer& operator=(const HostileServer&) = delete;

  bool ok() const { return listener_.port > 0; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(listener_.port); }
  // The request lines received so far.
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> hold(lock_);
    return requests_;
  }
  // The body bytes sent over all connections so far.
  int64_t BodyBytesSent() const { return sent_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{listener_.fd, POLLIN, 0};
      if (poll(&p, 1, 50) != 1) continue;
      const int fd = accept4(listener_.fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      Answer(fd);
      close(fd);
    }
  }
  // The request head, up to its blank line; false when the client goes first.
  bool ReadHead(int fd) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < (1u << 20)) {
      pollfd p{fd, POLLIN, 0};
      if (stop_ || poll(&p, 1, 10000) != 1) return false;
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      head.append(buffer, static_cast<size_t>(n));
    }
    std::lock_guard<std::mutex> hold(lock_);
    requests_.push_back(head.substr(0, head.find("\r\n")));
    return true;
  }
  bool Send(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      if (stop_ || std::chrono::steady_clock::now() > deadline_) return false;
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, 100) != 1) continue;
      const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
  void Answer(int fd) {
    if (!ReadHead(fd)) return;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(kMaxSeconds);
    if (!Send(fd, answer_.head + "\r\n")) return;
    const int64_t total = answer_.bodyBytes < 0 ? kMaxBodyBytes : std::min(answer_.bodyBytes, kMaxBodyBytes);
    // Pieces of 64 KiB: the prefix, then the unit repeated.
    std::string repeated;
    while (repeated.size() < 65536 + answer_.unit.size()) repeated += answer_.unit;
    const int64_t prefix = static_cast<int64_t>(answer_.prefix.size());
    int64_t done = 0;
    while (done < total) {
      std::string piece = done < prefix ? answer_.prefix.substr(static_cast<size_t>(done), 65536)
                                        : repeated.substr(static_cast<size_t>((done - prefix) % static_cast<int64_t>(
                                                                                  answer_.unit.size())),
                                                          65536);
      piece.resize(static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(piece.size()), total - done)));
      done += static_cast<int64_t>(piece.size());
      sent_ += static_cast<int64_t>(piece.size());
      if (answer_.chunked) {
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        piece = size + piece + "\r\n";
      }
      if (!Send(fd, piece)) return;
    }
    if (answer_.chunked && answer_.lastChunk) Send(fd, "0\r\n\r\n");
    // The client reads the close as the end of a body without a length.
    shutdown(fd, SHUT_WR);
  }

  HostileAnswer answer_;
  net_test::LoopbackListener listener_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> sent_{0};
  std::chrono::steady_clock::time_point deadline_;
  std::mutex lock_;
  std::vector<std::string> requests_;
};

}  // namespace velquor::s3_test
