// Peer bytes into the TLS record layer, in both roles, with no keys or with
// the read side keyed for one record kind (TLS 1.3 and 1.2 AEAD, CBC of
// TLS 1.0 and 1.2, 3DES, RC4), fed in chunks of a chosen size.
//
// First byte: bit 0 the role (1 client), bits 1-3 the keying, bit 4 a
// carried handshake message, bit 5 the Closing step. Second byte: the chunk
// size (0 = all at once). The rest are the received bytes.
#include <cstddef>
#include <cstdint>

#include "tls/engine/tls_engine.h"
#include "tls_null_owner.h"

namespace velquor {
namespace {

class AcceptingSteps : public TlsProtocolSteps {
 public:
  int ProcessChangeCipherSpec(TlsEngine&, const char* f, int n) override { return Touch(f, n); }
  int ProcessAlert(TlsEngine&, const char* f, int n) override { return Touch(f, n); }
  int ProcessHandshakeRecord(TlsEngine& engine, const char* f, int n) override {
    // A short message is carried on to the next record, as the handshake does.
    if (n > 0 && n < 4) engine.handshakeCarry.Assign(f, n);
    return Touch(f, n);
  }
  int ProcessSsl2Record(TlsEngine&, const char* f, int n) override { return Touch(f, n); }
  int SendSsl2ClientHello(TlsEngine&) override { return 0; }
  int SendClientHello12(TlsEngine&) override { return 0; }
  int SendClientHello13(TlsEngine&) override { return 0; }

 private:
  int Touch(const char* f, int n) {
    unsigned sum = 0;
    for (int i = 0; i < n; ++i) sum += static_cast<uint8_t>(f[i]);
    return sum == 0xFFFFFFFFu ? 1 : 0;
  }
};

struct Keying {
  uint32_t code;
  int version;
  int tls13;
  int keyLength;
  int ivLength;
  int macLength;
};

const Keying kKeyings[] = {
    {0, 0, 0, 0, 0, 0},
    {0x1301, 0x0303, 1, 16, 12, 0},
    {0x1303, 0x0303, 1, 32, 12, 0},
    {0xC02F, 0x0303, 0, 16, 4, 0},
    {0x002F, 0x0301, 0, 16, 16, 20},
    {0x003D, 0x0303, 0, 32, 16, 32},
    {0x000A, 0x0302, 0, 24, 8, 20},
    {0x0005, 0x0300, 0, 16, 0, 20},
};

void Key(TlsEngine& engine, const Keying& k) {
  engine.isTls13 = k.tls13;
  engine.currentState.version = static_cast<uint16_t>(k.version);
  (engine.isClient != 0 ? engine.currentState.clientRandom : engine.currentState.serverRandom).Assign("random");
  TlsSuiteSelection& read = engine.currentState.readSelection;
  read.SelectCode(k.code);
  ByteString key, iv, mac;
  key.SetLengthZeroFill(k.keyLength);
  iv.SetLengthZeroFill(k.ivLength);
  mac.SetLengthZeroFill(k.macLength);
  if (k.macLength > 0) {
    read.Suite.SetCipherKeys(key, iv);
    read.Suite.SetMacKey(mac);
  } else {
    read.Suite.SetCipherKeys(key, ByteString());
    read.Suite.AeadIv.Assign(iv.Data(), iv.Length());
  }
  read.Active = 1;
}

}  // namespace
}  // namespace velquor

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velquor;
  if (size < 2) return 0;
  const int mode = data[0];
  const size_t chunk = data[1] == 0 ? size : data[1];
  NullOwner owner;
  AcceptingSteps steps;
  TlsEngine engine;
  engine.Init(&owner, mode & 1);
  engine.SetProtocolSteps(&steps);
  engine.Start();
  const Keying& keying = kKeyings[(mode >> 1) & 7];
  if (keying.code != 0) Key(engine, keying);
  if ((mode & 0x10) != 0) engine.handshakeCarry.Assign("\x01\x00", 2);
  if ((mode & 0x20) != 0) engine.handshakeStep = TlsHandshakeStep::Closing;
  if ((mode & 0x40) != 0) engine.logRecords = 1;
  const char* bytes = reinterpret_cast<const char*>(data + 2);
  const size_t length = size - 2;
  for (size_t offset = 0; offset < length; offset += chunk) {
    const size_t n = length - offset < chunk ? length - offset : chunk;
    if (engine.ProcessReceivedBytes(bytes + offset, static_cast<int>(n)) != 0) break;
  }
  return 0;
}
