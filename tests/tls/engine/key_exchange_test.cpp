// The key exchange of TLS 1.2 and earlier in memory, with a scripted server
// whose keys the test holds: ServerKeyExchange signatures with the hash each
// version and algorithm code asks for, refused when the code was not offered
// or the signature does not verify, DHE primes below 2048 bits refused; the
// client's ClientKeyExchange of each kind, whose premaster the server side
// recomputes and whose master secret openssl's PRF confirms; and a server's
// reading of the client's ClientKeyExchange.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/provider/crypto_provider.h"
#include "crypto/pubkey/big_integer_bytes.h"
#include "tls/engine/memory_owner.h"
#include "tls/engine/record_oracle.h"
#include "tls/keys/certificate_key_ops.h"
#include "tls/tls_oracle.h"

namespace velquor {
namespace {

using tls_test::Bs;
using tls_test::FromHex;
using tls_test::Hex;
using tls_test::MemoryOwner;
using tls_test::Pattern;
using tls_test::Str;

// The server's keys, made once: RSA-1024 and P-256.
AsymmetricKey& ServerKey(const std::string& kind) {
  // Both pairs live for the whole run and are handed out by reference, so the key a test signs
  // with is the one the engine holds as the peer's or its own. Any kind other than "rsa" gets the
  // P-256 pair.
  static AsymmetricKey rsa, ec;
  static bool made = false;
  if (!made) {
    made = true;
    rsa.type = AsymmetricKey::kRsa;
    CryptoProvider::GenerateRsaKey(1024, rsa.rsa, nullptr);
    ec.type = AsymmetricKey::kEc;
    CryptoProvider::GenerateEcKey(0, ec.ec, 0, nullptr);
  }
  return kind == "rsa" ? rsa : ec;
}

// Big-endian, as TLS puts its integers on the wire: U16(0x0401) gives the bytes 04 01. Bits above
// the low sixteen are dropped.
std::string U16(int n) { return {static_cast<char>(n >> 8), static_cast<char>(n)}; }

// A client that sent its hello (protocols) and read a ServerHello of the
// suite and version; the server's certificate key is keyKind's.
struct Client {
  MemoryOwner owner;
  TlsEngine engine;
  // The protocols and key share groups must be set before Start, which writes the hello from them.
  // What a ServerHello would have settled is then put straight into the pending secrets, so a test
  // can begin at the ServerKeyExchange with any suite and version.
  Client(int protocols, uint32_t suite, int version, const std::string& keyKind) {
    engine.Init(&owner, 1);
    engine.enabledProtocols = protocols;
    engine.SetTls13KeyShareGroups("ecdhe_x25519");
    engine.Start();
    // Dropping the hello leaves only later output in written, which LastAlert and SentBody scan
    // and which one test expects to be empty.
    owner.written.clear();
    TlsHandshakeSecrets& p = engine.Pending();
    p.serverRandom = Bs(Pattern(32, 77));
    p.version = static_cast<uint16_t>(version);
    p.readSelection.SelectCode(suite);
    p.writeSelection.SelectCode(suite);
    // Only TLS 1.2 takes its PRF from the suite. Earlier versions use kind 0, the MD5 and SHA-1
    // pair that the TLS 1.0 case below compares with openssl's MD5-SHA1.
    p.prfKind = version == 0x0303 ? p.readSelection.Suite.PrfKind : 0;
    // An empty keyKind leaves the peer certificate without a key, as the anonymous suite needs.
    if (!keyKind.empty()) p.peerCertificate.SetKey(ServerKey(keyKind));
    engine.handshakeStep = TlsHandshakeStep::AwaitServerHelloDone;
  }
  // The body goes in without its four-byte handshake header and past the record layer, so the
  // result is the handler's own: 0 when accepted, otherwise the engine's error code.
  int ServerKeyExchange(const std::string& body) {
    WireBuffer in;
    in.AttachBytes(body.data(), 0, static_cast<int>(body.size()));
    return engine.ProcessServerKeyExchange(in, static_cast<int>(body.size()));
  }
  // The signature of the server's key over the randoms and params.
  std::string Sign(const std::string& keyKind, const std::string& params, const char* hash, int pss) {
    // The signature covers client random, server random and parameters in that order. Both randoms
    // are read from the engine, so signing works only once the constructor has filled them in.
    const std::string data = Str(engine.Pending().clientRandom) + Str(engine.Pending().serverRandom) + params;
    ByteString signature;
    CertificateKeyOps::Sign(ServerKey(keyKind), reinterpret_cast<const uint8_t*>(data.data()),
                            static_cast<int>(data.size()), hash, pss, 1, signature);
    return Str(signature);
  }
  // An alert in the clear is a record of seven bytes: type 21, two of version, two of length,
  // level, description. Only the last seven bytes written are looked at, so 15 03 03 00 02 02 2F
  // yields 47, and -1 means that the output does not end in an alert.
  int LastAlert() const {
    const std::string& w = owner.written;
    return w.size() >= 7 && w[w.size() - 7] == 21 ? static_cast<uint8_t>(w.back()) : -1;
  }
  // The body of the last handshake message written.
  std::string SentBody() const {
    const std::string& w = owner.written;
    std::string body;
    // Steps from record to record by the length in bytes 3 and 4. For type 22 the body starts at
    // offset 9, behind the record header of 5 and the handshake header of 4. An X25519
    // ClientKeyExchange has record length 37 and so a body of 33. Each later handshake record
    // replaces the body found before, and one message per record is assumed.
    for (size_t i = 0; i + 5 <= w.size();) {
      const size_t length = (static_cast<uint8_t>(w[i + 3]) << 8) | static_cast<uint8_t>(w[i + 4]);
      if (w[i] == 22 && length >= 4) body = w.substr(i + 9, length - 4);
      i += 5 + length;
    }
    return body;
  }
  // openssl's PRF of the premaster into the master secret (no extended
  // master secret).
  std::string ExpectedMaster(const std::string& digest, const ByteString& premaster) {
    // The seed is the label, the client random, then the server random. The helper takes and
    // returns hex, and 48 is the fixed length of a master secret.
    const TlsHandshakeSecrets& p = engine.Pending();
    return FromHex(tls_test::OpensslTlsPrf(
        digest, Hex(premaster), Hex(Bs("master secret")) + Hex(p.clientRandom) + Hex(p.serverRandom), 48));
  }
};

// A server's ECDHE share on a named group.
void MakeEcShare(TlsKeyShare& share, int group) {
  share.IsClient = 0;
  share.IsEc = 1;
  share.Group = group;
  share.PeerKey.curveIndex = TlsKeyShare::CurveOfGroup(group);
  share.GenerateEc();
}

// The layout is curve type 3 (named curve), the group in two bytes, the point's length in one,
// then the point. For P-256 that is 03 00 17 41 and 65 bytes of point, 69 in all.
std::string EcParams(TlsKeyShare& share) {
  ByteString point;
  share.GetLocalPublic(point);
  return std::string("\x03", 1) + U16(share.Group) + static_cast<char>(point.Length()) + Str(point);
}

// Each value goes out behind a two-byte length exactly as given, leading zeros included, which
// lets a case send a prime with a zero byte in front.
std::string DhParams(const std::string& p, const std::string& g, const std::string& ys) {
  return U16(static_cast<int>(p.size())) + p + U16(static_cast<int>(g.size())) + g + U16(static_cast<int>(ys.size())) +
         ys;
}

TEST(ServerKeyExchange, EcdheSignaturesByVersionAndOfferedAlgorithm) {
  // kOtherBytes signs one byte more than is sent. kTruncated drops the signature's last byte while
  // its length still counts it, and kTrailing adds a byte that no length covers. kCurveType alters
  // the parameters before they are signed, so the signature still fits them and the curve type
  // alone is at fault.
  enum Change { kNone, kOtherBytes, kTruncated, kTrailing, kCurveType };
  struct Case {
    const char* name;
    // A bit mask of the versions the hello offers: 0x0C00 is TLS 1.2, 0x3C00 adds TLS 1.3, and
    // 0x0FC0 reaches down to TLS 1.0. What it offers also decides which signature codes the client
    // accepts.
    int protocols;
    uint32_t suite;
    int version;
    const char* key;
    int code;  // the TLS 1.2 algorithm code sent, -1 before TLS 1.2
    // What the test really signs with. The code above is only what the message claims, and before
    // TLS 1.2 nothing on the wire names the hash.
    const char* hash;
    int pss;
    Change change;
    int rc;
    int alert;
    const char* scheme;
  } cases[] = {
      {"rsa_pss_rsae_sha256 offered by a TLS 1.3 hello", 0x3C00, 0xC02F, 0x0303, "rsa", 0x0804, "SHA256", 1, kNone, 0,
       -1, "RSA_SHA256_PSS"},
      {"sha256 with RSA", 0x0C00, 0xC02F, 0x0303, "rsa", 0x0401, "SHA256", 0, kNone, 0, -1, "RSA_SHA256"},
      {"sha512 with ECDSA", 0x0C00, 0xC02B, 0x0303, "ec", 0x0603, "SHA512", 0, kNone, 0, -1, "IdEcPublicKey_SHA512"},
      {"MD5, which the hello did not offer", 0x0C00, 0xC02F, 0x0303, "rsa", 0x0101, "MD5", 0, kNone, 276, 47, ""},
      {"rsa_pss_rsae_sha256 after a TLS 1.2 hello", 0x0C00, 0xC02F, 0x0303, "rsa", 0x0804, "SHA256", 1, kNone, 0, -1,
       "RSA_SHA256_PSS"},
      {"SHA-224, which the hello no longer offers", 0x0C00, 0xC02F, 0x0303, "rsa", 0x0301, "SHA224", 0, kNone, 276,
       47, ""},
      {"a signature over other bytes", 0x0C00, 0xC02F, 0x0303, "rsa", 0x0401, "SHA256", 0, kOtherBytes, 276, 40, ""},
      {"TLS 1.0 ECDHE_ECDSA signs SHA-1", 0x0FC0, 0xC009, 0x0301, "ec", -1, "SHA1", 0, kNone, 0, -1,
       "IdEcPublicKey_SHA1"},
      {"TLS 1.0 ECDHE_RSA signs MD5 and SHA-1", 0x0FC0, 0xC013, 0x0301, "rsa", -1, "MD5SHA1", 0, kNone, 0, -1,
       "RSA_MD5SHA1"},
      {"cut short", 0x0C00, 0xC02F, 0x0303, "rsa", 0x0401, "SHA256", 0, kTruncated, 276, 50, ""},
      {"a byte behind the signature", 0x0C00, 0xC02F, 0x0303, "rsa", 0x0401, "SHA256", 0, kTrailing, 276, 50, ""},
      {"explicit curve parameters", 0x0C00, 0xC02F, 0x0303, "rsa", 0x0401, "SHA256", 0, kCurveType, 278, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Client client(c.protocols, c.suite, c.version, c.key);
    TlsKeyShare server;
    MakeEcShare(server, 23);
    std::string params = EcParams(server);
    if (c.change == kCurveType) params[0] = 1;
    std::string signature = client.Sign(c.key, c.change == kOtherBytes ? params + "x" : params, c.hash, c.pss);
    // Before TLS 1.2 the message has no algorithm field, so the signature's length follows the
    // parameters directly.
    std::string body = params + (c.code >= 0 ? U16(c.code) : "") + U16(static_cast<int>(signature.size())) + signature;
    if (c.change == kTruncated) body.pop_back();
    if (c.change == kTrailing) body += '\0';
    EXPECT_EQ(client.ServerKeyExchange(body), c.rc) << client.owner.lastErrorText;
    EXPECT_EQ(client.LastAlert(), c.alert);
    if (c.rc != 0) continue;
    EXPECT_STREQ(client.engine.remoteSignatureScheme.CStr(), c.scheme);
    EXPECT_EQ(client.engine.Pending().KeyShare().Group, 23);
    // A second one is out of turn.
    EXPECT_EQ(client.ServerKeyExchange(body), 276);
    // The same bytes were accepted a moment ago, so alert 10, unexpected_message, can only be
    // about the order of messages and not their content.
    EXPECT_EQ(client.LastAlert(), 10);
  }
  // A suite whose key exchange needs none.
  Client rsa(0x0C00, 0x009C, 0x0303, "rsa");
  EXPECT_EQ(rsa.ServerKeyExchange("\x03\x00\x17"), 276);
  EXPECT_EQ(rsa.LastAlert(), 10);
}

TEST(ServerKeyExchange, DhePrimesAndHashes) {
  // The top byte C5 has its high bit set, so 256 bytes make a full 2048 bits; with 45 in its place
  // the value has 2047. The bytes are a pattern, and the rows that expect 0 rely on size alone
  // being judged. The longest row has 1 + 1024 bytes, which is 8200 bits.
  const std::string prime256 = "\xC5" + Pattern(255, 3);
  struct Case {
    const char* name;
    uint32_t suite;
    std::string prime;
    int code;
    const char* hash;
    bool trailing;
    int rc;
    int alert;
  } cases[] = {
      // The hash byte names the hash whatever the suite's PRF.
      {"sha384 on a SHA-256 suite", 0x009E, prime256, 0x0501, "SHA384", false, 0, -1},
      {"sha256 on a SHA-256 suite", 0x009E, prime256, 0x0401, "SHA256", false, 0, -1},
      {"a 2048-bit prime", 0x009E, prime256, 0x0401, "SHA256", false, 0, -1},
      {"a 2048-bit prime after a zero byte", 0x009E, std::string(1, '\0') + prime256, 0x0401, "SHA256", false, 0, -1},
      {"a 2047-bit prime", 0x009E, "\x45" + Pattern(255, 3), 0x0401, "SHA256", false, 286, 47},
      {"a 2047-bit prime after a zero byte", 0x009E, std::string(1, '\0') + "\x45" + Pattern(255, 3), 0x0401,
       "SHA256", false, 286, 47},
      {"a 1024-bit prime", 0x009E, "\xC5" + Pattern(127, 3), 0x0401, "SHA256", false, 286, 47},
      {"an 8200-bit prime", 0x009E, "\xC5" + Pattern(1024, 3), 0x0401, "SHA256", false, 276, 47},
      {"anonymous, unsigned", 0x00A6, prime256, -1, nullptr, false, 0, -1},
      {"anonymous with bytes left over", 0x00A6, prime256, -1, nullptr, true, 276, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Client client(0x0C00, c.suite, 0x0303, c.hash != nullptr ? "rsa" : "");
    // The public value is 101 bytes long, shorter than even the 1024-bit prime, so it is below the
    // modulus in every row and the prime's size decides the outcome.
    std::string body = DhParams(c.prime, "\x02", std::string(1, '\x05') + Pattern(100, 4));
    if (c.hash != nullptr) {
      // Weak primes are signed correctly too, so their refusal cannot be put down to a bad
      // signature.
      const std::string signature = client.Sign("rsa", body, c.hash, 0);
      body += U16(c.code) + U16(static_cast<int>(signature.size())) + signature;
    }
    if (c.trailing) body += 'x';
    EXPECT_EQ(client.ServerKeyExchange(body), c.rc) << client.owner.lastErrorText;
    EXPECT_EQ(client.LastAlert(), c.alert);
    // Alert 47 also answers the oversized prime and would not tell the two apart. The code 286 and
    // this text belong to primes that are too short.
    if (c.rc == 286) {
      EXPECT_EQ(client.owner.lastErrorText,
                "Received a weak ephemeral Diffie-Hellman key (less than 2048 bits) in Server Key Exchange "
                "handshake message.");
    }
  }
}

TEST(ClientKeyExchange, EllipticCurvePremasterAsTheServerComputesIt) {
  // A probe for four bytes of output: an empty answer means that this openssl cannot run the PRF,
  // and there would be nothing to compare with.
  if (tls_test::OpensslTlsPrf("SHA256", "00", "00", 4).empty()) GTEST_SKIP() << "openssl kdf is missing";
  struct Case {
    const char* name;
    int group;
    // An uncompressed point is a byte 04 and two coordinates, so 1 + 2 * 32 = 65 for P-256 and 1 +
    // 2 * 48 = 97 for P-384. X25519 sends its 32 bytes bare.
    int length;  // of the public value
  } cases[] = {{"P-256: 41 04 and 64 bytes", 23, 65}, {"X25519", 29, 32}, {"P-384", 24, 97}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Client client(0x3C00, 0xC02F, 0x0303, "rsa");
    TlsKeyShare server;
    MakeEcShare(server, c.group);
    const std::string params = EcParams(server);
    const std::string signature = client.Sign("rsa", params, "SHA256", 0);
    // This has to succeed first, since it gives the client the server's public value that
    // SendClientKeyExchange works with.
    ASSERT_EQ(client.ServerKeyExchange(params + U16(0x0401) + U16(static_cast<int>(signature.size())) + signature), 0);
    ASSERT_EQ(client.engine.SendClientKeyExchange(), 0);
    const std::string body = client.SentBody();
    ASSERT_EQ(body.size(), static_cast<size_t>(1 + c.length));
    EXPECT_EQ(static_cast<uint8_t>(body[0]), c.length);
    ByteString premaster;
    // The server's share still holds its private half. Given the client's public value from the
    // wire, it reaches the premaster without reading it from the client's engine.
    ASSERT_EQ(server.SetPeerPublic(Bs(body.substr(1))), 0);
    ASSERT_EQ(server.ComputeSharedSecret(premaster), 0);
    EXPECT_EQ(Str(client.engine.Pending().masterSecret), client.ExpectedMaster("SHA256", premaster));
    // The key block follows: both directions keyed.
    EXPECT_NE(client.engine.Pending().writeSelection.Suite.Writer(), nullptr);
  }
}

TEST(ClientKeyExchange, DiffieHellmanValueAsWideAsThePrime) {
  if (tls_test::OpensslTlsPrf("SHA256", "00", "00", 4).empty()) GTEST_SKIP() << "openssl kdf is missing";
  // ffdhe2048 from the table, and an odd modulus of 257 bytes: Yc goes out
  // whole, as long as the modulus.
  TlsKeyShare named(0);
  ASSERT_EQ(named.Generate(0, 256, 1), 0);
  ByteString namedPrime;
  ASSERT_EQ(ToUnsignedBytes(named.Prime, 0, namedPrime), 0);
  // 1 + 255 + 1 = 257 bytes, with the final 01 making the number odd. A width other than 256 shows
  // that the length of Yc follows the modulus and is not fixed.
  const std::string oddPrime = "\xE1" + Pattern(255, 8) + "\x01";
  for (const std::string& prime : {Str(namedPrime), oddPrime}) {
    SCOPED_TRACE(prime.size());
    Client client(0x0C00, 0x009E, 0x0303, "rsa");
    TlsKeyShare server(0);
    server.SetPrime(Bs(prime));
    server.SetGenerator(Bs("\x02"));
    ASSERT_EQ(server.GenerateKeyPair(), 0);
    ByteString ys;
    ASSERT_EQ(server.GetLocalPublicSized(ys), 0);
    std::string body = DhParams(prime, "\x02", Str(ys));
    const std::string signature = client.Sign("rsa", body, "SHA256", 0);
    ASSERT_EQ(client.ServerKeyExchange(body + U16(0x0401) + U16(static_cast<int>(signature.size())) + signature), 0);
    ASSERT_EQ(client.engine.SendClientKeyExchange(), 0) << client.owner.lastErrorText;
    const std::string sent = client.SentBody();
    // Yc must be padded on the left to the width of the prime. Sent in minimal form, it would come
    // out shorter whenever its top byte happened to be zero, and this check would fail now and
    // then.
    ASSERT_EQ(sent.size(), 2 + prime.size());
    EXPECT_EQ(sent.substr(0, 2), U16(static_cast<int>(prime.size())));
    ByteString premaster;
    ASSERT_EQ(server.SetPeerPublic(Bs(sent.substr(2))), 0);
    ASSERT_EQ(server.ComputeSharedSecret(premaster), 0);  // minimal bytes: no leading zero
    EXPECT_EQ(Str(client.engine.Pending().masterSecret), client.ExpectedMaster("SHA256", premaster));
  }
}

TEST(ClientKeyExchange, RsaPremasterCarriesTheOfferedVersion) {
  if (tls_test::OpensslTlsPrf("SHA256", "00", "00", 4).empty()) GTEST_SKIP() << "openssl kdf is missing";
  struct Case {
    const char* name;
    int version;
    uint32_t suite;
    const char* digest;
    // From TLS 1.0 on, two length bytes precede the encrypted premaster, so the body has 130 bytes
    // with this 1024-bit key. SSL 3.0 sends the 128 bytes alone.
    bool prefixed;
  } cases[] = {{"TLS 1.2", 0x0303, 0x009C, "SHA256", true},
               {"TLS 1.0 negotiated after a TLS 1.2 offer", 0x0301, 0x002F, "MD5-SHA1", true},
               {"SSL 3.0: the bare encrypted premaster", 0x0300, 0x002F, nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Client client(0x0FC0, c.suite, c.version, "rsa");
    // The premaster must open with the version offered and not the one negotiated. In the TLS 1.0
    // row the two differ, 0x0303 against 0x0301, and the decrypted bytes must still be 03 03.
    client.engine.Pending().clientHelloVersion = 0x0303;
    ASSERT_EQ(client.engine.SendClientKeyExchange(), 0);
    const std::string body = client.SentBody();
    const std::string encrypted = c.prefixed ? body.substr(2) : body;
    EXPECT_EQ(encrypted.size(), 128u);
    if (c.prefixed) {
      EXPECT_EQ(body.substr(0, 2), U16(128));
    }
    CryptoProvider rsa;
    ASSERT_EQ(rsa.SetRsaKey(ServerKey("rsa").rsa, 0), 0);
    ByteString premaster;
    ASSERT_EQ(rsa.RsaDecrypt(reinterpret_cast<const uint8_t*>(encrypted.data()), static_cast<int>(encrypted.size()),
                             premaster, 0, nullptr, 0, nullptr, nullptr),
              0);
    ASSERT_EQ(premaster.Length(), 48);
    EXPECT_EQ(Str(premaster).substr(0, 2), std::string("\x03\x03", 2));
    // SSL 3.0 derives its master secret by another construction than the TLS PRF, so that row
    // stops at the premaster.
    if (c.digest != nullptr) {
      EXPECT_EQ(Str(client.engine.Pending().masterSecret), client.ExpectedMaster(c.digest, premaster));
    }
  }
  // An RSA suite with an elliptic-curve certificate: nothing goes out.
  Client wrong(0x0C00, 0x009C, 0x0303, "ec");
  EXPECT_EQ(wrong.engine.SendClientKeyExchange(), 278);
  EXPECT_EQ(wrong.owner.lastErrorText, "Public Key Encryption only supported with RSA certificates");
  EXPECT_TRUE(wrong.owner.written.empty());
}

// A server that read the client's hello (offering TLS 1.2) for an RSA suite.
struct Server {
  MemoryOwner owner;
  TlsEngine engine;
  explicit Server(uint32_t suite) {
    engine.Init(&owner, 0);
    TlsHandshakeSecrets& p = engine.Pending();
    p.isClient = 0;
    p.version = 0x0303;
    // The version that the decrypted premaster's first two bytes are held against.
    p.clientHelloVersion = 0x0303;
    p.clientRandom = Bs(Pattern(32, 5));
    p.serverRandom = Bs(Pattern(32, 6));
    p.readSelection.SelectCode(suite);
    p.writeSelection.SelectCode(suite);
    // Kind 1 goes with the SHA-256 PRF that the expected master secret is computed with.
    p.prfKind = 1;
    p.ownCertificate.SetKey(ServerKey("rsa"));
    engine.handshakeStep = TlsHandshakeStep::AwaitFinished;
  }
  int Receive(const std::string& body) {
    WireBuffer in;
    in.AttachBytes(body.data(), 0, static_cast<int>(body.size()));
    return engine.ProcessClientKeyExchange(in, static_cast<int>(body.size()));
  }
};

// A bad premaster must look just like a good one from outside: the call returns 0, nothing is
// written and a master secret of 48 bytes is in place. Only its value differs, since it no longer
// comes from what the client sent. Any visible difference would tell the client how its ciphertext
// decrypted.
TEST(ClientKeyExchangeOnAServer, RsaPremasterIsCheckedWithoutATell) {
  if (tls_test::OpensslTlsPrf("SHA256", "00", "00", 4).empty()) GTEST_SKIP() << "openssl kdf is missing";
  // Encrypts whatever length it is given, so the rows with 47 and 49 bytes reach the server
  // validly padded and fail on their length alone.
  auto encrypt = [](const std::string& premaster) {
    RsaKey publicKey;
    ServerKey("rsa").GetRsaKey(publicKey, 1);
    CryptoProvider rsa;
    rsa.SetRsaKey(publicKey, 0);
    ByteString out;
    rsa.RsaEncrypt(reinterpret_cast<const uint8_t*>(premaster.data()), static_cast<int>(premaster.size()), out, 0,
                   nullptr, 0, nullptr, nullptr);
    return Str(out);
  };
  const std::string good = "\x03\x03" + Pattern(46, 1);
  struct Case {
    const char* name;
    std::string premaster;  // encrypted; empty: garbage instead
    bool used;              // the master secret comes from it
  } cases[] = {
      {"the offered version", good, true},
      {"another version", "\x03\x01" + Pattern(46, 1), false},
      {"one byte short", "\x03\x03" + Pattern(45, 1), false},
      {"one byte long", "\x03\x03" + Pattern(47, 1), false},
      {"no valid padding", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server server(0x009C);
    const std::string encrypted = c.premaster.empty() ? Pattern(128, 9) : encrypt(c.premaster);
    ASSERT_EQ(server.Receive(U16(static_cast<int>(encrypted.size())) + encrypted), 0);
    const TlsHandshakeSecrets& p = server.engine.Pending();
    const std::string expected = FromHex(tls_test::OpensslTlsPrf(
        "SHA256", Hex(Bs(c.premaster)), Hex(Bs("master secret")) + Hex(p.clientRandom) + Hex(p.serverRandom), 48));
    EXPECT_EQ(p.masterSecret.Length(), 48);
    // Compared as a truth value because the rows need both outcomes: equal for the good premaster,
    // and different wherever the server must have put something else in its place.
    EXPECT_EQ(Str(p.masterSecret) == expected, c.used);
    EXPECT_TRUE(server.owner.written.empty()) << "nothing tells the client";
  }
  // The length prefix must cover the rest exactly.
  Server cut(0x009C);
  const std::string encrypted = encrypt(good);
  // The prefix claims 129 bytes where 128 follow. This error may show, as it depends on the
  // message's framing and not on what was decrypted.
  EXPECT_EQ(cut.Receive(U16(129) + encrypted), 276);
  Server empty(0xC02F);
  // For an ECDHE suite the single zero byte is the length of an empty public value, so the client
  // has supplied no key at all.
  EXPECT_EQ(empty.Receive(std::string("\x00", 1)), 276);
  EXPECT_EQ(empty.owner.lastErrorText, "Client has no certificate and didn't provide DH keys");
}

}  // namespace
}  // namespace velquor
