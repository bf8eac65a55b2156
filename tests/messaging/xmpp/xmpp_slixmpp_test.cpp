// The XMPP engine with python3-slixmpp as the other account, both logged in
// to prosody: subscriptions both ways with presence, and file transfer by
// stream initiation over in-band bytestreams in each direction.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "foundation/io/file_handle.h"
#include "messaging/xmpp/prosody_peer.h"
#include "messaging/xmpp/xmpp_recording_engine.h"
#include "net/client/scripted_peer.h"
#include "net/client/tls_client_socket.h"
#include "test_util.h"

namespace velquor {
namespace {

using test_util::Str;
using xmpp_test::RecordingEngine;

// Runs alice's engine inside the test process and bob as a child python process, both against a
// prosody server, and checks alice by her recorded events and bob by the lines he prints. SetUp
// connects alice, StartBob launches bob in a given mode, and Befriend makes the subscriptions
// mutual. Alice handles her stanzas only while Until pumps her, so each wait for something that
// depends on her goes through it. In the file tests the stored bytes are also compared with the
// generated content.
constexpr char kPython[] = "/usr/bin/python3";
// Bob's output is compared with this full JID literally, so a different bound resource fails the
// status and offer checks.
constexpr char kAliceFull[] = "alice@localhost/Velquor XMPP Agent";

class XmppSlixmpp : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    // A skip in SetUp also keeps the test body from running, so a machine without the module
    // reports skipped tests, not failures.
    if (system("/usr/bin/python3 -c 'import slixmpp' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3-slixmpp";
    if (!peer_.Start(&why)) GTEST_SKIP() << why;
    ASSERT_EQ(alice.SetSslStartMode(kSslStartNone), 0);
    alice.RemotePort = peer_.port();
    alice.IMServer.Assign("localhost");
    alice.SetTimeout(10, true);
    ASSERT_EQ(alice.SetAuthMethods("SASL/PLAIN", alice.authMethods), 0);
    ASSERT_EQ(alice.Connect("alice", "secret1"), 0) << Str(alice.lastErrorText);
  }
  // Starts bob in mode; waits until he is online.
  void StartBob(const std::string& mode, const std::string& file = "") {
    ASSERT_TRUE(bob_.Start({kPython, VELQUOR_SLIXMPP_PEER, std::to_string(peer_.port()), "bob@localhost", "s3cr3t",
                            kAliceFull, mode, file},
                           folder_.File("bob-" + mode + ".txt")));
    // Gtest's ASSERT macros need a function that returns void, and a failure leaves only this
    // helper, not the calling test.
    ASSERT_TRUE(Until([&] { return Bob().find("online ") != std::string::npos; })) << Bob();
  }
  std::string Bob() const { return bob_.Output(); }
  // Runs alice's wait steps until done() holds; false after 15 s.
  bool Until(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // The condition is tested before the clock, so one that already holds returns at once without
    // pumping alice. The limit is checked between steps, so the last step may run past it.
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      alice.StartDeadline();
      // The result is ignored on purpose of the loop: a step that brings nothing is normal, and
      // only done() decides.
      alice.Wait(20, &alice);
    }
    return true;
  }
  // Subscriptions both ways: alice asks, bob authorizes and asks back.
  void Befriend() {
    ASSERT_EQ(alice.SubscribeTo("bob"), 0);
    ASSERT_TRUE(Until([&] {
      // Find gives a negative index until the buddy is in the roster, so the index is tested
      // before it is used.
      const int i = alice.roster.Find("bob@localhost");
      return i >= 0 && alice.roster.GetSubscription(i) == kXmppSubscriptionBoth;
    })) << alice.Events() << Bob();
  }
  // Matches any part of a line, for events that end in a resource the test can't know beforehand.
  static bool Has(const RecordingEngine& e, const std::string& piece) {
    for (const std::string& line : e.events) {
      if (line.find(piece) != std::string::npos) return true;
    }
    return false;
  }

  // Members are destroyed in reverse order: alice and bob go first, then the folder with bob's
  // output, and the server last.
  xmpp_test::ProsodyPeer peer_;
  peer_test::PeerFolder folder_;
  peer_test::PeerProcess bob_;
  RecordingEngine alice;
};

TEST_F(XmppSlixmpp, SubscriptionsBothWaysAndPresence) {
  StartBob("idle");
  Befriend();
  EXPECT_TRUE(alice.Saw("SubscriptionRequest bob@localhost")) << alice.Events();
  EXPECT_NE(Bob().find("subscribe alice@localhost"), std::string::npos) << Bob();
  EXPECT_TRUE(Until([&] { return Has(alice, "Presence bob@localhost/"); })) << alice.Events();
  // alice's presence reaches bob with its show and status.
  ASSERT_EQ(alice.ChangePresence(4, "in a meeting"), 0);
  // Presence code 4 must reach bob as the show value dnd, followed by the status text.
  EXPECT_TRUE(Until([&] { return Bob().find(std::string("status ") + kAliceFull + " dnd in a meeting") !=
                                 std::string::npos; }))
      << Bob();
  ASSERT_EQ(alice.UnsubscribeTo("bob"), 0);
  // Only alice's direction is dropped, so Both becomes From and bob stays in the roster.
  EXPECT_TRUE(Until([&] {
    const int i = alice.roster.Find("bob@localhost");
    return i >= 0 && alice.roster.GetSubscription(i) == kXmppSubscriptionFrom;
  })) << alice.Events();
}

TEST_F(XmppSlixmpp, FileToSlixmpp) {
  struct Case {
    const char* name;
    int size;
    int blockSize;
    const char* bobMode;
    int completed;
  };
  // The first case is 1231 bytes and is cut into 613, 613 and 5. Block size 0 ends as not
  // completed although bob accepts the offer, while an empty file counts as completed.
  const Case cases[] = {
      {"three blocks of 613", 2 * 613 + 5, 613, "receive", 1},
      {"an empty file", 0, 4096, "receive", 1},
      {"block size 0", 100, 0, "receive", 0},
      {"declined", 10, 4096, "refuse", 0},
  };
  // The subscriptions outlive bob's process, so they are made once although bob is started anew
  // for each case.
  bool friends = false;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "out" + std::to_string(n) + ".bin";
    const std::string stored = folder_.File("bob" + std::to_string(n++) + ".bin");
    std::string content;
    // The pattern repeats every 256 bytes, which doesn't divide 613, so the blocks start with 0,
    // 33 and 66 and a swapped or repeated block changes the content.
    for (int i = 0; i < c.size; ++i) content += static_cast<char>((i * 13) & 0xFF);
    ASSERT_EQ(FileHandle::WriteWholeFile(folder_.File(name).c_str(), content.data(), c.size), 0);
    StartBob(c.bobMode, stored);
    if (!friends) {
      Befriend();
      friends = true;
    }
    // Without this the EndTransfer of the previous case would satisfy the wait below at once.
    alice.events.clear();
    alice.LocalFile.Assign(folder_.File(name).c_str());
    alice.BlockSize = c.blockSize;
    // bob's resource as slixmpp bound it.
    const std::string bobOut = Bob();
    const size_t at = bobOut.find("online ");
    // The 7 is the length of "online ". For "online bob@localhost/ab" the newline is at 23, so 23
    // - 0 - 7 = 16 characters are taken.
    const std::string bobJid = bobOut.substr(at + 7, bobOut.find('\n', at) - at - 7);
    ASSERT_EQ(alice.SendFile(bobJid.c_str()), 0) << Str(alice.lastErrorText);
    ASSERT_TRUE(Until([&] { return Has(alice, "EndTransfer 0"); })) << alice.trail << Bob();
    EXPECT_TRUE(alice.Saw("EndTransfer 0 " + name + " " + std::to_string(c.completed))) << alice.Events();
    EXPECT_NE(Bob().find("offer " + std::string(kAliceFull) + " " + name + " " + std::to_string(c.size)),
              std::string::npos)
        << Bob();
    if (std::string(c.bobMode) == "receive") {
      // Alice's EndTransfer says nothing about bob's progress in his own process, so his line is
      // awaited before his file is read.
      EXPECT_TRUE(Until([&] { return Bob().find("received ") != std::string::npos; })) << Bob();
      if (c.completed == 1) {
        EXPECT_EQ(peer_test::ReadWhole(stored), content);
      }
    }
    EXPECT_TRUE(alice.transfers.empty());
    bob_.Stop();
  }
}

TEST_F(XmppSlixmpp, FileFromSlixmpp) {
  std::string content;
  for (int i = 0; i < 3000; ++i) content += static_cast<char>((i * 7 + 1) & 0xFF);
  ASSERT_EQ(FileHandle::WriteWholeFile(folder_.File("from-bob.bin").c_str(), content.data(), 3000), 0);
  // The incoming file keeps its offered name, so it gets its own directory; folder_ already holds
  // the source under that name.
  const std::string target = folder_.File("in");
  ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
  alice.LocalDirectory.Assign(target.c_str());
  // The directory must be set by now, since bob sends on his own and no later call in this test
  // starts the transfer.
  StartBob("send", folder_.File("from-bob.bin"));
  Befriend();
  ASSERT_TRUE(Until([&] { return Has(alice, "EndTransfer 1"); })) << alice.Events() << Bob();
  EXPECT_TRUE(alice.Saw("EndTransfer 1 from-bob.bin 1")) << alice.Events();
  EXPECT_TRUE(Has(alice, "StartTransfer 1 bob@localhost/")) << alice.Events();
  EXPECT_EQ(alice.received, content);
  EXPECT_EQ(peer_test::ReadWhole(target + "/from-bob.bin"), content);
  EXPECT_TRUE(Until([&] { return Bob().find("sent 3000") != std::string::npos; })) << Bob();
}

}  // namespace
}  // namespace velquor
