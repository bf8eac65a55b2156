// The TLS start modes on the library's own engine against real peers:
// openssl s_server (TLS 1.2 and 1.3) and a python server that speaks a
// scripted STARTTLS greeting before its TLS: what reaches the wire in each
// mode, the handshake the server reads to its end, the server's
// certificate in SSLServerAuthentication with the application's verdict,
// and data through the secured connection.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "net/client/client_test_support.h"
#include "net/client/scripted_peer.h"

namespace velquor {
namespace {

using client_test::CommandClient;
using peer_test::OpensslServer;
using peer_test::PeerFolder;
using peer_test::ScriptedPeer;

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// A TLS record of the handshake type, as hex: 16 03 0x.
bool IsHandshakeRecordHex(const std::string& hex) { return StartsWith(hex, "1603"); }

// The peer's log as lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

class TlsStartWithEngine : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_PEER_FOLDER(folder_); }
  // A command client on the library's engine, with CRLF lines.
  static void Prepare(CommandClient& c, int mode) {
    c.SetTimeout(10, true);
    ASSERT_EQ(c.SetEol("\r\n", 2), 0);
    ASSERT_EQ(c.SetSslStartMode(mode), 0);
  }
  PeerFolder folder_;
};

// Each start mode against a peer that logs the first bytes it reads (as
// hex), then, after a greeting and a STARTTLS command in explicit mode, runs
// its TLS server side (python's ssl): the handshake completes (TLS 1.2, the
// default protocols) and a line goes each way through the secured
// connection.
TEST_F(TlsStartWithEngine, WhatReachesTheWireInEachMode) {
  const char* kHello = "(the hello record)";
  struct Case {
    const char* name;
    int mode;
    const char* script;
    std::vector<std::string> peerLog;
    const char* reply;
  };
  const Case kCases[] = {
      {"automatic", kSslStartAutomatic, R"(
log(peek().hex())
tls()
log(line())
c.sendall(b"250 secured\r\n")
)",
       {kHello, "TLS TLSv1.3", "NOOP"}, "250 secured"},
      {"implicit", kSslStartImplicit, R"(
log(peek().hex())
tls()
log(line())
c.sendall(b"250 secured\r\n")
)",
       {kHello, "TLS TLSv1.3", "NOOP"}, "250 secured"},
      {"explicit, StartTlsAndWait after STARTTLS", kSslStartExplicit, R"(
c.sendall(b"220 ready\r\n")
log(line())
c.sendall(b"220 go ahead\r\n")
log(peek().hex())
tls()
log(line())
c.sendall(b"250 secured\r\n")
)",
       {"STARTTLS", kHello, "TLS TLSv1.3", "NOOP"}, "250 secured"},
      {"none", kSslStartNone, R"(
log(peek().hex())
log(line())
c.sendall(b"250 plain\r\n")
)",
       {"4e4f4f500d0a", "NOOP"}, "250 plain"},  // plain "NOOP\r\n"
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    ScriptedPeer peer(folder_, k.script);
    REQUIRE_PEER(peer);
    CommandClient c;
    Prepare(c, k.mode);
    c.log.acceptAnswer = 1;  // the peer's certificate is self-signed
    ASSERT_EQ(c.ConnectTo("127.0.0.1", peer.port()), 0) << c.lastErrorText.CStr();
    if (k.mode == kSslStartExplicit) {
      ASSERT_EQ(c.SendVerb("", "", "\r\n"), 0);
      EXPECT_STREQ(c.LastReply().CStr(), "220 ready");
      ASSERT_EQ(c.SendVerb("STARTTLS", "", "\r\n"), 0);
      EXPECT_STREQ(c.LastReply().CStr(), "220 go ahead");
      EXPECT_FALSE(c.log.HasStatus("Using internal security API.")) << "plain until STARTTLS";
      ASSERT_EQ(c.StartTlsAndWait(), 0) << c.lastErrorText.CStr();
    }
    const bool secured = k.mode != kSslStartNone;
    EXPECT_EQ(c.IsConnected(), true);
    EXPECT_EQ(c.log.Has("Connected 0 OK"), true);
    EXPECT_EQ(c.log.certificateSubjects, secured ? std::vector<std::string>{"CN=localhost"}
                                                 : std::vector<std::string>{});
    EXPECT_EQ(c.log.HasStatus("Using internal security API."), secured);
    ASSERT_EQ(c.SendVerb("NOOP", "", "\r\n"), 0) << c.lastErrorText.CStr();
    EXPECT_STREQ(c.LastReply().CStr(), k.reply);
    c.Disconnect();
    std::vector<std::string> log = Lines(peer.Log());
    for (std::string& line : log) {
      if (secured && IsHandshakeRecordHex(line)) line = kHello;
    }
    EXPECT_EQ(log, k.peerLog);
  }
}

// What the connection refuses before any handshake begins.
TEST_F(TlsStartWithEngine, RefusedAtConnectionStart) {
  ScriptedPeer peer(folder_, R"(
log(line())
)");
  REQUIRE_PEER(peer);
  struct Case {
    const char* setting;
    int code;
    const char* text;
  };
  const Case kCases[] = {
      {"SSLEnabledProtocols=0xFF0", 278, "Unsupported SSL protocol enabled: SSL 3.0"},
      {"SSLEnabledCipherSuites=TLS_AES_128_GCM_SHA256;NO_SUCH_SUITE", 202,
       "Invalid SSLEnabledCipherSuites Value: NO_SUCH_SUITE."},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.setting);
    CommandClient c;
    Prepare(c, kSslStartImplicit);
    const char* result = nullptr;
    ASSERT_EQ(c.Configure(k.setting, result), 0);
    EXPECT_EQ(c.ConnectTo("127.0.0.1", peer.port()), k.code);
    EXPECT_STREQ(c.lastErrorText.CStr(), k.text);
    EXPECT_EQ(c.socketHandle, -1);
    EXPECT_FALSE(c.log.HasStatus("Socket connection established."));  // the engine never started
  }
}

struct ServerRun {
  int code = 0;
  std::string text;
  std::vector<std::string> subjects;
  std::string serverOutput;
  bool connected = false;
  // "name=value" of each SSLNegotiated... setting after the handshake.
  std::vector<std::string> negotiated;
};

// One implicit-TLS connection to s_server with -msg; acceptAnswer is the
// application's verdict on the server's certificate (-1: the engine's).
ServerRun RunAgainstOpensslServer(const PeerFolder& folder, const std::vector<std::string>& options, int acceptAnswer,
                                  bool acceptInAdvance, const std::string& keyLogFile = "") {
  ServerRun run;
  std::vector<std::string> all = {"-msg", "-rev"};
  all.insert(all.end(), options.begin(), options.end());
  OpensslServer server(folder, all);
  if (!server.ok()) return run;
  CommandClient c;
  c.SetTimeout(10, true);
  c.SetEol("\n", 1);
  c.SetSslStartMode(kSslStartImplicit);
  const char* result = nullptr;
  c.Configure("SSLEnabledProtocols=0x3FC0", result);  // TLS 1.0 to 1.3
  if (!keyLogFile.empty()) c.Configure(("SSLKeyLogFile=" + keyLogFile).c_str(), result);
  c.log.acceptAnswer = acceptAnswer;
  if (acceptInAdvance) {
    const std::string pem = folder.Read("cert.pem");
    c.SetSslAcceptServerCertEncoded(pem.data(), static_cast<int>(pem.size()));
  }
  run.code = c.ConnectTo("127.0.0.1", server.port());
  run.text = c.lastErrorText.CStr();
  run.subjects = c.log.certificateSubjects;
  run.connected = run.code == 0 && c.IsConnected();
  if (run.connected) {
    // -rev answers each line reversed.
    if (c.SendVerb("hello", "", "\n") == 0) run.text = c.LastReply().CStr();
    for (const char* name : {"SSLNegotiatedVersion", "SSLNegotiatedCipher", "SSLNegotiatedCipherSuite",
                             "SSLNegotiatedKeySize", "SSLNegotiatedKeyExchange", "SSLNegotiatedKeyExchangeSize"}) {
      const char* value = nullptr;
      c.Configure(name, value);
      run.negotiated.push_back(std::string(name) + "=" + (value != nullptr ? value : "(null)"));
    }
  }
  c.Disconnect();
  server.WaitForExit(2000);
  run.serverOutput = server.Output();
  return run;
}

TEST_F(TlsStartWithEngine, OpensslServerReadsTheHelloAndSendsItsCertificate) {
  for (const char* option : {"-tls1_3", "-tls1_2"}) {
    SCOPED_TRACE(option);
    const ServerRun run = RunAgainstOpensslServer(folder_, {option}, 1, false);
    if (run.serverOutput.empty()) GTEST_SKIP() << "openssl s_server did not start";
    for (const char* message : {"ClientHello", "ServerHello", ", Certificate", ", Finished"}) {
      EXPECT_NE(run.serverOutput.find(message), std::string::npos) << message << "\n" << run.serverOutput;
    }
    // The engine handed the server's certificate to the application, and
    // the line went through.
    EXPECT_EQ(run.subjects, (std::vector<std::string>{"CN=localhost"}));
    ASSERT_TRUE(run.connected) << run.code << " " << run.text;
    EXPECT_EQ(run.text, "olleh");
  }
}

// The application's verdict on the certificate decides whether the
// handshake goes on: rejected in the event, it stops there; accepted in the
// event or in advance (SSLAcceptServerCert), it completes.
TEST_F(TlsStartWithEngine, TheApplicationsVerdictOnTheCertificate) {
  const ServerRun rejected = RunAgainstOpensslServer(folder_, {"-tls1_2"}, 0, false);
  if (rejected.serverOutput.empty()) GTEST_SKIP() << "openssl s_server did not start";
  EXPECT_EQ(rejected.subjects, (std::vector<std::string>{"CN=localhost"}));
  EXPECT_FALSE(rejected.connected);
  EXPECT_NE(rejected.code, 0);
  EXPECT_FALSE(rejected.text.empty());
  const ServerRun accepted = RunAgainstOpensslServer(folder_, {"-tls1_2"}, 1, false);
  EXPECT_EQ(accepted.subjects, (std::vector<std::string>{"CN=localhost"}));
  const ServerRun inAdvance = RunAgainstOpensslServer(folder_, {"-tls1_2"}, -1, true);
  EXPECT_TRUE(inAdvance.subjects.empty());  // accepted before any event
  for (const ServerRun* run : {&accepted, &inAdvance}) {
    EXPECT_TRUE(run->connected) << run->code << " " << run->text;
    EXPECT_EQ(run->text, "olleh");
  }
}

// A whole handshake through the connection's settings: what the engine
// negotiated is what the read-only settings show, and the key log named by
// "SSLKeyLogFile" holds the connection's secrets in a file of the owner's
// alone.
TEST_F(TlsStartWithEngine, NegotiatedSettingsAndTheKeyLog) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> negotiated;
    std::vector<std::string> labels;
  };
  const Case kCases[] = {
      {"TLS 1.3",
       {"-tls1_3", "-ciphersuites", "TLS_AES_128_GCM_SHA256", "-groups", "X25519"},
       {"SSLNegotiatedVersion=TLS1.3", "SSLNegotiatedCipher=AES-GCM", "SSLNegotiatedCipherSuite=TLS_AES_128_GCM_SHA256",
        "SSLNegotiatedKeySize=128", "SSLNegotiatedKeyExchange=ecdhe_x25519", "SSLNegotiatedKeyExchangeSize=256"},
       {"CLIENT_HANDSHAKE_TRAFFIC_SECRET", "SERVER_HANDSHAKE_TRAFFIC_SECRET", "CLIENT_TRAFFIC_SECRET_0",
        "SERVER_TRAFFIC_SECRET_0", "EXPORTER_SECRET"}},
      {"TLS 1.2",
       {"-tls1_2", "-cipher", "ECDHE-ECDSA-AES128-SHA256"},
       {"SSLNegotiatedVersion=TLS1.2", "SSLNegotiatedCipher=AES", "SSLNegotiatedCipherSuite=TLS_ECDHE_ECDSA_WITH_AES_128_CBC_SHA256",
        "SSLNegotiatedKeySize=128", "SSLNegotiatedKeyExchange=ECDH Ephemeral ECDSA", "SSLNegotiatedKeyExchangeSize=256"},
       {"CLIENT_RANDOM"}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    const std::string keyLog = folder_.File(std::string("keys ") + k.name);
    const ServerRun run = RunAgainstOpensslServer(folder_, k.options, -1, true, keyLog);
    if (run.serverOutput.empty()) GTEST_SKIP() << "openssl s_server did not start";
    ASSERT_TRUE(run.connected) << run.code << " " << run.text << "\n" << run.serverOutput;
    EXPECT_EQ(run.text, "olleh");
    EXPECT_EQ(run.negotiated, k.negotiated);
    std::vector<std::string> labels;
    for (const std::string& line : Lines(folder_.Read(std::string("keys ") + k.name))) {
      labels.push_back(line.substr(0, line.find(' ')));
    }
    EXPECT_EQ(labels, k.labels);
    struct stat st {};
    ASSERT_EQ(stat(keyLog.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
}

}  // namespace
}  // namespace velquor
