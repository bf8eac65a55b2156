// The engine's ClientHello against openssl s_server on loopback: every hello
// the engine sends (the second one after a HelloRetryRequest included) must
// be what s_server's -msg trace says it received, byte for byte, and the
// handshake that follows completes (the server's certificate checked
// against the local CA).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pki/local_ca.h"
#include "tls/engine/memory_owner.h"
#include "tls/engine/peer_driver.h"

namespace velquor {
namespace {

using tls_test::MemoryOwner;

const test_ca::LocalCa& Ca() {
  static test_ca::LocalCa ca;
  return ca;
}

// One s_server that serves one connection, its -msg trace in a file.
class Server {
 public:
  explicit Server(const std::string& options) {
    log_ = dir_.File("server.out");
    tls_test::Shell("(sleep 8 | timeout 10 openssl s_server -accept 127.0.0.1:0 -naccept 1 -msg -cert " +
                    Ca().File("leaf.pem") + " -key " + Ca().File("leaf.key") + " -cert_chain " +
                    Ca().File("inter.pem") + " " + options + " > " + log_ + " 2>&1 &)");
    for (int i = 0; i < 60 && port_ == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const std::string text = dir_.Read("server.out");
      const size_t at = text.find("ACCEPT 127.0.0.1:");
      if (at != std::string::npos && text.find('\n', at) != std::string::npos) port_ = std::stoi(text.substr(at + 17));
    }
  }
  int Port() const { return port_; }
  // The ClientHello messages of the trace, header included.
  std::vector<std::string> ReceivedHellos() const {
    std::vector<std::string> hellos;
    std::istringstream trace(dir_.Read("server.out"));
    std::string* current = nullptr;
    for (std::string line; std::getline(trace, line);) {
      if (line.rfind("    ", 0) == 0 && current != nullptr) {
        *current += tls_test::FromHex(tls_test::HexDigits(line));
        continue;
      }
      current = nullptr;
      if (line.rfind("<<< ", 0) == 0 && line.find(", Handshake [length ") != std::string::npos &&
          line.find("ClientHello") != std::string::npos) {
        hellos.emplace_back();
        current = &hellos.back();
      }
    }
    return hellos;
  }

 private:
  tls_test::TempDir dir_;
  std::string log_;
  int port_ = 0;
};

// The handshake messages of the records of a byte run.
std::vector<std::string> Messages(const std::string& w) {
  std::vector<std::string> out;
  for (size_t i = 0; i + 5 <= w.size();) {
    const size_t length = (static_cast<uint8_t>(w[i + 3]) << 8) | static_cast<uint8_t>(w[i + 4]);
    if (w[i] == 22) out.push_back(w.substr(i + 5, length));
    i += 5 + length;
  }
  return out;
}

// A record body that is one whole ClientHello: type 1 and a length that
// covers the rest. The length check keeps out the encrypted Finished of TLS
// 1.2 and earlier (also a handshake record) whose first ciphertext byte
// happens to be 1.
bool IsClientHello(const std::string& m) {
  if (m.size() < 4 || m[0] != 1) return false;
  const size_t length = (static_cast<size_t>(static_cast<uint8_t>(m[1])) << 16) |
                        (static_cast<size_t>(static_cast<uint8_t>(m[2])) << 8) | static_cast<uint8_t>(m[3]);
  return length + 4 == m.size();
}

struct Exchange {
  std::vector<std::string> sent;  // our hellos
  int lastRc = 0;
};

// Runs the engine against the server: what it writes goes to the socket,
// what comes back goes into the engine, until the handshake completes, the
// engine stops or 3 s pass.
Exchange RunAgainst(TlsEngine& engine, MemoryOwner& owner, int port) {
  Exchange exchange;
  const int fd = tls_test::ConnectLoopback(port);
  if (fd < 0) return exchange;
  exchange.lastRc = engine.Start();
  size_t flushed = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  for (;;) {
    if (owner.written.size() > flushed) {
      const std::string out = owner.written.substr(flushed);
      for (const std::string& m : Messages(out)) {
        if (IsClientHello(m)) exchange.sent.push_back(m);
      }
      (void)!write(fd, out.data(), out.size());
      flushed = owner.written.size();
    }
    if (exchange.lastRc != 0 || owner.handshakeCompleted > 0 || std::chrono::steady_clock::now() >= deadline) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    char buffer[16384];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    exchange.lastRc = engine.ProcessReceivedBytes(buffer, static_cast<int>(n));
  }
  close(fd);
  return exchange;
}

struct Case {
  const char* name;
  int protocols;
  const char* serverOptions;
  const char* alpn;
  int hellos;
};

class ClientHelloPeer : public ::testing::TestWithParam<Case> {};

TEST_P(ClientHelloPeer, ServerReceivesTheHelloByteForByte) {
  if (!Ca().Ok()) GTEST_SKIP() << "openssl could not make the test CA";
  const Case& c = GetParam();
  Server server(c.serverOptions);
  if (server.Port() == 0) GTEST_SKIP() << "openssl s_server did not start";
  MemoryOwner owner;
  TlsEngine engine;
  engine.Init(&owner, 1);
  engine.enabledProtocols = c.protocols;
  engine.SetRemoteHostName("localhost");
  engine.SetCACertFilePaths(Ca().File("root.pem").c_str());
  if (c.alpn != nullptr) engine.SetAlpnProtocols(c.alpn);
  const Exchange exchange = RunAgainst(engine, owner, server.Port());
  ASSERT_EQ(static_cast<int>(exchange.sent.size()), c.hellos);
  std::vector<std::string> received;
  for (int i = 0; i < 40 && static_cast<int>(received.size()) < c.hellos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    received = server.ReceivedHellos();
  }
  ASSERT_EQ(received.size(), exchange.sent.size());
  for (size_t i = 0; i < received.size(); ++i) EXPECT_EQ(received[i], exchange.sent[i]) << "hello " << i;
  // The handshake goes on to its end.
  EXPECT_EQ(exchange.lastRc, 0) << owner.lastErrorText;
  EXPECT_EQ(owner.handshakeCompleted, 1);
  EXPECT_EQ(owner.verifyText, "OK");
  EXPECT_EQ(engine.isTls13, (c.protocols & 0x3000) != 0 ? 1 : 0);
}

// An ALPN list whose middle item (300 bytes) the hello leaves out.
const std::string kLongAlpn = "h2," + std::string(300, 'x') + ",http/1.1";

INSTANTIATE_TEST_SUITE_P(
    Hellos, ClientHelloPeer,
    ::testing::Values(Case{"Tls13AndTls12", 0x3C00, "", "h2,http/1.1", 1}, Case{"Tls13Only", 0x3000, "", nullptr, 1},
                      Case{"LongAlpnItem", 0x3C00, "-alpn h2", kLongAlpn.c_str(), 1},
                      Case{"HelloRetryForX448", 0x3C00, "-groups X448", nullptr, 2},
                      Case{"Tls12", 0x0C00, "", nullptr, 1},
                      Case{"Tls10To12", 0x0FC0, "-cipher ECDHE-ECDSA-AES128-SHA", nullptr, 1}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velquor
