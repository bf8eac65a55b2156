// The TraceRoute component: defaults and settings, then traces through the
// three-router chain of tests/data/net/router_chain.sh, compared with what
// Debian's traceroute -I reports on the same chain.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "net/icmp/icmp_test_host.h"
#include "net/icmp/router_chain.h"
#include "net/icmp/traceroute_engine.h"
#include "velquor.h"

namespace velquor {
namespace {

using icmp_test::AsInt;
using icmp_test::AsPtr;
using icmp_test::Recorder;

// Drives the component through its C interface: each test gets a fresh handle, and the events it
// raises land in the fixture's recorder, where EventLines turns them into comparable texts. Tests
// named InChain* skip themselves unless the environment names a router chain. The last test builds
// that chain and starts this same program again inside it with only those tests, so their outcome
// reaches the outer run as one exit status. They share one chain, so a test that silences the
// second router has to let it speak again before it ends.
class TraceRoute : public ::testing::Test {
 protected:
  void SetUp() override {
    recorder.signature = icmp_test::TraceRouteSignature;
    h = Velquor_TraceRoute_Create(&Recorder::Sink, &recorder, 0);
    ASSERT_NE(h, nullptr);
  }
  // The recorder is a member of the fixture and its address was given to Create, so it is still
  // alive while the handle is destroyed here.
  void TearDown() override { Velquor_TraceRoute_Destroy(h); }

  int Config(const std::string& text, std::string* answer = nullptr) {
    return icmp_test::ConfigThrough(Velquor_TraceRoute_Do, h, VELQUOR_TRACEROUTE_METHOD_CONFIG, text, answer);
  }
  int GetInt(int property, int index = 0) { return AsInt(Velquor_TraceRoute_Get(h, property, index, nullptr, nullptr)); }
  // Builds a string from the returned pointer, so the property must be a text one: a number would
  // be taken for an address.
  std::string GetText(int property, int index = 0) {
    return static_cast<const char*>(Velquor_TraceRoute_Get(h, property, index, nullptr, nullptr));
  }
  int SetInt(int property, intptr_t v) { return Velquor_TraceRoute_Set(h, property, 0, AsPtr(v), 0); }
  // The length is 0 even for a host that is not empty, which leaves the end of the text to its
  // terminating zero. Event handlers call this too, while a trace on the same handle is running.
  int TraceTo(const char* host) {
    void* argv[1] = {const_cast<char*>(host)};
    int lens[1] = {0};
    return Velquor_TraceRoute_Do(h, VELQUOR_TRACEROUTE_METHOD_TRACETO, 1, argv, lens, nullptr);
  }
  // A fast trace: each hop may take 500 ms.
  void FastHops() {
    // The unit is switched first, since 500 would otherwise count as seconds. The switch leaves
    // the trace's own Timeout alone, so the 20 below is still seconds. An ASSERT that fails in
    // this helper leaves only the helper, not the test that called it.
    ASSERT_EQ(Config("HopTimeoutInMilliseconds=true"), 0);
    ASSERT_EQ(SetInt(VELQUOR_TRACEROUTE_PROP_HOPTIMEOUT, 500), 0);
    ASSERT_EQ(SetInt(VELQUOR_TRACEROUTE_PROP_TIMEOUT, 20), 0);
  }
  // A hop that timed out adds an empty text instead of being left out, so the position in the list
  // stays the hop's index.
  std::vector<std::string> HopAddresses() {
    std::vector<std::string> out;
    for (int i = 0; i < GetInt(VELQUOR_TRACEROUTE_PROP_HOPCOUNT); ++i) out.push_back(GetText(VELQUOR_TRACEROUTE_PROP_HOPHOSTADDRESS, i));
    return out;
  }
  // The events as "Error 17302", "Hop 1 198.18.2.2", ...
  std::vector<std::string> EventLines() {
    std::vector<std::string> out;
    for (const auto& e : recorder.events) {
      if (e.id == VELQUOR_TRACEROUTE_EVENT_ERROR) out.push_back("Error " + std::to_string(e.numbers[0]) + " " + e.texts[0]);
      if (e.id == VELQUOR_TRACEROUTE_EVENT_HOP) out.push_back("Hop " + std::to_string(e.numbers[0]) + " " + e.texts[0]);
      if (e.id == VELQUOR_TRACEROUTE_EVENT_HOPRESOLVED) {
        out.push_back("HopResolved " + std::to_string(e.numbers[0]) + " " + e.texts[0]);
      }
    }
    return out;
  }

  Recorder recorder;
  void* h = nullptr;
};

TEST_F(TraceRoute, DefaultsSettingsAndTheEmptyHopTable) {
  EXPECT_EQ(GetInt(VELQUOR_TRACEROUTE_PROP_HOPLIMIT), 64);
  EXPECT_EQ(GetInt(VELQUOR_TRACEROUTE_PROP_HOPTIMEOUT), 10);
  EXPECT_EQ(GetInt(VELQUOR_TRACEROUTE_PROP_RESOLVENAMES), 0);
  EXPECT_EQ(GetInt(VELQUOR_TRACEROUTE_PROP_TIMEOUT), 60);
  EXPECT_EQ(GetInt(VELQUOR_TRACEROUTE_PROP_IDLE), 1);
  EXPECT_EQ(GetInt(VELQUOR_TRACEROUTE_PROP_HOPCOUNT), 0);
  std::string answer;
  EXPECT_EQ(Config("HopTimeoutInMilliseconds", &answer), 0);
  EXPECT_EQ(answer, "False");
  // Both names are the hop unit; the trace's own Timeout keeps seconds.
  for (const char* value : {"TRUE", "yes", "1"}) {
    // Sets the switch under one name in lower case and reads it under the other, so both names
    // must reach the same value whatever their case.
    EXPECT_EQ(Config(std::string("timeoutinmilliseconds=") + value), 0);
    EXPECT_EQ(Config("HopTimeoutInMilliseconds", &answer), 0);
    EXPECT_EQ(answer, "True") << value;
    // Back to False through the other name, so that True in the next round comes from that round's
    // value and is not left over.
    EXPECT_EQ(Config("HopTimeoutInMilliseconds=no"), 0);
    EXPECT_EQ(Config("TimeoutInMilliseconds", &answer), 0);
    EXPECT_EQ(answer, "False");
  }
  EXPECT_EQ(Config("TimeoutInMilliseconds=true"), 0);
  EXPECT_EQ(GetInt(VELQUOR_TRACEROUTE_PROP_TIMEOUT), 60);
  // Three million seconds would be 3,000,000,000 ms, more than an int holds. The value is cut to
  // 2147483647 / 1000 = 2147483 seconds.
  EXPECT_EQ(SetInt(VELQUOR_TRACEROUTE_PROP_TIMEOUT, 3000000), 0);
  EXPECT_EQ(GetInt(VELQUOR_TRACEROUTE_PROP_TIMEOUT), 2147483);
  // Settings of the ICMP engine below.
  EXPECT_EQ(Config("MaxPacketSize", &answer), 0);
  EXPECT_EQ(answer, "2048");
  // Only the low eight bits are kept: 300 - 256 = 44.
  EXPECT_EQ(SetInt(VELQUOR_TRACEROUTE_PROP_HOPLIMIT, 300), 0);
  EXPECT_EQ(GetInt(VELQUOR_TRACEROUTE_PROP_HOPLIMIT), 44);
  // An empty host closes and succeeds; the hop table is empty.
  EXPECT_EQ(TraceTo(""), 0);
  EXPECT_EQ(Velquor_TraceRoute_CheckIndex(h, VELQUOR_TRACEROUTE_PROP_HOPTIME, 0), VELQUOR_ERR_INDEX_CHECK);
  // Reading past the table reports through the last error code, so the value itself is ignored.
  // CheckIndex above returns its error directly, with a code of its own.
  GetInt(VELQUOR_TRACEROUTE_PROP_HOPTIME, 0);
  EXPECT_EQ(Velquor_TraceRoute_GetLastErrorCode(h), VELQUOR_ERR_ARRAY_INDEX);
  // The engine's own index check.
  TraceRouteEngine engine;
  // Called on the engine without the component in between, which shows the engine's own code and
  // text for the bad index.
  EXPECT_EQ(engine.CheckHopIndex(0), VELQUOR_TRACEROUTE_ERR_HOP_INDEX);
  EXPECT_STREQ(engine.lastErrorText.Data(), "Invalid hop index (out of range).");
  EXPECT_TRUE(engine.binarySourceAddress);
}

// Hop lines of `traceroute -I -n -q 1`: the address of each hop, "*" for none.
std::vector<std::string> SystemTraceroute(const std::string& options, const char* host) {
  const std::string command = "traceroute -I -n -q 1 -w 1 " + options + " " + host + " 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  std::vector<std::string> hops;
  if (p == nullptr) return hops;
  char line[512];
  while (fgets(line, sizeof(line), p) != nullptr) {
    std::istringstream in(line);
    int number = 0;
    std::string address;
    if (in >> number >> address) hops.push_back(address);
  }
  pclose(p);
  return hops;
}

TEST_F(TraceRoute, InChainHopsAsTracerouteSeesThem) {
  VELQUOR_IN_CHAIN_ONLY();
  FastHops();
  ASSERT_EQ(TraceTo(icmp_test::kDestination), 0) << Velquor_TraceRoute_GetLastError(h);
  const std::vector<std::string> expected = {icmp_test::kRouter1, icmp_test::kRouter2, icmp_test::kRouter3,
                                             icmp_test::kDestination};
  EXPECT_EQ(HopAddresses(), expected);
  EXPECT_EQ(SystemTraceroute("-m 8", icmp_test::kDestination), expected);
  // Hops count from 0, so the router that answers TTL 1 is hop 0 and the destination behind three
  // routers is hop 3.
  EXPECT_EQ(EventLines(), (std::vector<std::string>{"Hop 0 198.18.1.2", "Hop 1 198.18.2.2", "Hop 2 198.18.3.2",
                                                    "Hop 3 198.18.4.2"}));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(GetInt(VELQUOR_TRACEROUTE_PROP_HOPERRORCODE, i), 0);
    EXPECT_GE(GetInt(VELQUOR_TRACEROUTE_PROP_HOPTIME, i), 0);
    // The time is in milliseconds and must lie below the hop timeout of 500, or the hop would have
    // been given up.
    EXPECT_LT(GetInt(VELQUOR_TRACEROUTE_PROP_HOPTIME, i), 500);
  }
  EXPECT_EQ(GetInt(VELQUOR_TRACEROUTE_PROP_IDLE), 1);
  // Writing RemoteHost traces as TraceTo does.
  recorder.events.clear();
  ASSERT_EQ(Velquor_TraceRoute_Set(h, VELQUOR_TRACEROUTE_PROP_REMOTEHOST, 0, icmp_test::kRouter3, 0), 0);
  EXPECT_EQ(HopAddresses(), (std::vector<std::string>{icmp_test::kRouter1, icmp_test::kRouter2, icmp_test::kRouter3}));
  EXPECT_EQ(GetText(VELQUOR_TRACEROUTE_PROP_REMOTEHOST), icmp_test::kRouter3);
}

TEST_F(TraceRoute, InChainIPv6Hops) {
  VELQUOR_IN_CHAIN_ONLY();
  FastHops();
  ASSERT_EQ(Config("UseIPv6=true"), 0);
  // IPv6 has to be chosen before the trace starts, as the host is an IPv6 address.
  ASSERT_EQ(TraceTo(icmp_test::kDestination6), 0) << Velquor_TraceRoute_GetLastError(h);
  const std::vector<std::string> expected = {"2001:db8:1::2", "2001:db8:2::2", "2001:db8:3::2", "2001:db8:4::2"};
  EXPECT_EQ(HopAddresses(), expected);
  EXPECT_EQ(SystemTraceroute("-6 -m 8", icmp_test::kDestination6), expected);
}

TEST_F(TraceRoute, InChainSilentHopAndUnreachableRouter) {
  VELQUOR_IN_CHAIN_ONLY();
  FastHops();
  // The router still forwards packets and only keeps its own messages back, so the hops behind it
  // go on answering.
  ASSERT_TRUE(icmp_test::SilenceSecondRouter(true));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(TraceTo(icmp_test::kDestination), 0) << Velquor_TraceRoute_GetLastError(h);
  // One silent hop costs about 500 ms. Waiting for it three times, or for the default hop timeout
  // of 10 seconds, would break this bound.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  EXPECT_EQ(HopAddresses(), (std::vector<std::string>{icmp_test::kRouter1, "", icmp_test::kRouter3, icmp_test::kDestination}));
  EXPECT_EQ(SystemTraceroute("-m 8", icmp_test::kDestination),
            (std::vector<std::string>{icmp_test::kRouter1, "*", icmp_test::kRouter3, icmp_test::kDestination}));
  // Error before Hop; the silent hop has code 17302, no address, time -1.
  EXPECT_EQ(EventLines(), (std::vector<std::string>{"Hop 0 198.18.1.2", "Error 17302 Hop 1 timed out.", "Hop 1 ",
                                                    "Hop 2 198.18.3.2", "Hop 3 198.18.4.2"}));
  EXPECT_EQ(GetInt(VELQUOR_TRACEROUTE_PROP_HOPERRORCODE, 1), VELQUOR_TRACEROUTE_ERR_HOP_TIMED_OUT);
  EXPECT_EQ(GetText(VELQUOR_TRACEROUTE_PROP_HOPERRORDESCRIPTION, 1), "Hop 1 timed out.");
  EXPECT_EQ(GetInt(VELQUOR_TRACEROUTE_PROP_HOPTIME, 1), -1);
  EXPECT_EQ(GetText(VELQUOR_TRACEROUTE_PROP_HOPERRORDESCRIPTION, 0), "");
  // Later tests in the same inner run use this chain and expect an answer from the second router.
  ASSERT_TRUE(icmp_test::SilenceSecondRouter(false));

  // Beyond the third router, which answers "host unreachable": the trace
  // ends at that hop, as traceroute's does with !H, whatever HopLimit allows.
  for (const bool ipv6 : {false, true}) {
    SCOPED_TRACE(ipv6 ? "IPv6" : "IPv4");
    recorder.events.clear();
    ASSERT_EQ(Config(ipv6 ? "UseIPv6=true" : "UseIPv6=false"), 0);
    // The limit of 8 lies well above the three hops expected, so a trace that missed the
    // unreachable answer would show up as a longer table.
    ASSERT_EQ(SetInt(VELQUOR_TRACEROUTE_PROP_HOPLIMIT, 8), 0);
    const char* beyond = ipv6 ? "2001:db8:99::9" : icmp_test::kBeyondRouter3;
    const char* router3 = ipv6 ? "2001:db8:3::2" : icmp_test::kRouter3;
    ASSERT_EQ(TraceTo(beyond), 0) << Velquor_TraceRoute_GetLastError(h);
    const std::vector<std::string> system = SystemTraceroute(ipv6 ? "-6 -m 8" : "-m 8", beyond);
    EXPECT_EQ(system.size(), 3u);  // traceroute stops there too
    EXPECT_EQ(HopAddresses(), system);
    EXPECT_EQ(HopAddresses().back(), router3);
    ASSERT_EQ(GetInt(VELQUOR_TRACEROUTE_PROP_HOPCOUNT), 3);
    // Unlike a hop that timed out, this one has both an address and an error. TraceTo still
    // returns 0, because an unreachable destination ends the trace without failing it.
    EXPECT_EQ(GetInt(VELQUOR_TRACEROUTE_PROP_HOPERRORCODE, 2), VELQUOR_TRACEROUTE_ERR_HOP_UNREACHABLE);
    EXPECT_EQ(GetText(VELQUOR_TRACEROUTE_PROP_HOPERRORDESCRIPTION, 2), "Hop 2 destination unreachable.");
    if (!ipv6) {
      EXPECT_EQ(EventLines(), (std::vector<std::string>{"Hop 0 198.18.1.2", "Hop 1 198.18.2.2",
                                                        "Error 17303 Hop 2 destination unreachable.",
                                                        "Hop 2 198.18.3.2"}));
    }
  }
  ASSERT_EQ(Config("UseIPv6=false"), 0);
}

// A silent hop with a hop timeout longer than the trace's own Timeout: the
// trace ends at that Timeout with 301 "Timeout.", the hops before it
// reported.
TEST_F(TraceRoute, InChainOverallTimeoutAtASilentHop) {
  VELQUOR_IN_CHAIN_ONLY();
  ASSERT_TRUE(icmp_test::SilenceSecondRouter(true));
  // FastHops is not called here, so both values are seconds: the hop could wait for 10, but the
  // whole trace may take only 1.
  ASSERT_EQ(SetInt(VELQUOR_TRACEROUTE_PROP_HOPTIMEOUT, 10), 0);
  ASSERT_EQ(SetInt(VELQUOR_TRACEROUTE_PROP_TIMEOUT, 1), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(TraceTo(icmp_test::kDestination), VELQUOR_ERR_INTERRUPTED);
  const auto took = std::chrono::steady_clock::now() - start;
  // The code is the same as for an interrupted trace; only the text tells the two apart.
  EXPECT_STREQ(Velquor_TraceRoute_GetLastError(h), "Timeout.");
  // The lower bound shows that the trace really waited, with some slack for the clock. The upper
  // one shows that it did not sit out the 10 seconds of the hop.
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, std::chrono::milliseconds(2000));
  // The trace ended while hop 1 was still waiting, so that hop raises neither Error nor Hop.
  EXPECT_EQ(EventLines(), (std::vector<std::string>{"Hop 0 198.18.1.2"}));
  EXPECT_EQ(GetInt(VELQUOR_TRACEROUTE_PROP_IDLE), 1);
  ASSERT_TRUE(icmp_test::SilenceSecondRouter(false));
}

TEST_F(TraceRoute, InChainHopLimitsInterruptAndBusy) {
  VELQUOR_IN_CHAIN_ONLY();
  FastHops();
  // HopLimit 1: one request with TTL 1, reported as hop 0.
  ASSERT_EQ(SetInt(VELQUOR_TRACEROUTE_PROP_HOPLIMIT, 1), 0);
  // Running out of hops is a success too, although the destination was never reached.
  ASSERT_EQ(TraceTo(icmp_test::kDestination), 0);
  EXPECT_EQ(HopAddresses(), (std::vector<std::string>{icmp_test::kRouter1}));
  // HopLimit 0 means 255: a silent destination gets hops 0-254. Hop
  // timeouts of 1 ms keep it short.
  ASSERT_EQ(SetInt(VELQUOR_TRACEROUTE_PROP_HOPLIMIT, 0), 0);
  // The 20 seconds from FastHops still bound the whole trace, so 255 silent hops may take no more
  // than about 78 ms each on average.
  ASSERT_EQ(SetInt(VELQUOR_TRACEROUTE_PROP_HOPTIMEOUT, 1), 0);
  ASSERT_EQ(Config("SelectWaitMillis=2"), 0);
  ASSERT_EQ(TraceTo("198.18.4.77"), 0);
  // The traces further down use the same handle and run with this longer wait.
  ASSERT_EQ(Config("SelectWaitMillis=20"), 0);
  EXPECT_EQ(GetInt(VELQUOR_TRACEROUTE_PROP_HOPCOUNT), 255);
  EXPECT_EQ(GetText(VELQUOR_TRACEROUTE_PROP_HOPERRORDESCRIPTION, 254), "Hop 254 timed out.");

  // A Hop handler interrupts: the trace ends there with 301 "Interrupted.";
  // a handler that fails is reported through Error once, and the trace goes on.
  ASSERT_EQ(SetInt(VELQUOR_TRACEROUTE_PROP_HOPTIMEOUT, 500), 0);
  recorder.events.clear();
  // The handler acts on hops 0 and 1 only and returns 0 for everything else, the Error event
  // included, so reporting the failure does not produce another one.
  recorder.onEvent = [&](const icmp_test::Event& e) {
    if (e.id == VELQUOR_TRACEROUTE_EVENT_HOP && e.numbers[0] == 0) return 7;
    if (e.id == VELQUOR_TRACEROUTE_EVENT_HOP && e.numbers[0] == 1) {
      EXPECT_EQ(Velquor_TraceRoute_Do(h, VELQUOR_TRACEROUTE_METHOD_INTERRUPT, 0, nullptr, nullptr, nullptr), 0);
    }
    return 0;
  };
  EXPECT_EQ(TraceTo(icmp_test::kDestination), VELQUOR_ERR_INTERRUPTED);
  EXPECT_STREQ(Velquor_TraceRoute_GetLastError(h), "Interrupted.");
  // The interrupt comes from inside the Hop event of hop 1, which is already in the table by then:
  // two hops are kept and no third follows.
  EXPECT_EQ(GetInt(VELQUOR_TRACEROUTE_PROP_HOPCOUNT), 2);
  EXPECT_EQ(EventLines(), (std::vector<std::string>{"Hop 0 198.18.1.2",
                                                    "Error 7 An unhandled error occurred in the Hop event handler",
                                                    "Hop 1 198.18.2.2"}));
  EXPECT_EQ(GetInt(VELQUOR_TRACEROUTE_PROP_IDLE), 1);
  // A trace started from inside a running one is refused.
  recorder.events.clear();
  // The value -1 marks that no inner trace was tried yet, so only the first Hop event starts one.
  int busy = -1;
  recorder.onEvent = [&](const icmp_test::Event& e) {
    if (e.id == VELQUOR_TRACEROUTE_EVENT_HOP && busy == -1) {
      busy = TraceTo(icmp_test::kRouter1);
      // Read right after the refused call, before the outer trace goes on and can change the last
      // error.
      EXPECT_STREQ(Velquor_TraceRoute_GetLastError(h), "Busy performing current trace.");
    }
    return 0;
  };
  // The refused inner trace must not disturb the outer one, which still ends with 0.
  EXPECT_EQ(TraceTo(icmp_test::kRouter2), 0);
  EXPECT_EQ(busy, VELQUOR_TRACEROUTE_ERR_BUSY);
}

TEST_F(TraceRoute, InChainResolveNames) {
  VELQUOR_IN_CHAIN_ONLY();
  FastHops();
  ASSERT_EQ(SetInt(VELQUOR_TRACEROUTE_PROP_RESOLVENAMES, 1), 0);
  ASSERT_EQ(TraceTo(icmp_test::kDestination), 0) << Velquor_TraceRoute_GetLastError(h);
  ASSERT_EQ(GetInt(VELQUOR_TRACEROUTE_PROP_HOPCOUNT), 4);
  EXPECT_EQ(GetText(VELQUOR_TRACEROUTE_PROP_HOPHOSTNAME, 0), "r1.chain.test");
  EXPECT_EQ(GetText(VELQUOR_TRACEROUTE_PROP_HOPHOSTNAME, 2), "r3.chain.test");
  EXPECT_EQ(GetText(VELQUOR_TRACEROUTE_PROP_HOPHOSTNAME, 3), "dest.chain.test");
  // r2 has no name: the lookup's error in angle brackets.
  const std::string unnamed = GetText(VELQUOR_TRACEROUTE_PROP_HOPHOSTNAME, 1);
  // Checked before the characters are looked at, since "<[", at least one more character and ">"
  // are needed.
  ASSERT_GE(unnamed.size(), 4u);
  EXPECT_EQ(unnamed.front(), '<');
  EXPECT_EQ(unnamed[1], '[');
  EXPECT_EQ(unnamed.back(), '>');
  const std::vector<std::string> lines = EventLines();
  // Counted instead of comparing the whole list, so the test asks for exactly one event per hop
  // but not for its place among the Hop events.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "HopResolved 0 r1.chain.test"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "HopResolved 1 " + unnamed), 1);
}

// An engine whose first router's answer comes late: it is held back past
// the hop timeout and handed over while the next hop is waiting.
class LateReplyEngine : public TraceRouteEngine {
 public:
  int OnIcmpPacket(int type, int code, char* body, int bodyLength, bool valid, const char* source,
                   int sourceLength) override {
    const TraceReplyMatch m = MatchTraceReply(type, reinterpret_cast<uint8_t*>(body), bodyLength, false, traceId);
    // An empty store means nothing was held back yet, so only the first answer for hop 0 is kept.
    // Body and source are copied because they are used in a later call, when the caller's buffers
    // may hold another packet.
    if (m.hop == 0 && held.empty()) {
      held.assign(body, body + bodyLength);
      heldSource.assign(source, source + sourceLength);
      return 0;
    }
    if (m.hop == 1 && !held.empty()) {
      // Type, code and validity are those of the hop 1 packet. They fit the stored one as well,
      // because with a limit of two hops both answers are time-exceeded messages from routers.
      TraceRouteEngine::OnIcmpPacket(type, code, held.data(), static_cast<int>(held.size()), valid,
                                     heldSource.data(), static_cast<int>(heldSource.size()));
      deliveredLate = true;
    }
    return TraceRouteEngine::OnIcmpPacket(type, code, body, bodyLength, valid, source, sourceLength);
  }
  std::vector<char> held;
  std::vector<char> heldSource;
  bool deliveredLate = false;
};

TEST(TraceRouteLateReply, InChainStaysTimedOut) {
  VELQUOR_IN_CHAIN_ONLY();
  LateReplyEngine e;
  e.HopTimeoutInMilliseconds = true;
  e.HopTimeout = 300;
  e.HopLimit = 2;
  ASSERT_EQ(e.TraceTo(icmp_test::kDestination), 0) << e.lastErrorText.Data();
  // Without this check the test could pass on a plain timeout, with the late answer never handed
  // over.
  EXPECT_TRUE(e.deliveredLate);
  ASSERT_EQ(e.HopCountValue(), 2);
  // The late answer must not fill in the address or time of a hop already reported as timed out,
  // nor be taken for the answer of hop 1.
  EXPECT_EQ(e.HopAt(0).status, kHopTimedOut);
  EXPECT_EQ(e.HopAt(0).replyTime, -1);
  EXPECT_STREQ(e.HopHostAddress(0), "");
  EXPECT_EQ(e.HopAt(1).status, kHopExceeded);
  EXPECT_STREQ(e.HopHostAddress(1), icmp_test::kRouter2);
}

// Builds the chain, runs the InChain tests inside its host namespace and
// removes it. Bounded: the inner run is killed after 120 seconds.
TEST(RouterChain, InNetworkNamespaces) {
  // The filter does not match this test's own name, so the inner run does not start another chain.
  // It does match the late-reply test, which has no fixture.
  const icmp_test::ChainRun run = icmp_test::RunTestsInNewChain("vq-tr", "*InChain*");
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  // Any inner test that fails makes the inner program exit with a status other than 0, so its
  // details are found in that run's output.
  EXPECT_EQ(run.status, 0);
}

}  // namespace
}  // namespace velquor
