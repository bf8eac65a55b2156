// The syslog engine over UDP: its settings and outgoing record, messages
// from logger and rsyslog, and messages to rsyslog, whose parse of the
// structured data shows that the escapes are written as peers read them.
#include "messaging/syslog/syslog_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messaging/syslog/syslog_peers.h"
#include "net/netns_run.h"

namespace velquor {
namespace {

using syslog_test::FreePort;
using syslog_test::Logger;
using syslog_test::PumpUntil;
using syslog_test::Rsyslog;

// Copy of one received message, taken inside the event because the Received settings are empty
// again once the event has returned. FirePacketIn fills it by position, so the member order has to
// match its initializer list.
struct Got {
  int facility, severity;
  std::string timestamp, hostname, message, appName, msgId, structData;
  bool conforms;
  int elements;
  std::vector<std::string> values;  // "id/name=value" of every parameter
};

// Drives the engine through its text settings and keeps each packet event in got, in order of
// arrival, so that a test can check the packets after pumping.
struct Engine : SyslogEngine {
  std::vector<Got> got;
  // A bare name given to Configure reads the setting into result. A nonzero code becomes
  // "<error>", which a test can tell from a setting that is merely empty.
  std::string Q(const char* name) {
    const char* result = "";
    return Configure(name, result) == 0 ? result : "<error>";
  }
  // Takes "name=value" text and returns Configure's code. Tests that call it only for setup ignore
  // that code, so a mistyped name there shows up later, in the values received.
  int C(const std::string& text) {
    const char* result = "";
    return Configure(text.c_str(), result);
  }
  int FirePacketIn(const SyslogPacketIn& p) override {
    // The braces evaluate from left to right. std::stoi throws if the count cannot be read, since
    // Q then yields "<error>", which has no digits.
    Got r{p.facility, p.severity, p.timestamp, p.hostname, p.message, Q("ReceivedAppName"),
               Q("ReceivedMsgID"), Q("ReceivedStructData"), p.conforms, std::stoi(Q("ReceivedSDElementCount")), {}};
    for (int e = 0; e < r.elements; ++e) {
      // Selects the element that the ReceivedSDElementId and ReceivedSDParam settings below refer
      // to, so it has to come before them in each round.
      C("ReceivedSDElementIndex=" + std::to_string(e));
      const int params = std::stoi(Q("ReceivedSDParamCount"));
      for (int i = 0; i < params; ++i) {
        const std::string n = Q(("ReceivedSDParamName[" + std::to_string(i) + "]").c_str());
        const std::string v = Q(("ReceivedSDParamValue[" + std::to_string(i) + "]").c_str());
        r.values.push_back(Q("ReceivedSDElementId") + "/" + n + "=" + v);
      }
    }
    got.push_back(r);
    return 0;
  }
  // Active on 127.0.0.1 with a port of the system's choice.
  int Open() {
    SetLocalHost("127.0.0.1");
    SetLocalPort(0);
    // GetLocalPort() gives the port actually chosen after this succeeds, so a sender can be
    // pointed here only once Open has returned.
    return SetActive(true);
  }
  void Pump() { Wait(20, nullptr); }
  // n counts the packets since the engine was made, not new ones. The wait ends at PumpUntil's
  // default of 5000 ms with false, and at once with true if n have already come.
  bool WaitFor(std::size_t n) {
    return PumpUntil([this] { Pump(); }, [&] { return got.size() >= n; });
  }
};

TEST(SyslogEngine, SettingsAndOutgoingRecord) {
  Engine e;
  EXPECT_EQ(e.GetRemotePort(), 514);
  EXPECT_STREQ(e.GetRemoteHost(), "255.255.255.255");
  EXPECT_EQ(e.Q("UseHostname"), "True");
  EXPECT_EQ(e.Q("usetcp_unknown_name"), "<error>");
  EXPECT_EQ(e.C("SDElementCount=2"), 0);
  // A count of 2 allows indexes 0 and 1. The refused 2 leaves the selection at 0, as the next line
  // shows.
  EXPECT_EQ(e.C("SDElementIndex=2"), kSyslogIndexOutOfRange);
  EXPECT_EQ(e.Q("SDElementIndex"), "0");
  EXPECT_EQ(e.C("SDElementIndex=1"), 0);
  EXPECT_EQ(e.C("SDElementId=b"), 0);
  // Parameter 0 of element 1 does not exist until SDParamCount is set; the same assignment
  // succeeds two lines further on.
  EXPECT_EQ(e.C("SDParamName[0]=x"), kSyslogIndexOutOfRange);
  EXPECT_EQ(e.C("SDParamCount=1"), 0);
  EXPECT_EQ(e.C("SDParamName[0]=x"), 0);
  EXPECT_EQ(e.Q("SDParamName[0]"), "x");
  // No packet is being received, so there is no received element to assign to, and the index code
  // is expected.
  EXPECT_EQ(e.C("ReceivedSDElementId=z"), kSyslogIndexOutOfRange);
  EXPECT_EQ(e.C("AppName=app"), 0);
  // Inactive: the send fails and the outgoing record is cleared all the same.
  EXPECT_EQ(e.SendPacket(1, 5, "m"), 109);
  EXPECT_EQ(e.Q("AppName"), "");
  EXPECT_EQ(e.Q("SDElementCount"), "0");
}

TEST(SyslogEngine, EngineToEngineAndVersionFollowsReceived) {
  Engine rx, tx;
  ASSERT_EQ(rx.Open(), 0);
  ASSERT_EQ(tx.Open(), 0);
  tx.SetRemoteHost("127.0.0.1");
  // The port is known only after rx has been opened with port 0, hence the order.
  tx.SetRemotePort(rx.GetLocalPort());
  tx.C("Version=1");
  tx.C("AppName=app");
  tx.C("MsgID=ID1");
  // The counts make room first: the element before its id, then the parameter before its name and
  // value.
  tx.C("SDElementCount=1");
  tx.C("SDElementId=meta@1");
  tx.C("SDParamCount=1");
  tx.C("SDParamName[0]=text");
  tx.C("SDParamValue[0]=a \"q\" ] \\ b");
  ASSERT_EQ(tx.SendPacket(16, 6, "first"), 0);
  ASSERT_TRUE(rx.WaitFor(1));
  // A reference into rx.got: pumping rx while it is in use could add a packet and move the
  // vector's storage.
  const Got& r = rx.got[0];
  EXPECT_EQ(r.facility, 16);
  EXPECT_EQ(r.severity, 6);
  EXPECT_EQ(r.appName, "app");
  EXPECT_EQ(r.msgId, "ID1");
  EXPECT_EQ(r.message, "first");
  EXPECT_TRUE(r.conforms);
  EXPECT_EQ(r.values, (std::vector<std::string>{"meta@1/text=a \"q\" ] \\ b"}));
  // The received record lives for the event only.
  EXPECT_EQ(rx.Q("ReceivedSDElementCount"), "0");
  EXPECT_EQ(rx.Q("ReceivedAppName"), "");
  // rx is never given a version here; the expected 1 is that of the packet it received.
  EXPECT_EQ(rx.Version, 1);
}

TEST(SyslogEngine, MessagesFromLogger) {
  if (!syslog_test::Executable("/usr/bin/logger")) GTEST_SKIP() << "logger (bsdutils) is not installed";
  Engine rx;
  ASSERT_EQ(rx.Open(), 0);
  const std::string to = "--server 127.0.0.1 --port " + std::to_string(rx.GetLocalPort()) + " --udp ";
  // The shell's single quotes hand logger the parameter already escaped, as text="a \"q\" \] b".
  // The priority local3.warning is facility 16 + 3 = 19 with severity 4, and mail.err below is 2
  // with 3.
  ASSERT_EQ(Logger(to + "--rfc5424 -p local3.warning -t tagged --msgid M7 --sd-id meta@32473 "
                        "--sd-param 'text=\"a \\\"q\\\" \\] b\"' hello five"),
            0);
  ASSERT_EQ(Logger(to + "--rfc3164 -p mail.err -t bsd hello three"), 0);
  // Both logger runs have ended before rx is first pumped, so the datagrams wait in its socket;
  // got[0] and got[1] rely on the order of the runs.
  ASSERT_TRUE(rx.WaitFor(2));
  const Got& a = rx.got[0];
  EXPECT_EQ(a.facility, 19);
  EXPECT_EQ(a.severity, 4);
  EXPECT_EQ(a.appName, "tagged");
  EXPECT_EQ(a.msgId, "M7");
  EXPECT_EQ(a.message, "hello five");
  EXPECT_TRUE(a.conforms) << a.timestamp;
  // logger adds its own timeQuality element before ours.
  ASSERT_FALSE(a.values.empty());
  EXPECT_EQ(a.values.back(), "meta@32473/text=a \"q\" ] b");
  const Got& b = rx.got[1];
  EXPECT_EQ(b.facility, 2);
  EXPECT_EQ(b.severity, 3);
  EXPECT_TRUE(b.conforms) << b.timestamp;
  // In the older layout the tag is not split off: it stays at the front of the message.
  EXPECT_EQ(b.message.substr(0, 4), "bsd:");
  EXPECT_NE(b.message.find("hello three"), std::string::npos);
}

TEST(SyslogEngine, ThroughRsyslog) {
  if (!Rsyslog::Available()) GTEST_SKIP() << "rsyslogd is not installed";
  Engine rx, tx;
  ASSERT_EQ(rx.Open(), 0);
  ASSERT_EQ(tx.Open(), 0);
  // rsyslogd needs a fixed number in its configuration, so the port is picked beforehand. rx is
  // opened earlier for the same reason, as its port is written there too.
  const int port = FreePort(SOCK_DGRAM);
  ASSERT_NE(port, 0);
  // rsyslog writes what it parsed, then forwards each message to rx in the
  // RFC 5424 layout.
  Rsyslog peer(
      "global(workDirectory=\"@DIR@\")\n"
      "module(load=\"imudp\")\nmodule(load=\"mmpstrucdata\")\n"
      "input(type=\"imudp\" address=\"127.0.0.1\" port=\"" + std::to_string(port) + "\" ruleset=\"r\")\n"
      "template(name=\"fields\" type=\"string\" string=\"%pri%|%hostname%|%app-name%|%msgid%|%msg%|%$!%\\n\")\n"
      "ruleset(name=\"r\") {\n"
      "  action(type=\"mmpstrucdata\")\n"
      "  action(type=\"omfile\" file=\"@DIR@/out.log\" template=\"fields\")\n"
      "  action(type=\"omfwd\" target=\"127.0.0.1\" port=\"" + std::to_string(rx.GetLocalPort()) +
      "\" protocol=\"udp\" template=\"RSYSLOG_SyslogProtocol23Format\")\n}\n");
  tx.SetRemoteHost("127.0.0.1");
  tx.SetRemotePort(port);
  // Probe until rsyslog listens (a datagram before that is lost).
  ASSERT_TRUE(PumpUntil(
      [&] {
        tx.SendPacket(1, 7, "probe");
        rx.Pump();
        usleep(50000);
      },
      [&] { return peer.File("out.log").find("probe") != std::string::npos || !peer.Running(); }))
      << "rsyslogd did not take messages: " << peer.File("stderr");
  // The loop above also ends when rsyslogd has exited, so its success alone does not show that a
  // probe got through.
  ASSERT_TRUE(peer.Running()) << peer.File("stderr");
  // Sending clears the outgoing record, so these settings have to follow the last probe.
  tx.C("Version=1");
  tx.C("AppName=velq");
  tx.C("MsgID=M1");
  tx.C("SDElementCount=1");
  tx.C("SDElementId=meta");
  tx.C("SDParamCount=1");
  tx.C("SDParamName[0]=text");
  tx.C("SDParamValue[0]=a \"q\" [x] \\ b");
  ASSERT_EQ(tx.SendPacket(20, 5, "structured"), 0);
  tx.C("Version=0");
  // The name was cleared by the send before, so "su" travels only as the tag in the text, and
  // rsyslog's parse has to make it the application name. The priority is 4 * 8 + 2 = 34, as
  // expected in the log below.
  ASSERT_EQ(tx.SendPacket(4, 2, "su: failed"), 0);
  ASSERT_TRUE(PumpUntil([&] { rx.Pump(); }, [&] {
    // Searched by name and not by index, because an unknown number of forwarded probes may stand
    // before it.
    for (const Got& r : rx.got) {
      if (r.appName == "su") return true;
    }
    return false;
  })) << peer.File("out.log");
  const std::string log = peer.File("out.log");
  // rsyslog's reading of the escaped value (shown as JSON).
  EXPECT_NE(log.find("165|" + std::string(tx.HostnameText.Data()) + "|velq|M1|structured|"), std::string::npos) << log;
  // JSON escapes the quotes and the backslash itself, but not the bracket. A plain ] therefore
  // shows that rsyslog removed the backslash sent before it.
  EXPECT_NE(log.find("\"meta\": { \"text\": \"a \\\"q\\\" [x] \\\\ b\" }"), std::string::npos) << log;
  EXPECT_NE(log.find("34|" + std::string(tx.HostnameText.Data()) + "|su|-|"), std::string::npos) << log;
  // rsyslog's own RFC 5424 rendering read back: the value survives both ways.
  bool sawStructured = false;
  for (const Got& r : rx.got) {
    // rsyslog's template ends each message in LF, which is delivered as sent.
    if (r.message != "structured\n") continue;
    sawStructured = true;
    EXPECT_TRUE(r.conforms) << r.timestamp;
    EXPECT_EQ(r.facility, 20);
    EXPECT_EQ(r.appName, "velq");
    EXPECT_EQ(r.values, (std::vector<std::string>{"meta/text=a \"q\" [x] \\ b"}));
  }
  // Without this flag the loop would pass when no message matched. The lambda lists everything
  // received and runs only on failure.
  EXPECT_TRUE(sawStructured) << [&] {
    std::string all;
    for (const Got& r : rx.got) all += "[" + r.appName + "|" + r.structData + "|" + r.message + "]";
    return all;
  }();
}

// The default destination, the limited broadcast address on port 514: only
// inside a network namespace made for the test, with a veth pair whose
// route takes the broadcast, and an engine on its default port 514.
TEST(SyslogEngine, DefaultBroadcastInNamespace) {
  // The test runs twice: without the variable it builds the namespace and starts itself inside it,
  // and that second run, with the variable set, goes on to the engines below.
  if (std::getenv("VELQUOR_SYSLOG_NETNS") == nullptr) {
    VELQUOR_REQUIRE_NETNS();
    const std::string ns = "vq-syslog-" + std::to_string(getpid());
    const std::string setup = "ip netns add " + ns + " && ip netns exec " + ns +
                              " sh -c 'ip link set lo up && ip link add v0 type veth peer name v1 && "
                              "ip addr add 10.9.0.1/24 dev v0 && ip link set v0 up && ip link set v1 up && "
                              "ip route add default dev v0'";
    // A failed step may leave the namespace behind, so it is deleted before skipping; the error
    // output is dropped because it may not exist at all.
    if (std::system(setup.c_str()) != 0) {
      std::system(("ip netns del " + ns + " 2>/dev/null").c_str());
      GTEST_SKIP() << "no veth pair in the namespace";
    }
    const int status = netns_test::RunSelfInNamespace(ns, "VELQUOR_SYSLOG_NETNS=1", "SyslogEngine.DefaultBroadcast*", 60);
    // Deleted before the status is checked, so that a failed inner run leaves no namespace behind
    // either.
    std::system(("ip netns del " + ns).c_str());
    EXPECT_EQ(0, status) << "the run inside the namespace";
    return;
  }
  Engine rx, tx;
  ASSERT_EQ(rx.SetActive(true), 0) << rx.lastErrorText.Data();
  EXPECT_EQ(rx.GetLocalPort(), 514);
  // rx holds port 514, so tx takes a free one. Its remote host and port stay untouched, since
  // these defaults are what is tested.
  tx.SetLocalPort(0);
  ASSERT_EQ(tx.SetActive(true), 0);
  ASSERT_EQ(tx.SendPacket(16, 6, "to everyone"), 0) << tx.lastErrorText.Data();
  ASSERT_TRUE(rx.WaitFor(1));
  EXPECT_EQ(rx.got[0].facility, 16);
  EXPECT_EQ(rx.got[0].severity, 6);
  EXPECT_EQ(rx.got[0].message, "to everyone");
}

}  // namespace
}  // namespace velquor
