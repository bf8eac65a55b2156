// The Certificate handshake message both ways: this side's chain (from its
// certificate, the CA settings and the trusted CA files, root left out) in
// the TLS 1.3 form and the SSL 3.0 to TLS 1.2 form, and the peer's, whose
// first certificate goes to Pending().peerCertificate and whose list is
// judged by the peer check.
#include "foundation/core/result_codes.h"
#include "pki/store/certificate_handle.h"
#include "pki/x509/certificate.h"
#include "tls/engine/handshake_steps.h"
#include "tls/engine/tls_engine.h"
#include "tls/messages/handshake_messages.h"

namespace velquor {

namespace {

constexpr int kCertificateType = 11;
constexpr int kChainError = 279;

int Fatal(TlsEngine& engine, int alert, int code, const char* text) {
  const int rc = engine.SendAlert(tls_alerts::kFatal, alert);
  if (rc != kOk && rc != tls_engine_codes::kWouldBlock) return rc;
  return engine.ReportStatus(code, text);
}

}  // namespace

int TlsEngine::CollectOwnChain(PackedStringList& entries) {
  entries.Clear();
  // The chain is built over the host's store, so that the issuers it holds
  // with the certificate are found; the certificate alone when the store
  // cannot be opened again or selects another one.
  CertificateHandle own;
  ByteString selected;
  int rc =
      own.Load(localCertificate.Store().Data(), localCertificate.Store().Length(), localCertificate.Password().CStr(),
               localCertificate.Subject().CStr(), localCertificate.StoreType(), nullptr);
  if (rc == kOk) rc = own.GetEncodedDer(selected);
  if (rc == kOutOfMemory) return rc;
  if (rc != kOk || !selected.Equals(localCertificate.Encoded())) {
    own.Reset();
    rc = own.SetEncoded(localCertificate.Encoded().Data(), localCertificate.Encoded().Length());
  }
  LazyPointerArray<CertificateHandle> chain;
  int status = 0;
  if (rc == kOk) {
    rc = own.BuildChain(&chain, &status, securityFlags, nullptr, Texts().caCerts.CStr(), Texts().caCertFilePaths.CStr(),
                        nullptr);
  }
  // A chain not built for want of memory is not sent as the certificate alone.
  if (rc == kOutOfMemory) return rc;
  const int outcome = rc != kOk ? rc : status;
  bool use = outcome == 0;
  if (outcome == 0x20 && chain.Count() > 0) {
    CertificateHandle* top = chain.At(chain.Count() - 1);
    use = top != nullptr && top->IsIssuedBy(top);
  }
  if (use) {
    for (int i = 0; i < chain.Count(); ++i) {
      ByteString der;
      CertificateHandle* element = chain.At(i);
      if (element == nullptr) return kOutOfMemory;
      if ((rc = element->GetEncodedDer(der)) != kOk || (rc = entries.AppendBytes(der.Data(), der.Length())) != kOk) {
        return rc;
      }
    }
    // The root is left out of a longer chain: the peer has it already.
    if (entries.Count() >= 2) entries.RemoveLast();
  } else {
    // A self-signed certificate needs no chain; only one whose issuer is
    // nowhere to be found is reported.
    if (!own.IsIssuedBy(&own)) FireError(kChainError, "Could not get certificate chain for our certificate");
    if ((rc = entries.AppendBytes(localCertificate.Encoded().Data(), localCertificate.Encoded().Length())) != kOk) {
      return rc;
    }
  }
  return localSignatureScheme.Assign(own.GetSignatureAlgorithm());
}

int TlsEngine::SendCertificate() {
  WireBuffer message;
  int rc = TlsHandshakeSteps::BeginHandshakeMessage(kCertificateType, message);
  if (rc != kOk) return rc;
  const bool present = HasOwnCertificate();
  if (!present) {
    rc = message.PutUInt24(0);
    if (rc == kOk && Pending().isClient != 0 && Pending().certificateRequested != 0) {
      rc = Log("Client certificate is not specified.");
    }
  } else {
    PackedStringList entries;
    WireBuffer list;
    rc = CollectOwnChain(entries);
    for (int i = 0; rc == kOk && i < entries.Count(); ++i) {
      if (entries.GetItemLength(i) < 1) continue;
      rc = list.PutUInt24(static_cast<uint32_t>(entries.GetItemLength(i)));
      if (rc == kOk) rc = list.PutBytes(entries.GetItem(i), 0, entries.GetItemLength(i));
    }
    if (rc == kOk) rc = message.PutUInt24(static_cast<uint32_t>(list.Length()));
    if (rc == kOk && list.Length() > 0) rc = message.PutBytes(list.Bytes(), 0, list.Length());
  }
  if (rc == kOk) rc = TlsHandshakeSteps::SendHandshakeMessage(*this, message);
  if (rc != kOk && rc != tls_engine_codes::kWouldBlock) return rc;
  return present ? Log("Certificate sent to peer") : kOk;
}

int TlsEngine::SendTls13Certificate() {
  WireBuffer out;
  int rc = TlsHandshakeSteps::BeginHandshakeMessage(kCertificateType, out);
  TlsCertificateMessage message;
  message.IsTls13 = 1;
  if (rc == kOk) rc = message.RequestContext.CopyFrom(Pending().Traffic().certificateRequestContext);
  if (rc != kOk) return rc;
  const bool present = !localCertificate.Encoded().IsEmpty();
  if (!present) {
    if (Pending().isClient != 0 && Pending().certificateRequested != 0) {
      rc = Log("Client certificate is not specified.");
    }
  } else {
    rc = CollectOwnChain(message.Certificates);
  }
  ByteString body;
  if (rc == kOk) rc = message.Serialize(body);
  if (rc == kOk) rc = out.PutBytes(body.Data(), 0, body.Length());
  if (rc == kOk) rc = TlsHandshakeSteps::SendHandshakeMessage(*this, out);
  if (rc != kOk && rc != tls_engine_codes::kWouldBlock) return rc;
  return present ? Log("Certificate sent to peer") : kOk;
}

namespace {

// Steps shared by both forms once the list is read: the first certificate
// loaded, the missing-certificate rules, the peer check and the static ECDH
// key. 0 or the code that ends the handshake.
int TakePeerCertificates(TlsEngine& engine, const PackedStringList& certificates) {
  TlsHandshakeSecrets& pending = engine.Pending();
  CertificateHandle peer;
  int rc = kOk;
  if (certificates.Count() > 0) {
    // DER that does not read as a certificate ends the handshake with
    // bad_certificate at once.
    rc = peer.SetEncoded(certificates.GetItem(0), certificates.GetItemLength(0));
    if (rc == kOutOfMemory) return rc;
    Certificate* first = rc == kOk ? peer.store.X509() : nullptr;
    if (first == nullptr) {
      return Fatal(engine, tls_alerts::kBadCertificate, tls_engine_codes::kCertificateRefused,
                   "The peer's certificate could not be read.");
    }
    if ((rc = pending.peerCertificate.SetEncoded(first->encoded.Data(), first->encoded.Length())) != kOk ||
        (rc = pending.peerCertificate.SetKey(first->tbs.subjectPublicKeyInfo.key)) != kOk) {
      return rc;
    }
  }
  if (!pending.peerCertificate.IsLoaded()) {
    if (engine.isClient == 0) {
      if (engine.requestClientCertificate != 0) {
        return engine.ReportStatus(tls_engine_codes::kHandshakeFailed,
                                   "Client did not send any certificates and SSLAuthenticateClients is true");
      }
      return kOk;  // a client that may go without one
    }
    // A server must authenticate itself: an empty list is refused.
    return Fatal(engine, tls_alerts::kDecodeError, tls_engine_codes::kCertificateRefused,
                 "Server did not send any certificates.");
  }
  const bool revocationLogging = engine.checkCrl == 1 || engine.checkCrl == 2 || engine.checkOcsp == 1 ||
                                 engine.checkOcsp == 2;
  const int checked = engine.CheckPeerCertificate(peer, certificates);
  // The engine itself queries no CRL or OCSP responder: the log says so
  // rather than reporting a check that was never made.
  if (revocationLogging && (rc = engine.Log("OCSP/CRL check not performed by the TLS engine.")) != kOk) return rc;
  if (checked != kOk) return checked;
  const int kind = pending.readSelection.Suite.KeyExchangeKind;
  if (engine.isClient != 0 && (kind == kKxEcdhEcdsa || kind == kKxEcdhRsa)) {
    EcKey key;
    TlsKeyShare share;
    if ((rc = TlsHandshakeSecrets::GetCertificateEcPublicKey(&pending.peerCertificate, key)) != kOk ||
        (rc = share.SetPeerEcKey(key)) != kOk || (rc = pending.KeyShare().CopyFrom(share)) != kOk) {
      return rc;
    }
  }
  return engine.remoteSignatureScheme.Assign(peer.GetSignatureAlgorithm());
}

}  // namespace

int TlsEngine::ProcessCertificate(WireBuffer& message, int) {
  int rc = Log("Certificate message received");
  if (rc != kOk) return rc;
  const TlsHandshakeStep expected =
      isClient != 0 ? TlsHandshakeStep::AwaitServerHelloDone : TlsHandshakeStep::AwaitCertificate;
  if (handshakeStep != expected) return RejectUnexpectedMessage("Certificate");
  int listLength = 0;
  if ((rc = message.ReadUInt24(listLength)) != kOk) return rc;
  // The list fills the rest of the message, and every entry lies inside it.
  if (listLength != message.Remaining()) {
    return Fatal(*this, tls_alerts::kDecodeError, tls_engine_codes::kHandshakeFailed,
                 "Invalid Certificate message received.");
  }
  PackedStringList certificates;
  for (int consumed = 0; consumed < listLength;) {
    int length = 0;
    if ((rc = message.ReadUInt24(length)) != kOk) return rc;
    consumed += 3;
    if (length > listLength - consumed) {
      return Fatal(*this, tls_alerts::kDecodeError, tls_engine_codes::kHandshakeFailed,
                   "Invalid Certificate message received.");
    }
    if (length > 0) {
      ByteString der;
      if ((rc = message.ReadExact(length, der)) != kOk) return rc;
      if ((rc = certificates.AppendBytes(der.Data(), der.Length())) != kOk) return rc;
      consumed += length;
    }
  }
  if ((rc = TakePeerCertificates(*this, certificates)) != kOk) return rc;
  if (isClient == 0) handshakeStep = TlsHandshakeStep::AwaitCertificateVerify;
  return kOk;
}

int TlsEngine::ProcessTls13Certificate(WireBuffer& message, int) {
  int rc = Log("Certificate message received");
  if (rc != kOk) return rc;
  if (handshakeStep != TlsHandshakeStep::AwaitCertificate &&
      handshakeStep != TlsHandshakeStep::AwaitCertificateOrRequest) {
    return RejectUnexpectedMessage("Certificate");
  }
  TlsCertificateMessage parsed;
  parsed.IsTls13 = 1;
  const int length = message.Remaining();
  int offset = 0;
  rc = parsed.Parse(reinterpret_cast<const char*>(message.Bytes()) + message.Cursor(), offset, length);
  if (rc == kOutOfMemory) return rc;
  if (rc != kOk || offset != length) {
    return Fatal(*this, tls_alerts::kDecodeError, tls_engine_codes::kHandshakeFailed,
                 "Invalid Certificate message received.");
  }
  if ((rc = TakePeerCertificates(*this, parsed.Certificates)) != kOk) return rc;
  // A client that sent no certificate sends no CertificateVerify either.
  handshakeStep = Pending().peerCertificate.IsLoaded() ? TlsHandshakeStep::AwaitCertificateVerify
                                                          : TlsHandshakeStep::AwaitFinished;
  return kOk;
}

}  // namespace velquor
