// The key log of real connections: the engine's lines for a handshake with
// openssl s_server equal the ones s_server writes for the same connection
// (-keylogfile), in the engine's order, in a file only its owner may read;
// tshark decrypts a capture of the connection with the engine's key log; a
// resumed TLS 1.3 handshake logs s_server's secrets too, and its binder is
// the one python3 derives from the kept resumption secret; a key log that
// cannot be written costs the handshake nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tls/engine/peer_certificates.h"
#include "tls/engine/peer_driver.h"

namespace velquor {
namespace {

using tls_test::Connection;
using tls_test::MemoryOwner;
using tls_test::OpensslServer;
using tls_test::PeerCertificates;
using tls_test::Shell;
using tls_test::TempDir;

// The lines of a key log without comments.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Labels(const std::vector<std::string>& lines) {
  std::vector<std::string> labels;
  for (const std::string& line : lines) labels.push_back(line.substr(0, line.find(' ')));
  return labels;
}

struct Case {
  const char* name;
  const char* serverOptions;
  int protocols;
  std::vector<std::string> labels;  // in the engine's order
  size_t secretDigits;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// A text2pcap input of the connection: each chunk a packet of its direction.
std::string Hexdump(const Connection& connection) {
  std::string out;
  char line[32];
  for (const auto& [sent, bytes] : connection.chunks) {
    out += sent ? "O\n" : "I\n";
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (i % 16 == 0) {
        std::snprintf(line, sizeof line, "%s%06zx", i == 0 ? "" : "\n", i);
        out += line;
      }
      std::snprintf(line, sizeof line, " %02x", static_cast<uint8_t>(bytes[i]));
      out += line;
    }
    out += "\n";
  }
  return out;
}

class KeyLog : public ::testing::TestWithParam<Case> {};

TEST_P(KeyLog, EqualsTheServersAndDecryptsTheCapture) {
  const Case& c = GetParam();
  PeerCertificates& certificates = PeerCertificates::Get();
  if (!certificates.Ok() || certificates.Leaf("ecdsa").empty()) GTEST_SKIP() << "openssl could not make certificates";
  TempDir dir;
  const std::string serverLog = dir.File("server.keylog"), ourLog = dir.File("client.keylog");
  OpensslServer server(certificates.Leaf("ecdsa"), certificates.Key("ecdsa"),
                       std::string(c.serverOptions) + " -keylogfile " + serverLog);
  if (!server.Up()) GTEST_SKIP() << "openssl s_server did not start: " << server.Why();
  MemoryOwner owner;
  TlsEngine engine;
  tls_test::InitLocalhostClient(engine, owner, c.protocols, certificates.Root());
  engine.SetTls13KeyShareGroups("ecdhe_x25519");
  engine.SetKeyLogFile(ourLog.c_str());
  Connection connection(tls_test::ConnectLoopback(server.port));
  ASSERT_EQ(connection.Handshake(engine, owner), 0) << owner.lastErrorText;
  ASSERT_EQ(connection.Exchange(engine, owner, "GET / HTTP/1.0\r\n\r\n", "</BODY></HTML>"), 0);

  const std::vector<std::string> ours = Lines(dir.Read("client.keylog"));
  EXPECT_EQ(Labels(ours), c.labels);
  for (const std::string& line : ours) {
    std::istringstream words(line);
    std::string label, random, secret;
    words >> label >> random >> secret;
    EXPECT_EQ(random, tls_test::Hex(engine.currentState.clientRandom)) << line;
    EXPECT_EQ(secret.size(), c.secretDigits) << line;
    EXPECT_EQ(secret, tls_test::HexDigits(secret)) << "lower-case hexadecimal";
  }
  std::vector<std::string> theirs;
  for (int i = 0; i < 50 && theirs.size() < ours.size(); ++i) {
    theirs = Lines(dir.Read("server.keylog"));
    if (theirs.size() < ours.size()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::vector<std::string> sortedOurs = ours;
  std::sort(sortedOurs.begin(), sortedOurs.end());
  std::sort(theirs.begin(), theirs.end());
  EXPECT_EQ(sortedOurs, theirs);
  struct stat st{};
  ASSERT_EQ(stat(ourLog.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // tshark opens the records with the engine's key log: the request and
  // the server's answer come out in the clear.
  if (Shell("command -v tshark text2pcap").empty()) GTEST_SKIP() << "tshark or text2pcap missing";
  const std::string dump = dir.Write("capture.txt", Hexdump(connection));
  const std::string pcap = dir.File("capture.pcap");
  Shell("text2pcap -q -D -T 40000," + std::to_string(server.port) + " " + dump + " " + pcap + " 2>&1");
  const std::string decrypted =
      Shell("tshark -r " + pcap + " -o tls.keylog_file:" + ourLog + " -d tcp.port==" + std::to_string(server.port) +
            ",tls -o http.desegment_body:FALSE -Y http -T fields -e http.request.method -e http.response.code 2>&1");
  EXPECT_NE(decrypted.find("GET"), std::string::npos) << decrypted;
  EXPECT_NE(decrypted.find("200"), std::string::npos) << decrypted;
}

const std::vector<std::string> kTls13Labels = {"CLIENT_HANDSHAKE_TRAFFIC_SECRET", "SERVER_HANDSHAKE_TRAFFIC_SECRET",
                                               "CLIENT_TRAFFIC_SECRET_0", "SERVER_TRAFFIC_SECRET_0",
                                               "EXPORTER_SECRET"};

INSTANTIATE_TEST_SUITE_P(
    Handshakes, KeyLog,
    ::testing::Values(Case{"Tls13Sha256", "-tls1_3 -ciphersuites TLS_AES_128_GCM_SHA256", 0x3000, kTls13Labels, 64},
                      Case{"Tls13Sha384", "-tls1_3 -ciphersuites TLS_AES_256_GCM_SHA384", 0x3000, kTls13Labels, 96},
                      Case{"Tls12", "-tls1_2", 0x0C00, {"CLIENT_RANDOM"}, 96}),
    [](const auto& info) { return std::string(info.param.name); });

// The PSK binder of a ClientHello as python3's hmac and hashlib derive it
// from the resumption secret and ticket nonce (RFC 8446 4.2.11.2, 4.6.1):
// the HMAC, under the binder key's finished key, of the hash of the
// ClientHello up to its binders list. Hex.
std::string PythonBinder(const char* hash, const ByteString& secret, const ByteString& nonce,
                         const std::string& truncatedHello) {
  const std::string script =
      "import hashlib, hmac, sys\n"
      "h = getattr(hashlib, sys.argv[1])\n"
      "n = h().digest_size\n"
      "def expand(key, label, context):\n"
      "    info = n.to_bytes(2, 'big') + bytes([6 + len(label)]) + b'tls13 ' + label + bytes([len(context)]) + context\n"
      "    return hmac.new(key, info + b'\\x01', h).digest()[:n]\n"
      "psk = expand(bytes.fromhex(sys.argv[2]), b'resumption', bytes.fromhex(sys.argv[3]))\n"
      "early = hmac.new(bytes(n), psk, h).digest()\n"
      "binder_key = expand(early, b'res binder', h(b'').digest())\n"
      "finished = expand(binder_key, b'finished', b'')\n"
      "print(hmac.new(finished, h(bytes.fromhex(sys.argv[4])).digest(), h).hexdigest())\n";
  return tls_test::HexDigits(tls_test::PythonScript(
      script, std::string(hash) + " " + tls_test::Hex(secret) + " " + tls_test::Hex(nonce) + " " +
                  tls_test::Hex(tls_test::Bs(truncatedHello))));
}

// Our client resumes a TLS 1.3 ticket of s_server's. s_server accepts the
// binder (it says "Reused"), the lines our engine logs for the resumed
// handshake are the ones s_server logs for it (they hang on the PSK, so
// both hold the same resumption secret), and the binder sent is the one
// derived independently from the secret the first connection kept.
TEST(KeyLogResumption, BinderAndSecretsMatchTheServers) {
  const struct {
    const char* name;
    const char* suite;
    const char* hash;
  } cases[] = {{"SHA-256", "TLS_AES_128_GCM_SHA256", "sha256"}, {"SHA-384", "TLS_AES_256_GCM_SHA384", "sha384"}};
  PeerCertificates& certificates = PeerCertificates::Get();
  if (!certificates.Ok() || certificates.Leaf("ecdsa").empty()) GTEST_SKIP() << "openssl could not make certificates";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string serverLog = dir.File("server.keylog"), ourLog = dir.File("client.keylog");
    OpensslServer server(certificates.Leaf("ecdsa"), certificates.Key("ecdsa"),
                         std::string("-tls1_3 -naccept 2 -ciphersuites ") + c.suite + " -keylogfile " + serverLog);
    if (!server.Up()) GTEST_SKIP() << "openssl s_server did not start: " << server.Why();
    MemoryOwner firstOwner, secondOwner;
    TlsEngine first, second;
    tls_test::InitLocalhostClient(first, firstOwner, 0x3000, certificates.Root());
    {
      Connection connection(tls_test::ConnectLoopback(server.port));
      ASSERT_EQ(connection.Handshake(first, firstOwner), 0) << firstOwner.lastErrorText;
      ASSERT_EQ(connection.Exchange(first, firstOwner, "GET / HTTP/1.0\r\n\r\n", "</BODY></HTML>"), 0);
    }
    ASSERT_FALSE(first.CachedSession().ticket.IsEmpty());
    tls_test::InitLocalhostClient(second, secondOwner, 0x3000, certificates.Root());
    ASSERT_EQ(second.CopySessionFrom(first), 0);
    second.SetKeyLogFile(ourLog.c_str());
    Connection connection(tls_test::ConnectLoopback(server.port));
    ASSERT_EQ(connection.Handshake(second, secondOwner), 0) << secondOwner.lastErrorText;
    ASSERT_EQ(connection.Exchange(second, secondOwner, "GET / HTTP/1.0\r\n\r\n", "</BODY></HTML>"), 0);
    EXPECT_EQ(second.resumed, 1);
    EXPECT_NE(secondOwner.delivered.find("Reused, TLSv1.3"), std::string::npos) << secondOwner.delivered;

    const std::vector<std::string> ours = Lines(dir.Read("client.keylog"));
    EXPECT_EQ(Labels(ours), kTls13Labels);
    const std::string random = tls_test::Hex(second.currentState.clientRandom);
    std::vector<std::string> theirs;
    for (int i = 0; i < 50 && theirs.size() < ours.size(); ++i) {
      theirs.clear();
      for (const std::string& line : Lines(dir.Read("server.keylog"))) {
        if (line.find(" " + random + " ") != std::string::npos) theirs.push_back(line);
      }
      if (theirs.size() < ours.size()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::vector<std::string> sortedOurs = ours;
    std::sort(sortedOurs.begin(), sortedOurs.end());
    std::sort(theirs.begin(), theirs.end());
    EXPECT_EQ(sortedOurs, theirs);

    // The ClientHello: what was sent before the first answer, past the
    // record header. Its binders list (one binder) ends it.
    std::string sent;
    for (const auto& [out, bytes] : connection.chunks) {
      if (!out) break;
      sent += bytes;
    }
    const size_t binderLength = std::string(c.hash) == "sha256" ? 32 : 48;
    ASSERT_GT(sent.size(), 5 + binderLength + 3);
    const std::string hello = sent.substr(5, (static_cast<uint8_t>(sent[3]) << 8) | static_cast<uint8_t>(sent[4]));
    ASSERT_EQ(hello[0], '\x01');
    const std::string binder = hello.substr(hello.size() - binderLength);
    ASSERT_EQ(static_cast<size_t>(static_cast<uint8_t>(hello[hello.size() - binderLength - 1])), binderLength);
    const std::string truncated = hello.substr(0, hello.size() - binderLength - 3);
    EXPECT_EQ(PythonBinder(c.hash, first.CachedSession().secret, first.CachedSession().ticketNonce, truncated),
              tls_test::Hex(tls_test::Bs(binder)));
  }
}

TEST(KeyLogFile, LinesAreAppendedAndAFileThatCannotBeWrittenIsNoFailure) {
  TempDir dir;
  MemoryOwner owner;
  TlsEngine engine;
  engine.Init(&owner, 1);
  const ByteString random("\x01\x02"), secret("\xab\xcd\xef");
  // An existing file keeps its lines and its permissions.
  const std::string path = dir.Write("keylog", "# earlier\n");
  chmod(path.c_str(), 0640);
  engine.SetKeyLogFile(path.c_str());
  ASSERT_EQ(engine.WriteKeyLogLine("CLIENT_RANDOM", random, secret), 0);
  ASSERT_EQ(engine.WriteKeyLogLine("EXPORTER_SECRET", secret, random), 0);
  EXPECT_EQ(dir.Read("keylog"), "# earlier\nCLIENT_RANDOM 0102 abcdef\nEXPORTER_SECRET abcdef 0102\n");
  struct stat st{};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // A new file, whatever the umask, is its owner's alone.
  const mode_t old = umask(0);
  engine.SetKeyLogFile(dir.File("fresh").c_str());
  EXPECT_EQ(engine.WriteKeyLogLine("CLIENT_RANDOM", random, secret), 0);
  umask(old);
  ASSERT_EQ(stat(dir.File("fresh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // No file, no line, and the master secret still comes out.
  engine.SetKeyLogFile(dir.File("missing/keylog").c_str());
  EXPECT_NE(engine.WriteKeyLogLine("CLIENT_RANDOM", random, secret), 0);
  engine.Pending().version = 0x0303;
  engine.Pending().clientRandom.Assign(std::string(32, 'c').c_str());
  engine.Pending().serverRandom.Assign(std::string(32, 's').c_str());
  EXPECT_EQ(engine.ComputeMasterSecret(ByteString(std::string(48, 'p').c_str())), 0);
  EXPECT_EQ(engine.Pending().masterSecret.Length(), 48);
}

}  // namespace
}  // namespace velquor
