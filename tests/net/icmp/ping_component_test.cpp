// The Ping component through its exported functions: defaults and settings,
// then pings inside the router chain of tests/data/net/router_chain.sh
// (PingChain.InNetworkNamespaces builds a chain of its own and runs the
// *InPingChain* tests in its host namespace, whose loopback no other test
// shares): the kernel's answers on loopback, a fake router on a raw socket
// for answers the kernel never gives, the chain's unreachable route compared
// with iputils ping, and broadcast pings and wake-on-LAN checked with tshark.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/icmp/icmp_message.h"
#include "net/icmp/icmp_test_host.h"
#include "net/icmp/router_chain.h"
#include "velquor.h"

namespace velquor {
namespace {

using icmp_test::AsInt;
using icmp_test::AsPtr;
using icmp_test::Recorder;

#define VELQUOR_IN_PING_CHAIN_ONLY() VELQUOR_IN_CHAIN_ONLY()

std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[512];
  while (fgets(buffer, sizeof(buffer), pipe) != nullptr) out += buffer;
  pclose(pipe);
  return out;
}

class Ping : public ::testing::Test {
 protected:
  void SetUp() override {
    recorder.signature = icmp_test::PingSignature;
    h = Velquor_Ping_Create(&Recorder::Sink, &recorder, 0);
    ASSERT_NE(h, nullptr);
  }
  void TearDown() override { Velquor_Ping_Destroy(h); }

  int Config(const std::string& text, std::string* answer = nullptr) {
    return icmp_test::ConfigThrough(Velquor_Ping_Do, h, VELQUOR_PING_METHOD_CONFIG, text, answer);
  }
  std::string Query(const std::string& name) {
    std::string answer;
    EXPECT_EQ(Config(name, &answer), 0) << name;
    return answer;
  }
  int GetInt(int property) { return AsInt(Velquor_Ping_Get(h, property, 0, nullptr, nullptr)); }
  std::string GetText(int property) { return static_cast<const char*>(Velquor_Ping_Get(h, property, 0, nullptr, nullptr)); }
  int SetInt(int property, intptr_t v) { return Velquor_Ping_Set(h, property, 0, AsPtr(v), 0); }
  int SetText(int property, const char* v) { return Velquor_Ping_Set(h, property, 0, v, 0); }
  int Do(int method) { return Velquor_Ping_Do(h, method, 0, nullptr, nullptr, nullptr); }
  int PingHost(const char* host) {
    void* argv[1] = {const_cast<char*>(host)};
    int lens[1] = {0};
    return Velquor_Ping_Do(h, VELQUOR_PING_METHOD_PINGHOST, 1, argv, lens, nullptr);
  }
  int WakeOnLAN(const char* host, const char* mac) {
    void* argv[2] = {const_cast<char*>(host), const_cast<char*>(mac)};
    int lens[2] = {0, 0};
    return Velquor_Ping_Do(h, VELQUOR_PING_METHOD_WAKEONLAN, 2, argv, lens, nullptr);
  }
  std::string LastError() { return Velquor_Ping_GetLastError(h); }
  std::vector<icmp_test::Event> Responses() {
    std::vector<icmp_test::Event> out;
    for (const auto& e : recorder.events) {
      if (e.id == VELQUOR_PING_EVENT_RESPONSE) out.push_back(e);
    }
    return out;
  }
  // DoEvents until a Response from source arrived or ms passed.
  bool WaitForResponseFrom(const std::string& source, int ms = 3000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      Do(VELQUOR_PING_METHOD_DOEVENTS);
      for (const auto& e : Responses()) {
        if (e.texts[0] == source) return true;
      }
    }
    return false;
  }

  Recorder recorder;
  void* h = nullptr;
};

TEST_F(Ping, DefaultsAndSettings) {
  EXPECT_EQ(GetInt(VELQUOR_PING_PROP_ACTIVE), 0);
  EXPECT_EQ(GetInt(VELQUOR_PING_PROP_IDLE), 1);
  EXPECT_EQ(GetInt(VELQUOR_PING_PROP_PACKETSIZE), 64);
  EXPECT_EQ(GetInt(VELQUOR_PING_PROP_TIMEOUT), 60);
  EXPECT_EQ(GetInt(VELQUOR_PING_PROP_TYPEOFSERVICE), 8);
  EXPECT_EQ(GetInt(VELQUOR_PING_PROP_TIMETOLIVE), 0);
  EXPECT_EQ(GetInt(VELQUOR_PING_PROP_RESPONSETIME), 0);
  EXPECT_EQ(GetText(VELQUOR_PING_PROP_RESPONSESTATUS), "");
  EXPECT_EQ(GetText(VELQUOR_PING_PROP_RESPONSESOURCE), "");
  EXPECT_EQ(GetText(VELQUOR_PING_PROP_REMOTEHOST), "");
  EXPECT_EQ(Query("UseConnection"), "True");
  EXPECT_EQ(Query("MaxPacketSize"), "2048");

  // PacketSize is held to 8..65515; MaxPacketSize follows it up.
  struct Case {
    intptr_t set;
    int stored;
    const char* maxPacketSize;
  };
  const Case cases[] = {{0, 8, "2048"}, {8, 8, "2048"}, {9, 9, "2048"}, {-5, 8, "2048"},
                        {2040, 2040, "2056"}, {70000, 65515, "65531"}, {100, 100, "65531"}};
  for (const Case& c : cases) {
    EXPECT_EQ(SetInt(VELQUOR_PING_PROP_PACKETSIZE, c.set), 0) << c.set;
    EXPECT_EQ(GetInt(VELQUOR_PING_PROP_PACKETSIZE), c.stored) << c.set;
    EXPECT_EQ(Query("MaxPacketSize"), c.maxPacketSize) << c.set;
  }
  // The type byte of the requests keeps its low 8 bits.
  EXPECT_EQ(SetInt(VELQUOR_PING_PROP_TYPEOFSERVICE, 256 + 13), 0);
  EXPECT_EQ(GetInt(VELQUOR_PING_PROP_TYPEOFSERVICE), 13);
  // Timeout 0 turns UseConnection off; a later Timeout leaves it off.
  EXPECT_EQ(SetInt(VELQUOR_PING_PROP_TIMEOUT, 0), 0);
  EXPECT_EQ(Query("UseConnection"), "False");
  EXPECT_EQ(GetInt(VELQUOR_PING_PROP_IDLE), 1);
  EXPECT_EQ(SetInt(VELQUOR_PING_PROP_TIMEOUT, 3000000), 0);
  EXPECT_EQ(GetInt(VELQUOR_PING_PROP_TIMEOUT), 2147483);
  EXPECT_EQ(Query("UseConnection"), "False");
  // Read-only properties and unknown numbers.
  for (int p : {VELQUOR_PING_PROP_ACTIVE, VELQUOR_PING_PROP_IDLE, VELQUOR_PING_PROP_REQUESTID,
                VELQUOR_PING_PROP_RESPONSESOURCE, VELQUOR_PING_PROP_RESPONSESTATUS, VELQUOR_PING_PROP_RESPONSETIME, 99}) {
    EXPECT_EQ(SetInt(p, 1), -1) << p;
  }
  // An empty host sends nothing; a MAC text of ten digits is refused.
  EXPECT_EQ(PingHost(""), 0);
  EXPECT_EQ(GetInt(VELQUOR_PING_PROP_ACTIVE), 0);
  if (icmp_test::CanOpenRawIcmp()) {
    EXPECT_EQ(WakeOnLAN("127.0.0.1", "00:11:22:33:44"), VELQUOR_PING_ERR_BAD_MAC);
    EXPECT_EQ(LastError(), "Bad MAC address.");
    EXPECT_EQ(GetInt(VELQUOR_PING_PROP_ACTIVE), 0);
  }
  EXPECT_EQ(Do(VELQUOR_PING_METHOD_RESET), 0);
  EXPECT_EQ(GetInt(VELQUOR_PING_PROP_TIMEOUT), 60);
  EXPECT_EQ(GetInt(VELQUOR_PING_PROP_TYPEOFSERVICE), 8);
  EXPECT_EQ(Query("UseConnection"), "True");
}

// ---- Inside the chain's host namespace --------------------------------------

TEST_F(Ping, InPingChainLoopbackOfBothFamilies) {
  VELQUOR_IN_PING_CHAIN_ONLY();
  struct Case {
    const char* host;
    bool ipv6;
  };
  for (const Case& c : {Case{"127.0.0.1", false}, Case{"::1", true}}) {
    recorder.events.clear();
    ASSERT_EQ(Config(c.ipv6 ? "UseIPv6=true" : "UseIPv6=false"), 0);
    ASSERT_EQ(SetInt(VELQUOR_PING_PROP_TIMEOUT, 5), 0);
    // Blocking: the answer ends the call and the socket is closed again.
    ASSERT_EQ(PingHost(c.host), 0) << c.host << ": " << LastError();
    EXPECT_EQ(GetInt(VELQUOR_PING_PROP_ACTIVE), 0);
    EXPECT_EQ(GetText(VELQUOR_PING_PROP_RESPONSESTATUS), "OK");
    EXPECT_EQ(GetText(VELQUOR_PING_PROP_RESPONSESOURCE), c.host);
    EXPECT_GE(GetInt(VELQUOR_PING_PROP_RESPONSETIME), 0);
    EXPECT_LT(GetInt(VELQUOR_PING_PROP_RESPONSETIME), 1000);
    ASSERT_EQ(Responses().size(), 1u) << c.host;
    EXPECT_EQ(Responses()[0].numbers[0], GetInt(VELQUOR_PING_PROP_REQUESTID));
    EXPECT_EQ(Responses()[0].texts[1], "OK");
    // In IPv6 mode the requests are type 128.
    EXPECT_EQ(GetInt(VELQUOR_PING_PROP_TYPEOFSERVICE), c.ipv6 ? 128 : 8);

    // Non-blocking: the call returns at once, the answer comes by DoEvents.
    recorder.events.clear();
    ASSERT_EQ(SetInt(VELQUOR_PING_PROP_TIMEOUT, 0), 0);
    ASSERT_EQ(PingHost(c.host), 0) << LastError();
    EXPECT_EQ(GetInt(VELQUOR_PING_PROP_ACTIVE), 1);
    EXPECT_EQ(GetInt(VELQUOR_PING_PROP_IDLE), 1);
    EXPECT_TRUE(WaitForResponseFrom(c.host)) << c.host;
    EXPECT_EQ(GetInt(VELQUOR_PING_PROP_ACTIVE), 1);
    EXPECT_EQ(SetText(VELQUOR_PING_PROP_LOCALHOST, c.host), 107);
    EXPECT_EQ(LastError(), "Cannot change LocalHost when ICMPPort is Active.");
    EXPECT_EQ(Do(VELQUOR_PING_METHOD_DEACTIVATE), 0);
    ASSERT_EQ(Do(VELQUOR_PING_METHOD_RESET), 0);
  }

  // An interrupt ends the next wait step: the blocking ping gives up.
  ASSERT_EQ(Config("UseIPv6=false"), 0);
  ASSERT_EQ(SetInt(VELQUOR_PING_PROP_TIMEOUT, 5), 0);
  recorder.events.clear();
  EXPECT_EQ(Do(VELQUOR_PING_METHOD_INTERRUPT), 0);
  EXPECT_EQ(PingHost("127.0.0.1"), 301);
  EXPECT_EQ(LastError(), "Interrupted.");
  EXPECT_EQ(GetInt(VELQUOR_PING_PROP_RESPONSETIME), 0);
  EXPECT_EQ(GetInt(VELQUOR_PING_PROP_ACTIVE), 0);
  EXPECT_TRUE(Responses().empty());

  // A Response handler that fails: the frame's text, an Error event, and
  // the ping's own result.
  recorder.events.clear();
  recorder.onEvent = [](const icmp_test::Event& e) { return e.id == VELQUOR_PING_EVENT_RESPONSE ? 1 : 0; };
  ASSERT_EQ(SetInt(VELQUOR_PING_PROP_TIMEOUT, 5), 0);
  EXPECT_EQ(PingHost("127.0.0.1"), 0);
  EXPECT_STREQ(Velquor_Ping_GetEventError(h), "An unhandled error occurred in the Response event handler");
  bool errorRaised = false;
  for (const auto& e : recorder.events) errorRaised = errorRaised || e.id == VELQUOR_PING_EVENT_ERROR;
  EXPECT_TRUE(errorRaised);
  recorder.onEvent = nullptr;
}

// A fake router on a raw socket: it reads the echo requests that reach
// loopback and answers each with what make() builds from the request's
// IP datagram (empty: no answer). The kernel's own echo answers are off
// meanwhile.
class FakeRouter {
 public:
  using Maker = std::function<std::vector<uint8_t>(const uint8_t* datagram, int length)>;
  explicit FakeRouter(Maker make) : make_(std::move(make)) {
    Shell("sysctl -qw net.ipv4.icmp_echo_ignore_all=1");
    fd_ = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    thread_ = std::thread([this] { Loop(); });
  }
  ~FakeRouter() {
    stop_ = true;
    thread_.join();
    if (fd_ >= 0) close(fd_);
    Shell("sysctl -qw net.ipv4.icmp_echo_ignore_all=0");
  }
  int answered() const { return answered_; }

 private:
  void Loop() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!stop_ && fd_ >= 0 && std::chrono::steady_clock::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      uint8_t datagram[2048];
      sockaddr_in from{};
      socklen_t fromLength = sizeof(from);
      const long n = recvfrom(fd_, datagram, sizeof(datagram), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
      if (n < 28 || datagram[20] != 8) continue;  // echo requests only
      std::vector<uint8_t> answer = make_(datagram, static_cast<int>(n));
      if (answer.size() < 4) continue;
      answer[2] = answer[3] = 0;
      const uint16_t sum = IcmpChecksum(answer.data(), static_cast<int>(answer.size()), nullptr, 0);
      answer[2] = static_cast<uint8_t>(sum >> 8);
      answer[3] = static_cast<uint8_t>(sum);
      sendto(fd_, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLength);
      ++answered_;
    }
  }

  Maker make_;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<int> answered_{0};
  std::thread thread_;
};

// An echo reply whose id is not the request's.
std::vector<uint8_t> WrongIdReply(const uint8_t* datagram, int length) {
  std::vector<uint8_t> reply(datagram + 20, datagram + length);
  reply[0] = 0;
  reply[4] ^= 0x5A;
  return reply;
}

// Destination unreachable with code 14, returning the request as a router does.
std::vector<uint8_t> Unreachable14(const uint8_t* datagram, int) {
  std::vector<uint8_t> message(8 + 28, 0);
  message[0] = 3;
  message[1] = 14;
  std::memcpy(message.data() + 8, datagram, 28);
  return message;
}

TEST_F(Ping, InPingChainAnswersTheKernelNeverGives) {
  VELQUOR_IN_PING_CHAIN_ONLY();
  ASSERT_EQ(Config("TimeoutInMilliseconds=true"), 0);
  {
    FakeRouter router(WrongIdReply);
    // Blocking: the wrong id is ignored and the deadline passes.
    ASSERT_EQ(SetInt(VELQUOR_PING_PROP_TIMEOUT, 1200), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(PingHost("127.0.0.1"), 301);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(LastError(), "Timeout.");
    EXPECT_GE(took, std::chrono::milliseconds(1100));
    EXPECT_GE(router.answered(), 1);
    EXPECT_TRUE(Responses().empty());
    EXPECT_EQ(GetInt(VELQUOR_PING_PROP_RESPONSETIME), 0);
    EXPECT_EQ(GetInt(VELQUOR_PING_PROP_ACTIVE), 0);
    // Non-blocking pings check no id: the same answer is reported.
    ASSERT_EQ(SetInt(VELQUOR_PING_PROP_TIMEOUT, 0), 0);
    ASSERT_EQ(PingHost("127.0.0.1"), 0);
    EXPECT_TRUE(WaitForResponseFrom("127.0.0.1"));
    ASSERT_FALSE(Responses().empty());
    EXPECT_NE(Responses()[0].numbers[0], GetInt(VELQUOR_PING_PROP_REQUESTID));
    EXPECT_EQ(Do(VELQUOR_PING_METHOD_DEACTIVATE), 0);
  }
  {
    FakeRouter router(Unreachable14);
    recorder.events.clear();
    ASSERT_EQ(SetInt(VELQUOR_PING_PROP_TIMEOUT, 3000), 0);
    EXPECT_EQ(PingHost("127.0.0.1"), VELQUOR_PING_ERR_UNREACHABLE);
    EXPECT_EQ(LastError(), "Destination unreachable: 14.");
    EXPECT_EQ(GetText(VELQUOR_PING_PROP_RESPONSESTATUS), "Destination unreachable: 14.");
    EXPECT_EQ(GetText(VELQUOR_PING_PROP_RESPONSESOURCE), "127.0.0.1");
    ASSERT_EQ(Responses().size(), 1u);
    EXPECT_EQ(Responses()[0].numbers[0], GetInt(VELQUOR_PING_PROP_REQUESTID));
    EXPECT_EQ(GetInt(VELQUOR_PING_PROP_ACTIVE), 0);
  }
}

// The same destinations through iputils ping and the component.
TEST_F(Ping, InPingChainComparedWithIputilsPing) {
  VELQUOR_IN_PING_CHAIN_ONLY();
  if (access("/usr/bin/ping", X_OK) != 0 && access("/bin/ping", X_OK) != 0) GTEST_SKIP() << "iputils-ping missing";
  struct Case {
    const char* host;
    int code;
    const char* status;
    const char* source;
    const char* iputilsSays;
    bool ipv6 = false;
  };
  const Case cases[] = {
      {icmp_test::kDestination, 0, "OK", icmp_test::kDestination, "1 received"},
      {icmp_test::kRouter1, 0, "OK", icmp_test::kRouter1, "1 received"},
      // r3's unreachable route answers with code 1.
      {icmp_test::kBeyondRouter3, VELQUOR_PING_ERR_UNREACHABLE, "Host unreachable.", icmp_test::kRouter3,
       "Destination Host Unreachable"},
      {icmp_test::kDestination6, 0, "OK", icmp_test::kDestination6, "1 received", true},
      // ICMPv6: code 0, no route.
      {"2001:db8:99::1", VELQUOR_PING_ERR_UNREACHABLE, "Network unreachable.", "2001:db8:3::2",
       "Destination unreachable: No route", true},
  };
  ASSERT_EQ(SetInt(VELQUOR_PING_PROP_TIMEOUT, 5), 0);
  for (const Case& c : cases) {
    ASSERT_EQ(Config(c.ipv6 ? "UseIPv6=true" : "UseIPv6=false"), 0);
    const std::string iputils = Shell(std::string(c.ipv6 ? "ping -6" : "ping -4") + " -n -c 1 -W 3 " + c.host + " 2>&1");
    EXPECT_NE(iputils.find(c.iputilsSays), std::string::npos) << iputils;
    if (c.code != 0) {
      EXPECT_NE(iputils.find(std::string("From ") + c.source), std::string::npos) << iputils;
    }
    EXPECT_EQ(PingHost(c.host), c.code) << c.host << ": " << LastError();
    // The last error first: a property read clears it.
    EXPECT_EQ(LastError(), c.code != 0 ? c.status : "") << c.host;
    EXPECT_EQ(GetText(VELQUOR_PING_PROP_RESPONSESTATUS), c.status) << c.host;
    EXPECT_EQ(GetText(VELQUOR_PING_PROP_RESPONSESOURCE), c.source) << c.host;
  }
}

// Echo requests up to the largest PacketSize cross the chain's links (MTU
// 1500, so they go as fragments) as iputils ping's do: the socket's buffers
// follow PacketSize.
TEST_F(Ping, InPingChainLargeRequests) {
  VELQUOR_IN_PING_CHAIN_ONLY();
  ASSERT_EQ(SetInt(VELQUOR_PING_PROP_TIMEOUT, 5), 0);
  for (const int size : {1700, 8000, 20000, 65515}) {
    SCOPED_TRACE(size);
    // iputils counts the data after the 8-byte header.
    const std::string iputils =
        Shell("ping -4 -n -c 1 -W 3 -s " + std::to_string(size - 8) + " " + icmp_test::kRouter1 + " 2>&1");
    EXPECT_NE(iputils.find("1 received"), std::string::npos) << iputils;
    ASSERT_EQ(SetInt(VELQUOR_PING_PROP_PACKETSIZE, size), 0);
    EXPECT_EQ(PingHost(icmp_test::kRouter1), 0) << LastError();
    EXPECT_EQ(GetText(VELQUOR_PING_PROP_RESPONSESTATUS), "OK");
  }
}

// Another program's echo requests to the same host reach the ping's raw
// socket too: they are not its answer and must not restart its Timeout.
TEST_F(Ping, InPingChainOtherPingsLeaveTheTimeout) {
  VELQUOR_IN_PING_CHAIN_ONLY();
  if (access("/usr/bin/ping", X_OK) != 0 && access("/bin/ping", X_OK) != 0) GTEST_SKIP() << "iputils-ping missing";
  // Loopback answers no echo request meanwhile, so the ping times out.
  Shell("sysctl -qw net.ipv4.icmp_echo_ignore_all=1");
  Shell("sh -c 'ping -4 -n -q -i 0.2 -c 25 127.0.0.1 >/dev/null 2>&1 &'");  // 5 a second for 5 s
  usleep(300000);
  ASSERT_EQ(SetInt(VELQUOR_PING_PROP_TIMEOUT, 2), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(PingHost("127.0.0.1"), 301);
  const auto took = std::chrono::steady_clock::now() - start;
  Shell("sysctl -qw net.ipv4.icmp_echo_ignore_all=0");
  EXPECT_EQ(LastError(), "Timeout.");
  EXPECT_GE(took, std::chrono::milliseconds(1900));
  EXPECT_LT(took, std::chrono::milliseconds(2600));
  EXPECT_TRUE(Responses().empty());
}

// tshark on the host's link, for the ICMP messages to the broadcast address:
// each as "dst type payload-hex" (payload: all after the 4-byte header).
// It is live once it has seen one of the empty markers that iputils ping
// sends until then; the lines after the last marker are the test's.
class Capture {
 public:
  explicit Capture(const char* device) {
    base_ = "/tmp/velquor-ping-capture-" + std::to_string(getpid());
    const std::string command = "sh -c 'echo $$ > " + base_ + ".pid; exec timeout 40 tshark -i " + device +
                                " -n -l -f \"icmp and dst host 255.255.255.255\" -T fields -e ip.dst -e icmp.type"
                                " -e icmp.ident -e icmp.seq -e data.data > " + base_ + ".out 2> " + base_ + ".err' &";
    std::system(command.c_str());
    for (int i = 0; i < 50 && !live_; ++i) {
      std::system("ping -b -n -q -c 1 -s 0 -W 1 255.255.255.255 >/dev/null 2>&1");
      for (const std::string& line : AllLines()) live_ = live_ || IsMarker(line);
      if (!live_) usleep(200000);
    }
  }
  ~Capture() {
    std::ifstream pidFile(base_ + ".pid");
    int pid = 0;
    if (pidFile >> pid && pid > 0) kill(pid, SIGTERM);
    for (const char* suffix : {".out", ".err", ".pid"}) std::remove((base_ + suffix).c_str());
  }
  bool live() const { return live_; }
  // The lines after the last marker, once count have come (or after 10 s).
  std::vector<std::string> Lines(int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < 100; ++i) {
      lines.clear();
      for (const std::string& line : AllLines()) {
        if (IsMarker(line)) {
          lines.clear();
        } else {
          lines.push_back(line);
        }
      }
      if (static_cast<int>(lines.size()) >= count) break;
      usleep(100000);
    }
    return lines;
  }

 private:
  static bool IsMarker(const std::string& line) { return line.size() == 18 + 8; }
  std::vector<std::string> AllLines() {
    std::vector<std::string> lines;
    std::ifstream in(base_ + ".out");
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string dst, type, ident, seq, data;
      fields >> dst >> type >> ident >> seq >> data;
      if (seq.empty()) continue;
      char head[16];
      std::snprintf(head, sizeof(head), "%04x%04x", std::atoi(ident.c_str()) & 0xFFFF, std::atoi(seq.c_str()) & 0xFFFF);
      lines.push_back(dst + " " + type + " " + head + data);
    }
    return lines;
  }
  std::string base_;
  bool live_ = false;
};

TEST_F(Ping, InPingChainBroadcastPingAndWakeOnLan) {
  VELQUOR_IN_PING_CHAIN_ONLY();
  if (access("/usr/bin/tshark", X_OK) != 0) GTEST_SKIP() << "tshark missing";
  Shell(std::string("ip netns exec ") + icmp_test::ChainPrefix() +
        "-r1 sysctl -qw net.ipv4.icmp_echo_ignore_broadcasts=0");
  Capture capture("vq1-a");
  ASSERT_TRUE(capture.live()) << "tshark did not start capturing";

  // A broadcast ping returns at once; r1 answers during DoEvents.
  ASSERT_EQ(SetInt(VELQUOR_PING_PROP_TIMEOUT, 5), 0);
  ASSERT_EQ(PingHost("255.255.255.255"), 0) << LastError();
  EXPECT_EQ(GetInt(VELQUOR_PING_PROP_ACTIVE), 1);
  EXPECT_TRUE(WaitForResponseFrom(icmp_test::kRouter1));
  EXPECT_EQ(Do(VELQUOR_PING_METHOD_DEACTIVATE), 0);

  // The same pattern for three ways of writing the MAC address; the socket
  // is opened for the send only.
  for (const char* mac : {"02:00:5e:10:20:3f", "02-00-5E-10-20-3F", "02005e10203f"}) {
    EXPECT_EQ(WakeOnLAN("255.255.255.255", mac), 0) << mac << ": " << LastError();
    EXPECT_EQ(GetInt(VELQUOR_PING_PROP_ACTIVE), 0);
  }
  const std::vector<std::string> lines = capture.Lines(4);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].substr(0, 18), "255.255.255.255 8 ");
  EXPECT_EQ(lines[0].size(), 18u + 2 * 60) << "64-byte request";
  std::string pattern = "ffffffffffff";
  for (int i = 0; i < 16; ++i) pattern += "02005e10203f";
  for (int i = 1; i < 4; ++i) EXPECT_EQ(lines[i], "255.255.255.255 8 " + pattern) << i;
}

TEST(PingChain, InNetworkNamespaces) {
  const icmp_test::ChainRun run = icmp_test::RunTestsInNewChain("vq-pg", "*InPingChain*");
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  EXPECT_EQ(run.status, 0);
}

}  // namespace
}  // namespace velquor
