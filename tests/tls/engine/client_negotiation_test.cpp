// The client's hello negotiation in memory: the ClientHello forms the
// enabled versions select, their extensions, key shares and resumption
// offers; scripted ServerHellos (TLS 1.3, HelloRetryRequest, TLS 1.2) with
// the refusals they must meet; ServerHelloDone and HelloRequest.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tls/engine/handshake_steps.h"
#include "tls/engine/memory_owner.h"
#include "tls/messages/hello_records.h"
#include "tls/tls_test_util.h"

namespace velquor {
namespace {

using tls_test::MemoryOwner;

// One in-memory client: the engine writes its records into owner.written and Receive feeds it
// scripted server messages, so no socket is needed. owner is declared before engine and is
// therefore destroyed after it, which keeps the pointer given to Init valid for the engine's whole
// life.
struct Client {
  MemoryOwner owner;
  TlsEngine engine;
  // Sets the engine up but does not start it. A test makes its own settings, such as suites, ALPN
  // or a cached session, between construction and Start, because Start builds the hello from them.
  explicit Client(int protocols, const char* host = "localhost") {
    engine.Init(&owner, 1);
    engine.enabledProtocols = protocols;
    engine.SetRemoteHostName(host);
  }
  // The handshake messages of the records written since `from`.
  std::vector<std::string> Messages(size_t from = 0) const {
    std::vector<std::string> out;
    const std::string& w = owner.written;
    for (size_t i = from; i + 5 <= w.size();) {
      const size_t length = (static_cast<uint8_t>(w[i + 3]) << 8) | static_cast<uint8_t>(w[i + 4]);
      if (w[i] == 22) out.push_back(w.substr(i + 5, length));
      i += 5 + length;
    }
    return out;
  }
  // The description of the last alert record, -1 without one.
  int LastAlert() const {
    int alert = -1;
    const std::string& w = owner.written;
    for (size_t i = 0; i + 5 <= w.size();) {
      const size_t length = (static_cast<uint8_t>(w[i + 3]) << 8) | static_cast<uint8_t>(w[i + 4]);
      if (w[i] == 21 && length == 2) alert = static_cast<uint8_t>(w[i + 6]);
      i += 5 + length;
    }
    return alert;
  }
  // Puts the body behind a handshake header (type and a 24-bit length) and sends it as a single
  // unencrypted record, so it suits messages that come before the server's keys are in use. The
  // record length has two bytes, so body plus 4 must stay below 65536. Returns the engine's own
  // result code.
  int Receive(int type, const std::string& body) {
    std::string message(1, static_cast<char>(type));
    message += static_cast<char>(body.size() >> 16);
    message += static_cast<char>(body.size() >> 8);
    message += static_cast<char>(body.size());
    message += body;
    std::string record = {22, 3, 3, static_cast<char>(message.size() >> 8), static_cast<char>(message.size())};
    record += message;
    return engine.ProcessReceivedBytes(record.data(), static_cast<int>(record.size()));
  }
};

// Takes a message as Messages returns it and skips the 4-byte handshake header. The check is an
// EXPECT because gtest's ASSERT macros need a void function; after a failed parse the caller still
// gets the hello, filled as far as the parser came.
std::shared_ptr<TlsClientHello> ParseHello(const std::string& message) {
  auto hello = std::make_shared<TlsClientHello>();
  int offset = 0;
  EXPECT_EQ(hello->Parse(message.data() + 4, offset, static_cast<int>(message.size()) - 4), 0);
  return hello;
}

// Keeps the order of the hello, because the tests check which extension comes first and which
// last.
std::vector<int> ExtensionTypes(const std::shared_ptr<TlsClientHello>& hello) {
  std::vector<int> types;
  for (int i = 0; i < hello->Extensions.Count(); ++i) types.push_back(hello->Extensions.At(i)->Type);
  return types;
}

std::vector<int64_t> Items(const PackedStringList& list) {
  std::vector<int64_t> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list.GetItemAsInt64(i));
  return out;
}

TEST(ClientHello, FormsByProtocolMask) {
  // rc is what Start must return, and an empty form means that nothing may be written. 0x0400 is
  // one bit of the 0x0C00 pair that selects TLS 1.2 and is refused by itself. 0x0030 is refused
  // alone too, but next to 0x0C00 it turns the hello into the SSL 2 form.
  struct Case {
    int mask;
    int rc;
    const char* form;  // "", "ssl2", "tls12", "tls13"
  } cases[] = {{0x0400, 278, ""},       {0x0030, 278, ""},       {0x000C, 278, ""}, {0x0C30, 0, "ssl2"},
               {0x0FC0, 0, "tls12"},    {0x3000, 0, "tls13"},    {0x3C00, 0, "tls13"}};
  for (const Case& c : cases) {
    // The trace shows the mask in decimal: 0x3C00 appears as 15360.
    SCOPED_TRACE(c.mask);
    Client client(c.mask);
    EXPECT_EQ(client.engine.Start(), c.rc);
    const std::string& w = client.owner.written;
    if (std::string(c.form).empty()) {
      EXPECT_TRUE(w.empty());
      EXPECT_EQ(client.owner.lastErrorText, "No supported protocol versions enabled");
      continue;
    }
    if (std::string(c.form) == "ssl2") {
      // 2-byte header with the top bit, CLIENT-HELLO, version, three lengths,
      // three-byte specs, the 16-byte challenge.
      ASSERT_GE(w.size(), 11u);
      // The length leaves out the two header bytes. With 20 specs the hello has 11 + 60 + 16 = 87
      // bytes, so the header reads 0x8000 | 85 = 0x8055.
      EXPECT_EQ(((static_cast<uint8_t>(w[0]) << 8) | static_cast<uint8_t>(w[1])), 0x8000 | (w.size() - 2));
      EXPECT_EQ(w[2], 1);
      EXPECT_EQ(w.substr(3, 2), std::string("\x03\x03", 2));
      const int specs = (static_cast<uint8_t>(w[5]) << 8) | static_cast<uint8_t>(w[6]);
      EXPECT_EQ(specs % 3, 0);
      EXPECT_EQ(w.substr(9, 2), std::string("\x00\x10", 2));
      // The sum leaves no room for a session id between the specs and the challenge.
      EXPECT_EQ(w.size(), 11u + specs + 16);
      // A spec with a leading zero byte carries an ordinary two-byte suite code in the other two;
      // SSL 2's own ciphers have a nonzero first byte.
      for (int i = 0; i < specs; i += 3) EXPECT_EQ(w[11 + i], 0);
      // The key derivation needs a 32-byte client random, but the challenge has 16 bytes. It is
      // right-aligned, with zeros in the first half.
      const ByteString& random = client.engine.Pending().clientRandom;
      EXPECT_EQ(std::string(random.Data(), 16), std::string(16, '\0'));
      EXPECT_EQ(std::string(random.Data() + 16, 16), w.substr(w.size() - 16));
      // The handshake hash of an SSL 2 hello starts after the 2-byte record header, so the
      // transcript is two bytes shorter than the output.
      EXPECT_EQ(client.engine.transcript.Length(), static_cast<int>(w.size()) - 2);
      continue;
    }
    const std::vector<std::string> messages = client.Messages();
    ASSERT_EQ(messages.size(), 1u);
    const auto hello = ParseHello(messages[0]);
    // Stays at TLS 1.2 even when TLS 1.3 is offered; the real offer is in supported_versions,
    // checked below.
    EXPECT_EQ(hello->LegacyVersion, 0x0303);
    const std::vector<int> types = ExtensionTypes(hello);
    auto has = [&](int type) { return std::find(types.begin(), types.end(), type) != types.end(); };
    PackedStringList versions;
    hello->GetSupportedVersions(versions);
    if (c.mask == 0x3000) {
      EXPECT_EQ(Items(versions), (std::vector<int64_t>{0x0304}));
      // TLS 1.3 suites have 0x13 as their high byte, for example 0x1301 >> 8 = 0x13. A client
      // without TLS 1.2 must not list older suites.
      for (int64_t code : Items(hello->CipherSuites)) EXPECT_EQ(code >> 8, 0x13) << code;
    }
    if (c.mask == 0x3C00) {
      EXPECT_EQ(Items(versions), (std::vector<int64_t>{0x0304, 0x0303}));
      EXPECT_FALSE(has(11));
      // A server that picks TLS 1.2 learns of secure renegotiation.
      EXPECT_TRUE(has(0xFF01));
      // supported_versions leads and session_ticket closes the hello as long as no TLS 1.3 ticket
      // is offered. With one, pre_shared_key takes the last place, as ResumptionOffers shows.
      EXPECT_EQ(types.front(), 43);
      EXPECT_EQ(types.back(), 35);
    }
    if (c.mask == 0x0FC0) {
      // The exact list also proves that no ALPN extension (16) is sent when no protocols were set.
      EXPECT_EQ(types, (std::vector<int>{0, 10, 11, 13, 23, 0xFF01, 35}));
      EXPECT_FALSE(has(43));
    }
  }
}

TEST(ClientHello, Tls13KeySharesGroupsAndNames) {
  Client client(0x3C00);
  ASSERT_EQ(client.engine.Start(), 0);
  const auto hello = ParseHello(client.Messages()[0]);
  PackedStringList groups;
  hello->Extensions.Find(10)->GetSupportedGroups(groups);
  // X25519, X448, P-256, P-384, P-521, then the five ffdhe groups from 2048 to 8192 bits.
  EXPECT_EQ(Items(groups), (std::vector<int64_t>{29, 30, 23, 24, 25, 256, 257, 258, 259, 260}));
  LazyPointerArray<KeyShareEntry> shares;
  ASSERT_EQ(hello->Extensions.Find(51)->GetKeyShares(shares), 0);
  // Shares of X25519 and P-256 only; the other groups by a retry request.
  ASSERT_EQ(shares.Count(), 2);
  // The lengths are those of the public values: 32 bytes for X25519, and for P-256 an uncompressed
  // point of 1 + 32 + 32 = 65 bytes.
  const struct {
    int group;
    int length;
  } expected[] = {{29, 32}, {23, 65}};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(shares.At(i)->Group, expected[i].group);
    EXPECT_EQ(shares.At(i)->KeyExchange.Length(), expected[i].length);
  }
  EXPECT_EQ(client.engine.Work().clientKeyShares.Count(), 2);

  // server_name only for host names; an ALPN item of 300 bytes is left out.
  struct Name {
    const char* host;
    bool sni;
  } names[] = {{"192.168.1.10", false}, {"::1", false}, {"www.example.com", true}, {"cafe.de", true}};
  for (const Name& n : names) {
    SCOPED_TRACE(n.host);
    Client c(0x0C00, n.host);
    // ALPN gives each name a one-byte length, so a name can have at most 255 bytes. The 300-byte
    // one cannot be encoded, and its neighbours must survive its removal.
    c.engine.SetAlpnProtocols(("h2," + std::string(300, 'x') + ",http/1.1").c_str());
    // With the switch off, extension 23 must vanish from the hello; FormsByProtocolMask sees it
    // present without this setting.
    c.engine.useExtendedMasterSecret = 0;
    ASSERT_EQ(c.engine.Start(), 0);
    const auto h = ParseHello(c.Messages()[0]);
    EXPECT_EQ(h->Extensions.Find(0) != nullptr, n.sni);
    EXPECT_EQ(h->Extensions.Find(23), nullptr);
    ByteString alpn;
    h->Extensions.Find(16)->GetAlpnProtocols(alpn);
    EXPECT_STREQ(alpn.CStr(), "h2,http/1.1");
  }
  Client allLong(0x0C00);
  allLong.engine.SetAlpnProtocols(std::string(300, 'y').c_str());
  ASSERT_EQ(allLong.engine.Start(), 0);
  // When no name is left the extension is still sent, holding just the two-byte length of an empty
  // list.
  EXPECT_EQ(ParseHello(allLong.Messages()[0])->Extensions.Find(16)->Data.Length(), 2);
  // Only RSA and DHE suites: no supported_groups, no ec_point_formats.
  Client rsa(0x0C00);
  rsa.engine.SetEnabledCipherSuites("TLS_RSA_WITH_AES_128_GCM_SHA256;TLS_DHE_RSA_WITH_AES_128_GCM_SHA256");
  ASSERT_EQ(rsa.engine.Start(), 0);
  const auto r = ParseHello(rsa.Messages()[0]);
  EXPECT_EQ(r->Extensions.Find(10), nullptr);
  EXPECT_EQ(r->Extensions.Find(11), nullptr);
}

TEST(ClientHello, ResumptionOffers) {
  // A TLS 1.2 ticket rides in session_ticket; without one it is empty.
  Client twelve(0x0C00);
  twelve.engine.resumptionEnabled = 1;
  // The entry is filled through the reference before Start. A creation time of now and a lifetime
  // of an hour make the ticket fresh, and the host name is the one Client sets by default.
  TlsSessionCacheEntry& ticketed = *twelve.engine.MakeCachedSession();
  ticketed.ticket.Assign("opaque ticket");
  ticketed.lifetime = 3600;
  ticketed.createdMs = MonotonicMs();
  ticketed.hostName.Assign("localhost");
  ASSERT_EQ(twelve.engine.Start(), 0);
  EXPECT_STREQ(ParseHello(twelve.Messages()[0])->Extensions.Find(35)->Data.CStr(), "opaque ticket");

  // A TLS 1.3 ticket: pre_shared_key last, no session_ticket, and a binder
  // over the hello up to its binders list.
  Client client(0x3C00);
  TlsSessionCacheEntry& cached = *client.engine.MakeCachedSession();
  client.engine.resumptionEnabled = 1;
  cached.ticket.Assign("ticket-bytes-of-the-server");
  cached.secret.Assign(std::string(32, '\x5a').c_str());
  // The nonce goes in with its length, since it is a raw byte and not text. CalcPskBinder below
  // gets the same secret and nonce, so both binders come from the same key.
  cached.ticketNonce.Assign("\x01", 1);
  cached.ageAdd = 1000;
  cached.lifetime = 7200;
  // 0x1301 hashes with SHA-256, which is why the binder has 32 bytes.
  cached.cipherSuite = 0x1301;
  cached.createdMs = MonotonicMs();
  cached.hostName.Assign("localhost");
  ASSERT_EQ(client.engine.Start(), 0);
  const std::string message = client.Messages()[0];
  const auto hello = ParseHello(message);
  const std::vector<int> types = ExtensionTypes(hello);
  EXPECT_EQ(types.back(), 41);
  EXPECT_EQ(hello->Extensions.Find(35), nullptr);
  ASSERT_EQ(client.engine.Work().binder.Length(), 32);
  // The binder covers the message, handshake header included, up to the binders list. That list is
  // 2 bytes of list length, 1 byte of binder length and the 32-byte binder, 35 in all. The sum
  // holds because pre_shared_key is the last extension.
  const int prefix = static_cast<int>(message.size()) - 35;
  ByteString binder;
  ASSERT_EQ(client.engine.CalcPskBinder(0x1301, cached.secret, cached.ticketNonce, message.data(), prefix, binder), 0);
  EXPECT_EQ(std::string(binder.Data(), 32), message.substr(message.size() - 32));
  EXPECT_EQ(client.engine.pskOffered, 1);
}

// ---- ServerHello ------------------------------------------------------------

std::string Random(char fill, const std::string& tail = "") {
  std::string r(32, fill);
  return r.substr(0, 32 - tail.size()) + tail;
}

// A HelloRetryRequest has the type and layout of a ServerHello and is told apart by this fixed
// random, so the ServerHello helper below builds both.
const std::string kHelloRetry = tls_test::FromHex("cf21ad74e59a6111be1d8c021e65b891c2a211167abb8c5e079e09e2c8a8339c");

// Builds the message body without the handshake header, which Receive adds. Takes ownership of the
// extensions: they are copied and then deleted, so a pointer may be passed in just one call and
// not used afterwards.
std::string ServerHello(int version, const std::string& random, int suite, const std::vector<TlsExtension*>& extensions,
                        const std::string& sessionId = "") {
  TlsServerHello hello;
  hello.Version = version;
  hello.Random.Assign(random.data(), static_cast<int>(random.size()));
  hello.SessionId.Assign(sessionId.data(), static_cast<int>(sessionId.size()));
  hello.CipherSuiteCode = suite;
  for (TlsExtension* e : extensions) {
    TlsExtension* copy = hello.Extensions.AppendNew();
    copy->Type = e->Type;
    copy->Data.CopyFrom(e->Data);
    delete e;
  }
  WireBuffer out;
  hello.Serialize(out);
  // Serialize writes a two-byte zero length even for an empty block. Cutting it off gives the
  // older form of the message, which ends after the compression byte.
  if (extensions.empty()) out.AssignBytes(out.Bytes(), 0, out.Length() - 2);  // no extensions block
  return std::string(reinterpret_cast<const char*>(out.Bytes()), static_cast<size_t>(out.Length()));
}

// The caller owns the result until it is handed to ServerHello, which deletes it. The data is
// taken as it stands, so malformed extensions can be built too.
TlsExtension* Raw(int type, const std::string& data) {
  auto* e = new TlsExtension();
  e->Type = type;
  e->Data.Assign(data.data(), static_cast<int>(data.size()));
  return e;
}
// In a ServerHello this extension is a single two-byte version, without the list length a
// ClientHello has.
TlsExtension* Version13() { return Raw(43, std::string("\x03\x04", 2)); }
// The key passes through c_str and ends at its first zero byte, so this fits text keys only.
TlsExtension* KeyShare(int group, const std::string& key) {
  auto* e = new TlsExtension();
  e->SetKeyShare(group, ByteString(key.c_str()));
  e->Data.Assign(e->Data.Data(), e->Data.Length());
  return e;
}
// The share has the right length for X25519, but no private key goes with it. None is needed: the
// test looks at the client's state after the ServerHello and sends nothing encrypted.
TlsExtension* X25519Share() {
  std::string key(32, '\x09');
  auto* e = new TlsExtension();
  ByteString k;
  k.Assign(key.data(), 32);
  e->SetKeyShare(29, k);
  return e;
}

TEST(ServerHello, Tls13RefusalsAndTheKeySchedule) {
  // The eight bytes with which a TLS 1.3 server that settles for TLS 1.2 ends its random. The
  // explicit length keeps the string at those eight bytes.
  const std::string downgrade = std::string("DOWNGRD\x01", 8);
  struct Case {
    const char* name;
    std::string body;
    int rc;
    // The description the client must send, or -1 for no alert at all. The version that is not
    // enabled ends with result 276 and no alert, while the other refusals return -1 and send one.
    int alert;
  } cases[] = {
      {"suite not offered", ServerHello(0x0303, Random('a'), 0x1234, {Version13(), X25519Share()}), -1, 47},
      {"TLS 1.2 suite in a TLS 1.3 ServerHello", ServerHello(0x0303, Random('a'), 0xC02F, {Version13(), X25519Share()}),
       -1, 47},
      {"downgrade sentinel", ServerHello(0x0303, Random('a', downgrade), 0xC02F, {}), -1, 47},
      {"pre_shared_key never offered",
       ServerHello(0x0303, Random('a'), 0x1301, {Version13(), X25519Share(), Raw(41, std::string("\0\0", 2))}), -1,
       110},
      {"key share of a group not offered", ServerHello(0x0303, Random('a'), 0x1301, {Version13(), KeyShare(30, "k")}),
       -1, 47},
      {"no key share", ServerHello(0x0303, Random('a'), 0x1301, {Version13()}), -1, 47},
      {"retry for secp224r1",
       ServerHello(0x0303, kHelloRetry, 0x1301, {Version13(), Raw(51, std::string("\0\x15", 2))}),
       -1, 50},
      {"version not enabled", ServerHello(0x0302, Random('a'), 0xC013, {}), 276, -1},
      {"good ServerHello", ServerHello(0x0303, Random('a'), 0x1301, {Version13(), X25519Share()}), 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new client for each case, because a ServerHello moves the handshake on or ends it.
    Client client(0x3C00);
    ASSERT_EQ(client.engine.Start(), 0);
    EXPECT_EQ(client.Receive(2, c.body), c.rc);
    EXPECT_EQ(client.LastAlert(), c.alert);
    if (std::string(c.name) == "good ServerHello") {
      // The handshake keys are in force in both directions.
      EXPECT_EQ(client.engine.handshakeStep, TlsHandshakeStep::AwaitEncryptedExtensions);
      EXPECT_EQ(client.engine.currentState.KeyShareGroup(), 29);
      // Everything after a TLS 1.3 ServerHello is encrypted, so both directions must have switched
      // before EncryptedExtensions is read.
      EXPECT_EQ(client.engine.currentState.readSelection.Active, 1);
      EXPECT_EQ(client.engine.currentState.writeSelection.Active, 1);
      EXPECT_EQ(client.engine.isTls13, 1);
    }
  }
  // TLS 1.2 disabled but TLS 1.3 on: a TLS 1.2 ServerHello passes the
  // version test; the sentinel is accepted when TLS 1.3 is off.
  Client noTls12(0x3000);
  ASSERT_EQ(noTls12.engine.Start(), 0);
  EXPECT_EQ(noTls12.Receive(2, ServerHello(0x0303, Random('b'), 0x1301, {})), -1);  // a TLS 1.3 suite in TLS 1.2
  Client legacy(0x0C00);
  legacy.engine.SetEnabledCipherSuites("TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256");
  ASSERT_EQ(legacy.engine.Start(), 0);
  EXPECT_EQ(legacy.Receive(2, ServerHello(0x0303, Random('a', downgrade), 0xC02F, {})), 0);
  // The engine goes straight to AwaitServerHelloDone, so this step by itself does not tell whether
  // a Certificate has come. DoneAndHelloRequest covers the case where it has not.
  EXPECT_EQ(legacy.engine.handshakeStep, TlsHandshakeStep::AwaitServerHelloDone);
}

TEST(ServerHello, HelloRetryRequest) {
  Client client(0x3C00);
  ASSERT_EQ(client.engine.Start(), 0);
  // Kept with its handshake header, because the message_hash below is taken over the whole
  // message.
  const std::string first = client.Messages()[0];
  const std::string random(client.engine.Pending().clientRandom.Data(), 32);
  // The end of the first flight is a record boundary, so Messages(written) returns just what the
  // retry request brings out.
  const size_t written = client.owner.written.size();
  // The key_share of a retry names a group without a key, here 0x001e = 30 (X448). The cookie is a
  // two-byte length of 3 and the bytes abc.
  const std::string retry =
      ServerHello(0x0303, kHelloRetry, 0x1301,
                  {Version13(), Raw(51, std::string("\0\x1e", 2)), Raw(44, std::string("\0\3abc", 5))});
  ASSERT_EQ(client.Receive(2, retry), 0);
  const std::vector<std::string> second = client.Messages(written);
  ASSERT_EQ(second.size(), 1u);
  const auto hello = ParseHello(second[0]);
  // The second hello repeats the first apart from what the retry changes, so the random must not
  // be drawn anew.
  EXPECT_EQ(std::string(hello->Random.Data(), 32), random);
  LazyPointerArray<KeyShareEntry> shares;
  hello->Extensions.Find(51)->GetKeyShares(shares);
  // The new share replaces the two first ones, and an X448 public value has 56 bytes. The list of
  // supported groups stays at its ten entries.
  ASSERT_EQ(shares.Count(), 1);
  EXPECT_EQ(shares.At(0)->Group, 30);
  EXPECT_EQ(shares.At(0)->KeyExchange.Length(), 56);
  PackedStringList groups;
  hello->Extensions.Find(10)->GetSupportedGroups(groups);
  EXPECT_EQ(groups.Count(), 10);
  EXPECT_EQ(std::string(hello->Extensions.Find(44)->Data.Data(), 5), std::string("\0\3abc", 5));
  // message_hash of the first hello, the retry request, the second hello.
  ByteString hash;
  ASSERT_EQ(CryptoProvider::ComputeHash(CryptoProvider::HashIdFromName("SHA256"),
                                        reinterpret_cast<const uint8_t*>(first.data()), static_cast<int>(first.size()),
                                        hash),
            0);
  // Rebuilds the header that Receive sent. Two zero bytes and one size byte are enough because the
  // body is short: 40 bytes up to the extensions and 6 + 6 + 9 for the three of them make 61.
  std::string retryMessage = std::string(1, 2) + std::string("\0\0", 2) + static_cast<char>(retry.size()) + retry;
  // message_hash is a made-up message of type 254 whose length, 0x20, is that of the SHA-256 hash.
  // It stands in the transcript in place of the first hello.
  const std::string expected = std::string("\xfe\0\0\x20", 4) + std::string(hash.Data(), 32) + retryMessage + second[0];
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(client.engine.transcript.Bytes()),
                        static_cast<size_t>(client.engine.transcript.Length())),
            expected);
  // A second retry request is unexpected.
  EXPECT_EQ(client.Receive(2, retry), -1);
  EXPECT_EQ(client.LastAlert(), 10);
}

TEST(ServerHello, Tls12ExtensionsRenegotiationInfoAndResumption) {
  // The bytes are the list length 3, the name length 2 and h2. The second answer holds 1 + 2 + 1 +
  // 8 = 12 bytes of names and is refused, as a server has to pick exactly one. Both objects are
  // deleted by the ServerHello call that uses them, so each may stand in one case only.
  auto alpn = Raw(16, std::string("\0\x03\x02h2", 5));
  auto twoNames = Raw(16, std::string("\0\x0c\x02h2\x08http/1.1", 14));
  struct Case {
    const char* name;
    std::string body;
    int rc;
    int alert;
    const char* negotiatedAlpn;
  } cases[] = {
      {"no extensions", ServerHello(0x0303, Random('c'), 0xC02F, {}), 0, -1, ""},
      {"ALPN answer and EMS", ServerHello(0x0303, Random('c'), 0xC02F, {alpn, Raw(23, "")}), 0, -1, "h2"},
      {"ALPN answer of two names", ServerHello(0x0303, Random('c'), 0xC02F, {twoNames}), -1, 50, ""},
      {"good renegotiation_info", ServerHello(0x0303, Random('c'), 0xC02F, {Raw(0xFF01, std::string("\0", 1))}), 0,
       -1, ""},
      {"renegotiation_info with data on a first handshake",
       ServerHello(0x0303, Random('c'), 0xC02F, {Raw(0xFF01, std::string("\x01\xaa", 2))}), -1, 40, ""},
      {"extension running past the block",
       ServerHello(0x0303, Random('c'), 0xC02F, {Raw(23, "")}).substr(0, 40) + std::string("\0\4\0\x17\0\x09", 6), -1,
       50, ""},
      {"suite not offered", ServerHello(0x0303, Random('c'), 0x009C, {}), -1, 47, ""},
      {"suite the table lacks", ServerHello(0x0303, Random('c'), 0xFEFE, {}), -1, 47, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Client client(0x0C00);
    // With 0xC02F as the sole suite on offer, 0x009C is a real suite that the client did not
    // offer, while 0xFEFE is not known to it at all.
    client.engine.SetEnabledCipherSuites("TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256");
    client.engine.SetAlpnProtocols("h2,http/1.1");
    ASSERT_EQ(client.engine.Start(), 0);
    EXPECT_EQ(client.Receive(2, c.body), c.rc);
    EXPECT_EQ(client.LastAlert(), c.alert);
    if (c.rc == 0) {
      EXPECT_STREQ(client.engine.negotiatedAlpn.CStr(), c.negotiatedAlpn);
      EXPECT_EQ(client.engine.handshakeStep, TlsHandshakeStep::AwaitServerHelloDone);
    }
  }
  // The cached session echoed: AwaitFinished, the key block, the log line.
  Client client(0x0C00);
  TlsSessionCacheEntry& cached = *client.engine.MakeCachedSession();
  client.engine.resumptionEnabled = 1;
  // A 32-byte session id and a 48-byte master secret, the sizes TLS 1.2 uses. The id is text
  // without zero bytes, so the comparisons through CStr see all of it.
  cached.Set(tls_test::Bs("0123456789abcdef0123456789abcdef"), tls_test::Bs(std::string(48, 'm')));
  cached.hostName.Assign("localhost");
  ASSERT_EQ(client.engine.Start(), 0);
  EXPECT_EQ(std::string(ParseHello(client.Messages()[0])->SessionId.CStr()), cached.sessionId.CStr());
  // The server accepts resumption by echoing the id. No Certificate or key exchange follows, so
  // the client waits for Finished next.
  EXPECT_EQ(client.Receive(2, ServerHello(0x0303, Random('d'), 0xC02F, {}, cached.sessionId.CStr())), 0);
  EXPECT_EQ(client.engine.handshakeStep, TlsHandshakeStep::AwaitFinished);
  EXPECT_EQ(client.engine.resumed, 1);
  // The key block of the cached master secret keys both directions.
  EXPECT_NE(client.engine.Pending().readSelection.Suite.Reader(), nullptr);
  // In TLS 1.2 an AES-GCM suite takes 4 bytes of its nonce from the key block; the other 8 travel
  // with each record.
  EXPECT_EQ(client.engine.Pending().readSelection.Suite.AeadIv.Length(), 4);
  EXPECT_EQ(client.owner.logs.back(), "Resuming previous SSL session.");
}

TEST(ServerHello, DoneAndHelloRequest) {
  // ServerHelloDone before any Certificate of a suite that needs one, or at
  // another step, is refused; HelloRequest during a handshake is ignored.
  Client client(0x0C00);
  client.engine.SetEnabledCipherSuites("TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256");
  ASSERT_EQ(client.engine.Start(), 0);
  // Returning 0 is not enough: the next call shows that the handshake is still running and judges
  // messages by its step.
  EXPECT_EQ(client.Receive(0, ""), 0);
  EXPECT_EQ(client.Receive(14, ""), 276);
  EXPECT_EQ(client.LastAlert(), 10);

  // After the handshake: renegotiation refused with a warning unless the
  // server agreed on renegotiation_info.
  Client open(0x0C00);
  // Start is not called. The step and state are set by hand, so no keys are in force and the
  // answers below can be read as plain records.
  open.engine.handshakeStep = TlsHandshakeStep::Complete;
  open.engine.state = TlsEngineState::Handshaking;
  EXPECT_EQ(open.Receive(0, ""), 0);
  // no_renegotiation is a warning, so Receive returns 0 and the connection stays usable for the
  // second request.
  EXPECT_EQ(open.LastAlert(), 100);
  EXPECT_EQ(open.owner.logs.back(), "Renegotiate is disabled. Send NO_RENEGOTIATION alert message.");
  // Drops the alert, so that what follows is the answer to the second HelloRequest alone.
  open.owner.written.clear();
  open.engine.renegotiationInfoAgreed = 1;
  open.engine.secureRenegotiation = 1;
  open.engine.clientVerifyData.Assign("client-verify");
  EXPECT_EQ(open.Receive(0, ""), 0);
  const auto again = ParseHello(open.Messages()[0]);
  // A renegotiating client proves the link to the earlier handshake by sending its verify data
  // behind a length byte: client-verify has 13 bytes, hence 0x0d and 14 bytes in all.
  EXPECT_EQ(std::string(again->Extensions.Find(0xFF01)->Data.Data(), 14), std::string("\x0d") + "client-verify");
}

}  // namespace
}  // namespace velquor
