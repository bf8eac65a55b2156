// Full client handshakes per second against one openssl s_server on
// loopback: the library's engine against a libssl client (SSL_connect with
// the CA file loaded once into its context), each verifying the server's
// chain and host name, for TLS 1.3 with X25519 and an ECDSA-P256 or an
// RSA-2048 server certificate, and TLS 1.2 ECDHE-RSA (P-256, AES-128-GCM);
// then the engine with its default settings (TLS 1.2 and 1.3, the default
// key shares) against itself with an X25519 share alone and libssl, and the
// TCPClient component through the C interface (a fresh object per handshake
// with its default settings, implicit TLS, the CA file as SSLCACertFilePaths,
// connect to "localhost" and disconnect) against libssl.
// The machine is shared, so the two clients run back to back in rounds of
// the same count against the same server, and the median of the rounds'
// ratios is printed as ours/peer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tls/engine/tls_engine.h"
#include "velquor.h"

#include "bench_ratio.h"
#include "tls_bench_peers.h"

namespace {

using velquor::bench::Certificates;
using velquor::bench::OpensslServer;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 5;
constexpr int kHandshakesPerRound = 60;

int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// The engine's owner: a blocking socket.
class SocketOwner : public velquor::TlsEngineOwner {
 public:
  explicit SocketOwner(int fd) : fd_(fd) {}
  bool complete = false;
  int TlsError(int, const char*) override { return 0; }
  int TlsLog(const char*) override { return 0; }
  int VerifyPeerCertificate(const char*, int, velquor::CertificateHandle*, int, const char*, int&) override {
    return 0;
  }
  int WriteToSocket(const char* data, int length, int& sent) override {
    sent = 0;
    while (sent < length) {
      const ssize_t n = write(fd_, data + sent, static_cast<size_t>(length - sent));
      if (n <= 0) return 57;
      sent += static_cast<int>(n);
    }
    return 0;
  }
  int TlsStatus(int code, const char*) override { return code; }
  int HandshakeComplete(const char*) override {
    complete = true;
    return 0;
  }
  int DeliverPlaintext(char*, int) override { return 0; }
  int ClientCertificateRequest(const char*, const char*, int&, velquor::ByteString&, velquor::ByteString&,
                               velquor::ByteString&) override {
    return 0;
  }

 private:
  int fd_;
};

struct Case {
  const char* name;
  const char* key;
  const char* serverOptions;
  int ourProtocols;
  const char* ourSuites;     // null: the default list
  const char* ourKeyShares;  // TLS13KeyShareGroups, null: the default
  int peerVersion;
  const char* peerCiphers;  // TLS 1.2 cipher list, null for TLS 1.3
  const char* peerGroups;
};

bool OurHandshake(const Case& c, const std::string& caFile, int port) {
  const int fd = Connect(port);
  if (fd < 0) return false;
  SocketOwner owner(fd);
  velquor::TlsEngine engine;
  engine.Init(&owner, 1);
  engine.enabledProtocols = c.ourProtocols;
  engine.SetRemoteHostName("localhost");
  engine.SetCACertFilePaths(caFile.c_str());
  if (c.ourSuites != nullptr) engine.SetEnabledCipherSuites(c.ourSuites);
  if (c.ourKeyShares != nullptr) engine.SetTls13KeyShareGroups(c.ourKeyShares);
  int rc = engine.Start();
  char buffer[16384];
  while (rc == 0 && !owner.complete) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    rc = engine.ProcessReceivedBytes(buffer, static_cast<int>(n));
  }
  close(fd);
  return rc == 0 && owner.complete;
}

bool PeerHandshake(SSL_CTX* context, int port) {
  const int fd = Connect(port);
  if (fd < 0) return false;
  SSL* ssl = SSL_new(context);
  SSL_set_fd(ssl, fd);
  SSL_set_tlsext_host_name(ssl, "localhost");
  SSL_set1_host(ssl, "localhost");
  const bool ok = SSL_connect(ssl) == 1;
  SSL_free(ssl);
  close(fd);
  return ok;
}

SSL_CTX* PeerContext(const Case& c, const std::string& caFile) {
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_min_proto_version(context, c.peerVersion);
  SSL_CTX_set_max_proto_version(context, c.peerVersion);
  if (c.peerCiphers != nullptr) SSL_CTX_set_cipher_list(context, c.peerCiphers);
  SSL_CTX_set1_groups_list(context, c.peerGroups);
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_load_verify_locations(context, caFile.c_str(), nullptr);
  SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_OFF);
  return context;
}

// A handshake as a user of the TCPClient component makes one: a fresh
// object, implicit TLS checked against the CA file, connect, disconnect.
bool ComponentHandshake(const std::string& caFile, int port) {
  void* tcp = Velquor_TCPClient_Create(nullptr, nullptr, 0);
  Velquor_TCPClient_Set(tcp, VELQUOR_TCPCLIENT_PROP_SSLSTARTMODE, 0, reinterpret_cast<void*>(intptr_t{1}), 0);
  std::string setting = "SSLCACertFilePaths=" + caFile;
  void* config[2] = {setting.data(), nullptr};
  int configLens[2] = {0, 0};
  Velquor_TCPClient_Do(tcp, VELQUOR_TCPCLIENT_METHOD_CONFIG, 1, config, configLens, nullptr);
  char host[] = "localhost";
  void* args[3] = {host, reinterpret_cast<void*>(static_cast<intptr_t>(port)), nullptr};
  int lens[3] = {0, 0, 0};
  const int rc = Velquor_TCPClient_Do(tcp, VELQUOR_TCPCLIENT_METHOD_CONNECTTO, 2, args, lens, nullptr);
  if (rc == 0) Velquor_TCPClient_Do(tcp, VELQUOR_TCPCLIENT_METHOD_DISCONNECT, 0, args, lens, nullptr);
  Velquor_TCPClient_Destroy(tcp);
  return rc == 0;
}

// Handshakes per second of count handshakes, 0 when one fails.
template <class Run>
double Rate(int count, Run run) {
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) {
    if (!run()) return 0;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return count / seconds;
}

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);
  Certificates certificates;
  if (!certificates.ok) {
    std::printf("skipped: openssl could not make the certificates\n");
    return 0;
  }
  const std::string caFile = certificates.File("root.pem");
  const Case cases[] = {
      {"Tls13_X25519_EcdsaP256", "ecdsa", "-tls1_3 -groups X25519", 0x3000, nullptr, "ecdhe_x25519", TLS1_3_VERSION,
       nullptr, "X25519"},
      {"Tls13_X25519_Rsa2048", "rsa", "-tls1_3 -groups X25519", 0x3000, nullptr, "ecdhe_x25519", TLS1_3_VERSION,
       nullptr, "X25519"},
      {"Tls12_EcdheRsa_P256", "rsa", "-tls1_2 -groups P-256 -cipher ECDHE-RSA-AES128-GCM-SHA256", 0x0C00,
       "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256", "ecdhe_x25519", TLS1_2_VERSION, "ECDHE-RSA-AES128-GCM-SHA256",
       "P-256"},
  };
  std::printf("%d rounds of %d handshakes per client, ours and libssl back to back against one openssl s_server\n",
              kRounds, kHandshakesPerRound);
  for (const Case& c : cases) {
    OpensslServer server(certificates, c.key, c.serverOptions);
    if (!server.Up()) {
      std::printf("%s: skipped, openssl s_server did not start\n", c.name);
      continue;
    }
    SSL_CTX* context = PeerContext(c, caFile);
    // One of each first: the server, the caches and the CA file warm up.
    if (!OurHandshake(c, caFile, server.port) || !PeerHandshake(context, server.port)) {
      std::printf("%s: skipped, a warm-up handshake failed\n", c.name);
      SSL_CTX_free(context);
      continue;
    }
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
      double ours = 0, peer = 0;
      velquor::bench::InTurn(round, {[&] { ours = Rate(kHandshakesPerRound, [&] { return OurHandshake(c, caFile, server.port); }); },
                                     [&] { peer = Rate(kHandshakesPerRound, [&] { return PeerHandshake(context, server.port); }); }});
      std::printf("%s round %d: ours %.0f/s, libssl %.0f/s, ratio %.2f\n", c.name, round + 1, ours, peer,
                  peer > 0 ? ours / peer : 0.0);
      if (peer > 0) ratios.push_back(ours / peer);
    }
    SSL_CTX_free(context);
    if (ratios.empty()) continue;
    velquor::bench::PrintRatio(24, c.name, velquor::bench::RatioOf(ratios), "libssl client, same openssl s_server");
  }
  // The default settings (TLS 1.2 and 1.3, the default key shares) against
  // the X25519 share alone, both against one s_server of its default groups.
  const Case defaults = {"Tls13_DefaultShares_EcdsaP256", "ecdsa", "-tls1_3", 0x3C00, nullptr, nullptr,
                         TLS1_3_VERSION, nullptr, "X25519"};
  Case x25519Only = defaults;
  x25519Only.ourKeyShares = "ecdhe_x25519";
  OpensslServer server(certificates, defaults.key, defaults.serverOptions);
  if (!server.Up() || !OurHandshake(defaults, caFile, server.port) || !OurHandshake(x25519Only, caFile, server.port) ||
      !ComponentHandshake(caFile, server.port)) {
    std::printf("%s: skipped, openssl s_server did not start or a warm-up handshake failed\n", defaults.name);
    return 0;
  }
  SSL_CTX* context = PeerContext(defaults, caFile);
  std::vector<double> shareRatios, peerRatios, componentRatios;
  for (int round = 0; round < kRounds; ++round) {
    double ours = 0, single = 0, peer = 0, component = 0;
    velquor::bench::InTurn(
        round, {[&] { ours = Rate(kHandshakesPerRound, [&] { return OurHandshake(defaults, caFile, server.port); }); },
                [&] { single = Rate(kHandshakesPerRound, [&] { return OurHandshake(x25519Only, caFile, server.port); }); },
                [&] { peer = Rate(kHandshakesPerRound, [&] { return PeerHandshake(context, server.port); }); },
                [&] { component = Rate(kHandshakesPerRound, [&] { return ComponentHandshake(caFile, server.port); }); }});
    std::printf("%s round %d: default shares %.0f/s, X25519 share only %.0f/s, libssl %.0f/s, component %.0f/s\n",
                defaults.name, round + 1, ours, single, peer, component);
    if (single > 0) shareRatios.push_back(ours / single);
    if (peer > 0) peerRatios.push_back(ours / peer);
    if (peer > 0) componentRatios.push_back(component / peer);
  }
  SSL_CTX_free(context);
  if (shareRatios.empty() || peerRatios.empty()) return 0;
  velquor::bench::PrintRatio(24, defaults.name, velquor::bench::RatioOf(peerRatios),
                             "libssl client, same openssl s_server");
  velquor::bench::PrintRatio(24, "DefaultShares/X25519Only", velquor::bench::RatioOf(shareRatios),
                             "our client with the X25519 share alone, same openssl s_server");
  velquor::bench::PrintRatio(24, "TCPClient handshake (C interface, fresh object, defaults)",
                             velquor::bench::RatioOf(componentRatios), "libssl client, same openssl s_server");
  return 0;
}
