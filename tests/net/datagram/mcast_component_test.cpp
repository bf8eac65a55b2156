// The MCast component through its exported functions. The rules that need no
// network run anywhere; the multicast paths run in a pair of network
// namespaces the test makes, joined by a veth pair: the component in one,
// socat in the other as the far host.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "net/datagram/datagram_host.h"
#include "net/netns_run.h"
#include "net/socat_peer.h"
#include "peer_process.h"

namespace velquor {
namespace {

using datagram_test::DatagramHost;
using datagram_test::Shell;

struct MCast : DatagramHost {
  MCast() : DatagramHost(VELQUOR_DATAGRAM_CALLS(MCast, MCAST)) {}
};

TEST(MCastComponent, CreationDefaultsAndGroupRules) {
  MCast m;
  EXPECT_EQ(m.GetInt(VELQUOR_MCAST_PROP_TIMETOLIVE), 7);
  EXPECT_EQ(m.GetInt(VELQUOR_MCAST_PROP_LOOPBACK), 1);
  EXPECT_EQ(m.GetInt(VELQUOR_MCAST_PROP_ACCEPTDATA), 1);
  EXPECT_EQ(m.Query("ShareLocalPort"), "True");
  EXPECT_EQ(m.Query("MaxPacketSize"), "2048");
  EXPECT_EQ(m.SetInt(VELQUOR_MCAST_PROP_ACTIVE, 1), -1);
  EXPECT_EQ(m.Send("x"), VELQUOR_MCAST_ERR_NOT_ACTIVE);
  EXPECT_EQ(m.LastError(), "MCast must be Active for this operation.");
  for (const char* prefixed : {"+239.1.2.3", "-239.1.2.3"}) {
    EXPECT_EQ(m.SetText(VELQUOR_MCAST_PROP_MULTICASTGROUP, prefixed), VELQUOR_MCAST_ERR_NOT_ACTIVE);
    EXPECT_EQ(m.LastError(), "The control must be Active before any join/leave operations may be performed.");
  }
  EXPECT_EQ(m.SetText(VELQUOR_MCAST_PROP_MULTICASTGROUP, "239.1.2.3"), 0);  // joined at activation
  EXPECT_EQ(m.GetText(VELQUOR_MCAST_PROP_MULTICASTGROUP), "239.1.2.3");
  // A text that is no address is refused instead of meaning "no group".
  EXPECT_EQ(m.SetText(VELQUOR_MCAST_PROP_MULTICASTGROUP, "239.1.2.x"), VELQUOR_MCAST_ERR_INVALID_GROUP);
  EXPECT_EQ(m.GetText(VELQUOR_MCAST_PROP_MULTICASTGROUP), "");
  // So is an address that is no multicast address: nothing could be joined.
  for (const char* unicast : {"10.1.1.1", "223.255.255.255", "240.0.0.1", "255.255.255.255", "0.0.0.0"}) {
    EXPECT_EQ(m.SetText(VELQUOR_MCAST_PROP_MULTICASTGROUP, unicast), VELQUOR_MCAST_ERR_INVALID_GROUP) << unicast;
    EXPECT_EQ(m.LastError(), std::string("MulticastGroup must be a multicast address (224.0.0.0 to "
                                         "239.255.255.255, or ff00::/8 with UseIPv6): \"") +
                                 unicast + "\" is none.");
    EXPECT_EQ(m.GetText(VELQUOR_MCAST_PROP_MULTICASTGROUP), "");
  }
  EXPECT_EQ(m.SetText(VELQUOR_MCAST_PROP_MULTICASTGROUP, "224.0.0.1"), 0);
  ASSERT_EQ(m.Config("UseIPv6=True"), 0);
  EXPECT_EQ(m.SetText(VELQUOR_MCAST_PROP_MULTICASTGROUP, "2001:db8::1"), VELQUOR_MCAST_ERR_INVALID_GROUP);
  EXPECT_EQ(m.SetText(VELQUOR_MCAST_PROP_MULTICASTGROUP, "ff02::1:3"), 0);
  EXPECT_EQ(m.GetText(VELQUOR_MCAST_PROP_MULTICASTGROUP), "ff02::1:3");
  ASSERT_EQ(m.Config("UseIPv6=False"), 0);
  EXPECT_EQ(m.Query("CaptureIPPacketInfo"), "0");
  EXPECT_EQ(m.Config("CaptureIPPacketInfo=True"), 0);
  EXPECT_EQ(m.Query("DestinationAddress"), "");
  EXPECT_EQ(m.Config("MaxPacketSize=70000"), 0);
  EXPECT_EQ(m.Query("MaxPacketSize"), "65536");
}

TEST(MCastComponent, RefusalsWhileActiveAndUnicastOnLoopback) {
  MCast m;
  ASSERT_EQ(m.SetText(VELQUOR_MCAST_PROP_LOCALHOST, "127.0.0.1"), 0);
  ASSERT_EQ(m.Activate(), 0);
  EXPECT_EQ(m.Activate(), VELQUOR_MCAST_ERR_ALREADY_ACTIVE);
  EXPECT_EQ(m.LastError(), "MCast is already Active.");
  EXPECT_EQ(m.SetInt(VELQUOR_MCAST_PROP_LOCALPORT, 1), VELQUOR_MCAST_ERR_LOCALPORT_ACTIVE);
  EXPECT_EQ(m.LastError(), "Cannot change the LocalPort while MCast is Active.");
  EXPECT_EQ(m.SetText(VELQUOR_MCAST_PROP_LOCALHOST, ""), VELQUOR_MCAST_ERR_LOCALHOST_ACTIVE);
  EXPECT_EQ(m.LastError(), "Cannot change the LocalHost while MCast is Active.");
  EXPECT_EQ(m.Config("MaxPacketSize=10"), VELQUOR_MCAST_ERR_MAXPACKETSIZE_ACTIVE);
  EXPECT_EQ(m.LastError(), "Cannot change MaxPacketSize while MCast is Active.");
  EXPECT_EQ(m.SetText(VELQUOR_MCAST_PROP_MULTICASTGROUP, "+10.1.1.1"), VELQUOR_MCAST_ERR_INVALID_GROUP);
  // Send to itself: RemotePort 0 is attempted, not refused.
  EXPECT_NE(m.SendText("zero"), 0);
  ASSERT_EQ(m.SetText(VELQUOR_MCAST_PROP_REMOTEHOST, "127.0.0.1"), 0);
  ASSERT_EQ(m.SetInt(VELQUOR_MCAST_PROP_REMOTEPORT, m.GetInt(VELQUOR_MCAST_PROP_LOCALPORT)), 0);
  ASSERT_EQ(m.SendText("self"), 0);
  ASSERT_TRUE(m.PumpUntil([&] { return !m.received.empty(); }));
  EXPECT_EQ(m.received[0].data, "self");
  EXPECT_EQ(m.received[0].address, "127.0.0.1");
  ASSERT_EQ(m.Deactivate(), 0);
  EXPECT_EQ(m.GetInt(VELQUOR_MCAST_PROP_ACTIVE), 0);
}

// ---- Inside the namespace pair ----------------------------------------------

constexpr char kHere[] = "192.0.2.1";   // this namespace's end of the veth pair
constexpr char kFar[] = "192.0.2.2";    // the far namespace, where socat runs
constexpr char kGroup[] = "239.1.2.3";
constexpr char kGroup2[] = "239.1.2.4";
constexpr char kGroup6[] = "ff14::1:3";

std::string FarNamespace() {
  const char* ns = std::getenv("VELQUOR_MCAST_FAR_NETNS");
  return ns != nullptr ? ns : "";
}

// socat in the far namespace sends one datagram to group:port.
int FarSend(const std::string& text, const std::string& group, int port, bool ipv6 = false) {
  const std::string target = ipv6 ? "UDP6-DATAGRAM:[" + group + "]:" + std::to_string(port) + ",ipv6-join-group=[" +
                                        group + "]:vqb"
                                  : "UDP4-DATAGRAM:" + group + ":" + std::to_string(port) + ",ip-multicast-if=" +
                                        kFar + ",ip-multicast-ttl=2";
  return Shell("printf '%s' '" + text + "' | ip netns exec " + FarNamespace() + " timeout 5 socat -u - " + target);
}

// socat in the far namespace collects the group's datagrams into a file
// while it runs (at most 5 s).
class FarReceiver {
 public:
  FarReceiver(const std::string& group, int port) {
    char name[] = "/tmp/velquor-mcast-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    file_ = name;
    pid_ = fork();
    if (pid_ == 0) {
      const std::string address =
          "UDP4-RECV:" + std::to_string(port) + ",reuseaddr,ip-add-membership=" + group + ":" + kFar;
      const std::string output = "OPEN:" + file_ + ",append";
      execlp("ip", "ip", "netns", "exec", FarNamespace().c_str(), "timeout", "5", "socat", "-u", address.c_str(),
             output.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    usleep(300000);  // socat binds and joins
  }
  ~FarReceiver() {
    peer_test::EndChild(pid_);
    std::remove(file_.c_str());
  }
  std::string Received() {
    usleep(200000);
    std::ifstream in(file_);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

 private:
  std::string file_;
  pid_t pid_ = -1;
};

void Receive(MCast& m, int port, const char* group) {
  ASSERT_EQ(m.SetInt(VELQUOR_MCAST_PROP_LOCALPORT, port), 0);
  ASSERT_EQ(m.SetText(VELQUOR_MCAST_PROP_MULTICASTGROUP, group), 0);
  ASSERT_EQ(m.Activate(), 0) << m.LastError();
}

void SendTo(MCast& m, const char* group, int port) {
  ASSERT_EQ(m.SetText(VELQUOR_MCAST_PROP_REMOTEHOST, group), 0);
  ASSERT_EQ(m.SetInt(VELQUOR_MCAST_PROP_REMOTEPORT, port), 0);
  ASSERT_EQ(m.Activate(), 0) << m.LastError();
}

bool GetsText(MCast& m, const std::string& text, int ms = 1500) {
  return m.PumpUntil(
      [&] {
        for (const auto& d : m.received) {
          if (d.data == text) return true;
        }
        return false;
      },
      ms);
}

TEST(MCastInNamespaces, JoinLeaveAndTwoSocketsOnOnePort) {
  if (FarNamespace().empty()) GTEST_SKIP() << "runs inside its network namespaces";
  const int port = 45001;
  MCast first;
  MCast second;  // ShareLocalPort is on by default
  Receive(first, port, kGroup);
  Receive(second, port, kGroup);
  ASSERT_EQ(FarSend("to-both", kGroup, port), 0);
  EXPECT_TRUE(GetsText(first, "to-both"));
  EXPECT_TRUE(GetsText(second, "to-both"));
  EXPECT_EQ(first.received[0].address, kFar);

  // "+" joins a second group as well.
  ASSERT_EQ(first.SetText(VELQUOR_MCAST_PROP_MULTICASTGROUP, (std::string("+") + kGroup2).c_str()), 0);
  ASSERT_EQ(FarSend("second-group", kGroup2, port), 0);
  EXPECT_TRUE(GetsText(first, "second-group"));
  // "-" leaves it; the group then reads empty and its datagrams stay away.
  ASSERT_EQ(first.SetText(VELQUOR_MCAST_PROP_MULTICASTGROUP, (std::string("-") + kGroup2).c_str()), 0);
  EXPECT_EQ(first.GetText(VELQUOR_MCAST_PROP_MULTICASTGROUP), "");
  ASSERT_EQ(FarSend("after-leave", kGroup2, port), 0);
  EXPECT_FALSE(GetsText(first, "after-leave", 500));
  ASSERT_EQ(FarSend("still-first", kGroup, port), 0);
  EXPECT_TRUE(GetsText(first, "still-first"));
}

TEST(MCastInNamespaces, LoopbackAndTimeToLive) {
  if (FarNamespace().empty()) GTEST_SKIP() << "runs inside its network namespaces";
  const int port = 45002;
  struct Case {
    bool loopback;
    int ttl;
    bool local;  // the receiver here gets it
    bool far;    // socat in the far namespace gets it
  };
  const Case kCases[] = {{true, 7, true, true}, {false, 7, false, true}, {true, 0, true, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE("Loopback " + std::to_string(c.loopback) + ", TimeToLive " + std::to_string(c.ttl));
    MCast local;
    Receive(local, port, kGroup);
    FarReceiver far(kGroup, port);
    MCast sender;
    ASSERT_EQ(sender.SetText(VELQUOR_MCAST_PROP_SENDINTERFACE, kHere), 0);
    ASSERT_EQ(sender.SetInt(VELQUOR_MCAST_PROP_LOOPBACK, c.loopback ? 1 : 0), 0);
    SendTo(sender, kGroup, port);
    ASSERT_EQ(sender.SetInt(VELQUOR_MCAST_PROP_TIMETOLIVE, c.ttl), 0);  // applied to the open socket
    EXPECT_EQ(sender.GetText(VELQUOR_MCAST_PROP_SENDINTERFACE), kHere);
    ASSERT_EQ(sender.SendText("hop"), 0);
    EXPECT_EQ(GetsText(local, "hop", c.local ? 1500 : 400), c.local);
    EXPECT_EQ(far.Received() == "hop", c.far) << far.Received();
  }
}

TEST(MCastInNamespaces, IPv6Group) {
  if (FarNamespace().empty()) GTEST_SKIP() << "runs inside its network namespaces";
  const int port = 45003;
  MCast m;
  ASSERT_EQ(m.Config("UseIPv6=True"), 0);
  Receive(m, port, kGroup6);
  EXPECT_EQ(m.GetText(VELQUOR_MCAST_PROP_MULTICASTGROUP), kGroup6);
  ASSERT_EQ(FarSend("six", kGroup6, port, true), 0);
  EXPECT_TRUE(GetsText(m, "six"));
  ASSERT_EQ(m.SetText(VELQUOR_MCAST_PROP_MULTICASTGROUP, (std::string("-") + kGroup6).c_str()), 0);
  EXPECT_EQ(m.GetText(VELQUOR_MCAST_PROP_MULTICASTGROUP), "");
}

TEST(MCastComponent, InANetworkNamespacePair) {
  VELQUOR_REQUIRE_NETNS();
  if (!SocatAvailable()) GTEST_SKIP() << "socat is not installed";
  const std::string here = "vq-mcast-a-" + std::to_string(getpid());
  const std::string far = "vq-mcast-b-" + std::to_string(getpid());
  Shell("ip netns add " + here + " && ip netns add " + far);
  const std::string setup =
      "ip -n " + here + " link set lo up && ip -n " + far + " link set lo up && ip -n " + here +
      " link add vqa type veth peer name vqb netns " + far + " && ip -n " + here + " addr add " + kHere +
      "/24 dev vqa && ip -n " + far + " addr add " + kFar + "/24 dev vqb && ip -n " + here +
      " -6 addr add 2001:db8:1::1/64 dev vqa nodad && ip -n " + far +
      " -6 addr add 2001:db8:1::2/64 dev vqb nodad && ip -n " + here + " link set vqa up && ip -n " + far +
      " link set vqb up && ip -n " + here + " route add 224.0.0.0/4 dev vqa && ip -n " + far +
      " route add 224.0.0.0/4 dev vqb";
  int status = Shell(setup);
  if (status == 0) {
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    status = Shell("ip netns exec " + here + " env VELQUOR_MCAST_FAR_NETNS=" + far + " " + self +
                   " --gtest_filter='MCastInNamespaces.*'");
  }
  Shell("ip netns del " + here);
  Shell("ip netns del " + far);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace velquor
