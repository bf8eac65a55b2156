// The record layer against real TLS 1.3 peers: openssl s_client talks to
// openssl s_server on loopback through a relay in this test, which keeps the
// bytes of both directions. With the traffic secrets s_client writes to its
// key log (keys derived by python3-cryptography's HKDF), engines open every
// protected record of both directions, and a record the engine protects,
// put into the client's stream, is read by s_server.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "tls/engine/memory_owner.h"
#include "tls/tls_oracle.h"

namespace velquor {
namespace {

using tls_test::MemoryOwner;
using tls_test::Shell;
using tls_test::TempDir;

// sin_port stays zero from the value initialisation, so the kernel picks a free loopback port.
// port is written only on success; on failure the socket is closed, port keeps its old value and
// -1 comes back. The caller owns the returned descriptor.
int Listen(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 1) != 0) {
    close(fd);
    return -1;
  }
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

int FreePort() {
  int port = 0;
  const int fd = Listen(port);
  if (fd >= 0) close(fd);
  return port;
}

// Retries for about five seconds (100 tries, 50 ms apart), because s_server may still be starting
// when the client reaches the relay. Every try takes a new socket, as POSIX leaves the state of
// one unspecified after a failed connect. Returns -1 when no try succeeded.
int Connect(int port) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

// Forwards bytes between a client and a server connection for a bounded
// time, keeping each direction, and sends what is queued for the server.
class Relay {
 public:
  // Guards the three strings below, which the relay thread and the test thread share while Run is
  // going. stop is atomic and needs no lock.
  std::mutex lock;
  std::string toServer, toClient, inject;
  std::atomic<bool> stop{false};

  void Run(int listener, int serverPort) {
    // A bounded poll comes before accept: if s_client never connects, Run returns after ten
    // seconds and the join in the test's cleanup can finish.
    pollfd accepting{listener, POLLIN, 0};
    if (poll(&accepting, 1, 10000) != 1) return;
    const int client = accept(listener, nullptr, nullptr);
    const int server = Connect(serverPort);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!stop && std::chrono::steady_clock::now() < deadline) {
      {
        std::lock_guard<std::mutex> guard(lock);
        // Injected bytes go to the server but not into toServer, which stays a record of what the
        // client itself sent. They land between two forwarded chunks, so they must be queued while
        // the client is quiet; inside a half-forwarded record they would break the stream.
        if (!inject.empty()) {
          (void)!write(server, inject.data(), inject.size());
          inject.clear();
        }
      }
      pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      if (poll(fds, 2, 20) <= 0) continue;
      char buffer[65536];
      for (int i = 0; i < 2; ++i) {
        if ((fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
        const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n <= 0) {
          stop = true;
          break;
        }
        // The chunk is stored before it is forwarded, under one lock. So once a peer has printed a
        // line, the records that carried it are already in the captured string, which the test's
        // wait loop counts on.
        std::lock_guard<std::mutex> guard(lock);
        (i == 0 ? toServer : toClient).append(buffer, static_cast<size_t>(n));
        (void)!write(i == 0 ? server : client, buffer, static_cast<size_t>(n));
      }
    }
    close(client);
    close(server);
  }
};

// hash is the class name looked up in cryptography's hashes module, keyLength the AEAD key size in
// bytes, and code the suite number the engine selects by. suite goes to both openssl commands and
// also names the test instance.
struct Peer13 {
  const char* suite;
  uint32_t code;
  int keyLength;
  const char* hash;
};

// key and iv of a TLS 1.3 traffic secret (hex), by python3-cryptography.
bool TrafficKeys(const Peer13& p, const std::string& secretHex, std::string& key, std::string& iv) {
  // This is HKDF-Expand-Label with an empty context: two bytes of output length, the
  // length-prefixed label, a zero byte. For a 16-byte key the info is 00 10, 09, "tls13 key", 00.
  const std::string script =
      "import sys\n"
      "from cryptography.hazmat.primitives import hashes\n"
      "from cryptography.hazmat.primitives.kdf.hkdf import HKDFExpand\n"
      "h = getattr(hashes, sys.argv[1])()\n"
      "secret = bytes.fromhex(sys.argv[2])\n"
      "def label(name, n):\n"
      "    full = b'tls13 ' + name\n"
      "    info = n.to_bytes(2, 'big') + bytes([len(full)]) + full + b'\\x00'\n"
      "    return HKDFExpand(h, n, info).derive(secret).hex()\n"
      "print(label(b'key', int(sys.argv[3])), label(b'iv', 12))\n";
  TempDir dir;
  const std::string path = dir.Write("keys.py", script);
  std::istringstream words(Shell("python3 " + path + " " + p.hash + " " + secretHex + " " +
                                 std::to_string(p.keyLength) + " 2>/dev/null"));
  std::string keyHex, ivHex;
  words >> keyHex >> ivHex;
  // A failing script prints nothing to stdout, so both words stay empty. A secret absent from the
  // key log ends here too: its empty argument vanishes from the command line and sys.argv[3] does
  // not exist.
  if (keyHex.empty() || ivHex.empty()) return false;
  ByteString k, i;
  k.AppendHexDecoded(keyHex.c_str());
  i.AppendHexDecoded(ivHex.c_str());
  key.assign(k.Data(), static_cast<size_t>(k.Length()));
  iv.assign(i.Data(), static_cast<size_t>(i.Length()));
  return true;
}

// Also keys write selections, despite its name. The suite is selected before key and IV are put on
// it, and the sequence number restarts at zero because TLS 1.3 counts records afresh under every
// new traffic key. The nonce is the IV XORed with that number, so a wrong count makes records fail
// to open.
void KeyRead(TlsSuiteSelection& selection, uint32_t code, const std::string& key, const std::string& iv) {
  selection.SelectCode(code);
  ByteString k;
  k.Assign(key.data(), static_cast<int>(key.size()));
  selection.Suite.SetCipherKeys(k, ByteString());
  selection.Suite.AeadIv.Assign(iv.data(), static_cast<int>(iv.size()));
  selection.Active = 1;
  selection.SequenceNumber = 0;
}

// Stands in for the TLS 1.3 key schedule of one direction: the handshake
// keys until the Finished message, then the application keys.
class KeyChangingSteps : public tls_test::RecordingSteps {
 public:
  uint32_t code = 0;
  std::string appKey, appIv;
  int ProcessHandshakeRecord(TlsEngine& engine, const char* f, int n) override {
    RecordingSteps::ProcessHandshakeRecord(engine, f, n);
    // Messages of the record: type, 24-bit length, body.
    for (int i = 0; i + 4 <= n;) {
      const int type = static_cast<uint8_t>(f[i]);
      const int length = (static_cast<uint8_t>(f[i + 1]) << 16) | (static_cast<uint8_t>(f[i + 2]) << 8) |
                         static_cast<uint8_t>(f[i + 3]);
      // Type 20 is Finished, the last message under handshake keys in its direction. The keys are
      // swapped inside this callback, so the next record of the same ProcessReceivedBytes call is
      // opened with the application keys.
      if (type == 20) {
        KeyRead(engine.currentState.readSelection, code, appKey, appIv);
        finished = true;
      }
      // Steps over header and body: a Finished with a 32-byte body moves i by 36. A record may
      // hold several messages, and it has to begin at a message header for this walk to hold.
      i += 4 + length;
    }
    return 0;
  }
  bool finished = false;
};

// Maps label to secret and drops the client random, which is enough for the single connection of a
// test. Lines with fewer than three words are skipped, and a repeated label keeps its last secret.
std::map<std::string, std::string> KeyLog(const std::string& text) {
  std::map<std::string, std::string> secrets;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string label, random, secret;
    if (words >> label >> random >> secret) secrets[label] = secret;
  }
  return secrets;
}

class OpensslPeers : public ::testing::TestWithParam<Peer13> {};

TEST_P(OpensslPeers, RecordsOfBothDirectionsOpenAndOurRecordReachesTheServer) {
  const Peer13& p = GetParam();
  TempDir dir;
  if (dir.Path().empty() ||
      Shell("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=localhost -days 1 "
            "-keyout " + dir.File("key.pem") + " -out " + dir.File("cert.pem") + " >/dev/null 2>&1; echo $?") !=
          "0\n") {
    GTEST_SKIP() << "openssl cannot make a certificate";
  }
  const int serverPort = FreePort();
  int relayPort = 0;
  const int listener = Listen(relayPort);
  ASSERT_GE(listener, 0);
  Relay relay;
  std::thread relayThread([&] { relay.Run(listener, serverPort); });
  FILE* server = nullptr;
  FILE* client = nullptr;
  // Ends the relay and both peers on every way out of the test.
  struct Cleanup {
    std::function<void()> run;
    ~Cleanup() { run(); }
  } cleanup{[&] {
    // The order matters: the relay thread uses the listener, so it is joined before the descriptor
    // is closed. Its exit closes both connections, which lets the peers end before pclose waits
    // for them; timeout 20 bounds that wait. client and server are captured by reference, since
    // they are opened later.
    relay.stop = true;
    if (relayThread.joinable()) relayThread.join();
    close(listener);
    if (client != nullptr) pclose(client);
    if (server != nullptr) pclose(server);
  }};

  // The server answers with one line of its own and prints what it reads;
  // the client sends one line. Both stay up until the test ends them.
  const std::string common = " -tls1_3 -ciphersuites " + std::string(p.suite);
  // The peers' stdin is the popen pipe, which carries the lines to send. -num_tickets 0 stops
  // session tickets, which would otherwise be extra handshake records under the server's
  // application keys.
  server = popen(("exec timeout 20 openssl s_server -accept 127.0.0.1:" + std::to_string(serverPort) +
                        " -naccept 1 -quiet -num_tickets 0 -cert " + dir.File("cert.pem") + " -key " + dir.File("key.pem") +
                        common + " > " + dir.File("server.out") + " 2>&1")
                           .c_str(),
                       "w");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  client = popen(("exec timeout 20 openssl s_client -connect 127.0.0.1:" + std::to_string(relayPort) +
                        " -quiet -ign_eof -keylogfile " + dir.File("keylog") + common + " > " +
                        dir.File("client.out") + " 2>&1")
                           .c_str(),
                       "w");
  ASSERT_NE(server, nullptr);
  ASSERT_NE(client, nullptr);
  std::fputs("line from the openssl client\n", client);
  std::fflush(client);
  std::fputs("line from the openssl server\n", server);
  std::fflush(server);

  // Wait until both lines have crossed the relay (bounded).
  std::map<std::string, std::string> secrets;
  for (int i = 0; i < 100; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    secrets = KeyLog(dir.Read("keylog"));
    if (dir.Read("client.out").find("line from the openssl server") != std::string::npos &&
        dir.Read("server.out").find("line from the openssl client") != std::string::npos) {
      break;
    }
  }
  ASSERT_EQ(secrets.count("CLIENT_TRAFFIC_SECRET_0"), 1u) << dir.Read("client.out");

  struct Direction {
    const char* handshakeSecret;
    const char* appSecret;
    std::string bytes;
    std::string expected;
  } directions[] = {
      {"CLIENT_HANDSHAKE_TRAFFIC_SECRET", "CLIENT_TRAFFIC_SECRET_0", "", "line from the openssl client\n"},
      {"SERVER_HANDSHAKE_TRAFFIC_SECRET", "SERVER_TRAFFIC_SECRET_0", "", "line from the openssl server\n"},
  };
  {
    std::lock_guard<std::mutex> guard(relay.lock);
    directions[0].bytes = relay.toServer;
    directions[1].bytes = relay.toClient;
  }
  uint64_t clientRecords = 0;
  std::string clientAppKey, clientAppIv;
  for (auto& d : directions) {
    SCOPED_TRACE(d.appSecret);
    std::string hsKey, hsIv;
    KeyChangingSteps steps;
    steps.code = p.code;
    ASSERT_TRUE(TrafficKeys(p, secrets[d.handshakeSecret], hsKey, hsIv));
    ASSERT_TRUE(TrafficKeys(p, secrets[d.appSecret], steps.appKey, steps.appIv));
    MemoryOwner owner;
    TlsEngine engine;
    engine.Init(&owner, 1);
    engine.SetProtocolSteps(&steps);
    engine.state = TlsEngineState::Open;
    engine.isTls13 = 1;
    engine.currentState.clientRandom.Assign("random");
    engine.currentState.version = 0x0303;
    // The plain hello goes to the steps first; keys come into force once
    // the record carrying it has been seen, as the key schedule does.
    const size_t helloLength = 5 + ((static_cast<uint8_t>(d.bytes[3]) << 8) | static_cast<uint8_t>(d.bytes[4]));
    ASSERT_EQ(engine.ProcessReceivedBytes(d.bytes.data(), static_cast<int>(helloLength)), 0);
    KeyRead(engine.currentState.readSelection, p.code, hsKey, hsIv);
    ASSERT_EQ(engine.ProcessReceivedBytes(d.bytes.data() + helloLength, static_cast<int>(d.bytes.size() - helloLength)),
              0)
        << owner.lastErrorText;
    EXPECT_TRUE(steps.finished);
    EXPECT_EQ(owner.delivered, d.expected);
    EXPECT_EQ(steps.records.front().second[0], d.handshakeSecret[0] == 'C' ? 1 : 2);  // ClientHello, ServerHello
    if (d.handshakeSecret[0] == 'C') {
      // KeyRead zeroed this at the client's Finished, so it now holds the number s_server expects
      // next: 1 if the client's line travelled as one record.
      clientRecords = engine.currentState.readSelection.SequenceNumber;
      clientAppKey = steps.appKey;
      clientAppIv = steps.appIv;
    }
  }

  // Our record, next in the client's application sequence, reaches s_server.
  MemoryOwner owner;
  TlsEngine writer;
  writer.Init(&owner, 1);
  writer.state = TlsEngineState::Open;
  writer.isTls13 = 1;
  writer.currentState.clientRandom.Assign("random");
  writer.currentState.version = 0x0303;
  KeyRead(writer.currentState.writeSelection, p.code, clientAppKey, clientAppIv);
  // Set after KeyRead, which resets the number to zero. With another number the nonce would differ
  // and s_server would reject the record.
  writer.currentState.writeSelection.SequenceNumber = clientRecords;
  int sent = 0;
  ASSERT_EQ(writer.SendApplicationData("line protected by the engine\n", 29, sent), 0);
  {
    std::lock_guard<std::mutex> guard(relay.lock);
    // s_client knows nothing of this record, so its own write sequence now lags behind what
    // s_server expects. Nothing it sends later would open there, so the injection has to come
    // last.
    relay.inject = owner.written;
  }
  bool arrived = false;
  for (int i = 0; i < 100 && !arrived; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    arrived = dir.Read("server.out").find("line protected by the engine") != std::string::npos;
  }
  EXPECT_TRUE(arrived) << dir.Read("server.out");
}

INSTANTIATE_TEST_SUITE_P(Tls13, OpensslPeers,
                         ::testing::Values(Peer13{"TLS_AES_128_GCM_SHA256", 0x1301, 16, "SHA256"},
                                           Peer13{"TLS_AES_256_GCM_SHA384", 0x1302, 32, "SHA384"},
                                           Peer13{"TLS_CHACHA20_POLY1305_SHA256", 0x1303, 32, "SHA256"}),
                         [](const auto& info) { return std::string(info.param.suite); });

}  // namespace
}  // namespace velquor
