// Peer records into the engine's handshake steps: alerts, ChangeCipherSpec,
// SSL 2.0-format hellos and handshake messages cut, carried across records
// and dispatched, in both roles and at the steps where EncryptedExtensions,
// EndOfEarlyData and KeyUpdate are taken.
//
// First byte: bit 0 the role (1 client), bit 1 TLS 1.3, bits 2-3 the step
// (0 awaiting the first hello, 1 EncryptedExtensions, 2 EndOfEarlyData, 3
// open after the handshake), bit 4 a pending master secret. Second byte: the
// chunk size (0 = all at once). The rest are the received bytes.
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

}  // namespace
}  // namespace velquor

using namespace velquor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 2 || size > 300000) return 0;
  const int flags = bytes[0];
  const int chunk = bytes[1];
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
