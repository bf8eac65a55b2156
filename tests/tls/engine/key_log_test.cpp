// The key log of real connections: the engine's lines for a handshake with
// openssl s_server equal the ones s_server writes for the same connection
// (-keylogfile), in the engine's order, in a file only its owner may read;
// tshark decrypts a capture of the connection with the engine's key log; a
// key log that cannot be written costs the handshake nothing.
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
  if (!server.Up()) GTEST_SKIP() << "openssl s_server did not start: " << server.Output();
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
  engine.pendingState.version = 0x0303;
  engine.pendingState.clientRandom.Assign(std::string(32, 'c').c_str());
  engine.pendingState.serverRandom.Assign(std::string(32, 's').c_str());
  EXPECT_EQ(engine.ComputeMasterSecret(ByteString(std::string(48, 'p').c_str())), 0);
  EXPECT_EQ(engine.pendingState.masterSecret.Length(), 48);
}

}  // namespace
}  // namespace velquor
