// The server under load, on loopback and bounded: 1000 clients doing 100
// echo round trips each, 10000 connections accepted and closed without a
// descriptor left open, a client that stops reading, and the cost of a
// DoEvents pass with idle deadlines.
#include <sys/resource.h>

#include <atomic>
#include <thread>

#include "net/server/echo_load.h"
#include "net/server/server_test_util.h"

namespace velquor::server_test {
namespace {

// Echoes each line back with its line end.
class EchoServer : public TcpServerBase {
 public:
  EchoServer() { DefaultEOL.Assign("\n"); }
  int FireDataIn(int id, const char* text, int length, bool eol) override {
    // Text handed up without a line end is dropped, so only whole lines are ever answered.
    if (!eol) return 0;
    line.Assign(text, length);
    // The text arrives without its line end, so it is copied into a buffer the server owns and the
    // newline is put back before sending.
    line.AppendChar('\n');
    Send(id, line.Data(), line.Length());
    return 0;
  }
  int FireConnected(int, int, const char*) override {
    ++connects;
    return 0;
  }
  int FireDisconnected(int, int, const char*) override {
    ++disconnects;
    return 0;
  }
  ByteString line;
  int connects = 0;
  int disconnects = 0;
};

// Raises the soft limit to the hard one, which needs no privilege. The idle-deadline test holds
// 1000 client sockets and their 1000 accepted ends in this one process, about 2000 descriptors at
// once.
void RaiseDescriptorLimit() {
  rlimit l{};
  getrlimit(RLIMIT_NOFILE, &l);
  l.rlim_cur = l.rlim_max;
  setrlimit(RLIMIT_NOFILE, &l);
}

TEST(TcpServerLoad, ThousandClientsHundredRoundTripsEach) {
  RaiseDescriptorLimit();
  EchoServer s;
  s.ConnectionBacklog = 1024;
  s.SetLocalHost("127.0.0.1");
  ASSERT_EQ(s.SetListening(true), 0);
  // Atomic because the client thread sets it while this thread polls it. It is set after r is
  // written, and r is read only after the join.
  std::atomic<bool> done{false};
  echo_load::Result r;
  // The clients need a thread of their own: the server makes progress only inside DoEvents, which
  // this thread keeps calling until they finish.
  std::thread clients([&] {
    r = echo_load::RunClients(s.GetLocalPort(), 1000, 100, 120000);
    done = true;
  });
  while (!done) s.DoEvents();
  clients.join();
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(r.mismatches, 0);
  EXPECT_EQ(r.roundTrips, 100000);
  EXPECT_EQ(s.connects, 1000);
  // The same load against the minimal epoll echo server, for the record.
  echo_load::Result base;
  {
    echo_load::MinimalEchoServer baseline;
    base = echo_load::RunClients(baseline.port, 1000, 100, 120000);
  }
  // The ratio is only printed; no expectation depends on how fast the machine is.
  std::printf("server %.0f round trips/s, minimal epoll echo %.0f, ratio %.2f\n", r.roundTrips / r.seconds,
              base.roundTrips / base.seconds, (r.roundTrips / r.seconds) / (base.roundTrips / base.seconds));
}

TEST(TcpServerLoad, TenThousandConnectionsLeaveNoDescriptor) {
  RaiseDescriptorLimit();
  // Taken before the server exists, so its listening socket and any descriptor of its own must be
  // gone again at the final comparison.
  const int before = OpenDescriptorCount();
  {
    EchoServer s;
    s.ConnectionBacklog = 1024;
    s.SetLocalHost("127.0.0.1");
    ASSERT_EQ(s.SetListening(true), 0);
    std::vector<int> batch;
    for (int round = 0; round < 20; ++round) {
      // All 500 connects are made before the next DoEvents, so they have to wait in the listen
      // queue; the backlog of 1024 leaves room for them.
      for (int i = 0; i < 500; ++i) batch.push_back(Connect(s.GetLocalPort()));
      // The counters run over all rounds: the first round waits for 500, the last for 10000.
      const int want = (round + 1) * 500;
      auto finished = [&] { return s.connects == want; };
      ASSERT_TRUE([&] {
        const auto start = std::chrono::steady_clock::now();
        while (!finished() && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) s.DoEvents();
        return finished();
      }());
      for (int fd : batch) close(fd);
      batch.clear();
      const auto start = std::chrono::steady_clock::now();
      while (s.disconnects < want && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) s.DoEvents();
      // Every close must be reported before the next round starts, so no more than 500 clients are
      // connected at a time.
      ASSERT_EQ(s.disconnects, want);
    }
    // One more pass lets removals that were put off past the disconnect event finish before the
    // table is checked.
    s.DoEvents();
    EXPECT_STREQ(s.GetConnectionList(), "");
    EXPECT_EQ(s.connections.Filled(), 0);
    s.SetListening(false);
  }
  EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST(TcpServerLoad, AClientThatStopsReadingNeverFreezesTheServer) {
  EchoServer s;
  s.SetLocalHost("127.0.0.1");
  ASSERT_EQ(s.SetListening(true), 0);
  const int stalled = Connect(s.GetLocalPort(), 4096);
  const int other = Connect(s.GetLocalPort());
  while (s.connects < 2) s.DoEvents();
  const std::string block(65536, 's');
  int wouldBlock = 0;
  int replies = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 200 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10); ++i) {
    // Id 1 is the stalled client, which connected first and is never read here. Up to 200 blocks
    // of 65536 bytes, about 13 MB, are offered to it, so at some point Send must answer 35, would
    // block.
    if (s.Send(1, block.data(), static_cast<int>(block.size())) == 35) ++wouldBlock;
    SendAllBytes(other, "x\n");
    std::string got;
    while (got.size() < 2 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
      s.DoEvents();
      got += ReadFor(other, 1, 2);
    }
    if (got == "x\n") ++replies;
  }
  EXPECT_GT(wouldBlock, 0);
  // Reaching 200 also proves that the loop was not cut short by its ten-second bound.
  EXPECT_EQ(replies, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  close(stalled);
  close(other);
}

TEST(TcpServerLoad, DoEventsWithIdleDeadlinesCostsNoWaitPerConnection) {
  RaiseDescriptorLimit();
  EchoServer s;
  s.ConnectionBacklog = 1024;
  s.DefaultIdleTimeout = 60;
  s.SelectWaitMillis = 1;
  s.SetLocalHost("127.0.0.1");
  ASSERT_EQ(s.SetListening(true), 0);
  std::vector<int> fds;
  for (int i = 0; i < 1000; ++i) fds.push_back(Connect(s.GetLocalPort()));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (s.connects < 1000 && std::chrono::steady_clock::now() < deadline) s.DoEvents();
  ASSERT_EQ(s.connects, 1000);
  for (int i = 0; i < 20; ++i) s.DoEvents();  // the first ReadyToSend of each
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i) s.DoEvents();
  const auto perPass = (std::chrono::steady_clock::now() - start) / 10;
  // One wait slice per pass, not one per connection (which would be 1 s).
  EXPECT_LT(perPass, std::chrono::milliseconds(100));
  EXPECT_EQ(s.disconnects, 0);
  for (int fd : fds) close(fd);
}

}  // namespace
}  // namespace velquor::server_test
