// The engine's side of what a connection hands it and reads back: the
// settings of the next handshake and the link state.
#include "foundation/core/result_codes.h"
#include "pki/store/certificate_handle.h"
#include "tls/engine/tls_engine.h"

namespace velquor {

int TlsEngine::ApplySettings(const TlsConnectionSettings& s) {
  enabledProtocols = s.enabledProtocols;
  securityFlags = s.securityFlags;
  renegotiationEnabled = s.renegotiation ? 1 : 0;
  holdFinalFlight = s.holdFinalFlight;
  int rc = SetEnabledCipherSuites(s.cipherSuites);
  if (rc == kOk) rc = SetRemoteHostName(s.remoteHostName);
  if (rc == kOk) rc = SetCACerts(s.caCerts);
  if (rc == kOk) rc = SetCACertFilePaths(s.caCertFilePaths);
  if (rc == kOk) rc = SetExcludedCACerts(s.excludedCaCerts);
  if (rc == kOk) rc = SetServerCACerts(s.serverCaCerts);
  if (rc == kOk) rc = LoadOwnCertificate(s.certificate);
  if (rc == kOk) rc = SetTls12SupportedGroups(s.tls12SupportedGroups);
  if (rc == kOk) rc = SetTls13KeyShareGroups(s.tls13KeyShareGroups);
  if (rc == kOk) rc = SetTls13SupportedGroups(s.tls13SupportedGroups);
  if (rc == kOk) rc = SetTls13SignatureAlgorithms(s.tls13SignatureAlgorithms);
  if (rc == kOk) rc = SetTls12SignatureAlgorithms(s.tls12SignatureAlgorithms);
  if (rc == kOk) rc = SetAlpnProtocols(s.alpnProtocols);
  if (rc == kOk) {
    rc = SetAcceptedServerCertificate(s.acceptedServerCertificate, s.acceptedServerCertificateLength);
  }
  if (rc == kOk) rc = SetKeyLogFile(s.keyLogFile);
  if (rc != kOk) return rc;
  // A handle whose texts went back to the defaults: the record goes too.
  if (texts_.Exists() && texts_.Get()->AreDefaults()) texts_.Release();
  logRecords = s.logPackets ? 1 : 0;
  checkCrl = s.checkCrl;
  checkOcsp = s.checkOcsp;
  useExtendedMasterSecret = s.extendedMasterSecret ? 1 : 0;
  maxEarlyDataSize = s.maxEarlyDataSize;
  requestClientCertificate = s.requestClientCertificate ? 1 : 0;
  if (s.dhGroupBits > 0) preferredDhGroupBits = s.dhGroupBits;
  sharedSessionCache = s.sessionCache;
  return kOk;
}

int TlsEngine::LoadOwnCertificate(CertificateHandle* handle) {
  int rc = localCertificate.Clear();
  // Where it came from too (one record for the connections of the handle):
  // a server offers it to its owner's certificate choice.
  return rc != kOk || handle == nullptr ? rc : localCertificate.TakeSelected(*handle, true);
}

TlsLinkState TlsEngine::LinkState() const {
  if (handshakeStep == TlsHandshakeStep::Closing && state != TlsEngineState::Closed) return TlsLinkState::PeerClosed;
  switch (state) {
    case TlsEngineState::Handshaking: return TlsLinkState::Handshaking;
    case TlsEngineState::Open: return TlsLinkState::Open;
    default: return TlsLinkState::Closed;
  }
}

}  // namespace velquor
