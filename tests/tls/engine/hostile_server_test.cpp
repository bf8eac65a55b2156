// The client against a scripted hostile server on loopback: the test's own
// socket reads the engine's ClientHello and answers with a ServerHello
// (TLS 1.2 or TLS 1.3) that breaks one rule, or a Certificate message of
// garbage. The engine must end the handshake at once with the alert the
// rule names (RFC 8446 4.2, RFC 5246 7.4.1.4, RFC 7301 3.1 and 3.2), which
// the server reads from the socket.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "tls/engine/peer_driver.h"

namespace velquor {
namespace {

using tls_test::Connection;
using tls_test::MemoryOwner;

std::string U16(int v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v)}; }
std::string U24(int v) { return static_cast<char>(v >> 16) + U16(v); }
std::string Extension(int type, const std::string& data) { return U16(type) + U16(static_cast<int>(data.size())) + data; }
std::string Record(int type, const std::string& body) {
  return std::string{static_cast<char>(type), 3, 3} + U16(static_cast<int>(body.size())) + body;
}
std::string Handshake(int type, const std::string& body) {
  return static_cast<char>(type) + U24(static_cast<int>(body.size())) + body;
}

// What the server needs of the client's hello: its session id and the first
// suite it offers.
struct Hello {
  std::string sessionId;
  int firstSuite = 0;
};

bool ReadHello(const std::string& record, Hello& hello) {
  // record header 5, handshake header 4, version 2, random 32.
  size_t at = 5 + 4 + 2 + 32;
  if (record.size() < at + 1) return false;
  const size_t idLength = static_cast<uint8_t>(record[at]);
  if (record.size() < at + 1 + idLength + 4) return false;
  hello.sessionId = record.substr(at + 1, idLength);
  at += 1 + idLength + 2;
  hello.firstSuite = (static_cast<uint8_t>(record[at]) << 8) | static_cast<uint8_t>(record[at + 1]);
  return true;
}

// Accepts one connection, reads the ClientHello record, sends what script
// makes of it, then keeps what the client sends until it closes (at most
// 3 s in all).
class ScriptedServer {
 public:
  using Script = std::function<std::string(const Hello&)>;
  explicit ScriptedServer(Script script) : script_(std::move(script)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 1) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~ScriptedServer() {
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) close(listener_);
  }
  int Port() const { return port_; }
  // What the client sent after its hello; valid once the client has closed.
  std::string After() {
    if (thread_.joinable()) thread_.join();
    return after_;
  }

 private:
  void Serve() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, 3000) != 1) return;
    const int fd = accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    std::string in;
    bool answered = false;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd q{fd, POLLIN, 0};
      if (poll(&q, 1, 50) != 1) continue;
      char buffer[16384];
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      in.append(buffer, static_cast<size_t>(n));
      if (answered) continue;
      if (in.size() < 5) continue;
      const size_t length = 5 + ((static_cast<uint8_t>(in[3]) << 8) | static_cast<uint8_t>(in[4]));
      if (in.size() < length) continue;
      Hello hello;
      if (!ReadHello(in.substr(0, length), hello)) break;
      const std::string out = script_(hello);
      if (write(fd, out.data(), out.size()) != static_cast<ssize_t>(out.size())) break;
      answered = true;
      in.erase(0, length);
    }
    after_ = in;
    close(fd);
  }

  Script script_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::string after_;
};

constexpr int kTls12 = 0x0C00;
constexpr int kTls13 = 0x3000;
const std::string kRandom(32, '\x5a');

// A TLS 1.2 ServerHello with the extensions given, and the compression
// method.
std::string ServerHello12(const Hello& hello, const std::string& extensions, int compression = 0) {
  std::string body = U16(0x0303) + kRandom + '\0' + U16(hello.firstSuite) + static_cast<char>(compression);
  if (!extensions.empty()) body += U16(static_cast<int>(extensions.size())) + extensions;
  return Handshake(2, body);
}

// A TLS 1.3 ServerHello: supported_versions, an X25519 key share, then the
// extra extensions.
std::string ServerHello13(const Hello& hello, const std::string& extra, int compression = 0) {
  const std::string share = U16(0x001d) + U16(32) + std::string(32, '\x09');
  const std::string extensions = Extension(0x002b, U16(0x0304)) + Extension(0x0033, share) + extra;
  return Handshake(2, U16(0x0303) + kRandom + static_cast<char>(hello.sessionId.size()) + hello.sessionId +
                          U16(hello.firstSuite) + static_cast<char>(compression) +
                          U16(static_cast<int>(extensions.size())) + extensions);
}

// The renegotiation_info and extended_master_secret answers the client's
// TLS 1.2 hello asks for.
const std::string kAnswers12 = Extension(0xff01, std::string(1, '\0')) + Extension(0x0017, "");

std::string Alpn(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += static_cast<char>(name.size()) + name;
  return Extension(0x0010, U16(static_cast<int>(list.size())) + list);
}

TEST(HostileServer, BrokenServerHellosEndWithTheirAlert) {
  const struct {
    const char* name;
    int protocols;
    const char* alpn;  // the client's offer, null for none
    std::function<std::string(const Hello&)> flight;
    int alert;
  } cases[] = {
      {"TLS 1.2, extension twice", kTls12, nullptr,
       [](const Hello& h) { return ServerHello12(h, kAnswers12 + Extension(0x0017, "")); }, 47},
      {"TLS 1.2, extension never offered", kTls12, nullptr,
       [](const Hello& h) { return ServerHello12(h, kAnswers12 + Extension(0x4242, "")); }, 110},
      {"TLS 1.2, compression method 1", kTls12, nullptr, [](const Hello& h) { return ServerHello12(h, kAnswers12, 1); },
       47},
      {"TLS 1.2, ALPN not offered at all", kTls12, nullptr,
       [](const Hello& h) { return ServerHello12(h, kAnswers12 + Alpn({"h2"})); }, 110},
      {"TLS 1.2, ALPN name not offered", kTls12, "h2,http/1.1",
       [](const Hello& h) { return ServerHello12(h, kAnswers12 + Alpn({"spdy/1"})); }, 47},
      {"TLS 1.2, ALPN with two names", kTls12, "h2,http/1.1",
       [](const Hello& h) { return ServerHello12(h, kAnswers12 + Alpn({"h2", "http/1.1"})); }, 50},
      {"TLS 1.2, certificate of garbage DER", kTls12, nullptr,
       [](const Hello& h) {
         const std::string garbage = "\x30\x82\x01\x00garbage";
         const std::string list = U24(static_cast<int>(garbage.size())) + garbage;
         return ServerHello12(h, kAnswers12) + Handshake(11, U24(static_cast<int>(list.size())) + list);
       },
       42},
      {"TLS 1.3, extension twice", kTls13, nullptr,
       [](const Hello& h) { return ServerHello13(h, Extension(0x002b, U16(0x0304))); }, 47},
      {"TLS 1.3, extension never offered", kTls13, nullptr,
       [](const Hello& h) { return ServerHello13(h, Extension(0x4242, "")); }, 110},
      {"TLS 1.3, compression method 1", kTls13, nullptr, [](const Hello& h) { return ServerHello13(h, "", 1); }, 47},
      // Offered, but answered in EncryptedExtensions, not here.
      {"TLS 1.3, ALPN in the ServerHello", kTls13, "h2", [](const Hello& h) { return ServerHello13(h, Alpn({"h2"})); },
       47},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server([&c](const Hello& hello) { return Record(22, c.flight(hello)); });
    ASSERT_GT(server.Port(), 0);
    MemoryOwner owner;
    TlsEngine engine;
    tls_test::InitLocalhostClient(engine, owner, c.protocols, "/nonexistent");
    if (c.alpn != nullptr) engine.SetAlpnProtocols(c.alpn);
    {
      Connection connection(tls_test::ConnectLoopback(server.Port()));
      ASSERT_TRUE(connection.Ok());
      const auto start = std::chrono::steady_clock::now();
      const int rc = connection.Handshake(engine, owner, 2000);
      EXPECT_NE(rc, 0);
      EXPECT_NE(rc, -2) << "the engine waited instead of refusing";
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
      EXPECT_EQ(owner.handshakeCompleted, 0);
    }
    // The client's answer, read once it has closed: one fatal alert of that
    // description, in the clear.
    const std::string after = server.After();
    ASSERT_EQ(after.size(), 7u) << "no alert came";
    EXPECT_EQ(static_cast<uint8_t>(after[0]), 21);
    EXPECT_EQ(static_cast<uint8_t>(after[5]), 2);
    EXPECT_EQ(static_cast<int>(static_cast<uint8_t>(after[6])), c.alert);
  }
}

}  // namespace
}  // namespace velquor
