// TLS in the server role on the connections of a TCP server, against
// openssl s_client and socat's OPENSSL address started by the test: the
// Connected event after the handshake (0 "OK", or 276 with the engine's
// text), decrypted lines and pieces, client certificates asked for, judged
// by the host and missing, StartSSL, the blocking TLS send bounded by the
// Timeout, the key-log file and the refusals (282, 284, the platform
// provider).
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fake_platform_security.h"
#include "fake_platform_tls.h"
#include "net/client/scripted_peer.h"
#include "net/server/server_test_util.h"

namespace velquor::server_test {
namespace {

using peer_test::PeerFolder;
using peer_test::PeerProcess;

class TlsServer : public RecordingServer {
 public:
  int FireSSLStatus(int id, const char* text) override {
    status.push_back({id, 0, text});
    return 0;
  }
  int FireSSLClientAuthentication(int id, const char*, int length, const char* subject, const char* issuer,
                                  const char* statusText, int32_t& accept) override {
    clientCertificates.push_back({id, length, std::string(subject) + "|" + issuer + "|" + statusText});
    if (verdict >= 0) accept = verdict;
    return 0;
  }
  bool Status(const std::string& text) const {
    for (const Record& r : status) {
      if (r.text == text) return true;
    }
    return false;
  }
  std::string Received() const {
    std::string all;
    for (const Record& r : data) all += r.text + (r.code ? "|" : "");
    return all;
  }
  std::vector<Record> status, clientCertificates;
  int verdict = -1;
};

// The server's certificate (the folder's, with its key) and TLS at connect.
bool StartTlsServer(TlsServer& s, const PeerFolder& folder, int startMode = kServerTlsAutomatic) {
  const std::string pem = folder.Read("cert.pem") + folder.Read("key.pem");
  if (s.SSLCert.Load(pem.data(), static_cast<int>(pem.size()), "", "*", 7, nullptr) != 0) return false;
  s.SetSslStartMode(startMode);
  return s.Listen() == 0;
}

// A shell command line in the background, its output in the folder.
bool RunShell(PeerProcess& p, const PeerFolder& folder, const std::string& command, const std::string& out = "client.out") {
  return p.Start({"/bin/sh", "-c", command}, folder.File(out));
}

// A shell step that waits until the file at path exists, 10 s at most.
std::string UntilExists(const std::string& path) {
  return "i=0; while [ ! -e " + path + " ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done";
}

// s_client sending input and quitting at the end of it: that comes after
// holdSeconds, or with hold when given (a shell step).
std::string SClient(int port, const std::string& options, const std::string& input, int holdSeconds = 1,
                    const std::string& hold = "") {
  return "(printf '" + input + "'; " + (hold.empty() ? "sleep " + std::to_string(holdSeconds) : hold) +
         ") | timeout 20 openssl s_client -connect 127.0.0.1:" + std::to_string(port) +
         " -servername localhost -brief " + options;
}

#define REQUIRE_TOOL(path)                                                   \
  do {                                                                       \
    if (access(path, X_OK) != 0) GTEST_SKIP() << path << " is not installed"; \
  } while (0)

// Lines in both directions with s_client under TLS 1.2 and 1.3 and with
// socat's OPENSSL address: Connected comes with the handshake's end, DataIn
// holds the decrypted lines split at DefaultEOL, SendLine goes back
// encrypted, and the negotiated version is answered per connection.
TEST(ServerTls, LinesBothWaysWithSClientAndSocat) {
  REQUIRE_TOOL("/usr/bin/openssl");
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  const struct {
    const char* name;
    uint32_t protocols;
    const char* options;  // s_client's, or null for socat
    const char* version;
  } kCases[] = {
      {"s_client TLS 1.2", kServerSslEnabledProtocols, "-tls1_2", "TLS1.2"},
      {"s_client TLS 1.3", 0x3000, "-tls1_3", "TLS1.3"},
      {"socat", 0x3C00, nullptr, "TLS1.3"},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    if (k.options == nullptr && access("/usr/bin/socat", X_OK) != 0) continue;
    TlsServer s;
    s.DefaultEOL.Assign("\n");
    s.SSLEnabledProtocols = k.protocols;
    ASSERT_TRUE(StartTlsServer(s, folder)) << s.lastErrorText.CStr();
    std::string negotiated;
    s.onData = [&](int c, const std::string& line, bool) {
      s.SendLine(c, ("re " + line).c_str());
      const char* answer = "";
      ConfigureFromText(s, ("SSLNegotiatedVersion(" + std::to_string(c) + ")").c_str(), answer);
      negotiated = answer;
    };
    const std::string port = std::to_string(s.GetLocalPort());
    // Both clients quit at the end of their input, dropping what has not
    // come yet: it ends once the answers are in their output, however long
    // a loaded machine takes for the handshake and the lines.
    const std::string release = folder.File("release");
    std::remove(release.c_str());
    const std::string command =
        k.options != nullptr ? SClient(s.GetLocalPort(), k.options, "one\\ntwo\\n", 0, UntilExists(release))
                             : "(printf 'one\\ntwo\\n'; " + UntilExists(release) +
                                   ") | timeout 20 socat - OPENSSL:127.0.0.1:" + port + ",verify=0";
    PeerProcess client;
    ASSERT_TRUE(RunShell(client, folder, command));
    s.RunUntil([&] { return client.Output().find("re two\r\n") != std::string::npos; }, 15000);
    // Between the answers and the client's end the connection is idle: it
    // holds neither a receive buffer nor a TLS line buffer.
    if (const TcpServerConnection* c = s.Connection(1)) {
      EXPECT_FALSE(c->receiveQueue.HasStorage());
      EXPECT_FALSE(c->tlsLineBuffer.HasStorage());
    }
    std::ofstream(release).put('\n');
    ASSERT_TRUE(s.RunUntil([&] { return s.data.size() >= 2 && !s.disconnected.empty(); }, 15000))
        << s.Received() << " errors " << s.errors.size();
    ASSERT_FALSE(s.connected.empty());
    EXPECT_EQ(s.connected[0].code, 0) << s.connected[0].text;
    EXPECT_EQ(s.connected[0].text, "OK");
    EXPECT_TRUE(s.Status("Using internal security API."));
    EXPECT_EQ(s.Received(), "one|two|");
    EXPECT_NE(negotiated.find(k.version), std::string::npos) << negotiated;
    client.WaitForExit(5000);
    const std::string out = client.Output();
    EXPECT_NE(out.find("re one\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("re two\r\n"), std::string::npos) << out;
  }
}

// Decrypted data without a delimiter comes out as it arrives (eol false),
// in order and whole, also when it is longer than the line buffer; with a
// delimiter a line longer than the buffer comes in pieces.
TEST(ServerTls, PiecesWithoutDelimiterAndLongLines) {
  REQUIRE_TOOL("/usr/bin/openssl");
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  std::string big;
  for (int i = 0; i < 3000; ++i) big += static_cast<char>('a' + i % 26);
  for (const bool withDelimiter : {false, true}) {
    SCOPED_TRACE(withDelimiter ? "delimiter" : "no delimiter");
    TlsServer s;
    if (withDelimiter) s.DefaultEOL.Assign("\n");
    ASSERT_TRUE(StartTlsServer(s, folder));
    PeerProcess client;
    ASSERT_TRUE(RunShell(client, folder, SClient(s.GetLocalPort(), "", big + (withDelimiter ? "\\n" : ""))));
    ASSERT_TRUE(s.RunUntil([&] { return !s.disconnected.empty(); }, 15000));
    std::string all;
    for (const Record& r : s.data) {
      all += r.text;
      if (!withDelimiter) {
        EXPECT_EQ(r.code, 0);
      }
      EXPECT_LE(r.text.size(), 2048u);
    }
    EXPECT_EQ(all, big);
    if (withDelimiter) {
      ASSERT_GE(s.data.size(), 2u);
      EXPECT_EQ(s.data.back().code, 1);  // the end of the line
    }
  }
}

// A handshake that fails gives Connected 276 with the engine's text, and
// the close that follows Disconnected the same code and text, every run: a
// fatal alert of the client (s_client refusing the self-signed certificate,
// in the clear in TLS 1.3), a ClientHello cut short by the client's close
// or reset, plain text, no version in common.
TEST(ServerTls, FailedHandshakesRaiseConnectedWith276) {
  REQUIRE_TOOL("/usr/bin/openssl");
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  const std::string cutHello =
      "python3 -c \"import socket,struct,time;s=socket.create_connection(('127.0.0.1',PORT));"
      "s.sendall(bytes.fromhex('16030100a0010000'));time.sleep(0.3);";
  const struct {
    const char* name;
    std::string command;
    const char* text;  // of both events; null: any
  } kCases[] = {
      {"plain text", "printf 'GET / HTTP/1.0\\r\\n\\r\\n' | timeout 10 socat - TCP:127.0.0.1:PORT", nullptr},
      {"TLS 1.3 only", SClient(0, "-tls1_3", "x\\n"), "Negotiate SSL version failed: client wants TLS1.3"},
      {"TLS 1.2 alert of the client", SClient(0, "-tls1_2 -verify_return_error -verify 1", ""),
       "Received fatal alert: UNKNOWN_CA"},
      {"TLS 1.3 alert of the client", SClient(0, "-tls1_3 -verify_return_error -verify 1", ""),
       "Received fatal alert: UNKNOWN_CA"},
      {"hello cut short by the close", cutHello + "s.close()\"", "Remote host disconnected during SSL negotiation."},
      {"hello cut short by a reset",
       cutHello + "s.setsockopt(socket.SOL_SOCKET,socket.SO_LINGER,struct.pack('ii',1,0));s.close()\"",
       "Remote host disconnected during SSL negotiation."},
  };
  for (int run = 0; run < 3; ++run) {
    for (const auto& k : kCases) {
      SCOPED_TRACE(k.name);
      TlsServer s;
      // TLS 1.2 only, which the TLS 1.3-only client cannot speak; TLS 1.3 for
      // the case that asks for it.
      s.SSLEnabledProtocols = std::string(k.name).rfind("TLS 1.3 alert", 0) == 0 ? 0x3000 : 0xC00;
      ASSERT_TRUE(StartTlsServer(s, folder));
      std::string command = k.command;
      const std::string port = std::to_string(s.GetLocalPort());
      for (size_t at; (at = command.find("PORT")) != std::string::npos;) command.replace(at, 4, port);
      for (size_t at; (at = command.find("127.0.0.1:0 ")) != std::string::npos;) {
        command.replace(at, 12, "127.0.0.1:" + port + " ");
      }
      if (command.find("socat") != std::string::npos && access("/usr/bin/socat", X_OK) != 0) continue;
      PeerProcess client;
      ASSERT_TRUE(RunShell(client, folder, command));
      ASSERT_TRUE(s.RunUntil([&] { return !s.connected.empty() && !s.disconnected.empty(); }, 15000));
      EXPECT_EQ(s.connected[0].code, 276);
      EXPECT_FALSE(s.connected[0].text.empty());
      if (k.text != nullptr) {
        EXPECT_EQ(s.connected[0].text, k.text);
      }
      EXPECT_EQ(s.disconnected[0].code, 276);
      EXPECT_EQ(s.disconnected[0].text, s.connected[0].text);
      EXPECT_EQ(s.data.size(), 0u);
      client.WaitForExit(5000);
    }
  }
}

// A client that resets its open TLS connection (python's ssl, SO_LINGER 0):
// Disconnected gives the reset, not 0.
TEST(ServerTls, PeerResetEndsWithItsCode) {
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  TlsServer s;
  ASSERT_TRUE(StartTlsServer(s, folder));
  PeerProcess client;
  ASSERT_TRUE(RunShell(client, folder,
                       "python3 -c \"import socket,ssl,struct,time;c=ssl.create_default_context();c.check_hostname="
                       "False;c.verify_mode=ssl.CERT_NONE;r=socket.create_connection(('127.0.0.1'," +
                           std::to_string(s.GetLocalPort()) +
                           "));t=c.wrap_socket(r);t.sendall(b'x\\\\n');time.sleep(0.5);r.setsockopt(socket.SOL_SOCKET,"
                           "socket.SO_LINGER,struct.pack('ii',1,0));r.close()\""));
  ASSERT_TRUE(s.RunUntil([&] { return !s.disconnected.empty(); }, 15000));
  ASSERT_FALSE(s.connected.empty());
  EXPECT_EQ(s.connected[0].code, 0);
  EXPECT_EQ(s.disconnected[0].code, 54);
  EXPECT_EQ(s.disconnected[0].text, "[54] Connection reset by peer");
  client.WaitForExit(5000);
}

// The end of a client's TLS stream: a python client (python's ssl) that
// closes TCP after a line without close_notify gives Disconnected 289 with
// its text, one that ends with close_notify 0 "OK"; the server's own
// disconnect sends close_notify, which s_client reads.
TEST(ServerTls, StreamEndsWithAndWithoutCloseNotify) {
  REQUIRE_TOOL("/usr/bin/python3");
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  const char* kClient =
      "import socket, ssl, sys\n"
      "context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)\n"
      "context.check_hostname = False\n"
      "context.verify_mode = ssl.CERT_NONE\n"
      "s = context.wrap_socket(socket.create_connection(('127.0.0.1', int(sys.argv[1])), timeout=10))\n"
      "s.sendall(b'one\\n')\n"
      "if sys.argv[2] == 'cut':\n"
      "    s.shutdown(socket.SHUT_RDWR)\n"
      "else:\n"
      "    s = s.unwrap()\n"
      "s.close()\n";
  const std::string script = folder.File("client.py");
  std::ofstream(script) << kClient;
  const struct {
    const char* ending;
    uint32_t protocols;
    int code;
    const char* text;
  } kCases[] = {
      {"cut", 0x0C00, 289,
       "The remote host closed the connection without a TLS close_notify; the data may be incomplete."},
      {"cut", 0x3000, 289,
       "The remote host closed the connection without a TLS close_notify; the data may be incomplete."},
      {"close_notify", 0x0C00, 0, "OK"},
      {"close_notify", 0x3000, 0, "OK"},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(std::string(k.ending) + " " + std::to_string(k.protocols));
    TlsServer s;
    s.reportTlsCloseNotifyMissing = true;  // as the TCPServer component reports
    s.DefaultEOL.Assign("\n");
    s.SSLEnabledProtocols = k.protocols;
    ASSERT_TRUE(StartTlsServer(s, folder)) << s.lastErrorText.CStr();
    PeerProcess client;
    ASSERT_TRUE(client.Start({"/usr/bin/python3", script, std::to_string(s.GetLocalPort()), k.ending},
                             folder.File("client.out")));
    ASSERT_TRUE(s.RunUntil([&] { return !s.disconnected.empty(); }, 15000)) << client.Output();
    EXPECT_EQ(s.Received(), "one|");
    EXPECT_EQ(s.disconnected[0].code, k.code);
    EXPECT_EQ(s.disconnected[0].text, k.text);
  }
  for (const char* version : {"-tls1_2", "-tls1_3"}) {
    SCOPED_TRACE(version);
    TlsServer s;
    s.DefaultEOL.Assign("\n");
    s.SSLEnabledProtocols = 0x3C00;
    ASSERT_TRUE(StartTlsServer(s, folder)) << s.lastErrorText.CStr();
    s.onData = [&](int c, const std::string&, bool) { s.DisconnectConnection(c); };
    PeerProcess client;
    ASSERT_TRUE(RunShell(client, folder, SClient(s.GetLocalPort(), std::string("-msg ") + version, "one\\n", 3)));
    ASSERT_TRUE(s.RunUntil([&] { return !s.disconnected.empty(); }, 15000));
    EXPECT_EQ(s.disconnected[0].code, 0);
    client.WaitForExit(5000);
    const std::string out = client.Output();
    const size_t alert = out.find("<<< TLS 1.");
    ASSERT_NE(alert, std::string::npos) << out;
    EXPECT_NE(out.find("Alert [length 0002], warning close_notify"), std::string::npos) << out;
  }
}

// Client certificates (RSA: the TLS 1.2 request names the RSA and DSS
// types): asked for with SSLAuthenticateClients; the host's verdict in
// SSLClientAuthentication decides, and a client without one is refused.
TEST(ServerTls, ClientCertificatesAskedJudgedAndMissing) {
  REQUIRE_TOOL("/usr/bin/openssl");
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  const std::string make = "cd " + folder.Path() +
                           " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ca.key "
                           "-out ca.pem -subj /CN=Test\\ CA -days 1 >/dev/null 2>&1"
                           " && openssl req -newkey rsa:2048 -nodes -keyout client.key "
                           "-out client.csr -subj /CN=client >/dev/null 2>&1"
                           " && openssl x509 -req -in client.csr -CA ca.pem -CAkey ca.key -set_serial 7 -days 1 "
                           "-out client.pem >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0);
  const struct {
    const char* name;
    bool sendCertificate;
    int verdict;
    bool connects;
  } kCases[] = {
      {"accepted by the host", true, 1, true},
      {"refused by the host", true, 0, false},
      {"no certificate", false, -1, false},
  };
  for (const auto& k : kCases)
  for (const char* version : {"-tls1_2 ", "-tls1_3 "}) {
    SCOPED_TRACE(std::string(version) + k.name);
    TlsServer s;
    s.DefaultEOL.Assign("\n");
    s.SSLAuthenticateClients = true;
    s.SSLEnabledProtocols = 0x3C00;  // TLS 1.2 and 1.3
    s.verdict = k.verdict;
    ASSERT_TRUE(StartTlsServer(s, folder));
    const std::string options =
        k.sendCertificate ? "-cert " + folder.File("client.pem") + " -key " + folder.File("client.key") : "";
    PeerProcess client;
    ASSERT_TRUE(RunShell(client, folder, SClient(s.GetLocalPort(), version + options, "hi\\n")));
    ASSERT_TRUE(s.RunUntil([&] { return !s.connected.empty() && !s.disconnected.empty(); }, 15000));
    if (k.sendCertificate) {
      ASSERT_EQ(s.clientCertificates.size(), 1u) << s.connected[0].text << " / " << client.Output();
      EXPECT_EQ(s.clientCertificates[0].text.substr(0, 21), "CN=client|CN=Test CA|");
      EXPECT_GT(s.clientCertificates[0].code, 100);  // the DER bytes
    } else {
      EXPECT_TRUE(s.clientCertificates.empty());
    }
    EXPECT_EQ(s.connected[0].code, k.connects ? 0 : 276) << s.connected[0].text;
    EXPECT_EQ(s.Received(), k.connects ? "hi|" : "");
    if (k.verdict == 0) {
      EXPECT_TRUE(s.Status("Client certificate verification failed. Aborting connection..."));
    }
  }
  // TLS 1.3 with the first data in the segment of the client's Finished (as
  // a logging client sends it): the line is delivered once the handshake is.
  std::ofstream(folder.File("client13.py")) << R"PY(
import socket, ssl, sys, time
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
ctx.check_hostname = False
ctx.verify_mode = ssl.CERT_NONE
ctx.minimum_version = ssl.TLSVersion.TLSv1_3
ctx.load_cert_chain(sys.argv[2] + "/client.pem", sys.argv[2] + "/client.key")
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=10)
incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
tls = ctx.wrap_bio(incoming, outgoing, server_hostname="localhost")
while True:
    try:
        tls.do_handshake()
        break
    except ssl.SSLWantReadError:
        s.sendall(outgoing.read())
        data = s.recv(65536)
        if not data:
            sys.exit(1)
        incoming.write(data)
tls.write(b"hi\n")
s.sendall(outgoing.read())
time.sleep(1)
)PY";
  TlsServer s;
  s.DefaultEOL.Assign("\n");
  s.SSLAuthenticateClients = true;
  s.SSLEnabledProtocols = 0x3000;
  s.verdict = 1;
  ASSERT_TRUE(StartTlsServer(s, folder));
  PeerProcess client;
  ASSERT_TRUE(RunShell(client, folder,
                       "timeout 20 python3 " + folder.File("client13.py") + " " + std::to_string(s.GetLocalPort()) +
                           " " + folder.Path()));
  ASSERT_TRUE(s.RunUntil([&] { return !s.connected.empty() && !s.disconnected.empty(); }, 15000));
  EXPECT_EQ(s.connected[0].code, 0) << s.connected[0].text;
  EXPECT_EQ(s.clientCertificates.size(), 1u);
  EXPECT_EQ(s.Received(), "hi|") << client.Output();
}

// StartSSL on a plain connection (SSLStartMode 2), the way an SMTP server
// answers STARTTLS, with s_client -starttls smtp: the plain greeting and
// EHLO, then TLS on the same connection and an encrypted line both ways.
// A second StartSSL answers 284.
TEST(ServerTls, StartSslAfterPlainGreeting) {
  REQUIRE_TOOL("/usr/bin/openssl");
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  TlsServer s;
  s.DefaultEOL.Assign("\r\n");
  ASSERT_TRUE(StartTlsServer(s, folder, kServerTlsExplicit));
  // s_client -starttls smtp: reads the greeting, sends EHLO, expects a 250
  // with STARTTLS, sends STARTTLS, expects 220, then the handshake.
  int started = -1, again = -1;
  s.onConnected = [&](int id) { s.SendLine(id, "220 velquor ready"); };
  s.onData = [&](int id, const std::string& line, bool) {
    if (line.rfind("EHLO", 0) == 0) {
      s.SendLine(id, "250-velquor");
      s.SendLine(id, "250 STARTTLS");
    } else if (line == "STARTTLS") {
      s.SendLine(id, "220 go ahead");
      started = s.StartTls(id);
      again = s.StartTls(id);
    } else {
      s.SendLine(id, ("250 " + line).c_str());
    }
  };
  PeerProcess client;
  ASSERT_TRUE(RunShell(client, folder, SClient(s.GetLocalPort(), "-starttls smtp", "NOOP secret\\r\\n")));
  ASSERT_TRUE(s.RunUntil([&] { return !s.disconnected.empty(); }, 15000)) << s.Received();
  EXPECT_EQ(started, 0);
  EXPECT_EQ(again, 284);
  EXPECT_EQ(s.Received().find("NOOP secret|") != std::string::npos, true) << s.Received();
  client.WaitForExit(5000);
  EXPECT_NE(client.Output().find("250 NOOP secret"), std::string::npos) << client.Output();
}

// Refusals: listening with TLS but no certificate with its key (282), an
// SSLProvider out of range (202).
TEST(ServerTls, RefusalsWithoutCertificate) {
  TlsServer s;
  s.SetSslStartMode(kServerTlsAutomatic);
  EXPECT_EQ(s.Listen(), 282);
  EXPECT_STREQ(s.lastErrorText.CStr(), "A valid certificate is required before the server can be activated.");
  EXPECT_EQ(s.SetSslProvider(3), 202);
  s.SetSslStartMode(kServerTlsNone);
  EXPECT_EQ(s.Listen(), 0);
}

// An RSA-PSS certificate (its PKCS#8 key under id-RSASSA-PSS, both made by
// openssl) is served: the server listens, and s_client under TLS 1.2 and
// 1.3 and gnutls-cli take its rsa_pss_pss signature and exchange a line.
TEST(ServerTls, RsaPssCertificateIsServed) {
  REQUIRE_TOOL("/usr/bin/openssl");
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  const std::string made = "openssl req -x509 -newkey rsa-pss -pkeyopt rsa_keygen_bits:2048 -nodes -keyout " +
                           folder.File("key.pem") + " -out " + folder.File("cert.pem") +
                           " -subj /CN=localhost -days 1 >/dev/null 2>&1";
  ASSERT_EQ(std::system(made.c_str()), 0);
  ASSERT_NE(folder.Read("key.pem").find("BEGIN PRIVATE KEY"), std::string::npos);
  const struct {
    const char* name;
    const char* client;  // PORT stands for the server's port
    const char* shows;   // in the client's output
  } kCases[] = {
      {"s_client TLS 1.2", "openssl s_client -connect 127.0.0.1:PORT -brief -tls1_2", "Signature type: RSA-PSS"},
      {"s_client TLS 1.3", "openssl s_client -connect 127.0.0.1:PORT -brief -tls1_3", "Signature type: RSA-PSS"},
      {"gnutls-cli", "env GNUTLS_SYSTEM_PRIORITY_FILE=/dev/null gnutls-cli --insecure -p PORT 127.0.0.1",
       "RSA-PSS"},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    if (std::string(k.client).find("gnutls-cli") != std::string::npos && access("/usr/bin/gnutls-cli", X_OK) != 0) {
      continue;
    }
    TlsServer s;
    s.DefaultEOL.Assign("\n");
    ASSERT_TRUE(StartTlsServer(s, folder)) << s.lastErrorText.CStr();
    s.onData = [&](int c, const std::string& line, bool) { s.SendLine(c, ("re " + line).c_str()); };
    std::string command = k.client;
    command.replace(command.find("PORT"), 4, std::to_string(s.GetLocalPort()));
    const std::string release = folder.File("release");
    std::remove(release.c_str());
    PeerProcess client;
    ASSERT_TRUE(RunShell(client, folder, "(printf 'one\\n'; " + UntilExists(release) + ") | timeout 20 " + command +
                                             " 2>&1"));
    s.RunUntil([&] { return client.Output().find("re one") != std::string::npos; }, 15000);
    std::ofstream(release).put('\n');
    s.RunUntil([&] { return !s.disconnected.empty(); }, 15000);
    client.WaitForExit(5000);
    ASSERT_FALSE(s.connected.empty());
    EXPECT_EQ(s.connected[0].code, 0) << s.connected[0].text;
    const std::string out = client.Output();
    EXPECT_NE(out.find("re one"), std::string::npos) << out;
    EXPECT_NE(out.find(k.shows), std::string::npos) << out;
  }
}

// The server's certificate as a PKCS #12 file, the form the platform
// provider takes an identity from.
bool MakePfx(const PeerFolder& folder) {
  const std::string command = "openssl pkcs12 -export -in " + folder.File("cert.pem") + " -inkey " +
                              folder.File("key.pem") + " -out " + folder.File("server.pfx") +
                              " -passout pass:pw >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

bool StartPlatformServer(TlsServer& s, const PeerFolder& folder) {
  const std::string path = folder.File("server.pfx");
  if (s.SSLCert.Load(path.c_str(), static_cast<int>(path.size()), "pw", "*", 2, nullptr) != 0) return false;
  if (s.SetSslProvider(kSslProviderPlatform) != 0) return false;
  s.SetSslStartMode(kServerTlsAutomatic);
  return s.Listen() == 0;
}

// The platform provider (the system's libssl in the server role) against
// s_client: lines both ways under TLS 1.2 and 1.3, the client's certificate
// judged by the host, a plain client refused with Connected 276, and
// StartSSL refused (284) rather than leaving TLS records to arrive as data.
TEST(ServerTls, PlatformProviderWithSClient) {
  REQUIRE_TOOL("/usr/bin/openssl");
  if (!CurrentPlatformTls().Available()) GTEST_SKIP() << "the platform TLS (libssl) cannot be loaded";
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  ASSERT_TRUE(MakePfx(folder));
  const std::string make = "cd " + folder.Path() +
                           " && openssl req -x509 -newkey rsa:2048 -nodes -keyout client.key -out client.pem "
                           "-subj /CN=client -days 1 >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0);
  const struct {
    const char* name;
    uint32_t protocols;
    const char* options;
    int verdict;  // -1: no client certificate asked for
    int connected;
  } kCases[] = {
      {"TLS 1.2", kServerSslEnabledProtocols, "-tls1_2", -1, 0},
      {"TLS 1.3", 0x3000, "-tls1_3", -1, 0},
      {"client certificate accepted", 0x3000, "-tls1_3 -cert CLIENT.pem -key CLIENT.key", 1, 0},
      {"client certificate refused", kServerSslEnabledProtocols, "-tls1_2 -cert CLIENT.pem -key CLIENT.key", 0, 276},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    TlsServer s;
    s.DefaultEOL.Assign("\n");
    s.SSLEnabledProtocols = k.protocols;
    s.SSLAuthenticateClients = k.verdict >= 0;
    s.verdict = k.verdict;
    ASSERT_TRUE(StartPlatformServer(s, folder)) << s.lastErrorText.CStr();
    s.onData = [&](int c, const std::string& line, bool) { s.SendLine(c, ("re " + line).c_str()); };
    std::string options = k.options;
    for (size_t at; (at = options.find("CLIENT")) != std::string::npos;) options.replace(at, 6, folder.File("client"));
    PeerProcess client;
    ASSERT_TRUE(RunShell(client, folder, SClient(s.GetLocalPort(), options, "one\\ntwo\\n")));
    ASSERT_TRUE(s.RunUntil([&] { return !s.connected.empty() && !s.disconnected.empty(); }, 15000))
        << s.Received() << [&] {
             std::string t;
             for (const Record& r : s.status) t += r.text + "\n";
             for (const Record& r : s.errors) t += "E " + r.text + "\n";
             return t;
           }();
    EXPECT_EQ(s.connected[0].code, k.connected) << s.connected[0].text;
    EXPECT_TRUE(s.Status("Using platform security API."));
    if (k.verdict >= 0) {
      ASSERT_EQ(s.clientCertificates.size(), 1u);
      EXPECT_EQ(s.clientCertificates[0].text.substr(0, 10), "CN=client|");
    }
    if (k.connected != 0) {
      EXPECT_TRUE(s.Status("Client certificate verification failed. Aborting connection..."));
      EXPECT_EQ(s.Received(), "");
      continue;
    }
    EXPECT_EQ(s.Received(), "one|two|");
    client.WaitForExit(5000);
    EXPECT_NE(client.Output().find("re two\r\n"), std::string::npos) << client.Output();
  }

  // A plain client: the handshake fails; StartSSL is refused.
  for (const int mode : {kServerTlsAutomatic, kServerTlsExplicit}) {
    SCOPED_TRACE(mode);
    TlsServer s;
    ASSERT_TRUE(StartPlatformServer(s, folder));
    s.SetSslStartMode(mode);
    int startSsl = -1;
    s.onConnected = [&](int id) {
      if (mode == kServerTlsExplicit) startSsl = s.StartTls(id);
    };
    const int fd = Connect(s.GetLocalPort());
    ASSERT_GE(fd, 0);
    SendAllBytes(fd, "GET / HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(s.RunUntil([&] { return !s.connected.empty(); }));
    if (mode == kServerTlsAutomatic) {
      ASSERT_TRUE(s.RunUntil([&] { return !s.disconnected.empty(); }));
      EXPECT_EQ(s.connected[0].code, 276);
      EXPECT_EQ(s.connected[0].text, "SSL handshake did not complete for connection #1.");
      EXPECT_TRUE(s.data.empty()) << s.Received();
    } else {
      EXPECT_EQ(startSsl, 284);
    }
    close(fd);
  }
}

// The platform provider's writes through the scripted platform TLS: a write
// that would block answers 35, ReadyToSend follows once the socket is
// writable and the same bytes sent again are taken; a write that fails
// answers its code (not 0), raises Error and closes the connection.
TEST(ServerTls, PlatformProviderWritesWithTheScriptedPlatform) {
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  ASSERT_TRUE(MakePfx(folder));
  test::FakePlatformTls tls;
  test::FakePlatformSecurity security(folder.Path());
  {
    TlsServer s;
    ASSERT_TRUE(StartPlatformServer(s, folder)) << s.lastErrorText.CStr();
    const int fd = Connect(s.GetLocalPort());
    ASSERT_GE(fd, 0);
    // A byte makes the socket readable: the scripted handshake completes.
    SendAllBytes(fd, "x");
    ASSERT_TRUE(s.RunUntil([&] { return !s.connected.empty(); }));
    ASSERT_EQ(s.connected[0].code, 0) << s.connected[0].text;
    EXPECT_TRUE(tls.Called("CreateServerContext"));
    EXPECT_TRUE(tls.Called("SetCertificate"));
    const int id = s.connected[0].id;
    tls.writes.push_back({platform_tls_status::kWouldBlock, 2});
    EXPECT_EQ(s.Send(id, "hello", 5), 35);
    const int ready = s.readyToSend;
    ASSERT_TRUE(s.RunUntil([&] { return s.readyToSend > ready; }));
    EXPECT_EQ(s.Send(id, "hello", 5), 0);
    tls.writes.push_back({platform_tls_status::kIoError});
    EXPECT_EQ(s.Send(id, "again", 5), 284);
    ASSERT_FALSE(s.errors.empty());
    EXPECT_EQ(s.errors.back().text, "Error decrypting data from connection #1.");
    ASSERT_TRUE(s.RunUntil([&] { return !s.disconnected.empty(); }));
    close(fd);
  }
}

// A blocking TLS send (Timeout above 0) to a client that stops reading ends
// with 301 within the connection's Timeout instead of waiting for ever.
TEST(ServerTls, BlockingSendIsBoundedByTheTimeout) {
  REQUIRE_TOOL("/usr/bin/openssl");
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  TlsServer s;
  s.DefaultTimeout = 2;
  s.OutBufferSize = 8192;
  ASSERT_TRUE(StartTlsServer(s, folder));
  PeerProcess client;
  // s_client writes what it reads into a pipe that nobody reads: once the
  // pipe is full it reads the socket no more.
  ASSERT_TRUE(RunShell(client, folder,
                       "(sleep 8) | timeout 10 openssl s_client -connect 127.0.0.1:" +
                           std::to_string(s.GetLocalPort()) + " -quiet -tls1_2 | sleep 10"));
  ASSERT_TRUE(s.RunUntil([&] { return !s.connected.empty(); }, 10000));
  ASSERT_EQ(s.connected[0].code, 0);
  const std::string block(1 << 20, 'x');
  const auto start = std::chrono::steady_clock::now();
  int rc = 0;
  for (int i = 0; i < 64 && rc == 0; ++i) rc = s.Send(s.connected[0].id, block.data(), static_cast<int>(block.size()));
  const auto took = std::chrono::steady_clock::now() - start;
  if (rc == 0) GTEST_SKIP() << "the client read 64 MB without stopping";
  EXPECT_EQ(rc, 301);
  EXPECT_LT(took, std::chrono::seconds(8));
}

// The key-log file is written only when set, and readable by its owner
// only.
TEST(ServerTls, KeyLogFileIsOwnerOnly) {
  REQUIRE_TOOL("/usr/bin/openssl");
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  TlsServer s;
  const std::string path = folder.File("keys.log");
  const char* result = "";
  ASSERT_EQ(ConfigureFromText(s, "SSLKeyLogFile", result), 0);
  EXPECT_STREQ(result, "");
  ASSERT_EQ(ConfigureFromText(s, ("SSLKeyLogFile=" + path).c_str(), result), 0);
  ASSERT_TRUE(StartTlsServer(s, folder));
  PeerProcess client;
  ASSERT_TRUE(RunShell(client, folder, SClient(s.GetLocalPort(), "-tls1_2", "x\\n")));
  ASSERT_TRUE(s.RunUntil([&] { return !s.disconnected.empty(); }, 15000));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(folder.Read("keys.log").rfind("CLIENT_RANDOM ", 0), 0u);
}

// A TLS 1.2 session a connection completed is resumed by its id on a later
// connection of the same server, by s_client (-sess_out, then -sess_in) and
// by gnutls-cli -r (without tickets, so by id), each connecting twice.
TEST(ServerTls, Tls12SessionsResumeOnLaterConnections) {
  REQUIRE_TOOL("/usr/bin/openssl");
  REQUIRE_TOOL("/usr/bin/gnutls-cli");
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  const std::string session = folder.File("session.pem");
  const auto sClient = [&](int port, const std::string& options) {
    return "(printf 'x\\n'; sleep 1) | timeout 20 openssl s_client -connect 127.0.0.1:" + std::to_string(port) +
           " -tls1_2 -no_ticket " + options + " 2>&1";
  };
  const struct {
    const char* name;
    std::function<std::string(int)> command;
    int connections;
    const char* resumed;  // what the client prints for its resumed connection
  } kCases[] = {
      {"s_client", [&](int port) { return sClient(port, "-sess_out " + session) + "; " + sClient(port, "-sess_in " + session); },
       2, "Reused, TLSv1.2"},
      {"gnutls-cli -r",
       [&](int port) {
         return "(printf 'x\\n'; sleep 2) | env GNUTLS_SYSTEM_PRIORITY_FILE=/dev/null timeout 20 gnutls-cli -r "
                "--insecure --priority NORMAL:-VERS-ALL:+VERS-TLS1.2:%NO_TICKETS -p " +
                std::to_string(port) + " 127.0.0.1 2>&1";
       },
       2, "This is a resumed session"},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    TlsServer s;
    ASSERT_TRUE(StartTlsServer(s, folder)) << s.lastErrorText.CStr();
    PeerProcess client;
    ASSERT_TRUE(RunShell(client, folder, k.command(s.GetLocalPort())));
    ASSERT_TRUE(s.RunUntil([&] { return static_cast<int>(s.disconnected.size()) >= k.connections; }, 30000))
        << s.Received();
    client.WaitForExit(5000);
    const std::string out = client.Output();
    EXPECT_NE(out.find(k.resumed), std::string::npos) << out;
    ASSERT_EQ(static_cast<int>(s.connected.size()), k.connections);
    for (const auto& c : s.connected) EXPECT_EQ(c.code, 0) << c.text;
  }
}

// A client's renegotiation (s_client's "R" line) gets no_renegotiation by
// default; with SSLEnableRenegotiation the secure renegotiation goes ahead
// and the line after it arrives.
TEST(ServerTls, ClientRenegotiationRefusedUnlessEnabled) {
  REQUIRE_TOOL("/usr/bin/openssl");
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  for (bool enabled : {false, true}) {
    SCOPED_TRACE(enabled);
    TlsServer s;
    s.DefaultEOL.Assign("\n");
    if (enabled) {
      const char* answer = "";
      ASSERT_EQ(ConfigureFromText(s, "SSLEnableRenegotiation=true", answer), 0);
    }
    ASSERT_TRUE(StartTlsServer(s, folder)) << s.lastErrorText.CStr();
    PeerProcess client;
    ASSERT_TRUE(RunShell(client, folder,
                         "(printf 'one\\n'; sleep 1; printf 'R\\n'; sleep 1; printf 'two\\n'; sleep 1) | timeout 20 "
                         "openssl s_client -connect 127.0.0.1:" + std::to_string(s.GetLocalPort()) +
                             " -tls1_2 -servername localhost 2>&1"));
    ASSERT_TRUE(s.RunUntil([&] { return !s.disconnected.empty(); }, 15000)) << s.Received();
    client.WaitForExit(5000);
    const std::string out = client.Output();
    EXPECT_NE(out.find("RENEGOTIATING"), std::string::npos) << out;
    EXPECT_EQ(out.find("no renegotiation") != std::string::npos, !enabled) << out;
    if (enabled) {
      EXPECT_EQ(s.Received(), "one|two|");
    }
  }
}

}  // namespace
}  // namespace velquor::server_test
