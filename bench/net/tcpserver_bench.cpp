// 1000 bounded TLS echo clients on loopback against the TCP server with TLS
// on its connections (the library's engine in the server role) and against
// `openssl s_server -rev`, both with one ECDSA-P256 certificate under TLS
// 1.3 with X25519. The clients are one libssl program in this process:
// 64 connections in flight at a time, each a full handshake, then 10 lines
// of 64 bytes, each sent when the answer to the one before has come back,
// then close_notify; a client that takes more than 10 s fails. The rates
// are handshakes and echo round trips per second of the run's real time;
// the two servers are measured back to back in rounds and the median of
// the rounds' ratios is printed as ours/peer. A third server in each round
// is the TCPServer component through the C interface: a fresh object with its
// default settings apart from the certificate, the start mode, the address
// and DefaultEOL, echoing from its DataIn event.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fstream>
#include <iterator>

#include "net/server/tcp_server_base.h"
#include "velquor.h"

#include "bench_ratio.h"
#include "tls_bench_peers.h"

namespace {

using velquor::bench::Certificates;
using velquor::bench::OpensslServer;

constexpr int kClients = 1000;
constexpr int kInFlight = 64;
constexpr int kLines = 10;
constexpr int kLineLength = 64;
constexpr int kRounds = velquor::bench::kPairedRounds;
constexpr int kClientLimitMs = 10000;

// The server under test: every line goes back as it came.
class EchoServer : public velquor::TcpServerBase {
 public:
  int FireDataIn(int id, const char* text, int length, bool) override {
    std::string line(text, static_cast<size_t>(length));
    line += '\n';
    Send(id, line.data(), static_cast<int>(line.size()));
    return 0;
  }
};

struct Result {
  int handshakes = 0;
  int roundTrips = 0;
  int failed = 0;
  double seconds = 0;
};

struct Conn {
  int fd = -1;
  SSL* ssl = nullptr;
  int step = 0;  // 0 handshake, 1 waiting for a line, 2 closing
  int lines = 0;
  std::string in;
  std::chrono::steady_clock::time_point start;
};

int ConnectNonBlocking(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
    close(fd);
    return -1;
  }
  return fd;
}

// Runs the clients against port; every step is bounded.
Result RunClients(int port) {
  Result r;
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_min_proto_version(ctx, TLS1_3_VERSION);
  SSL_CTX_set1_groups_list(ctx, "X25519");
  SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
  SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
  const std::string line = std::string(kLineLength - 1, 'v') + "\n";
  std::vector<Conn> conns;
  int started = 0;
  const auto begin = std::chrono::steady_clock::now();
  auto finish = [&](Conn& c, bool ok) {
    if (ok) {
      ++r.handshakes;
      r.roundTrips += c.lines;
    } else {
      ++r.failed;
    }
    SSL_free(c.ssl);
    close(c.fd);
    c.fd = -1;
  };
  while (started < kClients || !conns.empty()) {
    while (started < kClients && static_cast<int>(conns.size()) < kInFlight) {
      Conn c;
      c.fd = ConnectNonBlocking(port);
      ++started;
      if (c.fd < 0) {
        ++r.failed;
        continue;
      }
      c.ssl = SSL_new(ctx);
      SSL_set_fd(c.ssl, c.fd);
      SSL_set_connect_state(c.ssl);
      c.start = std::chrono::steady_clock::now();
      conns.push_back(std::move(c));
    }
    std::vector<pollfd> fds;
    for (const Conn& c : conns) fds.push_back({c.fd, static_cast<short>(POLLIN | (c.step == 0 ? POLLOUT : 0)), 0});
    poll(fds.data(), fds.size(), 20);
    const auto now = std::chrono::steady_clock::now();
    for (Conn& c : conns) {
      if (now - c.start > std::chrono::milliseconds(kClientLimitMs)) {
        finish(c, false);
        continue;
      }
      if (c.step == 0) {
        const int rc = SSL_do_handshake(c.ssl);
        if (rc == 1) {
          c.step = 1;
          SSL_write(c.ssl, line.data(), static_cast<int>(line.size()));
        } else {
          const int e = SSL_get_error(c.ssl, rc);
          if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) finish(c, false);
        }
        continue;
      }
      char buffer[4096];
      for (;;) {
        const int n = SSL_read(c.ssl, buffer, sizeof buffer);
        if (n > 0) {
          c.in.append(buffer, static_cast<size_t>(n));
          continue;
        }
        const int e = SSL_get_error(c.ssl, n);
        if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) {
          finish(c, false);
        }
        break;
      }
      if (c.fd < 0) continue;
      while (c.in.size() >= line.size()) {
        c.in.erase(0, line.size());
        if (++c.lines == kLines) {
          SSL_shutdown(c.ssl);
          finish(c, true);
          break;
        }
        SSL_write(c.ssl, line.data(), static_cast<int>(line.size()));
      }
    }
    conns.erase(std::remove_if(conns.begin(), conns.end(), [](const Conn& c) { return c.fd < 0; }), conns.end());
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  SSL_CTX_free(ctx);
  return r;
}

Result MeasureOurs(const Certificates& certificates) {
  EchoServer server;
  const std::string path = certificates.File("ecdsa.both.pem");
  server.SSLCert.Load(path.c_str(), static_cast<int>(path.size()), "", "*", 6, nullptr);
  server.SSLEnabledProtocols = 0x3000;
  const char* result = "";
  velquor::ConfigureFromText(server, "TLS13KeyShareGroups=ecdhe_x25519", result);
  velquor::ConfigureFromText(server, "SelectWaitMillis=5", result);
  server.DefaultEOL.Assign("\n");
  server.TcpNoDelay = true;
  server.SetSslStartMode(velquor::kServerTlsAutomatic);
  server.SetLocalHost("127.0.0.1");
  if (server.SetListening(true) != 0) {
    std::printf("our server did not listen: %s\n", server.lastErrorText.CStr());
    return {};
  }
  const int port = server.GetLocalPort();
  std::atomic<bool> done{false};
  Result r;
  std::thread clients([&] {
    r = RunClients(port);
    done = true;
  });
  while (!done) server.DoEvents();
  clients.join();
  return r;
}

// The component's echo: each line back with its LF.
int EchoSink(void* context, int event, int, void** argv, int* lens) {
  if (event != VELQUOR_TCPSERVER_EVENT_DATAIN) return 0;
  std::string line(static_cast<const char*>(argv[1]), static_cast<size_t>(lens[1]));
  line += '\n';
  void* args[3] = {argv[0], line.data(), nullptr};
  int argLens[3] = {0, static_cast<int>(line.size()), 0};
  return Velquor_TCPServer_Do(*static_cast<void**>(context), VELQUOR_TCPSERVER_METHOD_SEND, 2, args, argLens, nullptr);
}

Result MeasureComponent(const Certificates& certificates) {
  std::ifstream file(certificates.File("ecdsa.both.pem"));
  const std::string pem((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The handle is the sink's context, so the variable is named first.
  void* server = nullptr;
  server = Velquor_TCPServer_Create(EchoSink, &server, 0);
  const auto setInt = [&](int property, intptr_t value) {
    return Velquor_TCPServer_Set(server, property, 0, reinterpret_cast<void*>(value), 0);
  };
  const auto setBytes = [&](int property, const std::string& value) {
    return Velquor_TCPServer_Set(server, property, 0, value.data(), static_cast<int>(value.size()));
  };
  setInt(VELQUOR_TCPSERVER_PROP_SSLCERTSTORETYPE, 7);
  setBytes(VELQUOR_TCPSERVER_PROP_SSLCERTSTORE, pem);
  setBytes(VELQUOR_TCPSERVER_PROP_SSLCERTSUBJECT, "*");
  setInt(VELQUOR_TCPSERVER_PROP_SSLSTARTMODE, 0);
  setBytes(VELQUOR_TCPSERVER_PROP_LOCALHOST, "127.0.0.1");
  setBytes(VELQUOR_TCPSERVER_PROP_DEFAULTEOL, "\n");
  Result r;
  if (Velquor_TCPServer_Do(server, VELQUOR_TCPSERVER_METHOD_STARTLISTENING, 0, nullptr, nullptr, nullptr) != 0) {
    std::printf("the component did not listen: %s\n", Velquor_TCPServer_GetLastError(server));
  } else {
    const int port = static_cast<int>(
        reinterpret_cast<intptr_t>(Velquor_TCPServer_Get(server, VELQUOR_TCPSERVER_PROP_LOCALPORT, 0, nullptr, nullptr)));
    std::atomic<bool> done{false};
    std::thread clients([&] {
      r = RunClients(port);
      done = true;
    });
    while (!done) Velquor_TCPServer_Do(server, VELQUOR_TCPSERVER_METHOD_DOEVENTS, 0, nullptr, nullptr, nullptr);
    clients.join();
  }
  Velquor_TCPServer_Destroy(server);
  return r;
}

Result MeasurePeer(const Certificates& certificates) {
  OpensslServer server(certificates, "ecdsa", "-tls1_3 -rev -groups X25519");
  if (!server.Up()) return {};
  return RunClients(server.port);
}

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);
  Certificates certificates;
  if (!certificates.ok || velquor::bench::Shell("command -v openssl").empty()) {
    std::printf("skipped: openssl cannot make the certificates or is missing\n");
    return 0;
  }
  // Per round the engine, the peer and the component; ratios to the peer.
  std::vector<double> handshakeRatios[2], echoRatios[2];
  for (int round = 0; round < kRounds; ++round) {
    Result ours, peer, component;
    velquor::bench::InTurn(round, {[&] { ours = MeasureOurs(certificates); }, [&] { peer = MeasurePeer(certificates); },
                                   [&] { component = MeasureComponent(certificates); }});
    for (const auto& [name, x] : {std::pair<const char*, const Result&>{"ours", ours}, {"s_server", peer},
                                  {"component", component}}) {
      std::printf("round %d: %s %d handshakes, %d round trips, %d failed in %.2f s\n", round + 1, name, x.handshakes,
                  x.roundTrips, x.failed, x.seconds);
    }
    if (peer.seconds <= 0 || peer.handshakes == 0) continue;
    const Result* sides[2] = {&ours, &component};
    for (int i = 0; i < 2; ++i) {
      if (sides[i]->seconds <= 0) continue;
      handshakeRatios[i].push_back((sides[i]->handshakes / sides[i]->seconds) / (peer.handshakes / peer.seconds));
      echoRatios[i].push_back((sides[i]->roundTrips / sides[i]->seconds) / (peer.roundTrips / peer.seconds));
    }
  }
  for (int i = 0; i < 2; ++i) {
    if (handshakeRatios[i].empty()) continue;
    const std::string suffix = i == 0 ? "" : " (C interface, fresh object, defaults)";
    velquor::bench::PrintRatio(28, "tls13_echo_handshakes" + suffix, velquor::bench::RatioOf(handshakeRatios[i]),
                               "openssl s_server -rev, 1000 clients");
    velquor::bench::PrintRatio(28, "tls13_echo_round_trips" + suffix, velquor::bench::RatioOf(echoRatios[i]),
                               "openssl s_server -rev, 1000 clients");
  }
  return 0;
}
