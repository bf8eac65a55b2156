// A TCP server that records its events, and raw loopback clients for it.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "net/server/tcp_server_base.h"

namespace velquor::server_test {

// Lets a test drive a TCP server and raw socket clients from one thread and then check which
// events were raised. The server's overrides store each event as a Record and call the test's hook
// where one is set. A test usually calls Listen, connects a client to the server's port, sends
// bytes and pumps the server with RunUntil.
struct Record {
  int id;
  int code;
  std::string text;
};

class RecordingServer : public TcpServerBase {
 public:
  int FireConnected(int id, int code, const char* text) override {
    connected.push_back({id, code, text});
    // The record is stored before the hook runs, so a hook already finds its own event in the
    // list.
    if (onConnected) onConnected(id);
    return 0;
  }
  int FireConnectionRequest(const char* address, int port, int32_t& accept) override {
    // Here id holds the port and code the accept value as it came in, before the hook may change
    // it.
    requests.push_back({port, accept, address});
    if (onRequest) onRequest(accept);
    return 0;
  }
  int FireDataIn(int id, const char* text, int length, bool eol) override {
    // The code is 1 when the piece ended with a delimiter, else 0. The explicit length keeps zero
    // bytes in the data.
    data.push_back({id, eol ? 1 : 0, std::string(text, static_cast<size_t>(length))});
    if (onData) onData(id, std::string(text, static_cast<size_t>(length)), eol);
    return 0;
  }
  int FireDisconnected(int id, int code, const char* text) override {
    disconnected.push_back({id, code, text});
    return 0;
  }
  int FireError(int id, int code, const char* text) override {
    errors.push_back({id, code, text});
    return 0;
  }
  int FireReadyToSend(int id) override {
    ++readyToSend;
    if (onReady) onReady(id);
    return 0;
  }
  using TcpServerBase::FireError;

  // DoEvents until done() holds; false after limitMs.
  bool RunUntil(const std::function<bool()>& done, int limitMs = 5000) {
    const auto start = std::chrono::steady_clock::now();
    // The condition is tested first, so one that already holds returns true without a DoEvents
    // call. The limit is checked only between calls.
    while (!done()) {
      if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(limitMs)) return false;
      DoEvents();
    }
    return true;
  }
  int Listen() {
    SetLocalHost("127.0.0.1");
    return SetListening(true);
  }

  std::vector<Record> connected, requests, data, disconnected, errors;
  int readyToSend = 0;
  std::function<void(int)> onConnected;
  std::function<void(int32_t&)> onRequest;
  std::function<void(int, const std::string&, bool)> onData;
  std::function<void(int)> onReady;
};

// A blocking loopback client socket.
inline int Connect(int port, int receiveBuffer = 0) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Set before connect, because TCP settles the window scale during the handshake.
  if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

inline void SendAllBytes(int fd, const std::string& s) {
  size_t off = 0;
  // A send may take only part of the bytes, so the loop continues from off. An error ends it
  // silently, and MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
  while (off < s.size()) {
    const ssize_t n = send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
    if (n <= 0) return;
    off += static_cast<size_t>(n);
  }
}

// What the client can read within waitMs (until the peer closes).
inline std::string ReadFor(int fd, int waitMs, size_t want = SIZE_MAX, bool* closed = nullptr) {
  std::string out;
  const auto start = std::chrono::steady_clock::now();
  // The want value is a threshold, not a cap: with want 5 and 12 bytes ready, all 12 are returned.
  while (out.size() < want) {
    // Recomputed on each pass so that waitMs bounds the whole read: after 30 of 100 ms, poll waits
    // at most 70.
    const int left = waitMs - static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   std::chrono::steady_clock::now() - start)
                                                   .count());
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) break;
    char buffer[65536];
    const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
    if (n <= 0) {
      // Set on end of stream or a receive error and otherwise left untouched, so the caller must
      // initialise it to false.
      if (closed != nullptr) *closed = true;
      break;
    }
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

// The count includes the "." and ".." entries and the descriptor opendir itself holds, so it is
// useful for comparing before and after, not as an exact number.
inline int OpenDescriptorCount() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  while (readdir(d) != nullptr) ++n;
  closedir(d);
  return n;
}

}  // namespace velquor::server_test
