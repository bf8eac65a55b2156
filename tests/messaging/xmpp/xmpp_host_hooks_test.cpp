// The XMPP engine driven by a host's run loop: in run-loop mode its socket
// is handed to the host's watch hook and every wait slice to the host's
// wait hook, which can interrupt the login; out of that mode the host sees
// nothing.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/frame/event_interface.h"
#include "messaging/xmpp/xmpp_scripted_server.h"

namespace velquor {
namespace {

using xmpp_test::TracingEngine;
using xmpp_test::XmppScriptedServer;

// The host side of the event interface: records the watch requests and the
// wait slices; each watched descriptor gets a handle of its own.
class HostLoop : public ComponentEventInterface {
 public:
  void SetEventCodePage(int) override {}
  int WaitForEvents(int64_t& millis) override {
    waits.push_back(millis);
    if (interruptAt != 0 && static_cast<int>(waits.size()) >= interruptAt) millis = kWaitInterrupted;
    return 0;
  }
  int WatchSocket(int64_t socket, int64_t mask, void*& handle) override {
    watches.emplace_back(static_cast<int>(socket), mask);
    handle = reinterpret_cast<void*>(static_cast<intptr_t>(0x1000 + socket));
    live[handle] = static_cast<int>(socket);
    return 0;
  }
  int UnwatchSocket(void* handle) override {
    unwatched.push_back(handle);
    live.erase(handle);
    return 0;
  }
  int FireEvent(const EventInfo&, EventArg*, int) override { return 0; }
  int FirePlatformRequest(int&, int&, void**, int*) override { return 0; }

  int interruptAt = 0;  // the wait that the host interrupts (0: none)
  std::vector<int64_t> waits;
  std::vector<std::pair<int, int64_t>> watches;
  std::vector<void*> unwatched;
  std::map<void*, int> live;  // handles given out and not yet unwatched
};

// Remembers the connection's descriptor when the login completes.
class HostedEngine : public TracingEngine {
 public:
  int FirePITrail(int direction, const char* text) override {
    if (std::string(text) == "Login Complete.") socketAtLogin = registeredSocket;
    return TracingEngine::FirePITrail(direction, text);
  }
  int socketAtLogin = -1;
};

const char kPlainLogin[] =
    "open_stream(mechanisms('PLAIN'))\nuntil(b'</auth>')\nsend(SUCCESS)\nopen_stream('')\n"
    "until(b'</stream:stream>')\n";

TEST_F(XmppScriptedServer, RunLoopModeHandsSocketAndWaitsToTheHost) {
  HostLoop host;
  HostedEngine e;
  e.eventInterface = &host;
  ASSERT_EQ(e.SetProcessIdleEvents(true), 0);
  e.SelectWaitMillis = 40;
  std::string log;
  const int rc = Login(kPlainLogin, "SASL/PLAIN", e, &log);
  if (rc == -1) GTEST_SKIP() << "python3 did not start";
  ASSERT_EQ(rc, 0) << e.loginError << "\n" << e.trail;
  ASSERT_GE(e.socketAtLogin, 0);
  ASSERT_FALSE(host.watches.empty());
  bool read = false;
  for (const auto& [socket, mask] : host.watches) {
    EXPECT_EQ(socket, e.socketAtLogin) << "only the XMPP connection is watched";
    read = read || (mask & kSocketRead) != 0;
  }
  EXPECT_TRUE(read) << "the host is asked to watch for incoming stanzas";
  ASSERT_FALSE(host.waits.empty());
  for (int64_t slice : host.waits) EXPECT_EQ(slice, 40) << "each wait slice goes to the host as it is";
  // The connection is closed: the host no longer watches it.
  EXPECT_TRUE(host.live.empty()) << host.live.size() << " handles still watched";
  EXPECT_FALSE(host.unwatched.empty());
}

TEST_F(XmppScriptedServer, HostInterruptsTheLoginOrStaysOutOfIt) {
  struct Case {
    bool runLoop;
    int interruptAt;
    int code;
    const char* text;
  };
  const Case cases[] = {
      // The server never answers the stream header; the host's third wait
      // interrupts the login long before the timeout.
      {true, 3, 301, "Interrupted."},
      // Out of run-loop mode the engine waits by itself: the login times out.
      {false, 3, 301, "Timeout."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.runLoop ? "run-loop mode" : "own waits");
    HostLoop host;
    host.interruptAt = c.interruptAt;
    TracingEngine e;
    e.eventInterface = &host;
    ASSERT_EQ(e.SetProcessIdleEvents(c.runLoop), 0);
    e.SelectWaitMillis = 40;
    std::string log;
    const uint64_t start = e.Now();
    const int rc = Login("until(b'</stream:stream>')\n", "SASL/PLAIN", e, &log);
    if (rc == -1) GTEST_SKIP() << "python3 did not start";
    EXPECT_EQ(rc, c.code);
    EXPECT_EQ(e.loginError, c.text);
    if (c.runLoop) {
      EXPECT_EQ(static_cast<int>(host.waits.size()), c.interruptAt);
      EXPECT_LT(e.Now() - start, 3000u);
    } else {
      EXPECT_TRUE(host.waits.empty());
      EXPECT_TRUE(host.watches.empty());
    }
  }
}

}  // namespace
}  // namespace velquor
