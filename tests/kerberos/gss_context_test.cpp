// GSS-API contexts with MIT (python3-gssapi) and tickets from MIT's KDC.
// The acceptor: the initial token accepted with the service keytab, the
// AP-REP accepted by MIT, a client preferring another type than the
// service's keys, then MIC and Wrap tokens both ways for each AES type,
// with their sequence numbers; the clock-skew
// check (the initiator under faketime), replays, a keytab of another
// service and a missing keytab. The initiator: the client's token accepted
// by MIT, MIT's AP-REP read, and the tokens both ways. MIT's gss-client
// (krb5-gss-samples) against the acceptor over its sample protocol.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "kdc_peer.h"
#include "kerberos/kerberos_client.h"
#include "test_util.h"

namespace velquor {
namespace {

using krb5_peers::FromHex;
using krb5_peers::Hex;
using krb5_peers::KdcPeer;
using test_util::Str;

constexpr char kRealm[] = "GSS.TEST";

const char* MitName(int etype) {
  switch (etype) {
    case 17: return "aes128-cts-hmac-sha1-96";
    case 18: return "aes256-cts-hmac-sha1-96";
    case 19: return "aes128-cts-hmac-sha256-128";
    default: return "aes256-cts-hmac-sha384-192";
  }
}

// The GSS-API peer program, talked to line by line through two pipes.
class GssPeer {
 public:
  ~GssPeer() { Stop(); }

  bool Start(const std::string& environment, const std::string& service, const std::string& option = "") {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return false;
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      const std::string command = environment + " exec /usr/bin/python3 " + VELQUOR_GSS_PEER + " " + service +
                                  " " + option + " 2>/dev/null";
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = fdopen(in[1], "w");
    from_ = fdopen(out[0], "r");
    return to_ != nullptr && from_ != nullptr;
  }

  // One line from the program ("" when it has gone away).
  std::string Read() {
    std::string line;
    int c;
    while (from_ != nullptr && (c = fgetc(from_)) != EOF && c != '\n') line += static_cast<char>(c);
    return line;
  }

  std::string Ask(const std::string& command) {
    if (to_ == nullptr) return "";
    fputs((command + "\n").c_str(), to_);
    fflush(to_);
    return Read();
  }

  void Stop() {
    if (to_ != nullptr) fclose(to_);
    if (from_ != nullptr) fclose(from_);
    to_ = from_ = nullptr;
    peer_test::EndChild(pid_);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};

std::string HexOr(const std::string& bytes) { return bytes.empty() ? "-" : Hex(bytes.data(), static_cast<int>(bytes.size())); }
std::string HexOf(const ByteString& b) { return HexOr(Str(b)); }

// One realm for the program: per AES type a service with keys of that type
// only and a client configuration that permits only that type, plus a
// service for the negotiation case.
class Realm {
 public:
  static Realm& Shared() {
    static Realm realm;
    return realm;
  }
  bool ok() const { return why.empty(); }

  std::string why;
  KdcPeer kdc;

  // The environment of a client allowed the MIT enctype names given, with
  // a cache of alice's tickets of its own. "" when kinit fails.
  std::string Client(const std::string& name, const std::string& enctypes) {
    const auto found = clients_.find(name);
    if (found != clients_.end()) return found->second;
    std::ifstream in(kdc.Krb5Conf());
    std::stringstream text;
    text << in.rdbuf();
    std::string conf = text.str();
    const size_t at = conf.find(" permitted_enctypes");
    conf.replace(at, conf.find('\n', at) - at, " permitted_enctypes = " + enctypes);
    const std::string path = kdc.Path(name + ".conf");
    std::ofstream(path) << conf;
    const std::string cache = kdc.Path(name + ".cache");
    const std::string env = "KRB5_CONFIG=" + path + " KRB5CCNAME=FILE:" + cache;
    const std::string input = testing_oracle::WriteTemp("alice-secret\n");
    bool ok = false;
    krb5_peers::Run(env + " kinit alice@" + std::string(kRealm) + " < " + input + " > /dev/null 2>&1", &ok);
    std::remove(input.c_str());
    return clients_[name] = ok ? env : "";
  }

 private:
  Realm() {
    if (!kdc.Start(KdcPeer::kMit, kRealm, &why)) return;
    if (!krb5_peers::Exists("/usr/bin/python3") ||
        krb5_peers::Run("/usr/bin/python3 -c 'import gssapi' 2>&1 && echo yes").find("yes") == std::string::npos) {
      why = "python3-gssapi is not installed";
      return;
    }
    bool ok = kdc.AddPrincipal("alice", "alice-secret");
    for (int etype : {17, 18, 19, 20}) ok = ok && AddService("host/e" + std::to_string(etype), MitName(etype));
    ok = ok && AddService("host/nego", MitName(17)) && AddService("host/localhost", MitName(18));
    if (!ok) why = "the principals could not be made";
  }

  // A service with keys of one type, written to its own keytab.
  bool AddService(const std::string& name, const std::string& enctype) {
    bool ok = false;
    const std::string keys = " -e " + enctype + ":normal ";
    krb5_peers::Run(kdc.Env() + " kadmin.local -r " + kRealm + " -q " +
                        krb5_peers::ShellQuote("addprinc -randkey" + keys + name) + " > /dev/null 2>&1 && " +
                        kdc.Env() + " kadmin.local -r " + kRealm + " -q " +
                        krb5_peers::ShellQuote("ktadd -k " + Keytab(name) + keys + name) + " > /dev/null 2>&1",
                    &ok);
    return ok;
  }

 public:
  std::string Keytab(const std::string& service) const {
    std::string file = service;
    for (char& c : file) c = c == '/' ? '_' : c;
    return kdc.Path(file + ".keytab");
  }

 private:
  std::map<std::string, std::string> clients_;
};

class GssContext : public ::testing::Test {
 protected:
  void SetUp() override {
    realm_ = &Realm::Shared();
    if (!realm_->ok()) GTEST_SKIP() << realm_->why;
    ASSERT_EQ(1, acceptor_.Reset());
  }

  // Starts the initiator for the service with the client environment and
  // accepts its token; the AP-REP bytes (empty without mutual authentication).
  ::testing::AssertionResult Establish(const std::string& service, const std::string& env, std::string* apRep,
                                       const std::string& option = "") {
    if (env.empty()) return ::testing::AssertionFailure() << "kinit failed";
    if (acceptor_.SetKeytabFile(realm_->Keytab(service).c_str()) != 0) return ::testing::AssertionFailure() << "keytab";
    if (!initiator_.Start(env, service + "@" + kRealm, option)) return ::testing::AssertionFailure() << "no initiator";
    token_ = FromHex(initiator_.Read());
    if (token_.empty()) return ::testing::AssertionFailure() << "the initiator made no token";
    ByteString out;
    const int rc = acceptor_.AcceptSecurityContext(token_.data(), static_cast<int>(token_.size()), 1, out);
    if (rc != 0) return ::testing::AssertionFailure() << "accept: " << rc << " " << acceptor_.lastErrorText.CStr();
    *apRep = Str(out);
    return ::testing::AssertionSuccess();
  }

  // Two MIC and two Wrap tokens each way, the empty message included.
  void ExchangeTokens(int etype) {
    for (const std::string& message : {std::string("hello from the initiator"), std::string(), std::string(200, 'x')}) {
      SCOPED_TRACE(message.size());
      // MIT's tokens, read by the acceptor.
      const std::string mic = FromHex(initiator_.Ask("mic " + HexOr(message)));
      const std::string wrap = FromHex(initiator_.Ask("wrap " + HexOr(message)));
      ASSERT_GE(mic.size(), 16u);
      EXPECT_EQ(static_cast<uint8_t>(mic[2]), 0x04) << "AcceptorSubkey, sent by the initiator";
      EXPECT_EQ(acceptor_.VerifyMic(mic.data(), static_cast<int>(mic.size()), message.data(),
                                    static_cast<int>(message.size())),
                0)
          << acceptor_.lastErrorText.CStr();
      ByteString plain;
      EXPECT_EQ(acceptor_.Unwrap(wrap.data(), static_cast<int>(wrap.size()), plain), 0) << acceptor_.lastErrorText.CStr();
      EXPECT_EQ(Str(plain), message);
      // A MIT token again is a replay.
      EXPECT_EQ(acceptor_.Unwrap(wrap.data(), static_cast<int>(wrap.size()), plain), 953);

      // The acceptor's tokens, one-shot and streaming, read by MIT.
      ByteString ours, streamed;
      ASSERT_EQ(acceptor_.GetMic(message.data(), static_cast<int>(message.size()), ours), 0);
      EXPECT_EQ(initiator_.Ask("verify " + HexOr(message) + " " + HexOf(ours)), "ok");
      ours.Clear();
      ASSERT_EQ(acceptor_.Wrap(message.data(), static_cast<int>(message.size()), ours), 0);
      EXPECT_EQ(initiator_.Ask("unwrap " + HexOf(ours)), HexOr(message));
      ASSERT_EQ(acceptor_.WrapBlock(message.data(), static_cast<int>(message.size()) / 2, false, streamed), 0);
      ASSERT_EQ(acceptor_.WrapBlock(message.data() + message.size() / 2,
                                    static_cast<int>(message.size() - message.size() / 2), true, streamed),
                0);
      EXPECT_EQ(initiator_.Ask("unwrap " + HexOf(streamed)), HexOr(message));
      EXPECT_EQ(acceptor_.CurrentEncryptionType, etype);
    }
  }

  Realm* realm_ = nullptr;
  KerberosClient acceptor_;
  GssPeer initiator_;
  std::string token_;
};

TEST_F(GssContext, MitInitiatorsOfEachAesTypeExchangeTokensWithTheAcceptor) {
  for (int etype : {17, 18, 19, 20}) {
    SCOPED_TRACE(etype);
    const std::string service = "host/e" + std::to_string(etype);
    std::string apRep;
    ASSERT_TRUE(Establish(service, realm_->Client("only" + std::to_string(etype), MitName(etype)), &apRep));
    EXPECT_EQ(acceptor_.IsInitiator, 0);
    EXPECT_EQ(acceptor_.ApRepSubkeyType, etype);
    ASSERT_EQ(initiator_.Ask("step " + HexOr(apRep)), "-");
    ExchangeTokens(etype);
    initiator_.Stop();
  }
}

TEST_F(GssContext, TheClientsPreferredTypeServesTheContext) {
  // The service has aes128 keys only; the client prefers aes256 (through
  // the KDC's choice of session key or AD-ETYPE-NEGOTIATION).
  std::string apRep;
  ASSERT_TRUE(Establish("host/nego", realm_->Client("nego", std::string(MitName(18)) + " " + MitName(17)), &apRep));
  EXPECT_EQ(acceptor_.ApRepSubkeyType, 18);
  EXPECT_EQ(acceptor_.ApRepSubkey.Length(), 32);
  ASSERT_EQ(initiator_.Ask("step " + HexOr(apRep)), "-");
  ExchangeTokens(18);
}

TEST_F(GssContext, WithoutMutualAuthenticationThereIsNoReplyAndTheInitiatorsSubkeyServes) {
  std::string apRep;
  ASSERT_TRUE(Establish("host/e17", realm_->Client("only17", MitName(17)), &apRep, "no-mutual"));
  EXPECT_TRUE(apRep.empty());
  EXPECT_TRUE(acceptor_.ApRepSubkey.IsEmpty());
  const std::string wrap = FromHex(initiator_.Ask("wrap " + HexOr("no subkey")));
  ASSERT_GE(wrap.size(), 16u);
  EXPECT_EQ(static_cast<uint8_t>(wrap[2]), 0x02);
  ByteString plain, ours;
  EXPECT_EQ(acceptor_.Unwrap(wrap.data(), static_cast<int>(wrap.size()), plain), 0) << acceptor_.lastErrorText.CStr();
  EXPECT_EQ(Str(plain), "no subkey");
  ASSERT_EQ(acceptor_.GetMic("back", 4, ours), 0);
  EXPECT_EQ(initiator_.Ask("verify " + HexOr("back") + " " + HexOf(ours)), "ok");
}

TEST_F(GssContext, RefusesReplaysOtherServicesKeysAndAMissingKeytab) {
  std::string apRep;
  ASSERT_TRUE(Establish("host/e17", realm_->Client("only17", MitName(17)), &apRep));
  ByteString out;
  // The same token again.
  EXPECT_EQ(acceptor_.AcceptSecurityContext(token_.data(), static_cast<int>(token_.size()), 1, out), 202);
  EXPECT_STREQ(acceptor_.lastErrorText.CStr(), "The authenticator was already used (replay)");
  // Another service's keytab of the same type holds no key of this ticket's service.
  KerberosClient other;
  ASSERT_EQ(1, other.Reset());
  ASSERT_EQ(other.SetKeytabFile(realm_->Keytab("host/nego").c_str()), 0);
  EXPECT_EQ(other.AcceptSecurityContext(token_.data(), static_cast<int>(token_.size()), 1, out), 202);
  EXPECT_STREQ(other.lastErrorText.CStr(), "Invalid keytab file");
  ASSERT_EQ(other.SetKeytabFile(""), 0);
  EXPECT_EQ(other.AcceptSecurityContext(token_.data(), static_cast<int>(token_.size()), 1, out), 202);
  EXPECT_STREQ(other.lastErrorText.CStr(), "No keytab file is set: the acceptor needs the service's keys");
  // A changed byte of the authenticator fails its decryption.
  std::string bad = token_;
  bad[bad.size() - 5] ^= 1;
  EXPECT_EQ(acceptor_.AcceptSecurityContext(bad.data(), static_cast<int>(bad.size()), 1, out), 953);
}

TEST_F(GssContext, AnInitiatorTenMinutesAheadIsRefusedUnlessTheClockIsNotChecked) {
  if (!krb5_peers::Exists(krb5_peers::kFaketimeLibrary)) GTEST_SKIP() << "faketime is not installed";
  const std::string env = realm_->Client("only18", MitName(18));
  ASSERT_FALSE(env.empty());
  // The service ticket comes first, at the right time; then the initiator runs ahead.
  bool ok = false;
  krb5_peers::Run(env + " kvno host/e18@" + std::string(kRealm) + " > /dev/null 2>&1", &ok);
  ASSERT_TRUE(ok);
  std::string apRep;
  const std::string ahead = env + " LD_PRELOAD=" + krb5_peers::kFaketimeLibrary + " FAKETIME=+10m";
  const ::testing::AssertionResult result = Establish("host/e18", ahead, &apRep);
  ASSERT_FALSE(result);
  EXPECT_STREQ(acceptor_.lastErrorText.CStr(),
               "Client time and Server time differs by more than the allowable clock skew");
  acceptor_.CheckClockSkew = 0;
  ByteString out;
  EXPECT_EQ(acceptor_.AcceptSecurityContext(token_.data(), static_cast<int>(token_.size()), 1, out), 0)
      << acceptor_.lastErrorText.CStr();
  EXPECT_FALSE(out.IsEmpty());
}

// Reads exactly n bytes; false when the peer went away.
bool ReadExactly(int fd, void* data, size_t n) {
  char* p = static_cast<char*>(data);
  while (n > 0) {
    const ssize_t got = read(fd, p, n);
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

// One token of MIT's sample programs: a flags byte, a 4-byte length, the bytes.
bool ReadSampleToken(int fd, int* flags, std::string* token) {
  unsigned char head[5];
  if (!ReadExactly(fd, head, 5)) return false;
  *flags = head[0];
  const uint32_t n = (uint32_t{head[1]} << 24) | (uint32_t{head[2]} << 16) | (uint32_t{head[3]} << 8) | head[4];
  if (n > 1 << 20) return false;
  token->assign(n, '\0');
  return n == 0 || ReadExactly(fd, token->data(), n);
}

bool WriteSampleToken(int fd, int flags, const std::string& token) {
  std::string out(5, '\0');
  out[0] = static_cast<char>(flags);
  for (int i = 0; i < 4; ++i) out[1 + i] = static_cast<char>(token.size() >> (24 - 8 * i));
  out += token;
  return write(fd, out.data(), out.size()) == static_cast<ssize_t>(out.size());
}

TEST_F(GssContext, MitsSampleClientGetsItsMessageSignedBack) {
  if (!krb5_peers::Exists("/usr/bin/gss-client")) GTEST_SKIP() << "krb5-gss-samples is not installed";
  const std::string env = realm_->Client("only18", MitName(18));
  ASSERT_FALSE(env.empty());
  ASSERT_EQ(0, acceptor_.SetKeytabFile(realm_->Keytab("host/localhost").c_str()));
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
  ASSERT_EQ(0, listen(listener, 1));
  ASSERT_EQ(0, getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length));
  const int port = ntohs(address.sin_port);
  std::string output;
  // The client runs at most 20 s; every return of this test waits for it.
  struct Joined {
    ~Joined() { if (thread.joinable()) thread.join(); }
    std::thread thread;
  } client;
  client.thread = std::thread([&] {
    output = krb5_peers::Run(env + " timeout 20 gss-client -port " + std::to_string(port) +
                             " 127.0.0.1 host@localhost 'a message for the acceptor' 2>&1");
  });
  pollfd ready{listener, POLLIN, 0};
  const int connection = poll(&ready, 1, 20000) == 1 ? accept(listener, nullptr, nullptr) : -1;
  close(listener);
  ASSERT_GE(connection, 0) << "gss-client did not connect";
  timeval wait{20, 0};
  setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  int flags = 0;
  std::string token, plain;
  // The version-2 greeting, the initial token, then the sealed message.
  while (ReadSampleToken(connection, &flags, &token) && (flags & 0x02) == 0) {
  }
  ByteString reply, message, mic;
  ASSERT_EQ(acceptor_.AcceptSecurityContext(token.data(), static_cast<int>(token.size()), 1, reply), 0)
      << acceptor_.lastErrorText.CStr();
  ASSERT_TRUE(WriteSampleToken(connection, 0x02, Str(reply)));
  ASSERT_TRUE(ReadSampleToken(connection, &flags, &token));
  EXPECT_EQ(flags & 0x64, 0x64) << "data, wrapped and encrypted";
  ASSERT_EQ(acceptor_.Unwrap(token.data(), static_cast<int>(token.size()), message), 0)
      << acceptor_.lastErrorText.CStr();
  EXPECT_EQ(Str(message), "a message for the acceptor");
  ASSERT_EQ(acceptor_.GetMic(message.Data(), message.Length(), mic), 0);
  ASSERT_TRUE(WriteSampleToken(connection, 0x08, Str(mic)));
  ReadSampleToken(connection, &flags, &token);  // the closing no-op
  close(connection);
  client.thread.join();
  EXPECT_NE(output.find("Signature verified"), std::string::npos) << output;
}

TEST_F(GssContext, TheClientAsInitiatorReadsMitsApRepAndExchangesTokens) {
  for (int etype : {17, 18, 19, 20}) {
    SCOPED_TRACE(etype);
    const std::string service = "host/e" + std::to_string(etype);
    KerberosClient client;
    ASSERT_EQ(1, client.Reset());
    ASSERT_EQ(0, client.SetRemoteHost("127.0.0.1"));
    ASSERT_EQ(0, client.SetRemotePort(realm_->kdc.port()));
    client.SetUser((std::string("alice@") + kRealm).c_str());
    client.SetPassword("alice-secret");
    client.SetSpn(service.c_str());
    const char* result = nullptr;
    ASSERT_EQ(0, client.Configure(("EncryptionTypes=" + std::string(MitName(etype))).c_str(), result));
    ASSERT_EQ(0, client.Authenticate()) << client.lastErrorText.CStr();
    GssPeer mit;
    ASSERT_TRUE(mit.Start(realm_->kdc.Env() + " KRB5_KTNAME=" + realm_->Keytab(service) + " KRB5RCACHETYPE=none",
                          "accept"));
    const std::string apRep = FromHex(mit.Ask("step " + HexOf(client.GssToken)));
    ASSERT_FALSE(apRep.empty());
    ASSERT_EQ(client.ReadApRep(apRep.data(), static_cast<int>(apRep.size())), 0) << client.lastErrorText.CStr();
    EXPECT_EQ(client.CurrentEncryptionType, etype);
    EXPECT_FALSE(client.ApRepSubkey.IsEmpty());
    for (int round = 0; round < 2; ++round) {
      const std::string message = "round " + std::to_string(round);
      ByteString mic, wrap, plain;
      ASSERT_EQ(client.GetMic(message.data(), static_cast<int>(message.size()), mic), 0);
      ASSERT_EQ(client.Wrap(message.data(), static_cast<int>(message.size()), wrap), 0);
      EXPECT_EQ(mit.Ask("verify " + HexOr(message) + " " + HexOf(mic)), "ok");
      EXPECT_EQ(mit.Ask("unwrap " + HexOf(wrap)), HexOr(message));
      const std::string theirs = FromHex(mit.Ask("wrap " + HexOr(message)));
      const std::string theirMic = FromHex(mit.Ask("mic " + HexOr(message)));
      EXPECT_EQ(client.Unwrap(theirs.data(), static_cast<int>(theirs.size()), plain), 0) << client.lastErrorText.CStr();
      EXPECT_EQ(Str(plain), message);
      EXPECT_EQ(client.VerifyMic(theirMic.data(), static_cast<int>(theirMic.size()), message.data(),
                                 static_cast<int>(message.size())),
                0)
          << client.lastErrorText.CStr();
    }
  }
}

}  // namespace
}  // namespace velquor
