// The syslog engine over TCP: logger and rsyslog as senders and receivers
// with octet counting and delimiters, two peers interleaving partial frames,
// and a reply that goes back over the peer's own inbound connection.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messaging/syslog/syslog_engine.h"
#include "messaging/syslog/syslog_peers.h"

namespace velquor {
namespace {

using syslog_test::FreePort;
using syslog_test::Logger;
using syslog_test::PumpUntil;
using syslog_test::Rsyslog;

struct TcpEngine : SyslogEngine {
  std::vector<std::string> messages;  // "source|appName|message"
  std::vector<std::string> errors;
  int C(const std::string& text) {
    const char* result = "";
    return Configure(text.c_str(), result);
  }
  int FirePacketIn(const SyslogPacketIn& p) override {
    const char* app = "";
    Configure("ReceivedAppName", app);
    messages.push_back(std::string(p.sourceAddress) + "|" + app + "|" + p.message);
    return 0;
  }
  int acceptServer = -1;  // -1: as the platform judged
  std::vector<std::string> serverCerts;  // "address:port subject"
  int FireSSLServerAuthentication(const char* address, int port, const char*, int, const char* subject, const char*,
                                  const char*, int& accept) override {
    serverCerts.push_back(std::string(address) + ":" + std::to_string(port) + " " + subject);
    if (acceptServer >= 0) accept = acceptServer;
    return 0;
  }
  int FireError(int code, const char* text) override {
    errors.push_back(std::to_string(code) + " " + text);
    return 0;
  }
  int Open() {
    if (C("UseTCP=True") != 0) return -1;
    SetLocalHost("127.0.0.1");
    SetLocalPort(0);
    return SetActive(true);
  }
  void Pump() { DoEvents(20); }
  bool WaitFor(std::size_t n, int millis = 5000) {
    return PumpUntil([this] { Pump(); }, [&] { return messages.size() >= n; }, millis);
  }
  bool Has(const std::string& part) const {
    for (const std::string& m : messages) {
      if (m.find(part) != std::string::npos) return true;
    }
    return false;
  }
};

// A plain TCP socket connected to 127.0.0.1:port.
int ConnectTo(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

TEST(SyslogTcp, ActivationAndUseTcpWhileActive) {
  TcpEngine e;
  ASSERT_EQ(e.Open(), 0);
  EXPECT_TRUE(e.IsActive());
  EXPECT_NE(e.LocalPort, 0);
  EXPECT_EQ(e.C("UseTCP=False"), 117);
  EXPECT_EQ(e.SetActive(false), 0);
  EXPECT_FALSE(e.IsActive());
  EXPECT_EQ(e.LocalPort, 0);  // the port of the system's choice is given back
  EXPECT_EQ(e.C("UseTCP=False"), 0);
}

TEST(SyslogTcp, FromLoggerWithEachFraming) {
  if (!syslog_test::Executable("/usr/bin/logger")) GTEST_SKIP() << "logger (bsdutils) is not installed";
  TcpEngine e;
  ASSERT_EQ(e.Open(), 0);
  const std::string to = "--server 127.0.0.1 --port " + std::to_string(e.LocalPort) + " --tcp ";
  ASSERT_EQ(Logger(to + "--octet-count --rfc5424 -t counted 'one two'"), 0);
  ASSERT_EQ(Logger(to + "--rfc5424 -t stuffed three"), 0);
  ASSERT_EQ(Logger(to + "--octet-count --rfc3164 -t bsd four"), 0);
  ASSERT_TRUE(e.WaitFor(3));
  EXPECT_TRUE(e.Has("127.0.0.1|counted|one two"));
  EXPECT_TRUE(e.Has("127.0.0.1|stuffed|three"));
  EXPECT_TRUE(e.Has("bsd: four"));
  EXPECT_TRUE(e.errors.empty());
}

TEST(SyslogTcp, InterleavedPeersAndFramingErrors) {
  TcpEngine e;
  ASSERT_EQ(e.Open(), 0);
  const int a = ConnectTo(e.LocalPort), b = ConnectTo(e.LocalPort);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  const std::string first = "<13>1 - h appA - - - first", second = "<13>1 - h appB - - - second";
  const std::string framed = std::to_string(first.size()) + " " + first;
  // Partial frames of both peers, alternating; empty frames are skipped.
  ASSERT_GT(write(a, framed.data(), 10), 0);
  e.Pump();
  ASSERT_GT(write(b, "\n\r\n<13>1 - h appB", 17), 0);
  e.Pump();
  ASSERT_GT(write(a, framed.data() + 10, framed.size() - 10), 0);
  ASSERT_GT(write(b, second.data() + 14, second.size() - 14), 0);
  ASSERT_GT(write(b, "\n", 1), 0);
  ASSERT_TRUE(e.WaitFor(2));
  EXPECT_TRUE(e.Has("|appA|first"));
  EXPECT_TRUE(e.Has("|appB|second"));
  // A count followed by a letter: an Error, the peer's bytes dropped.
  ASSERT_GT(write(a, "12x junk", 8), 0);
  ASSERT_TRUE(PumpUntil([&] { e.Pump(); }, [&] { return !e.errors.empty(); }));
  EXPECT_EQ(e.errors[0], "-1 Received invalid log message '12x junk', ignore it.");
  ASSERT_GT(write(a, "3 abc", 5), 0);
  ASSERT_TRUE(e.WaitFor(3));
  EXPECT_EQ(e.messages.back(), "127.0.0.1||abc");
  close(a);
  close(b);
}

TEST(SyslogTcp, ReplyGoesOverTheInboundConnection) {
  TcpEngine server, client;
  ASSERT_EQ(server.Open(), 0);
  ASSERT_EQ(client.Open(), 0);
  client.SetRemoteHost("127.0.0.1");
  client.SetRemotePort(server.LocalPort);
  client.C("TCPMessageDelimiter=3");
  ASSERT_EQ(client.SendPacket(1, 6, "hello"), 0) << client.lastErrorText.Data();
  ASSERT_TRUE(server.WaitFor(1));
  // The server answers the client's own address and port: over the
  // connection the client opened, which the client reads on its sender.
  const int clientPort = client.Transport.Sender.GetLocalPort();
  server.SetRemoteHost("127.0.0.1");
  server.SetRemotePort(clientPort);
  ASSERT_EQ(server.SendPacket(1, 6, "back"), 0) << server.lastErrorText.Data();
  ASSERT_TRUE(client.WaitFor(1));
  EXPECT_NE(client.messages[0].find("back"), std::string::npos);
  EXPECT_EQ(server.Transport.Sender.connected, false);
}

TEST(SyslogTcp, WithRsyslog) {
  if (!Rsyslog::Available()) GTEST_SKIP() << "rsyslogd is not installed";
  TcpEngine rx, tx;
  ASSERT_EQ(rx.Open(), 0);
  ASSERT_EQ(tx.Open(), 0);
  const int port = FreePort(SOCK_STREAM);
  ASSERT_NE(port, 0);
  const std::string back = std::to_string(rx.LocalPort);
  // imtcp takes tx's frames; everything is forwarded to rx twice, octet
  // counted and LF delimited.
  Rsyslog peer(
      "global(workDirectory=\"@DIR@\")\n"
      "module(load=\"imtcp\")\n"
      "input(type=\"imtcp\" address=\"127.0.0.1\" port=\"" + std::to_string(port) + "\" ruleset=\"r\")\n"
      "template(name=\"fields\" type=\"string\" string=\"%app-name%|%msg%\\n\")\n"
      "ruleset(name=\"r\") {\n"
      "  action(type=\"omfile\" file=\"@DIR@/out.log\" template=\"fields\")\n"
      "  action(type=\"omfwd\" target=\"127.0.0.1\" port=\"" + back + "\" protocol=\"tcp\" "
      "TCP_Framing=\"octet-counted\" template=\"RSYSLOG_SyslogProtocol23Format\")\n"
      "  action(type=\"omfwd\" target=\"127.0.0.1\" port=\"" + back + "\" protocol=\"tcp\" "
      "template=\"RSYSLOG_ForwardFormat\")\n}\n");
  tx.SetRemoteHost("127.0.0.1");
  tx.SetRemotePort(port);
  tx.C("Version=1");
  // Connect once rsyslog listens.
  ASSERT_TRUE(PumpUntil(
      [&] {
        tx.C("AppName=probe");
        tx.SendPacket(1, 6, "p");
        usleep(50000);
      },
      [&] { return tx.Transport.Sender.connected || !peer.Running(); }))
      << peer.File("stderr");
  ASSERT_TRUE(peer.Running()) << peer.File("stderr");
  for (int delimiter : {0, 2, 3}) {
    tx.C("TCPMessageDelimiter=" + std::to_string(delimiter));
    tx.C("AppName=d" + std::to_string(delimiter));
    ASSERT_EQ(tx.SendPacket(1, 6, "framed"), 0) << tx.lastErrorText.Data();
  }
  ASSERT_TRUE(PumpUntil([&] { rx.Pump(); }, [&] { return rx.Has("|d3|"); }, 8000))
      << peer.File("out.log") << peer.File("stderr");
  const std::string log = peer.File("out.log");
  for (const char* app : {"d0|framed", "d2|framed", "d3|framed"}) EXPECT_NE(log.find(app), std::string::npos) << log;
  // Both forwarded forms arrive whole: the octet-counted one (whose template
  // ends the message in LF) and the delimited one.
  ASSERT_TRUE(PumpUntil([&] { rx.Pump(); }, [&] {
    int n = 0;
    for (const std::string& m : rx.messages) n += m.find("framed") != std::string::npos;
    return n >= 6;
  })) << rx.messages.size();
  EXPECT_TRUE(rx.Has("|d2|framed\n"));
  EXPECT_TRUE(rx.Has("framed"));
  EXPECT_TRUE(rx.errors.empty());
}

TEST(SyslogTcp, TlsToRsyslogGnutls) {
  if (!Rsyslog::Available() || access("/usr/lib/x86_64-linux-gnu/rsyslog/lmnsd_gtls.so", R_OK) != 0) {
    GTEST_SKIP() << "rsyslogd with rsyslog-gnutls is not installed";
  }
  const int port = FreePort(SOCK_STREAM);
  ASSERT_NE(port, 0);
  Rsyslog peer(
      "global(workDirectory=\"@DIR@\" DefaultNetstreamDriver=\"gtls\" DefaultNetstreamDriverCAFile=\"@DIR@/cert.pem\""
      " DefaultNetstreamDriverCertFile=\"@DIR@/cert.pem\" DefaultNetstreamDriverKeyFile=\"@DIR@/key.pem\")\n"
      "module(load=\"imtcp\" StreamDriver.Name=\"gtls\" StreamDriver.Mode=\"1\" StreamDriver.AuthMode=\"anon\")\n"
      "input(type=\"imtcp\" address=\"127.0.0.1\" port=\"" + std::to_string(port) + "\" ruleset=\"r\")\n"
      "template(name=\"fields\" type=\"string\" string=\"%app-name%|%msg%\\n\")\n"
      "ruleset(name=\"r\") { action(type=\"omfile\" file=\"@DIR@/out.log\" template=\"fields\") }\n",
      "openssl req -x509 -newkey rsa:2048 -nodes -keyout @DIR@/key.pem -out @DIR@/cert.pem -days 2 "
      "-subj /CN=localhost");
  ASSERT_TRUE(peer.Running()) << "rsyslogd did not start: " << peer.File("stderr");
  TcpEngine tx;
  ASSERT_EQ(tx.Transport.SetSSLEnabled(true), 0);
  // With SSLEnabled the engine's listener runs TLS too: it needs a
  // certificate with its key before it listens.
  EXPECT_EQ(tx.Open(), 282);
  const std::string pem = peer.File("cert.pem") + peer.File("key.pem");
  ASSERT_EQ(tx.Transport.Listener.SSLCert.Load(pem.data(), static_cast<int>(pem.size()), "", "*", 7, nullptr), 0);
  ASSERT_EQ(tx.Open(), 0);
  EXPECT_EQ(tx.Transport.SetSSLEnabled(false), 117);
  tx.SetRemoteHost("127.0.0.1");
  tx.SetRemotePort(port);
  tx.C("Version=1");
  // The self-signed certificate is refused unless the handler accepts it.
  tx.acceptServer = 0;
  bool listening = PumpUntil([&] { if (tx.SendPacket(1, 6, "refused") != 0) usleep(50000); },
                             [&] { return !tx.serverCerts.empty() || !peer.Running(); });
  ASSERT_TRUE(listening && peer.Running()) << peer.File("stderr");
  EXPECT_FALSE(tx.Transport.Sender.connected);
  tx.acceptServer = 1;
  tx.C("AppName=overtls");
  ASSERT_EQ(tx.SendPacket(1, 6, "secret one"), 0) << tx.lastErrorText.Data();
  tx.C("TCPMessageDelimiter=2");
  tx.C("AppName=overtls");
  ASSERT_EQ(tx.SendPacket(1, 6, "secret two"), 0) << tx.lastErrorText.Data();
  EXPECT_EQ(tx.serverCerts.back(), "127.0.0.1:" + std::to_string(port) + " CN=localhost");
  ASSERT_TRUE(PumpUntil([&] { tx.Pump(); },
                        [&] { return peer.File("out.log").find("secret two") != std::string::npos; }))
      << peer.File("out.log") << peer.File("stderr");
  const std::string log = peer.File("out.log");
  EXPECT_NE(log.find("overtls|secret one\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("refused"), std::string::npos) << log;
}

// TLS on the listening side: rsyslog takes plain frames from a sender and
// forwards them with its GnuTLS driver (omfwd, anonymous authentication) to
// an engine whose listener runs TLS with its own certificate.
TEST(SyslogTcp, TlsFromRsyslogGnutlsToTheListener) {
  if (!Rsyslog::Available() || access("/usr/lib/x86_64-linux-gnu/rsyslog/lmnsd_gtls.so", R_OK) != 0) {
    GTEST_SKIP() << "rsyslogd with rsyslog-gnutls is not installed";
  }
  TcpEngine rx, tx;
  const int port = FreePort(SOCK_STREAM);
  ASSERT_NE(port, 0);
  // The listener's certificate first: rsyslog trusts it as its CA file.
  char dir[] = "/tmp/velquor-syslog-tls-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string folder = dir;
  ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + folder + "/key.pem -out " + folder +
                         "/cert.pem -days 2 -subj /CN=localhost >/dev/null 2>&1")
                            .c_str()),
            0);
  const std::string pem = syslog_test::ReadFile(folder + "/cert.pem") + syslog_test::ReadFile(folder + "/key.pem");
  ASSERT_EQ(rx.Transport.Listener.SSLCert.Load(pem.data(), static_cast<int>(pem.size()), "", "*", 7, nullptr), 0);
  ASSERT_EQ(rx.Transport.SetSSLEnabled(true), 0);
  ASSERT_EQ(rx.Open(), 0) << rx.lastErrorText.Data();
  const std::string back = std::to_string(rx.LocalPort);
  Rsyslog peer(
      "global(workDirectory=\"@DIR@\" DefaultNetstreamDriverCAFile=\"" + folder + "/cert.pem\")\n"
      "module(load=\"imtcp\")\n"
      "input(type=\"imtcp\" address=\"127.0.0.1\" port=\"" + std::to_string(port) + "\" ruleset=\"r\")\n"
      "ruleset(name=\"r\") {\n"
      "  action(type=\"omfwd\" target=\"127.0.0.1\" port=\"" + back + "\" protocol=\"tcp\" "
      "StreamDriver=\"gtls\" StreamDriverMode=\"1\" StreamDriverAuthMode=\"anon\" "
      "TCP_Framing=\"octet-counted\" template=\"RSYSLOG_SyslogProtocol23Format\")\n}\n");
  ASSERT_TRUE(tx.Open() == 0);
  tx.SetRemoteHost("127.0.0.1");
  tx.SetRemotePort(port);
  tx.C("Version=1");
  ASSERT_TRUE(PumpUntil(
      [&] {
        tx.C("AppName=probe");
        tx.SendPacket(1, 6, "p");
        usleep(50000);
      },
      [&] { return tx.Transport.Sender.connected || !peer.Running(); }))
      << peer.File("stderr");
  ASSERT_TRUE(peer.Running()) << peer.File("stderr");
  tx.C("AppName=overtls");
  ASSERT_EQ(tx.SendPacket(1, 6, "secret listener"), 0) << tx.lastErrorText.Data();
  ASSERT_TRUE(PumpUntil([&] { rx.Pump(); }, [&] { return rx.Has("|overtls|secret listener"); }, 8000))
      << peer.File("stderr") << " " << rx.messages.size();
  EXPECT_TRUE(rx.errors.empty()) << rx.errors[0];
  std::system(("rm -rf " + folder).c_str());
}

// With a delimiter framing a CR or LF in the message or a field would end
// the frame and start a record of the sender's making (rsyslog reads frames
// to LF): SendPacket refuses it, keeping the fields, while octet counting
// carries the same text as one record.
TEST(SyslogTcp, DelimitedFramesRefuseLineEndsToRsyslog) {
  if (!Rsyslog::Available()) GTEST_SKIP() << "rsyslogd is not installed";
  const int port = FreePort(SOCK_STREAM);
  ASSERT_NE(port, 0);
  Rsyslog peer(
      "global(workDirectory=\"@DIR@\")\n"
      "module(load=\"imtcp\")\n"
      "input(type=\"imtcp\" address=\"127.0.0.1\" port=\"" + std::to_string(port) + "\" ruleset=\"r\")\n"
      "template(name=\"fields\" type=\"string\" string=\"%pri%|%hostname%|%app-name%|%msg%\\n\")\n"
      "ruleset(name=\"r\") { action(type=\"omfile\" file=\"@DIR@/out.log\" template=\"fields\") }\n");
  TcpEngine tx;
  ASSERT_EQ(tx.Open(), 0);
  tx.SetRemoteHost("127.0.0.1");
  tx.SetRemotePort(port);
  // Connect once rsyslog listens.
  ASSERT_TRUE(PumpUntil([&] { if (tx.SendPacket(1, 6, "probe") != 0) usleep(50000); },
                        [&] { return tx.Transport.Sender.connected || !peer.Running(); }))
      << peer.File("stderr");
  ASSERT_TRUE(peer.Running()) << peer.File("stderr");
  const std::string forged = "<8>1 2027-01-01T00:00:00.000Z forged app - - - second";
  struct Case {
    const char* name;
    int version;
    int delimiter;
    std::string appName;  // AppName=...
    std::string sdValue;  // the one parameter of one SD element, when not empty
    std::string message;
    const char* holder;   // the part the refusal names; null: sent
  };
  const Case cases[] = {
      {"LF in the message", 1, 2, "", "", "one\n" + forged, "The message"},
      {"CR LF in the message", 1, 2, "", "", "one\r\n" + forged, "The message"},
      {"CR in the message, CR LF framing", 1, 3, "", "", "one\r" + forged, "The message"},
      {"LF in an RFC 3164 TAG", 0, 2, "a\n<8>forged", "", "m", "AppName"},
      {"LF in a structured data value", 1, 2, "", "x\n" + forged, "m", "A structured data parameter"},
      {"LF in the message, NUL framing", 1, 4, "", "", "one\n" + forged, "The message"},
      {"LF in the message, octet counting", 1, 0, "", "", "counted\n" + forged, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    tx.C("Version=" + std::to_string(k.version));
    tx.C("TCPMessageDelimiter=" + std::to_string(k.delimiter));
    if (!k.appName.empty()) tx.C("AppName=" + k.appName);
    if (!k.sdValue.empty()) {
      tx.C("SDElementCount=1");
      tx.C("SDElementId=x@1");
      tx.C("SDParamCount=1");
      tx.C("SDParamName[0]=p");
      tx.C("SDParamValue[0]=" + k.sdValue);
    }
    const int rc = tx.SendPacket(1, 6, k.message.c_str());
    if (k.holder == nullptr) {
      EXPECT_EQ(rc, 0) << tx.lastErrorText.Data();
      continue;
    }
    EXPECT_EQ(rc, kSyslogLineEndInFrame);
    EXPECT_EQ(std::string(tx.lastErrorText.Data()).rfind(std::string(k.holder) + " holds CR or LF", 0), 0u)
        << tx.lastErrorText.Data();
    // Refused before anything went out, the fields kept for the host.
    const char* app = "";
    tx.Configure("AppName", app);
    EXPECT_EQ(app, k.appName);
    tx.C("AppName=");
    tx.C("SDElementCount=0");
  }
  tx.C("Version=1");
  tx.C("TCPMessageDelimiter=2");
  ASSERT_EQ(tx.SendPacket(1, 6, "last"), 0) << tx.lastErrorText.Data();
  ASSERT_TRUE(PumpUntil([&] { tx.Pump(); }, [&] { return peer.File("out.log").find("|last\n") != std::string::npos; }))
      << peer.File("out.log") << peer.File("stderr");
  // Every record is one of ours: priority 14, none of the forged host.
  const std::string log = peer.File("out.log");
  int records = 0;
  for (std::size_t at = 0, end; at < log.size(); at = end + 1) {
    end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(at, end - at);
    EXPECT_EQ(line.rfind("14|", 0), 0u) << line;
    EXPECT_EQ(line.find("|forged|"), std::string::npos) << line;
    ++records;
  }
  EXPECT_NE(log.find("|counted#012<8>1"), std::string::npos) << log;  // one record, its LF escaped by rsyslog
  EXPECT_EQ(log.find("one"), std::string::npos) << log;
  EXPECT_GE(records, 3) << log;  // probes, the octet-counted message and the last
}

}  // namespace
}  // namespace velquor
