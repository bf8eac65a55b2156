// Peer records into the engine's handshake steps: alerts, ChangeCipherSpec,
// SSL 2.0-format hellos and handshake messages cut, carried across records
// and dispatched, in both roles and at the steps where EncryptedExtensions,
// EndOfEarlyData and KeyUpdate are taken.
//
// First byte: bit 0 the role (1 client), bit 1 TLS 1.3, bits 2-3 the step
// (0 awaiting the first hello, 1 EncryptedExtensions, 2 EndOfEarlyData, 3
// open after the handshake), bit 4 a pending master secret. Second byte: the
// chunk size (0 = all at once). The rest are the received bytes.
//
// With bit 5 set the engine's own client negotiation takes the bytes
// instead: a client that has sent its hello (TLS 1.3 and 1.2 with bit 1,
// TLS 1.0 to 1.2 without) meets them as the server's flight (ServerHello,
// HelloRetryRequest, EncryptedExtensions, CertificateRequest of both forms,
// Certificate with the peer check and chain building, CertificateVerify,
// ServerHelloDone, HelloRequest); bit 2 gives it a cached session to resume,
// bit 3 offers the anonymous suites as well and takes any certificate, so
// that the ServerKeyExchange, the ClientKeyExchange and the ChangeCipherSpec
// after it are reached with the real key exchange (without bit 3 the key
// schedule stands aside, so that the TLS 1.3 flight is read in the clear),
// bit 4 gives it a certificate key of its own.
//
// With bit 6 set the bytes after the second are the body of one message for
// the key-exchange steps: the second byte picks the message (bits 0-2:
// ServerKeyExchange, TLS 1.3 CertificateVerify, TLS 1.2 Finished, TLS 1.3
// Finished, a server's ClientKeyExchange, NewSessionTicket of TLS 1.3 and of
// TLS 1.2), the suite (bits 3-5) and the version (bits 6-7).
//
// With bit 7 set (and bits 5 and 6 clear) the engine's server negotiation
// takes them: the client's hellos (TLS 1.3 enabled with bit 1), then its
// Certificate, ClientKeyExchange and CertificateVerify; bit 2 asks for a
// client certificate (every one the peer check sees is accepted), bit 3
// gives the server an elliptic-curve key to sign with.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "crypto/provider/crypto_provider.h"
#include "pki/x509/asymmetric_key.h"
#include "tls/engine/handshake_steps.h"
#include "tls_null_owner.h"

namespace velquor {
namespace {

// Handlers that take every message and read all of its bytes, so that the
// dispatch goes on past the negotiation steps.
class TouchingSteps : public TlsHandshakeSteps {
 protected:
  int Touch(const TlsHandshakeMessage& m) {
    unsigned sum = 0;
    for (int i = 0; i < m.Total(); ++i) sum += static_cast<uint8_t>(m.bytes[i]);
    return sum == 0xFFFFFFFFu ? 1 : 0;
  }
  int OnHelloRequest(TlsEngine&, const TlsHandshakeMessage& m) override { return Touch(m); }
  int ProcessClientHello(TlsEngine&, const TlsHandshakeMessage& m, int) override { return Touch(m); }
  int ProcessServerHello(TlsEngine&, const TlsHandshakeMessage& m, int) override { return Touch(m); }
  int ProcessNewSessionTicket(TlsEngine&, const TlsHandshakeMessage& m, int& consumed) override {
    consumed = m.bodyLength;
    return Touch(m);
  }
  int ProcessCertificate(TlsEngine&, const TlsHandshakeMessage& m, int) override { return Touch(m); }
  int ProcessServerKeyExchange(TlsEngine&, const TlsHandshakeMessage& m) override { return Touch(m); }
  int ProcessCertificateRequest(TlsEngine&, const TlsHandshakeMessage& m, int) override { return Touch(m); }
  int OnServerHelloDone(TlsEngine&, const TlsHandshakeMessage& m) override { return Touch(m); }
  int CheckCertificateVerify(TlsEngine&, const TlsHandshakeMessage& m, int) override { return Touch(m); }
  int ProcessClientKeyExchange(TlsEngine&, const TlsHandshakeMessage& m) override { return Touch(m); }
  int CheckFinished(TlsEngine&, const TlsHandshakeMessage& m) override { return Touch(m); }
};

// The key schedule, key exchange and Finished succeed without doing
// anything: records stay in the clear and the negotiation goes on.
class QuietEngine : public TlsEngine {
 public:
  int DeriveTls13HandshakeSecrets() override {
    Pending().prfKind = Pending().readSelection.Suite.PrfKind;
    return 0;
  }
  int DeriveTls13ApplicationSecrets(int) override { return 0; }
  int DeriveKeyBlock(TlsHandshakeSecrets&) override { return 0; }
  int SendClientKeyExchange() override { return 0; }
  int SendChangeCipherSpec() override { return 0; }
  int SendFinished(TlsHandshakeSecrets&) override { return 0; }
};

// Steps that take a ClientKeyExchange without reading it.
class KeyExchangeSteps : public TlsHandshakeSteps {
 protected:
  int ProcessClientKeyExchange(TlsEngine&, const TlsHandshakeMessage&) override { return 0; }
};

// A P-256 key made once, for the side that signs.
const AsymmetricKey& SigningKey() {
  static AsymmetricKey key;
  if (key.type == AsymmetricKey::kNone) {
    key.type = AsymmetricKey::kEc;
    CryptoProvider::GenerateEcKey(0, key.ec, 0, nullptr);
  }
  return key;
}

void Feed(TlsEngine& engine, int chunk, const char* data, int length) {
  const int step = chunk == 0 ? length : chunk;
  for (int at = 0; at < length; at += step) {
    if (engine.ProcessReceivedBytes(data + at, length - at < step ? length - at : step) != 0) break;
  }
}

int FuzzServerNegotiation(int flags, int chunk, const char* data, int length) {
  NullOwner owner;
  owner.acceptAny = true;
  KeyExchangeSteps steps;
  QuietEngine engine;
  engine.Init(&owner, 0);
  engine.SetProtocolSteps(&steps);
  engine.enabledProtocols = (flags & 2) != 0 ? 0x3FF0 : 0x0FF0;
  engine.requestClientCertificate = (flags >> 2) & 1;
  engine.preferredDhGroupBits = 1024;
  engine.SetEnabledCipherSuites(
      "TLS_AES_128_GCM_SHA256;TLS_CHACHA20_POLY1305_SHA256;TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256;"
      "TLS_ECDH_ANON_WITH_AES_128_CBC_SHA;TLS_DH_ANON_WITH_AES_128_CBC_SHA;TLS_RSA_WITH_AES_128_CBC_SHA");
  if ((flags & 8) != 0) engine.localCertificate.SetKey(SigningKey());
  if (engine.Start() != 0) return 0;
  Feed(engine, chunk, data, length);
  return 0;
}

int FuzzClientNegotiation(int flags, int chunk, const char* data, int length) {
  NullOwner owner;
  // With bit 3 the key exchange runs for real; without it the key schedule
  // stands aside and the TLS 1.3 flight is read in the clear.
  std::unique_ptr<TlsEngine> made = (flags & 8) != 0 ? std::make_unique<TlsEngine>() : std::make_unique<QuietEngine>();
  TlsEngine& engine = *made;
  engine.Init(&owner, 1);
  engine.enabledProtocols = (flags & 2) != 0 ? 0x3C00 : 0x0FC0;
  engine.SetRemoteHostName("localhost");
  engine.SetTls13KeyShareGroups("ecdhe_x25519");
  if ((flags & 8) != 0) {
    owner.acceptAny = true;
    engine.SetEnabledCipherSuites(
        "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256;TLS_ECDHE_ECDSA_WITH_AES_128_CBC_SHA;TLS_DHE_RSA_WITH_AES_128_GCM_SHA256;"
        "TLS_DH_anon_WITH_AES_128_GCM_SHA256;TLS_ECDH_ANON_WITH_AES_128_CBC_SHA;TLS_RSA_WITH_AES_128_GCM_SHA256");
  }
  if ((flags & 4) != 0) {
    engine.resumptionEnabled = 1;
    if (TlsSessionCacheEntry* cached = engine.MakeCachedSession()) {
      cached->sessionId.Assign("0123456789abcdef0123456789abcdef");
      cached->secret.Assign("master secret of the cached session, 48 bytes!!");
      cached->hostName.Assign("localhost");
    }
  }
  if ((flags & 16) != 0) {
    engine.localCertificate.SetEncoded("a certificate", 13);
    engine.localCertificate.SetKey(SigningKey());
  }
  if (engine.Start() != 0) return 0;
  Feed(engine, chunk, data, length);
  return 0;
}

// The keys of the fuzzed peers, made once.
AsymmetricKey& PeerKey(bool rsa) {
  static AsymmetricKey rsaKey, ecKey;
  static bool made = false;
  if (!made) {
    made = true;
    rsaKey.type = AsymmetricKey::kRsa;
    CryptoProvider::GenerateRsaKey(1024, rsaKey.rsa, nullptr);
    ecKey.type = AsymmetricKey::kEc;
    CryptoProvider::GenerateEcKey(0, ecKey.ec, 0, nullptr);
  }
  return rsa ? rsaKey : ecKey;
}

int FuzzKeyExchangeMessage(int selector, const char* data, int length) {
  static constexpr uint32_t kSuites[] = {0xC02F, 0xC02B, 0x009E, 0x00A6, 0xC018, 0x0008, 0x009C, 0x0032};
  static constexpr int kVersions[] = {0x0303, 0x0301, 0x0302, 0x0300};
  const int message = selector & 7;
  const uint32_t suite = kSuites[(selector >> 3) & 7];
  const int version = kVersions[(selector >> 6) & 3];
  const bool server = message == 4;
  NullOwner owner;
  TlsEngine engine;
  engine.Init(&owner, server ? 0 : 1);
  engine.enabledProtocols = 0x3FC0;
  engine.SetTls13KeyShareGroups("ecdhe_x25519");
  // A hello in the transcript: what this client offered.
  if (!server && engine.Start() != 0) return 0;
  TlsHandshakeSecrets& pending = engine.Pending();
  pending.isClient = server ? 0 : 1;
  pending.version = static_cast<uint16_t>(version);
  pending.clientHelloVersion = 0x0303;
  pending.clientRandom.Assign("client random: 32 bytes of them.");
  pending.serverRandom.Assign("server random: 32 bytes of them.");
  pending.readSelection.SelectCode(suite);
  pending.writeSelection.SelectCode(suite);
  pending.prfKind = version == 0x0303 ? pending.readSelection.Suite.PrfKind : 0;
  pending.masterSecret.Assign("master secret of the pending state, 48 bytes!!");
  const bool rsa = suite != 0xC02B;
  pending.peerCertificate.SetKey(PeerKey(rsa));
  pending.ownCertificate.SetKey(PeerKey(true));
  WireBuffer in;
  in.AttachBytes(data, 0, length);
  switch (message) {
    case 0: {
      engine.handshakeStep = TlsHandshakeStep::AwaitServerHelloDone;
      if (CipherSuite::IsAnonymousKeyExchange(pending.readSelection.Suite.KeyExchangeKind)) {
        pending.peerCertificate.Clear();
      }
      if (engine.ProcessServerKeyExchange(in, length) != 0) return 0;
      // The client's answer, but not over primes that take long to raise.
      if (pending.KeyShare().IsEc != 0 || pending.KeyShare().KeyBits <= 2048) engine.SendClientKeyExchange();
      return 0;
    }
    case 1:
      pending.version = 0x0304;
      engine.isTls13 = 1;
      engine.handshakeStep = TlsHandshakeStep::AwaitCertificateVerify;
      engine.ProcessTls13CertificateVerify(in, length);
      return 0;
    case 2:
    case 3: {
      if (message == 3) {
        pending.version = 0x0304;
        engine.isTls13 = 1;
        pending.readSelection.SelectCode(0x1301);
        pending.readSelection.Suite.SetMacKey(pending.masterSecret);
        pending.prfKind = 1;
      }
      engine.currentState.CopyFrom(pending, 0);
      engine.currentState.readSelection.Active = 1;
      engine.handshakeStep = TlsHandshakeStep::AwaitFinished;
      engine.ProcessFinished(in, length);
      return 0;
    }
    case 4: {
      engine.handshakeStep = TlsHandshakeStep::AwaitFinished;
      TlsKeyShare& share = pending.KeyShare();
      share.IsClient = 0;
      if (pending.readSelection.Suite.KeyExchangeKind >= kKxEcdheEcdsa) {
        share.IsEc = 1;
        share.PeerKey.curveIndex = 0;
        share.GenerateEc();
      } else {
        share.SetPrime(ByteString("\xff\xff\xff\xff\xff\xff\xff\xff\xc9\x0f\xda\xa2\x21\x68\xc2\x34\xc4\xc6"));
        share.SetGenerator(ByteString("\x02"));
        share.GenerateKeyPair();
      }
      engine.ProcessClientKeyExchange(in, length);
      return 0;
    }
    default: {
      const bool tls13 = message == 5;
      engine.isTls13 = tls13 ? 1 : 0;
      engine.handshakeStep = tls13 ? TlsHandshakeStep::Complete : TlsHandshakeStep::AwaitFinished;
      TlsHandshakeSteps steps;
      engine.SetProtocolSteps(&steps);
      std::string record(4, '\0');
      record[0] = tls_handshake_types::kNewSessionTicket;
      record[1] = static_cast<char>(length >> 16);
      record[2] = static_cast<char>(length >> 8);
      record[3] = static_cast<char>(length);
      record.append(data, static_cast<size_t>(length));
      TlsHandshakeMessage ticket;
      ticket.type = tls_handshake_types::kNewSessionTicket;
      ticket.bytes = record.data();
      ticket.bodyLength = length;
      steps.DispatchHandshakeMessage(engine, ticket);
      engine.SetProtocolSteps(nullptr);
      return 0;
    }
  }
}

}  // namespace
}  // namespace velquor

using namespace velquor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 2 || size > 300000) return 0;
  const int flags = bytes[0];
  const int chunk = bytes[1];
  if ((flags & 64) != 0) {
    return FuzzKeyExchangeMessage(chunk, reinterpret_cast<const char*>(bytes) + 2, static_cast<int>(size - 2));
  }
  if ((flags & 32) != 0) {
    return FuzzClientNegotiation(flags, chunk, reinterpret_cast<const char*>(bytes) + 2, static_cast<int>(size - 2));
  }
  if ((flags & 128) != 0) {
    return FuzzServerNegotiation(flags, chunk, reinterpret_cast<const char*>(bytes) + 2, static_cast<int>(size - 2));
  }
  NullOwner owner;
  TouchingSteps steps;
  TlsEngine engine;
  engine.Init(&owner, flags & 1);
  engine.SetProtocolSteps(&steps);
  engine.state = TlsEngineState::Handshaking;
  engine.isTls13 = (flags >> 1) & 1;
  static constexpr TlsHandshakeStep kSteps[] = {TlsHandshakeStep::AwaitServerHello,
                                                TlsHandshakeStep::AwaitEncryptedExtensions,
                                                TlsHandshakeStep::AwaitEndOfEarlyData, TlsHandshakeStep::Complete};
  const int step = (flags >> 2) & 3;
  engine.handshakeStep = (flags & 1) == 0 && step == 0 ? TlsHandshakeStep::AwaitClientHello : kSteps[step];
  if (step == 3) engine.state = TlsEngineState::Open;
  TlsHandshakeSecrets& current = engine.currentState;
  // The keys a KeyUpdate or EndOfEarlyData moves to; records stay plain until
  // one of them switches the read side on.
  current.readSelection.SelectCode(0x1301);
  current.writeSelection.SelectCode(0x1301);
  current.serverApplicationSecret.Assign("0123456789abcdef0123456789abcdef");
  current.clientApplicationSecret.Assign("fedcba9876543210fedcba9876543210");
  current.Traffic().clientHandshakeKey.Assign("0123456789abcdef");
  current.Traffic().clientHandshakeIv.Assign("0123456789ab");
  if (flags & 16) {
    engine.Pending().masterSecret.Assign("master secret of the pending state, 48 bytes!!");
    engine.Pending().readSelection.SelectCode(0xC02F);
  }
  const char* data = reinterpret_cast<const char*>(bytes) + 2;
  const int length = static_cast<int>(size - 2);
  const int step_size = chunk == 0 ? length : chunk;
  for (int at = 0; at < length; at += step_size) {
    const int n = length - at < step_size ? length - at : step_size;
    if (engine.ProcessReceivedBytes(data + at, n) != 0) break;
  }
  return 0;
}
