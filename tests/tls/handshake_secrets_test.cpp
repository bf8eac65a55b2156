// The connection-state record: what Reset and the copies carry, the labels
// and signed content, the direction setters, the premaster encryption, the
// peer-signature check, the temporary RSA key and the strength report.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "crypto/provider/crypto_provider.h"
#include "crypto/pubkey/big_integer_bytes.h"
#include "tls/keys/certificate_key_ops.h"
#include "tls/keys/handshake_secrets.h"
#include "tls/tls_oracle.h"

namespace velquor {
namespace {

using tls_test::Bs;
using tls_test::Hex;
using tls_test::Str;

// One row of the table that drives the reset and copy tests; the function returns a reference, so
// the same row both fills and reads the field.
struct NamedField {
  const char* name;
  ByteString& (*field)(TlsHandshakeSecrets&);
  bool keptByReset;  // also: not copied
};

// A field of the record, or of its handshake traffic keys.
#define RECORD_FIELD(name) [](TlsHandshakeSecrets& r) -> ByteString& { return r.name; }
// Goes through Traffic() on every access, which has to work on a new record too, as Fill relies on
// it.
#define TRAFFIC_FIELD(name) [](TlsHandshakeSecrets& r) -> ByteString& { return r.Traffic().name; }

// The reset and copy tests check just the byte fields listed here. A field added to the record
// needs a row, with the flag set if Reset keeps it and CopyFrom leaves it out.
const NamedField kByteFields[] = {
    {"sessionId", RECORD_FIELD(sessionId), false},
    {"masterSecret", RECORD_FIELD(masterSecret), false},
    {"clientRandom", RECORD_FIELD(clientRandom), false},
    {"serverRandom", RECORD_FIELD(serverRandom), false},
    {"psk", TRAFFIC_FIELD(psk), false},
    {"resumptionMasterSecret", RECORD_FIELD(resumptionMasterSecret), true},
    {"exporterMasterSecret", RECORD_FIELD(exporterMasterSecret), false},
    {"clientEarlyKey", TRAFFIC_FIELD(clientEarlyKey), false},
    {"clientEarlyIv", TRAFFIC_FIELD(clientEarlyIv), false},
    {"clientHandshakeKey", TRAFFIC_FIELD(clientHandshakeKey), false},
    {"clientHandshakeIv", TRAFFIC_FIELD(clientHandshakeIv), false},
    {"clientFinishedKey", TRAFFIC_FIELD(clientFinishedKey), false},
    {"serverHandshakeKey", TRAFFIC_FIELD(serverHandshakeKey), false},
    {"serverHandshakeIv", TRAFFIC_FIELD(serverHandshakeIv), false},
    {"serverFinishedKey", TRAFFIC_FIELD(serverFinishedKey), false},
    {"clientApplicationKey", TRAFFIC_FIELD(clientApplicationKey), false},
    {"clientApplicationIv", TRAFFIC_FIELD(clientApplicationIv), false},
    {"serverApplicationKey", TRAFFIC_FIELD(serverApplicationKey), false},
    {"serverApplicationIv", TRAFFIC_FIELD(serverApplicationIv), false},
    {"clientApplicationSecret", RECORD_FIELD(clientApplicationSecret), false},
    {"serverApplicationSecret", RECORD_FIELD(serverApplicationSecret), false},
    {"certificateRequestContext", TRAFFIC_FIELD(certificateRequestContext), false},
    {"cookie", RECORD_FIELD(cookie), true},
};

// Every field of the record set to a recognisable value.
void Fill(TlsHandshakeSecrets& r) {
  // Each field holds its own name, so a copy that mixes up two fields is caught as well as one
  // that misses a field.
  for (const NamedField& f : kByteFields) f.field(r).Assign(f.name);
  r.hasTemporaryRsaKey = 1;
  // The role is set to server because a new or reset record is a client; the value 1 could not
  // show whether it was copied or reset.
  r.isClient = 0;
  r.certificateRequested = 1;
  r.version = 0x0303;
  r.clientHelloVersion = 0x0303;
  r.prfKind = 2;
  r.temporaryRsaKey.Make()->n.Assign("n");
  r.peerCertificate.SetEncoded("peer", 4);
  r.ownCertificate.SetEncoded("own", 3);
  r.readSelection.SelectCode(0xC02F);
  r.readSelection.SequenceNumber = 9;
  r.readSelection.Active = 1;
  r.writeSelection.SelectCode(0x1301);
  r.writeSelection.SequenceNumber = 4;
  r.writeSelection.Active = 1;
  r.KeyShare().Group = 29;
  r.KeyShare().KeyBits = 256;
  r.remoteSignatureSchemeCode = 0x0804;
  r.localSignatureSchemeCode = 0x0403;
  r.selectedKeyShareGroup = 24;
  r.helloRetryRequest = 1;
}

TEST(TlsHandshakeSecretsTest, ResetEmptiesTheRecordButTheResumptionSecretAndCookie) {
  TlsHandshakeSecrets r;
  Fill(r);
  ASSERT_EQ(r.Reset(), 0);
  // Comparing with the name or with an empty string covers both groups of fields in one loop, and
  // the field name in the message tells which one failed.
  for (const NamedField& f : kByteFields)
    EXPECT_EQ(Str(f.field(r)), f.keptByReset ? f.name : "") << f.name;
  EXPECT_EQ(r.isClient, 1);
  EXPECT_EQ(r.version, 0);
  // None of these values is negative, so a sum of 0 means that each of them is 0.
  EXPECT_EQ(r.hasTemporaryRsaKey + r.certificateRequested + r.clientHelloVersion + r.prfKind, 0);
  EXPECT_FALSE(r.temporaryRsaKey.Exists());
  EXPECT_FALSE(r.peerCertificate.IsLoaded() || r.ownCertificate.IsLoaded());
  for (TlsSuiteSelection* s : {&r.readSelection, &r.writeSelection})
    EXPECT_EQ(s->SequenceNumber + static_cast<uint64_t>(s->Active), 0u);
  EXPECT_EQ(r.KeyShare().KeyBits, 0);
  EXPECT_EQ(r.remoteSignatureSchemeCode + r.localSignatureSchemeCode + r.selectedKeyShareGroup + r.helloRetryRequest,
            0);
}

// Checks the two copies against each other: CopyFrom takes nearly the whole record, with or
// without the cipher selections, while CopySessionFrom takes only what identifies a session.
TEST(TlsHandshakeSecretsTest, CopiesCarryTheirFields) {
  TlsHandshakeSecrets source;
  Fill(source);
  for (int withoutSelections : {0, 1}) {
    SCOPED_TRACE(withoutSelections);
    TlsHandshakeSecrets target;
    // 77 marks the target's own selection. It must survive when selections are left out, and give
    // way to the source's 4 when they are copied.
    target.writeSelection.SequenceNumber = 77;
    ASSERT_EQ(target.CopyFrom(source, withoutSelections), 0);
    for (const NamedField& f : kByteFields) EXPECT_EQ(Str(f.field(target)), f.keptByReset ? "" : f.name) << f.name;
    EXPECT_EQ(target.isClient, 0);
    EXPECT_EQ(target.prfKind, 2);
    EXPECT_EQ(Str(target.peerCertificate.Encoded()), "peer");
    EXPECT_EQ(target.KeyShare().Group, 29);
    EXPECT_EQ(target.helloRetryRequest, 1);
    EXPECT_EQ(target.writeSelection.SequenceNumber, withoutSelections ? 77u : 4u);
    EXPECT_EQ(target.readSelection.Suite.Code, withoutSelections ? 0u : 0xC02Fu);
  }
  TlsHandshakeSecrets session;
  ASSERT_EQ(session.CopySessionFrom(source), 0);
  for (const NamedField& f : kByteFields) {
    const std::string name = f.name;
    // These four are the byte fields a session copy takes; handshake and application keys stay
    // behind.
    const bool copied = name == "sessionId" || name == "masterSecret" || name == "clientRandom" ||
                        name == "serverRandom";
    EXPECT_EQ(Str(f.field(session)), copied ? f.name : "") << f.name;
  }
  EXPECT_EQ(session.version, 0x0303);
  // The source is a server, so 1 shows that the role is not part of a session copy and the new
  // record keeps its default.
  EXPECT_EQ(session.isClient, 1);
  EXPECT_EQ(Str(session.ownCertificate.Encoded()), "own");
  EXPECT_EQ(session.readSelection.Suite.Code, 0u);
  EXPECT_EQ(session.KeyShare().Group, 0);
  // Past the handshake the share and its private key go; the group stays
  // readable, also in a copy.
  source.ReleaseKeyShare();
  EXPECT_FALSE(source.HasKeyShare());
  // The group is read through KeyShareGroup() because KeyShare() would ask for the share that was
  // just released.
  EXPECT_EQ(source.KeyShareGroup(), 29);
  // So do the handshake's traffic keys; a copy of such a record has none.
  source.ReleaseTraffic();
  EXPECT_FALSE(source.HasTraffic());
  TlsHandshakeSecrets after;
  // The target starts with a key of its own, so the copy must actively drop it; merely skipping
  // absent traffic keys would leave a stale one behind.
  after.Traffic().clientHandshakeKey.Assign("stale");
  ASSERT_EQ(after.CopyFrom(source, 0), 0);
  EXPECT_FALSE(after.HasKeyShare());
  EXPECT_EQ(after.KeyShareGroup(), 29);
  EXPECT_FALSE(after.HasTraffic());
}

TEST(TlsHandshakeSecretsTest, FinishedLabelsAndSignedContent) {
  struct Case {
    int version, isClient, own;
    const char* label;
  } cases[] = {
      {0x0303, 1, 1, "client finished"}, {0x0303, 1, 0, "server finished"}, {0x0303, 0, 1, "server finished"},
      {0x0303, 0, 0, "client finished"}, {0x0300, 1, 1, "CLNT"},            {0x0300, 1, 0, "SRVR"},
      {0x0300, 0, 1, "SRVR"},
  };
  // The label names the sender: with own set it is this side, otherwise the peer. Client with own
  // 1 and server with own 0 therefore both give the client label. Version 0x0300 uses the short
  // CLNT and SRVR forms.
  for (const Case& c : cases) {
    TlsHandshakeSecrets r;
    r.version = static_cast<uint16_t>(c.version);
    r.isClient = c.isClient;
    ByteString label;
    ASSERT_EQ(r.FinishedLabel(c.own, label), 0);
    EXPECT_EQ(Str(label), c.label) << c.version << " " << c.isClient << c.own;
  }
  WireBuffer transcript;
  transcript.PutBytes("hello", 0, 5);
  TlsHandshakeSecrets r;
  r.isClient = 0;
  // prfKind also selects the transcript hash, 32 bytes for 1 and 48 for 2. The content is 64
  // spaces, a 33-character label, one zero byte and the hash: 98 + 32 = 130 or 98 + 48 = 146.
  for (int kind : {1, 2}) {
    r.prfKind = kind;
    ByteString content, hash;
    ASSERT_EQ(r.BuildTls13SignedContent(transcript, 1, content), 0);
    ASSERT_EQ(r.TranscriptHash(transcript, hash), 0);
    EXPECT_EQ(content.Length(), kind == 1 ? 130 : 146);
    EXPECT_EQ(Str(content), std::string(64, ' ') + "TLS 1.3, server CertificateVerify" + std::string(1, '\0') +
                                Str(hash));
  }
  ByteString peer;
  ASSERT_EQ(r.BuildTls13SignedContent(transcript, 0, peer), 0);
  // Skips the 64 spaces and takes the 33-character label. This record is a server, so asking for
  // the peer's content must name the client.
  EXPECT_EQ(Str(peer).substr(64, 33), "TLS 1.3, client CertificateVerify");
}

// Client keys belong to what the client sends, so a client puts them in its write selection and a
// server in its read selection. A mix-up would still fill both selections, so each is checked
// under both roles.
TEST(TlsHandshakeSecretsTest, KeySettersChooseTheDirectionByRole) {
  for (int isClient : {1, 0}) {
    TlsHandshakeSecrets r;
    r.isClient = isClient;
    // The suites are selected before any keys are set, on both directions.
    ASSERT_EQ(r.readSelection.SelectCode(0x1301), 0);
    ASSERT_EQ(r.writeSelection.SelectCode(0x1301), 0);
    ASSERT_EQ(r.SetClientCipherKeys(Bs(std::string(16, 'c')), Bs(std::string(12, 'i'))), 0);
    ASSERT_EQ(r.SetServerCipherKeys(Bs(std::string(16, 's')), Bs(std::string(12, 'j'))), 0);
    // Replaces the IVs given with the keys above, so the checks below must find these values and
    // not the runs of i and j.
    ASSERT_EQ(r.SetAeadIvs(Bs("client-iv-12"), Bs("server-iv-12")), 0);
    TlsSuiteSelection& client = isClient ? r.writeSelection : r.readSelection;
    TlsSuiteSelection& server = isClient ? r.readSelection : r.writeSelection;
    EXPECT_EQ(Str(client.Suite.CipherKey), std::string(16, 'c'));
    EXPECT_EQ(Str(server.Suite.CipherKey), std::string(16, 's'));
    EXPECT_EQ(std::string(client.Suite.AeadIv.Data(), 12), "client-iv-12");
    EXPECT_EQ(std::string(server.Suite.AeadIv.Data(), 12), "server-iv-12");
  }
  TlsHandshakeSecrets r;
  ASSERT_EQ(r.readSelection.SelectCode(0x1301), 0);
  ASSERT_EQ(r.writeSelection.SelectCode(0x1301), 0);
  // This record keeps the default client role, so the client's MAC key has to end up on the write
  // side.
  ASSERT_EQ(r.SetMacKeys(Bs("client finished key"), Bs("server finished key")), 0);
  EXPECT_EQ(std::string(r.writeSelection.Suite.MacKey.Data(), r.writeSelection.Suite.MacKey.Length()),
            "client finished key");
}

// Holds the generated keys the tests share. The && chain stops at the first failure and leaves ok
// false, so each test checks ok before it uses a key.
struct RsaKeys {
  RsaKeys() {
    for (AsymmetricKey* k : {&rsa2048, &rsa512}) k->type = AsymmetricKey::kRsa;
    ec.type = AsymmetricKey::kEc;
    ok = CryptoProvider::GenerateRsaKey(2048, rsa2048.rsa, nullptr) == 0 &&
         CryptoProvider::GenerateRsaKey(512, rsa512.rsa, nullptr) == 0 &&
         CryptoProvider::GenerateEcKey(0, ec.ec, 0, nullptr) == 0;
  }
  AsymmetricKey rsa2048, rsa512, ec;
  bool ok = false;
};

// The keys are made on first use and kept for the whole run, since generating a 2048-bit key is
// slow. The reference is shared, so tests must not change the keys.
RsaKeys& Shared() {
  static RsaKeys keys;
  return keys;
}

TEST(TlsHandshakeSecretsTest, PremasterEncryptionWithCertificateOrTemporaryKey) {
  RsaKeys& keys = Shared();
  ASSERT_TRUE(keys.ok);
  // The premaster is 48 bytes: two version bytes and 46 more.
  const ByteString premaster = Bs("\x03\x03" + std::string(46, 'p'));
  TlsHandshakeSecrets client, server;
  server.isClient = 0;
  // The client receives only the public half through the peer certificate, while the server holds
  // the full key as its own certificate's key.
  ASSERT_EQ(keys.rsa2048.CopyPublicTo(*client.peerCertificate.MutableKey()), 0);
  ASSERT_EQ(server.ownCertificate.SetKey(keys.rsa2048), 0);
  ByteString encrypted, decrypted, error;
  ASSERT_EQ(client.Encrypt(premaster, encrypted, error), 0);
  ASSERT_EQ(server.Decrypt(encrypted, decrypted, error), 0);
  EXPECT_EQ(Str(decrypted), Str(premaster));
  EXPECT_TRUE(error.IsEmpty());

  // The export exchange: the server's temporary key, sent to the client.
  RsaKey temporary;
  ASSERT_EQ(server.GetTemporaryRsaKey(temporary), 0);
  EXPECT_EQ(UnsignedFromBytes(temporary.n).BitLength(), 512);
  // With the flag set, both sides use the temporary key although their certificate keys are still
  // in place.
  server.hasTemporaryRsaKey = client.hasTemporaryRsaKey = 1;
  ASSERT_EQ(server.temporaryRsaKey.Make()->CopyFrom(temporary), 0);
  ASSERT_EQ(client.temporaryRsaKey.Make()->CopyFrom(temporary), 0);
  // Without the private exponent the client holds only what a server would send it, so Encrypt has
  // to work from the public values alone.
  client.temporaryRsaKey->d.Clear();
  ByteString small, opened;
  ASSERT_EQ(client.Encrypt(premaster, small, error), 0);
  // 64 bytes is the size of a 512-bit modulus; the 2048-bit certificate key would have given 256.
  EXPECT_EQ(small.Length(), 64);
  ASSERT_EQ(server.Decrypt(small, opened, error), 0);
  EXPECT_EQ(Str(opened), Str(premaster));

  TlsHandshakeSecrets ecClient, ecServer;
  ASSERT_EQ(keys.ec.CopyPublicTo(*ecClient.peerCertificate.MutableKey()), 0);
  ByteString out;
  EXPECT_EQ(ecClient.Encrypt(premaster, out, error), 278);
  EXPECT_EQ(Str(error), "Public Key Encryption only supported with RSA certificates");
  // Cleared so that the text checked next must come from Decrypt. ecServer has no key at all and
  // gets the same code and text as a key that is not RSA.
  error.Clear();
  EXPECT_EQ(ecServer.Decrypt(encrypted, out, error), 278);
  EXPECT_EQ(Str(error), "Public Key Encryption only supported with RSA certificates");
}

// The results tell the cases apart: 144 when there is no peer key to check with, 0 for a match and
// 1 for a signature that does not fit the data.
TEST(TlsHandshakeSecretsTest, PeerSignatureVerdicts) {
  RsaKeys& keys = Shared();
  ASSERT_TRUE(keys.ok);
  const ByteString data = Bs("signed params");
  ByteString signature;
  ASSERT_EQ(CertificateKeyOps::Sign(keys.rsa2048, data.Bytes(), data.Length(), "SHA256", 0, 1, signature), 0);
  TlsHandshakeSecrets r;
  EXPECT_EQ(r.VerifyPeerSignature(data, signature, "SHA256", 0), 144);  // no peer certificate
  ASSERT_EQ(keys.rsa2048.CopyPublicTo(*r.peerCertificate.MutableKey()), 0);
  EXPECT_EQ(r.VerifyPeerSignature(data, signature, "SHA256", 0), 0);
  EXPECT_EQ(r.VerifyPeerSignature(Bs("other params"), signature, "SHA256", 0), 1);
  // The whole DigestInfo is compared: the same digest under another hash name fails.
  EXPECT_NE(r.VerifyPeerSignature(data, signature, "SHA384", 0), 0);
}

TEST(TlsHandshakeSecretsTest, TemporaryRsaKeyNeedAndStrength) {
  RsaKeys& keys = Shared();
  ASSERT_TRUE(keys.ok);
  struct Case {
    const char* name;
    uint32_t suite;
    AsymmetricKey* key;
    int needs;
  } cases[] = {
      {"export, no certificate", 0x0008, nullptr, 1},
      {"export, 2048-bit RSA", 0x0008, &keys.rsa2048, 1},
      {"export, 512-bit RSA", 0x0008, &keys.rsa512, 0},
      {"export, EC key", 0x0014, &keys.ec, 1},
      {"not export", 0x002F, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TlsHandshakeSecrets server;
    server.isClient = 0;
    ASSERT_EQ(server.readSelection.SelectCode(c.suite), 0);
    if (c.key != nullptr) {
      ASSERT_EQ(server.ownCertificate.SetKey(*c.key), 0);
    }
    EXPECT_EQ(server.NeedsTemporaryRsaKey(), c.needs);
  }
  TlsHandshakeSecrets client;
  ASSERT_EQ(client.readSelection.SelectCode(0x002F), 0);
  // With neither a key share nor a peer certificate there is nothing to measure, and the report is
  // 0.
  EXPECT_EQ(client.KeyExchangeStrength(), 0);
  ASSERT_EQ(keys.rsa2048.CopyPublicTo(*client.peerCertificate.MutableKey()), 0);
  EXPECT_EQ(client.KeyExchangeStrength(), 2048);
  client.KeyShare().KeyBits = 256;
  // A key share takes precedence over the certificate key: 256 is reported although the 2048-bit
  // key is still there.
  EXPECT_EQ(client.KeyExchangeStrength(), 256);
  TlsHandshakeSecrets exportServer;
  exportServer.isClient = 0;
  ASSERT_EQ(exportServer.readSelection.SelectCode(0x0008), 0);
  // The export server reports 512, the size of its temporary key, without a certificate and before
  // any such key was requested.
  EXPECT_EQ(exportServer.KeyExchangeStrength(), 512);
}

TEST(TlsHandshakeSecretsTest, TemporaryRsaKeyBelongsToItsRecord) {
  // Made once until the next Reset of the same record; another engine's
  // records neither share nor discard it, even from another thread.
  TlsHandshakeSecrets a, b;
  RsaKey first, again, afterOtherReset, afterOwnReset;
  ASSERT_EQ(a.GetTemporaryRsaKey(first), 0);
  ASSERT_EQ(a.GetTemporaryRsaKey(again), 0);
  EXPECT_EQ(Hex(first.n), Hex(again.n));
  // The thread touches only b and is joined before a is used again, so the two records are never
  // used at once without need of a lock. Repeated resets of b give a key shared between records
  // every chance to be replaced.
  std::thread other([&b] {
    RsaKey k;
    for (int i = 0; i < 3; ++i) {
      b.Reset();
      b.GetTemporaryRsaKey(k);
    }
  });
  other.join();
  ASSERT_EQ(a.GetTemporaryRsaKey(afterOtherReset), 0);
  // An equal modulus means the same key, so b's resets and new keys had no effect on a.
  EXPECT_EQ(Hex(first.n), Hex(afterOtherReset.n));
  ASSERT_EQ(a.Reset(), 0);
  ASSERT_EQ(a.GetTemporaryRsaKey(afterOwnReset), 0);
  // The record's own Reset discards the key, and the next request makes a new one with a different
  // modulus.
  EXPECT_NE(Hex(first.n), Hex(afterOwnReset.n));
}

TEST(TlsHandshakeSecretsTest, StripLeadingZeroTakesOneByte) {
  // At most one byte goes, and only if it is zero: 000001 becomes 0001 and keeps its second zero,
  // 0100 stays whole, and empty input is accepted.
  for (const auto& [in, out] : {std::pair<std::string, std::string>{"000001", "0001"}, {"0100", "0100"}, {"", ""}}) {
    ByteString bytes = Bs(tls_test::FromHex(in));
    ASSERT_EQ(TlsHandshakeSecrets::StripLeadingZero(bytes), 0);
    EXPECT_EQ(Hex(bytes), out);
  }
}

}  // namespace
}  // namespace velquor
