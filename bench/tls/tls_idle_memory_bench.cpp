// Memory of idle TLS connections: 5,000 clients on loopback finish a TLS 1.3
// handshake (X25519, one self-signed P-256 certificate) and then stay open
// without sending anything. The server under test runs alone in a child
// process: ours is the TCPServer component through the C interface, a fresh
// object with default settings apart from the certificate, the TLS start
// mode and the address; the peer is nginx (one process, an HTTPS server
// block). The figure is the growth of the server process's resident memory
// from listening to holding every connection, divided by the connections;
// the clients are one libssl program in this process, 64 handshakes in
// flight at a time, each bounded to 10 s. Rounds alternate ours and nginx;
// the ratio printed is the median of nginx's bytes per connection over ours
// (above 1: ours holds less). Plain TCP connections on our server are shown
// beside it for scale.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "velquor.h"

#include "bench_ratio.h"
#include "nginx_server.h"

namespace {

// 5000; a first argument sets another count (a smaller one for a heap profile).
int kConnections = 5000;
constexpr int kInFlight = 64;
constexpr int kRounds = velquor::bench::kPairedRounds;
constexpr int kHandshakeLimitMs = 10000;

// Open descriptors of a process.
int OpenDescriptors(pid_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
  int n = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (readdir(d) != nullptr) ++n;
    closedir(d);
  }
  return n;
}

// Resident bytes of a process (VmRSS), 0 when it cannot be read.
long long ResidentBytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6) * 1024;
  }
  return 0;
}

int ConnectNonBlocking(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
    close(fd);
    return -1;
  }
  return fd;
}

struct Conn {
  int fd = -1;
  SSL* ssl = nullptr;
  bool done = false;
  std::chrono::steady_clock::time_point start;
};

// The idle clients: connections opened (and, with tls, handshaken) until
// kConnections stand; they stay open until Close.
class IdleClients {
 public:
  explicit IdleClients(bool tls) : tls_(tls) {
    if (!tls_) return;
    ctx_ = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(ctx_, TLS1_3_VERSION);
    SSL_CTX_set1_groups_list(ctx_, "X25519");
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_NONE, nullptr);
    SSL_CTX_set_session_cache_mode(ctx_, SSL_SESS_CACHE_OFF);
    SSL_CTX_set_mode(ctx_, SSL_MODE_RELEASE_BUFFERS);
  }
  ~IdleClients() {
    Close();
    if (ctx_ != nullptr) SSL_CTX_free(ctx_);
  }

  // The number of connections that stand (handshake done).
  int Open(int port) {
    int started = 0;
    int standing = 0;
    std::vector<Conn*> busy;
    conns_.resize(kConnections);
    while (started < kConnections || !busy.empty()) {
      while (started < kConnections && static_cast<int>(busy.size()) < kInFlight) {
        Conn& c = conns_[started++];
        c.fd = ConnectNonBlocking(port);
        if (c.fd < 0) continue;
        c.start = std::chrono::steady_clock::now();
        if (tls_) {
          c.ssl = SSL_new(ctx_);
          SSL_set_fd(c.ssl, c.fd);
          SSL_set_connect_state(c.ssl);
        }
        busy.push_back(&c);
      }
      std::vector<pollfd> fds;
      for (const Conn* c : busy) fds.push_back({c->fd, POLLIN | POLLOUT, 0});
      poll(fds.data(), fds.size(), 20);
      const auto now = std::chrono::steady_clock::now();
      for (size_t i = 0; i < busy.size(); ++i) {
        Conn* c = busy[i];
        if (!tls_) {
          // A plain connection stands once its connect completed; the in-flight
          // bound keeps the burst within the server's listen backlog.
          const short revents = fds[i].revents;
          const bool failed = (revents & (POLLERR | POLLHUP)) != 0;
          if ((revents & POLLOUT) != 0 && !failed) {
            c->done = true;
            ++standing;
          } else if (failed || now - c->start > std::chrono::milliseconds(kHandshakeLimitMs)) {
            close(c->fd);
            c->fd = -1;
            c->done = true;
          }
          continue;
        }
        const int rc = SSL_do_handshake(c->ssl);
        if (rc == 1) {
          c->done = true;
          ++standing;
          continue;
        }
        const int e = SSL_get_error(c->ssl, rc);
        if ((e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) ||
            now - c->start > std::chrono::milliseconds(kHandshakeLimitMs)) {
          SSL_free(c->ssl);
          c->ssl = nullptr;
          close(c->fd);
          c->fd = -1;
          c->done = true;
        }
      }
      busy.erase(std::remove_if(busy.begin(), busy.end(), [](const Conn* c) { return c->done; }), busy.end());
    }
    Drain(std::chrono::milliseconds(1500));
    return standing;
  }

  void Close() {
    for (Conn& c : conns_) {
      if (c.ssl != nullptr) SSL_free(c.ssl);
      if (c.fd >= 0) close(c.fd);
    }
    conns_.clear();
  }

 private:
  // Reads what the server sends after the handshake (TLS 1.3 tickets) for a
  // while, so that the server has finished with every connection.
  void Drain(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
      std::vector<pollfd> fds;
      std::vector<Conn*> which;
      for (Conn& c : conns_) {
        if (c.fd < 0) continue;
        fds.push_back({c.fd, POLLIN, 0});
        which.push_back(&c);
      }
      if (poll(fds.data(), fds.size(), 100) <= 0) continue;
      for (size_t i = 0; i < fds.size(); ++i) {
        if ((fds[i].revents & POLLIN) == 0) continue;
        char buffer[1024];
        if (which[i]->ssl != nullptr) {
          SSL_read(which[i]->ssl, buffer, sizeof buffer);
        } else if (read(which[i]->fd, buffer, sizeof buffer) <= 0) {
          close(which[i]->fd);
          which[i]->fd = -1;
        }
      }
    }
  }

  bool tls_;
  SSL_CTX* ctx_ = nullptr;
  std::vector<Conn> conns_;
};

struct Measure {
  int standing = 0;
  double bytesEach = 0;
};

// The server's growth while clients hold kConnections open.
Measure Hold(pid_t server, int port, bool tls) {
  Measure m;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const long long before = ResidentBytes(server);
  const int descriptors = OpenDescriptors(server);
  IdleClients clients(tls);
  m.standing = clients.Open(port);
  // Until the server holds a socket for each (at most 10 s).
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (OpenDescriptors(server) < descriptors + m.standing && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  m.standing = std::min(m.standing, OpenDescriptors(server) - descriptors);
  const long long after = ResidentBytes(server);
  if (m.standing > 0 && before > 0 && after > 0) m.bytesEach = static_cast<double>(after - before) / m.standing;
  return m;
}

volatile sig_atomic_t stopping = 0;

int IgnoreEvents(void*, int, int, void**, int*) { return 0; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The server process ("--serve <pipe> <folder or ->"): our TCPServer, with
// TLS from the folder's cert.pem and key.pem unless "-"; the port goes back
// through the pipe (0 when it did not listen), then it runs DoEvents until
// SIGTERM.
int Serve(int link, const std::string& folder) {
  void* server = Velquor_TCPServer_Create(&IgnoreEvents, nullptr, 0);
  auto setInt = [&](int property, intptr_t value) {
    return Velquor_TCPServer_Set(server, property, 0, reinterpret_cast<void*>(value), 0);
  };
  auto setText = [&](int property, const std::string& text) {
    return Velquor_TCPServer_Set(server, property, 0, text.c_str(), static_cast<int>(text.size()));
  };
  if (folder != "-") {
    setInt(VELQUOR_TCPSERVER_PROP_SSLCERTSTORETYPE, 7);
    setText(VELQUOR_TCPSERVER_PROP_SSLCERTSTORE, ReadFile(folder + "/cert.pem") + ReadFile(folder + "/key.pem"));
    setText(VELQUOR_TCPSERVER_PROP_SSLCERTSUBJECT, "*");
    setInt(VELQUOR_TCPSERVER_PROP_SSLSTARTMODE, 0);
  }
  setText(VELQUOR_TCPSERVER_PROP_LOCALHOST, "127.0.0.1");
  // Room for every client (the default is 1000).
  char maxConnections[] = "MaxConnections=100000";
  void* config[] = {maxConnections, nullptr, nullptr};
  int configLengths[3] = {};
  Velquor_TCPServer_Do(server, VELQUOR_TCPSERVER_METHOD_CONFIG, 1, config, configLengths, nullptr);
  const int listening = Velquor_TCPServer_Do(server, VELQUOR_TCPSERVER_METHOD_STARTLISTENING, 0, nullptr, nullptr,
                                             nullptr);
  int length = 0;
  const int chosen = listening == 0 ? static_cast<int>(reinterpret_cast<intptr_t>(Velquor_TCPServer_Get(
                                          server, VELQUOR_TCPSERVER_PROP_LOCALPORT, 0, &length, nullptr)))
                                    : 0;
  if (write(link, &chosen, sizeof chosen) != sizeof chosen || chosen == 0) return 1;
  close(link);
  signal(SIGTERM, [](int) { stopping = 1; });
  while (stopping == 0) Velquor_TCPServer_Do(server, VELQUOR_TCPSERVER_METHOD_DOEVENTS, 0, nullptr, nullptr, nullptr);
  Velquor_TCPServer_Destroy(server);
  return 0;
}

// Our server in a fresh process of this program (so that it starts with no
// heap of the clients); port is 0 when it did not listen.
pid_t StartOurs(const std::string& folder, int& port) {
  int link[2];
  if (pipe(link) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    close(link[0]);
    const std::string fd = std::to_string(link[1]);
    execl("/proc/self/exe", "tls_idle_memory_bench", "--serve", fd.c_str(), folder.c_str(), nullptr);
    _exit(127);
  }
  close(link[1]);
  port = 0;
  if (pid < 0 || read(link[0], &port, sizeof port) != sizeof port) port = 0;
  close(link[0]);
  return pid;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

Measure MeasureOurs(const std::string& folder, bool tls) {
  int port = 0;
  const pid_t pid = StartOurs(tls ? folder : "-", port);
  Measure m;
  if (port > 0) m = Hold(pid, port, tls);
  Stop(pid);
  return m;
}

Measure MeasureNginx() {
  velquor::bench::NginxServer nginx("tls_idle_nginx");
  if (!nginx.MakeCertificate() ||
      !nginx.Start("    listen 127.0.0.1:@PORT0@ ssl;\n    ssl_certificate @DIR@/cert.pem;\n"
                   "    ssl_certificate_key @DIR@/key.pem;\n    ssl_protocols TLSv1.3;\n"
                   "    ssl_ecdh_curve X25519;\n    ssl_session_cache off;\n    ssl_session_tickets off;\n",
                   1, false, kConnections + 64)) {
    return {};
  }
  return Hold(nginx.pid, nginx.ports[0], true);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--serve") return Serve(std::atoi(argv[2]), argv[3]);
  if (argc > 1 && std::atoi(argv[1]) > 0) kConnections = std::atoi(argv[1]);
  signal(SIGPIPE, SIG_IGN);
  velquor::bench::NginxServer keys("tls_idle_keys");
  if (!keys.MakeCertificate()) {
    std::printf("skipped: nginx or openssl is missing\n");
    return 0;
  }
  std::vector<double> ratios;
  for (int round = 0; round < kRounds; ++round) {
    Measure ours, peer, plain;
    velquor::bench::InTurn(round, {[&] { ours = MeasureOurs(keys.dir, true); }, [&] { peer = MeasureNginx(); },
                                   [&] { plain = MeasureOurs(keys.dir, false); }});
    std::fflush(stdout);
    std::printf("round %d: ours TLS %d connections, %.1f KB each; nginx TLS %d connections, %.1f KB each; "
                "ours plain TCP %d connections, %.1f KB each\n",
                round + 1, ours.standing, ours.bytesEach / 1024, peer.standing, peer.bytesEach / 1024,
                plain.standing, plain.bytesEach / 1024);
    if (ours.bytesEach > 0 && peer.bytesEach > 0) ratios.push_back(peer.bytesEach / ours.bytesEach);
  }
  if (ratios.empty()) return 0;
  velquor::bench::PrintRatio(28, "tls13_idle_connection_memory", velquor::bench::RatioOf(ratios),
                             "nginx bytes per idle TLS connection / ours, 5000 connections");
  return 0;
}
