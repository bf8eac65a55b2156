// The server's side of the key exchange of SSL 3.0 to TLS 1.2: the client's
// ClientKeyExchange (RSA-encrypted premaster, ECDH point or DH value) turned
// into the master secret, the premaster wiped after it.
#include <cstring>

#include "crypto/ct_utils.h"
#include "foundation/core/result_codes.h"
#include "tls/engine/tls_engine.h"
#include "tls/messages/handshake_values.h"
#include "tls/messages/wire_fields.h"

namespace velquor {

namespace {

constexpr int kPremasterLength = 48;

// An empty client value: the client meant the fixed (EC)DH key of a
// certificate, which this engine does not take.
int RefuseEmptyValue(TlsEngine& engine) {
  if (engine.Pending().peerCertificate.IsLoaded()) {
    return engine.ReportStatus(tls_engine_codes::kUnsupportedVersion,
                               "Certificates with Fixed Diffie-Hellman keys not supported at this time");
  }
  return engine.ReportStatus(tls_engine_codes::kHandshakeFailed, "Client has no certificate and didn't provide DH keys");
}

int Malformed(TlsEngine& engine) {
  const int rc = engine.SendAlert(tls_alerts::kFatal, tls_alerts::kDecodeError);
  if (rc != kOk && rc != tls_engine_codes::kWouldBlock) return rc;
  return engine.ReportStatus(tls_engine_codes::kHandshakeFailed, "Invalid ClientKeyExchange message received.");
}

// The client's value fills the rest of the message behind its prefix.
int ReadClientValue(TlsEngine& engine, WireBuffer& in, int prefixWidth, ByteString& value) {
  if (tls_wire::ReadPrefixed(in, prefixWidth, value) != kOk || in.Remaining() != 0) return Malformed(engine);
  return kOk;
}

// The master secret from the premaster, which is wiped on every path.
int FinishPremaster(TlsEngine& engine, ByteString& premaster) {
  const int rc = engine.ComputeMasterSecret(premaster);
  TlsEngine::WipePremaster(premaster);
  return rc;
}

}  // namespace

int TlsEngine::ProcessClientKeyExchange(WireBuffer& message, int bodyLength) {
  if (isClient != 0 || (handshakeStep != TlsHandshakeStep::AwaitCertificateVerify &&
                        handshakeStep != TlsHandshakeStep::AwaitFinished)) {
    return RejectUnexpectedMessage("ClientKeyExchange");
  }
  const int kind = Pending().readSelection.Suite.KeyExchangeKind;
  if (kind >= kKxEcdheEcdsa && kind <= kKxEcdhAnon) return ProcessEcdhClientKeyExchange(message, bodyLength);
  if (kind == kKxRsa || kind == kKxRsaExport) return ProcessRsaClientKeyExchange(message, bodyLength);
  return ProcessDhClientKeyExchange(message, bodyLength);
}

int TlsEngine::ProcessRsaClientKeyExchange(WireBuffer& message, int bodyLength) {
  int rc = Log("ClientKeyExchange message with rsa encrypted pre-master-secret received");
  if (rc != kOk) return rc;
  TlsHandshakeSecrets& pending = Pending();
  ByteString encrypted;
  if (pending.version >= tls_versions::kTls10) {
    if ((rc = ReadClientValue(*this, message, 2, encrypted)) != kOk) return rc;
  } else if (message.ReadExact(bodyLength, encrypted) != kOk) {
    return Malformed(*this);
  }
  // RFC 5246, 7.4.7.1: a premaster that does not decrypt, is not 48 bytes
  // long or does not carry the offered version is replaced by random bytes
  // without a word to the peer (nor to the log), the choice made without a
  // branch on the outcome, so that no one learns which of these it was.
  WipingStringBuffer premaster, decrypted, candidate;
  if ((rc = FillTlsRandom(kPremasterLength, premaster)) != kOk) return rc;
  if ((rc = candidate.SetLengthZeroFill(kPremasterLength)) != kOk) return rc;
  ByteString errorText;
  const int decryptResult = pending.Decrypt(encrypted, decrypted, errorText);
  const int length = decrypted.Length();
  std::memcpy(candidate.MutableData(), decrypted.Data(),
              static_cast<size_t>(length < kPremasterLength ? length : kPremasterLength));
  const uint8_t* c = candidate.Bytes();
  const uint32_t good = ct::IsZeroMask(static_cast<uint32_t>(decryptResult)) &
                        ct::EqualMask(static_cast<uint32_t>(length), kPremasterLength) &
                        ct::EqualMask(c[0], static_cast<uint32_t>(pending.clientHelloVersion >> 8)) &
                        ct::EqualMask(c[1], static_cast<uint32_t>(pending.clientHelloVersion & 0xFF));
  ct::ConditionalCopy(good, reinterpret_cast<unsigned char*>(premaster.MutableData()), c, kPremasterLength);
  return FinishPremaster(*this, premaster);
}

int TlsEngine::ProcessEcdhClientKeyExchange(WireBuffer& message, int) {
  int rc = Log("ClientKeyExchange with client's Elliptic Curve Diffie-Hellman public key received");
  if (rc != kOk) return rc;
  ByteString point;
  if ((rc = ReadClientValue(*this, message, 1, point)) != kOk) return rc;
  if (point.IsEmpty()) return RefuseEmptyValue(*this);
  TlsKeyShare& share = Pending().KeyShare();
  if ((rc = share.SetPeerPublic(point)) != kOk) return rc;
  const int kind = Pending().readSelection.Suite.KeyExchangeKind;
  if (kind == kKxEcdhEcdsa || kind == kKxEcdhRsa) {
    // Static ECDH: the own certificate's key is this side's key.
    EcKey own;
    if ((rc = TlsHandshakeSecrets::GetCertificateEcKey(&localCertificate, own)) != kOk) return rc;
    if ((rc = share.LocalKey.CopyFrom(own, 1)) != kOk) return rc;
  }
  WipingStringBuffer premaster;
  if ((rc = share.ComputeSharedSecret(premaster)) != kOk) return rc;
  return FinishPremaster(*this, premaster);
}

int TlsEngine::ProcessDhClientKeyExchange(WireBuffer& message, int) {
  int rc = Log("ClientKeyExchange with client's diffie-hellman public key received");
  if (rc != kOk) return rc;
  ByteString value;
  if ((rc = ReadClientValue(*this, message, 2, value)) != kOk) return rc;
  if (value.IsEmpty()) return RefuseEmptyValue(*this);
  TlsKeyShare& share = Pending().KeyShare();
  WipingStringBuffer premaster;
  if ((rc = share.SetPeerPublic(value)) != kOk || (rc = share.ComputeSharedSecret(premaster)) != kOk) return rc;
  // RFC 5246, 8.1.2: Z without its leading zero bytes.
  while (!premaster.IsEmpty() && premaster[0] == 0) TlsHandshakeSecrets::StripLeadingZero(premaster);
  return FinishPremaster(*this, premaster);
}

}  // namespace velquor
