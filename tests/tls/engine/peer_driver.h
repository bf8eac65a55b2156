// Drives an engine over a loopback TCP connection to a real TLS peer: the
// peer runs as a process group of its own (tests/peer_process.h), the
// engine's output goes to the socket and what comes back into the engine,
// bounded in time.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tls/engine/memory_owner.h"
#include "tls/tls_oracle.h"
#include "loopback_ports.h"
#include "peer_process.h"

namespace velquor::tls_test {

using loopback::FreePort;
using peer_test::PeerProcess;

// A client engine of owner for the protocols, that expects "localhost"
// and trusts the certificates of the file root.
inline void InitLocalhostClient(TlsEngine& engine, MemoryOwner& owner, int protocols, const std::string& root) {
  engine.Init(&owner, 1);
  engine.enabledProtocols = protocols;
  engine.SetRemoteHostName("localhost");
  engine.SetCACertFilePaths(root.c_str());
}

inline int ConnectLoopback(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The openssl command: the package's own files as scripts/install-deps.sh
// unpacks them (with their library and configuration), so a machine's cut-down
// libssl or system configuration does not change the peer; the installed
// openssl where they are not unpacked.
inline std::string OpensslCommand() {
  const std::string dir = "/opt/velquor-peers/openssl";
  if (access((dir + "/usr/bin/openssl").c_str(), X_OK) != 0) return "openssl";
  return "env OPENSSL_CONF=" + dir + "/etc/ssl/openssl.cnf LD_LIBRARY_PATH=" + dir + "/usr/lib/x86_64-linux-gnu " + dir +
         "/usr/bin/openssl";
}

// One openssl s_server for one connection (-naccept 1) with its status
// page (-www), on a free port; its output in a scratch folder.
struct OpensslServer {
  TempDir dir;
  int port = FreePort();
  PeerProcess process;
  OpensslServer(const std::string& cert, const std::string& key, const std::string& options)
      : process(OpensslCommand() + " s_server -accept 127.0.0.1:" + std::to_string(port) + " -naccept 1 -www -cert " +
                    cert + " -key " + key + " " + options,
                dir.File("server.out")) {}
  bool Up() { return process.WaitListening(port); }
  std::string Output() const { return dir.Read("server.out"); }
  // Why it is not up: its exit status and output.
  std::string Why() { return process.Why(); }
};

// One engine on one socket.
class Connection {
 public:
  explicit Connection(int fd) : fd_(fd) {}
  ~Connection() {
    if (fd_ >= 0) close(fd_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  bool Ok() const { return fd_ >= 0; }

  // Start, then records both ways until the handshake completes, the engine
  // fails (its code) or the time runs out (-2). 0 when complete.
  int Handshake(TlsEngine& engine, MemoryOwner& owner, int millis = 10000) {
    int rc = engine.Start();
    return Pump(engine, owner, millis, rc, [&] { return owner.handshakeCompleted > 0; });
  }
  // Sends data, then reads until the delivered plaintext holds expected (0),
  // the engine fails, the peer closes (-3) or the time runs out (-2).
  int Exchange(TlsEngine& engine, MemoryOwner& owner, const std::string& data, const std::string& expected,
               int millis = 10000) {
    int sent = 0;
    int rc = data.empty() ? 0 : engine.SendApplicationData(data.data(), static_cast<int>(data.size()), sent);
    return Pump(engine, owner, millis, rc, [&] { return owner.delivered.find(expected) != std::string::npos; });
  }

 private:
  template <class Done>
  int Pump(TlsEngine& engine, MemoryOwner& owner, int millis, int rc, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
    for (;;) {
      if (owner.written.size() > flushed_) {
        const std::string out = owner.written.substr(flushed_);
        if (write(fd_, out.data(), out.size()) != static_cast<ssize_t>(out.size())) return -3;
        flushed_ = owner.written.size();
        chunks.emplace_back(true, out);
      }
      if (rc != 0) return rc;
      if (done()) return 0;
      if (std::chrono::steady_clock::now() >= deadline) return -2;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buffer[32768];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return done() ? 0 : -3;
      received.append(buffer, static_cast<size_t>(n));
      chunks.emplace_back(false, std::string(buffer, static_cast<size_t>(n)));
      rc = engine.ProcessReceivedBytes(buffer, static_cast<int>(n));
    }
  }

  int fd_;
  size_t flushed_ = 0;

 public:
  std::string received;  // every byte the peer sent
  // What crossed the socket in order: (sent by the engine, bytes).
  std::vector<std::pair<bool, std::string>> chunks;
};

}  // namespace velquor::tls_test
