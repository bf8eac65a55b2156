// The platform TLS of a connection. The system's libssl against openssl
// s_server (TLS 1.2 and 1.3) and gnutls-serv: handshakes, data both ways,
// the server's certificate judged by the platform or by the connection, and
// the platform's failures as the connection reports them. A scripted
// backend drives the states and statuses libssl cannot be made to produce
// on demand; a backend on a library name that cannot be loaded stands for a
// system without the platform TLS.
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fake_platform_security.h"
#include "fake_platform_tls.h"
#include "net/client/client_test_support.h"
#include "net/client/scripted_peer.h"
#include "net/net_test_util.h"
#include "net/netns_run.h"
#include "platform/security/libssl_tls.h"

namespace velquor {
namespace {

using client_test::CommandClient;
using client_test::TlsSocket;
using peer_test::OpensslServer;
using peer_test::PeerFolder;
using peer_test::PeerProcess;
using peer_test::ScriptedPeer;
using test::FakePlatformSecurity;
using test::FakePlatformTls;
namespace st = platform_tls_status;

// The bridge's steps, reachable from the tests.
class BridgeSocket : public TlsSocket {
 public:
  using TlsClientSocket::CreatePlatformContext;
  using TlsClientSocket::PlatformHandshake;
  using TlsClientSocket::VerifyServerCertificate;
};

// A socket that runs on the platform TLS (the fake or libssl in force).
void UsePlatform(TlsClientSocket& s) {
  ASSERT_EQ(s.SetSslProvider(1), 0);
  ASSERT_EQ(s.ApplySslProvider(), 0);
  ASSERT_EQ(s.securityProvider, 0u);
}

// A backend on the system's libssl that trusts only trustFile.
std::unique_ptr<PlatformTls> LibsslTrusting(const std::string& trustFile) {
  return OpenLibsslTls(kSystemLibsslName, trustFile.c_str());
}

// The DER of a PEM certificate file, through openssl.
std::string DerOf(const PeerFolder& folder, const std::string& pem) {
  const std::string der = folder.File(pem + ".der");
  const std::string command = "openssl x509 -in " + folder.File(pem) + " -outform DER -out " + der + " 2>/dev/null";
  if (std::system(command.c_str()) != 0) return "";
  return peer_test::ReadWhole(der);
}

// A self-signed certificate with the given subject and extension.
bool MakeCertificate(const PeerFolder& folder, const std::string& name, const std::string& subject,
                     const std::string& extension) {
  const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " +
                              folder.File(name + ".key") + " -out " + folder.File(name) + " -subj " + subject +
                              (extension.empty() ? "" : " -addext " + extension) + " -days 1 >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

class PlatformTlsBridge : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_PEER_FOLDER(folder_); }
  PeerFolder folder_;
};

// ---- The system's libssl ----------------------------------------------------------

struct Exchange {
  int code = -1;
  std::string error;
  std::string reply;
  std::vector<std::string> statuses;
  std::vector<std::string> subjects;
  std::string version;
  std::string serverCertificate;
};

// One implicit-TLS connection on the platform TLS to host:port; the line
// "hello" goes out and the reply comes back.
Exchange RunClient(int port, const std::vector<std::string>& settings, const std::string& pinPem = "",
                   int acceptAnswer = -1, const std::function<void(CommandClient&)>& prepare = {}) {
  Exchange run;
  CommandClient c;
  c.SetTimeout(10, true);
  c.SetEol("\n", 1);
  c.SetSslStartMode(kSslStartImplicit);
  const char* result = nullptr;
  c.SetSslProvider(1);
  for (const std::string& s : settings) c.Configure(s.c_str(), result);
  if (!pinPem.empty()) c.SetSslAcceptServerCertEncoded(pinPem.data(), static_cast<int>(pinPem.size()));
  c.log.acceptAnswer = acceptAnswer;
  if (prepare) prepare(c);
  run.code = c.ConnectTo("127.0.0.1", port);
  run.error = c.lastErrorText.CStr();
  if (run.code == 0 && c.IsConnected() && c.SendVerb("hello", "", "\n") == 0) run.reply = c.LastReply().CStr();
  run.version = c.GetNegotiatedText(SocketComponentBase::kNegotiatedVersion);
  run.serverCertificate = c.serverCertificateText.CStr();
  run.statuses = c.log.statuses;
  run.subjects = c.log.certificateSubjects;
  c.Disconnect();
  return run;
}

// A text without its line ends, so that PEM texts compare by content.
std::string Flat(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (ch != '\r' && ch != '\n') out += ch;
  }
  return out;
}

bool Has(const std::vector<std::string>& list, const std::string& item) {
  for (const std::string& x : list) {
    if (x == item) return true;
  }
  return false;
}

TEST_F(PlatformTlsBridge, LibsslCompletesHandshakesWithOpensslServer) {
  std::unique_ptr<PlatformTls> libssl = LibsslTrusting(folder_.File("cert.pem"));
  if (libssl == nullptr) GTEST_SKIP() << "the system's libssl cannot be loaded";
  InstallPlatformTls(libssl.get());
  const std::string pem = folder_.Read("cert.pem");
  struct Case {
    const char* name;
    const char* option;
    const char* version;
  };
  const Case kCases[] = {{"TLS 1.2", "-tls1_2", "TLSProtocol12"}, {"TLS 1.3", "-tls1_3", "TLSProtocol13"}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    OpensslServer server(folder_, {"-rev", k.option});
    if (!server.ok()) GTEST_SKIP() << "openssl s_server did not start";
    // The connection judges the server: the pin accepts it by its DER.
    const Exchange run = RunClient(server.port(), {"UsePlatformCertVerification=false"}, pem);
    EXPECT_EQ(run.code, 0) << run.error << ::testing::PrintToString(run.statuses);
    EXPECT_EQ(run.reply, "olleh");
    EXPECT_EQ(run.version, k.version);
    EXPECT_EQ(run.subjects, (std::vector<std::string>{"CN=localhost"}));
    EXPECT_EQ(Flat(run.serverCertificate), Flat(pem)) << "the PEM text of the certificate received";
    EXPECT_TRUE(Has(run.statuses, "Secure channel established."));
    EXPECT_TRUE(Has(run.statuses, "Wrote 6 bytes over the SSL connection."));
    EXPECT_TRUE(Has(run.statuses, "Read 6 bytes over the SSL connection."));
  }
  InstallPlatformTls(nullptr);
}

// gnutls-serv listens on every address: it runs, with the client, inside a
// network namespace the test makes, whose only interface is loopback.
TEST(PlatformTlsGnutls, InNamespace) {
  if (std::getenv("VELQUOR_GNUTLS_NAMESPACE") != nullptr) GTEST_SKIP() << "already inside";
  VELQUOR_REQUIRE_NETNS();
  if (access("/usr/bin/gnutls-serv", X_OK) != 0) GTEST_SKIP() << "gnutls-bin is not installed";
  const std::string netns = "vq-gt" + std::to_string(getpid());
  if (std::system(("ip netns add " + netns + " && ip -n " + netns + " link set lo up >/dev/null 2>&1").c_str()) !=
      0) {
    std::system(("ip netns del " + netns + " 2>/dev/null").c_str());
    GTEST_SKIP() << "cannot make a network namespace here";
  }
  const int status =
      netns_test::RunSelfInNamespace(netns, "VELQUOR_GNUTLS_NAMESPACE=1", "PlatformTlsBridge.InGnutlsNamespace*", 60);
  std::system(("ip netns del " + netns).c_str());
  EXPECT_EQ(status, 0);
}

TEST_F(PlatformTlsBridge, InGnutlsNamespaceHandshakes) {
  if (std::getenv("VELQUOR_GNUTLS_NAMESPACE") == nullptr) GTEST_SKIP() << "runs inside PlatformTlsGnutls.InNamespace";
  std::unique_ptr<PlatformTls> libssl = LibsslTrusting(folder_.File("cert.pem"));
  if (libssl == nullptr) GTEST_SKIP() << "the system's libssl cannot be loaded";
  InstallPlatformTls(libssl.get());
  const std::string pem = folder_.Read("cert.pem");
  struct Case {
    const char* priority;
    int port;
    const char* version;
  };
  const Case kCases[] = {{"NORMAL:-VERS-ALL:+VERS-TLS1.2", 4433, "TLSProtocol12"},
                         {"NORMAL:-VERS-ALL:+VERS-TLS1.3", 4434, "TLSProtocol13"}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.priority);
    PeerProcess server;
    ASSERT_TRUE(server.Start({"/usr/bin/gnutls-serv", "--echo", "-p", std::to_string(k.port), "--x509certfile",
                              folder_.File("cert.pem"), "--x509keyfile", folder_.File("key.pem"), "--priority",
                              k.priority},
                             folder_.File("gnutls.out")));
    ASSERT_TRUE(net_test::LoopbackAccepts(k.port)) << server.Output();
    const Exchange run = RunClient(k.port, {"UsePlatformCertVerification=false"}, pem);
    EXPECT_EQ(run.code, 0) << run.error;
    EXPECT_EQ(run.reply, "hello");
    EXPECT_EQ(run.version, k.version);
    server.Stop();
  }
  InstallPlatformTls(nullptr);
}

// The server's certificate judged by libssl itself (with its roots, or with
// the host's CA files beside them) or by the connection.
TEST_F(PlatformTlsBridge, LibsslServerVerdicts) {
  std::unique_ptr<PlatformTls> trusting = LibsslTrusting(folder_.File("cert.pem"));
  std::unique_ptr<PlatformTls> other = LibsslTrusting("/dev/null");  // trusts nothing
  if (trusting == nullptr || other == nullptr) GTEST_SKIP() << "the system's libssl cannot be loaded";
  const std::string pem = folder_.Read("cert.pem");
  struct Case {
    const char* name;
    PlatformTls* backend;
    std::vector<std::string> settings;
    bool pin;
    int acceptAnswer;
    int code;
    const char* error;
  };
  const Case kCases[] = {
      {"the platform: untrusted root", other.get(), {}, false, -1, 276,
       "SSL Certificate Validation Failed [errSSLUnknownRootCert]: Untrusted root certificate"},
      {"the platform: trusted, but the certificate names localhost", trusting.get(), {}, false, -1, 276,
       "SSL Certificate Validation Failed [errSSLHostNameMismatch]: Host name does not match certificate"},
      // The host's CA file anchors the chain that the platform's roots do not.
      {"the platform: anchored by CACertFilePaths, the name checked", other.get(),
       {"CACertFilePaths=/nonexistent.pem;" + folder_.File("cert.pem")}, false, -1, 276,
       "SSL Certificate Validation Failed [errSSLHostNameMismatch]: Host name does not match certificate"},
      {"the connection: untrusted and not accepted", other.get(), {"UsePlatformCertVerification=false"}, false, -1,
       276, "Server certificate verification failed. Connection aborted."},
      {"the connection: untrusted, accepted by the event", other.get(), {"UsePlatformCertVerification=false"},
       false, 1, 0, ""},
      {"the connection: trusted, the name checked", trusting.get(), {"UsePlatformCertVerification=false"}, false,
       -1, 276, "Server certificate verification failed. Connection aborted."},
      {"the connection: trusted, the name not checked", trusting.get(),
       {"UsePlatformCertVerification=false", "SSLSecurityFlags=0x80000000"}, false, -1, 0, ""},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    InstallPlatformTls(k.backend);
    OpensslServer server(folder_, {"-rev"});
    if (!server.ok()) GTEST_SKIP() << "openssl s_server did not start";
    const Exchange run = RunClient(server.port(), k.settings, k.pin ? pem : "", k.acceptAnswer);
    EXPECT_EQ(run.code, k.code) << run.error << ::testing::PrintToString(run.statuses);
    if (k.code != 0) {
      EXPECT_EQ(run.error, k.error);
    } else {
      EXPECT_EQ(run.reply, "olleh");
    }
    server.WaitForExit(2000);
  }
  InstallPlatformTls(nullptr);
}

// SSLEnabledProtocols as the platform's protocol switches: the default
// mask leaves libssl's own choice, another enables TLS 1.2, 1.1 and 1.0 by
// their bits; the TLS 1.3 bits and SSL 3.0 have no platform switch, so a
// mask of only those leaves no version at all.
TEST_F(PlatformTlsBridge, LibsslProtocolsFromTheMask) {
  std::unique_ptr<PlatformTls> libssl = LibsslTrusting(folder_.File("cert.pem"));
  if (libssl == nullptr) GTEST_SKIP() << "the system's libssl cannot be loaded";
  InstallPlatformTls(libssl.get());
  const std::string pem = folder_.Read("cert.pem");
  const char* kNoVersion = "SSL Handshake Error [errSSLNegotiation]: Could not negotiate a SSL cipher suite with the server";
  struct Case {
    const char* mask;
    const char* server;
    int code;
    const char* versionOrError;
  };
  const Case kCases[] = {
      {"0xFC0", "-tls1_2", 0, "TLSProtocol12"},
      {"0xFC0", "-tls1_3", 276, kNoVersion},
      {"0xC00", "-tls1_2", 0, "TLSProtocol12"},
      {"0xC00", "-tls1_3", 276, kNoVersion},
      {"0xF00", "-tls1_2", 0, "TLSProtocol12"},
      {"0x300", "-tls1_2", 276, kNoVersion},
      {"0x3C00", "-tls1_2", 0, "TLSProtocol12"},
      {"0x3C00", "-tls1_3", 0, "TLSProtocol13"},  // the default mask: libssl's defaults, TLS 1.3 among them
      {"0x3000", "-tls1_3", 276, kNoVersion},
      {"0x3000", "-tls1_2", 276, kNoVersion},
      {"0x30", "-tls1_2", 276, kNoVersion},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(std::string(k.mask) + " against " + k.server);
    OpensslServer server(folder_, {"-rev", k.server});
    if (!server.ok()) GTEST_SKIP() << "openssl s_server did not start";
    const Exchange run =
        RunClient(server.port(), {"UsePlatformCertVerification=false", std::string("SSLEnabledProtocols=") + k.mask},
                  pem);
    EXPECT_EQ(run.code, k.code) << run.error;
    if (k.code == 0) {
      EXPECT_EQ(run.version, k.versionOrError);
      EXPECT_EQ(run.reply, "olleh");
    } else {
      EXPECT_EQ(run.error, k.versionOrError);
    }
    server.WaitForExit(2000);
  }
  InstallPlatformTls(nullptr);
}

// The client certificate of SSLCert presented on the platform TLS to a
// server that demands one and trusts only a CA the test makes (s_server
// -Verify -verify_return_error): a certificate that CA issued is taken;
// none, or one from another issuer, is refused, and the platform's status
// says which.
TEST_F(PlatformTlsBridge, LibsslPresentsTheClientCertificate) {
  const auto run = [&](const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; };
  const std::string f = folder_.Path() + "/";
  const bool made =
      MakeCertificate(folder_, "ca.pem", "/CN=vq-test-ca", "basicConstraints=critical,CA:TRUE") &&
      run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " + f + "client.key -out " + f +
          "client.csr -subj /CN=vq-client") &&
      run("openssl x509 -req -in " + f + "client.csr -CA " + f + "ca.pem -CAkey " + f + "ca.pem.key -CAcreateserial -out " +
          f + "client.pem -days 1") &&
      run("openssl pkcs12 -export -in " + f + "client.pem -inkey " + f + "client.key -passout pass:secret -out " + f +
          "client.pfx") &&
      MakeCertificate(folder_, "stranger.pem", "/CN=vq-stranger", "") &&
      run("openssl pkcs12 -export -in " + f + "stranger.pem -inkey " + f + "stranger.pem.key -passout pass:secret -out " +
          f + "stranger.pfx");
  if (!made) GTEST_SKIP() << "openssl could not make the certificates";
  std::unique_ptr<PlatformTls> libssl = LibsslTrusting(folder_.File("cert.pem"));
  if (libssl == nullptr) GTEST_SKIP() << "the system's libssl cannot be loaded";
  InstallPlatformTls(libssl.get());
  const std::string pem = folder_.Read("cert.pem");
  struct Case {
    const char* name;
    const char* server;
    const char* pfx;  // null: no client certificate
    int code;
    const char* error;
  };
  const Case kCases[] = {
      {"issued by the CA, TLS 1.2", "-tls1_2", "client.pfx", 0, ""},
      {"issued by the CA, TLS 1.3", "-tls1_3", "client.pfx", 0, ""},
      {"none", "-tls1_2", nullptr, 276,
       "SSL Peer Handshake Failed [errSSLPeerHandshakeFail]. The server most likely requires a client certificate "
       "to connect"},
      {"from another issuer", "-tls1_2", "stranger.pfx", 276,
       "SSL Client Authentication Failed [errSSLPeerUnknownCA]: SSL server rejected the client certificate due to "
       "the certificate being issued by an unknown certificate authority"},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    OpensslServer server(folder_, {"-rev", k.server, "-Verify", "1", "-verify_return_error", "-CAfile",
                                   folder_.File("ca.pem")});
    if (!server.ok()) GTEST_SKIP() << "openssl s_server did not start";
    std::string pfx;
    if (k.pfx != nullptr) pfx = folder_.Read(k.pfx);
    const Exchange run = RunClient(server.port(), {"UsePlatformCertVerification=false"}, pem, -1, [&](CommandClient& c) {
      if (pfx.empty()) return;
      c.SSLCert().Make()->storeType = 3;  // PFX bytes
      c.SSLCert().Make()->storeData.Assign(pfx.data(), static_cast<int>(pfx.size()));
      c.SSLCert().Make()->SetStorePassword("secret", -1);
      ASSERT_EQ(c.SetSslCertSubject("*"), 0) << c.lastErrorText.CStr();
    });
    EXPECT_EQ(run.code, k.code) << run.error;
    server.WaitForExit(2000);
    if (k.code == 0) {
      EXPECT_EQ(run.reply, "olleh");
      EXPECT_NE(server.Output().find("CN = vq-client"), std::string::npos) << server.Output();
    } else {
      EXPECT_EQ(run.error, k.error);
    }
  }
  InstallPlatformTls(nullptr);
}

// Judged by the platform, the certificate is kept as the Base64 of its DER.
TEST_F(PlatformTlsBridge, LibsslJudgedCertificateText) {
  if (!MakeCertificate(folder_, "ip.pem", "/CN=server", "subjectAltName=IP:127.0.0.1")) {
    GTEST_SKIP() << "openssl could not make the certificate";
  }
  std::unique_ptr<PlatformTls> libssl = LibsslTrusting(folder_.File("ip.pem"));
  if (libssl == nullptr) GTEST_SKIP() << "the system's libssl cannot be loaded";
  InstallPlatformTls(libssl.get());
  PeerProcess process;
  ASSERT_TRUE(process.Start({"/usr/bin/openssl", "s_server", "-accept", "127.0.0.1:0", "-naccept", "1", "-rev",
                             "-cert", folder_.File("ip.pem"), "-key", folder_.File("ip.pem.key")},
                            folder_.File("ip.out")));
  const int port = process.WaitForNumberAfter("ACCEPT 127.0.0.1:");
  if (port == 0) GTEST_SKIP() << "openssl s_server did not start";
  const Exchange run = RunClient(port, {});
  EXPECT_EQ(run.code, 0) << run.error;
  EXPECT_EQ(run.reply, "olleh");
  EXPECT_TRUE(run.subjects.empty()) << "no SSLServerAuthentication event";
  // The PEM file's body is that Base64.
  const std::string pem = Flat(folder_.Read("ip.pem"));
  const std::string begin = "-----BEGIN CERTIFICATE-----";
  EXPECT_EQ(Flat(run.serverCertificate), pem.substr(begin.size(), pem.find("-----END") - begin.size()));
  InstallPlatformTls(nullptr);
}

TEST(PlatformTlsUnavailable, LibraryThatCannotBeLoaded) {
  EXPECT_EQ(OpenLibsslTls("libssl-that-is-not-there.so.3"), nullptr);
  EXPECT_EQ(OpenLibsslTls("libz.so.1"), nullptr) << "a library without libssl's functions";
  InstallPlatformTls(&UnavailablePlatformTls());
  TlsSocket s;
  EXPECT_EQ(s.SetSslProvider(1), 202);
  EXPECT_STREQ(s.lastErrorText.CStr(),
               "The platform security library is unavailable in this version.  Please refer to the documentation "
               "for further details.");
  InstallPlatformTls(nullptr);
}

// ---- The scripted backend ------------------------------------------------------------

TEST(PlatformTlsScripted, HandshakeFailureTexts) {
  struct Case {
    int status;
    const char* text;  // null: the last error text stays as it was
  };
  const Case kCases[] = {
      {-50, "SSL Handshake Error [errSSLInternal]: Internal SSL engine error encountered during the handshake"},
      {-9801, "SSL Handshake Error [errSSLNegotiation]: Could not negotiate a SSL cipher suite with the server"},
      {-9802, "SSL Handshake Error [errSSLFatalAlert]: Fatal Alert during the SSL handshake"},
      {-9806, "SSL Handshake Error [errSSLClosedAbort]: Server aborted the SSL handshake"},
      {-9807, "SSL Certificate Validation Failed [errSSLXCertChainInvalid]: Invalid certificate chain"},
      {-9808, "SSL Certificate Validation Failed [errSSLBadCert]: Invalid certificate format"},
      {-9810, "SSL Handshake Error [errSSLInternal]: Internal SSL engine error encountered during the handshake"},
      {-9812, "SSL Certificate Validation Failed [errSSLUnknownRootCert]: Untrusted root certificate"},
      {-9813, "SSL Certificate Validation Failed [errSSLNoRootCert]: No root certificate"},
      {-9814, "SSL Certificate Validation Failed [errSSLCertExpired]: Certificate chain had an expired certificate"},
      {-9824,
       "SSL Peer Handshake Failed [errSSLPeerHandshakeFail]. The server most likely requires a client certificate "
       "to connect"},
      {-9831,
       "SSL Client Authentication Failed [errSSLPeerUnknownCA]: SSL server rejected the client certificate due to "
       "the certificate being issued by an unknown certificate authority"},
      {-9843, "SSL Certificate Validation Failed [errSSLHostNameMismatch]: Host name does not match certificate"},
      {-9844, "SSL Handshake Error [errSSLConnectionRefused]: Server refused the connection during the SSL handshake"},
      {-25293, "SSL Client Authentication Failed [errSecAuthFailed]"},
      {-36, nullptr},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.status);
    FakePlatformTls platform;
    platform.handshake = {{k.status}};
    BridgeSocket s;
    UsePlatform(s);
    s.SetLastErrorText("before");
    ASSERT_EQ(s.CreatePlatformContext(), 0);
    EXPECT_EQ(s.PlatformHandshake(), 276);
    EXPECT_STREQ(s.lastErrorText.CStr(), k.text != nullptr ? k.text : "before");
    EXPECT_TRUE(s.log.Has("Error 276 Error in writing to SSL SSL_call_connect"));
  }
}

TEST(PlatformTlsScripted, ContextFailures) {
  struct Case {
    const char* name;
    int createStatus;
    int ioStatus;
    const char* ciphers;
  };
  const Case kCases[] = {
      {"no context", -9810, 0, ""},
      {"I/O functions refused", 0, -50, ""},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    FakePlatformTls platform;
    platform.createStatus = k.createStatus;
    platform.ioStatus = k.ioStatus;
    BridgeSocket s;
    UsePlatform(s);
    EXPECT_EQ(s.CreatePlatformContext(), 284);
    EXPECT_TRUE(s.log.Has("Error 284 Cannot create SSL context"));
    EXPECT_EQ(s.platformHolder, nullptr);
  }
}

// The server-certificate decision, with the chain and the platform's trust
// verdict scripted.
TEST(PlatformTlsScripted, VerifyServerCertificate) {
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  if (!MakeCertificate(folder, "san.pem", "/CN=other.example", "subjectAltName=DNS:vq.test,DNS:*.wild.test") ||
      !MakeCertificate(folder, "pin.pem", "/CN=pinned", "")) {
    GTEST_SKIP() << "openssl could not make the certificates";
  }
  const std::string localhostDer = DerOf(folder, "cert.pem");
  const std::string sanDer = DerOf(folder, "san.pem");
  const std::string pinDer = DerOf(folder, "pin.pem");
  ASSERT_FALSE(localhostDer.empty() || sanDer.empty() || pinDer.empty());
  const std::string pinPem = folder.Read("pin.pem");
  const std::string localhostPem = folder.Read("cert.pem");
  struct Case {
    const char* name;
    const std::string* leaf;
    int trusted;
    const char* host;
    uint32_t flags;
    const std::string* pin;  // PEM set as SSLAcceptServerCert
    bool accept;
    const char* status;
  };
  const char* kPinned = "The certificate matches the accepted server certificate.";
  const Case kCases[] = {
      {"untrusted", &localhostDer, 0, "localhost", 0, nullptr, false, "The certificate is not trusted."},
      {"trusted, the name in the subject", &localhostDer, 1, "localhost", 0, nullptr, true, "OK"},
      {"trusted, another name", &localhostDer, 1, "elsewhere", 0, nullptr, false,
       "Server name does not match server certificate"},
      {"a name only among the alternative names", &sanDer, 1, "vq.test", 0, nullptr, true, "OK"},
      {"a wildcard alternative name", &sanDer, 1, "a.wild.test", 0, nullptr, true, "OK"},
      {"the subject's name beside alternative names", &sanDer, 1, "other.example", 0, nullptr, false,
       "Server name does not match server certificate"},
      {"the name not checked with 0x80000000", &localhostDer, 1, "elsewhere", 0x80000000u, nullptr, true, "OK"},
      {"untrusted, pinned by its DER", &pinDer, 0, "elsewhere", 0, &pinPem, true, kPinned},
      {"untrusted, another certificate pinned", &pinDer, 0, "localhost", 0, &localhostPem, false,
       "The certificate is not trusted."},
      // A pin that does not match leaves the name check in place.
      {"trusted, another pinned, the name checked", &localhostDer, 1, "elsewhere", 0, &pinPem, false,
       "Server name does not match server certificate"},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    FakePlatformTls platform;
    FakePlatformSecurity security;
    security.summary = "leaf";
    security.peerChain = {*k.leaf, pinDer};
    security.trustVerdict = k.trusted;
    BridgeSocket s;
    UsePlatform(s);
    ASSERT_EQ(s.RemoteHost.Assign(k.host), 0);  // the name only: nothing is resolved
    s.SSLSecurityFlags = static_cast<int32_t>(k.flags);
    if (k.pin != nullptr) {
      ASSERT_EQ(s.SetSslAcceptServerCertEncoded(k.pin->data(), static_cast<int>(k.pin->size())), 0);
    }
    ASSERT_EQ(s.CreatePlatformContext(), 0);
    EXPECT_EQ(s.VerifyServerCertificate(), k.accept);
    EXPECT_STREQ(s.verificationStatus.CStr(), k.status);
    EXPECT_EQ(s.log.certificateSubjects.size(), 1u) << "the event is raised either way";
    EXPECT_EQ(s.log.Has(std::string("Error 276 ") + k.status), !k.accept);
    // The certificate text is the leaf's PEM.
    const std::string leafPem =
        k.leaf == &localhostDer ? localhostPem : k.leaf == &pinDer ? pinPem : folder.Read("san.pem");
    EXPECT_EQ(Flat(s.serverCertificateText.CStr()), Flat(leafPem));
  }
}

// The states of a connection on the scripted platform: the handshake
// waits for reading, then writing, stops for the server's check and for
// the certificate request, and completes; writes wait for either direction
// and complete when repeated; reads deliver and block; the platform's
// close statuses close TLS, an I/O error the connection.
class PlatformTlsScriptedConnection : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_PEER_FOLDER(folder_); }
  PeerFolder folder_;
};

TEST_F(PlatformTlsScriptedConnection, StatesOfTheHandshakeAndTheWrites) {
  // The peer sends a byte the fake never reads, so that the socket stays
  // readable while the handshake waits for reading.
  ScriptedPeer peer(folder_, "c.sendall(b'x')\ntime.sleep(3)\n");
  REQUIRE_PEER(peer);
  FakePlatformTls platform;
  FakePlatformSecurity security;
  security.summary = "leaf";
  security.peerChain = {DerOf(folder_, "cert.pem")};
  BridgeSocket s;
  UsePlatform(s);
  s.UsePlatformCertVerification = false;
  s.SSLSecurityFlags = static_cast<int32_t>(0x80000000u);
  s.log.acceptAnswer = 1;
  ASSERT_EQ(s.SetSslStartMode(kSslStartImplicit), 0);
  ASSERT_EQ(s.SetRemoteHost("127.0.0.1"), 0);
  ASSERT_EQ(s.SetRemotePort(peer.port()), 0);
  platform.handshake = {{st::kWouldBlock, 1}, {st::kWouldBlock, 2}, {st::kServerAuthCompleted},
                        {st::kClientCertRequested}, {st::kOk}};
  // The state as each handshake step starts (two steps can run in one
  // dispatch pass when the socket is ready for both), and between passes.
  std::vector<int> states;
  auto note = [&] {
    if (states.empty() || states.back() != s.platformState) states.push_back(s.platformState);
  };
  platform.onHandshake = note;
  ASSERT_EQ(s.SetConnected(true), 0);
  note();
  ASSERT_TRUE(s.WaitUntil([&] {
    note();
    return s.IsConnected();
  }));
  EXPECT_EQ(states, (std::vector<int>{13, 10, 11, 1}));
  EXPECT_TRUE(platform.Called("BreakOnServerAuth on"));
  EXPECT_TRUE(platform.Called("SetPeerDomainName 127.0.0.1"));
  EXPECT_TRUE(s.log.Has("Connected 0 OK"));
  EXPECT_TRUE(s.log.HasStatus("Negotiated SSL parameters: Protocol: TLSProtocol12 Cipher: "
                              "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256 (0xc02f)"));
  EXPECT_STREQ(s.GetNegotiatedText(SocketComponentBase::kNegotiatedCipherSuite), "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256 (0xc02f)");
  // A write that would block on writing, then on reading; repeated with
  // the same data it only flushes and reports the whole length.
  struct WriteCase {
    int direction;
    int state;
  };
  for (const WriteCase& w : {WriteCase{2, 5}, WriteCase{1, 4}}) {
    SCOPED_TRACE(w.state);
    platform.writes = {{st::kWouldBlock, w.direction}, {st::kOk}};
    platform.written.clear();
    EXPECT_EQ(s.Send("abcdef", 6, 0), 35);
    EXPECT_EQ(s.platformState, w.state);
    EXPECT_FALSE(s.readyToSend);
    EXPECT_EQ(s.Send("abcdef", 6, 0), 0);
    EXPECT_EQ(s.lastTlsWriteCount, 6);
    EXPECT_EQ(s.platformState, 1);
    EXPECT_EQ(platform.calls.back(), "Write 0") << "the repeat only flushes";
    EXPECT_TRUE(s.log.HasStatus("Wrote 6 bytes over the SSL connection."));
  }
  // A write that takes part of the data.
  platform.writes = {{st::kOk, 0, "", 4}};
  EXPECT_EQ(s.Send("abcdef", 6, 0), 35);
  EXPECT_EQ(s.lastTlsWriteCount, 4);
  // A failed write closes the connection.
  platform.writes = {{st::kIoError}};
  EXPECT_EQ(s.Send("abcdef", 6, 0), 1);
  EXPECT_TRUE(s.log.Has("Error -36 Error in writing to SSL Connection"));
  EXPECT_EQ(s.socketHandle, -1);
  EXPECT_EQ(s.platformState, 12);
}

TEST_F(PlatformTlsScriptedConnection, ReadsAndTheirEnds) {
  struct Case {
    const char* name;
    int end;  // the status of the read after the data
    bool connectionClosed;
    const char* error;  // Error event, or null
  };
  const Case kCases[] = {
      {"closed with a notification", st::kClosedGraceful, false, nullptr},
      {"aborted", st::kClosedAbort, false, nullptr},
      {"closed without a notification", st::kClosedNoNotify, false, nullptr},
      {"an I/O error", st::kIoError, true, "Error -36 Error in reading from SSL Connection"},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    ScriptedPeer peer(folder_, "c.sendall(b'x')\nline()\n");
    REQUIRE_PEER(peer);
    FakePlatformTls platform;
    platform.reads = {{st::kOk, 0, "one\ntw"}, {st::kOk, 0, "o\n"}, {k.end}};
    {
    BridgeSocket s;
    UsePlatform(s);
    ASSERT_EQ(s.SetEol("\n", 1), 0);
    ASSERT_EQ(s.SetSslStartMode(kSslStartImplicit), 0);
    ASSERT_EQ(s.SetRemoteHost("127.0.0.1"), 0);
    ASSERT_EQ(s.SetRemotePort(peer.port()), 0);
    ASSERT_EQ(s.SetConnected(true), 0);
    ASSERT_TRUE(s.WaitUntil([&] { return !s.tlsActive || s.socketHandle < 0; }));
    EXPECT_EQ(s.pieces, (std::vector<client_test::Piece>{{"one", true}, {"two", true}}));
    EXPECT_TRUE(s.log.HasStatus("Read 6 bytes over the SSL connection."));
    EXPECT_TRUE(s.log.HasStatus("SSL connection closed."));
    EXPECT_EQ(s.platformState, 12);
    if (k.error != nullptr) {
      EXPECT_TRUE(s.log.Has(k.error));
    }
    // The TCP connection is closed too (the peer answers the close), or
    // stays for plain use.
    if (k.connectionClosed) {
      EXPECT_TRUE(s.WaitUntil([&] { return !s.connected; }));
    } else {
      EXPECT_TRUE(s.connected);
    }
    EXPECT_TRUE(platform.Called("Close"));
    }
  }
}

// A handshake failure over a connection: the connection reports it and
// closes.
TEST_F(PlatformTlsScriptedConnection, HandshakeFailureClosesTheConnection) {
  ScriptedPeer peer(folder_, "time.sleep(3)\n");
  REQUIRE_PEER(peer);
  FakePlatformTls platform;
  platform.handshake = {{-9801}};
  CommandClient c;
  c.SetTimeout(5, true);
  ASSERT_EQ(c.SetSslStartMode(kSslStartImplicit), 0);
  UsePlatform(c);
  EXPECT_EQ(c.ConnectTo("127.0.0.1", peer.port()), 276);
  EXPECT_EQ(c.log.events,
            (std::vector<std::string>{
                "Status Remote host connection complete. 0", "Status SSL handshake failed. 276",
                "Connected 276 SSL Handshake Error [errSSLNegotiation]: Could not negotiate a SSL cipher suite with "
                "the server",
                "Status Remote host disconnected. 0", "Disconnected 0",
                "Error 276 Error in writing to SSL SSL_call_connect"}));
  EXPECT_EQ(c.socketHandle, -1);
}

}  // namespace
}  // namespace velquor
