// The process under every peer of the tests: a peer that fails says why at
// once (its exit status and output) instead of holding the test for the
// whole readiness wait; one that never comes up ends the wait at its bound
// and says so; one that ignores SIGTERM, and what it started, are ended
// within the stop bound.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "loopback_ports.h"
#include "net/net_test_util.h"
#include "peer_process.h"

namespace velquor {
namespace {

using peer_test::PeerProcess;

std::string Scratch(const char* name) { return std::string("/tmp/vq-peer-process-") + std::to_string(getpid()) + name; }

TEST(PeerProcess, APeerThatFailsOrNeverComesUpSaysWhy) {
  const int port = loopback::FreePort();
  ASSERT_NE(port, 0);
  struct Case {
    const char* script;
    int limitMs;
    int64_t atMostMs;  // the wait ends this soon
    const char* why[2];
  };
  const Case cases[] = {
      {"echo 'Fatal: Unknown setting: nonsense' >&2; exit 89", 30000, 5000,
       {"it exited with status 89", "Fatal: Unknown setting: nonsense"}},
      {"kill -SEGV $$", 30000, 5000, {"it was ended by signal 11", "no output"}},
      {"echo starting; exec sleep 30", 400, 5000, {"it did not come up within 400 ms", "starting"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    PeerProcess peer;
    ASSERT_TRUE(peer.Start({"/bin/sh", "-c", c.script}, Scratch(".out")));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(peer.WaitUntilAccepts({port}, c.limitMs));
    EXPECT_LT(net_test::ElapsedMs(start), c.atMostMs);
    const std::string why = peer.Why();
    for (const char* part : c.why) EXPECT_NE(why.find(part), std::string::npos) << why;
  }
  PeerProcess missing;
  EXPECT_FALSE(missing.Start({"/nonexistent/peer"}, Scratch(".out")));
  EXPECT_EQ(missing.Why(), "/nonexistent/peer cannot be run, no output");
  unlink(Scratch(".out").c_str());
}

// A peer that writes its own log: the end of it is in the reason, and an
// address in use said there is a lost port (a start on others may work).
TEST(PeerProcess, ItsLogIsPartOfTheReason) {
  const std::string log = Scratch(".log");
  PeerProcess peer;
  peer.SetLog(log);
  ASSERT_TRUE(peer.Start({"/bin/sh", "-c",
                          "echo 'Fatal: listen(127.0.0.1, 4711) failed: Address already in use' > " + log +
                              "; echo stopping; exit 89"},
                         Scratch(".out")));
  EXPECT_FALSE(peer.WaitUntilAccepts({loopback::FreePort()}));
  EXPECT_TRUE(peer.LostAPort());
  EXPECT_EQ(peer.Why(),
            "it exited with status 89, its output: stopping\n"
            "; its log: Fatal: listen(127.0.0.1, 4711) failed: Address already in use\n");
  unlink(log.c_str());
  unlink(Scratch(".out").c_str());
}

// A port that accepts is the peer's only when the peer listens on it: a
// port picked free and taken by another program meanwhile does not count.
TEST(PeerProcess, APortAnotherProgramTookIsNotThePeers) {
  {
    net_test::LoopbackListener taken;
    ASSERT_NE(taken.port, 0);
    PeerProcess idle;
    ASSERT_TRUE(idle.Start({"/bin/sleep", "30"}, Scratch(".idle")));
    EXPECT_FALSE(idle.WaitUntilAccepts({taken.port}, 500));
  }
  // A listener of the peer's own, in a child that left its process group.
  const int own = loopback::FreePort();
  PeerProcess peer;
  ASSERT_TRUE(peer.Start({"/usr/bin/python3", "-c",
                          "import os, socket, time\n"
                          "if os.fork() == 0:\n"
                          "    os.setsid()\n"
                          "    s = socket.create_server(('127.0.0.1', " + std::to_string(own) + "))\n"
                          "    time.sleep(30)\n"
                          "time.sleep(30)\n"},
                         Scratch(".own")));
  EXPECT_TRUE(peer.WaitUntilAccepts({own})) << peer.Why();
  EXPECT_TRUE(peer.WaitListening(own)) << peer.Why();
  unlink(Scratch(".idle").c_str());
  unlink(Scratch(".own").c_str());
}

// A peer that ignores SIGTERM, with a child of its own that does too: the
// stop kills both once its bound has passed.
TEST(PeerProcess, StopEndsAPeerThatIgnoresTermAndItsChildren) {
  PeerProcess peer;
  ASSERT_TRUE(peer.Start({"/bin/sh", "-c", "trap '' TERM; sleep 60 & echo CHILD $!; wait"}, Scratch(".stop")));
  const int child = peer.WaitForNumberAfter("CHILD ", 10000);
  ASSERT_GT(child, 0) << peer.Why();
  const auto start = std::chrono::steady_clock::now();
  peer.Stop(500);
  EXPECT_LT(net_test::ElapsedMs(start), 3000);
  EXPECT_FALSE(peer.Running());
  // The child is gone too (reaped by init once killed).
  bool gone = false;
  for (int i = 0; i < 100 && !gone; ++i) {
    const std::string zombie = "grep -q '^State:.*Z' /proc/" + std::to_string(child) + "/status";
    gone = kill(child, 0) != 0 || std::system(zombie.c_str()) == 0;
    if (!gone) usleep(20000);
  }
  EXPECT_TRUE(gone);
  unlink(Scratch(".stop").c_str());
}

}  // namespace
}  // namespace velquor
