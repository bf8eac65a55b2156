// A TLS server engine on a loopback socket for the tests against real
// clients: it serves a bounded number of connections one after another in a
// thread of its own, each with a fresh engine that the test configures (or
// one engine started again for each, which keeps its session cache),
// answers the first application data with a line of its own, and keeps what
// each connection logged, reported and received. Every wait is bounded.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tls/engine/memory_owner.h"
#include "tls/engine/tls_engine.h"

namespace velquor::tls_test {

// The owner of a server engine: writes go to the socket.
class SocketOwner : public MemoryOwner {
 public:
  int fd = -1;
  int WriteToSocket(const char* data, int length, int& sent) override {
    sent = 0;
    while (sent < length) {
      const ssize_t n = ::send(fd, data + sent, static_cast<size_t>(length - sent), MSG_NOSIGNAL);
      if (n <= 0) return 10053;
      sent += static_cast<int>(n);
    }
    return MemoryOwner::WriteToSocket(data, length, sent);
  }
};

struct ServedConnection {
  std::vector<std::string> logs;
  std::string lastError;
  int rc = 0;  // the first failing ProcessReceivedBytes
  bool completed = false;
  std::string received;  // decrypted application data
  std::string remoteSignatureScheme, localSignatureScheme;
  int version = 0;
  uint32_t suite = 0;
  bool resumed = false;
  bool Logged(const std::string& line) const {
    for (const std::string& l : logs) {
      if (l == line) return true;
    }
    return false;
  }
};

class LoopbackTlsServer {
 public:
  // configure sets up each connection's engine after Init (role server).
  using Configure = std::function<void(TlsEngine&)>;

  LoopbackTlsServer(Configure configure, int connections = 1, std::string reply = "velquor\n",
                    int seconds = 15, bool oneEngine = false)
      : configure_(std::move(configure)), reply_(std::move(reply)), oneEngine_(oneEngine) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 64) != 0) {
      close(listener_);
      listener_ = -1;
      return;
    }
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    thread_ = std::thread([this, connections] {
      for (int i = 0; i < connections && !stop_ && Serve(); ++i) {
      }
    });
  }
  ~LoopbackTlsServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) close(listener_);
  }
  LoopbackTlsServer(const LoopbackTlsServer&) = delete;
  LoopbackTlsServer& operator=(const LoopbackTlsServer&) = delete;

  int Port() const { return port_; }
  // Waits until count connections have ended, at most millis (and never
  // past the deadline); the clients have usually finished already.
  std::vector<ServedConnection> Wait(int count = 1, int millis = 3000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
    while (std::chrono::steady_clock::now() < deadline_ && std::chrono::steady_clock::now() < until) {
      {
        std::lock_guard<std::mutex> guard(lock_);
        if (static_cast<int>(served_.size()) >= count) return served_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::lock_guard<std::mutex> guard(lock_);
    return served_;
  }
  void Stop() { stop_ = true; }

 private:
  // One connection from accept to the peer's close; false when no
  // connection came before the deadline.
  bool Serve() {
    int fd = -1;
    while (fd < 0 && !stop_ && std::chrono::steady_clock::now() < deadline_) {
      pollfd p{listener_, POLLIN, 0};
      if (poll(&p, 1, 50) == 1) fd = accept(listener_, nullptr, nullptr);
    }
    if (fd < 0) return false;
    SocketOwner owner;
    owner.fd = fd;
    if (!oneEngine_ || kept_ == nullptr) kept_ = std::make_unique<TlsEngine>();
    TlsEngine* engine = kept_.get();
    engine->Init(&owner, 0);
    configure_(*engine);
    ServedConnection result;
    result.rc = engine->Start();
    bool replied = false;
    while (result.rc == 0 && !stop_ && std::chrono::steady_clock::now() < deadline_) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 50) != 1) continue;
      char buffer[16384];
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      result.rc = engine->ProcessReceivedBytes(buffer, static_cast<int>(n));
      if (result.rc == 0 && !replied && !owner.delivered.empty() && !reply_.empty()) {
        int sent = 0;
        engine->SendApplicationData(reply_.data(), static_cast<int>(reply_.size()), sent);
        replied = true;
      }
      if (engine->handshakeStep == TlsHandshakeStep::Closing) break;
    }
    result.logs = owner.logs;
    result.lastError = owner.lastErrorText;
    result.completed = owner.handshakeCompleted > 0;
    result.received = owner.delivered;
    result.remoteSignatureScheme = engine->remoteSignatureScheme.CStr();
    result.localSignatureScheme = engine->localSignatureScheme.CStr();
    // A finished handshake has given its pending record back; its values
    // are those in force.
    const TlsHandshakeSecrets& negotiated = engine->HasPending() ? engine->Pending() : engine->currentState;
    result.version = negotiated.version;
    result.suite = negotiated.writeSelection.Suite.Code;
    result.resumed = engine->resumed != 0;
    engine->Init(nullptr, 0);  // the owner ends with this connection
    // Let the peer read what was written last (an alert) before the close.
    shutdown(fd, SHUT_WR);
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 200) == 1) {
      char drain[4096];
      (void)!read(fd, drain, sizeof drain);
    }
    close(fd);
    std::lock_guard<std::mutex> guard(lock_);
    served_.push_back(std::move(result));
    return true;
  }

  Configure configure_;
  std::string reply_;
  bool oneEngine_;
  std::unique_ptr<TlsEngine> kept_;
  int listener_ = -1;
  int port_ = 0;
  std::chrono::steady_clock::time_point deadline_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex lock_;
  std::vector<ServedConnection> served_;
};

}  // namespace velquor::tls_test
