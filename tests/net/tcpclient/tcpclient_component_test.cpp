// The TCPClient component through its exported functions: creation
// defaults, read-only properties, the TLS switches, the methods that do
// nothing, the operations that need a positive Timeout, and a connection to
// a scripted server whose line arrives as a NUL-terminated DataIn.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/client/scripted_peer.h"
#include "velquor/tcpclient.h"

namespace velquor {
namespace {

struct Host {
  std::vector<std::string> events;
  static int Sink(void* context, int id, int argc, void** argv, int* lens) {
    Host& h = *static_cast<Host*>(context);
    if (id == VELQUOR_TCPCLIENT_EVENT_DATAIN && argc >= 1) {
      const char* data = static_cast<const char*>(argv[0]);
      // The byte after the data reads as NUL while the handler runs.
      h.events.push_back("DataIn " + std::string(data, lens[0]) + (data[lens[0]] == 0 ? " NUL" : " no NUL"));
    } else if (id == VELQUOR_TCPCLIENT_EVENT_CONNECTED) {
      h.events.push_back("Connected " + std::to_string(reinterpret_cast<intptr_t>(argv[0])));
    } else if (id < 2000) {
      h.events.push_back("event " + std::to_string(id));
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
  auto sawLine = [&h] {
    for (const std::string& e : h.events) {
      if (e == "DataIn hello NUL") return true;
    }
    return false;
  };
  for (int i = 0; i < 50 && !sawLine(); ++i) h.Do(VELQUOR_TCPCLIENT_METHOD_DOEVENTS);
  char line[] = "bye";
  EXPECT_EQ(h.Do(VELQUOR_TCPCLIENT_METHOD_SENDLINE, {line}), 0) << h.LastError();
  h.Do(VELQUOR_TCPCLIENT_METHOD_DISCONNECT);
  // ConnectionStatus, Connected, ReadyToSend, then the line.
  ASSERT_GE(h.events.size(), 4u) << ::testing::PrintToString(h.events);
  EXPECT_EQ(std::vector<std::string>(h.events.begin(), h.events.begin() + 4),
            (std::vector<std::string>{"event 2", "Connected 0", "event 6", "DataIn hello NUL"}));
}

}  // namespace
}  // namespace velquor
