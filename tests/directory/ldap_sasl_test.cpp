// SASL binds of several legs against a scripted LDAP server that checks
// each leg itself: DIGEST-MD5 (hashlib), NTLM inside GSS-SPNEGO
// (python3-impacket) and Kerberos inside GSS-SPNEGO (python3-gssapi with
// the keytab of an MIT KDC the test starts). A result 14 sends the next
// bind leg and raises no Result; only the final response does; a refusal
// at any leg ends the bind with its code. Searches answered by entries of
// another message id end at their Timeout. Also the host hooks of
// run-loop use, forwarded to the engine's interface.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "directory/ldap/ldap_client_engine.h"
#include "directory/slapd_peer.h"
#include "kerberos/kdc_peer.h"
#include "kerberos/kerberos_token_provider.h"
#include "net/client/scripted_peer.h"
#include "test_util.h"

namespace velquor {
namespace {

using peer_test::PeerProcess;

constexpr char kPython[] = "/usr/bin/python3";

struct Events : LdapEventInterface {
  int FireResult(int id, const char*, int code, const char*) override {
    results.push_back(std::to_string(id) + " " + std::to_string(code));
    return 0;
  }
  int FirePITrail(int direction, const char* description, const char*) override {
    trails.push_back(std::to_string(direction) + " " + description);
    return 0;
  }
  int FireConnected(int code, const char*) override {
    connection.push_back("Connected " + std::to_string(code));
    return 0;
  }
  int FireConnectionStatus(const char* event, int code, const char*) override {
    connection.push_back(std::string("ConnectionStatus ") + event + " " + std::to_string(code));
    return 0;
  }
  int FireDisconnected(int code, const char*) override {
    connection.push_back("Disconnected " + std::to_string(code));
    return 0;
  }
  int HostWait(int64_t& millis) override {
    ++waits;
    if (interruptWaits) millis = -1;
    return 0;
  }
  int HostWatchSocket(int socket, uint64_t mask, void*& handle) override {
    watched.push_back(socket >= 0 && mask != 0);
    handle = this;
    return 0;
  }
  int HostUnwatchSocket(void* handle) override {
    unwatched.push_back(handle == this);
    return 0;
  }
  int FirePlatformRequest(int& request, int&, void**, int*) override {
    request = 7;
    return 0;
  }
  std::vector<std::string> results, trails, connection;
  std::vector<bool> watched, unwatched;
  int waits = 0;
  bool interruptWaits = false;
};

// The scripted server in one of its modes; "" from Start when it runs.
class SaslPeer {
 public:
  std::string Start(const std::vector<std::string>& argv) {
    if (access(kPython, X_OK) != 0) return "python3 is not installed";
    char pattern[] = "/tmp/vqldapsasl.XXXXXX";
    if (mkdtemp(pattern) == nullptr) return "no scratch folder";
    dir_ = pattern;
    if (!process_.Start(argv, dir_ + "/peer.out")) return "the scripted server cannot run";
    port_ = process_.WaitForNumberAfter("port ");
    if (port_ == 0) return "the scripted server did not listen: " + process_.Output();
    return "";
  }
  ~SaslPeer() {
    process_.Stop();
    if (!dir_.empty()) std::system(("rm -rf " + dir_).c_str());
  }
  // What the server printed, once it has ended (at most 5 s).
  std::string Log() {
    process_.WaitForExit(5000);
    return process_.Output();
  }
  int port() const { return port_; }

 private:
  PeerProcess process_;
  std::string dir_;
  int port_ = 0;
};

std::vector<std::string> PeerCommand(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {kPython, VELQUOR_LDAP_SASL_PEER};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

void Connect(LdapClientEngine& engine, int port) {
  engine.SetRemoteHost("127.0.0.1");
  engine.SetRemotePort(port);
  engine.SetSslStartMode(kSslStartNone);
  engine.SetTimeout(20, false);
}

// An engine with events at port, for a Kerberos bind of alice by mechanism.
void PrepareKerberosBind(LdapClientEngine& engine, Events& events, int port, int mechanism) {
  engine.SetEventInterface(&events);
  Connect(engine, port);
  engine.SetAuthMechanism(mechanism);
  engine.DN.Assign("alice@LDAP.TEST");
  engine.Password.Assign("kpw");
}

// Each mechanism's legs with the right and a wrong password: the trail
// shows the result 14 and the second bind; one Result, for the last leg.
TEST(LdapSasl, ContinuedBindsAgainstScriptedServer) {
  const struct {
    const char* what;
    std::vector<std::string> peer;
    int mechanism;
    const char* dn;
    const char* password;
    int code;
    const char* verdict;  // the server's line about the last leg
  } kCases[] = {
      {"DIGEST-MD5", {"digest", "digest", "dpw"}, 1, "digest", "dpw", 0,
       "digest ok uri=ldap/127.0.0.1 authzid=u:digest"},
      {"DIGEST-MD5, wrong password", {"digest", "digest", "dpw"}, 1, "digest", "wrong", 49, "digest bad response"},
      {"NTLM", {"ntlm", "EXAMPLE", "alice", "npw"}, 2, "EXAMPLE\\alice", "npw", 0,
       "ntlm ok user=alice domain=EXAMPLE target-info=True"},
      {"NTLM, wrong password", {"ntlm", "EXAMPLE", "alice", "npw"}, 2, "EXAMPLE\\alice", "wrong", 49,
       "ntlm bad response"},
  };
  for (const auto& c : kCases) {
    SaslPeer peer;
    const std::string why = peer.Start(PeerCommand(c.peer));
    if (!why.empty()) GTEST_SKIP() << why;
    LdapClientEngine engine;
    Events events;
    engine.SetEventInterface(&events);
    Connect(engine, peer.port());
    engine.SetAuthMechanism(c.mechanism);
    engine.DN.Assign(c.dn);
    engine.Password.Assign(c.password);
    EXPECT_EQ(engine.PerformAction(kLdapBind), 0) << c.what << " " << test_util::Str(engine.lastErrorText);
    EXPECT_EQ(engine.ResultCode, c.code) << c.what;
    const std::vector<std::string> results = {"2 " + std::to_string(c.code)};
    EXPECT_EQ(events.results, results) << c.what;
    ASSERT_EQ(events.trails.size(), 4u) << c.what;
    EXPECT_EQ(events.trails[1].rfind("1 bindResponse(1) saslBindInProgress(14) saslToken=", 0), 0u)
        << c.what << ": " << events.trails[1];
    EXPECT_EQ(events.trails[2].rfind("0 bindRequest(2)", 0), 0u) << c.what << ": " << events.trails[2];
    engine.PerformAction(kLdapUnbind);
    const std::string log = peer.Log();
    EXPECT_NE(log.find(c.verdict), std::string::npos) << c.what << ": " << log;
  }
}

// Kerberos binds with a ticket from the KDC, which knows the service only
// as ldap/ and the host (RFC 4752 section 3.1), the one the engine names by
// default. The scripted server (python3-gssapi) accepts GSS-SPNEGO; a wrong
// password fails at the KDC, and no bind goes out. slapd (Cyrus SASL's
// GSSAPI plugin, libsasl2-modules-gssapi-mit) takes GSSAPI (3: GSS-SPNEGO,
// 6: GSSAPI) under security properties that allow no layer, demand
// privacy, or allow integrity only; a search and a whoami after the bind
// show the layer working both ways, as MIT's GSS-API unwraps and wraps it.
TEST(LdapSasl, KerberosBindWithKdcTicket) {
  krb5_peers::KdcPeer kdc;
  std::string why;
  if (!kdc.Start(krb5_peers::KdcPeer::kMit, "LDAP.TEST", &why)) GTEST_SKIP() << "MIT KDC: " << why;
  const std::string keytab = kdc.Path("ldap.keytab");
  if (!kdc.AddPrincipal("alice", "kpw") || !kdc.AddService("ldap/127.0.0.1", keytab)) {
    GTEST_SKIP() << "kadmin.local could not make the principals";
  }
  const bool haveGssapi =
      krb5_peers::Run(std::string(kPython) + " -c 'import gssapi' 2>&1 && echo yes").find("yes") != std::string::npos;
  // The library's Kerberos provider, told the realm's configuration.
  KerberosTokenProvider& provider = ProcessKerberosTokenProvider();
  RegisterSecurityTokenProvider(&provider);
  provider.Krb5ConfigPath.Assign(kdc.Krb5Conf().c_str());
  const std::vector<std::string> environment = {"KRB5_KTNAME=" + keytab, "KRB5_CONFIG=" + kdc.Krb5Conf(),
                                                "KRB5RCACHETYPE=none"};
  if (!haveGssapi) {
    ADD_FAILURE() << "python3-gssapi is not installed";
  } else {
    for (const char* password : {"kpw", "wrong"}) {
      SaslPeer peer;
      std::vector<std::string> argv = {"/usr/bin/env"};
      argv.insert(argv.end(), environment.begin(), environment.end());
      argv.insert(argv.end(), {kPython, VELQUOR_LDAP_SASL_PEER, "gss"});
      ASSERT_EQ(peer.Start(argv), "") << password;
      LdapClientEngine engine;
      Events events;
      engine.SetEventInterface(&events);
      Connect(engine, peer.port());
      engine.SetAuthMechanism(3);
      engine.DN.Assign("alice@LDAP.TEST");
      engine.Password.Assign(password);
      const int rc = engine.PerformAction(kLdapBind);
      if (std::string(password) == "wrong") {
        EXPECT_NE(rc, 0);
        EXPECT_TRUE(events.trails.empty());
        continue;
      }
      EXPECT_EQ(rc, 0) << test_util::Str(engine.lastErrorText);
      EXPECT_EQ(engine.ResultCode, 0) << test_util::Str(engine.ResultDescription);
      engine.PerformAction(kLdapUnbind);
      const std::string log = peer.Log();
      EXPECT_NE(log.find("gss ok initiator=alice@LDAP.TEST"), std::string::npos) << log;
    }
  }
  struct Case {
    const char* secprops;
    int mechanism;
    int layer;  // 0 none, 1 integrity, 2 privacy
  };
  const Case cases[] = {
      {"", 3, 2},                            // GSS-SPNEGO: the context's layer
      {"", 6, 0},                            // GSSAPI: none where it is offered
      {"sasl-secprops minssf=56\nsecurity ssf=56\n", 3, 2},  // privacy demanded
      {"sasl-secprops minssf=56\nsecurity ssf=56\n", 6, 2},
      {"sasl-secprops minssf=1,maxssf=1\nsecurity ssf=1\n", 6, 1},  // integrity only
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.secprops) + " mechanism " + std::to_string(c.mechanism);
    ldap_test::SlapdPeer directory;
    why = directory.Start("", environment, {}, c.secprops);
    if (!why.empty()) {
      ADD_FAILURE() << "slapd: " << why;
      continue;
    }
    // Without properties the root DSE lists the mechanisms; with them an
    // operation without a layer is refused.
    const std::string rootDse = krb5_peers::Run("ldapsearch -x -LLL -H ldap://127.0.0.1:" +
                                                std::to_string(directory.port()) +
                                                "/ -s base -b '' supportedSASLMechanisms 2>&1");
    if (c.secprops[0] != '\0') {
      EXPECT_NE(rootDse.find("Confidentiality required"), std::string::npos) << what << ": " << rootDse;
    } else if (rootDse.find("GSS-SPNEGO") == std::string::npos || rootDse.find("GSSAPI") == std::string::npos) {
      ADD_FAILURE() << "slapd offers no GSSAPI (libsasl2-modules-gssapi-mit): " << rootDse;
      continue;
    }
    LdapClientEngine engine;
    Events events;
    PrepareKerberosBind(engine, events, directory.port(), c.mechanism);
    EXPECT_EQ(engine.PerformAction(kLdapBind), 0) << what << " " << test_util::Str(engine.lastErrorText);
    EXPECT_EQ(engine.ResultCode, 0) << what << " " << test_util::Str(engine.ResultDescription);
    EXPECT_EQ(engine.SecurityLayer, c.layer) << what;
    engine.DN.Assign("");
    engine.SearchScope = 0;
    engine.SearchFilter.Assign("(objectClass=*)");
    EXPECT_EQ(engine.PerformAction(kLdapSearch), 0) << what << " " << test_util::Str(engine.lastErrorText);
    EXPECT_EQ(engine.ResultCode, 0) << what;
    EXPECT_TRUE(engine.IsConnected()) << what;
    engine.ExtendedRequestName.Assign("1.3.6.1.4.1.4203.1.11.3");  // who am I
    EXPECT_EQ(engine.PerformAction(kLdapExtended), 0) << what << " " << test_util::Str(engine.lastErrorText);
    EXPECT_NE(test_util::Str(engine.ResponseValue).find("alice"), std::string::npos)
        << what << " " << test_util::Str(engine.ResponseValue);
    engine.PerformAction(kLdapUnbind);
  }
  provider.Krb5ConfigPath.Clear();
}

// Kerberos binds that the server refuses with 49, at the first leg or
// after a leg in progress (GSSAPI), as a server whose keytab does not
// match answers: the result reaches ResultCode and the one Result event,
// the bind ends there with no layer and no further leg.
TEST(LdapSasl, KerberosBindsRefusedByTheServer) {
  krb5_peers::KdcPeer kdc;
  std::string why;
  if (!kdc.Start(krb5_peers::KdcPeer::kMit, "LDAP.TEST", &why)) GTEST_SKIP() << "MIT KDC: " << why;
  if (!kdc.AddPrincipal("alice", "kpw") || !kdc.AddService("ldap/127.0.0.1", kdc.Path("ldap.keytab"))) {
    GTEST_SKIP() << "kadmin.local could not make the principals";
  }
  KerberosTokenProvider& provider = ProcessKerberosTokenProvider();
  RegisterSecurityTokenProvider(&provider);
  provider.Krb5ConfigPath.Assign(kdc.Krb5Conf().c_str());
  const struct {
    const char* what;
    int mechanism;
    int legs;  // answered with 14 before the refusal
    const char* log;
  } kCases[] = {
      {"GSS-SPNEGO, first leg", 3, 0, "refuse 49\n"},
      {"GSSAPI, first leg", 6, 0, "refuse 49\n"},
      {"GSSAPI, second leg", 6, 1, "refuse continue\nbind 2 GSSAPI name= credentials=-1\nrefuse 49\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    SaslPeer peer;
    ASSERT_EQ(peer.Start(PeerCommand({"refuse", std::to_string(c.legs)})), "");
    LdapClientEngine engine;
    Events events;
    PrepareKerberosBind(engine, events, peer.port(), c.mechanism);
    EXPECT_EQ(engine.PerformAction(kLdapBind), 0) << test_util::Str(engine.lastErrorText);
    EXPECT_EQ(engine.ResultCode, 49);
    EXPECT_EQ(test_util::Str(engine.ResultDescription), "[invalid credentials]");
    EXPECT_EQ(events.results, std::vector<std::string>{std::to_string(c.legs + 1) + " 49"});
    EXPECT_EQ(engine.SecurityLayer, 0);
    engine.PerformAction(kLdapUnbind);
    const std::string log = peer.Log();
    const std::string first = std::string("bind 1 ") + (c.mechanism == 3 ? "GSS-SPNEGO" : "GSSAPI") + " name= ";
    EXPECT_EQ(log.find(first), log.find("\n") + 1) << log;
    EXPECT_NE(log.find(c.log), std::string::npos) << log;
    EXPECT_EQ(log.find("\nbind " + std::to_string(c.legs + 2)), std::string::npos) << log;
  }
  provider.Krb5ConfigPath.Clear();
}

// A search answered without end by entries under another message id: they
// are dropped and no progress of the search, which ends at its Timeout
// (2 s) with 301 "Timeout.". Entries of its own are: four of them 0.6 s
// apart keep a search with Timeout 1 going to its result.
TEST(LdapSasl, SearchWaitsCountOnlyTheirOwnResponses) {
  const struct {
    const char* mode;
    int timeoutMillis;
    int code;
    std::vector<std::string> results;  // SearchResult DNs
    int minMillis, maxMillis;
  } kCases[] = {
      {"stray", 2000, 301, {}, 1900, 3000},
      {"slow", 1000, 0, {"cn=own0", "cn=own1", "cn=own2", "cn=own3"}, 2300, 4000},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.mode);
    SaslPeer peer;
    const std::string why = peer.Start(PeerCommand({c.mode}));
    if (!why.empty()) GTEST_SKIP() << why;
    struct Entries : Events {
      int FireSearchResult(int, const char* dn) override {
        dns.push_back(dn);
        return 0;
      }
      std::vector<std::string> dns;
    } events;
    LdapClientEngine engine;
    engine.SetEventInterface(&events);
    Connect(engine, peer.port());
    engine.TimeoutInMilliseconds = true;
    engine.SetTimeout(c.timeoutMillis, false);
    engine.DN.Assign("cn=reader");
    engine.Password.Assign("pw");
    ASSERT_EQ(engine.PerformAction(kLdapBind), 0) << test_util::Str(engine.lastErrorText);
    engine.DN.Assign("dc=example,dc=com");
    engine.SearchFilter.Assign("(objectClass=*)");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(engine.PerformAction(kLdapSearch), c.code) << test_util::Str(engine.lastErrorText);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (c.code != 0) {
      EXPECT_EQ(test_util::Str(engine.lastErrorText), "Timeout.");
    }
    EXPECT_EQ(events.dns, c.results);
    EXPECT_GE(took, c.minMillis);
    EXPECT_LT(took, c.maxMillis);
    engine.PerformAction(0);
  }
}

// The receive side of the security layer: frames (4-byte length, Wrap
// token of either kind) cut at every byte come out whole and in order; a
// frame of length 0, above the bound or with the top bit set, and a token
// that does not open, fail and leave nothing held; a frame announced at
// the bound holds only the bytes that came.
TEST(LdapSasl, SecurityLayerFramesAcrossReadsAndTheirBounds) {
  const std::string key(32, '\x5a');
  KerberosClient engineSide, server;
  for (KerberosClient* c : {&engineSide, &server}) {
    c->CurrentEncryptionType = 18;
    c->ApRepSubkey.Assign(key.data(), static_cast<int>(key.size()));
  }
  server.IsInitiator = 0;
  auto frame = [&server](const std::string& message, bool seal) {
    ByteString token;
    EXPECT_EQ(seal ? server.Wrap(message.data(), static_cast<int>(message.size()), token)
                   : server.WrapIntegrity(message.data(), static_cast<int>(message.size()), token),
              0);
    const uint32_t n = static_cast<uint32_t>(token.Length());
    return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                       static_cast<char>(n)} +
           test_util::Str(token);
  };
  const std::string first = frame("first", true);
  std::string wire = first;
  wire += frame("second", false);
  wire += frame(std::string(3000, 'x'), true);
  ByteString pending, plain;
  for (char byte : wire) ASSERT_EQ(UnwrapSaslFrames(engineSide, pending, &byte, 1, plain), 0);
  EXPECT_EQ(test_util::Str(plain), "firstsecond" + std::string(3000, 'x'));
  EXPECT_TRUE(pending.IsEmpty());

  std::string tampered = frame("third", true);
  tampered[30] = static_cast<char>(tampered[30] ^ 1);
  const struct {
    const char* name;
    std::string bytes;
  } refused[] = {
      {"length 0", std::string("\0\0\0\0", 4)},
      {"above the bound", std::string("\x00\x10\x00\x01", 4) + std::string(64, 'a')},
      {"top bit", std::string("\x80\0\0\x10", 4) + std::string(16, 'a')},
      {"tampered", tampered},
      {"replayed", first},
  };
  for (const auto& c : refused) {
    pending.Clear();
    plain.Clear();
    EXPECT_NE(UnwrapSaslFrames(engineSide, pending, c.bytes.data(), static_cast<int>(c.bytes.size()), plain), 0)
        << c.name;
    EXPECT_TRUE(pending.IsEmpty()) << c.name;
    EXPECT_TRUE(plain.IsEmpty()) << c.name;
  }
  pending.Clear();
  const std::string atBound = std::string("\x00\x10\x00\x00", 4) + std::string(100, 'a');
  EXPECT_EQ(UnwrapSaslFrames(engineSide, pending, atBound.data(), static_cast<int>(atBound.size()), plain), 0);
  EXPECT_EQ(pending.Length(), 104);
}

// Run-loop use: the socket is handed to the host to watch, each wait step
// gives the host its slice (a -1 written back interrupts the wait), and
// the host stops watching when the link closes. Connection events come
// from the connection levels.
TEST(LdapSasl, HostHooksAndConnectionEvents) {
  for (bool interrupt : {false, true}) {
    SaslPeer peer;
    const std::string why = peer.Start(PeerCommand({"digest", "digest", "dpw"}));
    if (!why.empty()) GTEST_SKIP() << why;
    LdapClientEngine engine;
    Events events;
    events.interruptWaits = interrupt;
    engine.SetEventInterface(&events);
    Connect(engine, peer.port());
    engine.SetProcessIdleEvents(true);
    engine.SetAuthMechanism(1);
    engine.DN.Assign("digest");
    engine.Password.Assign("dpw");
    const int rc = engine.PerformAction(kLdapBind);
    if (interrupt) {
      EXPECT_EQ(rc, 301);
      EXPECT_EQ(test_util::Str(engine.lastErrorText), "Interrupted.");
      EXPECT_EQ(events.waits, 1);
    } else {
      EXPECT_EQ(rc, 0) << test_util::Str(engine.lastErrorText);
      EXPECT_GT(events.waits, 0);
    }
    ASSERT_FALSE(events.watched.empty());
    EXPECT_TRUE(events.watched[0]);
    engine.PerformAction(0);
    ASSERT_FALSE(events.unwatched.empty());
    EXPECT_TRUE(events.unwatched.back());
    ASSERT_FALSE(events.connection.empty());
    EXPECT_EQ(events.connection.back(), "Disconnected 0");
    bool connected = false;
    for (const auto& line : events.connection) connected |= line == "Connected 0";
    EXPECT_TRUE(connected);
  }
  // Without an interface the hooks do nothing and return 0.
  LdapClientEngine engine;
  int64_t millis = 5;
  void* handle = nullptr;
  EXPECT_EQ(engine.HostWait(millis), 0);
  EXPECT_EQ(millis, 5);
  EXPECT_EQ(engine.HostWatchSocket(3, 1, handle), 0);
  EXPECT_EQ(handle, nullptr);
  int request = 1, count = 0;
  EXPECT_EQ(engine.FirePlatformRequest(request, count, nullptr, nullptr), 0);
  Events events;
  engine.SetEventInterface(&events);
  EXPECT_EQ(engine.FirePlatformRequest(request, count, nullptr, nullptr), 0);
  EXPECT_EQ(request, 7);
}

}  // namespace
}  // namespace velquor
