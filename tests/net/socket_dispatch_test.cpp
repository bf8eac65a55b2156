// The dispatch pass and the wait step of the socket level, on real loopback
// sockets and with a clock the tests move by hand.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include "net/net_test_util.h"
#include "net/socket_component_base.h"

namespace velquor {
namespace {

using net_test::FakeClock;
using net_test::g_fakeNow;

// A socket level that records the events its pass delivers, and can act on
// one from inside the handler.
class EventRecorder : public SocketComponentBase {
 public:
  int HandleSocketMessage(int id, unsigned long socket, long event) override {
    events.push_back(static_cast<uint32_t>(event));
    ids.push_back(id);
    sockets.push_back(static_cast<int>(socket));
    // The event is recorded before the hook runs, so it counts even when the hook drops the
    // registration.
    if (onEvent) onEvent(static_cast<uint32_t>(event));
    return 0;
  }
  // millis goes both ways: it brings the slice the wait step offers and takes back the host's
  // answer, which is either time left or the interrupt value.
  int HostWait(int64_t& millis) override {
    hostWaits.push_back(millis);
    millis = hostAnswer;
    return 0;
  }
  int HostWatchSocket(int socket, uint64_t mask, void*& handle) override {
    watches.push_back({socket, mask});
    // The handle is made from the descriptor, so a test can tell which watch was given back, and
    // it is never null.
    handle = reinterpret_cast<void*>(static_cast<intptr_t>(0x100 + socket));
    return 0;
  }
  int HostUnwatchSocket(void* handle) override {
    unwatches.push_back(handle);
    return 0;
  }

  std::vector<uint32_t> events;
  std::vector<int> ids;
  std::vector<int> sockets;
  std::function<void(uint32_t)> onEvent;
  std::vector<int64_t> hostWaits;
  int64_t hostAnswer = 0;
  std::vector<std::pair<int, uint64_t>> watches;
  std::vector<void*> unwatches;
};

using Listener = net_test::LoopbackListener;

sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// A non-blocking socket whose connect to port is under way (or refused).
int StartConnect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in a = Loopback(port);
  // The result is not looked at: on a non-blocking socket the connect normally just starts, and
  // its outcome is what the dispatch pass has to report.
  connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  return fd;
}

TEST(SocketDispatch, ConnectThenWriteInOnePassAndWriteIsOneShot) {
  Listener listener;
  EventRecorder r;
  const int fd = StartConnect(listener.port);
  r.RegisterSocket(fd, &r, kConnectionSocketMessage, kConnectingSocketMask);
  EXPECT_EQ(r.DispatchSocketEvents(1000, kConnectionSocketMessage), 0);
  ASSERT_EQ(r.events, (std::vector<uint32_t>{kSocketConnect, kSocketWrite}));
  // 101 is the id that goes with the connection message; the listening message gives 104.
  EXPECT_EQ(r.ids, (std::vector<int>{101, 101}));
  // Both delivered events have left the mask. If WRITE stayed in it, a connected socket with free
  // buffer space would end every wait at once.
  EXPECT_EQ(r.interestMask, static_cast<uint64_t>(kSocketRead | kSocketClose));

  // WRITE stays off until the engine asks again.
  r.events.clear();
  r.DispatchSocketEvents(50, kConnectionSocketMessage);
  EXPECT_TRUE(r.events.empty());
  // Asking again arms WRITE for one more delivery, as an engine does after a send that could not
  // finish.
  r.AddInterest(kSocketWrite);
  r.DispatchSocketEvents(50, kConnectionSocketMessage);
  EXPECT_EQ(r.events, (std::vector<uint32_t>{kSocketWrite}));
  close(fd);
}

TEST(SocketDispatch, RefusedLoopbackConnectCarriesTheErrorInTheHighHalf) {
  EventRecorder r;
  const int fd = StartConnect(net_test::ClosedLoopbackPort());
  r.RegisterSocket(fd, &r, kConnectionSocketMessage, kConnectingSocketMask);
  // A refusal may take more than one pass to show, so up to 20 passes of 100 ms are tried, two
  // seconds at most.
  for (int i = 0; i < 20 && r.events.empty(); ++i) r.DispatchSocketEvents(100, kConnectionSocketMessage);
  ASSERT_FALSE(r.events.empty());
  // ECONNREFUSED keeps its BSD number 61 whatever the system numbers it.
  EXPECT_EQ(r.events[0], (61u << 16) | 16u);
  close(fd);
}

TEST(SocketDispatch, ListeningSocketGetsAcceptNeverRead) {
  Listener listener;
  EventRecorder r;
  r.RegisterSocket(listener.fd, &r, kListeningSocketMessage, kSocketAccept);
  const int client = StartConnect(listener.port);
  r.DispatchSocketEvents(1000, kListeningSocketMessage);
  // The system reports a waiting client as plain readability, the same as data, so the pass has to
  // choose ACCEPT from the mask.
  EXPECT_EQ(r.events, (std::vector<uint32_t>{kSocketAccept}));
  EXPECT_EQ(r.ids, (std::vector<int>{104}));
  close(client);
}

TEST(SocketDispatch, PendingReadIsDeliveredBeforeWaiting) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  EventRecorder r;
  r.RegisterSocket(pair[0], &r, kConnectionSocketMessage, kSocketRead | kSocketClose);
  // Nothing has been written to the pair, so the READ can come only from this flag.
  r.pendingRead = true;
  // The pending read may have ended what the caller waits for: the rest of
  // the pass only looks instead of waiting out its slice.
  const auto start = std::chrono::steady_clock::now();
  r.DispatchSocketEvents(2000, kConnectionSocketMessage);
  // The bound is half of the 2000 ms slice, so a pass that waited its slice out would fail.
  EXPECT_LT(net_test::ElapsedMs(start), 1000);
  EXPECT_EQ(r.events, (std::vector<uint32_t>{kSocketRead}));
  EXPECT_FALSE(r.pendingRead);
  // A READ is delivered on readability even when the mask does not ask for it.
  r.events.clear();
  r.RegisterSocket(pair[0], &r, kConnectionSocketMessage, kSocketClose);
  ASSERT_EQ(write(pair[1], "x", 1), 1);
  r.DispatchSocketEvents(100, kConnectionSocketMessage);
  EXPECT_EQ(r.events, (std::vector<uint32_t>{kSocketRead}));
  close(pair[0]);
  close(pair[1]);
}

TEST(SocketDispatch, ClosedDescriptorEndsThePassWithCloseOnlyWhenWanted) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  // Both numbers are now unused, so the registration below names a descriptor the system no longer
  // knows.
  close(pair[0]);
  close(pair[1]);
  EventRecorder r;
  r.RegisterSocket(pair[0], &r, kConnectionSocketMessage, kSocketRead | kSocketClose);
  EXPECT_EQ(r.DispatchSocketEvents(0, kConnectionSocketMessage), -1);
  // Error 9 in the high half and the close bit 32 in the low half give 9 * 65536 + 32 = 589856.
  EXPECT_EQ(r.events, (std::vector<uint32_t>{(9u << 16) | 32u}));  // EBADF
  r.events.clear();
  // The fields are written directly, which sets up the mask without the close bit and leaves out
  // everything else a registration does.
  r.registeredSocket = pair[0];
  r.interestMask = kSocketRead;
  // The pass still fails with -1, so the caller learns of the dead descriptor even when no event
  // is delivered.
  EXPECT_EQ(r.DispatchSocketEvents(0, kConnectionSocketMessage), -1);
  EXPECT_TRUE(r.events.empty());
}

TEST(SocketDispatch, NoRegisteredSocketDeliversNothing) {
  EventRecorder r;
  EXPECT_EQ(r.DispatchSocketEvents(0, kConnectionSocketMessage), 0);
  // A pending read needs a socket to belong to; without one the flag must not turn into an event.
  r.pendingRead = true;
  EXPECT_EQ(r.DispatchSocketEvents(0, kConnectionSocketMessage), 0);
  EXPECT_TRUE(r.events.empty());
}

TEST(SocketDispatch, HandlerThatUnregistersStopsThePass) {
  Listener listener;
  EventRecorder r;
  const int fd = StartConnect(listener.port);
  r.RegisterSocket(fd, &r, kConnectionSocketMessage, kConnectingSocketMask);
  // The handler drops the socket during CONNECT. The WRITE that would follow in the same pass must
  // then not be delivered, since the engine may already have closed the descriptor.
  r.onEvent = [&r](uint32_t) { r.RegisterSocket(-1, &r, kConnectionSocketMessage, 0); };
  r.DispatchSocketEvents(1000, kConnectionSocketMessage);
  EXPECT_EQ(r.events, (std::vector<uint32_t>{kSocketConnect}));
  close(fd);
}

// Does nothing but has to exist: an ignored signal would not interrupt the wait, and the default
// action would end the process.
void IgnoreAlarm(int) {}

TEST(SocketDispatch, SignalDuringTheWaitIsRetried) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  struct sigaction action {};
  action.sa_handler = IgnoreAlarm;  // no SA_RESTART: poll() fails with EINTR
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGALRM, &action, &previous), 0);
  itimerval timer{};
  // The alarm fires once after 30 ms and the byte is written after 150 ms, so the signal falls
  // into the wait. A pass that gave up on it would return without the READ.
  timer.it_value.tv_usec = 30000;
  ASSERT_EQ(setitimer(ITIMER_REAL, &timer, nullptr), 0);
  std::thread writer([fd = pair[1]] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    (void)!write(fd, "x", 1);
  });
  EventRecorder r;
  r.RegisterSocket(pair[0], &r, kConnectionSocketMessage, kSocketRead | kSocketClose);
  EXPECT_EQ(r.DispatchSocketEvents(2000, kConnectionSocketMessage), 0);
  writer.join();
  // The old handler is put back so that a later alarm in this process acts as it did before.
  sigaction(SIGALRM, &previous, nullptr);
  EXPECT_EQ(r.events, (std::vector<uint32_t>{kSocketRead}));
  close(pair[0]);
  close(pair[1]);
}

TEST(SocketDispatch, DescriptorsAboveTheSelectLimitAreWatched) {
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  // select covers descriptors up to 1023 only. A limit of 1400 leaves room for the duplicate made
  // at 1300 or above.
  const rlim_t wanted = 1400;
  if (limit.rlim_cur < wanted) {
    if (limit.rlim_max < wanted) GTEST_SKIP() << "descriptor limit below " << wanted;
    rlimit raised = limit;
    raised.rlim_cur = wanted;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);
  }
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const int high = fcntl(pair[0], F_DUPFD_CLOEXEC, 1300);
  ASSERT_GE(high, 1300);
  EventRecorder r;
  r.RegisterSocket(high, &r, kConnectionSocketMessage, kSocketRead | kSocketWrite | kSocketClose);
  ASSERT_EQ(write(pair[1], "x", 1), 1);
  r.DispatchSocketEvents(500, kConnectionSocketMessage);
  // When a socket is writable and readable at once, WRITE is delivered first.
  EXPECT_EQ(r.events, (std::vector<uint32_t>{kSocketWrite, kSocketRead}));
  close(high);
  close(pair[0]);
  close(pair[1]);
  setrlimit(RLIMIT_NOFILE, &limit);
}

TEST(SocketDispatch, RegistrationMakesTheSocketNonBlockingAndTellsTheHost) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  EventRecorder r;
  r.RegisterSocket(pair[0], &r, kConnectionSocketMessage, 0);
  EXPECT_EQ(fcntl(pair[0], F_GETFL) & O_NONBLOCK, 0);  // mask 0 leaves the mode
  EXPECT_TRUE(r.watches.empty());                      // run-loop mode is off
  r.SetProcessIdleEvents(true);
  r.RegisterSocket(pair[0], &r, kConnectionSocketMessage, 35);
  EXPECT_NE(fcntl(pair[0], F_GETFL) & O_NONBLOCK, 0);
  ASSERT_EQ(r.watches.size(), 1u);
  // The host gets the mask unchanged, 35, which already includes the close bit 32.
  EXPECT_EQ(r.watches[0], (std::pair<int, uint64_t>{pair[0], 35}));
  r.AddInterest(kSocketAccept);
  ASSERT_EQ(r.watches.size(), 2u);
  // The host is given the whole new mask, not just the added bit: 35 + 8 = 43.
  EXPECT_EQ(r.watches[1].second, 43u);
  // A new registration first gives back the old watch.
  r.RegisterSocket(pair[0], &r, kConnectionSocketMessage, 0);
  ASSERT_EQ(r.unwatches.size(), 1u);
  EXPECT_EQ(r.unwatches[0], reinterpret_cast<void*>(static_cast<intptr_t>(0x100 + pair[0])));
  // The handle is cleared with the unwatch, so the same watch cannot be given back twice.
  EXPECT_EQ(r.hostWatchHandle, nullptr);
  // Mask 0 asks for no events, so no new watch follows the one given back.
  EXPECT_EQ(r.watches.size(), 2u);
  close(pair[0]);
  close(pair[1]);
}

// ---- The wait step --------------------------------------------------------

class WaitStep : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests move this clock by hand, so deadlines can be checked to the millisecond without
    // sleeping.
    g_fakeNow = 5000;
    r.clockMs = &FakeClock;
  }
  EventRecorder r;
};

TEST_F(WaitStep, TimeoutZeroNeverEnds) {
  r.StartDeadline();
  // Deadline 0 means none at all, so it must not be compared with the clock as a time long past.
  EXPECT_EQ(r.deadline, 0u);
  for (int i = 0; i < 5; ++i) {
    // Each step jumps 10^9 ms, more than eleven days.
    g_fakeNow += 1000000000ull;
    EXPECT_EQ(r.Wait(0, &r), 1);
  }
}

TEST_F(WaitStep, DeadlineEndsWithTimeout) {
  r.SetTimeout(2, false);  // seconds
  EXPECT_EQ(r.Timeout, 2000);
  r.StartDeadline();
  // The deadline is 5000 + 2000 = 7000. A step at exactly 7000 goes on and the one at 7001 ends,
  // so the comparison is strict.
  g_fakeNow += 2000;
  EXPECT_EQ(r.Wait(0, &r), 1);  // the deadline itself still goes on
  g_fakeNow += 1;
  EXPECT_EQ(r.Wait(0, &r), 0);
  EXPECT_STREQ(r.lastErrorText.Data(), "Timeout.");
  // A timeout ends the wait with the same result 0 as an interrupt; this flag and the text tell
  // the two apart.
  EXPECT_FALSE(r.interrupted);
  // The component's error-text step keeps the reason of a stopped wait.
  EXPECT_EQ(r.SetErrorText(kInterrupted), kInterrupted);
  EXPECT_STREQ(r.lastErrorText.Data(), "Timeout.");
}

TEST_F(WaitStep, InterruptEndsTheNextStep) {
  r.SetTimeout(60, false);
  r.StartDeadline();
  // Called while no wait is running: the request must be kept until the next step picks it up.
  r.Interrupt();
  EXPECT_EQ(r.Wait(0, &r), 0);
  EXPECT_STREQ(r.lastErrorText.Data(), "Interrupted.");
  EXPECT_TRUE(r.interrupted);
  EXPECT_FALSE(r.interruptRequest);  // consumed
  // The request counts once. If it were not cleared, every later wait on this component would end
  // at once.
  EXPECT_EQ(r.Wait(0, &r), 1);
  // Without a text, 301 reads "Interrupted.".
  r.ClearLastError();
  r.SetErrorText(kInterrupted);
  EXPECT_STREQ(r.lastErrorText.Data(), "Interrupted.");
}

TEST_F(WaitStep, RunLoopModeHandsTheSliceToTheHost) {
  r.SetProcessIdleEvents(true);
  r.hostAnswer = 0;
  // An answer of 0 leaves no time for the second pass but is no reason to stop, so the step still
  // returns 1.
  EXPECT_EQ(r.Wait(20, &r), 1);
  EXPECT_EQ(r.hostWaits, (std::vector<int64_t>{20}));
  // The host answers -1: interrupted.
  r.hostAnswer = kWaitInterrupted;
  EXPECT_EQ(r.Wait(20, &r), 0);
  EXPECT_STREQ(r.lastErrorText.Data(), "Interrupted.");
  EXPECT_TRUE(r.interrupted);
}

TEST_F(WaitStep, RunLoopStepWhoseFirstPassDeliveredOnlyLooksAfterTheHost) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  r.SetProcessIdleEvents(true);
  r.RegisterSocket(pair[0], &r, kConnectionSocketMessage, kSocketRead);
  r.hostAnswer = 2000;
  // The read of the first pass may end what the caller waits for (the last
  // block of a response): the host still gets its share, and the second
  // pass does not wait out the time the host handed back.
  ASSERT_EQ(write(pair[1], "x", 1), 1);
  // Takes the byte out of the socket; otherwise the second pass would find it readable again and
  // record another READ.
  r.onEvent = [&](uint32_t) {
    char c;
    (void)read(pair[0], &c, 1);
  };
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(r.Wait(2000, &r), 1);
  EXPECT_LT(net_test::ElapsedMs(start), 1000);
  EXPECT_EQ(r.events, (std::vector<uint32_t>{kSocketRead}));
  // The host was still offered the full slice although the first pass had delivered something.
  EXPECT_EQ(r.hostWaits, (std::vector<int64_t>{2000}));
  // Nothing in the first pass: the second waits the host's time.
  r.hostAnswer = 100;
  const auto idle = std::chrono::steady_clock::now();
  EXPECT_EQ(r.Wait(2000, &r), 1);
  // The bound is a little below the 100 ms the host handed back, which leaves room for timer
  // rounding. Waiting the offered 2000 ms is not checked here.
  EXPECT_GE(net_test::ElapsedMs(idle), 90);
  EXPECT_EQ(r.events.size(), 1u);
  // The recorder belongs to the fixture and outlives this body, so it must let go of the
  // descriptor before that is closed.
  r.RegisterSocket(-1, &r, kConnectionSocketMessage, 0);
  close(pair[0]);
  close(pair[1]);
}

TEST_F(WaitStep, DeadlinesCrossTheOldClockWrap) {
  // The old clock wrapped every 10^6 s (and 32 bits every 2^32 ms); deadlines
  // that span either point expire after their span, not never or at once.
  const uint64_t kStarts[] = {1000000000ull * 1000ull - 300ull, 4294967296ull - 300ull};
  for (uint64_t start : kStarts) {
    SCOPED_TRACE(start);
    g_fakeNow = start;
    // Without this the second round could pass on the timeout text left by the first.
    r.ClearLastError();
    r.SetTimeout(1, false);
    r.StartDeadline();
    g_fakeNow = start + 999;
    EXPECT_EQ(r.Wait(0, &r), 1);
    g_fakeNow = start + 1001;
    EXPECT_EQ(r.Wait(0, &r), 0);
    EXPECT_STREQ(r.lastErrorText.Data(), "Timeout.");
  }
}

TEST_F(WaitStep, TimeoutsAreClamped) {
  // 2147483 is the largest number of seconds that still fits 32 bits as milliseconds: 2147483 *
  // 1000 = 2147483000, while one more would overflow. The same cap holds in millisecond mode,
  // where the value is stored without the factor.
  struct Case {
    bool millis;
    int32_t set;
    int32_t stored;
    int32_t read;
  };
  const Case kCases[] = {
      {false, 5000000, 2147483000, 2147483},
      {false, 2147483, 2147483000, 2147483},
      {false, 60, 60000, 60},
      {true, 5000000, 2147483, 2147483},
      {true, 250, 250, 250},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.set);
    r.TimeoutInMilliseconds = c.millis;
    r.SetTimeout(c.set, true);
    EXPECT_EQ(r.Timeout, c.stored);
    // Reading gives the value in the unit that was set, so 60 seconds are stored as 60000 and read
    // as 60, while a clamped value reads as the cap.
    EXPECT_EQ(r.GetTimeout(), c.read);
    r.SetIdleTimeout(c.set, true);
    EXPECT_EQ(r.IdleTimeout, c.stored);
    EXPECT_EQ(r.GetIdleTimeout(), c.read);
  }
}

TEST_F(WaitStep, StartDeadlineRestartsTheIdleDeadline) {
  r.TimeoutInMilliseconds = true;
  r.SetTimeout(100, true);
  r.SetIdleTimeout(40, true);
  // Setting the idle timeout starts its deadline at once: 5000 + 40 = 5040.
  EXPECT_EQ(r.idleDeadline, 5040u);
  g_fakeNow = 6000;
  // Starting the main deadline also moves the idle one, 6000 + 100 and 6000 + 40. Otherwise the
  // idle deadline of 5040 would already be over when the new operation begins.
  EXPECT_EQ(r.StartDeadline(), 6100u);
  EXPECT_EQ(r.idleDeadline, 6040u);
}

}  // namespace
}  // namespace velquor
