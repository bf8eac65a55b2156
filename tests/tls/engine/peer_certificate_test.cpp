// Certificate messages both ways and the peer check, over a local
// three-level CA: the own chain sent without its root, the received list
// loaded and judged; expiry (a leaf signed under faketime), an untrusted
// root, a host mismatch, the security flags, a pinned certificate, the host
// overturning the engine, and the TLS 1.2 signature-algorithm test. The
// engine's verdicts are compared with `openssl verify -verify_hostname` and
// NSS vfychain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pki/local_ca.h"
#include "pki/store/certificate_handle.h"
#include "pki/x509/certificate.h"
#include "tls/messages/handshake_messages.h"
#include "tls/engine/handshake_steps.h"
#include "tls/engine/memory_owner.h"

namespace velquor {
namespace {

using test_ca::LocalCa;
using tls_test::MemoryOwner;

// The CA is built on the first call and shared by the tests of the process. SetUp of the fixture
// calls this and skips the test when the CA could not be made.
const LocalCa& Ca() {
  static LocalCa ca;
  return ca;
}

// An owner that answers the certificate event with a verdict of its own.
class JudgingOwner : public MemoryOwner {
 public:
  int overrule = -1;  // -1 keeps the engine's preset
  int events = 0;
  int status = -1;
  int VerifyPeerCertificate(const char* encoded, int length, CertificateHandle* certificate, int code,
                            const char* text, int& accept) override {
    ++events;
    status = code;
    // accept arrives holding the engine's verdict. The base class handles the event first, so its
    // verifyText is filled whichever way overrule then turns the answer.
    MemoryOwner::VerifyPeerCertificate(encoded, length, certificate, code, text, accept);
    if (overrule >= 0) accept = overrule;
    return 0;
  }
};

// An engine set up to judge one peer list without a handshake. The engine keeps a pointer to
// owner, so owner is declared first and destroyed last. client is the engine's own role: 1 judges
// a server's certificate, 0 a client's.
struct Check {
  JudgingOwner owner;
  TlsEngine engine;
  explicit Check(int client = 1) {
    engine.Init(&owner, client);
    engine.state = TlsEngineState::Handshaking;
    // 0x0304 is TLS 1.3. Tests of the TLS 1.2 signature-algorithm rule set 0x0303 before Run.
    engine.Pending().version = 0x0304;
    engine.SetRemoteHostName("localhost");
    engine.SetCACertFilePaths(Ca().File("root.pem").c_str());
  }
  // 1 accepted, 0 refused, for the named certificates received in order.
  int Run(const std::vector<std::string>& names) {
    PackedStringList received;
    for (const std::string& name : names) {
      const std::string der = Ca().Der(name);
      received.AppendBytes(der.data(), static_cast<int>(der.size()));
    }
    CertificateHandle peer;
    // The first name is the leaf and also stays in the received list, as in a real Certificate
    // message. -1 marks a leaf that cannot be loaded, so a broken fixture matches neither verdict.
    if (peer.SetEncoded(received.GetItem(0), received.GetItemLength(0)) != 0) return -1;
    return engine.CheckPeerCertificate(peer, received) == 0 ? 1 : 0;
  }
};

class PeerCertificate : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Ca().Ok()) GTEST_SKIP() << "openssl could not make the test CA";
  }
};

// openssl verify -verify_hostname and NSS vfychain: 1 when the chain (and
// for openssl the host) is accepted.
int OpensslVerdict(const std::vector<std::string>& names, const std::string& host) {
  tls_test::TempDir scratch;
  std::string untrusted;
  // names[0] is the certificate to verify, so it is left out here; the others are offered as
  // untrusted chain material.
  for (size_t i = 1; i < names.size(); ++i) untrusted += Ca().Read(names[i] + ".pem");
  std::string command = "openssl verify -CAfile " + Ca().File("root.pem");
  if (!untrusted.empty()) command += " -untrusted " + scratch.Write("u.pem", untrusted);
  const bool address = host.find_first_not_of("0123456789.") == std::string::npos;
  if (!host.empty()) command += (address ? " -verify_ip " : " -verify_hostname ") + host;
  int status = 0;
  tls_test::Shell(command + " " + Ca().File(names[0] + ".pem") + " >/dev/null 2>&1", &status);
  return status == 0 ? 1 : 0;
}

// Builds a fresh NSS database, adds root.pem to it as a trust anchor, then has vfychain check the
// names leaf first. -1 means the database could not be made, for instance without certutil, and
// tells the caller to leave the comparison out.
int VfychainVerdict(const std::vector<std::string>& names) {
  tls_test::TempDir db;
  int status = 0;
  tls_test::Shell("certutil -N -d sql:" + db.Path() + " --empty-password >/dev/null 2>&1 && certutil -A -d sql:" +
                      db.Path() + " -n root -t C,, -i " + Ca().File("root.pem") + " >/dev/null 2>&1",
                  &status);
  if (status != 0) return -1;
  std::string command = "vfychain -d sql:" + db.Path() + " -u 1";
  for (const std::string& name : names) command += " -a " + Ca().File(name + ".pem");
  tls_test::Shell(command + " >/dev/null 2>&1", &status);
  return status == 0 ? 1 : 0;
}

TEST_F(PeerCertificate, VerdictsAndTexts) {
  // received lists the leaf first. status is the code the owner must see, and text is null where
  // the wording is not checked. Codes such as 0x800B0109 exceed a signed int, so they are cast and
  // compare as negative values.
  struct Case {
    const char* name;
    std::vector<std::string> received;
    const char* host;
    int flags;
    int accepted;
    int status;
    const char* text;
  } cases[] = {
      {"trusted chain", {"leaf", "inter"}, "localhost", 0, 1, 0, "OK"},
      {"by IP address", {"leaf", "inter"}, "127.0.0.1", 0, 1, 0, "OK"},
      {"expired leaf", {"expired", "inter"}, "localhost", 0, 0, static_cast<int>(0x800B0101),
       "[0x800b0101] A required certificate is not within its validity period."},
      {"expired leaf, dates ignored", {"expired", "inter"}, "localhost", 0x01, 1, 0, "OK"},
      {"expired intermediate", {"oldleaf", "oldinter"}, "localhost", 0, 0, static_cast<int>(0x800B0109), nullptr},
      {"untrusted root", {"otherleaf"}, "localhost", 0, 0, static_cast<int>(0x800B0109),
       "[0x800b0109] A certification chain processed correctly but terminated in a root certificate not trusted by "
       "the trust provider."},
      {"intermediate missing", {"leaf"}, "localhost", 0, 0, static_cast<int>(0x800B0109), nullptr},
      {"host mismatch", {"leaf", "inter"}, "example.com", 0, 0, 275,
       "[0x113] Server name does not match server certificate"},
      {"host not tested", {"leaf", "inter"}, "example.com", static_cast<int>(0x80000000), 1, 0, "OK"},
      {"lookalike root", {"fakeleaf", "lookalike"}, "localhost", 0, 0, static_cast<int>(0x800B0109), nullptr},
      {"leaf as CA", {"victim", "leaf", "inter"}, "victim.example", 0, 0, static_cast<int>(0x800B0109), nullptr},
  };
  for (const Case& c : cases) {
    // These leaves depend on certificates with passed dates, which the CA may not have been able
    // to make; the remaining cases still run.
    if (!Ca().HasExpired() && (c.received[0] == "expired" || c.received[0] == "oldleaf")) continue;
    SCOPED_TRACE(c.name);
    Check check;
    check.engine.SetRemoteHostName(c.host);
    check.engine.securityFlags = c.flags;
    EXPECT_EQ(check.Run(c.received), c.accepted);
    EXPECT_EQ(check.owner.events, 1);
    EXPECT_EQ(check.owner.status, c.status);
    if (c.text != nullptr) {
      EXPECT_EQ(check.owner.verifyText, c.text);
    }
    if (c.accepted == 0) {
      EXPECT_EQ(check.owner.errors.front().first, 280);
      EXPECT_EQ(check.owner.lastErrorText, "Server certificate verification failed. Connection aborted.");
      // An alert ends in its description byte, after the level, so the last byte written tells
      // which alert went out: 46 is certificate_unknown.
      EXPECT_EQ(static_cast<uint8_t>(check.owner.written.back()), 46);
    }
    // The flags relax the engine's rules and are not passed on to the command-line tools, so
    // verdicts are compared for the cases without flags.
    if (c.flags == 0) {
      EXPECT_EQ(c.accepted, OpensslVerdict(c.received, c.host));
      const int nss = VfychainVerdict(c.received);
      // vfychain judges the chain alone.
      if (nss >= 0 && c.status != 275) {
        EXPECT_EQ(nss, c.accepted);
      }
    }
  }
  // The status in the event text: 275 printed as "%4x".
  Check mismatch;
  mismatch.engine.SetRemoteHostName("example.com");
  mismatch.Run({"leaf", "inter"});
  // 275 is 0x113, three digits, and %4x pads it to four places; hence the two spaces before 113.
  EXPECT_EQ(mismatch.owner.errors.front().second,
            "Error verifying Server certificate:  113 Server name does not match server certificate");
}

TEST_F(PeerCertificate, PinningTheHostAndTheServerRole) {
  // A pinned certificate (PEM text) is accepted at once, even untrusted.
  Check pinned;
  const std::string pinnedPem = Ca().Read("otherleaf.pem");
  pinned.engine.SetAcceptedServerCertificate(pinnedPem.data(), static_cast<int>(pinnedPem.size()));
  EXPECT_EQ(pinned.Run({"otherleaf"}), 1);
  // VerdictsAndTexts refuses this same leaf with 0x800B0109, so the pin alone lets it through. No
  // event shows that the owner is not consulted either.
  EXPECT_EQ(pinned.owner.events, 0);
  // The host accepts what the engine refused, and refuses what it passed:
  // certificate_unknown goes out, except from a TLS 1.3 server.
  Check overruled;
  overruled.owner.overrule = 1;
  EXPECT_EQ(overruled.Run({"otherleaf"}), 1);
  Check refused;
  refused.owner.overrule = 0;
  EXPECT_EQ(refused.Run({"leaf", "inter"}), 0);
  EXPECT_EQ(static_cast<uint8_t>(refused.owner.written.back()), 46);
  Check server(0);
  server.engine.isTls13 = 1;
  server.owner.overrule = 0;
  EXPECT_EQ(server.Run({"clientleaf", "inter"}), 0);
  // Unlike the client's refusal above, nothing goes out on the wire: the owner gets the error text
  // and suppressAlerts ends up at 1.
  EXPECT_TRUE(server.owner.written.empty());
  EXPECT_EQ(server.engine.suppressAlerts, 1);
  EXPECT_EQ(server.owner.lastErrorText, "Client certificate verification failed. Connection aborted.");
  // A server tests no host name.
  Check serverName(0);
  // Against a server's leaf this name gives 275; in the server role the same setting has no effect
  // on the verdict.
  serverName.engine.SetRemoteHostName("example.com");
  EXPECT_EQ(serverName.Run({"clientleaf", "inter"}), 1);
}

// The leaf's extendedKeyUsage must allow the role the peer plays: a server
// certificate id-kp-serverAuth, a client certificate id-kp-clientAuth, or
// anyExtendedKeyUsage for either; openssl verify -purpose agrees, except
// that it does not take anyExtendedKeyUsage for a TLS purpose.
TEST_F(PeerCertificate, ExtendedKeyUsageOfTheRole) {
  constexpr int kWrongUsage = static_cast<int>(0x800B0110);
  struct Case {
    int client;  // the engine's role: 1 judges a server's certificate
    const char* leaf;
    int status;
    bool opensslAgrees = true;
  } cases[] = {
      {1, "leaf", 0},        {1, "clientleaf", kWrongUsage}, {1, "mailleaf", kWrongUsage},
      {1, "anyleaf", 0, false}, {0, "clientleaf", 0},      {0, "leaf", kWrongUsage},
      {0, "mailleaf", kWrongUsage}, {0, "anyleaf", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.leaf) + (c.client != 0 ? " from a server" : " from a client"));
    Check check(c.client);
    const int accepted = c.status == 0 ? 1 : 0;
    EXPECT_EQ(check.Run({c.leaf, "inter"}), accepted);
    EXPECT_EQ(check.owner.status, c.status);
    if (c.status != 0) {
      EXPECT_EQ(check.owner.verifyText, "[0x800b0110] The certificate is not valid for the requested usage.");
    }
    tls_test::TempDir scratch;
    int exit = 0;
    tls_test::Shell(std::string("openssl verify -purpose ") + (c.client != 0 ? "sslserver" : "sslclient") +
                        " -CAfile " + Ca().File("root.pem") + " -untrusted " + Ca().File("inter.pem") + " " +
                        Ca().File(std::string(c.leaf) + ".pem") + " >/dev/null 2>&1",
                    &exit);
    // For anyleaf accepted is 1 and the expected openssl verdict 1 - 1 = 0, so the known
    // disagreement is pinned down as well.
    EXPECT_EQ(exit == 0 ? 1 : 0, c.opensslAgrees ? accepted : 1 - accepted);
  }
}

TEST_F(PeerCertificate, Tls12SignatureAlgorithms) {
  // A null list leaves the engine's default in force, while "" sets an empty one, under which even
  // the RSA_MD5 leaf passes the algorithm test. A null refusal means the leaf must get past that
  // test, whatever the chain check then says.
  struct Case {
    const char* leaf;
    const char* list;  // null: the default
    const char* refusal;
  } cases[] = {
      {"md5leaf", nullptr, "Unsupported certificate signature algorithm (RSA_MD5). Supported signature algorithms: "},
      {"md5leaf", "", nullptr},
      {"pssleaf", nullptr, nullptr},
      {"edleaf", nullptr, nullptr},
      {"leaf", "sha256-rsa", "Unsupported certificate signature algorithm (ECDSA_SHA256)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.leaf) + " " + (c.list != nullptr ? c.list : "(default)"));
    Check check;
    check.engine.Pending().version = 0x0303;
    check.engine.SetCACertFilePaths(Ca().File("rsaroot.pem").c_str());
    if (c.list != nullptr) check.engine.SetTls12SignatureAlgorithms(c.list);
    const int accepted = check.Run({c.leaf});
    if (c.refusal != nullptr) {
      EXPECT_EQ(accepted, 0);
      // The algorithm test comes before the owner's event, so a refusal here cannot be overturned
      // through VerifyPeerCertificate.
      EXPECT_EQ(check.owner.events, 0);
      EXPECT_EQ(check.owner.lastErrorText.rfind(c.refusal, 0), 0u) << check.owner.lastErrorText;
    } else {
      EXPECT_EQ(check.owner.events, 1);  // not refused by the algorithm test
    }
  }
  // The PSS and Ed25519 leaves are accepted outright when their chain is:
  // the decoder keeps the PSS parameters, so the signature verifies.
  CertificateHandle pssLeaf;
  const std::string pssPem = Ca().Read("pssleaf.pem");
  ASSERT_EQ(pssLeaf.SetEncoded(pssPem.data(), static_cast<int>(pssPem.size())), 0);
  ASSERT_NE(pssLeaf.store.X509()->signatureAlgorithm.pssParameters, nullptr);
  Check pss;
  pss.engine.Pending().version = 0x0303;
  pss.engine.SetCACertFilePaths(Ca().File("rsaroot.pem").c_str());
  EXPECT_EQ(pss.Run({"pssleaf"}), 1);
  Check ed;
  ed.engine.Pending().version = 0x0303;
  // edleaf is self-signed, so it serves as its own trusted root.
  ed.engine.SetCACertFilePaths(Ca().File("edleaf.pem").c_str());
  EXPECT_EQ(ed.Run({"edleaf"}), 1);
}

// ---- Certificate messages ---------------------------------------------------

std::vector<std::string> Tls12Entries(const std::string& message) {
  std::vector<std::string> out;
  auto u24 = [&](size_t at) {
    return (static_cast<size_t>(static_cast<uint8_t>(message[at])) << 16) |
           (static_cast<size_t>(static_cast<uint8_t>(message[at + 1])) << 8) | static_cast<uint8_t>(message[at + 2]);
  };
  // The entries start at 7: one byte of message type, three of message length, three of list
  // length. A 500-byte certificate at 7 puts the next entry at 7 + 3 + 500 = 510. An entry that
  // claims more than is left comes out short, as substr clamps, and fails the comparison.
  for (size_t at = 7; at + 3 <= message.size();) {
    const size_t n = u24(at);
    out.push_back(message.substr(at + 3, n));
    at += 3 + n;
  }
  return out;
}

// A server engine with a certificate but no private key, which sending a Certificate message does
// not need. caCerts is PEM text and caFiles a path, two places the engine can take issuers from.
struct Sender {
  MemoryOwner owner;
  TlsEngine engine;
  Sender(const std::string& own, const std::string& caCerts, const std::string& caFiles) {
    engine.Init(&owner, 0);
    engine.state = TlsEngineState::Handshaking;
    const std::string der = Ca().Der(own);
    engine.localCertificate.SetCertificate(der.data(), static_cast<int>(der.size()));
    engine.SetCACerts(caCerts.c_str());
    engine.SetCACertFilePaths(caFiles.c_str());
  }
  // Drops the five-byte record header, leaving the handshake message with its type and length.
  // That holds for one unprotected record, as no keys are set here.
  std::string Message() const { return owner.written.substr(5); }
};

TEST_F(PeerCertificate, OwnChainIsSentWithoutItsRoot) {
  struct Case {
    const char* name;
    const char* own;
    std::string caCerts;
    std::string caFiles;
    std::vector<std::string> sent;
    bool chainError;
  } cases[] = {
      {"own, intermediate and root", "leaf", Ca().Read("inter.pem"), Ca().File("root.pem"), {"leaf", "inter"}, false},
      {"own and root", "inter", "", Ca().File("root.pem"), {"inter"}, false},
      {"self-signed", "edleaf", "", "", {"edleaf"}, false},
      {"issuer not found", "leaf", "", Ca().File("other.pem"), {"leaf"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sender sender(c.own, c.caCerts, c.caFiles);
    // A missing issuer does not fail the send: the leaf goes out by itself, and error 279 reports
    // the incomplete chain.
    ASSERT_EQ(sender.engine.SendCertificate(), 0);
    std::vector<std::string> expected;
    for (const std::string& name : c.sent) expected.push_back(Ca().Der(name));
    EXPECT_EQ(Tls12Entries(sender.Message()), expected);
    EXPECT_EQ(!sender.owner.errors.empty() && sender.owner.errors[0].first == 279, c.chainError);
    EXPECT_EQ(sender.owner.logs.back(), "Certificate sent to peer");
  }
  // TLS 1.3: the same entries with empty extension blocks, the context first.
  Sender thirteen("leaf", Ca().Read("inter.pem"), Ca().File("root.pem"));
  // A context is set so that its place at the front of the body can be checked; without one the
  // field would be a single zero length byte.
  thirteen.engine.Pending().Traffic().certificateRequestContext.Assign("ctx");
  ASSERT_EQ(thirteen.engine.SendTls13Certificate(), 0);
  TlsCertificateMessage parsed;
  parsed.IsTls13 = 1;
  const std::string message = thirteen.Message();
  int offset = 0;
  ASSERT_EQ(parsed.Parse(message.data() + 4, offset, static_cast<int>(message.size()) - 4), 0);
  EXPECT_STREQ(parsed.RequestContext.CStr(), "ctx");
  ASSERT_EQ(parsed.Certificates.Count(), 2);
  EXPECT_EQ(std::string(parsed.Certificates.GetItem(1), parsed.Certificates.GetItemLength(1)), Ca().Der("inter"));
  // A client asked for a certificate it does not have sends an empty list.
  MemoryOwner owner;
  TlsEngine client;
  client.Init(&owner, 1);
  client.state = TlsEngineState::Handshaking;
  client.Pending().certificateRequested = 1;
  ASSERT_EQ(client.SendCertificate(), 0);
  // Type 11, body length 3, list length 0: seven bytes. The explicit count is needed because the
  // literal contains zero bytes, at which a plain string construction would stop.
  EXPECT_EQ(owner.written.substr(5), std::string("\x0b\0\0\x03\0\0\0", 7));
  EXPECT_EQ(owner.logs.back(), "Client certificate is not specified.");
}

TEST_F(PeerCertificate, ReceivedLists) {
  // What one engine sends, another takes: the check runs on the whole list.
  Sender sender("leaf", Ca().Read("inter.pem"), Ca().File("root.pem"));
  ASSERT_EQ(sender.engine.SendCertificate(), 0);
  const std::string message = sender.Message();
  Check client;
  client.engine.handshakeStep = TlsHandshakeStep::AwaitServerHelloDone;
  WireBuffer in;
  in.AttachBytes(message.data(), 4, static_cast<int>(message.size()) - 4);
  EXPECT_EQ(client.engine.ProcessCertificate(in, 0), 0);
  EXPECT_EQ(client.owner.status, 0);
  EXPECT_EQ(std::string(client.engine.Pending().peerCertificate.Encoded().Data(),
                        client.engine.Pending().peerCertificate.Encoded().Length()),
            Ca().Der("leaf"));
  EXPECT_STREQ(client.engine.remoteSignatureScheme.CStr(), "ECDSA_SHA256");
  EXPECT_EQ(client.engine.handshakeStep, TlsHandshakeStep::AwaitServerHelloDone);

  // Builds a TLS 1.2 Certificate body with three-byte lengths for the list and its entries. One
  // 500-byte certificate makes a 503-byte list, so the body opens with 00 01 F7.
  auto body = [](const std::vector<std::string>& entries) {
    std::string list;
    for (const std::string& e : entries) {
      list += std::string{static_cast<char>(e.size() >> 16), static_cast<char>(e.size() >> 8),
                          static_cast<char>(e.size())} + e;
    }
    return std::string{static_cast<char>(list.size() >> 16), static_cast<char>(list.size() >> 8),
                       static_cast<char>(list.size())} + list;
  };
  // alert -1 means nothing was sent. A zero-length entry is passed over and the rest of the chain
  // still counts. Cutting the body to 100 bytes leaves the length fields claiming more than is
  // there, which ends in 276 with alert 50, decode_error. An empty list gives 275 to a client but
  // 276, without alert, to a server that requires a certificate.
  struct Case {
    const char* name;
    int client;
    std::string body;
    int rc;
    int alert;
  } cases[] = {
      {"zero-length entry between two", 1, body({Ca().Der("leaf"), "", Ca().Der("inter")}), 0, -1},
      {"empty list from a server", 1, body({}), 275, 50},
      {"entry past the list", 1, body({Ca().Der("leaf")}).substr(0, 100), 276, 50},
      {"empty list, client certificate required", 0, body({}), 276, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Check check(c.client);
    check.engine.requestClientCertificate = 1;
    check.engine.handshakeStep =
        c.client != 0 ? TlsHandshakeStep::AwaitServerHelloDone : TlsHandshakeStep::AwaitCertificate;
    WireBuffer received;
    received.AttachBytes(c.body.data(), 0, static_cast<int>(c.body.size()));
    EXPECT_EQ(check.engine.ProcessCertificate(received, 0), c.rc);
    // An alert record is five header bytes plus level and description, so fewer than seven bytes
    // written means no alert.
    const int alert = check.owner.written.size() >= 7 ? static_cast<uint8_t>(check.owner.written.back()) : -1;
    EXPECT_EQ(alert, c.alert);
  }
  // With revocation logging on, only what was done is logged.
  Check logging;
  logging.engine.checkOcsp = 1;
  logging.engine.handshakeStep = TlsHandshakeStep::AwaitServerHelloDone;
  const std::string list = body({Ca().Der("leaf"), Ca().Der("inter")});
  WireBuffer received;
  received.AttachBytes(list.data(), 0, static_cast<int>(list.size()));
  // Revocation is not checked, yet the certificate is still accepted; the log lines below must say
  // so and not claim a passed check.
  EXPECT_EQ(logging.engine.ProcessCertificate(received, 0), 0);
  for (const std::string& line : logging.owner.logs) EXPECT_EQ(line.find("OCSP/CRL check OK"), std::string::npos);
  EXPECT_EQ(logging.owner.logs.back(), "OCSP/CRL check not performed by the TLS engine.");
}

}  // namespace
}  // namespace velquor
