// The TCP connection level against socat on loopback: endpoint codes,
// connect results, line and record splitting, delivery control, pacing and
// socket options.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "file_test_dir.h"
#include "net/net_test_util.h"
#include "platform/sockets/socket_errors.h"

namespace velquor {
namespace {

using net_test::ElapsedMs;
using net_test::kEchoV4;
using net_test::kEchoV6;
using net_test::RecordingSocket;
using net_test::Socat;

int SendAll(RecordingSocket& s, const std::string& data) {
  size_t off = 0;
  while (off < data.size()) {
    const int rc = s.SendRaw(data.data() + off, static_cast<int>(data.size() - off), 0, false);
    if (rc == 0) return 0;
    if (rc != platform::kErrWouldBlock) return rc;
    off += static_cast<size_t>(s.lastSendCount);
    s.Wait(s.SelectWaitMillis, &s);
  }
  return 0;
}

TEST(TcpConnection, EchoOverIPv4AndIPv6) {
  for (bool ipv6 : {false, true}) {
    SCOPED_TRACE(ipv6 ? "::1" : "127.0.0.1");
    Socat peer(ipv6 ? kEchoV6 : kEchoV4, "PIPE");
    REQUIRE_SOCAT(peer);
    RecordingSocket s;
    ASSERT_EQ(s.ConnectTo(peer.port(), ipv6), 0);
    EXPECT_TRUE(s.connected);
    EXPECT_STREQ(s.GetRemoteHost(), ipv6 ? "::1" : "127.0.0.1");
    EXPECT_STREQ(s.GetLocalHost(), ipv6 ? "::1" : "127.0.0.1");
    EXPECT_GT(s.GetLocalPort(), 0);
    ASSERT_EQ(SendAll(s, "hello"), 0);
    ASSERT_TRUE(s.WaitUntil([&] { return s.received >= 5; }));
    EXPECT_EQ(s.Joined(), "hello");
    EXPECT_EQ(s.SetConnected(false), 0);
    EXPECT_EQ(s.socketHandle, -1);
    EXPECT_EQ(s.closes, (std::vector<int>{0}));
  }
}

TEST(TcpConnection, EndpointChangesAreRefusedWhileConnected) {
  Socat peer(kEchoV4, "PIPE");
  REQUIRE_SOCAT(peer);
  RecordingSocket s;
  ASSERT_EQ(s.ConnectTo(peer.port()), 0);
  struct Case {
    int code;
    std::function<int()> call;
    const char* text;
  };
  const Case kCases[] = {
      {101, [&] { return s.SetRemoteHost("127.0.0.2"); },
       "You cannot change the RemoteHost at this time. A connection is in progress."},
      {100, [&] { return s.SetRemotePort(1); },
       "You cannot change the RemotePort at this time. A connection is in progress."},
      {106, [&] { return s.SetLocalPort(1); },
       "You cannot change the LocalPort at this time. A connection is in progress."},
      {112, [&] { return s.SetMaxLineLength(10); },
       "You cannot change MaxLineLength at this time. A connection is in progress."},
      {104, [&] { return s.SetConnected(true); },
       "Already connected. If you want to reconnect, close the current connection first."},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.call(), c.code);
    EXPECT_STREQ(s.lastErrorText.Data(), c.text);
  }
  EXPECT_STREQ(s.GetRemoteHost(), "127.0.0.1");
  EXPECT_STREQ(s.RemoteHost.Data(), "127.0.0.1");
  EXPECT_EQ(s.RemotePort, peer.port());
  EXPECT_TRUE(s.connected);
}

TEST(TcpConnection, InvalidTargetsCreateNoSocket) {
  RecordingSocket s;
  EXPECT_EQ(s.SetRemotePort(80), 0);
  EXPECT_EQ(s.SetConnected(true), 102);
  EXPECT_STREQ(s.lastErrorText.Data(), "The RemoteHost address is invalid (0.0.0.0).");
  ASSERT_EQ(s.SetRemoteHost("127.0.0.1"), 0);
  ASSERT_EQ(s.SetRemotePort(0), 0);
  EXPECT_EQ(s.SetConnected(true), 116);
  EXPECT_STREQ(s.lastErrorText.Data(), "RemotePort can't be zero. Please specify a valid service port number.");
  EXPECT_EQ(s.socketHandle, -1);
  EXPECT_FALSE(s.connected);
  EXPECT_TRUE(s.connects.empty());
}

TEST(TcpConnection, RefusedConnectReportsAndCloses) {
  RecordingSocket s;
  EXPECT_EQ(s.ConnectTo(net_test::ClosedLoopbackPort()), platform::kErrConnectionRefused);
  EXPECT_FALSE(s.connected);
  EXPECT_EQ(s.socketHandle, -1);
  EXPECT_TRUE(s.closes.empty());
  s.SetErrorText(s.connects.back());
  EXPECT_EQ(std::string(s.lastErrorText.Data()), std::string("[61] ") + std::strerror(ECONNREFUSED));
}

TEST(TcpConnection, HostNamesResolve) {
  RecordingSocket s;
  EXPECT_EQ(s.SetRemoteHost("localhost"), 0);
  EXPECT_STREQ(s.GetRemoteHost(), "127.0.0.1");
  s.UseGetAddrInfo = false;
  EXPECT_EQ(s.SetRemoteHost("localhost"), 0);
  EXPECT_STREQ(s.GetRemoteHost(), "127.0.0.1");
  EXPECT_NE(s.SetRemoteHost("no-such-host.invalid"), 0);
  EXPECT_STREQ(s.lastErrorText.Data(), "The specified host is unknown.");
  s.UseGetAddrInfo = true;
  EXPECT_NE(s.SetRemoteHost("no-such-host.invalid"), 0);
  EXPECT_STRNE(s.lastErrorText.Data(), "");
  EXPECT_STREQ(s.GetRemoteHost(), "");
}

// Lines as socat sends them from a file, then closes.
class TcpLines : public FileTestDir {
 protected:
  // Receives everything a socat peer sends from a file with these contents.
  // With holdFirst the data is let in only after the peer has filled the
  // socket buffers, so that single reads take far more than a line.
  void ReceiveFile(RecordingSocket& s, const std::string& contents, bool holdFirst = false) {
    WriteFile("peer.txt", contents);
    const std::string other = "OPEN:" + Path("peer.txt") + ",rdonly";
    Socat peer("TCP4-LISTEN:0,bind=127.0.0.1,reuseaddr", other.c_str());
    REQUIRE_SOCAT(peer);
    ASSERT_EQ(s.ConnectTo(peer.port()), 0);
    if (holdFirst) {
      ASSERT_EQ(s.SetAcceptData(false), 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      ASSERT_EQ(s.SetAcceptData(true), 0);
    }
    ASSERT_TRUE(s.WaitUntil([&] { return !s.closes.empty(); }));
  }
};

TEST_F(TcpLines, SplitCrLfEndsLinesAtEveryLineEnd) {
  RecordingSocket s;
  s.SetSplitCrLf(true);
  ReceiveFile(s, "cr\rlf\ncrlf\r\nlfcr\n\rlast");
  ASSERT_EQ(s.pieces.size(), 5u);
  const std::pair<const char*, bool> kWanted[] = {{"cr", true}, {"lf", true}, {"crlf", true}, {"lfcr", true},
                                                  {"last", false}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(s.pieces[i].data, kWanted[i].first);
    EXPECT_EQ(s.pieces[i].eol, kWanted[i].second);
  }
}

TEST_F(TcpLines, DelimiterAndLongLines) {
  RecordingSocket s;
  ASSERT_EQ(s.SetMaxLineLength(8), 0);
  ASSERT_EQ(s.SetEol("||", 2), 0);
  ReceiveFile(s, "ab||0123456789ABCDEFGHIJ||tail");
  std::vector<std::pair<std::string, bool>> got;
  for (const auto& p : s.pieces) got.push_back({p.data, p.eol});
  // The 20-byte line does not fit the 8-byte queue: pieces, then its end.
  const std::vector<std::pair<std::string, bool>> wanted = {
      {"ab", true}, {"01234567", false}, {"89ABCDEF", false}, {"GHIJ", true}, {"tail", false}};
  EXPECT_EQ(got, wanted);
}

TEST_F(TcpLines, NoDelimiterDeliversBlocks) {
  RecordingSocket s;
  const std::string text(10000, 'x');
  ReceiveFile(s, text);
  EXPECT_EQ(s.Joined(), text);
  for (const auto& p : s.pieces) EXPECT_LE(p.data.size(), 2048u);
}

// Reads larger than MaxLineLength (the queue grows its room for them) still
// give lines and pieces of at most MaxLineLength bytes, as a queue of that
// size would: an over-long line comes in pieces of 2048 without a line end.
TEST_F(TcpLines, LargeReadsKeepPiecesWithinMaxLineLength) {
  constexpr size_t kLine = 2048;
  std::string text;
  std::vector<std::pair<std::string, bool>> wantedLines;
  for (size_t i = 0; text.size() < 700000; ++i) {
    std::string line((i * 7919) % 6000, static_cast<char>('a' + i % 26));
    text += line + "\n";
    size_t at = 0;
    for (; line.size() - at >= kLine; at += kLine) wantedLines.push_back({line.substr(at, kLine), false});
    wantedLines.push_back({line.substr(at), true});
  }
  text += "end";
  wantedLines.push_back({"end", false});
  for (bool lines : {true, false}) {
    SCOPED_TRACE(lines ? "EOL LF" : "no EOL");
    RecordingSocket s;
    if (lines) {
      ASSERT_EQ(s.SetEol("\n", 1), 0);
    }
    ReceiveFile(s, text, true);
    if (lines) {
      std::vector<std::pair<std::string, bool>> got;
      for (const auto& p : s.pieces) got.push_back({p.data, p.eol});
      EXPECT_TRUE(got == wantedLines) << got.size() << " pieces, " << wantedLines.size() << " wanted";
    } else {
      EXPECT_TRUE(s.Joined() == text);
      for (const auto& p : s.pieces) ASSERT_LE(p.data.size(), kLine);
    }
    EXPECT_GT(s.receiveQueue.Room(), kLine);  // the reads did grow it
  }
}

TEST_F(TcpLines, RecordsOfFixedLength) {
  RecordingSocket s;
  s.RecordLength = 4;
  ReceiveFile(s, "abcdefghij");
  ASSERT_EQ(s.records.size(), 2u);
  EXPECT_EQ(s.records[0].data, "abcd");
  EXPECT_EQ(s.records[1].data, "efgh");
  EXPECT_EQ(s.recordBuffer.Length(), 2);  // "ij" waits for the rest of a record
}

TEST(TcpRecords, RecordLengthDroppedToZeroHandsOutTheRest) {
  RecordingSocket s;
  s.RecordLength = 3;
  s.onRecord = [&s](const RecordingSocket::Piece& p) {
    if (p.data == "def") s.RecordLength = 0;
  };
  char data[] = "abcdefgh";
  EXPECT_EQ(s.DeliverRecords(data, 8, true), 0);
  ASSERT_EQ(s.records.size(), 3u);
  EXPECT_EQ(s.records[0].data, "abc");
  EXPECT_EQ(s.records[1].data, "def");
  EXPECT_FALSE(s.records[1].eol);
  EXPECT_EQ(s.records[2].data, "gh");
  EXPECT_TRUE(s.records[2].eol);
  EXPECT_EQ(s.recordBuffer.Length(), 0);
}

TEST(TcpDelivery, AcceptDataOffHoldsTheDataUntilTurnedOn) {
  Socat peer(kEchoV4, "PIPE");
  REQUIRE_SOCAT(peer);
  RecordingSocket s;
  ASSERT_EQ(s.ConnectTo(peer.port()), 0);
  ASSERT_EQ(s.SetAcceptData(false), 0);
  ASSERT_EQ(SendAll(s, "one\ntwo\n"), 0);
  for (int i = 0; i < 10; ++i) s.Wait(20, &s);
  EXPECT_TRUE(s.pieces.empty());
  ASSERT_EQ(s.SetEol("\n", 1), 0);
  ASSERT_EQ(s.SetAcceptData(true), 0);
  ASSERT_TRUE(s.WaitUntil([&] { return s.pieces.size() >= 2; }));
  EXPECT_EQ(s.pieces[0].data, "one");
  EXPECT_EQ(s.pieces[1].data, "two");
}

TEST(TcpDelivery, DisconnectFromTheDataHandlerWaitsForItsReturn) {
  Socat peer(kEchoV4, "PIPE");
  REQUIRE_SOCAT(peer);
  RecordingSocket s;
  ASSERT_EQ(s.ConnectTo(peer.port()), 0);
  ASSERT_EQ(s.SetEol("\n", 1), 0);
  size_t closesSeenInHandler = 99;
  s.onData = [&](const RecordingSocket::Piece&) {
    if (s.pieces.size() == 1) {
      EXPECT_EQ(s.SetConnected(false), 0);
      closesSeenInHandler = s.closes.size();
    }
  };
  ASSERT_EQ(SendAll(s, "a\nb\n"), 0);
  ASSERT_TRUE(s.WaitUntil([&] { return !s.closes.empty(); }));
  EXPECT_EQ(closesSeenInHandler, 0u);  // deferred while the handler ran
  EXPECT_EQ(s.closes.size(), 1u);
  EXPECT_EQ(s.socketHandle, -1);
  EXPECT_FALSE(s.connected);
}

// A read left pending when a connection closes does not reach the next one:
// a server that has sent its line and closed before the first wait step is
// still seen as connect, data and close, in that order.
TEST(TcpDelivery, PendingReadDoesNotOutliveItsConnection) {
  Socat echo(kEchoV4, "PIPE");
  Socat greeter(kEchoV4, "SYSTEM:echo hello");
  REQUIRE_SOCAT(echo);
  REQUIRE_SOCAT(greeter);
  RecordingSocket s;
  ASSERT_EQ(s.ConnectTo(echo.port()), 0);
  ASSERT_EQ(s.SetEol("\n", 1), 0);  // marks a pending read
  ASSERT_EQ(s.SetConnected(false), 0);
  s.connects.clear();
  s.closes.clear();
  ASSERT_EQ(s.SetRemotePort(greeter.port()), 0);
  ASSERT_EQ(s.SetConnected(true), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(s.WaitUntil([&] { return !s.closes.empty(); }));
  EXPECT_EQ(s.connects, std::vector<int>{0});
  EXPECT_EQ(s.Joined(), "hello");
}

TEST(TcpDelivery, ReceiveRunYieldsAfterMaxReceiveDataTime) {
  // A peer that sends without pause: one READ event must come back within its
  // time budget, continuing through the pending-read flag. The peer starts
  // only on a byte from us: data that arrived with the connection would be
  // read in the connecting pass, on the real clock, before the test holds it.
  Socat peer("TCP4-LISTEN:0,bind=127.0.0.1,reuseaddr", "SYSTEM:head -c 1 >/dev/null; exec cat /dev/zero");
  REQUIRE_SOCAT(peer);
  RecordingSocket s;
  s.MaxReceiveDataTime = 5;
  ASSERT_EQ(s.ConnectTo(peer.port()), 0);
  ASSERT_TRUE(s.pieces.empty());
  ASSERT_EQ(SendAll(s, "x"), 0);
  // Let the peer fill the socket first, so the run ends on its clock and not
  // on an empty socket (a slow peer on a loaded machine).
  int queued = 0;
  for (int i = 0; i < 5000 && queued < 65536; ++i) {
    if (ioctl(s.socketHandle, FIONREAD, &queued) != 0) break;
    if (queued < 65536) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_GE(queued, 65536) << "the peer sent too little";
  // Every delivered block takes 2 ms of the run's clock.
  s.clockMs = &net_test::FakeClock;
  net_test::g_fakeNow = 1000;
  s.onData = [](const RecordingSocket::Piece&) { net_test::g_fakeNow += 2; };
  ASSERT_TRUE(s.WaitUntil([&] { return s.received > 0; }));
  EXPECT_TRUE(s.pendingRead);
  EXPECT_LE(s.pieces.size(), 4u);  // the run stopped after its 5 ms
  // The next pass goes on at once, without waiting for new readiness.
  const size_t before = s.pieces.size();
  s.DispatchSocketEvents(0, kConnectionSocketMessage);
  EXPECT_GT(s.pieces.size(), before);
  s.SetConnected(false);
}

// A counted flow read from buffers the system sizes: once a large pass
// raises the socket's low-water mark, what arrives after it still goes up
// when the peer pauses short of the count (not once the rest comes), and
// when all of it is in the mark is back to one byte, so that the next reply
// is seen at once (by a host's loop too).
TEST(TcpDelivery, ExpectedBytesThatPauseStillGoUpAsTheyCame) {
  constexpr size_t kBeforePause = 400000;
  constexpr size_t kAll = 1100000;
  Socat peer("TCP4-LISTEN:0,bind=127.0.0.1,reuseaddr",
             "SYSTEM:head -c 1 >/dev/null; head -c 300000 /dev/zero; sleep 0.5; head -c 100000 /dev/zero; sleep 4; "
             "head -c 700000 /dev/zero; sleep 30");
  REQUIRE_SOCAT(peer);
  RecordingSocket s;
  ASSERT_EQ(s.SetInBufferSize(0), 0);
  s.onData = [&s](const RecordingSocket::Piece&) { s.pieces.clear(); };
  ASSERT_EQ(s.ConnectTo(peer.port()), 0);
  s.ExpectBytes(kAll);
  // Held while the first part comes, so that one pass takes much of it.
  ASSERT_EQ(s.SetAcceptData(false), 0);
  ASSERT_EQ(SendAll(s, "x"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(s.SetAcceptData(true), 0);
  ASSERT_TRUE(s.WaitUntil([&] { return s.received >= kBeforePause; }, 2500)) << s.received << " bytes by the pause";
  EXPECT_EQ(s.received, kBeforePause);
  ASSERT_TRUE(s.WaitUntil([&] { return s.received >= kAll; }, 8000)) << s.received << " bytes";
  int mark = 0;
  socklen_t length = sizeof mark;
  ASSERT_EQ(getsockopt(s.socketHandle, SOL_SOCKET, SO_RCVLOWAT, &mark, &length), 0);
  EXPECT_EQ(mark, 1);
  s.SetConnected(false);
}

TEST(TcpDelivery, SendWhileNotConnected) {
  RecordingSocket s;
  EXPECT_EQ(s.SendRaw("x", 1, 0, false), 57);
  EXPECT_EQ(s.SendData("x", 1), 57);
}

TEST(TcpPacing, TransferRateGuardsTheFirstMoments) {
  RecordingSocket s;
  s.clockMs = &net_test::FakeClock;
  net_test::g_fakeNow = 1000000;
  EXPECT_EQ(s.GetTransferRate(), -1);  // no pacing set
  s.MaxTransferRate = 1000;
  EXPECT_EQ(s.GetTransferRate(), 0);  // the window starts now
  s.CountPacedBytes(500);
  EXPECT_EQ(s.GetTransferRate(), 500000);  // less than 1 ms counts as 1 ms: no division by 0, no free burst
  net_test::g_fakeNow += 500;
  EXPECT_EQ(s.GetTransferRate(), 1000);  // 500 bytes in half a second
  s.CountPacedBytes(1000);
  net_test::g_fakeNow += 1000;
  EXPECT_EQ(s.GetTransferRate(), 1000);  // 1500 bytes in 1.5 s
  net_test::g_fakeNow += 60001;
  EXPECT_EQ(s.GetTransferRate(), 0);  // a quiet minute starts a new window
  EXPECT_EQ(s.pacingBytes, 0);
}

TEST(TcpPacing, TwoHundredKilobytesAtOneHundredPerSecond) {
  Socat peer(kEchoV4, "PIPE");
  REQUIRE_SOCAT(peer);
  RecordingSocket s;
  ASSERT_EQ(s.ConnectTo(peer.port()), 0);
  s.MaxTransferRate = 100 * 1000;
  const std::string block(8000, 'p');
  const auto start = std::chrono::steady_clock::now();
  for (int sent = 0; sent < 200 * 1000; sent += 8000) {
    ASSERT_EQ(s.WaitForTransferRate(), 0);
    ASSERT_EQ(SendAll(s, block), 0);
    s.CountPacedBytes(8000);
  }
  ASSERT_TRUE(s.WaitUntil([&] { return s.received >= 200u * 1000u; }, 10000));
  const int64_t ms = ElapsedMs(start);
  EXPECT_GE(ms, 1700);  // never faster than the rate
  EXPECT_LE(ms, 4500);  // and not held back much beyond it (a loaded machine adds its own delays)
}

TEST(TcpPacing, WaitForTransferRateStopsWithTheWaitStep) {
  RecordingSocket s;
  s.clockMs = &net_test::FakeClock;
  net_test::g_fakeNow = 1000000;
  s.MaxTransferRate = 1;
  s.GetTransferRate();
  s.CountPacedBytes(1000000);
  net_test::g_fakeNow += 10;
  s.Interrupt();
  EXPECT_EQ(s.WaitForTransferRate(), kInterrupted);
  EXPECT_STREQ(s.lastErrorText.Data(), "Interrupted.");
}

// ---- Socket options -------------------------------------------------------

int IntOption(int fd, int level, int name) {
  int v = -1;
  socklen_t n = sizeof(v);
  getsockopt(fd, level, name, &v, &n);
  return v;
}

linger LingerOf(int fd) {
  linger l{};
  socklen_t n = sizeof(l);
  getsockopt(fd, SOL_SOCKET, SO_LINGER, &l, &n);
  return l;
}

TEST(TcpOptions, AppliedToTheNewSocket) {
  Socat peer(kEchoV4, "PIPE");
  REQUIRE_SOCAT(peer);
  RecordingSocket s;
  s.TcpNoDelay = true;
  s.KeepAliveTime = 1500;
  s.TCPKeepAlive = true;
  s.ShareLocalPort = true;
  ASSERT_EQ(s.ConnectTo(peer.port()), 0);
  const int fd = s.socketHandle;
  EXPECT_EQ(IntOption(fd, IPPROTO_TCP, TCP_NODELAY), 1);
  EXPECT_EQ(IntOption(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
  EXPECT_EQ(IntOption(fd, IPPROTO_TCP, TCP_KEEPIDLE), 2);  // 1500 ms rounds up
  EXPECT_EQ(IntOption(fd, SOL_SOCKET, SO_OOBINLINE), 1);
  EXPECT_EQ(IntOption(fd, SOL_SOCKET, SO_REUSEADDR), 1);
  EXPECT_EQ(IntOption(fd, SOL_SOCKET, SO_REUSEPORT), 1);
  EXPECT_GE(IntOption(fd, SOL_SOCKET, SO_RCVBUF), 65536);
  EXPECT_EQ(LingerOf(fd).l_onoff, 0);  // Linger on, LingerTime 0

  // Changes reach the open socket.
  EXPECT_EQ(s.SetTcpNoDelay(false), 0);
  EXPECT_EQ(IntOption(fd, IPPROTO_TCP, TCP_NODELAY), 0);
  EXPECT_EQ(s.SetLingerTime(5), 0);
  EXPECT_EQ(LingerOf(fd).l_onoff, 1);
  EXPECT_EQ(LingerOf(fd).l_linger, 5);
  EXPECT_EQ(s.SetLinger(false), 0);
  EXPECT_EQ(LingerOf(fd).l_onoff, 1);
  EXPECT_EQ(LingerOf(fd).l_linger, 0);
  EXPECT_EQ(s.SetKeepAliveTime(0), 0);  // still on through TCPKeepAlive
  EXPECT_EQ(IntOption(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
  s.TCPKeepAlive = false;
  EXPECT_EQ(s.SetKeepAliveInterval(0), 0);
  EXPECT_EQ(IntOption(fd, SOL_SOCKET, SO_KEEPALIVE), 0);
  EXPECT_EQ(s.SetInBufferSize(200000), 0);
  EXPECT_GE(IntOption(fd, SOL_SOCKET, SO_RCVBUF), 200000);
}

TEST(TcpOptions, LingerOffClosesWithAReset) {
  // Our own listener, so that the peer's side of the close can be seen.
  net_test::LoopbackListener listener;
  ASSERT_GT(listener.port, 0);
  for (bool linger : {true, false}) {
    SCOPED_TRACE(linger);
    RecordingSocket s;
    s.Linger = linger;
    ASSERT_EQ(s.ConnectTo(listener.port), 0);
    const int accepted = accept(listener.fd, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    s.SetConnected(false);
    char c;
    timeval tv{2, 0};
    setsockopt(accepted, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    const ssize_t got = recv(accepted, &c, 1, 0);
    if (linger) {
      EXPECT_EQ(got, 0);  // an orderly end of stream
    } else {
      EXPECT_EQ(got, -1);
      EXPECT_EQ(errno, ECONNRESET);
    }
    close(accepted);
  }
}

TEST(TcpOptions, OptionSettersWithoutASocketOnlyStore) {
  RecordingSocket s;
  EXPECT_EQ(s.SetLinger(false), 0);
  EXPECT_FALSE(s.Linger);
  EXPECT_EQ(s.SetTcpNoDelay(true), 0);
  EXPECT_TRUE(s.TcpNoDelay);
  EXPECT_EQ(s.SetKeepAliveProbes(3), 0);
  EXPECT_TRUE(s.TCPKeepAlive);
  EXPECT_EQ(s.SetShareLocalPort(true), 0);
  EXPECT_TRUE(s.ShareLocalPort);
}

TEST(TcpRecording, ConnectionIsRecordedAndAFailedFileFailsTheConnect) {
  Socat peer(kEchoV4, "PIPE");
  REQUIRE_SOCAT(peer);
  {
    RecordingSocket s;
    s.RecordToString = true;
    ASSERT_EQ(s.ConnectTo(peer.port()), 0);
    ASSERT_EQ(SendAll(s, "ping\r\n"), 0);
    ASSERT_TRUE(s.WaitUntil([&] { return s.received >= 6; }));
    EXPECT_EQ(std::string(s.recordedText.Data()),
              "\r\nexpect -exact \"ping\r\n\"\r\n\r\nsend -nonewline \"ping\r\n\"\r\n");
  }
  RecordingSocket s;
  s.RecordToFile.Assign("/nonexistent-dir/velquor.exp");
  EXPECT_EQ(s.ConnectTo(peer.port()), 302);
  EXPECT_STREQ(s.lastErrorText.Data(), "Error opening file specified by RecordToFile.");
  EXPECT_EQ(s.socketHandle, -1);
}

TEST(TcpIdle, IdleTimeoutClosesALiveConnection) {
  Socat peer(kEchoV4, "PIPE");
  REQUIRE_SOCAT(peer);
  RecordingSocket s;
  s.TimeoutInMilliseconds = true;
  ASSERT_EQ(s.ConnectTo(peer.port()), 0);
  s.SetIdleTimeout(100, true);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(s.WaitUntil([&] { return !s.closes.empty(); }, 3000));
  EXPECT_GE(ElapsedMs(start), 90);
  EXPECT_FALSE(s.connected);
}

}  // namespace
}  // namespace velquor
