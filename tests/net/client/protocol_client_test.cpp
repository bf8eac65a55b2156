// The command and reply client against scripted python peers on loopback:
// greeting and verbs byte for byte with their trail, a reply split across
// segments, the forced receive of every 1001st wait step, the connect phase
// with its own timeout, failed connects, STARTTLS with ConnectAndWait, the
// local file, RFC 822 dates and the settings of this level.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "file_test_dir.h"
#include "fixed_zone.h"
#include "net/client/client_test_support.h"
#include "net/client/scripted_peer.h"
#include "net/net_test_util.h"
#include "platform/sockets/socket_errors.h"
#include "test_util.h"

namespace velquor {
namespace {

using client_test::CommandClient;
using client_test::PlainEngine;
using peer_test::PeerFolder;
using peer_test::ScriptedPeer;

int64_t MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

class CommandExchange : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_PEER_FOLDER(folder_); }
  // Timeout 10 s, CR LF lines as the line protocols read them; withEngine
  // puts the engine that encrypts nothing in place of the library's.
  void Prepare(CommandClient& c, bool withEngine = false) {
    if (withEngine) c.AttachTlsEngine(&engine_);
    c.SetTimeout(10, true);
    ASSERT_EQ(c.SetEol("\r\n", 2), 0);
  }
  PeerFolder folder_;
  PlainEngine engine_;
};

TEST_F(CommandExchange, GreetingVerbsAndTheirTrail) {
  ScriptedPeer peer(folder_, R"(
c.sendall(b"220 greeting\r\n")
for reply in [b"331 user", b"230 pass", b"235 auth", b"250 auth again", b"250 hidden", b"221 bye"]:
    log(line())
    c.sendall(reply + b"\r\n")
)");
  REQUIRE_PEER(peer);
  CommandClient c;
  Prepare(c);
  c.trailReplies = true;
  ASSERT_EQ(c.ConnectTo("127.0.0.1", peer.port()), 0) << c.lastErrorText.CStr();
  // An empty verb sends nothing and reads the greeting.
  ASSERT_EQ(c.SendVerb("", "", "\r\n"), 0);
  EXPECT_STREQ(c.LastReply().CStr(), "220 greeting");
  ASSERT_EQ(c.SendVerb("USER", "", "\r\n"), 0);  // no space without an argument
  EXPECT_STREQ(c.LastReply().CStr(), "331 user");
  ASSERT_EQ(c.SendVerb("PASS", "s3cret word", "\r\n", TrailArgument::kMasked), 0);
  ASSERT_EQ(c.SendVerb("AUTH", "PLAIN AGFsaWNl", "\r\n", TrailArgument::kMaskedWhenSensitive), 0);
  c.MaskSensitiveData = false;
  ASSERT_EQ(c.SendVerb("AUTH", "PLAIN AGFsaWNl", "\r\n", TrailArgument::kMaskedWhenSensitive), 0);
  ASSERT_EQ(c.SendVerb("X-SECRET", "token", "\r\n", TrailArgument::kOmitted), 0);
  ASSERT_EQ(c.SendVerb("QUIT", nullptr, "\r\n"), 0);
  EXPECT_STREQ(c.LastReply().CStr(), "221 bye");
  EXPECT_EQ(peer.Log(), "USER\nPASS s3cret word\nAUTH PLAIN AGFsaWNl\nAUTH PLAIN AGFsaWNl\nX-SECRET token\nQUIT\n");
  EXPECT_EQ(c.log.trail,
            (std::vector<std::string>{"1 220 greeting", "0 USER", "1 331 user", "0 PASS ******", "1 230 pass",
                                      "0 AUTH ******", "1 235 auth", "0 AUTH PLAIN AGFsaWNl", "1 250 auth again",
                                      "1 250 hidden", "0 QUIT", "1 221 bye"}));
}

TEST_F(CommandExchange, AReplyEndsOnlyWithThePieceThatEndsTheLine) {
  ScriptedPeer peer(folder_, R"(
log(line())
c.sendall(b"25")
time.sleep(0.2)
c.sendall(b"0 o")
time.sleep(0.2)
c.sendall(b"k\r\n354 next")
time.sleep(0.2)
c.sendall(b"\r\n")
time.sleep(0.5)
)");
  REQUIRE_PEER(peer);
  CommandClient c;
  Prepare(c);
  ASSERT_EQ(c.ConnectTo("127.0.0.1", peer.port()), 0);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(c.SendCommand("NOOP\r\n", 6, true), 0);
  EXPECT_GE(MsSince(start), 350);
  EXPECT_STREQ(c.LastReply().CStr(), "250 ok");
  // The next line waits, paused, until the engine asks for it.
  ASSERT_EQ(c.WaitForReply(), 0);
  EXPECT_STREQ(c.LastReply().CStr(), "354 next");
  EXPECT_EQ(peer.Log(), "NOOP\n");
}

// A client whose socket reports are lost while dropReads is set: only the
// forced receive of WaitForReply can then bring the reply in.
class DeafClient : public CommandClient {
 public:
  int HandleSocketMessage(int id, unsigned long socket, long event) override {
    if (dropReads && SocketEventKindOf(static_cast<uint32_t>(event)) == kSocketRead) return 0;
    return CommandClient::HandleSocketMessage(id, socket, event);
  }
  int Wait(int millis, void* target) override {
    if (++waits > stopAfterWaits && stopAfterWaits > 0) Interrupt();
    return CommandClient::Wait(millis, target);
  }
  int FireDataIn(char* data, int length, bool eol) override {
    ++pieces;
    if (onPiece) onPiece();
    return CommandClient::FireDataIn(data, length, eol);
  }
  bool dropReads = false;
  int waits = 0;
  int stopAfterWaits = 0;  // the wait step after this many ends the wait
  int pieces = 0;
  std::function<void()> onPiece;
};

TEST_F(CommandExchange, EveryThousandAndFirstWaitStepForcesAReceive) {
  ScriptedPeer peer(folder_, R"(
log(line())
c.sendall(b"250 held back\r\n")
time.sleep(3)
)");
  REQUIRE_PEER(peer);
  DeafClient c;
  Prepare(c);
  c.SelectWaitMillis = 1;
  ASSERT_EQ(c.ConnectTo("127.0.0.1", peer.port()), 0);
  ASSERT_EQ(c.SendCommand("HOLD\r\n", 6, false), 0);
  for (int i = 0; i < 100 && peer.LogSoFar().empty(); ++i) usleep(10000);
  usleep(100000);  // the reply is in the socket now
  c.dropReads = true;
  c.waits = 0;
  ASSERT_EQ(c.WaitForReply(), 0) << c.lastErrorText.CStr();
  EXPECT_STREQ(c.LastReply().CStr(), "250 held back");
  EXPECT_EQ(c.waits, kForcedReceiveSteps + 1);
}

TEST_F(CommandExchange, TheForcedReceiveKeepsToTheReceiveTime) {
  // A peer that sends one endless reply without pause: the forced receive
  // comes back after MaxReceiveDataTime like a READ event's run, instead of
  // reading for as long as the socket has data.
  ScriptedPeer peer(folder_, R"(
log(line())
c.sendall(b"x" * (4 << 20))
)");
  REQUIRE_PEER(peer);
  DeafClient c;
  Prepare(c);
  c.SelectWaitMillis = 1;
  c.MaxReceiveDataTime = 5;
  ASSERT_EQ(c.ConnectTo("127.0.0.1", peer.port()), 0);
  c.dropReads = true;
  ASSERT_EQ(c.SendCommand("FLOOD\r\n", 7, false), 0);
  int queued = 0;
  for (int i = 0; i < 5000 && queued < 65536; ++i) {
    if (ioctl(c.socketHandle, FIONREAD, &queued) != 0) break;
    if (queued < 65536) usleep(1000);
  }
  ASSERT_GE(queued, 65536) << "the peer sent too little";
  // Every delivered piece takes 2 ms of the run's clock; the wait step after
  // the forced receive ends the wait.
  c.clockMs = &net_test::FakeClock;
  net_test::g_fakeNow = 1000;
  c.onPiece = [] { net_test::g_fakeNow += 2; };
  c.waits = 0;
  c.stopAfterWaits = kForcedReceiveSteps + 1;
  // Kept open: the close of a lost reply would read on.
  c.lostReply = LostReply::kKeep;
  EXPECT_EQ(c.WaitForReply(), kInterrupted);
  EXPECT_GT(c.pieces, 0);
  EXPECT_LE(c.pieces, 4);  // the run stopped after its 5 ms
}

TEST_F(CommandExchange, WaitForReplyOnAConnectionThatGoes) {
  ScriptedPeer peer(folder_, R"(
log(line())
)");
  REQUIRE_PEER(peer);
  CommandClient c;
  Prepare(c);
  ASSERT_EQ(c.ConnectTo("127.0.0.1", peer.port()), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(c.SendCommand("QUIT\r\n", 6, true), 301);
  EXPECT_LT(MsSince(start), 5000);  // not the Timeout
  EXPECT_STREQ(c.lastErrorText.CStr(), "The server closed the connection.");
  EXPECT_TRUE(c.log.Has("Disconnected 0"));
}

TEST_F(CommandExchange, AVerbOrArgumentWithALineBreakIsRefusedUnsent) {
  ScriptedPeer peer(folder_, R"(
log(line())
c.sendall(b"250 ok\r\n")
)");
  REQUIRE_PEER(peer);
  CommandClient c;
  Prepare(c);
  c.trailReplies = true;
  ASSERT_EQ(c.ConnectTo("127.0.0.1", peer.port()), 0);
  struct Case {
    const char* verb;
    const char* argument;
  };
  const Case cases[] = {
      {"RETR", "a\r\nDELE victim1"}, {"RETR", "a\nDELE victim1"}, {"RETR", "a\rDELE victim1"},
      {"RETR", "\r\n"},               {"NOOP\r\nDELE victim1", ""},  {"NOOP\n", nullptr},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(c.SendVerb(k.verb, k.argument, "\r\n"), -1) << k.argument;
    EXPECT_STREQ(c.lastErrorText.CStr(), "A command holds a line break.");
  }
  // Nothing went out, not even to the trail, and the connection still
  // serves the next command.
  EXPECT_TRUE(c.log.trail.empty());
  ASSERT_EQ(c.SendVerb("NOOP", "", "\r\n"), 0) << c.lastErrorText.CStr();
  EXPECT_STREQ(c.LastReply().CStr(), "250 ok");
  EXPECT_EQ(peer.Log(), "NOOP\n");
}

TEST_F(CommandExchange, AReplyLineIsCutOffAtItsLimit) {
  // A line of the limit is a reply; one byte more, or a line that never
  // ends, fails and closes the connection, and the client never holds much
  // more than the limit.
  struct Case {
    int64_t length;  // bytes before the line end
    bool ended;
    int rc;
  };
  const Case cases[] = {
      {kMaxReplyLineBytes, true, 0},
      {kMaxReplyLineBytes + 1, true, -1},
      {int64_t{100} << 20, false, -1},
  };
  for (const Case& k : cases) {
    std::ofstream(folder_.File("line")) << k.length << " " << (k.ended ? 1 : 0);
    ScriptedPeer peer(folder_, R"(
length, ended = [int(x) for x in open(folder + "/line").read().split()]
log(line())
block = b"x" * 65536
sent = 0
try:
    while sent < length:
        n = min(len(block), length - sent)
        c.sendall(block[:n])
        sent += n
    if ended:
        c.sendall(b"\r\n")
    log(line())
except OSError:
    log("closed")
)");
    REQUIRE_PEER(peer);
    CommandClient c;
    Prepare(c);
    ASSERT_EQ(c.ConnectTo("127.0.0.1", peer.port()), 0);
    int rc = 0;
    const long growth = test_util::PeakResidentGrowthKib([&] { rc = c.SendCommand("LONG\r\n", 6, true); });
    EXPECT_EQ(rc, k.rc) << k.length;
    EXPECT_LT(growth, 16 << 10) << k.length;
    if (k.rc == 0) {
      EXPECT_EQ(c.LastReply().Length(), k.length);
      EXPECT_TRUE(c.IsConnected());
    } else {
      EXPECT_STREQ(c.lastErrorText.CStr(), "The server sent a line longer than 1048576 bytes.");
      EXPECT_TRUE(c.LastReply().IsEmpty());
      EXPECT_FALSE(c.IsConnected());
    }
  }
}

// A listening socket whose accept queue is full: connects to it stay
// unanswered.
struct FullListener {
  FullListener() {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 0) != 0) return;
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
    for (int i = 0; i < 2; ++i) {
      fillers[i] = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      connect(fillers[i], reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    usleep(50000);
    // Probe: a further connect must stay unanswered.
    probe = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    connect(probe, reinterpret_cast<sockaddr*>(&a), sizeof a);
    pollfd p{probe, POLLOUT, 0};
    silent = poll(&p, 1, 300) == 0;
  }
  ~FullListener() {
    for (int f : {fd, fillers[0], fillers[1], probe}) {
      if (f >= 0) close(f);
    }
  }
  int fd = -1;
  int fillers[2] = {-1, -1};
  int probe = -1;
  int port = 0;
  bool silent = false;
};

TEST(CommandConnect, ConnectionTimeoutForTheConnectPhaseOnly) {
  FullListener listener;
  if (listener.port == 0 || !listener.silent) GTEST_SKIP() << "a full accept queue still answers here";
  CommandClient c;
  c.SetTimeout(60, true);
  const char* result = nullptr;
  ASSERT_EQ(c.Configure("ConnectionTimeout=5", result), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(c.ConnectTo("127.0.0.1", listener.port), 301);
  const int64_t elapsed = MsSince(start);
  EXPECT_GE(elapsed, 4900);
  EXPECT_LT(elapsed, 9000);
  EXPECT_STREQ(c.lastErrorText.CStr(), "Timeout.");
  EXPECT_EQ(c.GetTimeout(), 60);
  EXPECT_EQ(c.socketHandle, -1);
}

TEST(CommandConnect, RefusedConnectReportsItsCode) {
  CommandClient c;
  c.SetTimeout(10, true);
  const int rc = c.ConnectTo("127.0.0.1", net_test::ClosedLoopbackPort());
  EXPECT_EQ(rc, platform::kErrConnectionRefused);
  EXPECT_NE(std::string(c.lastErrorText.CStr()).find("refused"), std::string::npos) << c.lastErrorText.CStr();
  EXPECT_TRUE(c.log.Has("Connected " + std::to_string(rc) + " " + c.lastErrorText.CStr()));
  EXPECT_EQ(c.socketHandle, -1);
}

TEST_F(CommandExchange, ConnectOnAUsableConnectionReturnsAtOnce) {
  ScriptedPeer peer(folder_, R"(
log(line())
)");
  REQUIRE_PEER(peer);
  CommandClient c;
  Prepare(c);
  ASSERT_EQ(c.ConnectTo("127.0.0.1", peer.port()), 0);
  const int socketBefore = c.socketHandle;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(c.Connect(), 0);
  EXPECT_LT(MsSince(start), 15);
  EXPECT_EQ(c.socketHandle, socketBefore);
  // Nothing to send is no send.
  EXPECT_EQ(c.Send("x", 0, true, 0), 0);
  EXPECT_EQ(c.Disconnect(), 0);
  EXPECT_EQ(c.socketHandle, -1);
  EXPECT_EQ(peer.Log(), "\n");  // the peer saw the close, nothing else
  CommandClient idle;
  EXPECT_EQ(idle.Send("x", 0, true, 0), 0);  // not connected, and no error
  EXPECT_EQ(idle.Disconnect(), 0);
}

TEST_F(CommandExchange, PeerDisconnectedBeforeTlsIsUp) {
  ScriptedPeer peer(folder_, R"(
log(line())
)");
  REQUIRE_PEER(peer);
  CommandClient c;
  Prepare(c, true);
  ASSERT_EQ(c.SetSslStartMode(kSslStartImplicit), 0);
  EXPECT_EQ(c.ConnectTo("127.0.0.1", peer.port()), 276);
  EXPECT_STREQ(c.lastErrorText.CStr(), "Peer disconnected");
  EXPECT_EQ(c.socketHandle, -1);
}

TEST_F(CommandExchange, StartTlsWithConnectAndWait) {
  ScriptedPeer peer(folder_, R"(
c.sendall(b"220 ready\r\n")
log(line())
c.sendall(b"220 go ahead\r\n")
log(line())
c.sendall(b"GO\n")
log(line())
c.sendall(b"250 secured\r\n")
log(line())
)");
  REQUIRE_PEER(peer);
  CommandClient c;
  Prepare(c, true);
  ASSERT_EQ(c.SetSslStartMode(kSslStartExplicit), 0);
  ASSERT_EQ(c.ConnectTo("127.0.0.1", peer.port()), 0);
  ASSERT_EQ(c.SendVerb("", "", "\r\n"), 0);
  EXPECT_STREQ(c.LastReply().CStr(), "220 ready");
  ASSERT_EQ(c.SendVerb("STARTTLS", "", "\r\n"), 0);
  EXPECT_STREQ(c.LastReply().CStr(), "220 go ahead");
  ASSERT_EQ(c.ConnectAndWait(), 0) << c.lastErrorText.CStr();
  EXPECT_TRUE(c.tlsActive);
  EXPECT_EQ(c.GetTimeout(), 10);
  ASSERT_EQ(c.SendVerb("NOOP", "", "\r\n"), 0);
  EXPECT_STREQ(c.LastReply().CStr(), "250 secured");
  EXPECT_EQ(c.Disconnect(), 0);
  EXPECT_EQ(peer.Log(), "STARTTLS\nHELLO\nNOOP\n\n");
}

// A failed ConnectAndWait closes the connection, keeps the text that
// explains it and gives Timeout back.
TEST_F(CommandExchange, ConnectAndWaitFailures) {
  struct Case {
    const char* name;
    const char* script;
    const char* text;
  };
  const Case kCases[] = {
      {"the engine refuses the handshake", "log(line())\nc.sendall(b\"NO\\n\")\nline()\n",
       "the peer refused the handshake"},
      {"the peer leaves during the handshake", "log(line())\n", "Peer disconnected"},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    ScriptedPeer peer(folder_, k.script);
    REQUIRE_PEER(peer);
    CommandClient c;
    Prepare(c, true);
    ASSERT_EQ(c.ConnectTo("127.0.0.1", peer.port()), 0);
    EXPECT_EQ(c.ConnectAndWait(), 276);
    EXPECT_STREQ(c.lastErrorText.CStr(), k.text);
    EXPECT_EQ(c.socketHandle, -1);
    EXPECT_EQ(c.GetTimeout(), 10);
    EXPECT_EQ(peer.Log(), "HELLO\n");
  }
}

// A send larger than the socket takes at once waits out the would-block
// results and goes on from the first byte not taken, on a plain connection
// and through the TLS level's engine; the peer reads slowly.
class ProgressClient : public CommandClient {
 public:
  int OnTransferProgress(int64_t bytes) override {
    progress.push_back(bytes);
    return 0;
  }
  std::vector<int64_t> progress;
};

TEST_F(CommandExchange, LargeSendWaitsOutWouldBlock) {
  std::string data(4 << 20, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7919) >> 5);
  char expected[65];
  {
    const std::string path = folder_.File("sent.bin");
    std::ofstream(path, std::ios::binary) << data;
    FILE* p = popen(("sha256sum " + path).c_str(), "r");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(fread(expected, 1, 64, p), 64u);
    expected[64] = 0;
    pclose(p);
  }
  for (bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "through the engine" : "plain");
    ScriptedPeer peer(folder_, std::string(tls ? "line()\nc.sendall(b\"GO\\n\")\n" : "") + R"(
import hashlib
time.sleep(0.3)
h = hashlib.sha256()
n = 0
data = pending[0]
while True:
    if data:
        h.update(data)
        n += len(data)
    if n >= 4 << 20:
        break
    time.sleep(0.001)
    data = c.recv(8192)
    if not data:
        break
log(str(n) + " " + h.hexdigest())
)");
    REQUIRE_PEER(peer);
    ProgressClient c;
    Prepare(c, true);
    if (tls) {
      ASSERT_EQ(c.SetSslStartMode(kSslStartImplicit), 0);
    }
    ASSERT_EQ(c.ConnectTo("127.0.0.1", peer.port()), 0) << c.lastErrorText.CStr();
    ASSERT_EQ(c.Send(data.data(), static_cast<int>(data.size()), true, 0), 0) << c.lastErrorText.CStr();
    EXPECT_FALSE(c.progress.empty());  // it did have to wait
    for (size_t i = 1; i < c.progress.size(); ++i) EXPECT_GE(c.progress[i], c.progress[i - 1]);
    EXPECT_EQ(peer.Log(), std::to_string(data.size()) + " " + expected + "\n");
  }
}

// The blocks of SendInBlocks, as the transfer text shows them while each is
// sent.
class BlockClient : public CommandClient {
 public:
  int OnTransferProgress(int64_t bytes) override {
    const char* result = nullptr;
    Configure("TransferText", result);
    progress.push_back(std::to_string(bytes) + ":" + result);
    return 0;
  }
  std::vector<std::string> progress;
};

TEST_F(CommandExchange, SendInBlocksAndTheTransferText) {
  ScriptedPeer peer(folder_, R"(
log(line())
)");
  REQUIRE_PEER(peer);
  BlockClient c;
  Prepare(c);
  ASSERT_EQ(c.ConnectTo("127.0.0.1", peer.port()), 0);
  const char* result = nullptr;
  ASSERT_EQ(c.Configure("TransferText", result), 0);
  EXPECT_STREQ(result, "");
  ASSERT_EQ(c.SendInBlocks("abcdefg\n", 8, 3, 0), 0);
  EXPECT_EQ(c.progress, (std::vector<std::string>{"3:abc", "6:def", "8:g\n"}));
  ASSERT_EQ(c.Configure("TransferText", result), 0);
  EXPECT_STREQ(result, "");
  EXPECT_EQ(peer.Log(), "abcdefg\n");
}

class LocalFileTest : public FileTestDir {};

TEST_F(LocalFileTest, OpenWriteAndCloseWithTheConnection) {
  CommandClient c;
  EXPECT_EQ(c.OpenLocalFile(), 0);  // no LocalFile: nothing to open
  ASSERT_EQ(c.LocalFile.SetFileName(Path("missing/out.txt").c_str()), 0);
  EXPECT_EQ(c.OpenLocalFile(), 302);
  EXPECT_STREQ(c.lastErrorText.CStr(), "Can't open local file for writing.");
  EXPECT_TRUE(c.log.Has("Error 302 Can't open local file for writing."));
  ASSERT_EQ(c.LocalFile.SetFileName(Path("out.txt").c_str()), 0);
  ASSERT_EQ(c.OpenLocalFile(), 0);
  EXPECT_EQ(c.OpenLocalFile(), 0);  // already open
  ASSERT_EQ(c.WriteLocalFile("received", 8), 0);
  c.OnDisconnectComplete(0);  // the connection's end closes the file
  EXPECT_FALSE(c.localFile.IsOpen());
  EXPECT_EQ(c.WriteLocalFile("more", 4), 0);  // no file open: nothing written
  EXPECT_EQ(ReadFile(Path("out.txt")), "received");
  // Bytes are no file name.
  CommandClient b;
  b.LocalFile.kind = 1;
  b.LocalFile.bytes.Assign("abc");
  EXPECT_EQ(b.OpenLocalFile(), 0);
  b.LocalFile.bytes.Assign("abcd");
  EXPECT_EQ(b.OpenLocalFile(), 302);
}

TEST(CommandDates, Rfc822DatesAsLocalTime) {
  FixedZone zone("UTC0");
  struct Case {
    const char* text;
    int code;
    const char* result;  // or the error text
  };
  const Case kCases[] = {
      {"Tue, 05 Mar 2024 07:08:09 +0200", 0, "03/05/2024 05:08:09"},
      {"5 Mar 2024 07:08:09 GMT", 0, "03/05/2024 07:08:09"},
      {"Sun, 31 Dec 2023 23:30:00 EST", 0, "01/01/2024 04:30:00"},
      {"Tue, 05 Mar 2024 07:08:09 +0260", 303, "Invalid offset or timezone abbreviation."},
      {"not a date at all", 303, "Input date is not RFC822 compliant."},
      {"", 303, "Input date is not RFC822 compliant."},
  };
  CommandClient c;
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.text);
    const char* result = nullptr;
    c.ClearLastError();
    EXPECT_EQ(c.ParseRfc822Date(k.text, result), k.code);
    if (k.code == 0) {
      EXPECT_STREQ(result, k.result);
    } else {
      EXPECT_STREQ(c.lastErrorText.CStr(), k.result);
      EXPECT_STREQ(result, "");
    }
  }
}

TEST(CommandSettings, NamesOfThisLevel) {
  struct Case {
    const char* set;  // null: query only
    const char* query;
    const char* answer;
  };
  const Case kCases[] = {
      {nullptr, "UseExtendedDST", "1"},
      {"UseExtendedDST=no", "UseExtendedDST", "0"},
      {nullptr, "CloseStreamAfterTransfer", "True"},
      {"CloseStreamAfterTransfer=FALSE", "CloseStreamAfterTransfer", "False"},
      {nullptr, "ConnectionTimeout", "0"},
      {"ConnectionTimeout=0x10", "ConnectionTimeout", "16"},
      {nullptr, "TransferText", ""},
      {"ALPNExtension=h2,http/1.1", "ALPNExtension", "h2,http/1.1"},
      {nullptr, "MaskSensitiveData", "1"},
      {"MaskSensitive=0", "MaskSensitiveData", "0"},
      {"MaskSensitiveData=yes", "MaskSensitive", "1"},
      {nullptr, "UseNTLMV2", "1"},
      {"UseNTLMV2=false", "UseNTLMV2", "0"},
      {"SSLEnabledCipherSuites=TLS_AES_128_GCM_SHA256", "SSLEnabledCipherSuites", "TLS_AES_128_GCM_SHA256"},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.query);
    CommandClient c;
    const char* result = nullptr;
    if (k.set != nullptr) {
      ASSERT_EQ(c.Configure(k.set, result), 0);
    }
    ASSERT_EQ(c.Configure(k.query, result), 0);
    EXPECT_STREQ(result, k.answer);
  }
  CommandClient c;
  const char* result = nullptr;
  EXPECT_EQ(c.Configure("TransferText=x", result), -1);  // query only
  EXPECT_STREQ(c.lastErrorText.CStr(), "Unknown config setting.");
  // Reset brings the defaults back.
  ASSERT_EQ(c.Configure("MaskSensitiveData=0", result), 0);
  ASSERT_EQ(c.Configure("ConnectionTimeout=9", result), 0);
  c.Reset();
  EXPECT_TRUE(c.GetMaskSensitiveData());
  EXPECT_EQ(c.ConnectionTimeout, 0);
}

}  // namespace
}  // namespace velquor
