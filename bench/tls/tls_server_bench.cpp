// Server handshakes per second on loopback, driven by `openssl s_time -new`
// (a new TLS 1.3 handshake per connection, its count over the real time;
// with -reuse each connection resumes the first one's ticket and carries a
// request and its answer): the library's engine as the
// server against `openssl s_server` with the same certificate, for X25519
// with an ECDSA-P256 and with an RSA-2048 certificate. Both servers serve
// one connection at a time; s_time and both servers are given one openssl
// configuration of their own that names X25519 as the only group. The
// machine is shared, so the two servers are measured back to back in rounds
// and the median of the rounds' ratios is printed as ours/peer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tls/engine/tls_engine.h"

#include "bench_ratio.h"
#include "tls_bench_peers.h"

namespace {

using velquor::bench::Certificates;
using velquor::bench::OpensslServer;
using velquor::bench::Shell;

constexpr int kRounds = 5;
constexpr int kSeconds = 3;

int Listen(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 128) != 0) {
    close(fd);
    return -1;
  }
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

// The openssl configuration of s_server and s_time: X25519 alone.
std::string WriteOpensslConfig(const Certificates& certificates) {
  std::ofstream(certificates.File("openssl.cnf")) << "openssl_conf = init\n[init]\nssl_conf = ssl\n[ssl]\n"
                                                     "system_default = tls\n[tls]\nGroups = X25519\n";
  return "OPENSSL_CONF=" + certificates.File("openssl.cnf") + " ";
}

// The owner of a served connection: writes go to the socket.
class SocketOwner : public velquor::TlsEngineOwner {
 public:
  int fd = -1;
  int TlsError(int, const char* text) override {
    if (lastError.empty() && text != nullptr) lastError = text;
    return 0;
  }
  int TlsLog(const char*) override { return 0; }
  int VerifyPeerCertificate(const char*, int, velquor::CertificateHandle*, int, const char*, int&) override {
    return 0;
  }
  int WriteToSocket(const char* data, int length, int& sent) override {
    sent = 0;
    while (sent < length) {
      const ssize_t n = ::send(fd, data + sent, static_cast<size_t>(length - sent), MSG_NOSIGNAL);
      if (n <= 0) return 10053;
      sent += static_cast<int>(n);
    }
    return 0;
  }
  int TlsStatus(int code, const char* text) override {
    if (lastError.empty() && text != nullptr) lastError = text;
    return code;
  }
  int HandshakeComplete(const char*) override { return ++completed, 0; }
  int DeliverPlaintext(char*, int length) override {
    if (length > 0) request = true;
    return 0;
  }
  int ClientCertificateRequest(const char*, const char*, int&, velquor::ByteString&, velquor::ByteString&,
                               velquor::ByteString&) override {
    return 0;
  }
  int completed = 0;
  bool request = false;   // the client sent data (s_time -www): answered, then closed
  std::string lastError;  // the first error text of the connection
};

// The library's server: one connection after another until stopped; each
// connection has its engine with the certificate loaded once.
class EngineServer {
 public:
  EngineServer(const Certificates& certificates, const std::string& kind) {
    listener_ = Listen(port_);
    velquor::ByteString store;
    store.Assign(certificates.File(kind + ".both.pem").c_str());
    certificate_.Load(6, store, "", "*");
    thread_ = std::thread([this] { Run(); });
  }
  ~EngineServer() {
    stop_ = true;
    thread_.join();
    close(listener_);
  }
  int Port() const { return port_; }
  int Completed() const { return completed_; }
  int Resumed() const { return resumed_; }
  // The first error of a connection that completed no handshake.
  std::string Failure() {
    std::lock_guard<std::mutex> guard(lock_);
    return failure_;
  }

 private:
  void Run() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (poll(&p, 1, 50) != 1) continue;
      const int fd = accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      const int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      SocketOwner owner;
      owner.fd = fd;
      auto engine = std::make_unique<velquor::TlsEngine>();
      engine->Init(&owner, 0);
      engine->enabledProtocols = 0x3000;
      engine->localCertificate.CopyFrom(certificate_);
      int rc = engine->Start();
      char buffer[16384];
      while (rc == 0 && !stop_) {
        pollfd q{fd, POLLIN, 0};
        if (poll(&q, 1, 1000) != 1) break;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        rc = engine->ProcessReceivedBytes(buffer, static_cast<int>(n));
        if (rc == 0 && owner.request) {
          static const char kAnswer[] = "HTTP/1.0 200 ok\r\n\r\nvelquor\n";
          int sent = 0;
          engine->SendApplicationData(kAnswer, static_cast<int>(sizeof kAnswer - 1), sent);
          engine->SendCloseNotify();  // a clean end keeps the session resumable for the client
          break;
        }
      }
      completed_ += owner.completed;
      resumed_ += engine->resumed != 0 ? 1 : 0;
      if (owner.completed == 0 && !owner.lastError.empty()) {
        std::lock_guard<std::mutex> guard(lock_);
        if (failure_.empty()) failure_ = owner.lastError;
      }
      close(fd);
    }
  }

  velquor::TlsCertificateSlot certificate_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> completed_{0};
  std::atomic<int> resumed_{0};
  std::mutex lock_;
  std::string failure_;
  std::thread thread_;
};

// Connections per real second that s_time made against port. s_time's own
// rate is per second of its user time (its CPU, not the server's speed) and
// its real seconds are whole ones, so the real time is taken around the run.
double Measure(const std::string& env, int port, const char* mode) {
  const auto start = std::chrono::steady_clock::now();
  const std::string out = Shell(env + "timeout " + std::to_string(kSeconds + 10) +
                                " openssl s_time -connect 127.0.0.1:" + std::to_string(port) + " " + mode +
                                " -tls1_3 -time " + std::to_string(kSeconds) + " 2>/dev/null");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // "<n> connections in <t>s; ..."
  const size_t at = out.find(" connections in ");
  if (at == std::string::npos) return 0;
  size_t from = out.rfind('\n', at);
  from = from == std::string::npos ? 0 : from + 1;
  const double connections = std::atof(out.substr(from, at - from).c_str());
  return seconds > 0 ? connections / seconds : 0;
}

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);
  Certificates certificates;
  if (!certificates.ok || Shell("command -v openssl").empty()) {
    std::printf("skipped: openssl cannot make the certificates or is missing\n");
    return 0;
  }
  const std::string env = WriteOpensslConfig(certificates);
  struct Case {
    const char* label;
    const char* kind;
    const char* mode;  // s_time's: new handshakes, or resumed ones with a request and its answer
    const char* peerOptions;
  } cases[] = {{"tls13_x25519_ecdsa_p256", "ecdsa", "-new", "-tls1_3"},
               {"tls13_x25519_rsa_2048", "rsa", "-new", "-tls1_3"},
               // s_server -www answers with its status page, the engine with one line.
               {"tls13_resumed_ecdsa_p256", "ecdsa", "-reuse -www /", "-tls1_3 -www"}};
  for (const Case& c : cases) {
    std::vector<double> ratios;
    double ours = 0, peer = 0;
    for (int round = 0; round < kRounds; ++round) {
      bool failed = false;
      velquor::bench::InTurn(round, {[&] {
                                       EngineServer server(certificates, c.kind);
                                       ours = Measure(env, server.Port(), c.mode);
                                       if (server.Completed() == 0) {
                                         std::printf("%-26s the engine completed no handshake: %s\n", c.label,
                                                     server.Failure().c_str());
                                         failed = true;
                                       }
                                       if (round == 0 && std::strstr(c.mode, "-reuse") != nullptr) {
                                         std::printf("%-26s engine: %d of %d handshakes resumed\n", c.label,
                                                     server.Resumed(), server.Completed());
                                       }
                                     },
                                     [&] {
                                       OpensslServer server(certificates, c.kind, c.peerOptions, env);
                                       if (!server.Up()) {
                                         failed = true;
                                         return;
                                       }
                                       peer = Measure(env, server.port, c.mode);
                                     }});
      if (failed) break;
      std::printf("%-26s round %d: engine %.0f/s, openssl s_server %.0f/s\n", c.label, round + 1, ours, peer);
      if (peer > 0) ratios.push_back(ours / peer);
    }
    if (ratios.empty()) continue;
    velquor::bench::PrintRatio(26, c.label, velquor::bench::RatioOf(ratios), "openssl s_server, measured by s_time");
  }
  return 0;
}
