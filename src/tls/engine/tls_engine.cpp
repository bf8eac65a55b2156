// The engine frame: construction, Init and Start, the owner slots, the entry
// operations for application data, closure and flushing, the setters and the
// session copy.
#include "tls/engine/tls_engine.h"

#include <cstring>
#include <utility>

#include "foundation/core/result_codes.h"
#include "tls/engine/handshake_steps.h"

namespace velquor {

namespace {
// The steps every engine starts with; they keep no state of their own.
TlsHandshakeSteps& DefaultSteps() {
  static TlsHandshakeSteps steps;
  return steps;
}
}  // namespace

TlsEngine::TlsEngine() : protocolSteps_(&DefaultSteps()) { Init(nullptr, 1); }

TlsEngine::~TlsEngine() { owner = nullptr; }

void TlsEngine::Init(TlsEngineOwner* newOwner, int role) {
  isClient = role != 0 ? 1 : 0;
  requestClientCertificate = 0;
  renegotiationEnabled = 1;
  resumptionEnabled = 1;
  resumed = 0;
  isTls13 = 0;
  state = TlsEngineState::Closed;
  securityFlags = 0;
  enabledProtocols = 0xFFFF;
  preferredDhGroupBits = 2048;
  handshakeStep = TlsHandshakeStep::AwaitServerHello;
  renegotiating = 0;
  // The group, signature and authority lists, the key-log file and the
  // accepted server certificate start again from the defaults; the host
  // name, the authority paths, the suites and the ALPN offer stay.
  if (TlsEngineTexts* texts = texts_.Get()) {
    const TlsEngineTexts& defaults = TlsEngineTexts::Defaults();
    for (ByteString TlsEngineTexts::*field :
         {&TlsEngineTexts::tls12SupportedGroups, &TlsEngineTexts::tls13SupportedGroups,
          &TlsEngineTexts::tls13KeyShareGroups, &TlsEngineTexts::tls12SignatureAlgorithms,
          &TlsEngineTexts::tls13SignatureAlgorithms, &TlsEngineTexts::caCerts, &TlsEngineTexts::serverCaCerts,
          &TlsEngineTexts::keyLogFile, &TlsEngineTexts::acceptedServerCertificate, &TlsEngineTexts::excludedCaCerts}) {
      (texts->*field).CopyFrom(defaults.*field);
    }
    if (texts->AreDefaults()) texts_.Release();
  }
  logRecords = 0;
  outputBatch.reset();
  finalFlightHeld = false;
  owner = newOwner;
  for (ByteString* text :
       {&pendingOutput, &inputBuffer, &clientVerifyData, &remoteSignatureScheme, &localSignatureScheme}) {
    text->Clear();
  }
  work_.Release();
  checkCrl = 0;
  checkOcsp = 0;
  useExtendedMasterSecret = 1;
  maxEarlyDataSize = 0;
  sharedSessionCache.reset();
  transcript.AssignBytes(nullptr, 0, 0);
  suppressAlerts = 0;
  extendedMasterSecretInUse = 0;
  secureRenegotiation = 0;
  renegotiationInfoAgreed = 0;
  pskOffered = 0;
  serverVerifyData.Clear();
  dumpSwitch = 0;
}

int TlsEngine::Start() {
  EntryScope entry(*this);
  state = TlsEngineState::Handshaking;
  closeNotifySent = 0;
  if (MakePending() == nullptr) return kOutOfMemory;
  int rc = currentState.Reset();
  if (rc == kOk) rc = Pending().Reset();
  if (rc != kOk) return rc;
  negotiatedAlpn.Clear();
  extendedMasterSecretInUse = 0;
  renegotiating = 0;
  renegotiationInfoAgreed = 0;
  clientVerifyData.Clear();
  serverVerifyData.Clear();
  if (isClient != 0) {
    // Every hello signals secure renegotiation (RFC 5746, 3.4), also where
    // this client will not renegotiate: a server may rely on knowing it.
    secureRenegotiation = 1;
    Log("Socket connection established.");
    return SendClientHello();
  }
  secureRenegotiation = 0;
  handshakeStep = TlsHandshakeStep::AwaitClientHello;
  return kOk;
}

int TlsEngine::SendClientHello() {
  if (protocolSteps_ == nullptr) {
    return ReportStatus(tls_engine_codes::kHandshakeFailed, "No handshake steps available.");
  }
  if (IsVersionEnabled(tls_versions::kTls13)) return protocolSteps_->SendClientHello13(*this);
  if (IsVersionEnabled(tls_versions::kSsl30)) return protocolSteps_->SendSsl2ClientHello(*this);
  return protocolSteps_->SendClientHello12(*this);
}

// ---- Owner slots -------------------------------------------------------------

int TlsEngine::FireError(int code, const char* text) { return owner != nullptr ? owner->TlsError(code, text) : 0; }

int TlsEngine::Log(const char* text) { return owner != nullptr ? owner->TlsLog(text) : 0; }

int TlsEngine::VerifyPeerCertificate(const char* encoded, int length, CertificateHandle* certificate, int status,
                                     const char* text, int& accept) {
  if (owner == nullptr) return 0;
  accept = status == 0 ? 1 : 0;
  if (status == 0) return owner->VerifyPeerCertificate(encoded, length, certificate, status, text, accept);
  ByteString message;
  message.Format("[0x%x] %s", static_cast<unsigned>(status), text != nullptr ? text : "");
  return owner->VerifyPeerCertificate(encoded, length, certificate, status, message.CStr(), accept);
}

int TlsEngine::WriteRaw(const char* data, int length) {
  if (owner == nullptr || data == nullptr || length < 1) return 0;
  const bool keeps = state != TlsEngineState::Closed;
  if (keeps && !pendingOutput.IsEmpty()) {
    // Earlier bytes still wait: these go behind them, then the whole queue
    // is tried once.
    finalFlightHeld = false;
    if (pendingOutput.AppendBytes(data, length) != kOk) return kOutOfMemory;
    ByteString queued;
    queued.CopyFrom(pendingOutput);
    pendingOutput.Clear();
    return WriteRaw(queued.Data(), queued.Length());
  }
  int sent = 0;
  const int rc = owner->WriteToSocket(data, length, sent);
  if (rc != tls_engine_codes::kWouldBlock || !keeps) return rc;
  if (sent < 0 || sent > length) sent = 0;
  if (pendingOutput.AppendBytes(data + sent, length - sent) != kOk) return kOutOfMemory;
  // A handshake flight that waits is not a failure of the handshake: the
  // owner flushes it once the socket can take data.
  return state == TlsEngineState::Open ? rc : kOk;
}

int TlsEngine::ReportStatus(int code, const char* text) {
  if (owner == nullptr) return 0;
  FireError(code, text);
  if (state == TlsEngineState::Handshaking) {
    if (TlsHandshakeWork* work = MakeWork()) {
      work->lastStatusCode = code;
      work->lastStatusText.Assign(text != nullptr ? text : "");
    }
  }
  return owner->TlsStatus(code, text);
}

int TlsEngine::OnHandshakeComplete(const char* text) {
  state = TlsEngineState::Open;
  if (work_.Exists()) work_->lastStatusText.Clear();
  return owner != nullptr ? owner->HandshakeComplete(text) : 0;
}

int TlsEngine::DeliverPlaintext(char* data, int length) {
  return owner != nullptr ? owner->DeliverPlaintext(data, length) : 0;
}

int TlsEngine::RequestClientCertificate(const char* cipherSuites, const char* signatureAlgorithms, int& storeType,
                                        ByteString& store, ByteString& password, ByteString& subject) {
  if (owner == nullptr) return 0;
  return owner->ClientCertificateRequest(cipherSuites, signatureAlgorithms, storeType, store, password, subject);
}

// ---- Entry operations ------------------------------------------------------------

int TlsEngine::SendApplicationData(const char* data, int length, int& sent) {
  sent = 0;
  EntryScope entry(*this);
  if (finalFlightHeld && state == TlsEngineState::Open && length > 0 && data != nullptr) {
    // The held final flight and the first record in one write.
    finalFlightHeld = false;
    int rc = BeginOutputBatch();
    if (rc == kOk) rc = outputBatch->PutBytes(pendingOutput.Data(), 0, pendingOutput.Length());
    if (rc != kOk) {
      outputBatch.reset();
      return rc;
    }
    pendingOutput.Clear();
    int first = 0;
    const int chunk = length < kTlsMaxPlaintext ? length : kTlsMaxPlaintext;
    rc = WriteApplicationRecords(data, chunk, first);
    const int flushed = FlushOutputBatch();
    if (rc == kOk) rc = flushed;
    sent = first;
    if (rc != kOk || sent == length) return rc;
    int rest = 0;
    rc = WriteApplicationRecords(data + sent, length - sent, rest);
    sent += rest;
    return rc;
  }
  if (!pendingOutput.IsEmpty()) {
    ByteString queued;
    if (queued.CopyFrom(pendingOutput) != kOk) return kOutOfMemory;
    pendingOutput.Clear();
    const int rc = WriteRaw(queued.Data(), queued.Length());
    if (rc != kOk) return rc;
    if (!pendingOutput.IsEmpty()) return tls_engine_codes::kWouldBlock;  // a handshake queue still waits
  }
  if (length < 1 || data == nullptr) return kOk;
  if (state != TlsEngineState::Open) {
    return ReportStatus(tls_engine_codes::kNotOpen, "SSL connection is not open.");
  }
  return WriteApplicationRecords(data, length, sent);
}

int TlsEngine::FlushPendingOutput() {
  finalFlightHeld = false;
  if (pendingOutput.IsEmpty() || state == TlsEngineState::Closed) return kOk;
  int sent = 0;
  return SendApplicationData(nullptr, 0, sent);
}

int TlsEngine::SendCloseNotify() {
  if (state != TlsEngineState::Open || closeNotifySent != 0) return kOk;
  EntryScope entry(*this);
  closeNotifySent = 1;
  return SendAlert(tls_alerts::kWarning, tls_alerts::kCloseNotify);
}

int TlsEngine::ProcessReceivedBytes(const char* data, int length) {
  if (length <= 0 || data == nullptr) return kOk;
  EntryScope entry(*this);
  WireBuffer input;
  if (!inputBuffer.IsEmpty()) {
    if (inputBuffer.AppendBytes(data, length) != kOk) return kOutOfMemory;
    // The joined bytes move out of inputBuffer (no copy), so that it can
    // take the new tail while they are read where they lie.
    ByteString joined(std::move(inputBuffer));
    inputBuffer.Clear();
    input.AttachBytes(joined.Data(), 0, joined.Length());
    return ProcessInput(input);
  }
  input.AttachBytes(data, 0, length);
  return ProcessInput(input);
}

TlsHandshakeSecrets* TlsEngine::MakePending() {
  if (MakeWork() == nullptr) return nullptr;
  if (pendingState_.Exists()) return pendingState_.Get();
  TlsHandshakeSecrets* made = pendingState_.Make();
  if (made != nullptr && handshakeStep == TlsHandshakeStep::Complete) {
    made->version = currentState.version;
    made->isClient = currentState.isClient;
  }
  return made;
}

TlsHandshakeSecrets& TlsEngine::Pending() { return *MakePending(); }

const TlsSessionCacheEntry& TlsEngine::CachedSession() const {
  static const TlsSessionCacheEntry kNone;
  return cachedSession_.Exists() ? *cachedSession_.Get() : kNone;
}

void TlsEngine::ReleasePendingState() {
  if (handshakeStep == TlsHandshakeStep::Complete && state == TlsEngineState::Open && renegotiating == 0) {
    pendingState_.Release();
    work_.Release();
  }
}

void TlsEngine::ReleaseIdleBuffers() {
  if (entryDepth_ != 0) return;
  scratch_.Release();
}

int TlsEngine::OnPeerClosed(int, int peerInitiated) {
  if (state == TlsEngineState::Closed) return kOk;
  if (isClient != 0 && peerInitiated == 1 && state != TlsEngineState::Open) {
    // The failure reported before the close is reported again, with its
    // own code: a received fatal alert stays 286 however the close follows.
    const TlsHandshakeWork* work = work_.Get();
    if (work != nullptr && !work->lastStatusText.IsEmpty()) {
      const int code = work->lastStatusCode != 0 ? work->lastStatusCode : tls_engine_codes::kHandshakeFailed;
      if (owner != nullptr) owner->TlsStatus(code, work->lastStatusText.CStr());
    } else {
      ReportStatus(tls_engine_codes::kHandshakeFailed, "Remote host disconnected during SSL negotiation.");
    }
  }
  state = TlsEngineState::Closed;
  return kOk;
}

// ---- Settings ------------------------------------------------------------------

int TlsEngine::SetEnabledCipherSuites(const char* text) {
  ByteString value;
  int rc = value.Assign(text != nullptr && *text != 0 ? text : "*");
  if (rc == kOk) rc = value.ToUpperAscii();
  return rc == kOk ? SetText(&TlsEngineTexts::enabledCipherSuites, value.Data(), value.Length()) : rc;
}

int TlsEngine::SetText(ByteString TlsEngineTexts::*field, const char* data, int length) {
  if (data == nullptr) data = "";
  if (length < 0) length = static_cast<int>(std::strlen(data));
  if (!texts_.Exists()) {
    if ((TlsEngineTexts::Defaults().*field).EqualsBytes(data, length)) return kOk;
    if (texts_.Make() == nullptr) return kOutOfMemory;
  }
  return (texts_.Get()->*field).Assign(data, length);
}

bool TlsEngine::IsVersionEnabled(int version) const {
  int bits = 0;
  switch (version) {
    case tls_versions::kSsl30: bits = tls_protocol_bits::kSsl30; break;
    case tls_versions::kTls10: bits = tls_protocol_bits::kTls10; break;
    case tls_versions::kTls11: bits = tls_protocol_bits::kTls11; break;
    case tls_versions::kTls12: bits = tls_protocol_bits::kTls12; break;
    case tls_versions::kTls13: bits = tls_protocol_bits::kTls13; break;
    default: return false;
  }
  return (enabledProtocols & bits) == bits;
}

int TlsEngine::HighestEnabledVersion() {
  if (IsVersionEnabled(tls_versions::kTls13) || IsVersionEnabled(tls_versions::kTls12)) return tls_versions::kTls12;
  if (IsVersionEnabled(tls_versions::kTls11)) return tls_versions::kTls11;
  if (IsVersionEnabled(tls_versions::kTls10)) return tls_versions::kTls10;
  return ReportStatus(tls_engine_codes::kUnsupportedVersion, "No supported protocol versions enabled");
}

const char* TlsEngine::EnabledVersionsText() {
  static const struct {
    int version;
    const char* text;
  } kNames[] = {{tls_versions::kTls13, "TLS1.3 "},
                {tls_versions::kTls12, "TLS1.2 "},
                {tls_versions::kTls11, "TLS1.1 "},
                {tls_versions::kTls10, "TLS1.0 "},
                {tls_versions::kSsl30, "SSL3.0"}};
  TlsHandshakeWork* work = MakeWork();
  if (work == nullptr) return "";
  ByteString& textScratch = work->textScratch;
  int rc = textScratch.Assign("Enabling TLS versions: ");
  for (const auto& name : kNames) {
    if (rc == kOk && IsVersionEnabled(name.version)) rc = textScratch.AppendText(name.text);
  }
  if (rc != kOk) textScratch.Clear();
  return textScratch.CStr();
}

// ---- Session copy --------------------------------------------------------------

int TlsEngine::CopySessionFrom(TlsConnectionEngine& other) {
  // The connection only ever pairs engines of this one kind.
  return CopySessionFrom(static_cast<TlsEngine&>(other));
}

int TlsEngine::CopySessionFrom(TlsEngine& other) {
  if (&other == this) return kOk;
  isClient = other.isClient;
  requestClientCertificate = other.requestClientCertificate;
  resumptionEnabled = other.resumptionEnabled;
  renegotiationEnabled = other.renegotiationEnabled;
  resumed = other.resumed;
  dumpSwitch = other.dumpSwitch;
  isTls13 = other.isTls13;
  state = TlsEngineState::Closed;
  securityFlags = other.securityFlags;
  enabledProtocols = other.enabledProtocols;
  preferredDhGroupBits = other.preferredDhGroupBits;
  handshakeStep = other.handshakeStep;
  int rc = kOk;
  if (!other.texts_.Exists()) {
    texts_.Release();
  } else if (texts_.Make() == nullptr) {
    return kOutOfMemory;
  } else if ((rc = texts_.Get()->CopyFrom(*other.texts_.Get())) != kOk) {
    return rc;
  }
  if (!other.work_.Exists()) {
    work_.Release();
  } else if (MakeWork() == nullptr) {
    return kOutOfMemory;
  } else if ((rc = work_->lastStatusText.CopyFrom(other.work_->lastStatusText)) != kOk ||
             (rc = work_->versionText.CopyFrom(other.work_->versionText)) != kOk) {
    return rc;
  } else {
    work_->lastStatusCode = other.work_->lastStatusCode;
  }
  for (auto [to, from] : {std::pair{&negotiatedAlpn, &other.negotiatedAlpn},
                          std::pair{&remoteSignatureScheme, &other.remoteSignatureScheme},
                          std::pair{&localSignatureScheme, &other.localSignatureScheme}}) {
    if (rc == kOk) rc = to->CopyFrom(*from);
  }
  if (rc != kOk) return rc;
  checkCrl = other.checkCrl;
  checkOcsp = other.checkOcsp;
  useExtendedMasterSecret = other.useExtendedMasterSecret;
  extendedMasterSecretInUse = other.extendedMasterSecretInUse;
  maxEarlyDataSize = other.maxEarlyDataSize;
  if (!other.cachedSession_.Exists()) {
    cachedSession_.Release();
  } else if (MakeCachedSession() == nullptr) {
    return kOutOfMemory;
  } else if ((rc = cachedSession_->CopyFrom(*other.cachedSession_.Get())) != kOk) {
    return rc;
  }
  if ((rc = currentState.CopyFrom(other.currentState, 0)) != kOk) return rc;
  if (!other.HasPending()) {
    pendingState_.Release();
  } else if (MakePending() == nullptr) {
    return kOutOfMemory;
  } else if ((rc = Pending().CopyFrom(other.Pending(), 0)) != kOk) {
    return rc;
  }
  if ((rc = localCertificate.CopyFrom(other.localCertificate)) != kOk) return rc;
  transcript.AssignBytes(nullptr, 0, 0);
  if (TlsHandshakeWork* work = work_.Get()) {
    const TlsHandshakeWork* from = other.work_.Get();
    work->offeredCipherSuites.Clear();
    work->offeredGroups.Clear();
    for (int i = 0; rc == kOk && i < from->offeredCipherSuites.Count(); ++i) {
      rc = work->offeredCipherSuites.AppendBytes(from->offeredCipherSuites.GetItem(i),
                                                 from->offeredCipherSuites.GetItemLength(i));
    }
    for (int i = 0; rc == kOk && i < from->offeredGroups.Count(); ++i) {
      rc = work->offeredGroups.AppendBytes(from->offeredGroups.GetItem(i), from->offeredGroups.GetItemLength(i));
    }
    if (rc != kOk) return rc;
    // The next handshake makes fresh key shares.
    work->clientKeyShares.Clear();
  }
  currentState.ReleaseKeyShare();
  if (HasPending()) Pending().ReleaseKeyShare();
  if ((rc = pendingOutput.CopyFrom(other.pendingOutput)) != kOk) return rc;
  logRecords = other.logRecords;
  return kOk;
}

}  // namespace velquor
