// The server's answer to a settled ClientHello, in the order of its flight:
// TLS 1.3 (ServerHello, handshake keys, EncryptedExtensions, the
// certificate request and this side's Certificate and CertificateVerify,
// Finished) and TLS 1.0 to 1.2 (ServerHello alone, then a resumed
// session's ChangeCipherSpec and Finished or the rest of a full flight in
// one write); the TLS 1.3 HelloRetryRequest and EncryptedExtensions; and
// the reading of a client's pre_shared_key.
#include <ctime>

#include "crypto/ct_utils.h"
#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/core/result_codes.h"
#include "tls/engine/handshake_steps.h"
#include "tls/engine/tls_engine.h"
#include "tls/messages/wire_fields.h"

namespace velquor {

namespace {

constexpr int kServerHelloType = 2;
constexpr int kEncryptedExtensionsType = 8;
// A ticket opens for seven days after it was issued.
constexpr int64_t kTicketMaxAgeSeconds = 604800;

// SHA-256 of "HelloRetryRequest" (RFC 8446, 4.1.3).
constexpr uint8_t kHelloRetryRandom[32] = {0xCF, 0x21, 0xAD, 0x74, 0xE5, 0x9A, 0x61, 0x11, 0xBE, 0x1D, 0x8C,
                                           0x02, 0x1E, 0x65, 0xB8, 0x91, 0xC2, 0xA2, 0x11, 0x16, 0x7A, 0xBB,
                                           0x8C, 0x5E, 0x07, 0x9E, 0x09, 0xE2, 0xC8, 0xA8, 0x33, 0x9C};

// The flight batched between BeginOutputBatch and FlushOutputBatch: what
// was gathered is written even when a step failed, and the first code is
// the result.
template <class Steps>
int InOneWrite(TlsEngine& engine, Steps steps) {
  int rc = engine.BeginOutputBatch();
  if (rc != kOk) return rc;
  rc = steps();
  const int flushed = engine.FlushOutputBatch();
  return rc != kOk ? rc : flushed;
}

}  // namespace

int TlsEngine::SendServerFlight(TlsSessionCacheEntry* resumedSession) {
  TlsHandshakeSecrets& pending = Pending();
  const bool anonymous = pending.writeSelection.Suite.IsAnonymousKind();
  const bool askCertificate = requestClientCertificate != 0 && !anonymous;
  if (pending.version == tls_versions::kTls13) {
    return InOneWrite(*this, [&]() -> int {
      int rc = SendServerHello13(pending);
      if (rc == kOk) rc = DeriveTls13HandshakeSecrets();
      if (rc == kOk) rc = SendEncryptedExtensions();
      if (rc == kOk && resumed == 0) {
        if (askCertificate) {
          rc = SendCertificateRequest13();
          pending.certificateRequested = 1;
        }
        if (rc == kOk) rc = SendTls13Certificate();
        if (rc == kOk) rc = SendTls13CertificateVerify();
      }
      if (rc == kOk) rc = SendFinished(pending);
      if (rc == kOk) rc = DeriveTls13ApplicationSecrets(1);
      if (rc != kOk) return rc;
      handshakeStep = earlyDataAccepted != 0                ? TlsHandshakeStep::AwaitEndOfEarlyData
                      : pending.certificateRequested != 0 ? TlsHandshakeStep::AwaitCertificate
                                                          : TlsHandshakeStep::AwaitFinished;
      return kOk;
    });
  }
  // The ServerHello goes out in a write of its own.
  int rc = SendServerHello12(pending);
  if (rc != kOk) return rc;
  handshakeStep = TlsHandshakeStep::AwaitFinished;
  if (!IsEstablished(currentState) && (rc = ResetConnectionState(currentState)) != kOk) return rc;
  if (resumedSession != nullptr) {
    if ((rc = pending.masterSecret.CopyFrom(resumedSession->secret)) != kOk) return rc;
    resumed = 1;
    return InOneWrite(*this, [&]() -> int {
      int step = DeriveKeyBlock(pending);
      if (step == kOk) step = SendChangeCipherSpec();
      return step != kOk ? step : SendFinished(pending);
    });
  }
  // A full handshake, also when an earlier one on this connection resumed.
  resumed = 0;
  return InOneWrite(*this, [&]() -> int {
    int step = kOk;
    if (!anonymous && !localCertificate.Encoded().IsEmpty()) step = SendCertificate();
    if (step == kOk) step = SendServerKeyExchange();
    if (step == kOk && askCertificate) {
      step = SendCertificateRequest12();
      pending.certificateRequested = 1;
    }
    return step != kOk ? step : SendServerHelloDone();
  });
}

int TlsEngine::SendHelloRetryRequest(TlsHandshakeSecrets& pending, int suiteCode, int group) {
  WireBuffer message, extensions;
  int rc = TlsHandshakeSteps::BeginHandshakeMessage(kServerHelloType, message);
  if (rc == kOk) rc = message.PutUInt16(tls_versions::kTls12);
  if (rc == kOk) rc = message.PutBytes(kHelloRetryRandom, 0, 32);
  if (rc == kOk) rc = tls_wire::PutPrefixed(message, 1, pending.sessionId);
  if (rc == kOk) rc = message.PutUInt16(static_cast<uint32_t>(suiteCode));
  if (rc == kOk) rc = message.PutByte(pending.readSelection.CompressionMethod);
  if (rc == kOk) rc = extensions.PutUInt16(tls_extension_types::kKeyShare);
  if (rc == kOk) rc = extensions.PutUInt16(2);
  if (rc == kOk) rc = extensions.PutUInt16(static_cast<uint32_t>(group));
  if (rc == kOk) rc = extensions.PutUInt16(tls_extension_types::kSupportedVersions);
  if (rc == kOk) rc = extensions.PutUInt16(2);
  if (rc == kOk) rc = extensions.PutUInt16(pending.version);
  if (rc == kOk) {
    rc = tls_wire::PutPrefixed(message, 2, reinterpret_cast<const char*>(extensions.Bytes()), extensions.Length());
  }
  if (rc == kOk) rc = TlsHandshakeSteps::SendHandshakeMessage(*this, message);
  if (rc != kOk && rc != tls_engine_codes::kWouldBlock) return rc;
  pending.helloRetryRequest = 1;
  return Log("HelloRetryRequest message sent");
}

int TlsEngine::SendEncryptedExtensions() {
  TlsExtensionList list;
  if (earlyDataAccepted != 0) {
    TlsExtension* earlyData = list.AppendNew();
    if (earlyData == nullptr) return kOutOfMemory;
    earlyData->Type = tls_extension_types::kEarlyData;
  }
  WireBuffer message;
  int rc = TlsHandshakeSteps::BeginHandshakeMessage(kEncryptedExtensionsType, message);
  if (rc == kOk) rc = list.Serialize(message);
  if (rc == kOk) rc = TlsHandshakeSteps::SendHandshakeMessage(*this, message);
  return rc != kOk && rc != tls_engine_codes::kWouldBlock ? rc : Log("Encrypted Extensions message sent");
}

int TlsEngine::CheckPreSharedKey(WireBuffer& extension, WireBuffer& clientHelloBytes, int& selectedIdentity,
                                 TlsSessionTicket& ticket) {
  selectedIdentity = -1;
  ticket.Clear();
  LazyPointerArray<ByteString> identities, binders;
  ByteString list;
  // identities: u16 list of (u16 identity, u32 obfuscated age; the age is
  // not used, the ticket's own issue time decides).
  int rc = tls_wire::ReadPrefixed(extension, 2, list);
  if (rc != kOk) return rc;
  WireBuffer walk;
  tls_wire::Attach(walk, list);
  while (walk.Remaining() > 0) {
    ByteString* identity = identities.AppendNew();
    if (identity == nullptr) return kOutOfMemory;
    int age = 0;
    if ((rc = tls_wire::ReadPrefixed(walk, 2, *identity)) != kOk || (rc = walk.ReadUInt32(age)) != kOk) return rc;
  }
  // binders: u16 list of u8-prefixed binders.
  if ((rc = tls_wire::ReadPrefixed(extension, 2, list)) != kOk) return rc;
  tls_wire::Attach(walk, list);
  while (walk.Remaining() > 0) {
    ByteString* binder = binders.AppendNew();
    if (binder == nullptr) return kOutOfMemory;
    if ((rc = tls_wire::ReadPrefixed(walk, 1, *binder)) != kOk) return rc;
  }
  if (identities.Count() != binders.Count()) {
    return ReportStatus(tls_engine_codes::kHandshakeFailed, "Invalid Pre-Shared Key extension");
  }
  // The binders cover the hello without its whole binders list (u16 length
  // and every binder), which pre_shared_key ends (RFC 8446, 4.2.11.2).
  const int covered = clientHelloBytes.Length() - (2 + list.Length());
  if (covered < 0) return kOk;
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  for (int i = 0; i < identities.Count(); ++i) {
    TlsSessionTicket candidate;
    const ByteString& identity = *identities.At(i);
    if (candidate.Parse(identity.Data(), 0, identity.Length()) != kOk) continue;
    if (candidate.version != tls_versions::kTls13 || now - candidate.createdAt >= kTicketMaxAgeSeconds + 1) continue;
    if (CipherSuite::FindByCode(static_cast<uint32_t>(candidate.cipherSuite)) == nullptr) continue;
    ByteString binder;
    rc = CalcPskBinder(candidate.cipherSuite, candidate.secret, ByteString(),
                       reinterpret_cast<const char*>(clientHelloBytes.Bytes()), covered, binder);
    if (rc != kOk) return rc;
    const ByteString& offered = *binders.At(i);
    if (binder.Length() != offered.Length() || ct::BytesEqual(binder.Bytes(), offered.Bytes(), binder.Length()) == 0) {
      continue;
    }
    selectedIdentity = i;
    ticket.version = candidate.version;
    ticket.cipherSuite = candidate.cipherSuite;
    ticket.createdAt = candidate.createdAt;
    ticket.maxEarlyDataSize = candidate.maxEarlyDataSize;
    return ticket.secret.CopyFrom(candidate.secret);
  }
  return kOk;
}

}  // namespace velquor
