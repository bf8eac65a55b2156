// The Telnet component through its exported functions: creation defaults,
// the Timeout clamp and TLS switches; against a scripted peer the wire
// bytes of every send (the urgent one out of band), the events of a
// received stream split over two blocks, a 2000-byte sub-negotiation, a
// send with Timeout 0 that does not fit (35 and BytesSent); TLS from the
// start against openssl s_server; and option negotiation with
// inetutils-telnetd started by openbsd-inetd.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net/client/scripted_peer.h"
#include "transfer/inetd_peer.h"
#include "velquor/transfer/telnet.h"

namespace velquor {
namespace {

using peer_test::PeerFolder;
using peer_test::ScriptedPeer;

struct Host {
  std::vector<std::string> events;
  std::string data;
  std::vector<std::string> subOptions;
  int errors191 = 0;
  // Called with each ConnectionStatus event's text, when set.
  std::function<void(const std::string&)> onStatus;
  static int Sink(void* context, int id, int, void** argv, int* lens) {
    Host& h = *static_cast<Host*>(context);
    const auto num = [&](int i) { return static_cast<int>(reinterpret_cast<intptr_t>(argv[i])); };
    switch (id) {
      case VELQUOR_TELNET_EVENT_CONNECTIONSTATUS:
        if (h.onStatus) h.onStatus(static_cast<const char*>(argv[0]));
        break;
      case VELQUOR_TELNET_EVENT_DATAIN: {
        const char* bytes = static_cast<const char*>(argv[0]);
        EXPECT_EQ(bytes[lens[0]], 0) << "DataIn bytes end in NUL";
        h.data.append(bytes, lens[0]);
        h.events.push_back("DataIn " + std::string(bytes, lens[0]));
        break;
      }
      case VELQUOR_TELNET_EVENT_SUBOPTION:
        h.subOptions.emplace_back(static_cast<const char*>(argv[0]), lens[0]);
        h.events.push_back("SubOption " + std::to_string(lens[0]));
        break;
      case VELQUOR_TELNET_EVENT_COMMAND: h.events.push_back("Command " + std::to_string(num(0))); break;
      case VELQUOR_TELNET_EVENT_DO: h.events.push_back("Do " + std::to_string(num(0))); break;
      case VELQUOR_TELNET_EVENT_DONT: h.events.push_back("Dont " + std::to_string(num(0))); break;
      case VELQUOR_TELNET_EVENT_WILL: h.events.push_back("Will " + std::to_string(num(0))); break;
      case VELQUOR_TELNET_EVENT_WONT: h.events.push_back("Wont " + std::to_string(num(0))); break;
      case VELQUOR_TELNET_EVENT_ERROR:
        if (num(0) == VELQUOR_TELNET_ERR_SUBOPTION_LONG) {
          EXPECT_STREQ(static_cast<const char*>(argv[1]), "SubOption string too long. Truncated.");
          ++h.errors191;
        } else {
          h.events.push_back("Error " + std::to_string(num(0)));
        }
        break;
      case VELQUOR_TELNET_EVENT_DISCONNECTED: h.events.push_back("Disconnected"); break;
      default: break;
    }
    return 0;
  }
  Host() : handle(Velquor_Telnet_Create(&Host::Sink, this, 0)) {}
  ~Host() { Velquor_Telnet_Destroy(handle); }
  int64_t Int(int property) {
    int length = 0;
    return reinterpret_cast<intptr_t>(Velquor_Telnet_Get(handle, property, 0, &length, nullptr));
  }
  std::string Text(int property) {
    int length = 0;
    const char* text = static_cast<const char*>(Velquor_Telnet_Get(handle, property, 0, &length, nullptr));
    return text != nullptr ? text : "";
  }
  int SetInt(int property, int value) {
    return Velquor_Telnet_Set(handle, property, 0, reinterpret_cast<void*>(static_cast<intptr_t>(value)), 0);
  }
  int SetText(int property, const std::string& text) {
    return Velquor_Telnet_Set(handle, property, 0, text.c_str(), static_cast<int>(text.size()));
  }
  int Do(int method, std::vector<void*> args = {}, std::vector<int> lens = {}) {
    lens.resize(args.size() + 1);
    args.resize(args.size() + 1);
    return Velquor_Telnet_Do(handle, method, static_cast<int>(args.size()) - 1, args.data(), lens.data(), nullptr);
  }
  int DoInt(int method, int value) { return Do(method, {reinterpret_cast<void*>(static_cast<intptr_t>(value))}); }
  int DoBytes(int method, const std::string& bytes) {
    return Do(method, {const_cast<char*>(bytes.data())}, {static_cast<int>(bytes.size())});
  }
  int DoText(int method, const std::string& text) { return Do(method, {const_cast<char*>(text.c_str())}); }
  int Connect(int port) {
    SetText(VELQUOR_TELNET_PROP_REMOTEHOST, "127.0.0.1");
    SetInt(VELQUOR_TELNET_PROP_REMOTEPORT, port);
    return Do(VELQUOR_TELNET_METHOD_CONNECT);
  }
  // DoEvents until pred holds or the time is up.
  template <typename Pred>
  bool PumpUntil(Pred pred, int millis = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Do(VELQUOR_TELNET_METHOD_DOEVENTS);
    }
    return true;
  }
  bool Saw(const std::string& event) const {
    for (const std::string& e : events) {
      if (e == event) return true;
    }
    return false;
  }
  std::string LastError() { return Velquor_Telnet_GetLastError(handle); }
  void* handle;
};

TEST(TelnetComponent, DefaultsAndSettings) {
  Host h;
  const struct {
    int property;
    int64_t value;
  } kDefaults[] = {
      {VELQUOR_TELNET_PROP_REMOTEPORT, 23}, {VELQUOR_TELNET_PROP_TIMEOUT, 0},    {VELQUOR_TELNET_PROP_SSLSTARTMODE, 3},
      {VELQUOR_TELNET_PROP_SSLENABLED, 0},  {VELQUOR_TELNET_PROP_TRANSPARENT, 0}, {VELQUOR_TELNET_PROP_LINGER, 1},
      {VELQUOR_TELNET_PROP_KEEPALIVE, 0},   {VELQUOR_TELNET_PROP_ACCEPTDATA, 1},  {VELQUOR_TELNET_PROP_CONNECTED, 0},
      {VELQUOR_TELNET_PROP_FIREWALLTYPE, 0}, {VELQUOR_TELNET_PROP_FIREWALLAUTODETECT, 0},
  };
  for (const auto& d : kDefaults) EXPECT_EQ(h.Int(d.property), d.value) << d.property;
  EXPECT_EQ(h.SetInt(VELQUOR_TELNET_PROP_TIMEOUT, 3000000), 0);
  EXPECT_EQ(h.Int(VELQUOR_TELNET_PROP_TIMEOUT), 2147483);
  EXPECT_EQ(h.SetInt(VELQUOR_TELNET_PROP_FIREWALLAUTODETECT, 1), 0);
  EXPECT_EQ(h.Int(VELQUOR_TELNET_PROP_FIREWALLAUTODETECT), 0);
  EXPECT_EQ(h.SetInt(VELQUOR_TELNET_PROP_SSLSTARTMODE, 1), 0);
  EXPECT_EQ(h.Int(VELQUOR_TELNET_PROP_SSLENABLED), 1);
  EXPECT_EQ(h.SetInt(VELQUOR_TELNET_PROP_SSLCERTSTORETYPE, 20), VELQUOR_TELNET_ERR_STORE_TYPE);
  for (int property : {VELQUOR_TELNET_PROP_CONNECTED, VELQUOR_TELNET_PROP_BYTESSENT, VELQUOR_TELNET_PROP_ACCEPTDATA,
                       VELQUOR_TELNET_PROP_SSLSERVERCERTSUBJECT}) {
    EXPECT_EQ(h.SetInt(property, 1), -1) << property;
  }
  EXPECT_EQ(h.SetInt(VELQUOR_TELNET_PROP_TRANSPARENT, 1), 0);
  EXPECT_EQ(h.Do(VELQUOR_TELNET_METHOD_RESET), 0);
  EXPECT_EQ(h.Int(VELQUOR_TELNET_PROP_TRANSPARENT), 0);
  EXPECT_EQ(h.Int(VELQUOR_TELNET_PROP_REMOTEPORT), 23);
}

// Every send puts exactly its bytes on the wire; the urgent text's byte
// arrives out of band.
TEST(TelnetComponent, WireBytesOfEverySend) {
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  const std::string sub(1500, 'S');
  // 2 + 3 * 4 + 8 + 1024 + 2 + 3 + 1 normal bytes; "!" is urgent.
  ScriptedPeer peer(folder, R"PY(
want = 2 + 12 + 8 + 1024 + 2 + 3 + 1
got = b""
while len(got) < want:
    d = c.recv(65536)
    if not d: break
    got += d
log(got.hex())
oob = b""
# Urgent data does not make the socket readable: poll it without waiting.
c.setblocking(False)
for i in range(200):
    try:
        oob = c.recv(1, socket.MSG_OOB)
        break
    except (BlockingIOError, OSError):
        time.sleep(0.01)
log("OOB " + oob.hex())
)PY");
  REQUIRE_PEER(peer);
  Host h;
  ASSERT_EQ(h.Connect(peer.port()), 0) << h.LastError();
  EXPECT_EQ(h.DoInt(VELQUOR_TELNET_METHOD_SENDCOMMAND, 244 + 256), 0);  // the low byte only
  EXPECT_EQ(h.DoInt(VELQUOR_TELNET_METHOD_SENDWILLOPTION, 24), 0);
  EXPECT_EQ(h.DoInt(VELQUOR_TELNET_METHOD_SENDWONTOPTION, 1), 0);
  EXPECT_EQ(h.DoInt(VELQUOR_TELNET_METHOD_SENDDOOPTION, 3), 0);
  EXPECT_EQ(h.DoInt(VELQUOR_TELNET_METHOD_SENDDONTOPTION, 5), 0);
  EXPECT_EQ(h.DoBytes(VELQUOR_TELNET_METHOD_SENDDOSUBOPTION, std::string("\x18\x00VT", 4)), 0);
  EXPECT_EQ(h.DoBytes(VELQUOR_TELNET_METHOD_SENDDOSUBOPTION, sub), 0);
  EXPECT_EQ(h.DoText(VELQUOR_TELNET_METHOD_SENDTEXT, "hi"), 0);
  EXPECT_EQ(h.DoBytes(VELQUOR_TELNET_METHOD_SEND, std::string("\x00\xff\x01", 3)), 0);
  EXPECT_EQ(h.Int(VELQUOR_TELNET_PROP_BYTESSENT), 3);
  EXPECT_EQ(h.DoText(VELQUOR_TELNET_METHOD_SENDURGENTTEXT, "u!"), 0);
  std::string expected = "fff4" "fffb18" "fffc01" "fffd03" "fffe05" "fffa18005654fff0" "fffa";
  for (int i = 0; i < 1020; ++i) expected += "53";
  expected += "fff0" "6869" "00ff01" "75";
  const std::string log = peer.Log();
  EXPECT_EQ(log, expected + "\nOOB 21\n");
  h.Do(VELQUOR_TELNET_METHOD_DISCONNECT);
}

// What the server sends, in two blocks split inside a sub-negotiation, and
// a sub-negotiation of 2000 parameter bytes.
TEST(TelnetComponent, ReceivedStreamBecomesEvents) {
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  ScriptedPeer peer(folder, R"PY(
c.sendall(b"ab\xff\xffcd\xff\xfd\x18\xff\xf6\xff\xfa\x18")
time.sleep(0.3)
c.sendall(b"\x00AB\xf0C\xff\xf0" + b"\xff\xfa\x27" + b"P" * 2000 + b"\xff\xf0end")
log(b"GOT " + line())
)PY");
  REQUIRE_PEER(peer);
  Host h;
  ASSERT_EQ(h.Connect(peer.port()), 0) << h.LastError();
  ASSERT_TRUE(h.PumpUntil([&] { return h.data.find("end") != std::string::npos; })) << h.data;
  EXPECT_EQ(h.data, "ab\xff" "cdend");
  EXPECT_TRUE(h.Saw("Do 24"));
  EXPECT_TRUE(h.Saw("Command 246"));
  ASSERT_EQ(h.subOptions.size(), 2u);
  EXPECT_EQ(h.subOptions[0], std::string("\x18\x00" "AB\xf0" "C", 6));
  EXPECT_EQ(h.subOptions[1], "\x27" + std::string(1020, 'P'));
  EXPECT_EQ(h.errors191, 980);
  // Nothing is answered on the host's behalf: the line the host sends is
  // all the server gets.
  h.DoText(VELQUOR_TELNET_METHOD_SENDTEXT, "bye\n");
  EXPECT_EQ(peer.Log(), "GOT bye\n");
  h.Do(VELQUOR_TELNET_METHOD_DISCONNECT);
}

// SSLStartMode 1: TLS from the connect on, to openssl s_server (its
// certificate accepted in advance); SSLStartMode 2 connects in plain.
TEST(TelnetComponent, ImplicitTlsAndExplicitPlain) {
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  {
    peer_test::OpensslServer server(folder, {"-rev"});
    if (!server.ok()) GTEST_SKIP() << "openssl s_server did not start";
    Host h;
    ASSERT_EQ(h.SetInt(VELQUOR_TELNET_PROP_SSLSTARTMODE, 1), 0);
    ASSERT_EQ(h.SetText(VELQUOR_TELNET_PROP_SSLACCEPTSERVERCERTENCODED, folder.Read("cert.pem")), 0) << h.LastError();
    ASSERT_EQ(h.Connect(server.port()), 0) << h.LastError();
    EXPECT_EQ(h.DoText(VELQUOR_TELNET_METHOD_SENDTEXT, "hello\n"), 0);
    EXPECT_TRUE(h.PumpUntil([&] { return h.data.find("olleh") != std::string::npos; })) << h.data;
    h.Do(VELQUOR_TELNET_METHOD_DISCONNECT);
  }
  ScriptedPeer peer(folder, "log(peek().hex())\n");
  REQUIRE_PEER(peer);
  Host h;
  ASSERT_EQ(h.SetInt(VELQUOR_TELNET_PROP_SSLSTARTMODE, 2), 0);
  ASSERT_EQ(h.Connect(peer.port()), 0) << h.LastError();
  EXPECT_EQ(h.DoText(VELQUOR_TELNET_METHOD_SENDTEXT, "plain"), 0);
  EXPECT_EQ(peer.Log(), "706c61696e\n");
  h.Do(VELQUOR_TELNET_METHOD_DISCONNECT);
}

// Through a proxy: a tunnel granted carries the session; one that the
// proxy refuses, or hangs up during its handshake, ends the connect at once
// with the tunnel's own code and text.
TEST(TelnetComponent, AProxyThatRefusesOrHangsUp) {
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  struct Case {
    const char* name;
    int type;
    const char* script;
    int code;
    const char* text;
  };
  const Case cases[] = {
      {"SOCKS 5 granted", 3,
       "c.recv(64)\nc.sendall(b'\\x05\\x00')\nc.recv(64)\nc.sendall(b'\\x05\\x00\\x00\\x01' + bytes(6) + b'hi')\n"
       "time.sleep(1)\n",
       0, ""},
      {"SOCKS 5 method 255", 3, "c.recv(64)\nc.sendall(b'\\x05\\xff')\ntime.sleep(3)\n", 118,
       "no acceptable firewall authentication methods"},
      {"SOCKS 5, closed after the greeting", 3, "c.recv(64)\n", 276, "Peer disconnected"},
      {"SOCKS 4, closed after the request", 2, "c.recv(64)\n", 276, "Peer disconnected"},
      {"CONNECT, a status line alone", 1, "line()\nline()\nc.sendall(b'HTTP/1.1 200 OK\\r\\n')\n", 276,
       "Peer disconnected"},
  };
  for (int timeout : {0, 5}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.name) + ", Timeout " + std::to_string(timeout));
      ScriptedPeer peer(folder, k.script);
      REQUIRE_PEER(peer);
      Host h;
      h.SetInt(VELQUOR_TELNET_PROP_TIMEOUT, timeout);
      h.SetInt(VELQUOR_TELNET_PROP_FIREWALLTYPE, k.type);
      h.SetText(VELQUOR_TELNET_PROP_FIREWALLHOST, "127.0.0.1");
      h.SetInt(VELQUOR_TELNET_PROP_FIREWALLPORT, peer.port());
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(h.Connect(7), k.code);
      EXPECT_EQ(h.LastError(), k.text);
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
      EXPECT_EQ(h.Int(VELQUOR_TELNET_PROP_CONNECTED), k.code == 0 ? 1 : 0);
      if (k.code == 0) {
        EXPECT_TRUE(h.PumpUntil([&] { return h.data == "hi"; })) << h.data;
        h.Do(VELQUOR_TELNET_METHOD_DISCONNECT);
      }
    }
  }
}

// What the host sends while the proxy's handshake runs (here from the
// ConnectionStatus event that says the proxy's connection is up) is
// refused: it does not go out ahead of or inside the handshake, where the
// proxy would read it as its protocol. The handshake and the host's later
// data reach the proxy as they are.
TEST(TelnetComponent, AHostSendDuringTheProxyHandshakeIsRefused) {
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  ScriptedPeer peer(folder, R"PY(
log(c.recv(64).hex())
c.sendall(b'\x05\x00')
log(c.recv(64)[:4].hex())
c.sendall(b'\x05\x00\x00\x01' + bytes(6))
log(c.recv(64))
)PY");
  REQUIRE_PEER(peer);
  Host h;
  h.SetInt(VELQUOR_TELNET_PROP_TIMEOUT, 5);
  h.SetInt(VELQUOR_TELNET_PROP_FIREWALLTYPE, 3);
  h.SetText(VELQUOR_TELNET_PROP_FIREWALLHOST, "127.0.0.1");
  h.SetInt(VELQUOR_TELNET_PROP_FIREWALLPORT, peer.port());
  std::vector<int> sends;
  h.onStatus = [&](const std::string& status) {
    if (status == "Firewall connection complete.") {
      sends.push_back(h.DoText(VELQUOR_TELNET_METHOD_SENDTEXT, "early"));
      sends.push_back(h.DoBytes(VELQUOR_TELNET_METHOD_SEND, "early"));
    }
  };
  ASSERT_EQ(h.Connect(7), 0) << h.LastError();
  ASSERT_EQ(sends.size(), 2u);
  for (int rc : sends) EXPECT_NE(rc, 0);
  EXPECT_EQ(h.DoText(VELQUOR_TELNET_METHOD_SENDTEXT, "after"), 0) << h.LastError();
  EXPECT_EQ(peer.Log(), "050100\n05010001\nafter\n");
  h.Do(VELQUOR_TELNET_METHOD_DISCONNECT);
}

// With Timeout 0 a send that does not fit returns 35 at once, and BytesSent
// tells how much the socket took.
TEST(TelnetComponent, NonBlockingSendThatDoesNotFit) {
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  ScriptedPeer peer(folder, "time.sleep(3)\n");
  REQUIRE_PEER(peer);
  Host h;
  ASSERT_EQ(h.Connect(peer.port()), 0) << h.LastError();
  const std::string big(32 << 20, 'x');
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(h.DoBytes(VELQUOR_TELNET_METHOD_SEND, big), VELQUOR_TELNET_ERR_WOULD_BLOCK);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  const int64_t sent = h.Int(VELQUOR_TELNET_PROP_BYTESSENT);
  EXPECT_GT(sent, 0);
  EXPECT_LT(sent, static_cast<int64_t>(big.size()));
  h.Do(VELQUOR_TELNET_METHOD_DISCONNECT);
}

// inetutils-telnetd offers and asks for options; the host answers: it will
// send a terminal type, refuses every other option of its own, and takes
// the server's ECHO and SUPPRESS-GO-AHEAD. The server then asks for the
// terminal type in a sub-negotiation and, once answered, prompts for a
// login.
// "" when this process can allocate a pseudo-terminal and open its other
// side, as telnetd does for each session (forkpty), else why not: a
// chroot or container may have no /dev/ptmx or no devpts.
std::string PtyUnavailable() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) {
    return std::string("no pseudo-terminal can be allocated here (posix_openpt: ") + strerror(errno) + ")";
  }
  std::string why;
  const char* name = nullptr;
  if (grantpt(master) != 0 || unlockpt(master) != 0 || (name = ptsname(master)) == nullptr) {
    why = std::string("a pseudo-terminal cannot be unlocked here (") + strerror(errno) + ")";
  } else {
    const int slave = open(name, O_RDWR | O_NOCTTY);
    if (slave < 0) {
      why = std::string("the other side of a pseudo-terminal cannot be opened here (") + name + ": " +
            strerror(errno) + ")";
    } else {
      close(slave);
    }
  }
  close(master);
  return why;
}

TEST(TelnetComponent, NegotiatesWithInetutilsTelnetd) {
  if (const std::string why = PtyUnavailable(); !why.empty()) GTEST_SKIP() << "telnetd needs a terminal: " << why;
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  inetd_test::InetdService inetd;
  if (!inetd.Start(folder.Path(), {"/usr/sbin/telnetd", "telnetd", "-h"})) {
    GTEST_SKIP() << "inetutils-telnetd under openbsd-inetd did not start (scripts/install-deps.sh)";
  }
  Host h;
  ASSERT_EQ(h.Connect(inetd.port()), 0) << h.LastError();
  size_t handled = 0;
  bool answeredType = false;
  const bool prompted = h.PumpUntil(
      [&] {
        for (; handled < h.events.size(); ++handled) {
          const std::string& e = h.events[handled];
          const int option = std::atoi(e.c_str() + e.find(' ') + 1);
          if (e.rfind("Do ", 0) == 0) {
            h.DoInt(option == 24 ? VELQUOR_TELNET_METHOD_SENDWILLOPTION : VELQUOR_TELNET_METHOD_SENDWONTOPTION, option);
          } else if (e.rfind("Will ", 0) == 0) {
            h.DoInt(option == 1 || option == 3 ? VELQUOR_TELNET_METHOD_SENDDOOPTION
                                               : VELQUOR_TELNET_METHOD_SENDDONTOPTION,
                    option);
          }
        }
        if (!answeredType) {
          for (const std::string& s : h.subOptions) {
            if (s == std::string("\x18\x01", 2)) {
              EXPECT_EQ(h.DoBytes(VELQUOR_TELNET_METHOD_SENDDOSUBOPTION, std::string("\x18\x00" "VT100", 7)), 0);
              answeredType = true;
            }
          }
        }
        return h.data.find("login:") != std::string::npos;
      },
      10000);
  EXPECT_TRUE(h.Saw("Do 24")) << "the server asks for the terminal type";
  EXPECT_TRUE(answeredType) << "the server sent IAC SB TTYPE SEND IAC SE";
  EXPECT_TRUE(h.Saw("Will 1")) << "the server offers to echo";
  EXPECT_TRUE(prompted) << h.data << "\n" << inetd.Log();
  h.Do(VELQUOR_TELNET_METHOD_DISCONNECT);
}

}  // namespace
}  // namespace velquor
