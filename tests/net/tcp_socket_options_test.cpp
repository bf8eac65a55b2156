// The TCP socket options by name, alike on a TCP connection and a TCP
// server, and the server's options reaching the connections it accepts.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "net/net_test_util.h"
#include "net/server/server_test_util.h"

namespace velquor {
namespace {

std::string Query(ComponentBase& e, const char* name) {
  const char* result = nullptr;
  EXPECT_EQ(e.Configure(name, result), 0) << name;
  return result != nullptr ? result : "(null)";
}

int IntOption(int fd, int level, int name) {
  int v = -1;
  socklen_t n = sizeof(v);
  getsockopt(fd, level, name, &v, &n);
  return v;
}

TEST(TcpSocketOptionNames, ConnectionAndServerAnswerEverySpelling) {
  struct Case {
    std::vector<const char*> settings;
    const char* query;
    const char* answer;
  } cases[] = {
      {{"TCPKeepAlive=true"}, "KeepAlive", "1"},
      {{"keepalive=yes"}, "TCPKEEPALIVE", "1"},
      {{"KeepAlive=true", "TCPKeepAlive=false"}, "KeepAlive", "0"},
      {{"KeepAliveTime=1500"}, "keepalivetime", "1500"},
      {{"KeepAliveInterval=10"}, "KeepAlive", "1"},  // keep-alive follows the numbers
      {{"KeepAliveInterval=10", "KeepAliveProbes=0"}, "KeepAlive", "1"},
      {{"KeepAliveProbes=0"}, "KeepAlive", "0"},
      {{"KeepAliveRetryCount=4"}, "KeepAliveProbes", "4"},
      {{"MaxReadTime=20"}, "MaxReceiveDataTime", "20"},
      {{}, "MaxReadTime", "50"},
      {{"Linger=false"}, "Linger", "0"},
      {{}, "Linger", "1"},
      {{"LingerTime=5"}, "LINGERTIME", "5"},
      {{"TcpNoDelay=yes"}, "TcpNoDelay", "True"},
      {{"TcpNoDelay=1", "tcpnodelay=no"}, "TcpNoDelay", "False"},
      {{"MaxTransferRate=0x10"}, "MaxTransferRate", "16"},
      {{"MaxTransferRate=5000000000"}, "MaxTransferRate", "5000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    net_test::RecordingSocket connection;
    server_test::RecordingServer server;
    for (SocketComponentBase* e : {static_cast<SocketComponentBase*>(&connection),
                                   static_cast<SocketComponentBase*>(&server)}) {
      for (const char* setting : c.settings) {
        const char* result = nullptr;
        EXPECT_EQ(e->Configure(setting, result), 0) << setting;
      }
      EXPECT_EQ(Query(*e, c.query), c.answer);
    }
  }
  // Other names go on down the chain.
  net_test::RecordingSocket connection;
  server_test::RecordingServer server;
  for (SocketComponentBase* e :
       {static_cast<SocketComponentBase*>(&connection), static_cast<SocketComponentBase*>(&server)}) {
    EXPECT_EQ(Query(*e, "SelectWaitMillis"), std::to_string(e->SelectWaitMillis));
    const char* result = nullptr;
    EXPECT_EQ(e->Configure("KeepAliveTimes=1", result), -1);
    EXPECT_STREQ(e->lastErrorText.Data(), "Unknown config setting.");
  }
}

TEST(TcpSocketOptionNames, ServerOptionsReachAcceptedConnections) {
  server_test::RecordingServer s;
  for (const char* setting : {"KeepAliveTime=1500", "TcpNoDelay=true", "LingerTime=3", "MaxReadTime=7"}) {
    const char* result = nullptr;
    ASSERT_EQ(s.Configure(setting, result), 0) << setting;
  }
  ASSERT_EQ(s.Listen(), 0);
  const int client = server_test::Connect(s.GetLocalPort());
  ASSERT_TRUE(s.RunUntil([&] { return s.connected.size() == 1; }));
  TcpServerConnection* c = s.Connection(s.connected[0].id);
  ASSERT_NE(c, nullptr);
  const int fd = c->socketHandle;
  EXPECT_EQ(IntOption(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
  EXPECT_EQ(IntOption(fd, IPPROTO_TCP, TCP_KEEPIDLE), 2);  // 1500 ms rounds up
  EXPECT_EQ(IntOption(fd, IPPROTO_TCP, TCP_NODELAY), 1);
  linger l{};
  socklen_t n = sizeof(l);
  getsockopt(fd, SOL_SOCKET, SO_LINGER, &l, &n);
  EXPECT_EQ(l.l_onoff, 1);
  EXPECT_EQ(l.l_linger, 3);
  EXPECT_EQ(c->MaxReceiveDataTime, 7);
  EXPECT_EQ(s.Shutdown(), 0);
  close(client);
}

}  // namespace
}  // namespace velquor
