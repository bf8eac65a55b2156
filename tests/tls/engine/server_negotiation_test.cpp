// The server's hello negotiation in memory: ClientHellos written field by
// field meet a server engine, whose ServerHello (or HelloRetryRequest, or
// alert and status) says what it settled: the client's order for the
// version, suite, group, key share and signature scheme; the refusals;
// the fallback to TLS 1.2 with its downgrade sentinel; secure
// renegotiation (RFC 5746) on a first handshake and in a renegotiation;
// resumption by session id; the owner's certificate choice; and the
// reading of a pre_shared_key.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tls/engine/server_test_support.h"
#include "foundation/text/tick_clock.h"
#include "tls/messages/hello_records.h"

namespace velquor {
namespace {

using namespace tls_test;

// A HelloRetryRequest and a ServerHello share handshake type 2, so their type does not tell them
// apart. RFC 8446 reserves one random value for the retry request, and the tests compare the 32
// random bytes with this string to know which of the two the server wrote.
const std::string kRetryRandom("\xCF\x21\xAD\x74\xE5\x9A\x61\x11\xBE\x1D\x8C\x02\x1E\x65\xB8\x91\xC2\xA2\x11\x16\x7A\xBB"
                               "\x8C\x5E\x07\x9E\x09\xE2\xC8\xA8\x33\x9C",
                               32);

// Tests in this fixture need key files on disk. The session cache test at the end is a plain TEST,
// since it needs no certificate and can run where these are skipped.
class ServerNegotiation : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip raised in SetUp keeps the test body from running, so no body has to check the keys
    // again.
    if (!Keys().Ok()) GTEST_SKIP() << "openssl could not make the test certificates";
  }
};

// A server engine with a certificate, started and waiting for its hello.
struct Server : Side {
  // Protocols and certificate are set before Start, so the engine has both when the hello arrives.
  // Each version has a pair of bits: 0x3000 is TLS 1.3, 0x0C00 TLS 1.2, 0x0300 TLS 1.1 and 0x00C0
  // TLS 1.0, so the default 0x3F00 enables 1.1 to 1.3. The checks are EXPECT because an ASSERT
  // returns from its function, which a constructor does not allow.
  explicit Server(const char* certificate = "rsa", int protocols = 0x3F00) : Side(0) {
    engine.enabledProtocols = protocols;
    EXPECT_EQ(LoadCertificate(engine, certificate), 0);
    EXPECT_EQ(engine.Start(), 0);
  }
  // The ServerHello this server wrote, parsed; null without one.
  std::shared_ptr<TlsServerHello> Hello() const {
    // Type 2 also matches a HelloRetryRequest, so callers that care compare the random with
    // kRetryRandom.
    const std::string m = FindMessage(Messages(), 2);
    if (m.empty()) return nullptr;
    auto hello = std::make_shared<TlsServerHello>();
    int offset = 0;
    // Parsing starts after the four-byte handshake header, one byte of type and three of length,
    // and the body length is reduced by the same four. A message that does not parse gives null,
    // the same as no message.
    if (hello->Parse(m.data() + 4, offset, static_cast<int>(m.size()) - 4) != 0) return nullptr;
    return hello;
  }
  // The whole line has to match; a log line that merely contains the text does not count.
  bool Logged(const std::string& line) const {
    for (const std::string& l : owner.logs) {
      if (l == line) return true;
    }
    return false;
  }
};

// Gives the group the server settled on, from either form of key_share. In a ServerHello the
// extension holds a group and a key; in a retry request it holds the two-byte group alone, which
// is why the random decides which reader has the last word.
int SelectedGroup(const TlsServerHello& hello) {
  KeyShareEntry entry;
  hello.GetKeyShareEntry(entry);
  if (std::string(hello.Random.Data(), 32) == kRetryRandom) hello.GetSelectedGroup(entry.Group);
  return entry.Group;
}

TEST_F(ServerNegotiation, Tls13ChoicesFollowTheClient) {
  struct Case {
    const char* name;
    HelloSpec hello;
    const char* certificate;
    const char* serverGroups;  // null: the default
    // For the TLS 1.2 rows group is -1 and scheme is 0; the loop does not compare them there.
    int version, suite, group;
    bool retry;
    int scheme;
  };
  // Starts from the default hello and applies one change, so a row shows just the fields that
  // matter to it.
  auto spec = [](auto change) {
    HelloSpec h;
    change(h);
    return h;
  };
  // Several rows pair a client order with something that contradicts it. With groups 24, 23 and
  // shares 29, 23, 24, share 29 is passed over as its group is not offered, and 23 wins over 24
  // because it comes first among the shares. For the retry, the server lists secp256r1 (23) first,
  // but the client names 24 before 23, so 24 is requested. With an RSA key, 0x0403 is ECDSA and
  // 0x0401 is PKCS#1, so 0x0805 is the first scheme that fits, ahead of 0x0804.
  const Case cases[] = {
      {"suites in the client's order", spec([](HelloSpec& h) { h.suites = {0x1302, 0x1301}; }), "rsa", nullptr,
       0x0304, 0x1302, 29, false, 0x0804},
      {"the other order", spec([](HelloSpec& h) { h.suites = {0x1301, 0x1302}; }), "rsa", nullptr, 0x0304, 0x1301, 29,
       false, 0x0804},
      {"a share on the second common group",
       spec([](HelloSpec& h) { h.groups = {29, 23}, h.shareGroups = {23}; }), "rsa", nullptr, 0x0304, 0x1301, 23,
       false, 0x0804},
      {"the first share on a common group",
       spec([](HelloSpec& h) { h.groups = {24, 23}, h.shareGroups = {29, 23, 24}; }), "rsa", nullptr, 0x0304, 0x1301,
       23, false, 0x0804},
      {"an ffdhe share", spec([](HelloSpec& h) { h.groups = {256}, h.shareGroups = {256}; }), "rsa", nullptr, 0x0304,
       0x1301, 256, false, 0x0804},
      {"no share on a common group: a retry for the first",
       spec([](HelloSpec& h) { h.groups = {29, 24, 23}, h.shareGroups = {29}; }), "rsa",
       "ecdhe_secp256r1,ecdhe_secp384r1", 0x0304, 0x1301, 24, true, 0x0804},
      {"the scheme by the client's order and the key",
       spec([](HelloSpec& h) { h.schemes = {0x0403, 0x0401, 0x0805, 0x0804}; }), "rsa", nullptr, 0x0304, 0x1301, 29,
       false, 0x0805},
      {"an EC key signs its curve's scheme", spec([](HelloSpec& h) { h.schemes = {0x0804, 0x0503, 0x0403}; }), "ec",
       nullptr, 0x0304, 0x1301, 29, false, 0x0403},
      {"an Ed25519 key", spec([](HelloSpec&) {}), "ed25519", nullptr, 0x0304, 0x1301, 29, false, 0x0807},
      {"only TLS 1.2 suites: TLS 1.2", spec([](HelloSpec& h) { h.suites = {0xC02F}, h.groups = {23}; }), "rsa",
       nullptr, 0x0303, 0xC02F, -1, false, 0},
      {"TLS 1.2 first in the client's versions", spec([](HelloSpec& h) { h.versions = {0x0303, 0x0304},
                                                                       h.suites = {0x1301, 0xC02F}; }),
       "rsa", nullptr, 0x0303, 0xC02F, -1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server server(c.certificate);
    if (c.serverGroups != nullptr) server.engine.SetTls13SupportedGroups(c.serverGroups);
    // Message type 1 is client_hello. The server's answer is written within this call, so the
    // checks below can read it at once.
    ASSERT_EQ(server.Receive(1, BuildHello(c.hello)), 0) << server.owner.lastErrorText;
    const auto hello = server.Hello();
    ASSERT_NE(hello, nullptr);
    int version = 0;
    hello->GetSelectedVersion(version);
    EXPECT_EQ(version, c.version);
    EXPECT_EQ(hello->CipherSuiteCode, c.suite);
    EXPECT_EQ(std::string(hello->Random.Data(), 32) == kRetryRandom, c.retry);
    if (c.version == 0x0304) {
      EXPECT_EQ(SelectedGroup(*hello), c.group);
      // key_share, then supported_versions (no pre-shared key here).
      ASSERT_EQ(hello->Extensions.Count(), 2);
      EXPECT_EQ(hello->Extensions.At(0)->Type, 51);
      EXPECT_EQ(hello->Extensions.At(1)->Type, 43);
      // A retry request stops before the server signs anything, so there is no scheme to compare
      // yet.
      if (!c.retry) {
        EXPECT_EQ(server.engine.Pending().localSignatureSchemeCode, c.scheme);
        EXPECT_EQ(server.engine.Pending().remoteSignatureSchemeCode, c.scheme);
      }
    } else {
      EXPECT_EQ(server.engine.isTls13, 0);
      // The fallback is logged when the client put TLS 1.3 first but offered no suite for it. In
      // the row whose first version is 0x0303, TLS 1.2 is simply the client's preference and the
      // line is not expected.
      if (c.hello.versions[0] == 0x0304) {
        EXPECT_TRUE(server.Logged("No TLS1.3 cipher suite is selected, disable TLS1.3"));
      }
    }
  }
}

TEST_F(ServerNegotiation, Tls13Refusals) {
  struct Case {
    const char* name;
    HelloSpec hello;
    const char* certificate;
    int protocols;
    // In these rows a refusal with a code of its own (276 or 278) comes with a status text, and
    // one that returns -1 leaves the text empty. The alerts are those of the TLS standard: 40
    // handshake_failure, 47 illegal_parameter, 50 decode_error.
    int rc, alert;
    const char* text;  // the status, "" for none
  };
  auto spec = [](auto change) {
    HelloSpec h;
    change(h);
    return h;
  };
  // The protocols column matters as much as the hello. Suite 0xC02F alone is refused here because
  // 0x3000 leaves no older version to fall back to, whereas the same suite under 0x3F00 ends in
  // TLS 1.2. Likewise 0x3C00 accepts 1.3 and 1.2, so a client with 1.1 and 1.0 shares no version
  // with it.
  const Case cases[] = {
      {"two compression methods", spec([](HelloSpec& h) { h.compression = {0, 1}; }), "rsa", 0x3F00, 278, 40,
       "Could not agree on a compression method"},
      {"no signature_algorithms", spec([](HelloSpec& h) { h.schemes = {}; }), "rsa", 0x3F00, -1, 40, ""},
      {"no scheme the key signs", spec([](HelloSpec& h) { h.schemes = {0x0804, 0x0401}; }), "ec", 0x3F00, 278, 40,
       "Could not agree on a cipher suite"},
      {"PKCS#1 is no TLS 1.3 scheme", spec([](HelloSpec& h) { h.schemes = {0x0401, 0x0501}; }), "rsa", 0x3F00, 278,
       40, "Could not agree on a cipher suite"},
      {"no common group", spec([](HelloSpec& h) { h.groups = {21}, h.shareGroups = {}; }), "rsa", 0x3F00, 278, 40,
       "Could not agree on a group"},
      {"no group at all", spec([](HelloSpec& h) { h.groups = {}, h.shareGroups = {}; }), "rsa", 0x3F00, 278, 40,
       "Could not agree on a group"},
      {"TLS 1.3 only and TLS 1.2 suites", spec([](HelloSpec& h) { h.suites = {0xC02F}; }), "rsa", 0x3000, 278, 40,
       "Could not agree on tls version. Only tls 1.3 is accepted."},
      {"an ECDSA certificate and RSA suites (TLS 1.2)", spec([](HelloSpec& h) { h.suites = {0xC02F, 0x009C}; }), "ec",
       0x0F00, 278, 40, "Could not agree on a cipher suite"},
      {"no version in common", spec([](HelloSpec& h) { h.versions = {0x0302, 0x0301}; }), "rsa", 0x3C00, 276, 40,
       "Negotiate SSL version failed: client wants TLS1.1,TLS1.0"},
      {"a session id of 33 bytes", spec([](HelloSpec& h) { h.sessionId = std::string(33, 's'); }), "rsa", 0x3F00, -1,
       50, ""},
      {"an ffdhe share of 1",
       spec([](HelloSpec& h) {
         // The key_share is written by hand through extra, so shareGroups is emptied.
         h.groups = {256}, h.shareGroups = {};
         // The share list is 260 bytes: 2 for the group, 2 for the key length and 256 for the key.
         // The key is 255 zero bytes and a one, the big-endian number 1 at full ffdhe2048 width,
         // so its length is right and its value alone is the reason for the refusal. A public
         // value of 1 would make the shared secret 1 whatever the server's private key is.
         h.extra = {{51, U16(260) + U16(256) + U16(256) + std::string(255, '\0') + "\x01"}};
       }),
       "rsa", 0x3F00, -1, 47, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server server(c.certificate, c.protocols);
    EXPECT_EQ(server.Receive(1, BuildHello(c.hello)), c.rc);
    EXPECT_EQ(LastAlert(server.owner.written), c.alert);
    EXPECT_EQ(server.owner.lastErrorText, c.text);
    // The refusal comes before any type 2 message, so neither a ServerHello nor a retry request
    // has gone out.
    EXPECT_EQ(server.Hello(), nullptr);
  }
  // Bytes after the extension block, and an extension block whose length
  // runs past the body, are decode errors.
  const std::string whole = BuildHello(HelloSpec());
  // The hello is well formed before the change: one byte too many in the first body, three too few
  // in the second.
  for (const std::string& body : {whole + "x", whole.substr(0, whole.size() - 3)}) {
    Server server;
    EXPECT_EQ(server.Receive(1, body), -1);
    EXPECT_EQ(LastAlert(server.owner.written), 50);
  }
}

TEST_F(ServerNegotiation, HelloRetryRequestThenTheSecondHello) {
  Server server;
  // The default hello carries no share on secp256r1 but does list the group, which is the
  // condition for a retry instead of a refusal.
  server.engine.SetTls13SupportedGroups("ecdhe_secp256r1");
  HelloSpec first;
  first.sessionId = std::string(32, 'i');
  const std::string firstBody = BuildHello(first);
  ASSERT_EQ(server.Receive(1, firstBody), 0);
  // Dropping the five-byte record header leaves the handshake message with its own four-byte
  // header, the form in which TLS hashes messages into the transcript.
  const std::string firstHello = Record(1, firstBody).substr(5);
  // The retry request echoes the session id and names secp256r1 and TLS 1.3.
  const std::string retry = FindMessage(server.Messages(), 2);
  // The body length 0x54 is 84: version 2, random 32, session id 1 + 32, suite 2, compression 1,
  // extension length 2 and extensions 12. Those 12 are key_share with group 0x0017 and
  // supported_versions with 0x0304, six bytes each. The string lengths 6 and 17 are given
  // explicitly because the literals contain zero bytes, which would otherwise end them.
  const std::string expected = std::string("\x02\x00\x00\x54\x03\x03", 6) + kRetryRandom + "\x20" + first.sessionId +
                               std::string("\x13\x01\x00\x00\x0c\x00\x33\x00\x02\x00\x17\x00\x2b\x00\x02\x03\x04", 17);
  EXPECT_EQ(Hex(Bs(retry)), Hex(Bs(expected)));
  EXPECT_TRUE(server.Logged("HelloRetryRequest message sent"));
  // The engine goes back to waiting for a hello, so the second one enters through the same step as
  // the first.
  EXPECT_EQ(server.engine.handshakeStep, TlsHandshakeStep::AwaitClientHello);
  // message_hash of the first hello, then the retry request.
  ByteString hash;
  CryptoProvider::ComputeHash(CryptoProvider::HashIdFromName("SHA256"),
                              reinterpret_cast<const uint8_t*>(firstHello.data()), static_cast<int>(firstHello.size()),
                              hash);
  const std::string transcript(reinterpret_cast<const char*>(server.engine.transcript.Bytes()),
                               static_cast<size_t>(server.engine.transcript.Length()));
  // TLS 1.3 replaces the first hello with a synthetic message of type 0xFE whose body is the
  // hello's hash. With a 32-byte SHA-256 hash the transcript is 4 + 32 bytes, then the 88-byte
  // retry request, 124 in all. If the plain hello stayed in, the two sides would derive different
  // keys.
  EXPECT_EQ(Hex(Bs(transcript)), Hex(Bs(std::string("\xfe\0\0\x20", 4) + std::string(hash.Data(), 32) + retry)));
  // The random the engine keeps for its real ServerHello, taken now so it can be compared after
  // the second hello. The retry request showed the reserved value on the wire instead.
  const std::string serverRandom(server.engine.Pending().serverRandom.Data(), 32);

  HelloSpec second = first;
  // The second hello differs from the first in its key share alone.
  second.shareGroups = {23};
  ASSERT_EQ(server.Receive(1, BuildHello(second)), 0) << server.owner.lastErrorText;
  std::vector<std::string> messages = server.Messages();
  // Messages holds all that the server has written so far: index 0 is the retry request and index
  // 1 the ServerHello. Hello() searches by type, which both share, so the second message is picked
  // by its position.
  ASSERT_GE(messages.size(), 2u);
  TlsServerHello hello;
  int offset = 0;
  ASSERT_EQ(hello.Parse(messages[1].data() + 4, offset, static_cast<int>(messages[1].size()) - 4), 0);
  EXPECT_EQ(SelectedGroup(hello), 23);
  EXPECT_EQ(std::string(hello.Random.Data(), 32), serverRandom);  // the random of the first hello stays
  EXPECT_EQ(std::string(hello.SessionId.Data(), 32), first.sessionId);

  // A second hello still without a usable share.
  Server again;
  again.engine.SetTls13SupportedGroups("ecdhe_secp256r1");
  ASSERT_EQ(again.Receive(1, BuildHello(first)), 0);
  // The same hello again still has no share on the requested group. The server does not send a
  // second retry; it ends the handshake.
  EXPECT_EQ(again.Receive(1, BuildHello(first)), -1);
  EXPECT_EQ(LastAlert(again.owner.written), 50);
  // ... or one that turns to TLS 1.2.
  Server turned;
  turned.engine.SetTls13SupportedGroups("ecdhe_secp256r1");
  ASSERT_EQ(turned.Receive(1, BuildHello(first)), 0);
  HelloSpec legacy = first;
  // The retry request already named TLS 1.3, so a second hello without that version contradicts
  // the first and is answered with illegal_parameter (47).
  legacy.versions = {0x0303};
  legacy.suites = {0xC02F};
  EXPECT_EQ(turned.Receive(1, BuildHello(legacy)), -1);
  EXPECT_EQ(LastAlert(turned.owner.written), 47);
}

// A TLS 1.2 hello: ECDHE and RSA suites, the P-256 group.
HelloSpec Hello12(int version = 0x0303) {
  HelloSpec h;
  h.legacyVersion = version;
  // Without a supported_versions list the server has to go by legacyVersion, so the parameter
  // alone decides which version this hello asks for.
  h.versions = {};
  h.suites = {0xC02F, 0x002F};
  h.groups = {23};
  h.shareGroups = {};
  // One PKCS#1 RSA scheme and one ECDSA scheme, so the hello suits servers with an RSA or a P-256
  // key.
  h.schemes = {0x0401, 0x0403};
  return h;
}

TEST_F(ServerNegotiation, LegacyVersionsSentinelAndCompression) {
  // RFC 8446 has a server that could speak TLS 1.3 but settles on less mark the last eight bytes
  // of its random: these seven letters, then 1 for TLS 1.2 or 0 for anything older. A client that
  // also speaks TLS 1.3 can then notice that its offer was tampered with.
  const std::string sentinel("DOWNGRD", 7);
  struct Case {
    const char* name;
    // Whether the mark is expected depends on both columns: 0x3F00 with a 0x0303 hello gives it,
    // 0x0F00 with the same hello does not, because there TLS 1.3 was not on offer.
    int protocols, legacy;
    std::vector<int> compression;
    int version;
    int sentinelLast;  // -1: no sentinel
  } cases[] = {
      {"TLS 1.2 with TLS 1.3 enabled", 0x3F00, 0x0303, {0}, 0x0303, 1},
      {"TLS 1.0 with TLS 1.3 enabled", 0x3FC0, 0x0301, {0}, 0x0301, 0},
      {"TLS 1.1 hello to a TLS 1.2 server", 0x0F00, 0x0302, {0}, 0x0302, -1},
      {"TLS 1.2 without TLS 1.3", 0x0F00, 0x0303, {0}, 0x0303, -1},
      {"compression methods 1 and 0", 0x0F00, 0x0303, {1, 0}, 0x0303, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server server("rsa", c.protocols);
    HelloSpec h = Hello12(c.legacy);
    // Before TLS 1.3 a list of several methods is acceptable as long as 0 is in it, so {1, 0}
    // succeeds here while the TLS 1.3 refusals reject {0, 1}.
    h.compression = c.compression;
    ASSERT_EQ(server.Receive(1, BuildHello(h)), 0) << server.owner.lastErrorText;
    const auto hello = server.Hello();
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(hello->Version, c.version);
    EXPECT_EQ(hello->CompressionMethod, 0);
    // The random is 32 bytes, so its last eight start at 24.
    const std::string tail(hello->Random.Data() + 24, 8);
    if (c.sentinelLast < 0) {
      // Comparing the seven letters without the final byte rules out both endings of the mark.
      EXPECT_NE(tail.substr(0, 7), sentinel);
    } else {
      EXPECT_EQ(tail, sentinel + static_cast<char>(c.sentinelLast));
    }
  }
  // Compression without the null method.
  Server server("rsa", 0x0F00);
  HelloSpec h = Hello12();
  // Method 1 alone leaves nothing in common, since the server agrees to the null method only.
  h.compression = {1};
  EXPECT_EQ(server.Receive(1, BuildHello(h)), 278);
  EXPECT_EQ(server.owner.lastErrorText, "Could not agree on a compression method");
}

TEST_F(ServerNegotiation, FallbackScsv) {
  struct Case {
    const char* name;
    int protocols, legacy;
    bool scsv;
    // Alert 86 is inappropriate_fallback, and -1 means that no alert was written.
    int rc, alert;
  } cases[] = {
      {"TLS 1.2 retry to a TLS 1.3 server", 0x3F00, 0x0303, true, 278, 86},
      {"TLS 1.1 retry to a TLS 1.2 server", 0x0F00, 0x0302, true, 278, 86},
      {"TLS 1.2 retry to a TLS 1.2 server", 0x0F00, 0x0303, true, 0, -1},
      {"TLS 1.1 without the SCSV", 0x0F00, 0x0302, false, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server server("rsa", c.protocols);
    HelloSpec h = Hello12(c.legacy);
    // Suite 0x5600 is the signal of RFC 7507: the client says it is retrying with a lower version
    // than it supports. The server refuses if it could do better than the hello's version. With
    // 0x0F00 its best is TLS 1.2, so a 0x0302 hello is refused and a 0x0303 hello goes through.
    if (c.scsv) h.suites.push_back(0x5600);
    EXPECT_EQ(server.Receive(1, BuildHello(h)), c.rc) << server.owner.lastErrorText;
    EXPECT_EQ(LastAlert(server.owner.written), c.alert);
    EXPECT_EQ(server.Hello() != nullptr, c.rc == 0);
  }
}

TEST_F(ServerNegotiation, LegacyExtensionBlocks) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> extra;
    int rc, alert;
  } cases[] = {
      {"odd supported_groups", {{10, std::string("\0\3\0\x17\0", 5)}}, -1, 50},
      {"signature_algorithms longer than its extension", {{13, std::string("\0\6\4\1", 4)}}, -1, 50},
      {"a 12-byte renegotiation_info in a first handshake", {{0xFF01, "\x0c" + std::string(12, 'v')}}, 286, 47},
      {"renegotiation_info with bytes after it", {{0xFF01, std::string("\0x", 2)}}, 286, 47},
      {"an unknown extension", {{0x1234, "data"}}, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server server("rsa", 0x0F00);
    HelloSpec h = Hello12();
    h.extra = c.extra;
    EXPECT_EQ(server.Receive(1, BuildHello(h)), c.rc);
    EXPECT_EQ(LastAlert(server.owner.written), c.alert);
    if (c.rc == 286) { EXPECT_EQ(server.owner.lastErrorText, "Invalid EXT_RENEGOTIATION_INFO"); }
  }
}

// What the ServerHello of a first TLS 1.2 handshake says of renegotiation.
TEST_F(ServerNegotiation, FirstHandshakeRenegotiationInfo) {
  struct Case {
    const char* name;
    bool extension, scsv;
    int secure;
  } cases[] = {{"empty renegotiation_info", true, false, 1},
               {"the SCSV", false, true, 1},
               {"neither", false, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server server("rsa", 0x0F00);
    HelloSpec h = Hello12();
    h.renegotiationInfo = c.extension;
    // Suite 0x00FF is the other way to announce RFC 5746 support, for clients that do not send the
    // extension. It counts as an empty renegotiation_info.
    if (c.scsv) h.suites.push_back(0x00FF);
    ASSERT_EQ(server.Receive(1, BuildHello(h)), 0);
    EXPECT_EQ(server.engine.secureRenegotiation, c.secure);
    const auto hello = server.Hello();
    ASSERT_NE(hello, nullptr);
    const TlsExtension* info = hello->Extensions.Find(0xFF01);
    // The server answers with the extension just when the client signalled support. A client that
    // stayed silent might reject an extension it never asked for.
    EXPECT_EQ(info != nullptr, c.secure == 1);
    // One zero byte: the length of an empty renegotiated_connection, as there is no earlier
    // handshake to bind to.
    if (info != nullptr) { EXPECT_EQ(Hex(info->Data), "00"); }
  }
}

// A server engine after a TLS 1.2 handshake: open, with the verify data of
// both Finished messages.
struct Renegotiating : Server {
  // Two different fillers, so that a swap of the client's and the server's data would show in the
  // comparison. Twelve bytes is the length of a TLS 1.2 Finished value.
  const std::string clientFinished = std::string(12, 'c'), serverFinished = std::string(12, 's');
  // No handshake is run: the base constructor starts the engine, then the fields a finished
  // handshake would have left are written over it. TLS 1.3 stays enabled in the base, so that a
  // renegotiating hello which offers it puts the version choice to the test.
  explicit Renegotiating(int secure = 1, int version = 0x0303) : Server("rsa", 0x3F00) {
    engine.state = TlsEngineState::Open;
    engine.handshakeStep = TlsHandshakeStep::Complete;
    engine.currentState.version = static_cast<uint16_t>(version);
    engine.currentState.serverRandom.Assign(std::string(32, 'o').data(), 32);
    engine.isTls13 = version == 0x0304 ? 1 : 0;
    engine.secureRenegotiation = secure;
    engine.clientVerifyData.Assign(clientFinished.data(), 12);
    engine.serverVerifyData.Assign(serverFinished.data(), 12);
  }
};

TEST_F(ServerNegotiation, Renegotiation) {
  struct Case {
    const char* name;
    int secure, enabled, version;
    bool extension;
    std::string data;
    bool scsv;
    bool offerTls13;
    int rc, alert, alertLevel;
  };
  const std::string previous(12, 'c');
  // Declining and refusing differ. With renegotiation disabled, or without RFC 5746 in the first
  // handshake, the server sends no_renegotiation (100) and returns 0, so the connection goes on.
  // Once it takes up the hello, a fault ends it: verify data that is empty or wrong, or the SCSV
  // even next to the right data, gives 286. After TLS 1.3 a new hello is an unexpected message
  // (10), but the disabled setting is looked at first and gives the warning instead.
  const Case cases[] = {
      {"the previous client verify data", 1, 1, 0x0303, true, previous, false, false, 0, -1, 0},
      {"a hello that offers TLS 1.3 too", 1, 1, 0x0303, true, previous, false, true, 0, -1, 0},
      {"renegotiation disabled", 1, 0, 0x0303, true, previous, false, false, 0, 100, 1},
      {"a first handshake without RFC 5746", 0, 1, 0x0303, true, previous, false, false, 0, 100, 1},
      {"an empty renegotiation_info", 1, 1, 0x0303, true, "", false, false, 286, 47, 2},
      {"other verify data", 1, 1, 0x0303, true, std::string(12, 'x'), false, false, 286, 47, 2},
      {"the SCSV", 1, 1, 0x0303, true, previous, true, false, 286, 47, 2},
      {"no renegotiation_info", 1, 1, 0x0303, false, "", false, false, -1, 40, 2},
      {"after TLS 1.3", 1, 1, 0x0304, true, previous, false, true, 276, 10, 2},
      {"after TLS 1.3, disabled", 1, 0, 0x0304, true, previous, false, true, 0, 100, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renegotiating server(c.secure, c.version);
    server.engine.renegotiationEnabled = c.enabled;
    HelloSpec h = Hello12();
    // TLS 1.3 comes first in both the versions and the suites, so following the client's order
    // would pick it. The check on 0x0303 further down shows that a renegotiation keeps the version
    // of the open connection.
    if (c.offerTls13) h.versions = {0x0304, 0x0303}, h.suites.insert(h.suites.begin(), 0x1301);
    h.renegotiationInfo = c.extension;
    h.renegotiationData = c.data;
    if (c.scsv) h.suites.push_back(0x00FF);
    EXPECT_EQ(server.Receive(1, BuildHello(h)), c.rc) << server.owner.lastErrorText;
    EXPECT_EQ(LastAlert(server.owner.written), c.alert);
    if (c.alert == 100) {
      EXPECT_TRUE(server.Logged("Renegotiate is disabled. Send NO_RENEGOTIATION alert message."));
      // A record has a five-byte header and an alert starts with its level, so index 5 is the
      // level of the first alert written; 1 is warning.
      EXPECT_EQ(server.owner.written[5], 1);  // a warning
    }
    // A declined renegotiation returns 0 as well, so the absence of an alert is what marks one
    // that began.
    if (c.rc == 0 && c.alert < 0) {
      EXPECT_TRUE(server.Logged("Rehandshake start"));
      EXPECT_EQ(server.engine.renegotiating, 1);
      const auto hello = server.Hello();
      ASSERT_NE(hello, nullptr);
      EXPECT_EQ(hello->Version, 0x0303);
      const TlsExtension* info = hello->Extensions.Find(0xFF01);
      ASSERT_NE(info, nullptr);
      // The length byte 0x18 is 24: twelve bytes of the client's verify data, then twelve of the
      // server's. The order is fixed by RFC 5746, and the client compares the whole value.
      EXPECT_EQ(std::string(info->Data.Data(), static_cast<size_t>(info->Data.Length())),
                "\x18" + previous + server.serverFinished);
    }
  }
}

TEST_F(ServerNegotiation, ResumptionBySessionId) {
  const std::string id(32, 'k');
  for (bool cached : {true, false}) {
    SCOPED_TRACE(cached ? "cached" : "not cached");
    Server server("rsa", 0x0F00);
    if (cached) {
      TlsSessionCacheEntry entry;
      // A TLS 1.2 session is its id and the 48-byte master secret; the filler is looked for again
      // at the end of the loop.
      entry.Set(Bs(id), Bs(std::string(48, 'm')));
      ASSERT_EQ(server.engine.Sessions()->Add(entry), 0);
    }
    HelloSpec h = Hello12();
    h.sessionId = id;
    ASSERT_EQ(server.Receive(1, BuildHello(h)), 0);
    const auto hello = server.Hello();
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(hello->SessionId.Length(), 32);
    // Echoing the id is how a server says that it resumes. For an id it does not know it has to
    // send a different one, or the client would wait for an abbreviated handshake.
    EXPECT_EQ(std::string(hello->SessionId.Data(), 32) == id, cached);
    EXPECT_EQ(server.engine.resumed, cached ? 1 : 0);
    // The step is the same in both cases, so it does not show whether the session was resumed; the
    // recorded calls do.
    EXPECT_EQ(server.engine.handshakeStep, TlsHandshakeStep::AwaitFinished);
    // On resumption the server finishes first: it derives the keys from the cached secret, changes
    // the cipher and sends Finished in answer to the hello. In a full handshake none of this can
    // happen yet, because the client's key exchange is still to come.
    const std::vector<std::string> expected =
        cached ? std::vector<std::string>{"key block", "ChangeCipherSpec", "Finished"} : std::vector<std::string>{};
    EXPECT_EQ(server.engine.calls, expected);
    EXPECT_EQ(FindMessage(server.Messages(), 11).empty(), cached);  // no Certificate when resumed
    if (cached) { EXPECT_EQ(Hex(server.engine.Pending().masterSecret), Hex(Bs(std::string(48, 'm')))); }
  }
}

TEST_F(ServerNegotiation, TheOwnerChoosesTheCertificate) {
  for (bool tls13 : {true, false}) {
    SCOPED_TRACE(tls13 ? "TLS 1.3" : "TLS 1.2");
    Server server("rsa");
    int asked = 0;
    // The owner swaps the certificate from inside the hello's processing by writing another path
    // into store. The server was built with the RSA certificate, so an EC certificate on the wire
    // can come from here alone.
    server.owner.onCertificateRequest = [&](int& type, ByteString& store, ByteString&, ByteString& subject) {
      ++asked;
      EXPECT_EQ(type, 6);
      EXPECT_EQ(Str(subject), "*");
      store.Assign(Keys().File("ec.both.pem").c_str());
      return 0;
    };
    HelloSpec h = tls13 ? HelloSpec() : Hello12();
    // Both an ECDSA and an RSA suite are offered, so the one in the ServerHello shows which key
    // the negotiation went by. 0xC02B means that the suite was settled after the owner's choice.
    if (!tls13) h.suites = {0xC02B, 0xC02F};
    ASSERT_EQ(server.Receive(1, BuildHello(h)), 0) << server.owner.lastErrorText;
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(server.Logged("The certificate is changed in the event SSLConnectionRequest."));
    EXPECT_NE(server.owner.requestSuites.find(tls13 ? "TLS_AES_128_GCM_SHA256 (0x1301)"
                                                    : "TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256 (0xc02b),"),
              std::string::npos)
        << server.owner.requestSuites;
    if (tls13) { EXPECT_EQ(server.owner.requestSchemes, "rsa_pss_sha256,ecdsa_secp256r1_sha256,ed25519"); }
    // The EC certificate is the one sent, and an ECDSA suite or scheme
    // goes with it.
    const std::string certificate = FindMessage(server.Messages(), 11);
    // The Certificate message carries the DER bytes unchanged, so a substring search finds the
    // certificate without parsing the list around it.
    EXPECT_NE(certificate.find(Keys().Der("ec")), std::string::npos);
    if (tls13) {
      EXPECT_EQ(server.engine.Pending().localSignatureSchemeCode, 0x0403);
    } else {
      EXPECT_EQ(server.Hello()->CipherSuiteCode, 0xC02B);
    }
  }
  // A store that does not open ends the handshake with its code.
  Server server("rsa");
  // The callback itself reports success; the failure shows up when the engine opens the store. As
  // no ServerHello follows, the store is opened before the hello is answered.
  server.owner.onCertificateRequest = [](int&, ByteString& store, ByteString&, ByteString&) {
    store.Assign("/nonexistent/velquor.pem");
    return 0;
  };
  EXPECT_NE(server.Receive(1, BuildHello(HelloSpec())), 0);
  EXPECT_EQ(server.Hello(), nullptr);
}

TEST_F(ServerNegotiation, PreSharedKeyIsReadButNoTicketOpens) {
  // identities: one of 5 bytes with its age; binders: one of 32 bytes.
  const std::string identity = U16(11) + U16(5) + std::string("ticke") + std::string(4, '\0');
  // A binder has a one-byte length (0x20 is 32), so one entry takes 33 bytes and two take 66.
  const std::string oneBinder = U16(33) + "\x20" + std::string(32, 'b');
  const std::string twoBinders = U16(66) + "\x20" + std::string(32, 'b') + "\x20" + std::string(32, 'c');
  struct Case {
    const char* name;
    std::string data;
    int rc;
    const char* text;
  } cases[] = {
      {"one identity, one binder", identity + oneBinder, 0, ""},
      {"one identity, two binders", identity + twoBinders, 276, "Invalid Pre-Shared Key extension"},
      {"binders cut short", identity + U16(33) + "\x20", 1080, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server server;
    HelloSpec h;
    // Extension 45 lists the key exchange modes the client allows with a pre-shared key. Extension
    // 41 follows it because TLS 1.3 requires pre_shared_key to be the last one.
    h.extra = {{45, std::string("\1\1", 2)}, {41, c.data}};
    EXPECT_EQ(server.Receive(1, BuildHello(h)), c.rc);
    EXPECT_EQ(server.owner.lastErrorText, c.text);
    EXPECT_EQ(server.engine.selectedPskIdentity, -1);
    // A ticket the server cannot open is no error: it is passed over, and the handshake goes on
    // with a certificate and no pre_shared_key in the answer.
    if (c.rc == 0) {
      EXPECT_EQ(server.engine.resumed, 0);
      const auto hello = server.Hello();
      ASSERT_NE(hello, nullptr);
      EXPECT_EQ(hello->Extensions.Find(41), nullptr);
      EXPECT_FALSE(FindMessage(server.Messages(), 11).empty());  // a full handshake
    }
  }
}

// The server's check of pre_shared_key against tickets it sealed: the binder
// over the hello without its binders list, the first identity that opens,
// is at most seven days old and whose binder matches.
TEST_F(ServerNegotiation, PreSharedKeyChoosesTheIdentityThatVerifies) {
  Server server;
  const ByteString secret = Bs(std::string(32, '\x42'));
  auto seal = [&](int64_t ageSeconds, int suite) {
    TlsSessionTicket ticket(0x0304, suite, secret);
    // The creation time is moved back before sealing, so the age is part of the sealed ticket and
    // the test needs no waiting.
    ticket.createdAt -= ageSeconds;
    ByteString sealed;
    EXPECT_EQ(ticket.Serialize(sealed), 0);
    return std::string(sealed.Data(), sealed.Length());
  };
  auto identityOf = [](const std::string& ticket) {
    // The age field is zero for every ticket, even those a week old, so the verdict on age comes
    // from the creation time sealed inside the ticket.
    return U16(static_cast<int>(ticket.size())) + ticket + std::string(4, '\0');
  };
  struct Case {
    const char* name;
    std::vector<std::string> tickets;  // the binders are made for each in turn
    int suite;
    int selected;
  } cases[] = {
      {"fresh ticket", {seal(0, 0x1301)}, 0x1301, 0},
      {"first cannot be opened, second verifies", {std::string(128, 'x'), seal(10, 0x1301)}, 0x1301, 1},
      {"issued 604800 s ago", {seal(604800, 0x1301)}, 0x1301, 0},
      {"issued 604801 s ago", {seal(604801, 0x1301)}, 0x1301, -1},
      {"SHA-384 ticket", {seal(0, 0x1302)}, 0x1302, 0},
      {"wrong binder", {seal(0, 0x1301)}, 0x1302, -1},  // binder made with the other hash
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string identities;
    for (const std::string& t : c.tickets) identities += identityOf(t);
    const std::string prefix =
        "\x01\x00\x01\x00 a hello up to its binders " + U16(static_cast<int>(identities.size())) + identities;
    std::string binders;
    for (size_t i = 0; i < c.tickets.size(); ++i) {
      ByteString binder;
      // A binder covers the hello up to the end of the identities. It cannot cover the binders
      // list, which would then have to contain a hash of itself.
      ASSERT_EQ(server.engine.CalcPskBinder(c.suite, secret, ByteString(), prefix.data(),
                                            static_cast<int>(prefix.size()), binder),
                0);
      binders += std::string(1, static_cast<char>(binder.Length())) + std::string(binder.Data(), binder.Length());
    }
    const std::string list = U16(static_cast<int>(binders.size())) + binders;
    // The extension and the hello end in the same list. The engine gets both: the extension to
    // read the identities and binders from, and the hello to hash without that list.
    const std::string extension = U16(static_cast<int>(identities.size())) + identities + list;
    const std::string hello = prefix + list;
    WireBuffer in, helloBytes;
    in.AttachBytes(extension.data(), 0, static_cast<int>(extension.size()));
    helloBytes.AttachBytes(hello.data(), 0, static_cast<int>(hello.size()));
    // A start value that no case expects, so a check that forgot to set the result would not pass
    // for "none selected".
    int selected = 7;
    TlsSessionTicket chosen;
    ASSERT_EQ(server.engine.CheckPreSharedKey(in, helloBytes, selected, chosen), 0);
    EXPECT_EQ(selected, c.selected);
    // The chosen ticket is filled in only when an identity verifies; otherwise its secret stays
    // empty.
    EXPECT_EQ(chosen.secret.Length(), c.selected >= 0 ? 32 : 0);
  }
}

TEST(SessionCache, EvictionAndExpiry) {
  TlsSessionCache cache;
  auto entry = [](int n, uint64_t created) {
    TlsSessionCacheEntry e;
    e.Set(Bs("id" + std::to_string(n)), Bs("secret"));
    // The creation time is overwritten after Set, so entries of any age can be made without
    // waiting.
    e.createdMs = created;
    return e;
  };
  const uint64_t now = MonotonicMs();
  // Creation times rise by 1 ms per entry, from 1000 ms ago for id0 to 801 ms ago for id199, so
  // id0 is the oldest without a tie.
  for (int i = 0; i < 200; ++i) ASSERT_EQ(cache.Add(entry(i, now - 1000 + static_cast<uint64_t>(i))), 0);
  // The 201st entry pushes out the oldest one.
  ASSERT_EQ(cache.Add(entry(200, now)), 0);
  // The count is read before the lookups, because a lookup can itself remove an entry.
  EXPECT_EQ(cache.Count(), 200);
  EXPECT_EQ(cache.Find(Bs("id0")), nullptr);
  EXPECT_NE(cache.Find(Bs("id1")), nullptr);
  // Expired ticket entries all go at the next eviction.
  TlsSessionCache tickets;
  tickets.limit = 3;
  for (int i = 0; i < 3; ++i) {
    TlsSessionCacheEntry e = entry(i, now);
    e.ticket.Assign("t");
    // id0 and id1 are expired from the start, while id2 has a minute left.
    e.lifetime = i == 2 ? 60 : 0;  // lifetime 0 has run out
    ASSERT_EQ(tickets.Add(e), 0);
  }
  // The cache is full at three, so this Add has to make room. It drops both expired entries and
  // not just one, which leaves id2 and id9.
  ASSERT_EQ(tickets.Add(entry(9, now)), 0);
  EXPECT_EQ(tickets.Count(), 2);
  EXPECT_NE(tickets.Find(Bs("id2")), nullptr);
  // A lookup that meets an expired entry removes it.
  TlsSessionCache one;
  TlsSessionCacheEntry expired = entry(5, now);
  expired.ticket.Assign("t");
  expired.lifetime = 0;
  one.Add(expired);
  EXPECT_EQ(one.Find(Bs("id5")), nullptr);
  EXPECT_EQ(one.Count(), 0);
  // An empty id matches nothing, so a hello without a session id cannot pick up a session.
  EXPECT_EQ(one.Find(ByteString()), nullptr);
  // Session-id entries expire too, after their lifetime (a day when set).
  EXPECT_EQ(entry(6, now).lifetime, 86400u);
  // Lifetimes are in seconds and creation times in milliseconds. With a lifetime of 10, an entry
  // made 10001 ms ago is 1 ms past its end, and one made 5000 ms ago has half its time left.
  TlsSessionCacheEntry old = entry(6, now - 10001), young = entry(7, now - 5000);
  old.lifetime = young.lifetime = 10;
  EXPECT_FALSE(old.IsValid());
  EXPECT_TRUE(young.IsValid());
}

}  // namespace
}  // namespace velquor
