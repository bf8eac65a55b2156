// The ICMP component through its exported functions: settings and their
// refusals, the socket options an open socket really gets, and echo
// exchanges with the kernel's own ICMP on loopback (inside the router
// chain's host namespace, whose loopback no other test shares).
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <string>

#include "net/icmp/icmp_test_host.h"
#include "net/icmp/router_chain.h"
#include "velquor.h"

namespace velquor {
namespace {

using icmp_test::AsInt;
using icmp_test::AsPtr;
using icmp_test::Recorder;

class IcmpComponent : public ::testing::Test {
 protected:
  void SetUp() override {
    recorder.signature = icmp_test::IcmpSignature;
    h = Velquor_ICMP_Create(&Recorder::Sink, &recorder, 0);
    ASSERT_NE(h, nullptr);
  }
  void TearDown() override { Velquor_ICMP_Destroy(h); }

  int Config(const std::string& text, std::string* answer = nullptr) {
    return icmp_test::ConfigThrough(Velquor_ICMP_Do, h, VELQUOR_ICMP_METHOD_CONFIG, text, answer);
  }
  std::string Query(const std::string& name) {
    std::string answer;
    EXPECT_EQ(Config(name, &answer), 0) << name;
    return answer;
  }
  int GetInt(int property) { return AsInt(Velquor_ICMP_Get(h, property, 0, nullptr, nullptr)); }
  std::string GetText(int property) { return static_cast<const char*>(Velquor_ICMP_Get(h, property, 0, nullptr, nullptr)); }
  int SetInt(int property, intptr_t v) { return Velquor_ICMP_Set(h, property, 0, AsPtr(v), 0); }
  int SetText(int property, const char* v) { return Velquor_ICMP_Set(h, property, 0, v, 0); }
  int Do(int method) { return Velquor_ICMP_Do(h, method, 0, nullptr, nullptr, nullptr); }
  int SendText(const char* text) {
    void* argv[1] = {const_cast<char*>(text)};
    int lens[1] = {0};
    return Velquor_ICMP_Do(h, VELQUOR_ICMP_METHOD_SENDTEXT, 1, argv, lens, nullptr);
  }
  int SocketOption(int level, int name) {
    std::string fd = Query("SocketHandle");
    int value = -1;
    socklen_t length = sizeof(value);
    EXPECT_EQ(getsockopt(std::stoi(fd), level, name, &value, &length), 0);
    return value;
  }
  // DataIn events of type from source, after DoEvents steps for at most ms.
  std::vector<icmp_test::Event> WaitForDataIn(int type, const std::string& source, int ms = 3000) {
    std::vector<icmp_test::Event> found;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (found.empty() && std::chrono::steady_clock::now() < end) {
      Do(VELQUOR_ICMP_METHOD_DOEVENTS);
      for (const auto& e : recorder.events) {
        if (e.id == VELQUOR_ICMP_EVENT_DATAIN && e.numbers[0] == type && e.texts[1] == source) found.push_back(e);
      }
    }
    return found;
  }

  Recorder recorder;
  void* h = nullptr;
};

TEST_F(IcmpComponent, DefaultsAndTheSettingsTable) {
  EXPECT_EQ(GetInt(VELQUOR_ICMP_PROP_ACCEPTDATA), 1);
  EXPECT_EQ(GetInt(VELQUOR_ICMP_PROP_ACTIVE), 0);
  EXPECT_EQ(GetInt(VELQUOR_ICMP_PROP_TIMEOUT), 0);
  EXPECT_EQ(GetInt(VELQUOR_ICMP_PROP_TIMETOLIVE), 0);
  EXPECT_EQ(GetText(VELQUOR_ICMP_PROP_REMOTEHOST), "");
  EXPECT_EQ(Query("SocketHandle"), "-1");
  EXPECT_EQ(Query("MaxPacketSize"), "2048");
  EXPECT_EQ(Query("InBufferSize"), "2048");
  EXPECT_EQ(Query("OutBufferSize"), "2048");
  EXPECT_EQ(Query("UseConnection"), "False");
  EXPECT_EQ(Query("DontFragment"), "False");
  EXPECT_EQ(Query("QOSFlags"), "0");
  EXPECT_EQ(Query("ReceiveAllMode"), "-1");

  // MaxPacketSize is capped at 65536; both names are one setting.
  EXPECT_EQ(Config("MaxPacketSize=100000"), 0);
  EXPECT_EQ(Query("MaxMessageSize"), "65536");
  EXPECT_EQ(Config("maxmessagesize=512"), 0);
  EXPECT_EQ(Query("MaxPacketSize"), "512");
  EXPECT_EQ(Config("Timeout=3000000"), 0);
  EXPECT_EQ(GetInt(VELQUOR_ICMP_PROP_TIMEOUT), 2147483);
  EXPECT_EQ(Config("QOSFlags=0"), 0);
  EXPECT_EQ(Query("QOSFlags"), "0");
  EXPECT_EQ(Config("QOSFlags=16"), 0);
  EXPECT_EQ(Query("QOSFlags"), "16");
  EXPECT_EQ(Config("ReceiveAll=yes"), 0);
  EXPECT_EQ(Query("ReceiveAllMode"), "1");
  EXPECT_EQ(Config("NoSuchIcmpSetting=1"), -1);

  // Type and code keep their low 8 bits.
  EXPECT_EQ(SetInt(VELQUOR_ICMP_PROP_MESSAGETYPE, 264), 0);
  EXPECT_EQ(GetInt(VELQUOR_ICMP_PROP_MESSAGETYPE), 8);
  EXPECT_EQ(SetInt(VELQUOR_ICMP_PROP_MESSAGESUBTYPE, 0x1FF), 0);
  EXPECT_EQ(GetInt(VELQUOR_ICMP_PROP_MESSAGESUBTYPE), 255);
  // RemoteHost reads back numeric; the broadcast address is taken as it is.
  EXPECT_EQ(SetText(VELQUOR_ICMP_PROP_REMOTEHOST, "localhost"), 0);
  EXPECT_EQ(GetText(VELQUOR_ICMP_PROP_REMOTEHOST), "127.0.0.1");
  EXPECT_EQ(SetText(VELQUOR_ICMP_PROP_REMOTEHOST, "255.255.255.255"), 0);
  EXPECT_EQ(GetText(VELQUOR_ICMP_PROP_REMOTEHOST), "255.255.255.255");

  // ProcessData while inactive only sets AcceptData.
  EXPECT_EQ(Do(VELQUOR_ICMP_METHOD_PAUSEDATA), 0);
  EXPECT_EQ(GetInt(VELQUOR_ICMP_PROP_ACCEPTDATA), 0);
  EXPECT_EQ(Do(VELQUOR_ICMP_METHOD_PROCESSDATA), 0);
  EXPECT_EQ(GetInt(VELQUOR_ICMP_PROP_ACCEPTDATA), 1);
  EXPECT_EQ(GetInt(VELQUOR_ICMP_PROP_ACTIVE), 0);

  // Without a socket: sending is refused.
  EXPECT_EQ(SendText("x"), VELQUOR_ICMP_ERR_NOT_ACTIVE);
  EXPECT_STREQ(Velquor_ICMP_GetLastError(h), "ICMPPort must be Active for this operation.");
  EXPECT_EQ(SetText(VELQUOR_ICMP_PROP_REMOTEHOST, ""), 0);
  EXPECT_EQ(SendText("x"), VELQUOR_ICMP_ERR_INVALID_REMOTE_HOST);
  // The support-library modes have no provider here.
  EXPECT_EQ(Config("UseICMPDLL=true"), 0);
  EXPECT_EQ(Do(VELQUOR_ICMP_METHOD_ACTIVATE), VELQUOR_ICMP_ERR_NO_HANDLE);
  EXPECT_STREQ(Velquor_ICMP_GetLastError(h), "Can't create ICMP handle.");
  EXPECT_EQ(Config("UseIPv6=true"), 0);
  EXPECT_EQ(Do(VELQUOR_ICMP_METHOD_ACTIVATE), VELQUOR_ICMP_ERR_IPV6_WITH_ICMP_DLL);
  EXPECT_EQ(Do(VELQUOR_ICMP_METHOD_RESET), 0);
  EXPECT_EQ(Query("UseICMPDLL"), "False");
  EXPECT_EQ(Query("MaxPacketSize"), "2048");
}

TEST_F(IcmpComponent, WhileActiveSettingsAreRefusedAndOptionsReachTheSocket) {
  if (!icmp_test::CanOpenRawIcmp()) GTEST_SKIP() << "needs root for a raw ICMP socket";
  EXPECT_EQ(Config("DontFragment=true"), 0);
  EXPECT_EQ(SetInt(VELQUOR_ICMP_PROP_TIMETOLIVE, 7), 0);
  EXPECT_EQ(Config("MulticastTTL=3"), 0);
  EXPECT_EQ(SetText(VELQUOR_ICMP_PROP_LOCALHOST, "127.0.0.1"), 0);
  ASSERT_EQ(Do(VELQUOR_ICMP_METHOD_ACTIVATE), 0) << Velquor_ICMP_GetLastError(h);
  EXPECT_EQ(GetInt(VELQUOR_ICMP_PROP_ACTIVE), 1);
  EXPECT_NE(Query("SocketHandle"), "-1");
  // The options by their names on this platform: the don't-fragment flag
  // is path-MTU discovery "do", not the multicast TTL's option number.
  EXPECT_EQ(SocketOption(IPPROTO_IP, IP_MTU_DISCOVER), IP_PMTUDISC_DO);
  EXPECT_EQ(SocketOption(IPPROTO_IP, IP_TTL), 7);
  EXPECT_EQ(SocketOption(IPPROTO_IP, IP_MULTICAST_TTL), 3);
  EXPECT_EQ(SocketOption(SOL_SOCKET, SO_BROADCAST), 1);
  EXPECT_EQ(SetInt(VELQUOR_ICMP_PROP_TIMETOLIVE, 9), 0);
  EXPECT_EQ(GetInt(VELQUOR_ICMP_PROP_TIMETOLIVE), 9);
  EXPECT_EQ(Config("QOSFlags=16"), 0);
  EXPECT_EQ(SocketOption(IPPROTO_IP, IP_TOS), 16);
  EXPECT_EQ(SetInt(VELQUOR_ICMP_PROP_DONTROUTE, 1), 0);
  EXPECT_EQ(SocketOption(SOL_SOCKET, SO_DONTROUTE), 1);

  struct Refusal {
    std::function<int()> change;
    int code;
    const char* text;
  };
  const Refusal kRefusals[] = {
      {[&] { return Do(VELQUOR_ICMP_METHOD_ACTIVATE); }, VELQUOR_ICMP_ERR_ALREADY_ACTIVE, "ICMPPort is already Active."},
      {[&] { return SetText(VELQUOR_ICMP_PROP_LOCALHOST, "127.0.0.2"); }, VELQUOR_ICMP_ERR_LOCAL_HOST_WHILE_ACTIVE,
       "Cannot change LocalHost when ICMPPort is Active."},
      {[&] { return Config("MaxPacketSize=4096"); }, VELQUOR_ICMP_ERR_PACKET_SIZE_WHILE_ACTIVE,
       "Cannot change MaxPacketSize while ICMPPort is Active."},
      {[&] { return Config("UseConnection=true"); }, VELQUOR_ICMP_ERR_USE_CONNECTION_WHILE_ACTIVE,
       "Cannot change UseConnection option while ICMPPort is Active."},
  };
  for (const Refusal& r : kRefusals) {
    EXPECT_EQ(r.change(), r.code) << r.text;
    EXPECT_STREQ(Velquor_ICMP_GetLastError(h), r.text);
  }
  EXPECT_EQ(GetText(VELQUOR_ICMP_PROP_LOCALHOST), "127.0.0.1");
  EXPECT_EQ(Query("MaxPacketSize"), "2048");
  EXPECT_EQ(Do(VELQUOR_ICMP_METHOD_DEACTIVATE), 0);
  EXPECT_EQ(Query("SocketHandle"), "-1");

  // With UseConnection the destination is fixed while active.
  EXPECT_EQ(Config("UseConnection=true"), 0);
  EXPECT_EQ(SetText(VELQUOR_ICMP_PROP_REMOTEHOST, "127.0.0.1"), 0);
  ASSERT_EQ(Do(VELQUOR_ICMP_METHOD_ACTIVATE), 0);
  EXPECT_EQ(SetText(VELQUOR_ICMP_PROP_REMOTEHOST, "127.0.0.2"), VELQUOR_ICMP_ERR_REMOTE_HOST_WITH_CONNECTION);
  EXPECT_STREQ(Velquor_ICMP_GetLastError(h), "Cannot change RemoteHost when UseConnection is set and ICMPPort is Active.");
  EXPECT_EQ(GetText(VELQUOR_ICMP_PROP_REMOTEHOST), "127.0.0.1");
}

TEST_F(IcmpComponent, InChainEchoOverLoopback) {
  VELQUOR_IN_CHAIN_ONLY();
  struct Case {
    const char* useIPv6;
    const char* host;
    int request;
    int reply;
  };
  const Case kCases[] = {{"false", "127.0.0.1", 8, 0}, {"true", "::1", 128, 129}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.host);
    recorder.events.clear();
    EXPECT_EQ(Do(VELQUOR_ICMP_METHOD_RESET), 0);
    ASSERT_EQ(Config(std::string("UseIPv6=") + c.useIPv6), 0);
    ASSERT_EQ(SetText(VELQUOR_ICMP_PROP_REMOTEHOST, c.host), 0);
    ASSERT_EQ(SetInt(VELQUOR_ICMP_PROP_MESSAGETYPE, c.request), 0);
    ASSERT_EQ(Do(VELQUOR_ICMP_METHOD_ACTIVATE), 0) << Velquor_ICMP_GetLastError(h);
    // Timeout 0: back at once. Identifier "ab", sequence "cd", then an odd
    // number of data bytes, so the kernel checks our odd-length checksum.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(SendText("abcdefghi"), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    auto replies = WaitForDataIn(c.reply, c.host);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].numbers[1], 0);                // code
    EXPECT_EQ(replies[0].texts[0], "abcdefghi");        // the data after the header
    EXPECT_EQ(replies[0].numbers[2], 1);                // checksum valid
    // Our own request passes the raw socket too.
    EXPECT_FALSE(WaitForDataIn(c.request, c.host).empty());
    // An empty text sends the 4-byte header alone (the kernel keeps such a
    // short message from raw sockets, so only the send is seen).
    EXPECT_EQ(SendText(""), 0);
    // With a Timeout, the first message to arrive ends the send.
    ASSERT_EQ(SetInt(VELQUOR_ICMP_PROP_TIMEOUT, 5), 0);
    recorder.events.clear();
    ASSERT_EQ(SendText("abcdefgh"), 0);
    EXPECT_FALSE(recorder.events.empty());
    EXPECT_EQ(Do(VELQUOR_ICMP_METHOD_DEACTIVATE), 0);
  }
}

TEST_F(IcmpComponent, InChainSendWaitsForAnyMessageOrTimesOut) {
  VELQUOR_IN_CHAIN_ONLY();
  ASSERT_EQ(SetText(VELQUOR_ICMP_PROP_REMOTEHOST, icmp_test::kDestination), 0);
  ASSERT_EQ(SetInt(VELQUOR_ICMP_PROP_MESSAGETYPE, 8), 0);
  ASSERT_EQ(SetInt(VELQUOR_ICMP_PROP_TIMEOUT, 1), 0);
  ASSERT_EQ(Do(VELQUOR_ICMP_METHOD_ACTIVATE), 0) << Velquor_ICMP_GetLastError(h);
  // TTL 1: the first router's time exceeded ends the wait early.
  ASSERT_EQ(SetInt(VELQUOR_ICMP_PROP_TIMETOLIVE, 1), 0);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SendText("abcdefgh"), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  std::vector<icmp_test::Event> data;
  for (const auto& e : recorder.events) {
    if (e.id == VELQUOR_ICMP_EVENT_DATAIN) data.push_back(e);
  }
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(data[0].numbers[0], 11);
  EXPECT_EQ(data[0].texts[1], icmp_test::kRouter1);
  // TTL 2 with the second router silent: nothing comes, 301 "Timeout.".
  ASSERT_TRUE(icmp_test::SilenceSecondRouter(true));
  ASSERT_EQ(SetInt(VELQUOR_ICMP_PROP_TIMETOLIVE, 2), 0);
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(SendText("abcdefgh"), VELQUOR_ERR_INTERRUPTED);
  EXPECT_STREQ(Velquor_ICMP_GetLastError(h), "Timeout.");
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(950));
  EXPECT_LT(waited, std::chrono::milliseconds(2500));
  EXPECT_TRUE(icmp_test::SilenceSecondRouter(false));
}

}  // namespace
}  // namespace velquor
