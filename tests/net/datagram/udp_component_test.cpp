// The UDP component through its exported functions, against socat and plain
// sockets on loopback.
#include <string>

#include "net/datagram/datagram_host.h"
#include "net/net_test_util.h"
#include "platform/sockets/socket_errors.h"

namespace velquor {
namespace {

using datagram_test::DatagramHost;
using datagram_test::PlainSocket;
using datagram_test::Shell;

struct Udp : DatagramHost {
  Udp() : DatagramHost(VELQUOR_DATAGRAM_CALLS(UDP, UDP)) {}
  // Active on 127.0.0.1 with a port of the system's choice.
  int Open(const char* local = "127.0.0.1") {
    SetText(VELQUOR_UDP_PROP_LOCALHOST, local);
    return Activate();
  }
  int Port() { return GetInt(VELQUOR_UDP_PROP_LOCALPORT); }
  int Aim(const char* host, int port) {
    int rc = SetText(VELQUOR_UDP_PROP_REMOTEHOST, host);
    return rc != 0 ? rc : SetInt(VELQUOR_UDP_PROP_REMOTEPORT, port);
  }
};

// socat sends one datagram of the given text from `from` to host:port.
int SocatSend(const std::string& text, const std::string& to, const std::string& options = "") {
  return Shell("printf '%s' '" + text + "' | timeout 5 socat -u - UDP4-SENDTO:" + to + options);
}

TEST(UdpComponent, CreationDefaultsAndErrors) {
  Udp u;
  EXPECT_EQ(u.GetInt(VELQUOR_UDP_PROP_ACTIVE), 0);
  EXPECT_EQ(u.GetInt(VELQUOR_UDP_PROP_ACCEPTDATA), 1);
  EXPECT_EQ(u.GetInt(VELQUOR_UDP_PROP_TIMETOLIVE), 0);
  EXPECT_EQ(u.Query("MaxPacketSize"), "8192");
  EXPECT_EQ(u.Query("InBufferSize"), "65536");
  EXPECT_EQ(u.Query("CaptureIPPacketInfo"), "0");
  EXPECT_EQ(u.Query("UseConnection"), "False");
  EXPECT_EQ(u.GetText(VELQUOR_UDP_PROP_REMOTEHOST), "");
  // Active and AcceptData are read only.
  EXPECT_EQ(u.SetInt(VELQUOR_UDP_PROP_ACTIVE, 1), -1);
  EXPECT_EQ(u.SetInt(VELQUOR_UDP_PROP_ACCEPTDATA, 0), -1);
  EXPECT_EQ(u.Send("x"), VELQUOR_UDP_ERR_NOT_ACTIVE);
  EXPECT_EQ(u.LastError(), "The control must be Active for this operation.");
  // The buffer is capped at 65536 bytes.
  EXPECT_EQ(u.Config("MaxPacketSize=100000"), 0);
  EXPECT_EQ(u.Query("MaxPacketSize"), "65536");
  ASSERT_EQ(u.Config("UseConnection=True"), 0);
  EXPECT_EQ(u.Activate(), VELQUOR_UDP_ERR_REMOTEPORT_ZERO);
  EXPECT_EQ(u.LastError(),
            "RemotePort can't be zero when UseConnection is set. Please specify a valid service port number.");
  EXPECT_EQ(u.GetInt(VELQUOR_UDP_PROP_ACTIVE), 0);
}

TEST(UdpComponent, RefusalsWhileActive) {
  Udp u;
  ASSERT_EQ(u.Open(), 0);
  const struct {
    int code;
    std::function<int()> call;
    const char* text;
  } kCases[] = {
      {VELQUOR_UDP_ERR_ALREADY_ACTIVE, [&] { return u.Activate(); }, "UDPPort is already Active."},
      {VELQUOR_UDP_ERR_LOCALPORT_ACTIVE, [&] { return u.SetInt(VELQUOR_UDP_PROP_LOCALPORT, 5); },
       "You cannot change the LocalPort while the control is Active."},
      {VELQUOR_UDP_ERR_LOCALHOST_ACTIVE, [&] { return u.SetText(VELQUOR_UDP_PROP_LOCALHOST, "127.0.0.2"); },
       "Cannot change LocalHost while the control is Active."},
      {VELQUOR_UDP_ERR_MAXPACKETSIZE_ACTIVE, [&] { return u.Config("MaxPacketSize=10"); },
       "Cannot change the MaxPacketSize while control is Active."},
      {VELQUOR_UDP_ERR_USECONNECTION_ACTIVE, [&] { return u.Config("UseConnection=True"); },
       "Cannot change UseConnection option while the control is Active."},
      {VELQUOR_UDP_ERR_REMOTEPORT_ZERO, [&] { return u.Send("x"); },
       "RemotePort can't be zero. Please specify a valid service port number."},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.call(), c.code) << c.text;
    EXPECT_EQ(u.LastError(), c.text);
    EXPECT_EQ(u.LastErrorCode(), c.code);
  }
  EXPECT_EQ(u.GetText(VELQUOR_UDP_PROP_LOCALHOST), "127.0.0.1");
  EXPECT_GT(u.Port(), 0);  // the port the system chose
  EXPECT_EQ(u.Deactivate(), 0);
  EXPECT_EQ(u.GetInt(VELQUOR_UDP_PROP_LOCALPORT), 0);
}

TEST(UdpComponent, EchoThroughSocatInBothFamilies) {
  for (const bool ipv6 : {false, true}) {
    SCOPED_TRACE(ipv6 ? "IPv6" : "IPv4");
    net_test::Socat echo(ipv6 ? "UDP6-LISTEN:0,bind=[::1]" : "UDP4-LISTEN:0,bind=127.0.0.1", "PIPE");
    if (!SocatAvailable()) GTEST_SKIP() << "socat is not installed";
    ASSERT_TRUE(echo.ok());
    Udp u;
    if (ipv6) {
      ASSERT_EQ(u.Config("UseIPv6=True"), 0);
    }
    ASSERT_EQ(u.Open(ipv6 ? "::1" : "127.0.0.1"), 0);
    ASSERT_EQ(u.Aim(ipv6 ? "::1" : "localhost", echo.port()), 0);
    if (!ipv6) {
      EXPECT_EQ(u.GetText(VELQUOR_UDP_PROP_REMOTEHOST), "127.0.0.1");  // a name reads as its address
    }
    EXPECT_EQ(u.SendText("one"), 0);
    EXPECT_EQ(u.Send(std::string("t\0wo", 4)), 0);
    // socat's PIPE joins what it echoes into one stream.
    std::string echoed;
    ASSERT_TRUE(u.PumpUntil([&] {
      echoed.clear();
      for (const auto& d : u.received) echoed += d.data;
      return echoed.size() >= 7;
    }));
    EXPECT_EQ(echoed, std::string("onet\0wo", 7));
    EXPECT_EQ(u.received[0].address, ipv6 ? "::1" : "127.0.0.1");
    EXPECT_EQ(u.received[0].port, echo.port());
    EXPECT_EQ(u.readyToSend, 1);  // once per activation
    EXPECT_EQ(u.Do(VELQUOR_UDP_METHOD_RESOLVEREMOTEHOST), 0);
    EXPECT_EQ(u.GetText(VELQUOR_UDP_PROP_REMOTEHOST), ipv6 ? "::1" : "127.0.0.1");
  }
}

// Datagrams of 0 bytes are datagrams: sent, delivered with length 0, and
// echoed by a scripted peer (socat would take the first for the end of its
// input).
TEST(UdpComponent, EmptyDatagramsBothWays) {
  for (const bool ipv6 : {false, true}) {
    SCOPED_TRACE(ipv6 ? "IPv6" : "IPv4");
    datagram_test::PythonEchoPeer echo(ipv6 ? "::1" : "127.0.0.1", 3);
    ASSERT_GT(echo.port, 0) << "the Python echo peer did not start";
    Udp u;
    if (ipv6) {
      ASSERT_EQ(u.Config("UseIPv6=True"), 0);
    }
    ASSERT_EQ(u.Open(ipv6 ? "::1" : "127.0.0.1"), 0);
    ASSERT_EQ(u.Aim(ipv6 ? "::1" : "127.0.0.1", echo.port), 0);
    EXPECT_EQ(u.Send(""), 0);
    EXPECT_EQ(u.SendText("x"), 0);
    EXPECT_EQ(u.SendText(""), 0);
    ASSERT_TRUE(u.PumpUntil([&] { return u.received.size() == 3; })) << u.received.size();
    EXPECT_EQ(u.received[0].data, "");
    EXPECT_EQ(u.received[1].data, "x");
    EXPECT_EQ(u.received[2].data, "");
    EXPECT_EQ(u.received[2].port, echo.port);
    EXPECT_TRUE(u.errors.empty());
  }
  // A plain socket sees the empty datagram arrive.
  Udp u;
  ASSERT_EQ(u.Open(), 0);
  PlainSocket peer;
  ASSERT_EQ(u.Aim("127.0.0.1", peer.port), 0);
  ASSERT_EQ(u.Send(""), 0);
  std::string got = "not yet";
  ASSERT_TRUE(peer.Receive(got, 1000));
  EXPECT_EQ(got, "");
}

TEST(UdpComponent, TruncationEmptyDatagramAndPause) {
  // A datagram longer than MaxPacketSize: an Error says so, then it comes
  // cut; with the default of 8192 and with a smaller one.
  for (const int size : {0, 100}) {
    SCOPED_TRACE(size);
    Udp u;
    if (size != 0) {
      ASSERT_EQ(u.Config("MaxPacketSize=" + std::to_string(size)), 0);
    }
    const int kept = size != 0 ? size : 8192;
    ASSERT_EQ(u.Open(), 0);
    PlainSocket peer;
    ASSERT_EQ(peer.SendTo("127.0.0.1", u.Port(), std::string(9000, 'a')), 9000);
    ASSERT_TRUE(u.PumpUntil([&] { return !u.received.empty(); }));
    EXPECT_EQ(u.received[0].data, std::string(static_cast<size_t>(kept), 'a'));  // the rest is lost
    ASSERT_EQ(u.errors.size(), 1u);
    EXPECT_EQ(u.errors[0].first, VELQUOR_UDP_ERR_DATAGRAM_CUT);
    EXPECT_EQ(u.errors[0].second, "A datagram from 127.0.0.1:" + std::to_string(peer.port) +
                                      " was longer than MaxPacketSize (" + std::to_string(kept) +
                                      " bytes): it was cut to that length.");
    // One that fits raises nothing.
    u.received.clear();
    ASSERT_EQ(peer.SendTo("127.0.0.1", u.Port(), std::string(static_cast<size_t>(kept), 'b')), kept);
    ASSERT_TRUE(u.PumpUntil([&] { return !u.received.empty(); }));
    EXPECT_EQ(u.errors.size(), 1u);
  }

  Udp u;
  ASSERT_EQ(u.Open(), 0);
  PlainSocket peer;
  // An empty datagram is delivered, and the loop goes on.
  peer.SendTo("127.0.0.1", u.Port(), "");
  peer.SendTo("127.0.0.1", u.Port(), "after");
  ASSERT_TRUE(u.PumpUntil([&] { return u.received.size() == 2; }));
  EXPECT_EQ(u.received[0].data, "");
  EXPECT_EQ(u.received[0].port, peer.port);
  EXPECT_EQ(u.received[1].data, "after");

  // Paused, datagrams wait in the system; ProcessData delivers them without
  // a new one arriving.
  u.received.clear();
  ASSERT_EQ(u.Pause(), 0);
  EXPECT_EQ(u.GetInt(VELQUOR_UDP_PROP_ACCEPTDATA), 0);
  for (const char* d : {"p1", "p2", "p3"}) peer.SendTo("127.0.0.1", u.Port(), d);
  u.PumpFor(100);
  EXPECT_TRUE(u.received.empty());
  ASSERT_EQ(u.Process(), 0);
  ASSERT_TRUE(u.PumpUntil([&] { return u.received.size() == 3; }));
  EXPECT_EQ(u.received[2].data, "p3");
  // Deactivating a paused component unpauses it.
  ASSERT_EQ(u.Pause(), 0);
  ASSERT_EQ(u.Deactivate(), 0);
  EXPECT_EQ(u.GetInt(VELQUOR_UDP_PROP_ACCEPTDATA), 1);
}

TEST(UdpComponent, DeactivateInsideDataInDeliversWhatIsQueuedFirst) {
  Udp u;
  ASSERT_EQ(u.Open(), 0);
  PlainSocket peer;
  bool activeInHandler = false;
  u.onDataIn = [&](const datagram_test::Datagram& d) {
    if (d.data == "d1") {
      EXPECT_EQ(u.Deactivate(), 0);
      activeInHandler = u.GetInt(VELQUOR_UDP_PROP_ACTIVE) != 0;
    }
    return d.data == "d2" ? 1 : 0;  // a failing handler does not stop delivery
  };
  for (const char* d : {"d1", "d2", "d3"}) peer.SendTo("127.0.0.1", u.Port(), d);
  usleep(20000);
  ASSERT_TRUE(u.PumpUntil([&] { return u.GetInt(VELQUOR_UDP_PROP_ACTIVE) == 0; }));
  EXPECT_TRUE(activeInHandler);  // the close waits until the handler returns
  ASSERT_EQ(u.received.size(), 3u);
  EXPECT_EQ(u.received[2].data, "d3");
  EXPECT_EQ(u.errors.size(), 1u);  // the failed handler, through Error
  EXPECT_EQ(u.GetInt(VELQUOR_UDP_PROP_ACCEPTDATA), 1);
}

TEST(UdpComponent, PacketInfoGivesTheDestinationAddress) {
  Udp u;
  ASSERT_EQ(u.Config("CaptureIPPacketInfo=True"), 0);
  ASSERT_EQ(u.Open("0.0.0.0"), 0);
  ASSERT_TRUE(SocatAvailable());
  ASSERT_EQ(SocatSend("hi", "127.0.0.2:" + std::to_string(u.Port()), ",bind=127.0.0.5"), 0);
  ASSERT_TRUE(u.PumpUntil([&] { return !u.received.empty(); }));
  EXPECT_EQ(u.received[0].address, "127.0.0.5");
  EXPECT_EQ(u.Query("DestinationAddress"), "127.0.0.2");

  // Without it the address stays empty.
  Udp plain;
  ASSERT_EQ(plain.Open("0.0.0.0"), 0);
  ASSERT_EQ(SocatSend("hi", "127.0.0.2:" + std::to_string(plain.Port())), 0);
  ASSERT_TRUE(plain.PumpUntil([&] { return !plain.received.empty(); }));
  EXPECT_EQ(plain.Query("DestinationAddress"), "");
}

TEST(UdpComponent, SourceIPAddressChoosesTheSender) {
  Udp receiver;
  ASSERT_EQ(receiver.Open("0.0.0.0"), 0);
  Udp sender;
  ASSERT_EQ(sender.Open("0.0.0.0"), 0);
  ASSERT_EQ(sender.Aim("127.0.0.1", receiver.Port()), 0);
  ASSERT_EQ(sender.Config("SourceIPAddress=127.0.0.5"), 0);
  ASSERT_EQ(sender.SendText("from five"), 0);
  ASSERT_TRUE(receiver.PumpUntil([&] { return !receiver.received.empty(); }));
  EXPECT_EQ(receiver.received[0].address, "127.0.0.5");
  // A source that is no IPv4 address fails the send with a code of its own.
  ASSERT_EQ(sender.Config("SourceIPAddress=not-an-address"), 0);
  EXPECT_EQ(sender.SendText("x"), 22);
  EXPECT_EQ(sender.LastError().rfind("[22] ", 0), 0u) << sender.LastError();
}

TEST(UdpComponent, BroadcastToTheLoopbackNetwork) {
  Udp receiver;
  ASSERT_EQ(receiver.Config("CaptureIPPacketInfo=True"), 0);
  ASSERT_EQ(receiver.Open("0.0.0.0"), 0);
  // Without SO_BROADCAST the system refuses the broadcast address ...
  PlainSocket plain;
  EXPECT_LT(plain.SendTo("127.255.255.255", receiver.Port(), "x"), 0);
  // ... the component sets it on every IPv4 socket.
  Udp sender;
  ASSERT_EQ(sender.Open(), 0);
  ASSERT_EQ(sender.Aim("127.255.255.255", receiver.Port()), 0);
  ASSERT_EQ(sender.SendText("to all"), 0);
  ASSERT_TRUE(receiver.PumpUntil([&] { return !receiver.received.empty(); }));
  EXPECT_EQ(receiver.received[0].data, "to all");
  EXPECT_EQ(receiver.Query("DestinationAddress"), "127.255.255.255");
  // socat as the broadcasting peer.
  receiver.received.clear();
  ASSERT_EQ(SocatSend("socat", "127.255.255.255:" + std::to_string(receiver.Port()), ",broadcast"), 0);
  ASSERT_TRUE(receiver.PumpUntil([&] { return !receiver.received.empty(); }));
  EXPECT_EQ(receiver.received[0].data, "socat");
}

TEST(UdpComponent, ConnectedModeReportsARefusedDestination) {
  const int closedPort = [] {
    PlainSocket s;
    return s.port;
  }();
  Udp u;
  ASSERT_EQ(u.Config("UseConnection=True"), 0);
  ASSERT_EQ(u.Aim("127.0.0.1", closedPort), 0);
  ASSERT_EQ(u.Open(), 0);
  EXPECT_EQ(u.SetText(VELQUOR_UDP_PROP_REMOTEHOST, "127.0.0.2"), VELQUOR_UDP_ERR_REMOTEHOST_CONNECTED);
  EXPECT_EQ(u.SetInt(VELQUOR_UDP_PROP_REMOTEPORT, 9), VELQUOR_UDP_ERR_REMOTEPORT_CONNECTED);
  ASSERT_EQ(u.SendText("anyone?"), 0);
  ASSERT_TRUE(u.PumpUntil([&] { return !u.errors.empty(); }));
  EXPECT_EQ(u.errors[0].first, platform::kErrConnectionRefused);
  EXPECT_EQ(u.errors[0].second, "Destination unreachable (service unavailable?).");
  EXPECT_EQ(u.GetInt(VELQUOR_UDP_PROP_ACTIVE), 1);  // the socket stays open

  // With a peer there, the source of each datagram is the remote endpoint.
  net_test::Socat echo("UDP4-LISTEN:0,bind=127.0.0.1", "PIPE");
  REQUIRE_SOCAT(echo);
  Udp c;
  ASSERT_EQ(c.Config("UseConnection=True"), 0);
  ASSERT_EQ(c.Aim("127.0.0.1", echo.port()), 0);
  ASSERT_EQ(c.Open(), 0);
  ASSERT_EQ(c.SendText("ping"), 0);
  ASSERT_TRUE(c.PumpUntil([&] { return !c.received.empty(); }));
  EXPECT_EQ(c.received[0].address, "127.0.0.1");
  EXPECT_EQ(c.received[0].port, echo.port());
}

TEST(UdpComponent, ResetClosesTheSocket) {
  Udp u;
  ASSERT_EQ(u.Open(), 0);
  const int port = u.Port();
  ASSERT_EQ(u.Do(VELQUOR_UDP_METHOD_RESET), 0);
  EXPECT_EQ(u.GetInt(VELQUOR_UDP_PROP_ACTIVE), 0);
  // The port is free again: the descriptor was closed, not dropped.
  Udp again;
  ASSERT_EQ(again.SetInt(VELQUOR_UDP_PROP_LOCALPORT, port), 0);
  EXPECT_EQ(again.Open(), 0) << again.LastError();
}

TEST(UdpComponent, HostDatabaseFailureKeepsTheResolverCode) {
  Udp u;
  ASSERT_EQ(u.Config("UseGetAddrInfo=False"), 0);
  const int rc = u.SetText(VELQUOR_UDP_PROP_REMOTEHOST, "no-such-host.invalid");
  EXPECT_NE(rc, 0);  // not the 0 (success) of an errno the lookup never set
  EXPECT_FALSE(u.LastError().empty());
  EXPECT_EQ(u.GetText(VELQUOR_UDP_PROP_REMOTEHOST), "");
}

TEST(UdpComponent, SettingsThroughConfig) {
  Udp u;
  const std::pair<const char*, const char*> kRoundTrips[] = {
      {"ShareLocalPort=yes", "True"}, {"PumpDataInDoEvents=1", "True"}, {"DontFragment=TRUE", "True"},
      {"TTL=9", "9"},                 {"QOSFlags=16", "16"},            {"AcceptData=False", "False"},
      {"LogLevel=3", "3"},            {"CaptureIPPacketInfo=yes", "1"},
  };
  for (const auto& [set, answer] : kRoundTrips) {
    EXPECT_EQ(u.Config(set), 0) << set;
    const std::string name(set, std::string(set).find('='));
    EXPECT_EQ(u.Query(name), answer) << set;
  }
  EXPECT_EQ(u.GetInt(VELQUOR_UDP_PROP_TIMETOLIVE), 9);
  EXPECT_EQ(u.Config("NoSuchSetting=1"), -1);
  // Applied at activation: TOS and TTL read back from the socket.
  ASSERT_EQ(u.Config("AcceptData=True"), 0);
  ASSERT_EQ(u.Open(), 0);
  EXPECT_EQ(u.Query("QOSFlags"), "16");
  EXPECT_NE(u.Query("SocketHandle"), "-1");
  EXPECT_EQ(u.SetInt(VELQUOR_UDP_PROP_DONTROUTE, 1), 0);
  EXPECT_EQ(u.GetInt(VELQUOR_UDP_PROP_DONTROUTE), 1);
}

}  // namespace
}  // namespace velquor
