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
// HelloRetryRequest, Certificate with the peer check and chain building,
// ServerHelloDone, HelloRequest); bit 2 gives it a cached session to resume.
#include <cstddef>
#include <cstdint>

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

int FuzzClientNegotiation(int flags, int chunk, const char* data, int length) {
  NullOwner owner;
  TlsEngine engine;
  engine.Init(&owner, 1);
  engine.enabledProtocols = (flags & 2) != 0 ? 0x3C00 : 0x0FC0;
  engine.SetRemoteHostName("localhost");
  engine.SetTls13KeyShareGroups("ecdhe_x25519");
  if ((flags & 4) != 0) {
    engine.resumptionEnabled = 1;
    engine.cachedSession.sessionId.Assign("0123456789abcdef0123456789abcdef");
    engine.cachedSession.secret.Assign("master secret of the cached session, 48 bytes!!");
    engine.cachedSession.hostName.Assign("localhost");
  }
  if (engine.Start() != 0) return 0;
  const int step = chunk == 0 ? length : chunk;
  for (int at = 0; at < length; at += step) {
    if (engine.ProcessReceivedBytes(data + at, length - at < step ? length - at : step) != 0) break;
  }
  return 0;
}

}  // namespace
}  // namespace velquor

using namespace velquor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 2 || size > 300000) return 0;
  const int flags = bytes[0];
  const int chunk = bytes[1];
  if ((flags & 32) != 0) {
    return FuzzClientNegotiation(flags, chunk, reinterpret_cast<const char*>(bytes) + 2, static_cast<int>(size - 2));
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
  current.clientHandshakeKey.Assign("0123456789abcdef");
  current.clientHandshakeIv.Assign("0123456789ab");
  if (flags & 16) {
    engine.pendingState.masterSecret.Assign("master secret of the pending state, 48 bytes!!");
    engine.pendingState.readSelection.SelectCode(0xC02F);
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
