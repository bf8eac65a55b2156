// The key schedule of SSL 3.0 to TLS 1.2 in memory: the key block of each
// kind of suite against openssl's TLS1-PRF (python3's hashlib for the SSL
// 3.0 and export derivations), the Finished against the PRF and the SSL 3.0
// handshake hash against its formula, the ChangeCipherSpec switch, and the
// negotiated-parameter report.
#include <gtest/gtest.h>

#include <string>

#include "tls/engine/memory_owner.h"
#include "tls/engine/record_oracle.h"
#include "tls/keys/master_secret.h"
#include "tls/tls_oracle.h"

namespace velquor {
namespace {

using tls_test::Bs;
using tls_test::FromHex;
using tls_test::Hex;
using tls_test::MemoryOwner;
using tls_test::Pattern;
using tls_test::Str;

// A client engine whose Pending() holds a negotiated suite and secrets.
struct Negotiated {
  MemoryOwner owner;
  TlsEngine engine;
  // The caller can go straight to DeriveKeys or a Finished, because version, suite, randoms and
  // master secret are set here without any handshake. No keys exist until DeriveKeys runs. The
  // values are fixed, so two instances with the same suite and version hold the same secrets.
  Negotiated(uint32_t suite, int version) {
    engine.Init(&owner, 1);
    TlsHandshakeSecrets& p = engine.Pending();
    p.version = static_cast<uint16_t>(version);
    p.readSelection.SelectCode(suite);
    p.writeSelection.SelectCode(suite);
    // Only at 0x0303 does the suite choose the PRF. Earlier versions have a derivation fixed by
    // the protocol, which 0 stands for here.
    p.prfKind = version == 0x0303 ? p.readSelection.Suite.PrfKind : 0;
    // The two randoms use different patterns, so a derivation that joined them in the wrong order
    // would give different bytes and fail the comparison.
    p.clientRandom = Bs(Pattern(32, 1));
    p.serverRandom = Bs(Pattern(32, 2));
    p.masterSecret = Bs(Pattern(48, 3));
  }
  TlsHandshakeSecrets& Pending() { return engine.Pending(); }
};

// The TLS 1.0 PRF and its export key expansion by python3 (hmac, hashlib):
// the client and server final keys and the IV block of RFC 2246, 6.3.
std::string PythonExportKeys(const std::string& block, int keyLength, int finalLength, int ivLength,
                             const ByteString& clientRandom, const ByteString& serverRandom) {
  // The TLS 1.0 PRF splits the secret into halves that share the middle byte when its length is
  // odd: for a 5-byte key half is 3, so MD5 gets bytes 0 to 2 and SHA-1 bytes 2 to 4. The seed is
  // client random then server random, the reverse of the key block's. The IV block uses an empty
  // secret, so it depends on the randoms alone.
  const std::string script =
      "import hmac, hashlib, sys\n"
      "def p_hash(h, secret, seed, n):\n"
      "    out, a = b'', seed\n"
      "    while len(out) < n:\n"
      "        a = hmac.new(secret, a, h).digest()\n"
      "        out += hmac.new(secret, a + seed, h).digest()\n"
      "    return out[:n]\n"
      "def prf(secret, label, seed, n):\n"
      "    half = (len(secret) + 1) // 2\n"
      "    a = p_hash(hashlib.md5, secret[:half], label + seed, n)\n"
      "    b = p_hash(hashlib.sha1, secret[len(secret) - half:], label + seed, n)\n"
      "    return bytes(x ^ y for x, y in zip(a, b))\n"
      "keys, cr, sr = bytes.fromhex(sys.argv[1]), bytes.fromhex(sys.argv[5]), bytes.fromhex(sys.argv[6])\n"
      "k, f, iv = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])\n"
      "c = prf(keys[:k], b'client write key', cr + sr, f)\n"
      "s = prf(keys[k:2 * k], b'server write key', cr + sr, f)\n"
      "print((c + s + prf(b'', b'IV block', cr + sr, 2 * iv)).hex())\n";
  // The arguments must keep the order in which the script reads sys.argv: block, the three
  // lengths, client random, server random. The result is raw bytes: client key, server key, then
  // both IVs.
  return FromHex(tls_test::HexDigits(tls_test::PythonScript(
      script, Hex(Bs(block)) + " " + std::to_string(keyLength) + " " + std::to_string(finalLength) + " " +
                  std::to_string(ivLength) + " " + Hex(clientRandom) + " " + Hex(serverRandom))));
}

TEST(KeyBlock, EachKindOfSuiteTakesItsBytesInOrder) {
  // A four-byte derivation probes for the openssl command. An empty answer skips the whole test
  // before any case runs.
  if (tls_test::OpensslTlsPrf("SHA256", "00", "00", 4).empty()) GTEST_SKIP() << "openssl kdf is missing";
  struct Case {
    const char* name;
    uint32_t suite;
    int version;
    const char* digest;  // of openssl's TLS1-PRF; null for the SSL 3.0 derivation
    // A mac of 0 also marks the AEAD suites, whose block has no MAC keys and whose IV is looked
    // for in a different field.
    int mac, key, iv;    // bytes of each piece
  } cases[] = {
      {"TLS 1.2 AES-128-GCM: 16 + 16 + 4 + 4", 0xC02F, 0x0303, "SHA256", 0, 16, 4},
      {"TLS 1.2 AES-256-GCM-SHA384", 0xC030, 0x0303, "SHA384", 0, 32, 4},
      {"TLS 1.0 AES-256-CBC-SHA: 20 + 20 + 32 + 32 + 16 + 16", 0x0035, 0x0301, "MD5-SHA1", 20, 32, 16},
      {"TLS 1.2 AES-128-CBC-SHA256", 0x003C, 0x0303, "SHA256", 32, 16, 16},
      {"SSL 3.0 3DES-CBC-SHA", 0x000A, 0x0300, nullptr, 20, 24, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Negotiated n(c.suite, c.version);
    TlsHandshakeSecrets& p = n.Pending();
    ASSERT_EQ(n.engine.DeriveKeys(p), 0);
    // Each piece is taken twice, once for each direction: AES-256-CBC-SHA needs 2 * (20 + 32 + 16)
    // = 136 bytes, AES-128-GCM 2 * (0 + 16 + 4) = 40.
    const int length = 2 * (c.mac + c.key + c.iv);
    // Key expansion puts the server random first. Swapping the two would change every byte of the
    // block.
    const ByteString seed = Bs(Str(p.serverRandom) + Str(p.clientRandom));
    // The openssl command takes label and seed as one hex string, so the label is put in front of
    // the seed. The SSL 3.0 derivation has no label and gets the seed alone.
    const std::string block =
        c.digest != nullptr
            ? FromHex(tls_test::OpensslTlsPrf(c.digest, Hex(p.masterSecret), Hex(Bs("key expansion")) + Hex(seed),
                                              length))
            : FromHex(tls_test::PythonSsl3(p.masterSecret, seed, length));
    ASSERT_EQ(static_cast<int>(block.size()), length);
    size_t at = 0;
    // Each call cuts the following n bytes and moves on, so the expectations below must stay in
    // key block order: MAC keys, cipher keys, IVs, the client's before the server's each time. A
    // length of 0 gives an empty string, which requires the MAC keys of AEAD suites to be empty.
    auto next = [&](int n) {
      const std::string piece = block.substr(at, static_cast<size_t>(n));
      at += static_cast<size_t>(n);
      return piece;
    };
    // On a client the write side is the client's.
    CipherSuite& write = p.writeSelection.Suite;
    const CipherSuite& read = p.readSelection.Suite;
    EXPECT_EQ(Str(write.MacKey), next(c.mac));
    EXPECT_EQ(Str(read.MacKey), next(c.mac));
    EXPECT_EQ(Str(write.CipherKey), next(c.key));
    EXPECT_EQ(Str(read.CipherKey), next(c.key));
    const bool aead = c.mac == 0;
    EXPECT_EQ(aead ? Str(write.AeadIv) : Str(write.CipherIv), next(c.iv));
    EXPECT_EQ(aead ? Str(read.AeadIv) : Str(read.CipherIv), next(c.iv));
    // Keyed, not yet in force.
    EXPECT_EQ(p.writeSelection.Active, 0);
    // The record writer must already exist after derivation, although the side stays inactive
    // until the ChangeCipherSpec.
    EXPECT_NE(write.Writer(), nullptr);
  }
}

TEST(KeyBlock, ExportSuiteExpandsItsFiveByteKeys) {
  if (tls_test::OpensslTlsPrf("MD5-SHA1", "00", "00", 4).empty()) GTEST_SKIP() << "openssl kdf is missing";
  Negotiated n(0x0008, 0x0301);  // TLS_RSA_EXPORT_WITH_DES40_CBC_SHA
  TlsHandshakeSecrets& p = n.Pending();
  ASSERT_EQ(n.engine.DeriveKeys(p), 0);
  const ByteString seed = Bs(Str(p.serverRandom) + Str(p.clientRandom));
  // The 50 bytes are two 20-byte MAC keys and two 5-byte cipher keys. Export IVs are not taken
  // from the key block but from the separate IV block.
  const std::string block =
      FromHex(tls_test::OpensslTlsPrf("MD5-SHA1", Hex(p.masterSecret), Hex(Bs("key expansion")) + Hex(seed), 50));
  EXPECT_EQ(Str(p.writeSelection.Suite.MacKey), block.substr(0, 20));
  EXPECT_EQ(Str(p.readSelection.Suite.MacKey), block.substr(20, 20));
  // Bytes 40 to 49 are the two short keys. Each grows to the 8 bytes DES takes, and two 8-byte IVs
  // follow, so the result is 8 + 8 + 16 = 32 bytes.
  const std::string expanded = PythonExportKeys(block.substr(40, 10), 5, 8, 8, p.clientRandom, p.serverRandom);
  ASSERT_EQ(expanded.size(), 32u);
  EXPECT_EQ(Str(p.writeSelection.Suite.CipherKey), expanded.substr(0, 8));
  EXPECT_EQ(Str(p.readSelection.Suite.CipherKey), expanded.substr(8, 8));
  EXPECT_EQ(Str(p.writeSelection.Suite.CipherIv), expanded.substr(16, 8));
  EXPECT_EQ(Str(p.readSelection.Suite.CipherIv), expanded.substr(24, 8));
}

// MD5 and SHA-1 of master || pad_2 || H(messages || sender || master ||
// pad_1), by python3's hashlib.
std::string PythonSsl3Hash(const std::string& sender, const ByteString& master, const std::string& messages) {
  // The pads are 48 bytes for MD5 and 40 for SHA-1, and the two digests are joined in that order,
  // giving 16 + 20 = 36 bytes. An empty sender drops out of the inner hash, which is the form
  // without one.
  const std::string script =
      "import hashlib, sys\n"
      "m, s, msgs = bytes.fromhex(sys.argv[1]), bytes.fromhex(sys.argv[2]), bytes.fromhex(sys.argv[3])\n"
      "def half(h, n):\n"
      "    inner = h(msgs + s + m + b'\\x36' * n).digest()\n"
      "    return h(m + b'\\x5c' * n + inner).digest()\n"
      "print((half(hashlib.md5, 48) + half(hashlib.sha1, 40)).hex())\n";
  // python3 reads an empty hex argument as "".
  return FromHex(tls_test::HexDigits(tls_test::PythonScript(
      script, Hex(master) + " '" + Hex(Bs(sender)) + "' '" + Hex(Bs(messages)) + "'")));
}

TEST(Ssl3HandshakeHash, EqualsTheFormulaForBothSendersAndWithoutOne) {
  const ByteString master = Bs(Pattern(48, 9));
  const std::string messages = Pattern(333, 4);
  struct Case {
    const char* sender;  // null: the CertificateVerify form
    std::string messages;
  } cases[] = {{"CLNT", messages}, {"SRVR", messages}, {nullptr, messages}, {"CLNT", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sender != nullptr ? c.sender : "no sender");
    // The sender is a named local because the call below takes its address, and it has to live
    // until that call returns.
    const ByteString sender = Bs(c.sender != nullptr ? c.sender : "");
    ByteString out;
    // Without a sender the function gets a null pointer, not an empty string, and must still match
    // the formula with nothing in the sender's place. The last case does the same for an empty
    // transcript, passing length 0.
    ASSERT_EQ(Ssl3HandshakeHash(c.sender != nullptr ? &sender : nullptr, master,
                                reinterpret_cast<const uint8_t*>(c.messages.data()),
                                static_cast<int>(c.messages.size()), out),
              0);
    EXPECT_EQ(out.Length(), 36);
    EXPECT_EQ(Str(out), PythonSsl3Hash(c.sender != nullptr ? c.sender : "", master, c.messages));
  }
}

// A client waiting for the server's Finished, the peer's ChangeCipherSpec
// taken, its transcript set.
struct AwaitingFinished : Negotiated {
  // DeriveKeys is not called, since ProcessFinished is fed directly and no record has to be
  // decrypted. What the engine writes therefore goes out in the clear, and LastAlert relies on
  // that.
  AwaitingFinished(uint32_t suite, int version, const std::string& messages) : Negotiated(suite, version) {
    engine.handshakeStep = TlsHandshakeStep::AwaitFinished;
    engine.currentState.CopyFrom(engine.Pending(), 0);
    // Set after the copy, so the flag holds whatever the copy brought along. A Finished that
    // arrives while it is 0 is refused.
    engine.currentState.readSelection.Active = 1;
    engine.transcript.PutBytes(messages.data(), 0, static_cast<int>(messages.size()));
  }
  // The body is the verify data alone, without the four-byte handshake header, and its size is
  // passed as the message length. The return value is the engine's own result code.
  int Receive(const std::string& body) {
    WireBuffer in;
    in.AttachBytes(body.data(), 0, static_cast<int>(body.size()));
    return engine.ProcessFinished(in, static_cast<int>(body.size()));
  }
  // The description of the last alert written, -1 without one.
  int LastAlert() const {
    const std::string& w = owner.written;
    // An unencrypted alert record is seven bytes: type 21, two of version, two of length, then
    // level and description. The type is thus seventh from the end and the description last. The
    // size test keeps the index in range when little or nothing was written.
    return w.size() >= 7 && w[w.size() - 7] == 21 ? static_cast<uint8_t>(w.back()) : -1;
  }
};

TEST(Finished, VerifyDataAgainstThePrfAndTheRefusals) {
  if (tls_test::OpensslTlsPrf("SHA256", "00", "00", 4).empty()) GTEST_SKIP() << "openssl kdf is missing";
  const std::string messages = Pattern(500, 6);
  // This instance only supplies the master secret for the expected value. The clients built later
  // have the same one, because the patterns are fixed.
  AwaitingFinished base(0xC02F, 0x0303, messages);
  const std::string hash = tls_test::OpensslDigest("sha256", messages);
  // The client checks the server's label here, over the hash of the transcript as it stood before
  // this message. TLS 1.2 verify data is 12 bytes.
  const std::string serverFinished = FromHex(tls_test::OpensslTlsPrf(
      "SHA256", Hex(base.engine.currentState.masterSecret), Hex(Bs("server finished")) + hash, 12));
  ASSERT_EQ(serverFinished.size(), 12u);
  std::string altered = serverFinished;
  altered[5] = static_cast<char>(altered[5] ^ 0x40);
  struct Case {
    const char* name;
    std::string body;
    bool beforeChangeCipherSpec;
    int rc;
    // The alert is -1 when none may be sent. 40 is handshake_failure, for a wrong value or length,
    // and 10 is unexpected_message, for a Finished that comes too early.
    int alert;
  } cases[] = {
      {"the server's verify data", serverFinished, false, 0, -1},
      {"one byte short", serverFinished.substr(0, 11), false, 286, 40},
      {"one byte more", serverFinished + "x", false, 286, 40},
      {"one bit changed", altered, false, 286, 40},
      {"before the ChangeCipherSpec", serverFinished, true, 276, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new client, so neither the state nor an alert left by a refused message
    // reaches the next one.
    AwaitingFinished client(0xC02F, 0x0303, messages);
    if (c.beforeChangeCipherSpec) client.engine.currentState.readSelection.Active = 0;
    EXPECT_EQ(client.Receive(c.body), c.rc);
    EXPECT_EQ(client.LastAlert(), c.alert);
    if (c.rc == 0) {
      EXPECT_EQ(Str(client.engine.serverVerifyData), serverFinished);
    } else if (c.rc == 286) {
      EXPECT_EQ(client.owner.lastErrorText, "Could not verify the Finished message received");
    }
  }
  // The client's own: "client finished", kept for renegotiation_info, and
  // added to the transcript as it goes out.
  AwaitingFinished client(0xC02F, 0x0303, messages);
  ASSERT_EQ(client.engine.SendFinished(client.engine.Pending()), 0);
  const std::string clientFinished = FromHex(tls_test::OpensslTlsPrf(
      "SHA256", Hex(client.engine.Pending().masterSecret), Hex(Bs("client finished")) + hash, 12));
  EXPECT_EQ(Str(client.engine.clientVerifyData), clientFinished);
  // The Finished adds 16 bytes, a 4-byte header and 12 of verify data. The expected value above
  // hashes only the first 500, since a Finished does not cover itself.
  EXPECT_EQ(client.engine.transcript.Length(), 500 + 16);
  // SSL 3.0 takes the 36-byte handshake hash with the peer's sender.
  AwaitingFinished ssl3(0x000A, 0x0300, messages);
  EXPECT_EQ(ssl3.Receive(PythonSsl3Hash("SRVR", ssl3.engine.currentState.masterSecret, messages)), 0);
}

TEST(ChangeCipherSpec, SwitchesTheWriteSideToSequenceZero) {
  Negotiated n(0xC02F, 0x0303);
  TlsHandshakeSecrets& p = n.Pending();
  // The keys must be derived before the switch, because the record sent at the end is encrypted
  // with them.
  ASSERT_EQ(n.engine.DeriveKeys(p), 0);
  n.engine.SetRemoteHostName("host.example");
  p.sessionId = Bs("session-id");
  ASSERT_EQ(n.engine.SendChangeCipherSpec(), 0);
  // The length 6 is given because the literal contains a zero byte, at which a plain C string
  // would end. The bytes are type 20, version 3.3, length 1 and the single body byte 1.
  EXPECT_EQ(n.owner.written, std::string("\x14\x03\x03\x00\x01\x01", 6));
  EXPECT_EQ(n.engine.currentState.writeSelection.Active, 1);
  // The directions switch separately: the read side stays as it was until the peer's own
  // ChangeCipherSpec arrives.
  EXPECT_EQ(n.engine.currentState.readSelection.Active, 0);
  // The session is already cached at this point, with its id, host name and master secret. That is
  // why the host name and id were set before sending.
  EXPECT_EQ(Str(n.engine.CachedSession().sessionId), "session-id");
  EXPECT_EQ(Str(n.engine.CachedSession().hostName), "host.example");
  EXPECT_TRUE(n.engine.CachedSession().secret.Equals(p.masterSecret));
  // The next record is the first under the new keys: openssl opens it with
  // sequence number 0.
  n.owner.written.clear();
  ASSERT_EQ(n.engine.SendRecord(22, 0x0303, "hello", 5), 0);
  const tls_test::SuiteCase gcm{"gcm", 0xC02F, 0x0303, 0, "AES-128-GCM", 16, 4, nullptr, 0};
  // The oracle's key and IV are read from the pending secrets after the switch, so these must
  // still hold them.
  tls_test::RecordOracle oracle(gcm, Str(p.writeSelection.Suite.CipherKey), Str(p.writeSelection.Suite.AeadIv), "",
                                false);
  int type = 0;
  std::string data;
  ASSERT_TRUE(oracle.Open(n.owner.written, type, data));
  EXPECT_EQ(type, 22);
  EXPECT_EQ(data, "hello");
}

struct NegotiatedOwner : MemoryOwner {
  TlsNegotiatedParameters seen;
  std::string version, cipher, suite, keyExchange;
  int TlsNegotiated(const TlsNegotiatedParameters& p) override {
    seen = p;
    // The texts are copied into strings so the test can compare them after the callback has
    // returned.
    version = p.version, cipher = p.cipher, suite = p.cipherSuite, keyExchange = p.keyExchange;
    return 0;
  }
};

TEST(HandshakeReport, NamesWhatWasNegotiated) {
  struct Case {
    const char* name;
    uint32_t suite;
    int version;
    int group;
    int renegotiating;
    // The hash part appears only for suites with a separate MAC: SHA1 shows its 20 bytes as 0x14,
    // while the AES-GCM line goes from cipher strength straight to key exchange. A renegotiation
    // logs just a short line, yet its parameters still reach the owner.
    std::string line;
    std::string keyExchange;
  } cases[] = {
      {"TLS 1.2 CBC suite with its hash", 0x002F, 0x0303, 0, 0,
       "Negotiated SSL parameters: Protocol: TLS1.2 Cipher: AES Cipher strength: 128 Hash: SHA1 Hash Strength: 0x14 "
       "Key exchange: RSA Key exchange strength: 0 Local Signature scheme: None Remote Signature scheme: None",
       "RSA"},
      {"TLS 1.3 AEAD suite without one", 0x1302, 0x0304, 29, 0,
       "Negotiated SSL parameters: Protocol: TLS1.3 Cipher: AES-GCM Cipher strength: 256 Key exchange: ecdhe_x25519 "
       "Key exchange strength: 0 Local Signature scheme: None Remote Signature scheme: rsa_pss_sha256",
       "ecdhe_x25519"},
      {"a renegotiation", 0xC02F, 0x0303, 0, 1, "Rehandshake done", "ECDH Ephemeral RSA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NegotiatedOwner owner;
    TlsEngine engine;
    engine.Init(&owner, 1);
    engine.state = TlsEngineState::Handshaking;
    engine.renegotiating = c.renegotiating;
    TlsHandshakeSecrets& current = engine.currentState;
    current.version = static_cast<uint16_t>(c.version);
    current.readSelection.SelectCode(c.suite);
    // Group 29 is x25519 and supplies the key exchange name in the TLS 1.3 case, where the suite
    // itself names none.
    current.KeyShare().Group = c.group;
    current.remoteSignatureSchemeCode = c.version == 0x0304 ? 0x0804 : 0;
    current.masterSecret = Bs(Pattern(48, 1));
    current.prfKind = current.readSelection.Suite.PrfKind;
    // One byte is enough to show that completion empties the transcript, which is checked below.
    // In TLS 1.3 the resumption secret is derived from the transcript hash, so that has to happen
    // before the emptying.
    engine.transcript.PutBytes("x", 0, 1);
    ASSERT_EQ(engine.CompleteHandshake(), 0);
    EXPECT_EQ(owner.logs.back(), c.line);
    // The owner is told of completion for a first handshake only; after a renegotiation the count
    // stays 0.
    EXPECT_EQ(owner.handshakeCompleted, c.renegotiating != 0 ? 0 : 1);
    EXPECT_EQ(owner.keyExchange, c.keyExchange);
    EXPECT_EQ(owner.suite, std::string(current.readSelection.Suite.Name.CStr()));
    EXPECT_EQ(engine.transcript.Length(), 0);
    EXPECT_EQ(engine.handshakeStep, TlsHandshakeStep::Complete);
    // The TLS 1.3 resumption secret is as long as the suite's hash.
    EXPECT_EQ(current.resumptionMasterSecret.Length(), c.version == 0x0304 ? 48 : 0);
  }
}

}  // namespace
}  // namespace velquor
