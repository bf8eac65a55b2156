// CertificateRequest and CertificateVerify in memory, both ways: a client
// engine reading the server's request (TLS 1.3: the scheme of its own
// signature; TLS 1.2: the pair it signs with) and each side checking the
// other's signature over the transcript, for RSA, ECDSA and Ed25519 keys;
// the refusals (a scheme not offered or not of the key, PKCS#1 in TLS 1.3, a
// TLS 1.2 pair the request did not name, a bad signature); the scheme
// lists of a key; the scheme texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tls/engine/server_test_support.h"
#include "tls/suites/list_settings.h"

namespace velquor {
namespace {

using namespace tls_test;

class CertificateVerify : public ::testing::Test {
 protected:
  // A skip in SetUp also keeps the test body from running, so the fixture's tests do not run into
  // missing key files. The SignatureSchemes tests have no fixture and repeat the check.
  void SetUp() override {
    if (!Keys().Ok()) GTEST_SKIP() << "openssl could not make the test certificates";
  }
};

// Compares whole lines, so a changed word or full stop in a log text fails the tests that look for
// it.
bool Logged(const Side& side, const std::string& line) {
  for (const std::string& l : side.owner.logs) {
    if (l == line) return true;
  }
  return false;
}

// A pair whose server has certificate serverKey and, with clientKey, asks
// for the client's. Both run mask.
struct Handshake : Pair {
  // clientKey has three states: null means the server does not ask, an empty string means it asks
  // and the client has nothing to send, and a name loads that certificate into the client. EXPECT
  // is used because ASSERT returns from its function, which a constructor does not allow.
  Handshake(int mask, const char* serverKey, const char* clientKey) {
    client.engine.enabledProtocols = mask;
    server.engine.enabledProtocols = mask;
    EXPECT_EQ(LoadCertificate(server.engine, serverKey), 0);
    if (clientKey != nullptr) {
      server.engine.requestClientCertificate = 1;
      if (*clientKey != 0) { EXPECT_EQ(LoadCertificate(client.engine, clientKey), 0); }
    }
  }
};

TEST_F(CertificateVerify, Tls13ServerSignaturesTheClientChecks) {
  struct Case {
    const char* key;
    int scheme;
    // The text does not show the padding: 0x0804 is a PSS scheme and still reads "RSA_SHA256".
    // EdDSA has no separate hash, so its text ends at the underscore.
    const char* text;  // the client's remoteSignatureScheme
  } cases[] = {{"rsa", 0x0804, "RSA_SHA256"},
               {"ec", 0x0403, "IdEcPublicKey_SHA256"},
               {"ec384", 0x0503, "IdEcPublicKey_SHA384"},
               {"ed25519", 0x0807, "EdDSA_"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Handshake h(0x3000, c.key, nullptr);
    ASSERT_EQ(h.Start(), 0);
    ASSERT_EQ(h.client.rc, 0) << h.client.owner.lastErrorText;
    // This is the step after CertificateVerify, so the client has accepted the signature and the
    // handshake goes no further here.
    EXPECT_EQ(h.client.engine.handshakeStep, TlsHandshakeStep::AwaitFinished);
    EXPECT_EQ(h.client.engine.Pending().remoteSignatureSchemeCode, c.scheme);
    EXPECT_EQ(Str(h.client.engine.remoteSignatureScheme), c.text);
  }
}

// The client's TLS 1.3 Certificate and CertificateVerify, which the
// handshake sends after the server's Finished, sent here directly.
int SendClientProof(Handshake& h) {
  // CertificateVerify is sent after a successful Certificate, because the server needs the key
  // from it. Pump runs even after a failure and delivers what was written. The result is the
  // client's alone; the server's verdict is in h.server.rc.
  int rc = h.client.engine.SendTls13Certificate();
  if (rc == 0) rc = h.client.engine.SendTls13CertificateVerify();
  h.Pump();
  return rc;
}

TEST_F(CertificateVerify, Tls13ClientSignaturesTheServerChecks) {
  struct Case {
    const char* key;
    int scheme;
    const char* text;
  } cases[] = {{"crsa", 0x0804, "RSA_SHA256"}, {"cec", 0x0403, "IdEcPublicKey_SHA256"}, {"ced25519", 0x0807, "EdDSA_"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Handshake h(0x3000, "ec", c.key);
    ASSERT_EQ(h.Start(), 0);
    EXPECT_EQ(h.client.engine.Pending().certificateRequested, 1);
    // The scheme is already chosen when the request has been read, before the client sends its own
    // Certificate.
    EXPECT_EQ(h.client.engine.Pending().localSignatureSchemeCode, c.scheme);
    ASSERT_EQ(SendClientProof(h), 0);
    ASSERT_EQ(h.server.rc, 0) << h.server.owner.lastErrorText;
    EXPECT_EQ(h.server.engine.handshakeStep, TlsHandshakeStep::AwaitFinished);
    EXPECT_EQ(h.server.engine.Pending().remoteSignatureSchemeCode, c.scheme);
    EXPECT_EQ(Str(h.server.engine.remoteSignatureScheme), c.text);
  }
  // A client without a certificate sends an empty Certificate and no
  // CertificateVerify; the server that asked refuses.
  Handshake none(0x3000, "ec", "");
  ASSERT_EQ(none.Start(), 0);
  // Having nothing to sign with is no error on the client's side: both send calls return 0, and
  // the refusal comes from the server as 276.
  ASSERT_EQ(SendClientProof(none), 0);
  EXPECT_EQ(FindMessage(none.client.Messages(), 15), "");
  EXPECT_EQ(none.server.rc, 276);
  EXPECT_EQ(none.server.owner.lastErrorText,
            "Client did not send any certificates and SSLAuthenticateClients is true");
}

TEST_F(CertificateVerify, Tls13RefusedClientSignatures) {
  struct Case {
    const char* name;
    const char* key;
    const char* serverSchemes;  // null: the default
    int scheme;
    // False sends a made-up signature through Receive, true lets the client engine sign.
    bool realSignature;
    // 47 (illegal_parameter) when the scheme itself is refused, 51 (decrypt_error) when the scheme
    // is fine but the signature is wrong, -1 for no alert.
    int alert;
  } cases[] = {
      {"PKCS#1 v1.5 in TLS 1.3", "crsa", nullptr, 0x0401, false, 47},
      {"an ECDSA scheme for an RSA key", "crsa", nullptr, 0x0403, false, 47},
      {"the P-384 scheme for a P-256 key", "cec", nullptr, 0x0503, false, 47},
      {"EdDSA for an EC key", "cec", nullptr, 0x0807, false, 47},
      {"a scheme the server's setting leaves out", "ced25519", "rsa_pss_sha256,ecdsa_secp256r1_sha256", 0x0807, false, 47},
      {"a signature that does not verify", "cec", nullptr, 0x0403, false, 51},
      {"the right signature", "cec", nullptr, 0x0403, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Handshake h(0x3000, "ec", c.key);
    ASSERT_EQ(h.Start(), 0);
    // Set after Start, when the request has already gone out with the default list. The refusal
    // therefore comes from the server's check of the incoming scheme.
    if (c.serverSchemes != nullptr) h.server.engine.SetTls13SignatureAlgorithms(c.serverSchemes);
    // The Certificate is real in each case, so the server holds the client's key and judges the
    // scheme against it.
    ASSERT_EQ(h.client.engine.SendTls13Certificate(), 0);
    h.Pump();
    ASSERT_EQ(h.server.engine.handshakeStep, TlsHandshakeStep::AwaitCertificateVerify);
    std::string body;
    if (c.realSignature) {
      h.client.engine.Pending().localSignatureSchemeCode = c.scheme;
      ASSERT_EQ(h.client.engine.SendTls13CertificateVerify(), 0);
      h.Pump();
    } else {
      // Filler of a plausible size: 64 bytes as for Ed25519, otherwise 72, the most a DER
      // signature on P-256 takes. The body is the scheme, a two-byte length and the signature, for
      // 0x0403 the bytes 04 03 00 48 and then 72 times 0x30.
      const std::string signature(c.scheme == 0x0807 ? 64 : 72, '\x30');
      EXPECT_NE(h.server.Receive(15, U16(c.scheme) + U16(static_cast<int>(signature.size())) + signature), 0);
    }
    EXPECT_EQ(LastAlert(h.server.owner.written), c.alert);
    if (c.alert > 0) {
      EXPECT_EQ(h.server.owner.lastErrorText, "Could not verify certificate verify signature");
      EXPECT_TRUE(Logged(h.server, "Could not validate client certificate verify message"));
      // A refused message must not advance the step, or the client would pass for authenticated.
      EXPECT_EQ(h.server.engine.handshakeStep, TlsHandshakeStep::AwaitCertificateVerify);
    } else {
      EXPECT_EQ(h.server.engine.handshakeStep, TlsHandshakeStep::AwaitFinished);
    }
  }
}

// A TLS 1.3 client at the step where the server's CertificateRequest may
// come.
struct Tls13Client : Side {
  // Puts the engine straight into the middle of a handshake, so Receive can hand it a
  // CertificateRequest without hellos or keys. The state, the version and the step have to agree,
  // since a message is refused at the wrong step.
  explicit Tls13Client(const char* key) : Side(1) {
    if (key != nullptr) { EXPECT_EQ(LoadCertificate(engine, key), 0); }
    engine.state = TlsEngineState::Handshaking;
    engine.isTls13 = 1;
    engine.Pending().version = 0x0304;
    engine.handshakeStep = TlsHandshakeStep::AwaitCertificateOrRequest;
  }
};

TEST_F(CertificateVerify, Tls13RequestsTheClientReads) {
  // Offers ECDSA P-256 first and RSA-PSS second, while the signature_algorithms_cert list below
  // has PSS alone. An EC key thus fits the first list and not the second, which shows which one
  // the client obeys.
  const std::string sigalgs = Extension(13, U16List({0x0403, 0x0804}, 2));
  const std::string sigalgsCert = Extension(50, U16List({0x0804}, 2));
  struct Case {
    const char* name;
    const char* key;
    std::string extensions;
    const char* ownSchemes;  // null: the default
    // -109 is missing_extension and -40 handshake_failure. 0 means that the request was accepted
    // but no scheme was chosen.
    int scheme;              // the chosen scheme, or the negated alert
  } cases[] = {
      {"signature_algorithms_cert wins, RSA key", "crsa", sigalgs + sigalgsCert, nullptr, 0x0804},
      {"... in either order", "crsa", sigalgsCert + sigalgs, nullptr, 0x0804},
      {"P-256 key: signature_algorithms_cert has no scheme for it", "cec", sigalgs + sigalgsCert, nullptr, -109},
      {"only ECDSA offered to an RSA key", "crsa", Extension(13, U16List({0x0403, 0x0503}, 2)), nullptr, -109},
      {"only ECDSA offered to a client without a certificate", nullptr, Extension(13, U16List({0x0403}, 2)), nullptr,
       -109},
      {"the server's order decides", "crsa", Extension(13, U16List({0x0806, 0x0804}, 2)), nullptr, 0x0806},
      {"an Ed25519 key", "ced25519", Extension(13, U16List({0x0804, 0x0807}, 2)), nullptr, 0x0807},
      {"no own scheme in the setting", "crsa", sigalgs, "ecdsa_secp256r1_sha256", -40},
      {"an unknown extension is passed over", "crsa", Extension(0x1234, "x") + sigalgs, nullptr, 0x0804},
      {"no extensions", "crsa", "", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tls13Client client(c.key);
    if (c.ownSchemes != nullptr) client.engine.SetTls13SignatureAlgorithms(c.ownSchemes);
    // The body is a context of two bytes, "ab", then the length of the extensions and the
    // extensions. The literal is split because "\x02ab" would be read as one long hex escape.
    const int rc = client.Receive(13, "\x02" "ab" + U16(static_cast<int>(c.extensions.size())) + c.extensions);
    if (c.scheme < 0) {
      EXPECT_EQ(rc, -1);
      EXPECT_EQ(LastAlert(client.owner.written), -c.scheme);
      continue;
    }
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(client.engine.Pending().localSignatureSchemeCode, c.scheme);
    EXPECT_EQ(client.engine.Pending().certificateRequested, 1);
    // The context must be kept, since TLS 1.3 has the client repeat it in its Certificate.
    EXPECT_EQ(Str(client.engine.Pending().Traffic().certificateRequestContext), "ab");
    EXPECT_EQ(client.engine.handshakeStep, TlsHandshakeStep::AwaitCertificate);
  }
  Tls13Client logging("crsa");
  // An empty context is one zero byte, built with a count because the literal "\0" would convert
  // to an empty string. The extension takes 2 bytes of type, 2 of length and 1 of data, hence the
  // 5.
  ASSERT_EQ(logging.Receive(13, std::string(1, '\0') + U16(5) + Extension(0x1234, "x")), 0);
  // The log gives the type in decimal: 0x1234 is 4660.
  EXPECT_TRUE(Logged(logging, "Unknown extention \"4660\" in the CertificateRequest, ignore it."));
  // Bytes after the extensions, and a request at another step.
  Tls13Client trailing("crsa");
  // The extensions are declared empty and one byte follows, which is a decode_error, 50.
  EXPECT_EQ(trailing.Receive(13, std::string(1, '\0') + U16(0) + "x"), -1);
  EXPECT_EQ(LastAlert(trailing.owner.written), 50);
  Tls13Client early("crsa");
  // Moves the step back from where the constructor put it, so the same well-formed request comes
  // too early and gets unexpected_message, 10.
  early.engine.handshakeStep = TlsHandshakeStep::AwaitEncryptedExtensions;
  EXPECT_EQ(early.Receive(13, std::string(1, '\0') + U16(0)), 276);
  EXPECT_EQ(LastAlert(early.owner.written), 10);
}

TEST_F(CertificateVerify, Tls12ClientAuthenticationWithTheServer) {
  struct Case {
    const char* name;
    int mask, suite;
    const char* clientKey;
    int pair;  // the CertificateVerify's pair, 0 for none
    const char* text;  // the server's remoteSignatureScheme
  } cases[] = {
      {"TLS 1.2, RSA key", 0x0C00, 0xC02F, "crsa", 0x0401, "RSA_SHA256"},
      {"TLS 1.2 SHA-384 suite: the pair the server named", 0x0C00, 0xC030, "crsa", 0x0401, "RSA_SHA256"},
      {"TLS 1.0, RSA key", 0x00C0, 0x002F, "crsa", 0, "RSA_MD5SHA1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Handshake h(c.mask, "rsa", c.clientKey);
    // The descriptor is built to turn the code into the name that the setting takes. With a single
    // suite enabled on the client, the handshake has to use it.
    CipherSuite suite(static_cast<uint32_t>(c.suite));
    h.client.engine.SetEnabledCipherSuites(suite.Name.CStr());
    ASSERT_EQ(h.Start(), 0);
    ASSERT_EQ(h.server.rc, 0) << h.server.owner.lastErrorText;
    EXPECT_EQ(h.server.engine.handshakeStep, TlsHandshakeStep::AwaitFinished);
    EXPECT_EQ(Str(h.server.engine.remoteSignatureScheme), c.text);
    const std::string verify = FindMessage(h.client.Messages(), 15);
    ASSERT_GE(verify.size(), 6u);
    if (c.pair != 0) {
      // The message starts with a four-byte header of type and length, so the pair is at offset 4.
      EXPECT_EQ(Hex(Bs(verify.substr(4, 2))), Hex(Bs(U16(c.pair))));
      // The hash is lower-case in the client's own text and upper-case in the server's text for
      // the same signature.
      EXPECT_EQ(Str(h.client.engine.localSignatureScheme), "RSA_sha256");
    } else {
      // Before TLS 1.2 no pair is sent: 4 bytes of header, 2 of length and the 256 of a 2048-bit
      // RSA signature make 262.
      EXPECT_EQ(verify.size(), 4u + 2 + 256);
    }
  }
  // The server names RSA and DSA pairs only: an EC client certificate is
  // not sent, and the server that asked for one refuses.
  Handshake ec(0x0C00, "rsa", "cec");
  ASSERT_EQ(ec.Start(), 0);
  EXPECT_TRUE(Logged(ec.client, "No signature algorithm of the CertificateRequest fits the client certificate; none is sent."));
  EXPECT_EQ(FindMessage(ec.client.Messages(), 15), "");
  EXPECT_EQ(ec.server.rc, 276);
}

TEST_F(CertificateVerify, Tls12RefusedClientSignatures) {
  struct Case {
    const char* name;
    int pair;
    bool damage;
    // A refused pair gives 47 before the signature matters; a permitted pair with a wrong
    // signature gives 51.
    int alert;
  } cases[] = {{"MD5 and RSA", 0x0101, false, 47},
               {"a pair the request did not name", 0x0601, false, 47},
               {"a damaged signature", 0x0401, true, 51}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Handshake h(0x0C00, "rsa", "crsa");
    // With false the flights are not exchanged by Start, so the test can move them one by one and
    // change the client's second flight before the server sees it.
    ASSERT_EQ(h.Start(false), 0);
    Pair::Move(h.client, h.server);  // ClientHello
    Pair::Move(h.server, h.client);  // the server's flight
    // The client's flight with its CertificateVerify changed.
    std::string flight = h.client.owner.written.substr(h.client.delivered);
    // The search works on the plain bytes of the flight, because CertificateVerify goes out before
    // the client switches to encryption.
    const std::string verify = FindMessage(HandshakeMessages(flight), 15);
    ASSERT_FALSE(verify.empty());
    std::string changed = verify;
    // The pair is overwritten in place, 0x0601 as the bytes 06 and 01. The size stays the same, so
    // the lengths in the message and record headers remain right.
    changed[4] = static_cast<char>(c.pair >> 8);
    changed[5] = static_cast<char>(c.pair);
    // Flips the lowest bit of the signature's last byte. The pair written above is the one the
    // client sent, so the signature is the one thing wrong.
    if (c.damage) changed[changed.size() - 1] ^= 1;
    flight.replace(flight.find(verify), verify.size(), changed);
    EXPECT_NE(h.server.engine.ProcessReceivedBytes(flight.data(), static_cast<int>(flight.size())), 0);
    EXPECT_EQ(LastAlert(h.server.owner.written), c.alert);
    EXPECT_EQ(h.server.owner.lastErrorText, "Could not verify certificate verify signature");
  }
}

// A TLS 1.2 client whose server is scripted: ServerHello, the test server
// certificate, a CertificateRequest with the given pairs and ServerHelloDone.
struct Scripted12 : Side {
  explicit Scripted12(const char* key) : Side(1) {
    engine.enabledProtocols = 0x0C00;
    // The host name and the root file are what the client needs to accept the scripted server
    // certificate; without them it could stop before the request.
    engine.SetRemoteHostName("localhost");
    engine.SetCACertFilePaths(Keys().File("root.pem").c_str());
    EXPECT_EQ(LoadCertificate(engine, key), 0);
    // Start comes last, because the settings above must be in place when the ClientHello is made.
    EXPECT_EQ(engine.Start(), 0);
  }
  int Run(const std::vector<int>& pairs) {
    // Version, 32 random bytes, an empty session id, the suite and no compression, without
    // extensions.
    const std::string hello = U16(0x0303) + std::string(32, 's') + std::string(1, '\0') + U16(0xC02F) +
                              std::string(1, '\0');
    const std::string der = Keys().Der("rsa");
    const auto u24 = [](size_t n) {
      // Three bytes, high byte first, the length format of a certificate list: 1000 becomes 00 03
      // E8.
      return std::string{static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
    };
    // The outer length covers the inner one, hence the 3 added: a certificate of 1000 bytes gives
    // 1003 and then 1000.
    const std::string certificate = u24(der.size() + 3) + u24(der.size()) + der;
    // One certificate type, 0x40, then the pairs and an empty list of authorities. The type is the
    // same for the RSA row below, which still expects a signature, so the choice rests on the
    // pairs.
    const std::string request = "\x01\x40" + U16List(pairs, 2) + U16(0);
    for (const auto& [type, body] : {std::pair{2, hello}, std::pair{11, certificate}, std::pair{13, request},
                                     std::pair{14, std::string()}}) {
      const int result = Receive(type, body);
      // Stops at the first message the client refuses, so the caller gets that result and not a
      // later one.
      if (result != 0) return result;
    }
    return 0;
  }
  // The CertificateVerify sent, and what it signed: the transcript before it.
  std::string Verify(std::string& signedData) const {
    const std::string verify = FindMessage(Messages(), 15);
    const std::string all(reinterpret_cast<const char*>(engine.transcript.Bytes()),
                          static_cast<size_t>(engine.transcript.Length()));
    // TLS 1.2 signs the handshake messages up to, but not including, CertificateVerify. If none
    // was sent, find returns 0 for the empty string and signedData is empty; the caller's size
    // check then reports it.
    signedData = all.substr(0, all.find(verify));
    return verify;
  }
};

TEST_F(CertificateVerify, Tls12ClientPicksFromTheRequest) {
  struct Case {
    const char* name;
    const char* key;
    std::vector<int> pairs;
    const char* setting;  // TLS12SignatureAlgorithms, null: the default
    int pair;
    const char* digest;
  } cases[] = {
      {"EC key, the server's first pair", "cec", {0x0503, 0x0403, 0x0401}, nullptr, 0x0503, "sha384"},
      {"EC key, sha384 not in the setting", "cec", {0x0503, 0x0403}, "sha256-ecdsa,sha256-rsa", 0x0403, "sha256"},
      {"RSA key passes over ECDSA and MD5", "crsa", {0x0503, 0x0101, 0x0601, 0x0401}, nullptr, 0x0601, "sha512"},
      {"Ed25519 key", "ced25519", {0x0403, 0x0807}, nullptr, 0x0807, "ed25519"},
  };
  // The first pair in the server's order that fits both key and setting wins. For the RSA key
  // 0x0503 is ECDSA and 0x0101 is passed over, so 0x0601 is taken ahead of 0x0401.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scripted12 client(c.key);
    if (c.setting != nullptr) client.engine.SetTls12SignatureAlgorithms(c.setting);
    ASSERT_EQ(client.Run(c.pairs), 0) << client.owner.lastErrorText;
    std::string signedData;
    const std::string verify = client.Verify(signedData);
    // Four bytes of header, two of pair and two of signature length come before the signature at
    // offset 8.
    ASSERT_GE(verify.size(), 8u);
    EXPECT_EQ(Hex(Bs(verify.substr(4, 2))), Hex(Bs(U16(c.pair))));
    // The digest passed to openssl comes from the case table, so a client that named one hash and
    // signed with another would fail here.
    EXPECT_TRUE(OpensslVerifies(c.key, c.digest, signedData, verify.substr(8)));
  }
  // No pair fits the key: an empty Certificate and no CertificateVerify.
  Scripted12 none("cec");
  ASSERT_EQ(none.Run({0x0401, 0x0201}), 0);
  // Type 0x0b, a length of 3, and a certificate list whose own three-byte length is 0.
  EXPECT_EQ(Hex(Bs(FindMessage(none.Messages(), 11))), "0b000003000000");
  EXPECT_EQ(FindMessage(none.Messages(), 15), "");
}

TEST(SignatureSchemes, OfAKey) {
  if (!Keys().Ok()) GTEST_SKIP() << "openssl could not make the test certificates";
  const char* all = tls_list_defaults::kTls13SignatureAlgorithms;
  struct Case {
    const char* key;  // null: no certificate
    const char* text;
    // The schemes of the setting that the key can use, in the setting's order. With no certificate
    // or a DSA key the PSS schemes are kept. A name that is known but does not fit is dropped, and
    // the result may be empty with 0; an unknown name gives -1 and nothing, even after one that
    // fits.
    std::vector<int64_t> schemes;
    int rc;
  } cases[] = {
      {"rsa", all, {0x0804, 0x0805, 0x0806}, 0},
      {nullptr, all, {0x0804, 0x0805, 0x0806}, 0},
      {"dsa", "rsa_pss_sha384, ed25519", {0x0805}, 0},
      {"ec", all, {0x0403}, 0},
      {"ec384", all, {0x0503}, 0},
      {"ed25519", all, {0x0807}, 0},
      {"ec", "rsa_pss_sha256,ed448", {}, 0},
      {"rsa", "rsa_pss_sha256,no_such_scheme", {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key != nullptr ? c.key : "none");
    Side side(1);
    if (c.key != nullptr) { ASSERT_EQ(LoadCertificate(side.engine, c.key), 0); }
    PackedStringList out;
    EXPECT_EQ(side.engine.SelectOwnSignatureSchemes(side.engine.localCertificate, c.text, out), c.rc);
    std::vector<int64_t> got;
    for (int i = 0; i < out.Count(); ++i) got.push_back(out.GetItemAsInt64(i));
    EXPECT_EQ(got, c.schemes);
  }
}

TEST(SignatureSchemes, Texts) {
  if (!Keys().Ok()) GTEST_SKIP() << "openssl could not make the test certificates";
  // Starts with old text, so the checks below show that a null certificate empties the output and
  // still returns 0.
  ByteString out("stale");
  EXPECT_EQ(TlsEngine::FormatSignatureSchemeName(nullptr, "SHA256", 0, out), 0);
  EXPECT_TRUE(out.IsEmpty());
  struct Case {
    const char* key;
    // Copied into the text as given, so "sha256" stays lower-case; an empty hash leaves the
    // underscore at the end.
    const char* hash;
    int pss;
    const char* text;
  } cases[] = {{"rsa", "SHA256", 0, "RSA_SHA256"},
               {"rsa", "SHA384", 1, "RSA_SHA384_PSS"},
               {"dsa", "SHA1", 0, "DSA_SHA1"},
               {"ec", "sha256", 0, "IdEcPublicKey_sha256"},
               {"ed25519", "", 0, "EdDSA_"}};
  for (const Case& c : cases) {
    Side side(1);
    ASSERT_EQ(LoadCertificate(side.engine, c.key), 0);
    // out still holds the text of the row before, so a match also shows that the function replaces
    // it.
    EXPECT_EQ(TlsEngine::FormatSignatureSchemeName(&side.engine.localCertificate, c.hash, c.pss, out), 0);
    EXPECT_EQ(Str(out), c.text);
  }
}

}  // namespace
}  // namespace velquor
