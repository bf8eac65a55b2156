// The stream tunnels: HTTP CONNECT, SOCKS 4, 4A and 5 against scripted
// proxies (python on 127.0.0.1) that log the request they read and answer
// as a test needs, including replies split across blocks, every refusal
// code and the bound-address forms of SOCKS 5; then real proxies from
// Debian's packages (dante-server, microsocks, tinyproxy, ncat, and squid
// with its fake NTLM and file-backed Digest helpers), each with a
// configuration in a scratch folder, carrying a connection to a scripted
// server on 127.0.0.1. The authenticated CONNECT exchanges meet scripted
// proxies answering with every body form a 407 can take, split answers
// and refusals.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <string>
#include <vector>

#include "net/client/client_test_support.h"
#include "net/client/tcp_stream_client.h"
#include "net/client/scripted_peer.h"
#include "net/net_test_util.h"

namespace velquor {
namespace {

using client_test::CommandClient;
using peer_test::PeerFolder;
using peer_test::PeerProcess;
using peer_test::ScriptedPeer;

constexpr int kFailed = 118;

struct Attempt {
  int code = -1;
  std::string error;
  std::string greeting;
  std::vector<std::string> events;
  int64_t ms = 0;  // how long the connect took
};

// The stream client of the TCPClient component, whose close waits for the
// peer with a positive Timeout.
class StreamClient : public client_test::Recording<TcpStreamClient> {
 public:
  StreamClient() { Reset(); }
};

// A connect of client through the tunnel of the given type to host:port
// with Timeout 5.
template <class Client>
Attempt Connect(Client& c, int type, int proxyPort, const std::string& host, int port, const std::string& user,
                const std::string& password, const std::string& userAgent) {
  Attempt a;
  c.SetTimeout(5, true);
  c.SetEol("\r\n", 2);
  c.tunnel.SetFirewallType(type);
  c.tunnel.SetFirewallHost("127.0.0.1");
  c.tunnel.FirewallPort = proxyPort;
  c.tunnel.SetFirewallUser(user.c_str());
  c.tunnel.SetFirewallPassword(password.c_str());
  c.tunnel.SetUserAgent(userAgent.c_str());
  const auto start = std::chrono::steady_clock::now();
  a.code = c.ConnectTo(host.c_str(), port);
  a.ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  a.error = c.lastErrorText.CStr();
  return a;
}

// A connect through the tunnel; on success the remote's first line is
// read.
Attempt ConnectThrough(int type, int proxyPort, const std::string& host, int port, const std::string& user = "",
                       const std::string& password = "", const std::string& userAgent = "") {
  CommandClient c;
  Attempt a = Connect(c, type, proxyPort, host, port, user, password, userAgent);
  if (a.code == 0 && c.SendVerb("", "", "\r\n") == 0) a.greeting = c.LastReply().CStr();
  a.events = c.log.events;
  c.Disconnect();
  return a;
}

// A refused tunnel ends the stream client's connect with the refusal at
// once, not with "Timeout." after the Timeout.
void ExpectStreamRefusal(int type, int proxyPort, const std::string& host, int port, const std::string& user,
                         const std::string& password, int code, const std::string& error) {
  StreamClient stream;
  const Attempt s = Connect(stream, type, proxyPort, host, port, user, password, "");
  EXPECT_EQ(s.code, code);
  EXPECT_EQ(s.error, error);
  EXPECT_LT(s.ms, 2000);
}

class FirewallTunnelScripted : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_PEER_FOLDER(folder_); }
  PeerFolder folder_;
};

// Each case: the tunnel, the proxy's script (it logs the request as hex,
// or the CONNECT request's lines), and what the connect ends with.
TEST_F(FirewallTunnelScripted, Exchanges) {
  struct Case {
    const char* name;
    int type;
    const char* user;
    const char* password;
    const char* host;
    const char* script;
    const char* request;  // what the proxy logged
    int code;
    const char* result;  // the greeting on success, else the last error text
  };
  // SOCKS 4 reply: version 0, code, port, address.
  const Case kCases[] = {
      {"SOCKS 4, the reply in 3 and 9 bytes", 2, "", "", "127.0.0.1",
       "log(c.recv(64).hex())\nc.sendall(b'\\x00\\x5a\\x00')\ntime.sleep(0.2)\n"
       "c.sendall(b'\\x00\\x00\\x00\\x00\\x00220 hi\\r\\n')\nline()\n",
       "040100077f00000100", 0, "220 hi"},
      {"SOCKS 4 with a user name", 2, "joe", "", "127.0.0.1",
       "log(c.recv(64).hex())\nc.sendall(b'\\x00\\x5a' + bytes(6) + b'220 hi\\r\\n')\nline()\n",
       "040100077f000001" "6a6f6500", 0, "220 hi"},
      {"SOCKS 4 code 91", 2, "", "", "127.0.0.1", "log(c.recv(64).hex())\nc.sendall(b'\\x00\\x5b' + bytes(6))\n",
       "040100077f00000100", kFailed, "firewall request rejected or failed"},
      {"SOCKS 4 code 92", 2, "", "", "127.0.0.1", "log(c.recv(64).hex())\nc.sendall(b'\\x00\\x5c' + bytes(6))\n",
       "040100077f00000100", kFailed, "firewall request rejected because identd is not available"},
      {"SOCKS 4 code 93", 2, "", "", "127.0.0.1", "log(c.recv(64).hex())\nc.sendall(b'\\x00\\x5d' + bytes(6))\n",
       "040100077f00000100", kFailed, "firewall request rejected because identd reports different user"},
      {"SOCKS 4 code 200", 2, "", "", "127.0.0.1", "log(c.recv(64).hex())\nc.sendall(b'\\x00\\xc8' + bytes(6))\n",
       "040100077f00000100", kFailed, "unknown firewall error: 200"},
      {"SOCKS 4A sends the name", 10, "", "", "remote.test",
       "log(c.recv(64).hex())\nc.sendall(b'\\x00\\x5a' + bytes(6) + b'220 hi\\r\\n')\nline()\n",
       "0401000700000001" "00" "72656d6f74652e7465737400", 0, "220 hi"},
      // SOCKS 5: the greeting, the method, the CONNECT request, the reply.
      {"SOCKS 5 without authentication", 3, "joe", "", "127.0.0.1",
       "log(c.recv(64).hex())\nc.sendall(b'\\x05\\x00')\nlog(c.recv(64).hex())\n"
       "c.sendall(b'\\x05\\x00\\x00\\x01' + bytes(6) + b'220 hi\\r\\n')\nline()\n",
       "050100\n050100017f0000010007", 0, "220 hi"},
      {"SOCKS 5 with user name and password", 3, "joe", "secret", "127.0.0.1",
       "log(c.recv(64).hex())\nc.sendall(b'\\x05\\x02')\nlog(c.recv(64).hex())\nc.sendall(b'\\x01\\x00')\n"
       "log(c.recv(64).hex())\nc.sendall(b'\\x05\\x00\\x00\\x01' + bytes(6) + b'220 hi\\r\\n')\nline()\n",
       "05020002\n01036a6f6506736563726574\n050100017f0000010007", 0, "220 hi"},
      {"SOCKS 5 credentials refused", 3, "joe", "secret", "127.0.0.1",
       "log(c.recv(64).hex())\nc.sendall(b'\\x05\\x02')\nlog(c.recv(64).hex())\nc.sendall(b'\\x01\\x01')\n",
       "05020002\n01036a6f6506736563726574", kFailed, "firewall authentication failed: 1"},
      {"SOCKS 5 method 255", 3, "", "", "127.0.0.1", "log(c.recv(64).hex())\nc.sendall(b'\\x05\\xff')\n", "050100",
       kFailed, "no acceptable firewall authentication methods"},
      {"SOCKS 5 method 9", 3, "", "", "127.0.0.1", "log(c.recv(64).hex())\nc.sendall(b'\\x05\\x09')\n", "050100",
       kFailed, "unknown firewall authentication method"},
      {"SOCKS 5 a name for the proxy to resolve", 3, "", "", "*remote.test",
       "log(c.recv(64).hex())\nc.sendall(b'\\x05\\x00')\nlog(c.recv(64).hex())\n"
       "c.sendall(b'\\x05\\x00\\x00\\x01' + bytes(6) + b'220 hi\\r\\n')\nline()\n",
       "050100\n050100030b72656d6f74652e746573740007", 0, "220 hi"},
      // The bound address as a name or an IPv6 address: the reply is longer
      // than 10 bytes, and none of it reaches the application.
      {"SOCKS 5 reply with a bound name", 3, "", "", "127.0.0.1",
       "c.recv(64)\nc.sendall(b'\\x05\\x00')\nc.recv(64)\n"
       "c.sendall(b'\\x05\\x00\\x00\\x03\\x0bbound.local\\x04\\x38')\ntime.sleep(0.2)\nc.sendall(b'220 hi\\r\\n')\n"
       "line()\n",
       "", 0, "220 hi"},
      {"SOCKS 5 reply with a bound IPv6 address, split", 3, "", "", "127.0.0.1",
       "c.recv(64)\nc.sendall(b'\\x05\\x00')\nc.recv(64)\n"
       "c.sendall(b'\\x05\\x00\\x00\\x04' + bytes(8))\ntime.sleep(0.2)\nc.sendall(bytes(10) + b'220 hi\\r\\n')\n"
       "line()\n",
       "", 0, "220 hi"},
      {"SOCKS 5 code 5", 3, "", "", "127.0.0.1",
       "c.recv(64)\nc.sendall(b'\\x05\\x00')\nc.recv(64)\nc.sendall(b'\\x05\\x05\\x00\\x01' + bytes(6))\n", "",
       kFailed, "connection refused"},
      {"SOCKS 5 code 200", 3, "", "", "127.0.0.1",
       "c.recv(64)\nc.sendall(b'\\x05\\x00')\nc.recv(64)\nc.sendall(b'\\x05\\xc8\\x00\\x01' + bytes(6))\n", "",
       kFailed, "unknown firewall error: 200"},
      // HTTP CONNECT.
      {"CONNECT, data behind the reply", 1, "", "", "remote.test",
       "log(line())\nlog(line())\nc.sendall(b'HTTP/1.0 200 Connection established\\r\\n\\r\\n220 hi\\r\\n')\nline()\n",
       "CONNECT remote.test:7 HTTP/1.0\n", 0, "220 hi"},
      {"CONNECT, a reply ending in bare line feeds", 1, "", "", "remote.test",
       "line()\nline()\nc.sendall(b'HTTP/1.1 200 OK\\n\\n')\ntime.sleep(0.2)\nc.sendall(b'220 hi\\r\\n')\nline()\n", "",
       0, "220 hi"},
      {"CONNECT with Basic credentials", 1, "joe", "secret", "remote.test",
       "log(line())\nlog(line())\nlog(line())\nc.sendall(b'HTTP/1.0 200 OK\\r\\n\\r\\n220 hi\\r\\n')\nline()\n",
       "CONNECT remote.test:7 HTTP/1.0\nProxy-Authorization: Basic am9lOnNlY3JldA==\n", 0, "220 hi"},
      {"CONNECT refused with 407", 1, "", "", "remote.test",
       "line()\nline()\nc.sendall(b'HTTP/1.0 407 Proxy Authentication Required\\r\\nProxy-Authenticate: Basic\\r\\n"
       "\\r\\n')\ntime.sleep(0.5)\n",
       "", kFailed, "Firewall error. HTTP/1.0 407 Proxy Authentication Required."},
      {"CONNECT, a reply that never ends", 1, "", "", "remote.test",
       "line()\nline()\nc.sendall(b'HTTP/1.0 200 OK\\r\\n' + b'X' * 70000)\ntime.sleep(0.5)\n", "", kFailed,
       "The firewall's reply is too long."},
      // Line breaks in what goes into the request never reach the proxy.
      {"CONNECT with a line break in the host", 1, "", "", "remote.test\r\nX-Evil: 1",
       "log(c.recv(64))\n", "", kFailed, "The remote host or the user agent contains a line break."},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    ScriptedPeer peer(folder_, k.script);
    REQUIRE_PEER(peer);
    const Attempt a = ConnectThrough(k.type, peer.port(), k.host, 7, k.user, k.password);
    EXPECT_EQ(a.code, k.code) << a.error;
    EXPECT_EQ(k.code == 0 ? a.greeting : a.error, k.result);
    if (*k.request != 0) {
      EXPECT_EQ(peer.Log(), std::string(k.request) + "\n");
    }
  }
}

// Proxies that refuse and then keep the connection open: the stream
// client's connect ends with the refusal, not after its Timeout.
TEST_F(FirewallTunnelScripted, RefusalsHeldOpenEndTheStreamClientsConnectAtOnce) {
  struct Case {
    const char* name;
    int type;
    const char* user;
    const char* script;
    const char* error;
  };
  const Case kCases[] = {
      {"SOCKS 5 method 255", 3, "", "c.recv(64)\nc.sendall(b'\\x05\\xff')\ntime.sleep(8)\n",
       "no acceptable firewall authentication methods"},
      {"SOCKS 5 credentials refused", 3, "joe",
       "c.recv(64)\nc.sendall(b'\\x05\\x02')\nc.recv(64)\nc.sendall(b'\\x01\\x01')\ntime.sleep(8)\n",
       "firewall authentication failed: 1"},
      {"SOCKS 4 code 91", 2, "", "c.recv(64)\nc.sendall(b'\\x00\\x5b' + bytes(6))\ntime.sleep(8)\n",
       "firewall request rejected or failed"},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    ScriptedPeer peer(folder_, k.script);
    REQUIRE_PEER(peer);
    ExpectStreamRefusal(k.type, peer.port(), "127.0.0.1", 7, k.user, "secret", kFailed, k.error);
  }
}

// Proxies that hang up during their handshake, before or after a reply
// that is short or leads nowhere: the stream client's connect ends at the
// close with 276 "Peer disconnected", not with "Timeout." after its
// Timeout, and Disconnected has been raised.
TEST_F(FirewallTunnelScripted, AProxyHangingUpEndsTheStreamClientsConnectAtOnce) {
  struct Case {
    const char* name;
    int type;
    const char* script;
  };
  const Case kCases[] = {
      {"SOCKS 5, closed after the greeting", 3, "c.recv(64)\n"},
      {"SOCKS 5, version 4 answers the greeting", 3, "c.recv(64)\nc.sendall(b'\\x04\\x00')\nc.recv(64)\n"},
      {"SOCKS 5, a short reply", 3,
       "c.recv(64)\nc.sendall(b'\\x05\\x00')\nc.recv(64)\nc.sendall(b'\\x05\\x00\\x00\\x01')\ntime.sleep(0.2)\n"},
      {"SOCKS 4, closed after the request", 2, "c.recv(64)\n"},
      {"SOCKS 4, a short reply", 2, "c.recv(64)\nc.sendall(b'\\x00\\x5a\\x00')\ntime.sleep(0.2)\n"},
      {"CONNECT, closed after the request", 1, "line()\nline()\n"},
      {"CONNECT, a status line alone", 1, "line()\nline()\nc.sendall(b'HTTP/1.1 200 OK\\r\\n')\ntime.sleep(0.2)\n"},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    ScriptedPeer peer(folder_, k.script);
    REQUIRE_PEER(peer);
    StreamClient stream;
    const Attempt a = Connect(stream, k.type, peer.port(), "127.0.0.1", 7, "", "", "");
    EXPECT_EQ(a.code, 276);
    EXPECT_EQ(a.error, "Peer disconnected");
    EXPECT_LT(a.ms, 1000);
    EXPECT_FALSE(stream.IsConnected());
    EXPECT_NE(std::find(stream.log.events.begin(), stream.log.events.end(), "Disconnected 0"), stream.log.events.end());
  }
}

TEST_F(FirewallTunnelScripted, UserAgentHeaderAndItsLineBreaks) {
  {
    ScriptedPeer peer(folder_,
                      "log(line())\nlog(line())\nlog(line())\nc.sendall(b'HTTP/1.0 200 OK\\r\\n\\r\\n220 hi\\r\\n')\n"
                      "line()\n");
    REQUIRE_PEER(peer);
    const Attempt a = ConnectThrough(1, peer.port(), "remote.test", 443, "", "", "Agent/1.0");
    EXPECT_EQ(a.code, 0) << a.error;
    EXPECT_EQ(peer.Log(), "CONNECT remote.test:443 HTTP/1.0\nUser-Agent: Agent/1.0\n\n");
  }
  ScriptedPeer peer(folder_, "log(c.recv(64))\n");
  REQUIRE_PEER(peer);
  const Attempt a = ConnectThrough(1, peer.port(), "remote.test", 443, "", "", "Agent\nX-Evil: 1");
  EXPECT_EQ(a.code, kFailed);
  EXPECT_EQ(peer.Log(), "\n") << "nothing was sent";
}

// A proxy that relays a fast remote: its reply, more of the remote's data
// than any reply may hold, and the close all wait in the socket for one
// read (the client is not served while they come). The data is the
// application's, whole, and the tunnel stands.
TEST_F(FirewallTunnelScripted, ReplyWithMoreDataBehindItThanAReplyMayHold) {
  constexpr int kData = 100000;
  ScriptedPeer peer(folder_,
                    "c.recv(64)\nc.sendall(b'\\x05\\x00')\nc.recv(64)\n"
                    "c.sendall(b'\\x05\\x00\\x00\\x01' + bytes(6) + b'x' * " + std::to_string(kData) + ")\n");
  REQUIRE_PEER(peer);
  client_test::TlsSocket s;
  // A large read, into a socket buffer that holds all of it.
  ASSERT_EQ(s.SetMaxLineLength(256 * 1024), 0);
  ASSERT_EQ(s.SetInBufferSize(1024 * 1024), 0);
  s.SetTimeout(5, true);
  s.tunnel.SetFirewallType(3);
  s.tunnel.SetFirewallHost("127.0.0.1");
  s.tunnel.FirewallPort = peer.port();
  ASSERT_EQ(s.SetRemoteHost("127.0.0.1"), 0);
  ASSERT_EQ(s.SetRemotePort(7), 0);
  ASSERT_EQ(s.SetConnected(true), 0);
  // Served until the CONNECT request has gone, then left alone while the
  // proxy answers and closes.
  ASSERT_TRUE(s.WaitUntil([&] { return s.tunnel.HandshakeState == 3; })) << s.lastErrorText.CStr();
  peer.Log();
  ASSERT_TRUE(s.WaitUntil([&] {
    return std::count(s.log.events.begin(), s.log.events.end(), "Disconnected 0") == 1;
  }));
  std::string received;
  for (const client_test::Piece& p : s.pieces) received += p.data;
  EXPECT_EQ(received, std::string(kData, 'x'));
  EXPECT_EQ(std::count(s.log.events.begin(), s.log.events.end(), "Connected 0 OK"), 1) << s.lastErrorText.CStr();
}

// ---- Real proxies --------------------------------------------------------------------

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

struct ProxyCase {
  const char* name;
  int type;
  const char* user;
  const char* password;
  const char* host;  // the remote as the tunnel names it
  int code;
  const char* error;  // on failure
};

class FirewallTunnelPeers : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_PEER_FOLDER(folder_); }
  // Starts the proxy (its port filled into argv where "PORT" stands) and
  // runs each case through it to a scripted server.
  void Run(const char* program, std::vector<std::string> argv, int port, const std::vector<ProxyCase>& cases) {
    if (access(program, X_OK) != 0) GTEST_SKIP() << program << " is not installed";
    PeerProcess proxy;
    argv.insert(argv.begin(), program);
    ASSERT_TRUE(proxy.Start(argv, folder_.File("proxy.out")));
    if (!proxy.WaitUntilAccepts({port})) GTEST_SKIP() << program << " did not start: " << proxy.Why();
    for (const ProxyCase& k : cases) {
      SCOPED_TRACE(k.name);
      ScriptedPeer remote(folder_, "c.sendall(b'220 hi\\r\\n')\nline()\n");
      REQUIRE_PEER(remote);
      const Attempt a = ConnectThrough(k.type, port, k.host, remote.port(), k.user, k.password);
      EXPECT_EQ(a.code, k.code) << a.error;
      if (k.code == 0) {
        EXPECT_EQ(a.greeting, "220 hi");
      } else {
        EXPECT_EQ(a.error, k.error);
        ExpectStreamRefusal(k.type, port, k.host, remote.port(), k.user, k.password, k.code, k.error);
      }
    }
    proxy.Stop();
  }
  PeerFolder folder_;
};

TEST_F(FirewallTunnelPeers, Dante) {
  // Keeps the proxy's log when a case fails.
  struct ShowLog {
    const PeerFolder& folder;
    ~ShowLog() {
      if (::testing::Test::HasFailure()) std::printf("%s\n", folder.Read("danted.log").c_str());
    }
  } show{folder_};
  const int port = net_test::ClosedLoopbackPort();
  WriteFile(folder_.File("danted.conf"), "logoutput: " + folder_.File("danted.log") +
                                             "\ninternal: 127.0.0.1 port = " + std::to_string(port) +
                                             "\nexternal: 127.0.0.1\nclientmethod: none\nsocksmethod: none\n"
                                             "user.privileged: root\nuser.unprivileged: nobody\n"
                                             "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                                             "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 protocol: tcp }\n");
  Run("/usr/sbin/danted", {"-f", folder_.File("danted.conf"), "-p", folder_.File("danted.pid"), "-N", "1"}, port,
      {{"SOCKS 4", 2, "", "", "127.0.0.1", 0, ""},
       // dante resolves no names for SOCKS 4 clients: it refuses 4A.
       {"SOCKS 4A", 10, "", "", "localhost", kFailed, "firewall request rejected or failed"},
       {"SOCKS 5", 3, "", "", "127.0.0.1", 0, ""},
       {"SOCKS 5, a name the proxy resolves", 3, "", "", "*localhost", 0, ""}});
}

// dante's SOCKS 5 username method checks the system's password database.
// The proxy runs in a mount namespace of its own where a passwd and a
// shadow file of the test's scratch folder (the system's users and one of
// the test's, with its password) stand over /etc/passwd and /etc/shadow;
// the system's files stay as they are.
TEST_F(FirewallTunnelPeers, DanteWithUserAndPassword) {
  if (access("/usr/sbin/danted", X_OK) != 0) GTEST_SKIP() << "dante-server is not installed";
  if (getuid() != 0) GTEST_SKIP() << "a mount namespace for dante's password files needs root";
  const std::string users = peer_test::ReadWhole("/etc/passwd");
  if (users.empty()) GTEST_SKIP() << "/etc/passwd cannot be read";
  WriteFile(folder_.File("passwd"), users + (users.back() == '\n' ? "" : "\n") +
                                        "vqproxyuser:x:64123:64123::/nonexistent:/usr/sbin/nologin\n");
  const std::string hash = folder_.File("hash");
  if (std::system(("openssl passwd -6 secret > " + hash + " 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "openssl could not hash the password";
  }
  std::string hashed = folder_.Read("hash");
  while (!hashed.empty() && hashed.back() == '\n') hashed.pop_back();
  WriteFile(folder_.File("shadow"), "vqproxyuser:" + hashed + ":19000:0:99999:7:::\n");
  chmod(folder_.File("shadow").c_str(), 0600);
  const int port = net_test::ClosedLoopbackPort();
  WriteFile(folder_.File("danted.conf"), "logoutput: " + folder_.File("danted.log") +
                                             "\ninternal: 127.0.0.1 port = " + std::to_string(port) +
                                             "\nexternal: 127.0.0.1\nclientmethod: none\nsocksmethod: username\n"
                                             "user.privileged: root\nuser.unprivileged: nobody\n"
                                             "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                                             "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 protocol: tcp }\n");
  WriteFile(folder_.File("run.sh"), "mount --bind " + folder_.File("passwd") + " /etc/passwd && mount --bind " +
                                        folder_.File("shadow") + " /etc/shadow && exec /usr/sbin/danted -f " +
                                        folder_.File("danted.conf") + " -p " + folder_.File("danted.pid") +
                                        " -N 1\n");
  Run("/usr/bin/unshare", {"-m", "--propagation", "private", "/bin/sh", folder_.File("run.sh")}, port,
      {{"the right password", 3, "vqproxyuser", "secret", "127.0.0.1", 0, ""},
       {"a wrong password", 3, "vqproxyuser", "wrong", "127.0.0.1", kFailed, "firewall authentication failed: 1"},
       {"an unknown user", 3, "vqnobody", "secret", "127.0.0.1", kFailed, "firewall authentication failed: 1"},
       {"no credentials", 3, "", "", "127.0.0.1", kFailed, "no acceptable firewall authentication methods"}});
  if (::testing::Test::HasFailure()) std::printf("%s\n", folder_.Read("danted.log").c_str());
}

TEST_F(FirewallTunnelPeers, MicrosocksWithUserAndPassword) {
  const int port = net_test::ClosedLoopbackPort();
  Run("/usr/bin/microsocks", {"-i", "127.0.0.1", "-p", std::to_string(port), "-u", "joe", "-P", "secret"}, port,
      {{"the right password", 3, "joe", "secret", "127.0.0.1", 0, ""},
       {"a wrong password", 3, "joe", "wrong", "127.0.0.1", kFailed, "firewall authentication failed: 2"},
       {"no credentials", 3, "", "", "127.0.0.1", kFailed, "no acceptable firewall authentication methods"}});
}

TEST_F(FirewallTunnelPeers, Tinyproxy) {
  const int port = net_test::ClosedLoopbackPort();
  WriteFile(folder_.File("tinyproxy.conf"), "Port " + std::to_string(port) +
                                                "\nListen 127.0.0.1\nTimeout 10\nMaxClients 4\nAllow 127.0.0.1\n"
                                                "User nobody\nGroup nogroup\nLogLevel Critical\n");
  Run("/usr/bin/tinyproxy", {"-d", "-c", folder_.File("tinyproxy.conf")}, port,
      {{"CONNECT", 1, "", "", "127.0.0.1", 0, ""}});
}

TEST_F(FirewallTunnelPeers, NcatWithBasicCredentials) {
  const int port = net_test::ClosedLoopbackPort();
  Run("/usr/bin/ncat", {"-l", "-k", "127.0.0.1", std::to_string(port), "--proxy-type", "http", "--proxy-auth",
                        "joe:secret"},
      port,
      {{"the right credentials", 1, "joe", "secret", "127.0.0.1", 0, ""},
       {"no credentials", 1, "", "", "127.0.0.1", kFailed,
        "Firewall error. HTTP/1.0 407 Proxy Authentication Required."}});
}

// ssh -D as a SOCKS 4A proxy: an sshd of the test's own (host key, client
// key and authorized keys in the scratch folder, no PAM, for the current
// user) on 127.0.0.1, and an ssh client that logs in with the client key
// and keeps its known hosts in the folder. The name the tunnel sends is
// resolved by ssh; a line goes to a loopback peer and comes back reversed.
TEST_F(FirewallTunnelPeers, SshDynamicForwardSocks4A) {
  const char* const kSshd = "/usr/sbin/sshd";
  const char* const kSsh = "/usr/bin/ssh";
  if (access(kSshd, X_OK) != 0 || access(kSsh, X_OK) != 0 || access("/usr/bin/ssh-keygen", X_OK) != 0) {
    GTEST_SKIP() << "openssh-server or openssh-client is not installed";
  }
  // sshd keeps its privilege-separated child in /run/sshd.
  if (access("/run/sshd", F_OK) != 0) {
    if (getuid() != 0) GTEST_SKIP() << "sshd needs /run/sshd, which is missing, and the test is not root";
    if (mkdir("/run/sshd", 0755) != 0 && access("/run/sshd", F_OK) != 0) GTEST_SKIP() << "cannot make /run/sshd";
  }
  const passwd* user = getpwuid(getuid());
  if (user == nullptr) GTEST_SKIP() << "the current user has no name";
  for (const char* key : {"host_key", "client_key"}) {
    const std::string command = "ssh-keygen -q -t ed25519 -N '' -f " + folder_.File(key) + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "ssh-keygen could not make " << key;
  }
  WriteFile(folder_.File("authorized_keys"), folder_.Read("client_key.pub"));
  const int sshdPort = net_test::ClosedLoopbackPort();
  WriteFile(folder_.File("sshd_config"),
            "Port " + std::to_string(sshdPort) + "\nListenAddress 127.0.0.1\nHostKey " + folder_.File("host_key") +
                "\nPidFile " + folder_.File("sshd.pid") + "\nAuthorizedKeysFile " + folder_.File("authorized_keys") +
                "\nAllowUsers " + user->pw_name +
                "\nUsePAM no\nStrictModes no\nPubkeyAuthentication yes\nPasswordAuthentication no\n"
                "KbdInteractiveAuthentication no\nPermitRootLogin prohibit-password\nAllowTcpForwarding yes\n"
                "UseDNS no\nPrintMotd no\nPrintLastLog no\nMaxStartups 4\n");
  PeerProcess sshd;
  ASSERT_TRUE(sshd.Start({kSshd, "-D", "-e", "-f", folder_.File("sshd_config")}, folder_.File("sshd.out")));
  if (!sshd.WaitUntilAccepts({sshdPort})) GTEST_SKIP() << "sshd did not start: " << sshd.Why();
  const int socksPort = net_test::ClosedLoopbackPort();
  PeerProcess ssh;
  ASSERT_TRUE(ssh.Start({kSsh, "-F", "/dev/null", "-N", "-D", "127.0.0.1:" + std::to_string(socksPort), "-p",
                         std::to_string(sshdPort), "-i", folder_.File("client_key"), "-o", "IdentitiesOnly=yes",
                         "-o", "UserKnownHostsFile=" + folder_.File("known_hosts"), "-o",
                         "GlobalKnownHostsFile=/dev/null", "-o", "StrictHostKeyChecking=accept-new", "-o",
                         "BatchMode=yes", "-o", "ExitOnForwardFailure=yes", "-o", "ConnectTimeout=5",
                         std::string(user->pw_name) + "@127.0.0.1"},
                        folder_.File("ssh.out")));
  if (!ssh.WaitUntilAccepts({socksPort})) {
    GTEST_SKIP() << "ssh -D did not start: " << ssh.Why() << sshd.Output();
  }
  // A name the tunnel hands to ssh, and an address.
  for (const char* host : {"localhost", "127.0.0.1"}) {
    SCOPED_TRACE(host);
    ScriptedPeer remote(folder_, "l = line()\nc.sendall(l[::-1] + b'\\r\\n')\n");
    REQUIRE_PEER(remote);
    CommandClient c;
    c.SetTimeout(10, true);
    c.SetEol("\r\n", 2);
    c.tunnel.SetFirewallType(10);  // SOCKS 4A
    c.tunnel.SetFirewallHost("127.0.0.1");
    c.tunnel.FirewallPort = socksPort;
    ASSERT_EQ(c.ConnectTo(host, remote.port()), 0) << c.lastErrorText.CStr();
    ASSERT_EQ(c.SendVerb("tunnelled", "", "\r\n"), 0) << c.lastErrorText.CStr();
    EXPECT_STREQ(c.LastReply().CStr(), "dellennut");
    c.Disconnect();
  }
  ssh.Stop();
  sshd.Stop();
  if (::testing::Test::HasFailure()) std::printf("%s\n%s\n", ssh.Output().c_str(), sshd.Output().c_str());
}

// ---- CONNECT with NTLM, Negotiate and Digest ---------------------------------------

// Script helpers: req() reads a request's header block and logs its lines
// (a Proxy-Authorization value cut to its first 12 bytes, which tell the
// scheme and the NTLM message type); challenge() is a Base64 NTLM challenge
// message.
const char kHelpers[] = R"PY(
import base64, struct
def req():
    while True:
        l = line()
        if not l:
            return
        if l.startswith(b'Proxy-Authorization: '):
            v = l[21:]
            sp = v.find(b' ')
            l = b'Proxy-Authorization: ' + (v[:sp + 13] if sp >= 0 else v)
        log(l)
def challenge():
    flags = 0xA2888205
    info = struct.pack('<HH', 0, 0)
    body = b'NTLMSSP\0' + struct.pack('<IHHII', 2, 0, 0, 56, flags) + bytes.fromhex('0123456789abcdef') + bytes(8)
    body += struct.pack('<HHI', len(info), len(info), 56) + bytes(8) + info
    return base64.b64encode(body)
)PY";

TEST_F(FirewallTunnelScripted, AuthenticatedExchanges) {
  struct Case {
    const char* name;
    int type;
    const char* user;
    const char* script;
    const char* request;  // what the proxy logged
    int code;
    const char* result;  // the greeting on success, else the last error text
  };
  const Case kCases[] = {
      // A 407 without a body, an NTLM challenge followed by a Basic one, and
      // a 200 whose empty line and the server's first bytes arrive together.
      {"NTLM, Content-Length 0, trailing Basic, server bytes with the 200", 4, "dom\\joe",
       "req()\nc.sendall(b'HTTP/1.1 407 Auth\\r\\nProxy-Authenticate: NTLM ' + challenge() + "
       "b'\\r\\nProxy-Authenticate: Basic realm=\"x\"\\r\\nContent-Length: 0\\r\\n\\r\\n')\n"
       "req()\nc.sendall(b'HTTP/1.1 200 Connection established\\r\\nVia: 1.1 p\\r\\n\\r\\n220 hi\\r\\n')\nline()\n",
       "CONNECT 127.0.0.1:7 HTTP/1.0\nProxy-Authorization: NTLM TlRMTVNTUAAB\nProxy-Connection: Keep-Alive\n"
       "CONNECT 127.0.0.1:7 HTTP/1.0\nProxy-Authorization: NTLM TlRMTVNTUAAD\nProxy-Connection: Keep-Alive\n",
       0, "220 hi"},
      // A chunked 407 body, and a 200 split inside its header block.
      {"NTLM, a chunked 407, a split 200", 4, "joe",
       "req()\nc.sendall(b'HTTP/1.1 407 Auth\\r\\nTransfer-Encoding: chunked\\r\\nProxy-Authenticate: NTLM ' + "
       "challenge() + b'\\r\\n\\r\\n3\\r\\nabc\\r\\n')\ntime.sleep(0.2)\nc.sendall(b'2;x=y\\r\\nde\\r\\n0\\r\\n\\r\\n')\n"
       "req()\nc.sendall(b'HTTP/1.1 200 OK\\r\\nVia')\ntime.sleep(0.2)\nc.sendall(b': p\\r\\n')\ntime.sleep(0.2)\n"
       "c.sendall(b'\\r\\n220 hi\\r\\n')\nline()\n",
       "", 0, "220 hi"},
      {"Negotiate with a Content-Length body", 5, "joe",
       "req()\nc.sendall(b'HTTP/1.1 407 Auth\\r\\nProxy-Authenticate: Negotiate ' + challenge() + "
       "b'\\r\\nContent-Length: 5\\r\\n\\r\\nhello')\nreq()\nc.sendall(b'HTTP/1.0 200 OK\\r\\n\\r\\n220 hi\\r\\n')\nline()\n",
       "CONNECT 127.0.0.1:7 HTTP/1.0\nProxy-Authorization: Negotiate TlRMTVNTUAAB\nProxy-Connection: Keep-Alive\n"
       "CONNECT 127.0.0.1:7 HTTP/1.0\nProxy-Authorization: Negotiate TlRMTVNTUAAD\nProxy-Connection: Keep-Alive\n",
       0, "220 hi"},
      {"NTLM, a second 407", 4, "joe",
       "req()\nc.sendall(b'HTTP/1.1 407 Auth\\r\\nProxy-Authenticate: NTLM ' + challenge() + "
       "b'\\r\\nContent-Length: 0\\r\\n\\r\\n')\nreq()\n"
       "c.sendall(b'HTTP/1.1 407 Proxy Authentication Required\\r\\n\\r\\n')\ntime.sleep(0.5)\n",
       "", kFailed,
       "Firewall error after NTLM authentication. Expected a status code beginning with 2 but got: 407 Proxy "
       "Authentication Required"},
      {"NTLM, a first answer of 500", 4, "joe",
       "req()\nc.sendall(b'HTTP/1.1 500 Internal Server Error\\r\\n\\r\\n')\ntime.sleep(0.5)\n", "", kFailed,
       "Firewall error while attempting NTLM authentication. Expected 401 or 407 but got: 500 Internal Server "
       "Error"},
      {"NTLM, a first answer of 200 skips the authentication", 4, "joe",
       "req()\nc.sendall(b'HTTP/1.0 200 OK\\r\\n')\ntime.sleep(0.2)\nc.sendall(b'\\r\\n220 hi\\r\\n')\nline()\n", "",
       0, "220 hi"},
      // Digest: the Basic challenge before the Digest one is passed over, the
      // 407's body is skipped, and the 200 with the server's bytes in one
      // piece completes the tunnel without losing them.
      {"Digest, a body, a Basic challenge first", 6, "joe",
       "req()\nc.sendall(b'HTTP/1.1 407 Auth\\r\\nProxy-Authenticate: Basic realm=\"x\"\\r\\n"
       "Proxy-Authenticate: Digest realm=\"r\", nonce=\"abc\", qop=\"auth\"\\r\\nContent-Length: 4\\r\\n\\r\\nbody')\n"
       "req()\nc.sendall(b'HTTP/1.1 200 OK\\r\\nVia: p\\r\\n\\r\\n220 hi\\r\\n')\nline()\n",
       "CONNECT 127.0.0.1:7 HTTP/1.0\nHost: 127.0.0.1:7\nContent-Length: 0\nProxy-Connection: Keep-Alive\n"
       "Pragma: no-cache\n"
       "CONNECT 127.0.0.1:7 HTTP/1.0\nHost: 127.0.0.1:7\nContent-Length: 0\nProxy-Connection: Keep-Alive\n"
       "Pragma: no-cache\nProxy-Authorization: Digest username=\"jo\n",
       0, "220 hi"},
      {"Digest, only a Basic challenge, a chunked body", 6, "joe",
       "req()\nc.sendall(b'HTTP/1.1 407 Auth\\r\\nProxy-Authenticate: Basic realm=\"x\"\\r\\n"
       "Transfer-Encoding: chunked\\r\\n\\r\\n4\\r\\nbody\\r\\n0\\r\\n\\r\\n')\n"
       "req()\nc.sendall(b'HTTP/1.1 204 Fine\\r\\n\\r\\n220 hi\\r\\n')\nline()\n",
       "CONNECT 127.0.0.1:7 HTTP/1.0\nHost: 127.0.0.1:7\nContent-Length: 0\nProxy-Connection: Keep-Alive\n"
       "Pragma: no-cache\n"
       "CONNECT 127.0.0.1:7 HTTP/1.0\nHost: 127.0.0.1:7\nContent-Length: 0\nProxy-Connection: Keep-Alive\n"
       "Pragma: no-cache\nProxy-Authorization: \n",
       0, "220 hi"},
      {"Digest, a first answer of 500", 6, "joe",
       "req()\nc.sendall(b'HTTP/1.1 500 Oops\\r\\n\\r\\n')\ntime.sleep(0.5)\n", "", kFailed,
       "Firewall error while attempting digest authentication. Expected 401 or 407 but got: 500 Oops"},
      {"Digest, a second 407", 6, "joe",
       "req()\nc.sendall(b'HTTP/1.1 407 A\\r\\nProxy-Authenticate: Digest realm=\"r\", nonce=\"n\"\\r\\n"
       "Content-Length: 0\\r\\n\\r\\n')\nreq()\nc.sendall(b'HTTP/1.1 407 Again\\r\\n\\r\\n')\ntime.sleep(0.5)\n",
       "", kFailed,
       "Firewall error after digest authentication. Expected a status code beginning with 2 but got: 407 Again"},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    ScriptedPeer peer(folder_, std::string(kHelpers) + k.script);
    REQUIRE_PEER(peer);
    const Attempt a = ConnectThrough(k.type, peer.port(), "127.0.0.1", 7, k.user, "secret");
    EXPECT_EQ(a.code, k.code) << a.error;
    EXPECT_EQ(k.code == 0 ? a.greeting : a.error, k.result);
    if (*k.request != 0) {
      EXPECT_EQ(peer.Log(), k.request);
    }
  }
}

// squid offering Digest (digest_file_auth over a password file) and NTLM
// (ntlm_fake_auth, which accepts any user) in the same 407, each with a
// body: the tunnel answers the challenge of its own scheme.
TEST_F(FirewallTunnelPeers, SquidDigestAndNtlm) {
  const PeerFolder& folder = folder_;
  const char* const kSquid = "/usr/sbin/squid";
  if (access(kSquid, X_OK) != 0) GTEST_SKIP() << "squid is not installed";
  if (access("/usr/lib/squid/digest_file_auth", X_OK) != 0 || access("/usr/lib/squid/ntlm_fake_auth", X_OK) != 0) {
    GTEST_SKIP() << "squid's authentication helpers are not installed";
  }
  // squid drops to its own user: it writes its logs into the folder.
  chmod(folder.Path().c_str(), 0777);
  const int port = net_test::ClosedLoopbackPort();
  std::ofstream(folder.File("passwd")) << "joe:secret\n";
  std::ofstream(folder.File("squid.conf"))
      << "visible_hostname localhost\nhttp_port 127.0.0.1:" << port << "\npid_filename " << folder.File("squid.pid")
      << "\ncache_log "
      << folder.File("cache.log") << "\naccess_log " << folder.File("access.log") << "\ncoredump_dir "
      << folder.Path() << "\ncache deny all\ncache_mem 1 MB\nshutdown_lifetime 0 seconds\npinger_enable off\n"
      << "auth_param digest program /usr/lib/squid/digest_file_auth " << folder.File("passwd")
      << "\nauth_param digest realm velquor\nauth_param digest children 1\n"
      << "auth_param ntlm program /usr/lib/squid/ntlm_fake_auth\nauth_param ntlm children 1\n"
      << "acl authed proxy_auth REQUIRED\nhttp_access allow authed\nhttp_access deny all\n";
  PeerProcess proxy;
  ASSERT_TRUE(proxy.Start({kSquid, "-N", "-f", folder.File("squid.conf")}, folder.File("squid.out")));
  if (!proxy.WaitUntilAccepts({port})) GTEST_SKIP() << "squid did not start: " << proxy.Why();
  struct Case {
    const char* name;
    int type;
    const char* user;
    const char* password;
    int code;
    const char* error;
  };
  const Case kCases[] = {
      {"Digest", 6, "joe", "secret", 0, ""},
      {"Digest, a wrong password", 6, "joe", "wrong", kFailed,
       "Firewall error after digest authentication. Expected a status code beginning with 2 but got: 407 Proxy "
       "Authentication Required"},
      {"NTLM", 4, "DOMAIN\\joe", "secret", 0, ""},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    ScriptedPeer remote(folder, "c.sendall(b'220 hi\\r\\n')\nline()\n");
    REQUIRE_PEER(remote);
    const Attempt a = ConnectThrough(k.type, port, "127.0.0.1", remote.port(), k.user, k.password);
    EXPECT_EQ(a.code, k.code) << a.error;
    EXPECT_EQ(k.code == 0 ? a.greeting : a.error, k.code == 0 ? "220 hi" : k.error);
  }
  proxy.Stop();
  if (::testing::Test::HasFailure()) std::printf("%s\n", folder.Read("cache.log").c_str());
}

}  // namespace
}  // namespace velquor
