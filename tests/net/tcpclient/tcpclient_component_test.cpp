// The TCPClient component through its exported functions: creation
// defaults, read-only properties, the TLS switches, the methods that do
// nothing, the operations that need a positive Timeout, the Timeout clamp,
// the certificate settings, and live links to scripted servers (a line as a
// NUL-terminated DataIn, a non-blocking send that does not fit, run-loop
// mode with events only through the host's dispatch) and to openssl
// s_server (the application's verdict on its certificate, or the
// certificate accepted in advance, and a TLS 1.2 session resumed on the next
// connection).
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/client/scripted_peer.h"
#include "tls/engine/go_program.h"
#include "velquor/net/tcpclient.h"

namespace velquor {
namespace {

struct Host {
  std::vector<std::string> events;
  // SSLServerAuthentication: the subjects seen, and the verdict written back
  // (-1 leaves the engine's).
  std::vector<std::string> certificateSubjects;
  int verdict = -1;
  // Run-loop mode: the socket and interest the component asked the host to
  // watch, and events that arrived outside the host's dispatch call.
  int watchedSocket = -1;
  int64_t watchedMask = 0;
  bool inDispatch = false;
  std::vector<std::string> eventsOutsideDispatch;
  // Disconnected: "code description".
  std::vector<std::string> disconnects;
  // Set: every DataIn calls Disconnect (counting the calls that fail) and is
  // counted instead of recorded, and one after Disconnected is counted apart.
  bool disconnectFromDataIn = false;
  int dataIn = 0, dataInAfterDisconnected = 0, disconnectRefused = 0;
  static int Sink(void* context, int id, int argc, void** argv, int* lens) {
    Host& h = *static_cast<Host*>(context);
    if (id == VELQUOR_TCPCLIENT_EVENT_DATAIN && h.disconnectFromDataIn) {
      ++h.dataIn;
      if (!h.disconnects.empty()) ++h.dataInAfterDisconnected;
      if (h.Do(VELQUOR_TCPCLIENT_METHOD_DISCONNECT) != 0) ++h.disconnectRefused;
      return 0;
    }
    if (id == 2001 && argc >= 3) {
      h.watchedSocket = static_cast<int>(reinterpret_cast<intptr_t>(argv[0]));
      h.watchedMask = reinterpret_cast<intptr_t>(argv[1]);
      argv[2] = &h.watchedSocket;  // the host's handle for the socket
      return 0;
    }
    if (id == 2002) {
      h.watchedSocket = -1;
      return 0;
    }
    if (id < 2000 && h.watchedSocket >= 0 && !h.inDispatch) h.eventsOutsideDispatch.push_back(std::to_string(id));
    if (id == VELQUOR_TCPCLIENT_EVENT_SSLSERVERAUTHENTICATION && argc >= 5) {
      h.certificateSubjects.push_back(static_cast<const char*>(argv[1]));
      if (h.verdict >= 0) argv[4] = reinterpret_cast<void*>(static_cast<intptr_t>(h.verdict));
      h.events.push_back("event 7");
    } else if (id == VELQUOR_TCPCLIENT_EVENT_DATAIN && argc >= 1) {
      const char* data = static_cast<const char*>(argv[0]);
      // The byte after the data reads as NUL while the handler runs.
      h.events.push_back("DataIn " + std::string(data, lens[0]) + (data[lens[0]] == 0 ? " NUL" : " no NUL"));
    } else if (id == VELQUOR_TCPCLIENT_EVENT_ERROR && argc >= 2) {
      h.events.push_back("Error " + std::to_string(reinterpret_cast<intptr_t>(argv[0])) + " " +
                         static_cast<const char*>(argv[1]));
    } else if (id == VELQUOR_TCPCLIENT_EVENT_CONNECTED) {
      h.events.push_back("Connected " + std::to_string(reinterpret_cast<intptr_t>(argv[0])));
    } else if (id < 2000) {
      h.events.push_back("event " + std::to_string(id));
    }
    if (id == VELQUOR_TCPCLIENT_EVENT_DISCONNECTED && argc >= 2) {
      h.disconnects.push_back(std::to_string(reinterpret_cast<intptr_t>(argv[0])) + " " +
                              static_cast<const char*>(argv[1]));
    }
    return 0;
  }
  Host() : handle(Velquor_TCPClient_Create(&Host::Sink, this, 0)) {}
  ~Host() { Velquor_TCPClient_Destroy(handle); }
  int64_t Int(int property) {
    int length = 0;
    return reinterpret_cast<intptr_t>(Velquor_TCPClient_Get(handle, property, 0, &length, nullptr));
  }
  std::string Text(int property) {
    int length = 0;
    const char* text = static_cast<const char*>(Velquor_TCPClient_Get(handle, property, 0, &length, nullptr));
    return text != nullptr ? text : "";
  }
  int SetInt(int property, int value) {
    return Velquor_TCPClient_Set(handle, property, 0, reinterpret_cast<void*>(static_cast<intptr_t>(value)), 0);
  }
  int SetText(int property, const std::string& text) {
    return Velquor_TCPClient_Set(handle, property, 0, text.c_str(), static_cast<int>(text.size()));
  }
  int Configure(const std::string& setting) {
    return Do(VELQUOR_TCPCLIENT_METHOD_CONFIG, {const_cast<char*>(setting.c_str())});
  }
  bool Saw(const std::string& event) const {
    for (const std::string& e : events) {
      if (e == event) return true;
    }
    return false;
  }
  int Do(int method, std::vector<void*> args = {}) {
    args.resize(args.size() + 1);
    std::vector<int> lens(args.size());
    return Velquor_TCPClient_Do(handle, method, static_cast<int>(args.size()) - 1, args.data(), lens.data(),
                                nullptr);
  }
  std::string LastError() { return Velquor_TCPClient_GetLastError(handle); }
  void* handle;
};

TEST(TcpClientComponent, DefaultsAndReadOnlyProperties) {
  Host h;
  const struct {
    int property;
    int64_t value;
  } kDefaults[] = {
      {VELQUOR_TCPCLIENT_PROP_TIMEOUT, 60},    {VELQUOR_TCPCLIENT_PROP_SSLSTARTMODE, 3},
      {VELQUOR_TCPCLIENT_PROP_SSLENABLED, 0},  {VELQUOR_TCPCLIENT_PROP_LINGER, 1},
      {VELQUOR_TCPCLIENT_PROP_KEEPALIVE, 0},   {VELQUOR_TCPCLIENT_PROP_SSLPROVIDER, 0},
      {VELQUOR_TCPCLIENT_PROP_ACCEPTDATA, 1},  {VELQUOR_TCPCLIENT_PROP_CONNECTED, 0},
      {VELQUOR_TCPCLIENT_PROP_FIREWALLTYPE, 0}, {VELQUOR_TCPCLIENT_PROP_FIREWALLPORT, 0},
      {VELQUOR_TCPCLIENT_PROP_REMOTEPORT, 0},  {VELQUOR_TCPCLIENT_PROP_RECORDLENGTH, 0},
  };
  for (const auto& d : kDefaults) EXPECT_EQ(h.Int(d.property), d.value) << d.property;
  int length = -1;
  Velquor_TCPClient_Get(h.handle, VELQUOR_TCPCLIENT_PROP_EOL, 0, &length, nullptr);
  EXPECT_EQ(length, 0);
  for (int property : {VELQUOR_TCPCLIENT_PROP_CONNECTED, VELQUOR_TCPCLIENT_PROP_BYTESSENT,
                       VELQUOR_TCPCLIENT_PROP_ACCEPTDATA, VELQUOR_TCPCLIENT_PROP_READYTOSEND,
                       VELQUOR_TCPCLIENT_PROP_RECORDLENGTH, VELQUOR_TCPCLIENT_PROP_SSLSERVERCERTSUBJECT}) {
    EXPECT_EQ(h.SetInt(property, 1), -1) << property;
  }
  EXPECT_EQ(h.SetInt(VELQUOR_TCPCLIENT_PROP_FIREWALLAUTODETECT, 1), 0);
  EXPECT_EQ(h.Int(VELQUOR_TCPCLIENT_PROP_FIREWALLAUTODETECT), 0);
  for (int property : {VELQUOR_TCPCLIENT_PROP_SSLSERVERCERTPRIVATEKEYCONTAINER,
                       VELQUOR_TCPCLIENT_PROP_SSLCERTPRIVATEKEYCONTAINER,
                       VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTPRIVATEKEYCONTAINER}) {
    EXPECT_EQ(h.Text(property), "") << property;
  }
}

TEST(TcpClientComponent, TlsSwitchesAndMethodsWithoutEffect) {
  Host h;
  EXPECT_EQ(h.SetInt(VELQUOR_TCPCLIENT_PROP_SSLENABLED, 1), 0);
  EXPECT_EQ(h.Int(VELQUOR_TCPCLIENT_PROP_SSLSTARTMODE), 0);
  EXPECT_EQ(h.SetInt(VELQUOR_TCPCLIENT_PROP_SSLSTARTMODE, 1), 0);
  EXPECT_EQ(h.Int(VELQUOR_TCPCLIENT_PROP_SSLENABLED), 1);
  EXPECT_EQ(h.SetInt(VELQUOR_TCPCLIENT_PROP_SSLSTARTMODE, 2), 0);
  EXPECT_EQ(h.Int(VELQUOR_TCPCLIENT_PROP_SSLENABLED), 1);
  EXPECT_EQ(h.Do(18), 0);
  EXPECT_EQ(h.Do(19), 0);
  // Timeout 0: the blocking-only operations refuse.
  ASSERT_EQ(h.SetInt(VELQUOR_TCPCLIENT_PROP_TIMEOUT, 0), 0);
  EXPECT_EQ(h.Do(VELQUOR_TCPCLIENT_METHOD_GETLINE), 301);
  EXPECT_EQ(h.LastError(), "GetLine requires a positive Timeout value.");
  char name[] = "/etc/hostname";
  EXPECT_EQ(h.Do(VELQUOR_TCPCLIENT_METHOD_SENDFILE, {name}), 702);
  EXPECT_EQ(h.LastError(), "This operation cannot be performed in a non-blocking manner.");
}

TEST(TcpClientComponent, ConnectAndDataIn) {
  peer_test::PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  peer_test::ScriptedPeer peer(folder, "c.sendall(b'hello\\r\\n')\nline()\n");
  REQUIRE_PEER(peer);
  Host h;
  char eol[] = "\r\n";
  ASSERT_EQ(Velquor_TCPClient_Set(h.handle, VELQUOR_TCPCLIENT_PROP_EOL, 0, eol, 2), 0);
  ASSERT_EQ(h.SetInt(VELQUOR_TCPCLIENT_PROP_TIMEOUT, 5), 0);
  char host[] = "127.0.0.1";
  ASSERT_EQ(h.Do(VELQUOR_TCPCLIENT_METHOD_CONNECTTO, {host, reinterpret_cast<void*>(intptr_t{peer.port()})}), 0)
      << h.LastError();
  EXPECT_EQ(h.Int(VELQUOR_TCPCLIENT_PROP_CONNECTED), 1);
  for (int i = 0; i < 50 && !h.Saw("DataIn hello NUL"); ++i) h.Do(VELQUOR_TCPCLIENT_METHOD_DOEVENTS);
  char line[] = "bye";
  EXPECT_EQ(h.Do(VELQUOR_TCPCLIENT_METHOD_SENDLINE, {line}), 0) << h.LastError();
  h.Do(VELQUOR_TCPCLIENT_METHOD_DISCONNECT);
  // ConnectionStatus, Connected, ReadyToSend, then the line.
  ASSERT_GE(h.events.size(), 4u) << ::testing::PrintToString(h.events);
  EXPECT_EQ(std::vector<std::string>(h.events.begin(), h.events.begin() + 4),
            (std::vector<std::string>{"event 2", "Connected 0", "event 6", "DataIn hello NUL"}));
}

TEST(TcpClientComponent, TimeoutIsClamped) {
  const struct {
    bool millis;
    int set;
    int read;
  } kCases[] = {{false, 5000000, 2147483}, {false, 2147483, 2147483}, {false, 7, 7},
                {true, 5000000, 2147483}, {true, 250, 250}};
  for (const auto& k : kCases) {
    Host h;
    ASSERT_EQ(h.Configure(k.millis ? "TimeoutInMilliseconds=true" : "TimeoutInMilliseconds=false"), 0);
    EXPECT_EQ(h.SetInt(VELQUOR_TCPCLIENT_PROP_TIMEOUT, k.set), 0);
    EXPECT_EQ(h.Int(VELQUOR_TCPCLIENT_PROP_TIMEOUT), k.read) << k.set << (k.millis ? " ms" : " s");
  }
}

// The writable certificate members of both sets go through the socket
// level: store types that cannot hold a client certificate, a certificate
// chosen by subject without its private key, bytes that are no certificate.
TEST(TcpClientComponent, CertificateSettings) {
  peer_test::PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  const std::string pem = folder.Read("cert.pem");
  struct Step {
    int property;
    bool isText;
    int number;
    std::string text;
    int code;
    std::string error;  // the last error text, when code is not 0
  };
  const std::string kSecurityKey = "The SecurityKey store type is not supported for this operation.";
  const Step kSteps[] = {
      {VELQUOR_TCPCLIENT_PROP_SSLCERTSTORETYPE, false, 20, "", 278, kSecurityKey},
      {VELQUOR_TCPCLIENT_PROP_SSLCERTSTORETYPE, false, 23, "", 278, kSecurityKey},
      {VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTSTORETYPE, false, 20, "", 0, ""},
      {VELQUOR_TCPCLIENT_PROP_SSLCERTSTORETYPE, false, 6, "", 0, ""},  // a PEM file
      {VELQUOR_TCPCLIENT_PROP_SSLCERTSTORE, true, 0, folder.File("cert.pem"), 0, ""},
      {VELQUOR_TCPCLIENT_PROP_SSLCERTSUBJECT, true, 0, "*", 290, "SSLCert must have a private key."},
      {VELQUOR_TCPCLIENT_PROP_SSLCERTENCODED, true, 0, pem, 0, ""},
      {VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTSTORETYPE, false, 0, "", 0, ""},
      {VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTENCODED, true, 0, "not a certificate", -2, ""},
      {VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTENCODED, true, 0, pem, 0, ""},
  };
  Host h;
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.property);
    SCOPED_TRACE(step.isText ? step.text.substr(0, 20) : std::to_string(step.number));
    const int rc = step.isText ? h.SetText(step.property, step.text) : h.SetInt(step.property, step.number);
    if (step.code == -2) {  // refused, with a reason
      EXPECT_NE(rc, 0);
      EXPECT_FALSE(h.LastError().empty()) << rc;
      continue;
    }
    EXPECT_EQ(rc, step.code) << h.LastError();
    EXPECT_EQ(Velquor_TCPClient_GetLastErrorCode(h.handle), step.code);
    if (step.code != 0) {
      EXPECT_EQ(h.LastError(), step.error);
    }
    // What was refused was not stored; what was taken reads back.
    if (!step.isText) {
      EXPECT_EQ(h.Int(step.property), step.code == 0 ? step.number : 0);
    }
  }
  EXPECT_EQ(h.Text(VELQUOR_TCPCLIENT_PROP_SSLCERTSUBJECT), "CN=localhost");
  EXPECT_EQ(h.Text(VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTSUBJECT), "CN=localhost");
  // Empty encoded bytes change nothing: the certificate stays chosen.
  ASSERT_EQ(h.SetText(VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTENCODED, ""), 0);
  EXPECT_EQ(h.Text(VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTSUBJECT), "CN=localhost");
  // An empty subject leaves no certificate chosen.
  const struct {
    int encoded;
    int cleared;
    int subject;
  } kClears[] = {
      {VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTENCODED, VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTSUBJECT,
       VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTSUBJECT},
      {VELQUOR_TCPCLIENT_PROP_SSLCERTENCODED, VELQUOR_TCPCLIENT_PROP_SSLCERTSUBJECT,
       VELQUOR_TCPCLIENT_PROP_SSLCERTSUBJECT},
  };
  for (const auto& c : kClears) {
    ASSERT_EQ(h.SetText(c.encoded, pem), 0);
    EXPECT_EQ(h.SetText(c.cleared, ""), 0) << c.cleared << " " << h.LastError();
    EXPECT_EQ(h.Text(c.subject), "") << c.cleared;
    int length = -1;
    Velquor_TCPClient_Get(h.handle, c.encoded, 0, &length, nullptr);
    EXPECT_EQ(length, 0) << c.cleared;
  }
}

// A peer that reads nothing for a while, then everything until the end,
// and logs the byte count.
constexpr const char* kSlowReader =
    "import time\n"
    "time.sleep(0.5)\n"
    "n = 0\n"
    "while True:\n"
    "    d = c.recv(1 << 16)\n"
    "    if not d: break\n"
    "    n += len(d)\n"
    "log(str(n))\n";

// Timeout 0: a text larger than the socket takes returns 35 at once with
// BytesSent telling what was taken; ReadyToSend follows once the peer reads,
// and sending the rest from there loses nothing.
TEST(TcpClientComponent, NonBlockingSendThatDoesNotFit) {
  peer_test::PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  peer_test::ScriptedPeer peer(folder, kSlowReader);
  REQUIRE_PEER(peer);
  Host h;
  ASSERT_EQ(h.SetInt(VELQUOR_TCPCLIENT_PROP_TIMEOUT, 0), 0);
  char host[] = "127.0.0.1";
  const int started = h.Do(VELQUOR_TCPCLIENT_METHOD_CONNECTTO, {host, reinterpret_cast<void*>(intptr_t{peer.port()})});
  ASSERT_TRUE(started == 0 || started == 35) << started << " " << h.LastError();
  for (int i = 0; i < 100 && !h.Int(VELQUOR_TCPCLIENT_PROP_CONNECTED); ++i) h.Do(VELQUOR_TCPCLIENT_METHOD_DOEVENTS);
  ASSERT_EQ(h.Int(VELQUOR_TCPCLIENT_PROP_CONNECTED), 1) << ::testing::PrintToString(h.events);
  for (int i = 0; i < 10; ++i) h.Do(VELQUOR_TCPCLIENT_METHOD_DOEVENTS);  // the first ReadyToSend
  constexpr size_t kTotal = 48u << 20;
  std::string text(kTotal, 'x');
  for (size_t i = 0; i < kTotal; i += 4096) text[i] = static_cast<char>('a' + (i / 4096) % 26);
  h.events.clear();
  ASSERT_EQ(h.Do(VELQUOR_TCPCLIENT_METHOD_SENDTEXT, {text.data()}), 35) << h.LastError();
  const int64_t taken = h.Int(VELQUOR_TCPCLIENT_PROP_BYTESSENT);
  EXPECT_GT(taken, 0);
  EXPECT_LT(taken, static_cast<int64_t>(kTotal));
  EXPECT_EQ(h.Int(VELQUOR_TCPCLIENT_PROP_READYTOSEND), 0);
  EXPECT_FALSE(h.Saw("event 6")) << "ReadyToSend before the send returned";
  // From each ReadyToSend, the rest of the text.
  size_t sent = static_cast<size_t>(taken);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (sent < kTotal && std::chrono::steady_clock::now() < end) {
    h.events.clear();
    for (int i = 0; i < 500 && !h.Saw("event 6"); ++i) h.Do(VELQUOR_TCPCLIENT_METHOD_DOEVENTS);
    ASSERT_TRUE(h.Saw("event 6")) << "no ReadyToSend after " << sent << " bytes";
    const int rc = h.Do(VELQUOR_TCPCLIENT_METHOD_SENDTEXT, {text.data() + sent});
    ASSERT_TRUE(rc == 0 || rc == 35) << rc << " " << h.LastError();
    sent += rc == 0 ? kTotal - sent : static_cast<size_t>(h.Int(VELQUOR_TCPCLIENT_PROP_BYTESSENT));
  }
  EXPECT_EQ(sent, kTotal);
  h.SetInt(VELQUOR_TCPCLIENT_PROP_TIMEOUT, 5);
  h.Do(VELQUOR_TCPCLIENT_METHOD_DISCONNECT);
  EXPECT_EQ(peer.Log(), std::to_string(kTotal) + "\n");
}

// A host that disconnects from DataIn while the server still sends, plain
// and over TLS: Disconnect returns 0 inside the handler, the close comes
// once it has returned, and Disconnected (0, "OK") comes once, with no DataIn
// or Error after it.
TEST(TcpClientComponent, DisconnectFromDataInWhileTheServerSends) {
  peer_test::PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  const struct {
    int megabytes;
    bool tls;
  } kCases[] = {{2, false}, {8, false}, {2, true}};
  for (const auto& k : kCases) {
    SCOPED_TRACE(std::to_string(k.megabytes) + " MB" + (k.tls ? " over TLS" : ""));
    peer_test::ScriptedPeer peer(folder, std::string(k.tls ? "tls()\n" : "") + "try:\n  c.sendall(b'x' * " +
                                             std::to_string(k.megabytes << 20) +
                                             ")\nexcept OSError:\n  pass\nlog('sent')\n");
    REQUIRE_PEER(peer);
    Host h;
    h.verdict = 1;  // the peer's certificate is self-signed
    ASSERT_EQ(h.SetInt(VELQUOR_TCPCLIENT_PROP_TIMEOUT, 10), 0);
    if (k.tls) {
      ASSERT_EQ(h.SetInt(VELQUOR_TCPCLIENT_PROP_SSLSTARTMODE, 1), 0);
    }
    char host[] = "127.0.0.1";
    ASSERT_EQ(h.Do(VELQUOR_TCPCLIENT_METHOD_CONNECTTO, {host, reinterpret_cast<void*>(intptr_t{peer.port()})}), 0)
        << h.LastError();
    // (The self-signed certificate's Error is behind.)
    h.events.clear();
    h.disconnectFromDataIn = true;
    for (int i = 0; i < 500 && h.disconnects.empty(); ++i) h.Do(VELQUOR_TCPCLIENT_METHOD_DOEVENTS);
    for (int i = 0; i < 5; ++i) h.Do(VELQUOR_TCPCLIENT_METHOD_DOEVENTS);
    EXPECT_GE(h.dataIn, 1);
    EXPECT_EQ(h.disconnectRefused, 0);
    EXPECT_EQ(h.dataInAfterDisconnected, 0);
    EXPECT_EQ(h.disconnects, std::vector<std::string>{"0 OK"});
    for (const std::string& e : h.events) EXPECT_NE(e.rfind("Error ", 0), 0u) << e;
    EXPECT_EQ(h.Int(VELQUOR_TCPCLIENT_PROP_CONNECTED), 0);
    // The server's send ends: the close reached it.
    EXPECT_EQ(peer.Log(), k.tls ? "TLS TLSv1.3\nsent\n" : "sent\n");
  }
}

// Run-loop mode (method 2001) with Timeout 0: the component hands its socket
// to the host (sink 2001), and every event of the link arrives inside the
// host's dispatch call (method 2002) made when poll() says the socket is
// ready; nothing fires from the calls that started the work.
TEST(TcpClientComponent, RunLoopModeEventsOnlyThroughTheHostsDispatch) {
  peer_test::PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  peer_test::ScriptedPeer peer(folder, "c.sendall(b'hello\\r\\n')\nlog(line())\n");
  REQUIRE_PEER(peer);
  Host h;
  ASSERT_EQ(h.Do(2001), 0);
  ASSERT_EQ(h.SetText(VELQUOR_TCPCLIENT_PROP_EOL, "\r\n"), 0);
  ASSERT_EQ(h.SetInt(VELQUOR_TCPCLIENT_PROP_TIMEOUT, 0), 0);
  char host[] = "127.0.0.1";
  const int started = h.Do(VELQUOR_TCPCLIENT_METHOD_CONNECTTO, {host, reinterpret_cast<void*>(intptr_t{peer.port()})});
  ASSERT_TRUE(started == 0 || started == 35) << started << " " << h.LastError();
  ASSERT_GE(h.watchedSocket, 0) << "the socket was not handed to the host";
  auto runLoop = [&h](const std::string& until) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!h.Saw(until) && h.watchedSocket >= 0 && std::chrono::steady_clock::now() < end) {
      pollfd p{h.watchedSocket, 0, 0};
      if ((h.watchedMask & 1) != 0) p.events |= POLLIN;
      if ((h.watchedMask & (2 | 16)) != 0) p.events |= POLLOUT;
      if (poll(&p, 1, 50) <= 0) continue;
      h.inDispatch = true;
      h.Do(2002, {reinterpret_cast<void*>(intptr_t{h.watchedSocket})});
      h.inDispatch = false;
    }
  };
  runLoop("DataIn hello NUL");
  EXPECT_TRUE(h.Saw("Connected 0")) << ::testing::PrintToString(h.events);
  EXPECT_TRUE(h.Saw("DataIn hello NUL")) << ::testing::PrintToString(h.events);
  char line[] = "bye";
  EXPECT_EQ(h.Do(VELQUOR_TCPCLIENT_METHOD_SENDLINE, {line}), 0) << h.LastError();
  // The peer logs the line and closes: Disconnected, again from the dispatch.
  runLoop("event 4");
  EXPECT_TRUE(h.Saw("event 4")) << ::testing::PrintToString(h.events);
  EXPECT_EQ(h.eventsOutsideDispatch, std::vector<std::string>{});
  EXPECT_EQ(peer.Log(), "bye\n");
}

// Implicit TLS to openssl s_server with its self-signed certificate: the
// application's verdict in SSLServerAuthentication decides; a certificate
// accepted in advance (SSLAcceptServerCertEncoded) lets the link through
// without the application's verdict, and another certificate does not.
TEST(TcpClientComponent, ServerCertificateVerdictAgainstOpenssl) {
  peer_test::PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  const std::string otherCommand = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " +
                                   folder.File("other.key") + " -out " + folder.File("other.pem") +
                                   " -subj /CN=localhost -days 1 >/dev/null 2>&1";
  ASSERT_EQ(std::system(otherCommand.c_str()), 0);
  const struct {
    const char* name;
    int verdict;                // written back in SSLServerAuthentication, -1 none
    const char* acceptInAdvance;  // file of SSLAcceptServerCertEncoded, or null
    bool connects;
    bool asksTheApplication;
  } kCases[] = {
      {"accepted in the event", 1, nullptr, true, true},
      {"rejected in the event", 0, nullptr, false, true},
      {"accepted in advance", -1, "cert.pem", true, false},
      {"another certificate accepted in advance", -1, "other.pem", false, true},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    peer_test::OpensslServer server(folder, {"-rev"});
    if (!server.ok()) GTEST_SKIP() << "openssl s_server did not start";
    Host h;
    h.verdict = k.verdict;
    ASSERT_EQ(h.SetInt(VELQUOR_TCPCLIENT_PROP_TIMEOUT, 10), 0);
    ASSERT_EQ(h.SetText(VELQUOR_TCPCLIENT_PROP_EOL, "\n"), 0);
    ASSERT_EQ(h.SetInt(VELQUOR_TCPCLIENT_PROP_SSLSTARTMODE, 1), 0);
    if (k.acceptInAdvance != nullptr) {
      ASSERT_EQ(h.SetText(VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTENCODED, folder.Read(k.acceptInAdvance)), 0)
          << h.LastError();
    }
    char host[] = "127.0.0.1";
    const int rc = h.Do(VELQUOR_TCPCLIENT_METHOD_CONNECTTO, {host, reinterpret_cast<void*>(intptr_t{server.port()})});
    const std::string error = h.LastError();
    EXPECT_EQ(!h.certificateSubjects.empty(), k.asksTheApplication) << ::testing::PrintToString(h.certificateSubjects);
    if (k.asksTheApplication && !h.certificateSubjects.empty()) {
      EXPECT_EQ(h.certificateSubjects[0], "CN=localhost");
    }
    if (!k.connects) {
      EXPECT_NE(rc, 0);
      EXPECT_EQ(error, "Server certificate verification failed. Connection aborted.");
      EXPECT_EQ(h.Int(VELQUOR_TCPCLIENT_PROP_CONNECTED), 0);
      continue;
    }
    ASSERT_EQ(rc, 0) << error;
    // A certificate accepted in advance is not handed to the application,
    // but it is the server's certificate of this handshake all the same.
    EXPECT_EQ(h.Text(VELQUOR_TCPCLIENT_PROP_SSLSERVERCERTSUBJECT), "CN=localhost");
    // -rev answers each line reversed.
    char line[] = "hello";
    ASSERT_EQ(h.Do(VELQUOR_TCPCLIENT_METHOD_SENDLINE, {line}), 0) << h.LastError();
    h.events.clear();
    for (int i = 0; i < 100 && !h.Saw("DataIn olleh NUL"); ++i) h.Do(VELQUOR_TCPCLIENT_METHOD_DOEVENTS);
    EXPECT_TRUE(h.Saw("DataIn olleh NUL")) << ::testing::PrintToString(h.events);
    h.Do(VELQUOR_TCPCLIENT_METHOD_DISCONNECT);
  }
}

// A server (python's ssl) that closes TCP in the middle of the TLS stream
// without close_notify: Disconnected says so with 289 and its text; one that
// ends with close_notify gives 0 "OK". The methods return 0 either way.
TEST(TcpClientComponent, TlsStreamCutWithoutCloseNotify) {
  peer_test::PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  const struct {
    const char* ending;
    std::string disconnected;
  } kCases[] = {
      {"c.shutdown(socket.SHUT_RDWR)",
       std::string("289 The remote host closed the connection without a TLS close_notify; the data may be "
                   "incomplete.")},
      {"c = c.unwrap()", "0 OK"},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.ending);
    peer_test::ScriptedPeer peer(folder, std::string("tls()\nc.sendall(b\"part\\n\")\ntime.sleep(0.2)\n") +
                                             k.ending + "\n");
    REQUIRE_PEER(peer);
    Host h;
    h.verdict = 1;  // the peer's certificate is self-signed
    ASSERT_EQ(h.SetInt(VELQUOR_TCPCLIENT_PROP_TIMEOUT, 10), 0);
    ASSERT_EQ(h.SetText(VELQUOR_TCPCLIENT_PROP_EOL, "\n"), 0);
    ASSERT_EQ(h.SetInt(VELQUOR_TCPCLIENT_PROP_SSLSTARTMODE, 1), 0);
    char host[] = "127.0.0.1";
    ASSERT_EQ(h.Do(VELQUOR_TCPCLIENT_METHOD_CONNECTTO, {host, reinterpret_cast<void*>(intptr_t{peer.port()})}), 0)
        << h.LastError();
    for (int i = 0; i < 200 && h.disconnects.empty(); ++i) EXPECT_EQ(h.Do(VELQUOR_TCPCLIENT_METHOD_DOEVENTS), 0);
    EXPECT_TRUE(h.Saw("DataIn part NUL")) << ::testing::PrintToString(h.events);
    EXPECT_EQ(h.disconnects, std::vector<std::string>{k.disconnected});
    EXPECT_EQ(h.Int(VELQUOR_TCPCLIENT_PROP_CONNECTED), 0);
  }
}

// A TLS 1.2 session is resumed on the next connection of the same TCPClient
// to s_server, by its session id (-no_ticket) and by its ticket; s_server's
// status page says which ("New" or "Reused").
TEST(TcpClientComponent, Tls12SessionResumedOnTheNextConnection) {
  peer_test::PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  const struct {
    const char* name;
    std::vector<std::string> options;
  } kCases[] = {
      {"session id", {"-www", "-tls1_2", "-no_ticket", "-naccept", "2"}},
      {"ticket", {"-www", "-tls1_2", "-naccept", "2"}},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    peer_test::OpensslServer server(folder, k.options);
    if (!server.ok()) GTEST_SKIP() << "openssl s_server did not start";
    Host h;
    ASSERT_EQ(h.SetInt(VELQUOR_TCPCLIENT_PROP_TIMEOUT, 10), 0);
    ASSERT_EQ(h.SetText(VELQUOR_TCPCLIENT_PROP_EOL, "\n"), 0);
    ASSERT_EQ(h.SetInt(VELQUOR_TCPCLIENT_PROP_SSLSTARTMODE, 1), 0);
    ASSERT_EQ(h.SetText(VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTENCODED, folder.Read("cert.pem")), 0);
    for (const char* expected : {"New, TLSv1.2", "Reused, TLSv1.2"}) {
      SCOPED_TRACE(expected);
      h.events.clear();
      char host[] = "localhost";
      ASSERT_EQ(h.Do(VELQUOR_TCPCLIENT_METHOD_CONNECTTO, {host, reinterpret_cast<void*>(intptr_t{server.port()})}), 0)
          << h.LastError();
      char request[] = "GET / HTTP/1.0\r\n\r\n";
      ASSERT_EQ(h.Do(VELQUOR_TCPCLIENT_METHOD_SENDTEXT, {request}), 0) << h.LastError();
      const auto seen = [&] {
        for (const std::string& e : h.events) {
          if (e.find(expected) != std::string::npos) return true;
        }
        return false;
      };
      for (int i = 0; i < 200 && !seen(); ++i) h.Do(VELQUOR_TCPCLIENT_METHOD_DOEVENTS);
      std::string all;
      for (const std::string& e : h.events) all += e + "\n";
      EXPECT_TRUE(seen()) << all << h.LastError();
      h.Do(VELQUOR_TCPCLIENT_METHOD_DISCONNECT);
    }
  }
}

// Echo round trips over fresh TLS 1.3 connections to a Go server: the
// client's Finished leaves with the first data in one write, so that the
// data does not wait behind it for the server's delayed acknowledgement
// (Nagle). With the default settings the rounds take a small multiple of
// what they take with TcpNoDelay, not some 40 ms each.
TEST(TcpClientComponent, TlsEchoWithNagleKeepsPaceWithTcpNoDelay) {
  std::string why;
  const std::string program = tls_test::GoProgram("go_tls_echo", why);
  if (program.empty()) GTEST_SKIP() << why;
  peer_test::PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  constexpr int kRounds = 20;
  // The seconds kRounds connect, echo and disconnect rounds take.
  auto rounds = [&](bool noDelay) -> double {
    peer_test::PeerProcess server;
    if (!server.Start({program, folder.File("cert.pem"), folder.File("key.pem"), std::to_string(kRounds)},
                      folder.File("echo.out"))) {
      return -1;
    }
    const int port = server.WaitForNumberAfter("PORT ");
    if (port <= 0) return -1;
    Host h;
    h.SetInt(VELQUOR_TCPCLIENT_PROP_TIMEOUT, 10);
    h.SetText(VELQUOR_TCPCLIENT_PROP_EOL, "\n");
    h.SetInt(VELQUOR_TCPCLIENT_PROP_SSLSTARTMODE, 1);
    h.SetText(VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTENCODED, folder.Read("cert.pem"));
    if (noDelay) {
      EXPECT_EQ(h.Configure("TcpNoDelay=true"), 0);
    }
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i) {
      h.events.clear();
      char host[] = "127.0.0.1";
      EXPECT_EQ(h.Do(VELQUOR_TCPCLIENT_METHOD_CONNECTTO, {host, reinterpret_cast<void*>(intptr_t{port})}), 0)
          << h.LastError();
      char line[] = "ping\n";
      EXPECT_EQ(h.Do(VELQUOR_TCPCLIENT_METHOD_SENDTEXT, {line}), 0) << h.LastError();
      for (int steps = 0; steps < 500 && !h.Saw("DataIn ping NUL"); ++steps) h.Do(VELQUOR_TCPCLIENT_METHOD_DOEVENTS);
      EXPECT_TRUE(h.Saw("DataIn ping NUL")) << i;
      h.Do(VELQUOR_TCPCLIENT_METHOD_DISCONNECT);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  const double fast = rounds(true);
  const double plain = rounds(false);
  if (fast < 0 || plain < 0) GTEST_SKIP() << "the Go echo server did not start: " << folder.Read("echo.out");
  // 40 ms of delayed acknowledgement per round would be 0.8 s.
  EXPECT_LT(plain, 3 * fast + 0.2) << "TcpNoDelay " << fast << " s, default " << plain << " s";
  std::printf("TLS echo, %d rounds: default %.3f s, TcpNoDelay %.3f s\n", kRounds, plain, fast);
}

// A hostile server (a python socket) answers the ClientHello with a TLS 1.2
// ServerHello that picks TLS_RSA_WITH_RC4_128_MD5, which the client never
// offers: the client sends illegal_parameter, and its error names that
// alert rather than a disconnection by the peer.
TEST(TcpClientComponent, AlertSentForASuiteNeverOfferedIsReported) {
  peer_test::PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  peer_test::ScriptedPeer peer(folder, R"PY(
import struct
head = c.recv(5, socket.MSG_WAITALL)
c.recv(struct.unpack(">H", head[3:5])[0], socket.MSG_WAITALL)
body = b"\x03\x03" + bytes(32) + b"\x00" + b"\x00\x04" + b"\x00"
hello = b"\x02" + struct.pack(">I", len(body))[1:] + body
c.sendall(b"\x16\x03\x03" + struct.pack(">H", len(hello)) + hello)
log(c.recv(64).hex())
)PY");
  REQUIRE_PEER(peer);
  Host h;
  ASSERT_EQ(h.SetInt(VELQUOR_TCPCLIENT_PROP_TIMEOUT, 10), 0);
  ASSERT_EQ(h.SetInt(VELQUOR_TCPCLIENT_PROP_SSLSTARTMODE, 1), 0);
  h.Configure("SSLEnabledProtocols=3072");  // TLS 1.2
  char host[] = "127.0.0.1";
  EXPECT_EQ(h.Do(VELQUOR_TCPCLIENT_METHOD_CONNECTTO, {host, reinterpret_cast<void*>(intptr_t{peer.port()})}), 276);
  EXPECT_EQ(h.LastError(), "Sent fatal alert: ILLEGAL_PARAMETER");
  // The alert record: fatal (2), illegal_parameter (47).
  EXPECT_EQ(peer.Log(), "150303000202" "2f\n");
}

// s_server asks for a client certificate in TLS 1.3 (-Verify 1) and the
// client has none: the client's handshake ends (Connected 0), then the
// server's fatal certificate_required alert arrives on the open stream. It
// ends the connection with the engine's code and the alert's text, and a
// later send fails as not connected rather than on a broken pipe.
TEST(TcpClientComponent, FatalAlertOnAnOpenStreamEndsTheConnection) {
  peer_test::PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  peer_test::OpensslServer server(folder, {"-www", "-tls1_3", "-Verify", "1"});
  if (!server.ok()) GTEST_SKIP() << "openssl s_server did not start: " << server.Why();
  Host h;
  ASSERT_EQ(h.SetInt(VELQUOR_TCPCLIENT_PROP_TIMEOUT, 10), 0);
  ASSERT_EQ(h.SetInt(VELQUOR_TCPCLIENT_PROP_SSLSTARTMODE, 1), 0);
  ASSERT_EQ(h.SetText(VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTENCODED, folder.Read("cert.pem")), 0);
  char host[] = "localhost";
  ASSERT_EQ(h.Do(VELQUOR_TCPCLIENT_METHOD_CONNECTTO, {host, reinterpret_cast<void*>(intptr_t{server.port()})}), 0)
      << h.LastError();
  for (int i = 0; i < 200 && h.disconnects.empty(); ++i) h.Do(VELQUOR_TCPCLIENT_METHOD_DOEVENTS);
  // certificate_required (116) is one of the TLS 1.3 alerts the name table
  // does not hold.
  EXPECT_EQ(h.disconnects, std::vector<std::string>{"286 Received fatal alert: UNKOWN_ALERT"});
  EXPECT_EQ(h.Int(VELQUOR_TCPCLIENT_PROP_CONNECTED), 0);
  char line[] = "after the alert\n";
  const int sent = h.Do(VELQUOR_TCPCLIENT_METHOD_SENDTEXT, {line});
  EXPECT_EQ(sent, 57) << h.LastError();  // not connected
}

// Servers (python sockets) that end the handshake: the same fatal alert
// gives ConnectTo the same code in every run, whether the server closes at
// once or later, and the close that follows gives Disconnected that code
// and text; a server that closes or resets without an alert gives 276. A
// reset of the open stream fails the send with 54, and Disconnected says 54
// too.
TEST(TcpClientComponent, FailuresEndWithTheirCodeInEveryRun) {
  peer_test::PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  const std::string readHello =
      "import struct\nhead = c.recv(5, socket.MSG_WAITALL)\n"
      "c.recv(struct.unpack('>H', head[3:5])[0], socket.MSG_WAITALL)\n";
  const std::string alert = "c.sendall(b'\\x15\\x03\\x03\\x00\\x02\\x02\\x28')\n";
  const std::string reset = "c.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))\n";
  const std::string alertText = "286 Received fatal alert: HANDSHAKE_FAILURE";
  const std::string closedText = "276 Remote host disconnected during SSL negotiation.";
  const struct {
    const char* name;
    std::string script;
    std::string connect;  // ConnectTo's code and text
  } kCases[] = {
      {"alert, then the close at once", readHello + alert, alertText},
      {"alert, the close later", readHello + alert + "time.sleep(0.3)\n", alertText},
      {"close after the hello", readHello, closedText},
      {"reset after the hello", readHello + reset, closedText},
  };
  for (int run = 0; run < 5; ++run) {
    for (const auto& k : kCases) {
      SCOPED_TRACE(k.name);
      peer_test::ScriptedPeer peer(folder, k.script);
      REQUIRE_PEER(peer);
      Host h;
      ASSERT_EQ(h.SetInt(VELQUOR_TCPCLIENT_PROP_TIMEOUT, 10), 0);
      ASSERT_EQ(h.SetInt(VELQUOR_TCPCLIENT_PROP_SSLSTARTMODE, 1), 0);
      char host[] = "127.0.0.1";
      const int rc =
          h.Do(VELQUOR_TCPCLIENT_METHOD_CONNECTTO, {host, reinterpret_cast<void*>(intptr_t{peer.port()})});
      EXPECT_EQ(std::to_string(rc) + " " + h.LastError(), k.connect);
      for (int i = 0; i < 40 && h.disconnects.empty(); ++i) h.Do(VELQUOR_TCPCLIENT_METHOD_DOEVENTS);
      EXPECT_EQ(h.disconnects, std::vector<std::string>{k.connect});
    }
  }

  peer_test::ScriptedPeer peer(
      folder, "import struct\ntls()\nlog('open')\ntime.sleep(0.2)\n" + reset + "c.close()\nlog('reset')\ntime.sleep(1)\n");
  REQUIRE_PEER(peer);
  Host h;
  h.verdict = 1;  // the peer's certificate is self-signed
  ASSERT_EQ(h.SetInt(VELQUOR_TCPCLIENT_PROP_TIMEOUT, 10), 0);
  ASSERT_EQ(h.SetInt(VELQUOR_TCPCLIENT_PROP_SSLSTARTMODE, 1), 0);
  char host[] = "127.0.0.1";
  ASSERT_EQ(h.Do(VELQUOR_TCPCLIENT_METHOD_CONNECTTO, {host, reinterpret_cast<void*>(intptr_t{peer.port()})}), 0)
      << h.LastError();
  // The client's last flight leaves with its first data or at the next
  // dispatch: the host dispatches until the server holds the open stream,
  // then no more, so that the reset is first seen by the send.
  for (int i = 0; i < 200 && peer.LogSoFar().find("open") == std::string::npos; ++i) {
    h.Do(VELQUOR_TCPCLIENT_METHOD_DOEVENTS);
  }
  for (int i = 0; i < 200 && peer.LogSoFar().find("reset") == std::string::npos; ++i) usleep(20000);
  char line[] = "after the reset\n";
  EXPECT_EQ(h.Do(VELQUOR_TCPCLIENT_METHOD_SENDTEXT, {line}), 54) << h.LastError();
  for (int i = 0; i < 40 && h.disconnects.empty(); ++i) h.Do(VELQUOR_TCPCLIENT_METHOD_DOEVENTS);
  EXPECT_EQ(h.disconnects, std::vector<std::string>{"54 [54] Connection reset by peer"});
}

}  // namespace
}  // namespace velquor
