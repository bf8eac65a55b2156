// The end of every handshake: the negotiated-parameter report (one log line
// and the owner's negotiated values), the TLS 1.3 resumption secret, and the
// step to Complete with the owner told.
#include "crypto/provider/crypto_provider.h"
#include "foundation/core/result_codes.h"
#include "tls/engine/handshake_steps.h"
#include "tls/engine/tls_engine.h"
#include "tls/messages/hello_records.h"
#include "tls/messages/wire_fields.h"
#include "tls/suites/algorithm_names.h"

namespace velquor {

namespace {

// An unknown version gives an empty string rather than null, because the result goes straight into
// a %s conversion and into the owner's report.
const char* ProtocolName(int version) {
  switch (version) {
    case tls_versions::kSsl30: return "SSL3";
    case tls_versions::kTls10: return "TLS1";
    case tls_versions::kTls11: return "TLS1.1";
    case tls_versions::kTls12: return "TLS1.2";
    case tls_versions::kTls13: return "TLS1.3";
    default: return "";
  }
}

const char* MacHashName(int macAlgorithm) {
  switch (macAlgorithm) {
    case 45: return "SHA1";
    case 46: return "MD5";
    case 47: return "SHA256";
    case 49: return "SHA512";
    case 50: return "SHA384";
    default: return "";
  }
}

// Null and empty both count as no scheme, so the log line shows None instead of handing a null
// pointer to %s.
const char* OrNone(const char* text) { return text != nullptr && *text != 0 ? text : "None"; }

}  // namespace

int TlsEngine::CompleteHandshake() {
  TlsHandshakeSecrets& current = currentState;
  const CipherSuite& suite = current.readSelection.Suite;
  const bool tls13 = current.version == tls_versions::kTls13;
  // The text fields of negotiated are borrowed pointers: the cipher names point into suite, and
  // keyExchange points into a local string that is gone when this method returns. An owner that
  // wants them longer has to copy them during TlsNegotiated.
  TlsNegotiatedParameters negotiated;
  negotiated.version = ProtocolName(current.version);
  negotiated.cipher = suite.CipherName.CStr();
  negotiated.cipherSuite = suite.Name.CStr();
  // KeyLength is in bytes, so a 32-byte key is reported as 256 bits.
  negotiated.cipherBits = suite.KeyLength * 8;
  ByteString keyExchange;
  // A TLS 1.3 suite does not name a key exchange, so the group of the key share is reported there.
  // This has to be read before ReleaseHandshakeState drops the key share.
  int rc = tls13 ? GroupName(current.KeyShareGroup(), keyExchange) : keyExchange.Assign(suite.KeyExchangeName());
  if (rc != kOk) return rc;
  negotiated.keyExchange = keyExchange.CStr();
  negotiated.keyExchangeBits = current.KeyExchangeStrength();

  ByteString text;
  rc = text.Format("Negotiated SSL parameters: Protocol: %s Cipher: %s Cipher strength: %d", negotiated.version,
                   negotiated.cipher, negotiated.cipherBits);
  // An AEAD suite authenticates records without a separate MAC, so the hash part is left out for
  // it. The strength is the digest length in hex: SHA256 with its 32 bytes prints as 0x20.
  if (rc == kOk && !suite.IsAead()) {
    rc = text.AppendFormat(" Hash: %s Hash Strength: 0x%x", MacHashName(suite.MacAlgorithm),
                           static_cast<unsigned>(CryptoProvider::DigestLengthOf(suite.MacAlgorithm)));
  }
  if (rc == kOk) {
    rc = text.AppendFormat(" Key exchange: %s Key exchange strength: %d", negotiated.keyExchange,
                           negotiated.keyExchangeBits);
  }
  if (rc == kOk) {
    const char* local = tls13 ? SignatureSchemeName(current.localSignatureSchemeCode) : localSignatureScheme.CStr();
    const char* remote = tls13 ? SignatureSchemeName(current.remoteSignatureSchemeCode) : remoteSignatureScheme.CStr();
    rc = text.AppendFormat(" Local Signature scheme: %s Remote Signature scheme: %s", OrNone(local), OrNone(remote));
  }
  if (rc != kOk) return rc;
  // The owner can still stop the handshake here: any result but kOk is returned before the step
  // becomes Complete.
  if (owner != nullptr && (rc = owner->TlsNegotiated(negotiated)) != kOk) return rc;
  if (tls13) {
    const int mac = suite.MacAlgorithm;
    ByteString hash;
    // The resumption secret is bound to the transcript as it stands now, so this must run while
    // the transcript is still held, and before the ticket below, which carries the secret.
    rc = current.TranscriptHash(transcript, hash);
    if (rc == kOk) {
      rc = CipherSuite::HkdfExpandLabel(mac, current.masterSecret, "res master", hash,
                                        CryptoProvider::DigestLengthOf(mac), "tls13 ", current.resumptionMasterSecret);
    }
    if (rc == kOk && isClient == 0) rc = SendNewSessionTicket(resumptionEnabled);
    if (rc != kOk && rc != tls_engine_codes::kWouldBlock) return rc;
  }
  Log(text.CStr());
  ReleaseHandshakeState();
  handshakeStep = TlsHandshakeStep::Complete;
  // A renegotiation ends with a log line alone; OnHandshakeComplete runs for the first handshake
  // on the connection.
  if (renegotiating != 0) {
    renegotiating = 0;
    return Log("Rehandshake done");
  }
  return OnHandshakeComplete(nullptr);
}

void TlsEngine::ReleaseHandshakeState() {
  // The records in force keep no (EC)DH private key and no handshake
  // traffic key past the handshake.
  currentState.ReleaseKeyShare();
  currentState.ReleaseTraffic();
  transcript.Release();
  if (work_.Exists()) {
    work_->offeredCipherSuites.Clear();
    work_->offeredGroups.Clear();
    work_->clientKeyShares.Clear();
    work_->textScratch.Clear();
    work_->versionText.Clear();
  }
}

int TlsEngine::SendNewSessionTicket(int enable) {
  if (enable == 0) return kOk;
  const TlsHandshakeSecrets& current = currentState;
  TlsNewSessionTicket message(1);
  TlsSessionTicket ticket(tls_versions::kTls13, static_cast<int32_t>(current.readSelection.Suite.Code),
                          current.resumptionMasterSecret);
  ticket.maxEarlyDataSize = maxEarlyDataSize;
  WireBuffer out;
  int rc = out.PutByte(tls_handshake_types::kNewSessionTicket);
  // Three zero bytes hold the place of the body length, which is known once the ticket has been
  // serialized. With 204 bytes written in all, the patch below stores 200 at offset 1.
  if (rc == kOk) rc = out.PutUInt24(0);
  if (rc == kOk) rc = ticket.Serialize(message.Ticket);
  // No early_data extension: this server accepts no early data (it keeps no
  // replay check), so a ticket does not invite any.
  if (rc == kOk) rc = message.Serialize(out);
  if (rc == kOk) rc = out.PatchUInt24(1, static_cast<uint32_t>(out.Length() - 4));
  if (rc == kOk) {
    // The record is sent directly and not through SendHandshakeMessage, so the ticket does not
    // enter the transcript.
    rc = SendRecord(tls_content_types::kHandshake, Pending().version, reinterpret_cast<const char*>(out.Bytes()),
                    out.Length());
  }
  if (rc != kOk && rc != tls_engine_codes::kWouldBlock) return rc;
  return Log("NewSessionTicket message sent");
}

}  // namespace velquor
