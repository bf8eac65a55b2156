// A KDC that never answers: the exchange ends within the Timeout of the
// engine it runs for (HTTP with Negotiate and the library's Kerberos
// client, LDAP with a Kerberos bind through the process's provider), not
// after the Kerberos client's own 60 seconds.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "directory/ldap/ldap_client_engine.h"
#include "http/engine/http_client_engine.h"
#include "kerberos/kerberos_token_provider.h"

namespace velquor {
namespace {

// A socket on 127.0.0.1 with a port of the system's choice; TCP ones
// listen (the kernel completes connections nobody accepts).
struct LoopbackSocket {
  explicit LoopbackSocket(int type) : fd(socket(AF_INET, type, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0 ||
        (type == SOCK_STREAM && listen(fd, 4) != 0)) {
      return;
    }
    port = ntohs(a.sin_port);
  }
  ~LoopbackSocket() {
    if (fd >= 0) close(fd);
  }
  // True when a datagram waits (the KDC was asked).
  bool Heard() const {
    char buffer[16];
    return recv(fd, buffer, sizeof buffer, MSG_DONTWAIT | MSG_PEEK) > 0;
  }
  int fd;
  int port = 0;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The process's provider registered, asking the KDC at port, for the
// scope; what was registered before comes back after it.
class ProcessProviderAt {
 public:
  explicit ProcessProviderAt(int port) : previous_(RegisteredSecurityTokenProvider()) {
    RegisterSecurityTokenProvider(&provider_);
    provider_.Kdc.Assign(("127.0.0.1:" + std::to_string(port)).c_str());
  }
  ~ProcessProviderAt() {
    provider_.Kdc.Clear();
    RegisterSecurityTokenProvider(previous_);
  }

 private:
  KerberosTokenProvider& provider_ = ProcessKerberosTokenProvider();
  SecurityTokenProvider* const previous_;
};

constexpr int kTimeout = 2;
// The Timeout and what connecting and failing around it may add.
constexpr double kLongest = kTimeout + 3.0;

TEST(KdcExchangeTimeout, HttpNegotiateKeepsTheRequestsTimeout) {
  LoopbackSocket kdc(SOCK_DGRAM), web(SOCK_STREAM);
  ASSERT_NE(kdc.port, 0);
  ASSERT_NE(web.port, 0);
  HttpClientEngine engine;
  engine.SetTimeout(kTimeout, false);
  engine.SetAuthScheme(kAuthNegotiate);
  engine.UseInternalKerberos = 1;
  engine.KerberosKDC.Assign(("127.0.0.1:" + std::to_string(kdc.port)).c_str());
  engine.SetUser("alice@SILENT.TEST");
  engine.SetPassword("alice-secret");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_NE(engine.Get(("http://127.0.0.1:" + std::to_string(web.port) + "/gss/").c_str()), 0);
  EXPECT_LT(SecondsSince(start), kLongest);
  EXPECT_TRUE(kdc.Heard()) << "the KDC was asked";
}

TEST(KdcExchangeTimeout, LdapKerberosBindKeepsTheEnginesTimeout) {
  LoopbackSocket kdc(SOCK_DGRAM), directory(SOCK_STREAM);
  ASSERT_NE(kdc.port, 0);
  ASSERT_NE(directory.port, 0);
  ProcessProviderAt provider(kdc.port);
  LdapClientEngine engine;
  engine.SetRemoteHost("127.0.0.1");
  engine.SetRemotePort(directory.port);
  engine.SetSslStartMode(kSslStartNone);
  engine.SetTimeout(kTimeout, false);
  engine.SetAuthMechanism(3);
  engine.DN.Assign("alice@SILENT.TEST");
  engine.Password.Assign("alice-secret");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_NE(engine.PerformAction(kLdapBind), 0);
  EXPECT_LT(SecondsSince(start), kLongest);
  EXPECT_TRUE(kdc.Heard()) << "the KDC was asked";
}

// The Kerberos token of any engine through the process's provider (XMPP's
// GSSAPI login asks for it so): the KDC exchange keeps the engine's Timeout.
TEST(KdcExchangeTimeout, ProviderTokenKeepsTheEnginesTimeout) {
  LoopbackSocket kdc(SOCK_DGRAM);
  ASSERT_NE(kdc.port, 0);
  ProcessProviderAt provider(kdc.port);
  LdapClientEngine engine;
  engine.SetTimeout(kTimeout, false);
  ASSERT_EQ(engine.SetNtlmCredentials("Kerberos", "alice@SILENT.TEST", "alice-secret"), 0);
  ByteString token;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_NE(engine.BuildNtlmToken(token, "Kerberos", "xmpp/127.0.0.1", ""), 0);
  EXPECT_LT(SecondsSince(start), kLongest);
  EXPECT_TRUE(kdc.Heard()) << "the KDC was asked";
}

}  // namespace
}  // namespace velquor
