// Whole exchanges against real KDCs on 127.0.0.1 (MIT's krb5kdc and
// Heimdal's kdc, over UDP and TCP): passwords with and without
// pre-authentication, a KDC-chosen salt, keytabs, caches that kinit wrote,
// and the failures a user meets (unknown user, wrong password, clock skew,
// a KDC that never answers, a missing KDC or user). Every token made is
// handed to MIT's GSS-API acceptor (python3-gssapi) with the service's
// keytab, which must accept it as the user's.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <fstream>
#include <string>
#include <tuple>

#include "kdc_peer.h"
#include "net/client/scripted_peer.h"
#include "kerberos/kerberos_client.h"
#include "kerberos/kerberos_token_provider.h"
#include "net/netns_run.h"
#include "net/socket_component_base.h"
#include "test_util.h"
#include "tool_oracle.h"

namespace velquor {
namespace {

using krb5_peers::KdcPeer;

constexpr char kService[] = "HTTP/web.test";

// The realm of each KDC kind, started once for the program with the
// principals every case uses.
struct Realm {
  std::unique_ptr<KdcPeer> kdc;
  std::string why;  // why it did not start
  std::vector<int> singleTypes;  // the types with a user and a service of that type alone
};

// The encryption types of the client's default list, by MIT's names.
struct SingleType {
  const char* name;
  int number;
};
constexpr SingleType kSingleTypes[] = {
    {"aes256-cts-hmac-sha1-96", 18},    {"aes128-cts-hmac-sha1-96", 17}, {"aes256-cts-hmac-sha384-192", 20},
    {"aes128-cts-hmac-sha256-128", 19}, {"arcfour-hmac", 23},
};
std::string SingleUser(int type) { return "only" + std::to_string(type); }
std::string SingleService(int type) { return "HTTP/only" + std::to_string(type) + ".test"; }

Realm& SharedRealm(KdcPeer::Kind kind) {
  static std::map<KdcPeer::Kind, Realm> realms;
  Realm& r = realms[kind];
  if (r.kdc != nullptr || !r.why.empty()) return r;
  auto kdc = std::make_unique<KdcPeer>();
  const std::string name = kind == KdcPeer::kMit ? "MIT.TEST" : "HEIM.TEST";
  if (!kdc->Start(kind, name, &r.why)) return r;
  const bool ok = kdc->AddPrincipal("alice", "alice-secret", true) && kdc->AddPrincipal("bob", "bob-secret", false) &&
                  kdc->AddService(kService, kdc->Path("service.keytab")) &&
                  kdc->AddService("robot", kdc->Path("robot.keytab")) &&
                  (kind != KdcPeer::kMit || kdc->AddPrincipal("carol", "carol-secret", true, "special"));
  if (!ok) {
    r.why = "the principals could not be made";
    return r;
  }
  // A user and a service with keys of one type alone, for each type the
  // KDC knows (Heimdal's has no SHA-2 types).
  for (const SingleType& t : kSingleTypes) {
    if (kind == KdcPeer::kHeimdal && (t.number == 19 || t.number == 20)) continue;
    const std::string keytab = kdc->Path("only" + std::to_string(t.number) + ".keytab");
    if (!kdc->AddPrincipal(SingleUser(t.number), "single-secret", true, "", t.name) ||
        !kdc->AddService(SingleService(t.number), keytab, t.name)) {
      r.why = std::string("the principals of ") + t.name + " alone could not be made";
      return r;
    }
    r.singleTypes.push_back(t.number);
  }
  r.kdc = std::move(kdc);
  return r;
}

// MIT's acceptor on the token: "<initiator>|<flags>" or "" when it refuses.
std::string AcceptedBy(const KdcPeer& kdc, const std::string& token, const std::string& keytab = "service.keytab") {
  static const char kScript[] =
      "import sys, gssapi\n"
      "token = open(sys.argv[1], 'rb').read()\n"
      "ctx = gssapi.SecurityContext(usage='accept')\n"
      "ctx.step(token)\n"
      "print('%s|%d' % (ctx.initiator_name, int(ctx.actual_flags)) if ctx.complete else '')\n";
  const std::string script = testing_oracle::WriteTemp(kScript);
  std::string out;
  const std::string command = kdc.Env() + " KRB5_KTNAME=" + kdc.Path(keytab) +
                              " KRB5RCACHETYPE=none /usr/bin/python3 " + script;
  testing_oracle::RunWithFile(command, token, &out);
  std::remove(script.c_str());
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string TokenOf(KerberosClient& client) {
  const char* data = nullptr;
  int length = 0;
  if (client.GetToken(data, length) != 0) return "";
  return std::string(data, static_cast<size_t>(length));
}

class KdcExchange : public ::testing::TestWithParam<std::tuple<KdcPeer::Kind, bool>> {
 protected:
  void SetUp() override {
    Realm& r = SharedRealm(std::get<0>(GetParam()));
    if (r.kdc == nullptr) GTEST_SKIP() << r.why;
    realm_ = &r;
    kdc_ = r.kdc.get();
    ASSERT_EQ(1, client_.Reset());
    client_.UseTcp = std::get<1>(GetParam()) ? 1 : 0;
    ASSERT_EQ(0, client_.SetRemoteHost("127.0.0.1"));
    ASSERT_EQ(0, client_.SetRemotePort(kdc_->port()));
    client_.SetSpn(kService);
  }
  void TearDown() override { client_.SetActive(false); }

  bool Mit() const { return std::get<0>(GetParam()) == KdcPeer::kMit; }
  std::string Principal(const std::string& name) const { return name + "@" + kdc_->realm(); }

  // Authenticates as the user and has the token accepted; "" on success, else what failed.
  std::string AuthenticateAndAccept(const std::string& user) {
    const int rc = client_.Authenticate();
    if (rc != 0) return "Authenticate: " + std::to_string(rc) + " " + client_.lastErrorText.CStr();
    const std::string token = TokenOf(client_);
    if (token.empty() || static_cast<unsigned char>(token[0]) != 0x60) return "no GSS token";
    const std::string accepted = AcceptedBy(*kdc_, token);
    const size_t bar = accepted.find('|');
    if (bar == std::string::npos) return "the acceptor refused the token";
    if (accepted.substr(0, bar) != Principal(user)) return "accepted as " + accepted;
    const int flags = std::stoi(accepted.substr(bar + 1));
    if ((flags & kServiceTokenGssFlags) != static_cast<int>(kServiceTokenGssFlags)) return "flags " + accepted;
    return "";
  }

  Realm* realm_ = nullptr;
  KdcPeer* kdc_ = nullptr;
  KerberosClient client_;
};

TEST_P(KdcExchange, PasswordsWithTheKdcsChoiceOfTypeAndSalt) {
  struct Case {
    const char* user;
    const char* password;
    const char* etypes;  // EncryptionTypeList
    bool mitOnly;
  } cases[] = {
      {"alice", "alice-secret", "\x12\x11", false},      // pre-authentication demanded
      {"alice", "alice-secret", "\x03\x17\x11", false},  // single DES first: the KDC's choice
      {"alice", "alice-secret", "\x14\x13", true},       // the SHA-2 types
      {"bob", "bob-secret", "\x12", false},              // no pre-authentication
      {"carol", "carol-secret", "\x12", true},           // a random salt the KDC names
  };
  for (const Case& c : cases) {
    if (c.mitOnly && !Mit()) continue;
    client_.SetUser(Principal(c.user).c_str());
    client_.SetPassword(c.password);
    client_.EncryptionTypeList.Assign(c.etypes, static_cast<int>(std::strlen(c.etypes)));
    client_.CurrentEncryptionType = -1;
    EXPECT_EQ("", AuthenticateAndAccept(c.user)) << c.user << " etypes " << std::strlen(c.etypes);
  }
}

// The number in "<key>=name(<n>)" of the last line of the MIT KDC's log
// that holds every one of marks; -1 without one.
int MitLogType(const std::string& log, const std::vector<std::string>& marks, const std::string& key) {
  int found = -1;
  for (size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = log.substr(at, end - at);
    bool all = true;
    for (const std::string& m : marks) all = all && line.find(m) != std::string::npos;
    const size_t field = line.find(key + "=");
    if (!all || field == std::string::npos) continue;
    const size_t open = line.find('(', field);
    if (open != std::string::npos) found = std::atoi(line.c_str() + open + 1);
  }
  return found;
}

// With the client's default list: a user and a service whose keys are all
// of one type get the AS and TGS exchanges in that type (the KDC's log and
// an acceptor holding that key alone show it), and a user with keys of
// every type gets AES-256, not RC4.
TEST_P(KdcExchange, EachTypeAloneWithTheDefaultList) {
  ASSERT_FALSE(realm_->singleTypes.empty());
  auto reset = [&] {
    ASSERT_EQ(1, client_.Reset());
    client_.UseTcp = std::get<1>(GetParam()) ? 1 : 0;
    ASSERT_EQ(0, client_.SetRemoteHost("127.0.0.1"));
    ASSERT_EQ(0, client_.SetRemotePort(kdc_->port()));
  };
  // The type the KDC used for the user's reply key, by its log.
  auto replyType = [&](const std::string& user) {
    const std::string log = peer_test::ReadWhole(kdc_->Path("kdc.log"));
    if (Mit()) return MitLogType(log, {"AS_REQ", "ISSUE", Principal(user) + " for krbtgt"}, "rep");
    for (const SingleType& t : kSingleTypes) {
      const std::string name = t.number == 23 ? "arcfour-hmac-md5" : t.name;
      if (log.find("succeeded -- " + Principal(user) + " using " + name + "\n") != std::string::npos) return t.number;
    }
    return -1;
  };
  for (int type : realm_->singleTypes) {
    SCOPED_TRACE(KerberosClient::EncryptionTypeName(type));
    reset();
    client_.SetUser(Principal(SingleUser(type)).c_str());
    client_.SetPassword("single-secret");
    client_.SetSpn(SingleService(type).c_str());
    ASSERT_EQ(0, client_.Authenticate()) << client_.lastErrorText.CStr();
    EXPECT_EQ(replyType(SingleUser(type)), type);
    if (Mit()) {
      const std::string log = peer_test::ReadWhole(kdc_->Path("kdc.log"));
      EXPECT_EQ(MitLogType(log, {"TGS_REQ", "ISSUE", "for " + SingleService(type)}, "tkt"), type);
    }
    const std::string accepted = AcceptedBy(*kdc_, TokenOf(client_), "only" + std::to_string(type) + ".keytab");
    EXPECT_EQ(accepted.substr(0, accepted.find('|')), Principal(SingleUser(type)));
  }
  reset();
  client_.SetSpn(kService);
  client_.SetUser(Principal("alice").c_str());
  client_.SetPassword("alice-secret");
  EXPECT_EQ("", AuthenticateAndAccept("alice"));
  EXPECT_EQ(replyType("alice"), 18);
  EXPECT_EQ(client_.CurrentEncryptionType, 18);  // the session key
  // A krb5.conf whose lists leave AES-128 alone is followed: the request
  // offers that type only (the session key too).
  reset();
  client_.SetUser(Principal(SingleUser(17)).c_str());
  client_.SetPassword("single-secret");
  client_.SetSpn(SingleService(17).c_str());
  ByteString conf("[libdefaults]\n default_tkt_enctypes = aes128-cts arcfour-hmac\n permitted_enctypes = aes\n");
  ASSERT_EQ(0, client_.Krb5Config.ParseText(conf));
  ASSERT_EQ(0, client_.Authenticate()) << client_.lastErrorText.CStr();
  EXPECT_EQ(client_.CurrentEncryptionType, 17);
  if (Mit()) {
    const std::string log = peer_test::ReadWhole(kdc_->Path("kdc.log"));
    EXPECT_EQ(MitLogType(log, {"AS_REQ (1 etypes {aes128-cts-hmac-sha1-96(17)})", "ISSUE"}, "ses"), 17);
  }
}

TEST_P(KdcExchange, KeytabInsteadOfPassword) {
  ASSERT_EQ(0, client_.SetKeytabFile(kdc_->Path("robot.keytab").c_str()));
  client_.SetUser(Principal("robot").c_str());
  client_.EncryptionTypeList.Assign("\x12\x11", 2);
  EXPECT_EQ("", AuthenticateAndAccept("robot"));
}

TEST_P(KdcExchange, CachesThatKinitWrote) {
  const std::string file = kdc_->Path("cc_file_" + std::to_string(client_.UseTcp));
  ASSERT_TRUE(kdc_->Kinit(Principal("alice"), "alice-secret", "FILE:" + file));
  client_.CredentialsCacheFile.Assign(file.c_str());
  EXPECT_EQ("", AuthenticateAndAccept("alice")) << "FILE cache, no user set";

  const std::string dir = kdc_->Path("cc_dir_" + std::to_string(client_.UseTcp));
  mkdir(dir.c_str(), 0700);
  ASSERT_TRUE(kdc_->Kinit(Principal("alice"), "alice-secret", "DIR:" + dir));
  ASSERT_TRUE(kdc_->Kinit(Principal("bob"), "bob-secret", "DIR:" + dir));
  client_.CredentialsCacheFile.Assign(("DIR:" + dir).c_str());
  client_.SetUser("");
  EXPECT_EQ("", AuthenticateAndAccept("bob")) << "DIR cache: the primary names bob's, the last kinit";
  client_.SetUser(Principal("alice").c_str());
  EXPECT_EQ("", AuthenticateAndAccept("alice")) << "DIR cache searched for alice";
  client_.SetUser(Principal("nobody").c_str());
  EXPECT_EQ(202, client_.Authenticate());
  EXPECT_STREQ("No credential of the user in the kerberos cache", client_.lastErrorText.CStr());
}

TEST_P(KdcExchange, KrbErrorsOfTheKdcAreReadable) {
  client_.EncryptionTypeList.Assign("\x12\x11", 2);
  client_.SetUser(Principal("nobody").c_str());
  client_.SetPassword("x");
  EXPECT_EQ(952, client_.Authenticate());
  EXPECT_STREQ("Received KRB-ERROR response. Error Code: 0x6 (KDC_ERR_C_PRINCIPAL_UNKNOWN). "
               "Client not found in Kerberos database.",
               client_.lastErrorText.CStr());
  client_.SetUser(Principal("alice").c_str());
  client_.SetPassword("wrong");
  client_.CurrentEncryptionType = -1;
  EXPECT_EQ(952, client_.Authenticate());
  // Heimdal answers a wrong password with KDC_ERR_PREAUTH_FAILED too.
  EXPECT_STREQ("Received KRB-ERROR response. Error Code: 0x18 (KDC_ERR_PREAUTH_FAILED). "
               "Pre-authentication information was invalid.",
               client_.lastErrorText.CStr());
  EXPECT_EQ(0, client_.ExchangeState);
  EXPECT_FALSE(client_.IsActive());
}

// MIT's sample GSS-API server (krb5-gss-samples) with the service keytab
// accepts the token as the user's: its own framing (a flag byte and a
// 4-byte length before each token), a NOOP with CONTEXT_NEXT first, then
// the context token, answered by its AP-REP.
TEST_P(KdcExchange, GssServerAcceptsTheToken) {
  if (!krb5_peers::Exists("/usr/bin/gss-server")) GTEST_SKIP() << "krb5-gss-samples is not installed";
  client_.SetUser(Principal("alice").c_str());
  client_.SetPassword("alice-secret");
  client_.EncryptionTypeList.Assign("\x12", 1);
  ASSERT_EQ(0, client_.Authenticate()) << client_.lastErrorText.CStr();
  const std::string token = TokenOf(client_);
  const std::string log = kdc_->Path("gss-server.log");
  auto output = [&] {
    std::ifstream in(log + ".out");
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // A port picked free may be taken before gss-server binds it (by another
  // test's peer too, which would then get the token): the server is talked
  // to only once its own process listens there, else another port is tried.
  peer_test::PeerProcess server;
  int port = 0;
  for (int attempt = 0; attempt < 3 && port == 0; ++attempt) {
    port = krb5_peers::FreeUdpAndTcpPort();
    std::remove(log.c_str());
    std::remove((log + ".out").c_str());
    // Up to 15 s: a loaded machine may take its time to start the server.
    if (!server.StartShell("env " + kdc_->Env() + " KRB5RCACHETYPE=none /usr/bin/gss-server -once -port " +
                               std::to_string(port) + " -keytab " + kdc_->Path("service.keytab") + " -logfile " +
                               log + " HTTP@web.test",
                           log + ".out") ||
        !server.WaitListening(port, 15000)) {
      server.Stop();
      port = 0;
    }
  }
  ASSERT_GT(port, 0) << "gss-server did not start: " << output();
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    fd = -1;
  }
  ASSERT_GE(fd, 0) << "gss-server did not start: " << output();
  auto frame = [](int flags, const std::string& body) {
    const uint32_t n = static_cast<uint32_t>(body.size());
    return std::string{static_cast<char>(flags), static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                       static_cast<char>(n >> 8), static_cast<char>(n)} + body;
  };
  const std::string out = frame(1 | 16, "") + frame(2, token);  // NOOP|CONTEXT_NEXT, then CONTEXT
  ASSERT_EQ(static_cast<ssize_t>(out.size()), write(fd, out.data(), out.size()));
  timeval limit{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  char answer[5];
  EXPECT_EQ(5, recv(fd, answer, 5, MSG_WAITALL)) << "the server's AP-REP";
  EXPECT_EQ(2, answer[0]);
  close(fd);
  std::string text;
  for (int i = 0; i < 250 && text.find("Accepted connection") == std::string::npos; ++i) {
    usleep(20000);
    text = krb5_peers::Run("cat " + log + " " + log + ".out 2>/dev/null");
  }
  EXPECT_NE(std::string::npos, text.find("Accepted connection: \"" + Principal("alice") + "\"")) << text;
  EXPECT_NE(std::string::npos, text.find("context flag: GSS_C_MUTUAL_FLAG")) << text;
}

// The socket level's token operation: through the library's provider the
// "Kerberos" scheme gives a real token for the engine's credentials, with
// the KDC of the krb5.conf realm and never the server the token is for.
TEST_P(KdcExchange, SocketLevelTokensAreKerberosTokens) {
  class Engine : public SocketComponentBase {};
  KerberosTokenProvider& provider = ProcessKerberosTokenProvider();
  ASSERT_EQ(&provider, RegisteredSecurityTokenProvider());
  provider.Krb5ConfigPath.Assign(kdc_->Krb5Conf().c_str());
  provider.UseTcp = client_.UseTcp;
  Engine engine;
  engine.Ntlm()->SetCredentials("Kerberos", Principal("alice").c_str(), "alice-secret");
  ByteString out;
  // A host is served as HTTP/host; a text that is a principal as it stands.
  for (const char* server : {"web.test", "HTTP/web.test"}) {
    SCOPED_TRACE(server);
    ASSERT_EQ(0, engine.BuildNtlmToken(out, "Kerberos", server, "")) << engine.lastErrorText.CStr();
    ASSERT_EQ(0, out.DecodeBase64(0, 0, 0));
    const std::string accepted = AcceptedBy(*kdc_, std::string(out.Data(), static_cast<size_t>(out.Length())));
    const size_t bar = accepted.find('|');
    ASSERT_NE(std::string::npos, bar) << "the acceptor refused the token";
    EXPECT_EQ(Principal("alice"), accepted.substr(0, bar));
    EXPECT_EQ(kServiceTokenGssFlags, std::stoul(accepted.substr(bar + 1)) & kServiceTokenGssFlags);
  }

  // A krb5.conf without the realm's KDC: no token, and no packet to the server.
  KdcPeer* kdc = kdc_;
  const std::string bare = kdc->Path("bare.conf");
  FILE* f = fopen(bare.c_str(), "w");
  fputs("[libdefaults]\n default_realm = OTHER.TEST\n", f);
  fclose(f);
  provider.Krb5ConfigPath.Assign(bare.c_str());
  EXPECT_EQ(202, engine.BuildNtlmToken(out, "Kerberos", "127.0.0.1", ""));
  EXPECT_STREQ("Invalid KDC host", engine.lastErrorText.CStr());
  EXPECT_EQ(306, engine.BuildNtlmToken(out, "Kerberos", "web.test", "c2VydmVy")) << "the server's answer";
  provider.Krb5ConfigPath.Clear();
  provider.UseTcp = 0;
}

// A KDC whose clock runs an hour ahead refuses the encrypted timestamp.
TEST_P(KdcExchange, ClockSkewIsReported) {
  KdcPeer ahead;
  std::string why;
  if (!ahead.Start(std::get<0>(GetParam()), kdc_->realm(), &why, "+1h")) GTEST_SKIP() << why;
  ASSERT_TRUE(ahead.AddPrincipal("alice", "alice-secret", true));
  ASSERT_EQ(0, client_.SetRemotePort(ahead.port()));
  client_.SetUser(Principal("alice").c_str());
  client_.SetPassword("alice-secret");
  client_.EncryptionTypeList.Assign("\x12", 1);
  EXPECT_EQ(952, client_.Authenticate());
  EXPECT_STREQ("Received KRB-ERROR response. Error Code: 0x25 (KRB_AP_ERR_SKEW). The clock skew is too great.",
               client_.lastErrorText.CStr());
}

// Heimdal's KDC with keys of 8192 PBKDF2 iterations names that count in the
// string-to-key parameters of its ETYPE-INFO2: the client makes its key with
// it, for the encrypted timestamp and for the reply. MIT's KDC names no count
// for AES keys, so the case runs with Heimdal's KDCs only.
class HeimdalKdcExchange : public KdcExchange {};

TEST_P(HeimdalKdcExchange, TheKdcsIterationCountMakesTheKey) {
  KdcPeer odd;
  std::string why;
  if (!odd.Start(KdcPeer::kHeimdal, kdc_->realm(), &why, "", 8192)) GTEST_SKIP() << why;
  ASSERT_TRUE(odd.AddPrincipal("alice", "alice-secret", true));
  ASSERT_TRUE(odd.AddService(kService, odd.Path("service.keytab")));
  ASSERT_EQ(0, client_.SetRemotePort(odd.port()));
  client_.SetUser(Principal("alice").c_str());
  client_.SetPassword("alice-secret");
  client_.EncryptionTypeList.Assign("\x12", 1);
  KdcPeer* shared = kdc_;
  kdc_ = &odd;
  EXPECT_EQ("", AuthenticateAndAccept("alice"));
  kdc_ = shared;
  EXPECT_EQ(std::string("\x00\x00\x20\x00", 4), std::string(client_.S2kParams.Data(), static_cast<size_t>(client_.S2kParams.Length())));
}

std::string KdcCaseName(const ::testing::TestParamInfo<KdcExchange::ParamType>& info) {
  return std::string(std::get<0>(info.param) == KdcPeer::kMit ? "Mit" : "Heimdal") +
         (std::get<1>(info.param) ? "Tcp" : "Udp");
}

INSTANTIATE_TEST_SUITE_P(Kdcs, KdcExchange,
                         ::testing::Combine(::testing::Values(KdcPeer::kMit, KdcPeer::kHeimdal),
                                            ::testing::Bool()),
                         KdcCaseName);
INSTANTIATE_TEST_SUITE_P(Kdcs, HeimdalKdcExchange,
                         ::testing::Combine(::testing::Values(KdcPeer::kHeimdal), ::testing::Bool()), KdcCaseName);

// The KDC's own port: in a network namespace made for the test, where port
// 88 of 127.0.0.1 is free, each KDC listens there, and a client that was
// given only the host reaches it over UDP and over TCP.
TEST(KdcDefaultPort, ReachedWithTheHostAlone) {
  if (std::getenv("VELQUOR_KDC_NETNS") == nullptr) {
    VELQUOR_REQUIRE_NETNS();
    const std::string ns = "vq-kdc-" + std::to_string(getpid());
    ASSERT_EQ(0, std::system(("ip netns add " + ns + " && ip netns exec " + ns + " ip link set lo up").c_str()));
    const int status = netns_test::RunSelfInNamespace(ns, "VELQUOR_KDC_NETNS=1", "KdcDefaultPort.*", 100);
    std::system(("ip netns del " + ns).c_str());
    EXPECT_EQ(0, status) << "the run inside the namespace";
    return;
  }
  for (KdcPeer::Kind kind : {KdcPeer::kMit, KdcPeer::kHeimdal}) {
    SCOPED_TRACE(kind == KdcPeer::kMit ? "MIT" : "Heimdal");
    KdcPeer kdc;
    kdc.UsePort(88);
    std::string why;
    if (!kdc.Start(kind, "PORT.TEST", &why)) {
      std::printf("skipped: %s\n", why.c_str());
      continue;
    }
    ASSERT_TRUE(kdc.AddPrincipal("alice", "alice-secret", true));
    ASSERT_TRUE(kdc.AddService(kService, kdc.Path("service.keytab")));
    for (int tcp : {0, 1}) {
      KerberosClient client;
      ASSERT_EQ(1, client.Reset());
      EXPECT_EQ(88, client.GetRemotePort());
      client.UseTcp = tcp;
      ASSERT_EQ(0, client.SetRemoteHost("127.0.0.1"));
      client.SetUser("alice@PORT.TEST");
      client.SetPassword("alice-secret");
      client.SetSpn(kService);
      ASSERT_EQ(0, client.Authenticate()) << tcp << " " << client.lastErrorText.CStr();
      const std::string accepted = AcceptedBy(kdc, TokenOf(client));
      EXPECT_EQ("alice@PORT.TEST", accepted.substr(0, accepted.find('|'))) << tcp;
      client.TcpTransport.Connect(false);
    }
  }
}

// A relay between client and KDC (UDP and TCP on one port) that hands
// every message on and, in an AS-REP, replaces the first occurrence of
// argv[2] by argv[3] (hex, blanks between the bytes): the cleartext crealm and cname are covered by
// nothing, so a relay can make them name another principal.
constexpr char kEditingRelay[] = R"PY(
import select, socket, struct, sys
kdc, old, new = int(sys.argv[1]), bytes.fromhex(sys.argv[2]), bytes.fromhex(sys.argv[3])
def edit(reply):
    return reply.replace(old, new, 1) if reply[:1] == b"\x6b" else reply
# A UDP port the system picks may be taken for TCP by another process: the
# pair is picked again until both are this relay's.
for attempt in range(64):
    u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    u.bind(("127.0.0.1", 0))
    t = socket.socket()
    try:
        t.bind(("127.0.0.1", u.getsockname()[1]))
        break
    except OSError:
        u.close()
        t.close()
t.listen(4)
print("PORT", u.getsockname()[1], flush=True)
def read(c, n):
    data = b""
    while len(data) < n:
        piece = c.recv(n - len(data))
        if not piece:
            raise EOFError
        data += piece
    return data
while True:
    ready, _, _ = select.select([u, t], [], [], 60)
    if not ready:
        break
    if u in ready:
        request, client = u.recvfrom(65536)
        k = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        k.settimeout(10)
        k.sendto(request, ("127.0.0.1", kdc))
        u.sendto(edit(k.recv(65536)), client)
    if t in ready:
        c, _ = t.accept()
        try:
            request = read(c, struct.unpack(">I", read(c, 4))[0])
            k = socket.create_connection(("127.0.0.1", kdc), 10)
            k.sendall(struct.pack(">I", len(request)) + request)
            reply = edit(read(k, struct.unpack(">I", read(k, 4))[0]))
            c.sendall(struct.pack(">I", len(reply)) + reply)
        except (EOFError, OSError):
            pass
        c.close()
)PY";

// An AS-REP relayed with its cleartext cname or crealm changed is refused,
// where MIT's kinit through the same relay says "KDC reply did not match
// expectations"; relayed unchanged it is taken. Over UDP and TCP.
TEST(KdcRelay, AnAsRepForAnotherClientIsRefused) {
  Realm& r = SharedRealm(KdcPeer::kMit);
  if (r.kdc == nullptr) GTEST_SKIP() << r.why;
  KdcPeer& kdc = *r.kdc;
  const struct {
    const char* what;
    std::string from, to;  // GeneralStrings of the AS-REP
    int code;
  } cases[] = {
      {"unchanged", "\x1b\x05" "nobody", "\x1b\x05" "nobody", 0},
      {"cname alice to carol", "\x1b\x05" "alice", "\x1b\x05" "carol", 953},
      {"crealm MIT.TEST to EVI.TEST", "\x1b\x08" "MIT.TEST", "\x1b\x08" "EVI.TEST", 953},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string script = testing_oracle::WriteTemp(kEditingRelay);
    peer_test::PeerProcess relay;
    const std::string from = test_util::SpacedHex(c.from.data(), static_cast<int>(c.from.size()));
    const std::string to = test_util::SpacedHex(c.to.data(), static_cast<int>(c.to.size()));
    ASSERT_TRUE(relay.Start({"/usr/bin/python3", script, std::to_string(kdc.port()), from, to}, kdc.Path("relay.out")));
    const int port = relay.WaitForNumberAfter("PORT ");
    std::remove(script.c_str());
    ASSERT_GT(port, 0) << relay.Output();

    // kinit through the relay, as the oracle.
    std::ifstream in(kdc.Krb5Conf());
    std::string conf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string kdcLine = "127.0.0.1:" + std::to_string(kdc.port());
    conf.replace(conf.find(kdcLine), kdcLine.size(), "127.0.0.1:" + std::to_string(port));
    std::ofstream(kdc.Path("relay-krb5.conf")) << conf;
    const std::string password = testing_oracle::WriteTemp("alice-secret\n");
    std::string said;
    const std::string command = "KRB5_CONFIG=" + kdc.Path("relay-krb5.conf") + " kinit -c FILE:" +
                                kdc.Path("relay.ccache") + " alice@MIT.TEST 2>&1 < " + password + "; echo rc=$?";
    if (FILE* p = popen(command.c_str(), "r")) {
      char buffer[512];
      for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) said.append(buffer, n);
      pclose(p);
    }
    std::remove(password.c_str());
    if (c.code == 0) {
      EXPECT_NE(said.find("rc=0"), std::string::npos) << said;
    } else {
      EXPECT_NE(said.find("KDC reply did not match expectations"), std::string::npos) << said;
    }

    for (const bool tcp : {false, true}) {
      SCOPED_TRACE(tcp ? "TCP" : "UDP");
      KerberosClient client;
      ASSERT_EQ(1, client.Reset());
      client.UseTcp = tcp ? 1 : 0;
      ASSERT_EQ(0, client.SetRemoteHost("127.0.0.1"));
      ASSERT_EQ(0, client.SetRemotePort(port));
      client.SetSpn(kService);
      client.SetUser("alice@MIT.TEST");
      client.SetPassword("alice-secret");
      EXPECT_EQ(c.code, client.Authenticate()) << client.lastErrorText.CStr();
      if (c.code != 0) {
        EXPECT_STREQ("The KDC reply is for another client than the one requested.", client.lastErrorText.CStr());
        EXPECT_TRUE(TokenOf(client).empty());
      } else {
        EXPECT_EQ("alice@MIT.TEST", AcceptedBy(kdc, TokenOf(client)).substr(0, 14));
      }
      client.SetActive(false);
    }
  }
}

// A KDC that never answers: UDP datagrams go unanswered, a TCP connection
// is taken into the listen queue and never read.
class SilentKdc : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    tcp_ = GetParam();
    fd_ = socket(AF_INET, (tcp_ ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    ASSERT_EQ(0, bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a));
    if (tcp_) {
      ASSERT_EQ(0, listen(fd_, 8));
    }
    ASSERT_EQ(0, getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n));
    ASSERT_EQ(1, client_.Reset());
    client_.UseTcp = tcp_ ? 1 : 0;
    client_.SetTimeout(1, false);
    ASSERT_EQ(0, client_.SetRemoteHost("127.0.0.1"));
    ASSERT_EQ(0, client_.SetRemotePort(ntohs(a.sin_port)));
    client_.SetUser("alice@SILENT.TEST");
    client_.SetPassword("pw");
    client_.SetSpn(kService);
  }
  void TearDown() override {
    client_.TcpTransport.Connect(false);
    close(fd_);
  }
  // Datagrams that reached the silent KDC.
  int Received() {
    int count = 0;
    char buffer[2048];
    while (recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT) > 0) ++count;
    return count;
  }
  bool tcp_ = false;
  int fd_ = -1;
  KerberosClient client_;
};

TEST_P(SilentKdc, EndsTheAttemptWithATimeout) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(301, client_.Authenticate());
  EXPECT_STREQ("Timeout.", client_.lastErrorText.CStr());
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_GE(ms.count(), 900);
  EXPECT_LT(ms.count(), 10000);
  EXPECT_EQ(0, client_.ExchangeState);
}

// The attempts are counted by datagram: over UDP only.
class SilentUdpKdc : public SilentKdc {};

TEST_P(SilentUdpKdc, RetriesAsManyTimesAsSet) {
  struct Case {
    int retries;
    int attempts;
  } cases[] = {{0, 1}, {2, 3}, {-1, 1}};
  for (const Case& c : cases) {
    client_.MaxAuthRetryCount = c.retries;
    EXPECT_EQ(301, client_.Authenticate());
    EXPECT_EQ(c.attempts, Received()) << c.retries;
  }
}

TEST_P(SilentKdc, NoKdcOrNoUserEndsBeforeAnyPacket) {
  KerberosClient noKdc;
  ASSERT_EQ(1, noKdc.Reset());
  noKdc.UseTcp = client_.UseTcp;
  noKdc.SetUser("alice@SILENT.TEST");
  EXPECT_EQ(202, noKdc.Authenticate());
  EXPECT_STREQ("Invalid KDC host", noKdc.lastErrorText.CStr());
  client_.SetUser("");
  EXPECT_EQ(951, client_.Authenticate());
  EXPECT_STREQ("Invalid username.", client_.lastErrorText.CStr());
  client_.SetUser("alice");
  EXPECT_EQ(951, client_.Authenticate()) << "no realm";
  if (!tcp_) {
    EXPECT_EQ(0, Received());
  }
}

std::string TransportName(const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tcp" : "Udp"; }

INSTANTIATE_TEST_SUITE_P(Transports, SilentKdc, ::testing::Bool(), TransportName);
INSTANTIATE_TEST_SUITE_P(Transports, SilentUdpKdc, ::testing::Values(false), TransportName);

}  // namespace
}  // namespace velquor
