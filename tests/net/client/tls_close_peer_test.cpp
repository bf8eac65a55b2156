// The end of a TLS stream on the library's own engine: a python server
// (python's ssl) that closes the TCP connection in the middle of the stream
// without close_notify is reported in Disconnected with its own code and
// text, one that ends with close_notify as 0 "OK"; the client's Disconnect
// sends its close_notify at once, which openssl s_server (TLS 1.2 and 1.3)
// reads.
#include <string>

#include "net/client/client_test_support.h"
#include "net/client/scripted_peer.h"

namespace velquor {
namespace {

using peer_test::OpensslServer;
using peer_test::PeerFolder;
using peer_test::ScriptedPeer;

// A command client that also keeps the Disconnected event's text.
class ClosingClient : public client_test::CommandClient {
 public:
  // As the TCPClient component reports.
  ClosingClient() { reportTlsCloseNotifyMissing = true; }
  int FireDisconnected(int code, const char* description) override {
    disconnects.push_back(std::to_string(code) + " " + (description != nullptr ? description : ""));
    return CommandClient::FireDisconnected(code, description);
  }
  std::vector<std::string> disconnects;
};

void Prepare(ClosingClient& c, const char* protocols = "SSLEnabledProtocols=0x3C00") {
  c.SetTimeout(10, true);
  c.SetEol("\r\n", 2);
  c.SetSslStartMode(kSslStartImplicit);
  c.log.acceptAnswer = 1;  // the peer's certificate is self-signed
  const char* result = nullptr;
  c.Configure(protocols, result);
}

TEST(TlsClose, PeerThatEndsWithoutCloseNotifyIsReported) {
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  const std::string cut = "The remote host closed the connection without a TLS close_notify; the data may be "
                          "incomplete.";
  struct Case {
    const char* name;
    const char* ending;  // python, after the reply line
    std::string disconnected;
  } cases[] = {
      // SSLSocket.shutdown closes the TCP connection without the TLS alert.
      {"cut in the middle of the stream", "c.sendall(b\"part of a body\")\nc.shutdown(socket.SHUT_RDWR)\n",
       std::string("289 ") + cut},
      {"closed with close_notify", "c = c.unwrap()\n", "0 OK"},
  };
  for (const Case& k : cases) {
    for (const char* protocols : {"SSLEnabledProtocols=0x0C00", "SSLEnabledProtocols=0x3000"}) {
      SCOPED_TRACE(std::string(k.name) + ", " + protocols);
      ScriptedPeer peer(folder, std::string("tls()\nlog(line())\nc.sendall(b\"200 here\\r\\n\")\n") + k.ending);
      REQUIRE_PEER(peer);
      ClosingClient c;
      Prepare(c, protocols);
      ASSERT_EQ(c.ConnectTo("127.0.0.1", peer.port()), 0) << c.lastErrorText.CStr();
      ASSERT_EQ(c.SendVerb("GET", "", "\r\n"), 0) << c.lastErrorText.CStr();
      EXPECT_STREQ(c.LastReply().CStr(), "200 here");
      EXPECT_TRUE(c.WaitUntil([&] { return !c.disconnects.empty(); }));
      EXPECT_EQ(c.disconnects, std::vector<std::string>{k.disconnected});
      EXPECT_FALSE(c.IsConnected());
    }
  }
}

TEST(TlsClose, DisconnectSendsCloseNotify) {
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  for (const char* version : {"-tls1_2", "-tls1_3"}) {
    SCOPED_TRACE(version);
    OpensslServer server(folder, {"-msg", "-rev", version});
    REQUIRE_PEER(server);
    ClosingClient c;
    Prepare(c);
    c.SetEol("\n", 1);
    ASSERT_EQ(c.ConnectTo("127.0.0.1", server.port()), 0) << c.lastErrorText.CStr();
    ASSERT_EQ(c.SendVerb("hello", "", "\n"), 0) << c.lastErrorText.CStr();
    EXPECT_STREQ(c.LastReply().CStr(), "olleh");
    EXPECT_EQ(c.Disconnect(), 0) << c.lastErrorText.CStr();
    EXPECT_EQ(c.disconnects, std::vector<std::string>{"0 OK"});
    server.WaitForExit(3000);
    const std::string out = server.Output();
    EXPECT_NE(out.find("<<< "), std::string::npos);
    const size_t alert = out.find("Alert");
    ASSERT_NE(alert, std::string::npos) << out;
    EXPECT_NE(out.find("close_notify", alert), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace velquor
