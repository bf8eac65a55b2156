// Shared pieces of the connection-layer tests: a TCP connection that records
// its callbacks, a socat peer that stops with the test, a settable clock and
// a bounded wait loop. Every address used is a loopback one.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "loopback_ports.h"

#include "net/socat_peer.h"
#include "net/tcp_client_socket.h"

namespace velquor::net_test {

// A clock the tests move by hand (SocketComponentBase::clockMs).
inline uint64_t g_fakeNow = 0;
inline uint64_t FakeClock() { return g_fakeNow; }

inline int64_t ElapsedMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

// A listening socket on 127.0.0.1 with a port of the system's choice.
struct LoopbackListener {
  LoopbackListener() {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(fd, 8) != 0) return;
    socklen_t n = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
  }
  ~LoopbackListener() {
    if (fd >= 0) close(fd);
  }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;
  int fd = -1;
  int port = 0;  // 0 when the listener could not be set up
};

// A port on 127.0.0.1 where nothing listens.
inline int ClosedLoopbackPort() { return loopback::FreePort(); }

// True when 127.0.0.1:port accepts a connection now.
inline bool LoopbackAcceptsNow(int port) { return loopback::Accepts(port); }

// True once 127.0.0.1:port accepts a connection, polled for up to limitMs:
// a peer that cannot report its port is ready.
inline bool LoopbackAccepts(int port, int limitMs = 5000) { return loopback::WaitUntilAccepts(port, limitMs); }

// A TCP connection whose upper-level callbacks record what they are given.
class RecordingSocket : public TcpClientSocket {
 public:
  struct Piece {
    std::string data;
    bool eol;
  };

  int OnSocketConnected(int code) override {
    connects.push_back(code);
    if (onConnected) onConnected(code);
    return 0;
  }
  int OnSocketClosed(int code) override {
    closes.push_back(code);
    return 0;
  }
  int OnSocketData(char* data, int length, bool eol) override {
    pieces.push_back({std::string(data, static_cast<size_t>(length)), eol});
    received += static_cast<size_t>(length);
    if (RecordLength > 0) DeliverRecords(data, length, eol);
    if (onData) onData(pieces.back());
    return 0;
  }
  int ForwardError(int code, const char* text) override {
    errors.push_back({code, text != nullptr ? text : ""});
    return 0;
  }
  int OnSocketWritable() override {
    ++writable;
    return 0;
  }
  int ReportConnectionStatus(const char* text, int code) override {
    statuses.push_back({code, text != nullptr ? text : ""});
    return 0;
  }
  int OnRecordReceived(char* data, int length, bool eol) override {
    records.push_back({std::string(data, static_cast<size_t>(length)), eol});
    if (onRecord) onRecord(records.back());
    return 0;
  }
  int OnProtocolNotice(int, const char* text, const char*) override {
    notices.push_back(text != nullptr ? text : "");
    return 0;
  }

  // Runs wait steps of SelectWaitMillis until done() holds; false when
  // limitMs passed first (or a step stopped).
  bool WaitUntil(const std::function<bool()>& done, int limitMs = 5000) {
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
      if (ElapsedMs(start) > limitMs) return false;
      if (Wait(SelectWaitMillis, this) == 0) return done();
    }
    return true;
  }

  // Connects to 127.0.0.1 (or ::1 with ipv6) and waits for the result.
  int ConnectTo(int port, bool ipv6 = false) {
    if (ipv6) UseIPv6 = true;
    int rc = SetRemoteHost(ipv6 ? "::1" : "127.0.0.1");
    if (rc == 0) rc = SetRemotePort(port);
    if (rc == 0) rc = SetConnected(true);
    if (rc != 0) return rc;
    if (!WaitUntil([this] { return !connects.empty(); })) return -1;
    return connects.back();
  }

  std::string Joined() const {
    std::string all;
    for (const Piece& p : pieces) all += p.data;
    return all;
  }

  std::vector<int> connects;
  std::vector<int> closes;
  std::vector<Piece> pieces;
  std::vector<Piece> records;
  std::vector<std::pair<int, std::string>> errors;
  std::vector<std::pair<int, std::string>> statuses;
  std::vector<std::string> notices;
  size_t received = 0;
  int writable = 0;
  std::function<void(int)> onConnected;
  std::function<void(const Piece&)> onData;
  std::function<void(const Piece&)> onRecord;
};

// A socat listener that stops when the test ends.
class Socat {
 public:
  Socat(const char* listen, const char* other) { started_ = SocatStart(&peer_, listen, other) == 0; }
  ~Socat() { SocatStop(&peer_); }
  Socat(const Socat&) = delete;
  Socat& operator=(const Socat&) = delete;
  bool ok() const { return started_; }
  int port() const { return peer_.port; }

 private:
  SocatPeer peer_{};
  bool started_ = false;
};

// An echo server on 127.0.0.1 (or ::1) for each accepted connection.
inline const char* kEchoV4 = "TCP4-LISTEN:0,bind=127.0.0.1,reuseaddr,fork";
inline const char* kEchoV6 = "TCP6-LISTEN:0,bind=[::1],reuseaddr,fork";

#define REQUIRE_SOCAT(peer)                                      \
  do {                                                           \
    if (!SocatAvailable()) GTEST_SKIP() << "socat is not installed"; \
    ASSERT_TRUE((peer).ok()) << "socat did not start";           \
  } while (0)

}  // namespace velquor::net_test
