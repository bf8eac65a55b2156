// The server's flight in memory, byte by byte: the ServerHello extension
// blocks, the writes a flight takes, the CertificateRequest of both forms
// (with the authority names of "SSLServerCACerts"), the TLS 1.3 flight's
// messages, and the ServerKeyExchange: the DH primes by group size (against
// openssl's MODP groups), the curve parameters, the signature forms by
// version, key and the client's signature_algorithms (each signature
// checked by openssl), anonymous suites and the RSA export key.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tls/engine/server_test_support.h"

namespace velquor {
namespace {

using namespace tls_test;

// Skipping in SetUp keeps the test body from running, so a machine without a working openssl
// reports skipped tests instead of failures.
class ServerFlight : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Keys().Ok()) GTEST_SKIP() << "openssl could not make the test certificates";
  }
};

// A started server with the given certificate. Protocols and certificate are set before Start;
// other settings are changed by the tests between construction and the first Receive. The checks
// are EXPECT because ASSERT returns from the function, which a constructor does not allow. A null
// certificate name loads none.
struct Server : Side {
  explicit Server(const char* certificate = "rsa", int protocols = 0x3FC0) : Side(0) {
    engine.enabledProtocols = protocols;
    if (certificate != nullptr) { EXPECT_EQ(LoadCertificate(engine, certificate), 0); }
    EXPECT_EQ(engine.Start(), 0);
  }
  // Gives an empty string when no message of that type was sent, which several tests use to check
  // for absence.
  std::string Message(int type) const { return FindMessage(Messages(), type); }
  // Compares whole lines, so a line with any extra text does not match.
  bool Logged(const std::string& line) const {
    for (const std::string& l : owner.logs) {
      if (l == line) return true;
    }
    return false;
  }
};

// A hello for TLS 1.2 and below: with no supported_versions list and no key shares, legacyVersion
// alone states the version. Group 23, secp256r1, is the sole curve offered, which is why the ECDHE
// tests can expect the curve bytes 0017.
HelloSpec Hello12(std::vector<int> suites, int version = 0x0303) {
  HelloSpec h;
  h.legacyVersion = version;
  h.versions = {};
  h.suites = std::move(suites);
  h.groups = {23};
  h.shareGroups = {};
  h.schemes = {0x0401, 0x0403, 0x0804, 0x0807, 0x0402};
  return h;
}

// The cast keeps bytes from 0x80 upwards from turning negative where char is signed. Neither
// helper checks the offset, so it must lie within the string.
int Byte(const std::string& s, size_t at) { return static_cast<uint8_t>(s[at]); }
int U16At(const std::string& s, size_t at) { return (Byte(s, at) << 8) | Byte(s, at + 1); }

TEST_F(ServerFlight, ServerHelloExtensionBlocks) {
  struct Case {
    const char* name;
    int version, suite;
    bool ems, renegotiation, serverEms;
    // The block starts with its own two-byte length. In the first row 000f is 15: six bytes of
    // ec_point_formats (000b), five of renegotiation_info (ff01) and four of
    // extended_master_secret (0017). With no extension to send, even the length is left out.
    const char* block;  // hex after the compression method; "" for none
  } cases[] = {
      {"ECDHE suite, extended master secret, renegotiation_info", 0x0303, 0xC02F, true, true, true,
       "000f000b00020100ff0100010000170000"},
      {"TLS 1.0, RSA suite, nothing asked", 0x0301, 0x002F, false, false, true, ""},
      {"extended master secret off on the server", 0x0303, 0xC02F, true, false, false, "0006000b00020100"},
      {"RSA suite with renegotiation_info", 0x0303, 0x002F, false, true, true, "0005ff01000100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server server;
    // Extended master secret takes both sides: the third row has the client ask with the server's
    // switch off, the fourth has the switch on and a client that does not ask. Neither answer
    // contains 0017.
    server.engine.useExtendedMasterSecret = c.serverEms ? 1 : 0;
    HelloSpec h = Hello12({c.suite}, c.version);
    h.extendedMasterSecret = c.ems;
    h.renegotiationInfo = c.renegotiation;
    ASSERT_EQ(server.Receive(1, BuildHello(h)), 0) << server.owner.lastErrorText;
    const std::string hello = server.Message(2);
    // 74 bytes come before the extensions: 4 of message header, 2 of version, 32 of random, 1 + 32
    // of session id, 2 of suite and 1 of compression method. The fixed offsets below rely on a
    // 32-byte session id.
    ASSERT_GE(hello.size(), 74u);
    EXPECT_EQ(U16At(hello, 4), c.version);
    EXPECT_EQ(U16At(hello, 4 + 2 + 32 + 1 + 32), c.suite);
    EXPECT_EQ(Hex(Bs(hello.substr(74))), c.block);
  }
}

TEST_F(ServerFlight, WritesOfAFlight) {
  // TLS 1.2: the ServerHello alone, then Certificate to ServerHelloDone.
  Server server("rsa");
  server.engine.requestClientCertificate = 1;
  ASSERT_EQ(server.Receive(1, BuildHello(Hello12({0xC02F}))), 0);
  EXPECT_EQ(server.owner.writeCalls, 2);
  ASSERT_EQ(server.owner.writeSizes.size(), 2u);
  // The first write is exactly one record, a five-byte header and the ServerHello, so the other
  // four messages must share the second write.
  EXPECT_EQ(server.owner.writeSizes[0], 5 + server.Message(2).size());
  std::vector<int> types;
  for (const std::string& m : server.Messages()) types.push_back(Byte(m, 0));
  EXPECT_EQ(types, (std::vector<int>{2, 11, 12, 13, 14}));
  EXPECT_EQ(Hex(Bs(server.Message(14))), "0e000000");
  // Having asked for a certificate, the server waits for the client's Certificate message before
  // anything else.
  EXPECT_EQ(server.engine.handshakeStep, TlsHandshakeStep::AwaitCertificate);
  EXPECT_EQ(server.engine.Pending().certificateRequested, 1);
  // TLS 1.3: one write, in the order ServerHello, EncryptedExtensions,
  // CertificateRequest, Certificate, CertificateVerify.
  Server tls13("ec", 0x3C00);
  tls13.engine.requestClientCertificate = 1;
  ASSERT_EQ(tls13.Receive(1, BuildHello(HelloSpec())), 0);
  EXPECT_EQ(tls13.owner.writeCalls, 1);
  types.clear();
  for (const std::string& m : tls13.Messages()) types.push_back(Byte(m, 0));
  EXPECT_EQ(types, (std::vector<int>{2, 8, 13, 11, 15}));
  // An EncryptedExtensions message with an empty extension list: a body of two bytes, both zero.
  EXPECT_EQ(Hex(Bs(tls13.Message(8))), "080000020000");
  // Finished appears here and not among the message types above. The order matters: handshake
  // secrets are needed to protect what follows the ServerHello, and the application secrets depend
  // on the transcript up to the server's Finished.
  EXPECT_EQ(tls13.engine.calls, (std::vector<std::string>{"handshake secrets", "Finished", "application secrets"}));
  EXPECT_EQ(tls13.engine.handshakeStep, TlsHandshakeStep::AwaitCertificate);
  // Without a certificate request: no CertificateRequest, the client's
  // Finished next.
  Server plain("ec", 0x3C00);
  ASSERT_EQ(plain.Receive(1, BuildHello(HelloSpec())), 0);
  EXPECT_TRUE(plain.Message(13).empty());
  EXPECT_EQ(plain.engine.handshakeStep, TlsHandshakeStep::AwaitFinished);
}

// The DER of the certificate's subject, by python3-cryptography.
std::string SubjectDer(const std::string& pem) {
  // Errors go to /dev/null, so a run that fails prints nothing; the caller checks for an empty
  // name before comparing.
  const std::string out = Shell("python3 -c \"import sys; from cryptography import x509; "
                                "print(x509.load_pem_x509_certificate(open(sys.argv[1],'rb').read())"
                                ".subject.public_bytes().hex())\" " + pem + " 2>/dev/null");
  return FromHex(HexDigits(out));
}

TEST_F(ServerFlight, CertificateRequests) {
  struct Case {
    const char* name;
    int version;
    std::string authorities;  // SSLServerCACerts
    // The TLS 1.1 body is 02 for two certificate types, 01 (RSA) and 02 (DSS), then 0000 for an
    // empty authority list. TLS 1.2 puts 0004 0401 0202 in between: four bytes holding two
    // signature algorithms. Spaces in the text are removed before the comparison.
    std::string body;         // hex; "" when only the authority list is checked
  } cases[] = {
      {"TLS 1.1: no signature algorithms", 0x0302, "", "0201020000"},
      {"TLS 1.2: sha256-rsa and sha1-dsa", 0x0303, "", "02010200040401020200 00"},
      {"the root named by SSLServerCACerts", 0x0303, Keys().File("root.pem"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server server;
    server.engine.requestClientCertificate = 1;
    server.engine.SetServerCACerts(c.authorities.c_str());
    ASSERT_EQ(server.Receive(1, BuildHello(Hello12({0x002F}, c.version))), 0);
    const std::string request = server.Message(13);
    ASSERT_GE(request.size(), 4u);
    if (!c.body.empty()) {
      std::string expected = c.body;
      expected.erase(std::remove(expected.begin(), expected.end(), ' '), expected.end());
      EXPECT_EQ(Hex(Bs(request.substr(4))), expected);
      continue;
    }
    const std::string name = SubjectDer(Keys().File("root.pem"));
    ASSERT_FALSE(name.empty());
    // The outer length covers the name and the name's own two-byte length, hence the + 2. One root
    // file must give exactly one entry.
    const std::string list = U16(static_cast<int>(name.size()) + 2) + U16(static_cast<int>(name.size())) + name;
    // The list begins at 13 in TLS 1.2: 4 bytes of message header, 3 of certificate types and 6 of
    // signature algorithms.
    EXPECT_EQ(Hex(Bs(request.substr(13))), Hex(Bs(list)));
  }
  // The system bundle named twice (about 30 KB of names): the list stops
  // below 16 KB.
  const char* bundle = "/etc/ssl/certs/ca-certificates.crt";
  // The table above has run by now, so its checks count even where this last part is skipped.
  if (Shell(std::string("test -s ") + bundle + " && echo yes") != "yes\n") GTEST_SKIP() << "no system CA bundle";
  Server server;
  server.engine.requestClientCertificate = 1;
  server.engine.SetServerCACerts((std::string(bundle) + ";" + bundle).c_str());
  ASSERT_EQ(server.Receive(1, BuildHello(Hello12({0x002F}))), 0);
  const std::string request = server.Message(13);
  EXPECT_LT(request.size(), 16383u);
  // The lower bound shows that the list was filled close to the limit and then cut, not dropped as
  // a whole.
  EXPECT_GT(request.size(), 15000u);
  EXPECT_TRUE(server.Logged("CA certificates list exceeds 16K. The list will be truncated."));
  // The list length has to match what was really written after truncation: the whole message less
  // the 13 bytes before the length and the 2 of the length itself.
  EXPECT_EQ(U16At(request, 13), static_cast<int>(request.size()) - 15);
}

TEST_F(ServerFlight, Tls13CertificateRequestNamesTheSetting) {
  Server server("ec", 0x3C00);
  server.engine.requestClientCertificate = 1;
  server.engine.SetTls13SignatureAlgorithms("ecdsa_secp256r1_sha256,rsa_pss_sha256,ed25519");
  ASSERT_EQ(server.Receive(1, BuildHello(HelloSpec())), 0);
  // Empty context, one signature_algorithms extension.
  EXPECT_EQ(Hex(Bs(server.Message(13))), "0d00000f00000c000d00080006040308040807");
}

TEST_F(ServerFlight, AnonymousSuites) {
  for (int suite : {0xC018, 0x0034}) {
    SCOPED_TRACE(suite);
    Server server;
    // The anonymous suites are enabled by name. A certificate is loaded all the same, so the
    // missing message 11 below is due to the suite and not to the lack of a certificate.
    server.engine.SetEnabledCipherSuites("TLS_ECDH_anon_WITH_AES_128_CBC_SHA;TLS_DH_anon_WITH_AES_128_CBC_SHA");
    ASSERT_EQ(server.Receive(1, BuildHello(Hello12({suite}))), 0) << server.owner.lastErrorText;
    std::vector<int> types;
    for (const std::string& m : server.Messages()) types.push_back(Byte(m, 0));
    EXPECT_EQ(types, (std::vector<int>{2, 12, 14}));
    // The key exchange ends after its parameters.
    const std::string exchange = server.Message(12);
    size_t at = 4;
    if (suite == 0xC018) {
      // 03 announces a named curve and 0017 is secp256r1. The public point follows with a one-byte
      // length at offset 7.
      EXPECT_EQ(Hex(Bs(exchange.substr(4, 3))), "030017");
      at = 7 + 1 + Byte(exchange, 7);
    } else {
      // Steps over p, g and Ys, each with a two-byte length in front.
      for (int i = 0; i < 3; ++i) at += 2 + U16At(exchange, at);
    }
    // Ending exactly at the last parameter means that neither algorithm bytes nor a signature
    // follow.
    EXPECT_EQ(at, exchange.size());
    EXPECT_TRUE(server.engine.localSignatureScheme.IsEmpty());
  }
  // Asked for client certificates, a server takes no anonymous suite.
  Server asking;
  asking.engine.requestClientCertificate = 1;
  asking.engine.SetEnabledCipherSuites("TLS_DH_anon_WITH_AES_128_CBC_SHA");
  EXPECT_EQ(asking.Receive(1, BuildHello(Hello12({0x0034}))), 278);
  EXPECT_EQ(asking.owner.lastErrorText, "Could not agree on a cipher suite");
}

// The p, g and Ys of a DHE ServerKeyExchange, and the bytes they take.
struct DhParams {
  std::string p, g, y;
  // Offset from the start of the message to the first byte after Ys, where a signed exchange
  // continues with the algorithm bytes or the signature length.
  size_t end = 0;
};
DhParams ReadDh(const std::string& exchange) {
  DhParams d;
  size_t at = 4;
  // The order of this list is the order on the wire and must not change; reading starts at 4,
  // behind the message header.
  for (std::string* field : {&d.p, &d.g, &d.y}) {
    const int n = U16At(exchange, at);
    *field = exchange.substr(at + 2, static_cast<size_t>(n));
    at += 2 + static_cast<size_t>(n);
  }
  d.end = at;
  return d;
}

// The prime of openssl's named group (ffdhe2048, ...).
std::string OpensslPrime(const std::string& group) {
  TempDir dir;
  Shell("openssl genpkey -genparam -algorithm DH -pkeyopt group:" + group + " -out " + dir.File("p.pem") +
        " 2>/dev/null");
  const std::string parse = Shell("openssl asn1parse -in " + dir.File("p.pem") + " 2>/dev/null");
  // The first INTEGER in the parameters is the prime, the second the generator. asn1parse prints
  // the value in hex after the next colon, up to the end of the line. If openssl gave no
  // parameters, the result is empty and the comparison with p fails.
  const size_t at = parse.find("INTEGER");
  if (at == std::string::npos) return "";
  const size_t colon = parse.find(':', at);
  return FromHex(parse.substr(colon + 1, parse.find('\n', colon) - colon - 1));
}

// The RFC 7919 group of at least the preferred size, never below 2048 bits.
TEST_F(ServerFlight, DhePrimeByGroupSize) {
  struct Case {
    int bits;
    size_t length;
    const char* opensslGroup;
  } cases[] = {{1024, 256, "ffdhe2048"}, {2000, 256, "ffdhe2048"}, {2048, 256, "ffdhe2048"},
               {3000, 384, "ffdhe3072"}, {4096, 512, "ffdhe4096"}, {8192, 1024, "ffdhe8192"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    Server server;
    // A size between two groups is rounded up: 3000 gives the 3072-bit prime of 384 bytes, while
    // 1024 is raised to 2048 bits.
    server.engine.preferredDhGroupBits = c.bits;
    ASSERT_EQ(server.Receive(1, BuildHello(Hello12({0x0033}))), 0) << server.owner.lastErrorText;
    const DhParams d = ReadDh(server.Message(12));
    EXPECT_EQ(d.p.size(), c.length);
    EXPECT_EQ(Hex(Bs(d.g)), "02");
    // Ys may come out shorter than p, as a number below p can have leading zero bytes that are not
    // sent; demanding equal sizes would fail now and then.
    EXPECT_LE(d.y.size(), d.p.size());
    EXPECT_EQ(server.engine.Pending().KeyShare().KeyBits, static_cast<int>(c.length * 8));
    EXPECT_EQ(Hex(Bs(d.p)), Hex(Bs(OpensslPrime(c.opensslGroup))));
  }
}

TEST_F(ServerFlight, KeyExchangeSignatures) {
  struct Case {
    const char* name;
    const char* certificate;
    int version, suite;
    std::vector<int> clientPairs;  // empty: the default list of Hello12
    // Zero goes with the rows below TLS 1.2, where ServerKeyExchange has no algorithm field and
    // the signature length follows the parameters directly.
    int pair;                      // 0: no algorithm bytes
    const char* form;
    const char* scheme;  // localSignatureScheme
    const char* enabled = nullptr;
  };
  const Case cases[] = {
      {"TLS 1.2 ECDHE_ECDSA on P-256", "ec", 0x0303, 0xC02B, {}, 0x0403, "sha256", "IdEcPublicKey_SHA256"},
      {"TLS 1.2 DHE_RSA, SHA-384 suite", "rsa", 0x0303, 0x009F, {0x0501, 0x0401}, 0x0501, "sha384", "RSA_SHA384"},
      {"TLS 1.1 DHE_RSA", "rsa", 0x0302, 0x0033, {}, 0, "md5sha1", "RSA_MD5SHA1"},
      {"TLS 1.0 ECDHE_ECDSA", "ec", 0x0301, 0xC009, {}, 0, "sha1", "IdEcPublicKey_SHA1"},
      {"the client lists no sha256-rsa", "rsa", 0x0303, 0xC02F, {0x0804, 0x0601}, 0x0804, "sha256-pss",
       "RSA_SHA256_PSS"},
      {"the client lists sha256-rsa later", "rsa", 0x0303, 0xC02F, {0x0601, 0x0401}, 0x0401, "sha256", "RSA_SHA256"},
      {"an Ed25519 key", "ed25519", 0x0303, 0xC02B, {0x0403, 0x0807}, 0x0807, "ed25519", "EdDSA_"},
      {"TLS 1.2 DHE_DSS", "dsa", 0x0303, 0x0032, {0x0402, 0x0202}, 0x0202, "sha1", "DSA_SHA1",
       "TLS_DHE_DSS_WITH_AES_128_CBC_SHA"},
      {"TLS 1.2 DHE_DSS, the client lists sha256-dsa alone", "dsa", 0x0303, 0x0032, {0x0402}, 0x0402, "sha256",
       "DSA_SHA256", "TLS_DHE_DSS_WITH_AES_128_CBC_SHA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server server(c.certificate);
    if (c.enabled != nullptr) server.engine.SetEnabledCipherSuites(c.enabled);
    HelloSpec h = Hello12({c.suite}, c.version);
    // The order of the client's list does not decide by itself: with suite 0xC02F the server takes
    // 0x0401 from {0x0601, 0x0401}, and for DSA 0x0202 from {0x0402, 0x0202}. It falls back to
    // 0x0402 when the client lists nothing else.
    if (!c.clientPairs.empty()) h.schemes = c.clientPairs;
    ASSERT_EQ(server.Receive(1, BuildHello(h)), 0) << server.owner.lastErrorText;
    const std::string exchange = server.Message(12);
    ASSERT_FALSE(exchange.empty());
    size_t at;
    // These are the ECDHE suites of the table. A new ECDHE row has to be added here too, or its
    // message would be read as DH parameters.
    if (c.suite == 0xC02B || c.suite == 0xC009 || c.suite == 0xC02F) {
      EXPECT_EQ(Hex(Bs(exchange.substr(4, 3))), "030017");
      // 41 is the point length, 65, and 04 marks an uncompressed point: one byte and two 32-byte
      // coordinates.
      EXPECT_EQ(Hex(Bs(exchange.substr(7, 2))), "4104");
      at = 7 + 1 + 65;
    } else {
      at = ReadDh(exchange).end;
    }
    // The signed parameters start behind the message header and stop before the algorithm bytes,
    // so they must be cut out before at moves on.
    const std::string params = exchange.substr(4, at - 4);
    if (c.pair != 0) {
      EXPECT_EQ(U16At(exchange, at), c.pair);
      at += 2;
    }
    const int length = U16At(exchange, at);
    EXPECT_EQ(at + 2 + static_cast<size_t>(length), exchange.size());
    const std::string signature = exchange.substr(at + 2);
    const TlsHandshakeSecrets& pending = server.engine.Pending();
    // The signature covers both randoms, client first, and then the parameters; this ties the key
    // exchange to this one handshake.
    const std::string data = Str(pending.clientRandom) + Str(pending.serverRandom) + params;
    EXPECT_TRUE(OpensslVerifies(c.certificate, c.form, data, signature));
    EXPECT_EQ(Str(server.engine.localSignatureScheme), c.scheme);
  }
}

// In both suites the certificate's own key serves the key exchange, by RSA encryption in the first
// and static ECDH in the second, so there are no parameters to send and message 12 stays out.
TEST_F(ServerFlight, SuitesWithoutAKeyExchangeMessage) {
  struct Case {
    const char* certificate;
    int suite;
    const char* enabled;
  } cases[] = {{"rsa", 0x002F, nullptr}, {"ec", 0xC004, "TLS_ECDH_ECDSA_WITH_AES_128_CBC_SHA"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suite);
    Server server(c.certificate);
    if (c.enabled != nullptr) server.engine.SetEnabledCipherSuites(c.enabled);
    ASSERT_EQ(server.Receive(1, BuildHello(Hello12({c.suite}))), 0) << server.owner.lastErrorText;
    EXPECT_FALSE(server.Message(11).empty());
    EXPECT_TRUE(server.Message(12).empty());
  }
}

TEST_F(ServerFlight, RsaExportKey) {
  for (const char* certificate : {"rsa512", "rsa1024"}) {
    SCOPED_TRACE(certificate);
    // A plain Side, as no hello is received here: the pending state is reset and then filled by
    // hand with random, version and suite before SendServerKeyExchange is called directly.
    Side server(0);
    ASSERT_EQ(LoadCertificate(server.engine, certificate), 0);
    TlsHandshakeSecrets& pending = server.engine.Pending();
    ASSERT_EQ(server.engine.ResetConnectionState(pending), 0);
    pending.clientRandom.Assign(std::string(32, 'c').data(), 32);
    pending.version = 0x0301;
    pending.readSelection.SelectCode(0x0008);
    pending.writeSelection.SelectCode(0x0008);
    ASSERT_EQ(server.engine.SendServerKeyExchange(), 0);
    const std::string exchange = FindMessage(server.Messages(), 12);
    if (std::string(certificate) == "rsa512") {
      // A 512-bit certificate key is already within the export limit, so it is used as it is and
      // no temporary key is made.
      EXPECT_TRUE(exchange.empty());
      EXPECT_EQ(pending.hasTemporaryRsaKey, 0);
      continue;
    }
    ASSERT_FALSE(exchange.empty());
    const int modulus = U16At(exchange, 4);
    // 64 bytes are 512 bits, the size of the temporary key that stands in for the 1024-bit
    // certificate key.
    EXPECT_EQ(modulus, 64);
    const size_t exponentAt = 6 + static_cast<size_t>(modulus);
    // The modulus fills offsets 6 to 69, so the exponent's length is at 70; an exponent of three
    // bytes would put the signature length at 75. No algorithm bytes come in between, as the
    // version is 0x0301.
    const size_t signatureAt = exponentAt + 2 + static_cast<size_t>(U16At(exchange, exponentAt));
    EXPECT_EQ(U16At(exchange, signatureAt), 128);  // by the 1024-bit certificate key
    EXPECT_EQ(pending.hasTemporaryRsaKey, 1);
    EXPECT_EQ(Str(server.engine.localSignatureScheme), "RSA_MD5SHA1");
    const std::string data = Str(pending.clientRandom) + Str(pending.serverRandom) + exchange.substr(4, signatureAt - 4);
    EXPECT_TRUE(OpensslVerifies(certificate, "md5sha1", data, exchange.substr(signatureAt + 2)));
  }
}

}  // namespace
}  // namespace velquor
