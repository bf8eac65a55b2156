// The IPv6-then-IPv4 fallback of address-family mode 3. The decisions are
// checked directly; the timing runs in a network namespace the test makes:
// there a host name resolves (through the namespace's own hosts file) to an
// IPv6 address whose route leads to a veth whose peer is down, so the IPv6
// attempt hangs, and to 127.0.0.1, where the test listens.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "net/net_test_util.h"
#include "net/netns_run.h"

namespace velquor {
namespace {

using net_test::ElapsedMs;
using net_test::RecordingSocket;

TEST(HappyEyeballs, IPv6LiteralsByInetPton) {
  const std::pair<const char*, bool> kCases[] = {
      {"", true},          {"::1", true},        {"fe80::1%lo", true}, {"2001:db8::2", true},
      {"dead:beef::1", true}, {"cafe", false},   {"dead", false},      {"beef:", false},
      {"127.0.0.1", false}, {"localhost", false}, {"::ffff:1.2.3.4", true},
  };
  for (const auto& [text, literal] : kCases) EXPECT_EQ(TcpClientSocket::LooksLikeIPv6Literal(text), literal) << text;
}

TEST(HappyEyeballs, DecisionFromTheTexts) {
  struct Case {
    const char* local;
    const char* remote;
    int decided;
    int ipv6First;
  };
  const Case kCases[] = {
      {"", "www.example", 0, 1},   {"", "cafe", 0, 1},           {"", "::1", 1, 1},
      {"", "127.0.0.1", 1, 0},     {"::1", "::1", 1, 1},         {"::1", "127.0.0.1", 1, 0},
      {"host", "name", 0, 1},      {"host", "127.0.0.1", 1, 0},  {"127.0.0.1", "name", 1, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.local) + " -> " + c.remote);
    RecordingSocket s;
    s.SetTimeout(60, false);
    s.PrepareHappyEyeballs(c.local, c.remote);
    EXPECT_EQ(s.HappyEyeballs().decided, c.decided);
    EXPECT_EQ(s.HappyEyeballs().ipv6First, c.ipv6First);
    // The attempt runs on its own 300 ms; the caller's Timeout comes back.
    EXPECT_TRUE(s.TimeoutInMilliseconds);
    EXPECT_EQ(s.Timeout, 300);
    s.EndHappyEyeballs(false);
    EXPECT_FALSE(s.TimeoutInMilliseconds);
    EXPECT_EQ(s.GetTimeout(), 60);
  }
}

TEST(HappyEyeballs, SameTextsReuseTheDecisionUntilAFailure) {
  RecordingSocket s;
  s.PrepareHappyEyeballs("", "name");
  s.HappyEyeballs().decided = 1;
  s.HappyEyeballs().ipv6First = 0;
  s.EndHappyEyeballs(true);
  s.PrepareHappyEyeballs("", "name");
  EXPECT_EQ(s.notices.back(),
            "HappyEyeballs: Local Address and Remote Addesss are not changed, reuse the previous result");
  EXPECT_EQ(s.HappyEyeballs().ipv6First, 0);
  s.EndHappyEyeballs(false);  // not connected: the next connect decides anew
  s.PrepareHappyEyeballs("", "name");
  EXPECT_EQ(s.HappyEyeballs().decided, 0);
  EXPECT_EQ(s.HappyEyeballs().ipv6First, 1);
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Runs inside the namespace only (started by the test below).
TEST(HappyEyeballsInNamespace, BlackholedIPv6FallsBackToIPv4) {
  if (std::getenv("VELQUOR_HAPPY_EYEBALLS_NETNS") == nullptr) GTEST_SKIP() << "runs inside its network namespace";
  net_test::LoopbackListener listener;
  const int port = listener.port;
  ASSERT_GT(port, 0);
  RecordingSocket s;
  const char* result = nullptr;
  ASSERT_EQ(s.Configure("UseIPv6Int=3", result), 0);
  s.SetTimeout(60, false);
  ASSERT_EQ(s.SetRemoteHost("eyeballs.test"), 0);
  ASSERT_EQ(s.SetRemotePort(port), 0);

  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(s.SetConnected(true), 0);
  ASSERT_TRUE(s.WaitUntil([&] { return !s.connects.empty(); }));
  const int64_t first = ElapsedMs(start);
  EXPECT_EQ(s.connects, (std::vector<int>{0}));
  EXPECT_GE(first, 280);
  EXPECT_LT(first, 1500);
  EXPECT_TRUE(Contains(s.notices, "HappyEyeballs: Try to connect with IPv6 addresses"));
  EXPECT_TRUE(Contains(s.notices, "HappyEyeballs: Connected failed: Timeout."));
  EXPECT_TRUE(Contains(s.notices, "HappyEyeballs: Try to connect with IPv4 addresses"));
  EXPECT_STREQ(s.GetLocalHost(), "127.0.0.1");
  EXPECT_EQ(s.GetTimeout(), 60);  // the caller's Timeout is back
  EXPECT_FALSE(s.TimeoutInMilliseconds);
  s.SetConnected(false);

  // The same endpoints again: the family that worked, at once.
  s.notices.clear();
  s.connects.clear();
  start = std::chrono::steady_clock::now();
  ASSERT_EQ(s.SetConnected(true), 0);
  ASSERT_TRUE(s.WaitUntil([&] { return !s.connects.empty(); }));
  EXPECT_EQ(s.connects, (std::vector<int>{0}));
  EXPECT_LT(ElapsedMs(start), 200);
  EXPECT_TRUE(Contains(s.notices,
                       "HappyEyeballs: Local Address and Remote Addesss are not changed, reuse the previous result"));
  EXPECT_FALSE(Contains(s.notices, "HappyEyeballs: Try to connect with IPv6 addresses"));
  s.SetConnected(false);

  // An IPv4 literal needs no fallback.
  RecordingSocket literal;
  ASSERT_EQ(literal.Configure("UseIPv6Int=3", result), 0);
  ASSERT_EQ(literal.SetRemoteHost("127.0.0.1"), 0);
  ASSERT_EQ(literal.SetRemotePort(port), 0);
  start = std::chrono::steady_clock::now();
  ASSERT_EQ(literal.SetConnected(true), 0);
  ASSERT_TRUE(literal.WaitUntil([&] { return !literal.connects.empty(); }));
  EXPECT_EQ(literal.connects, (std::vector<int>{0}));
  EXPECT_LT(ElapsedMs(start), 200);
}

TEST(HappyEyeballs, InANetworkNamespace) {
  VELQUOR_REQUIRE_NETNS();
  const std::string ns = "vq-eyeballs-" + std::to_string(getpid());
  ASSERT_EQ(std::system(("ip netns add " + ns).c_str()), 0);
  const std::string etc = "/etc/netns/" + ns;
  mkdir("/etc/netns", 0755);
  mkdir(etc.c_str(), 0755);
  {
    std::ofstream hosts(etc + "/hosts");
    hosts << "127.0.0.1 localhost\n2001:db8::2 eyeballs.test\n127.0.0.1 eyeballs.test\n";
  }
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
  // Inside: loopback up, and a veth whose far end stays down carries the
  // IPv6 route, so that connects to 2001:db8::2 get no answer at all.
  const std::string command = "ip netns exec " + ns +
                              " sh -c 'ip link set lo up && ip link add vqa type veth peer name vqb &&"
                              " ip link set vqa up && ip -6 addr add 2001:db8::1/64 dev vqa nodad &&"
                              " exec env VELQUOR_HAPPY_EYEBALLS_NETNS=1 \"$0\""
                              " --gtest_filter=HappyEyeballsInNamespace.*' " +
                              self;
  const int status = std::system(command.c_str());
  std::system(("ip netns del " + ns).c_str());
  std::remove((etc + "/hosts").c_str());
  rmdir(etc.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace velquor
