// The messages of a server's answer to a ClientHello that this file builds:
// the ServerHello of TLS 1.0 to 1.2 and of TLS 1.3, the CertificateRequest
// of both forms (the TLS 1.0 to 1.2 one naming the authorities of
// "SSLServerCACerts") and the ServerHelloDone.
#include "foundation/core/result_codes.h"
#include "pki/store/certificate_store.h"
#include "pki/store/trust_anchor_cache.h"
#include "pki/x509/certificate.h"
#include "tls/engine/handshake_steps.h"
#include "tls/engine/tls_engine.h"
#include "tls/messages/handshake_messages.h"
#include "tls/messages/wire_fields.h"
#include "tls/suites/list_settings.h"

namespace velquor {

namespace {

constexpr int kServerHelloType = 2;
constexpr int kCertificateRequestType = 13;
constexpr int kServerHelloDoneType = 14;
constexpr int kEcPointFormats = 11;
constexpr int kRenegotiationInfo = 0xFF01;
// Certificate types of the CertificateRequest, which tell the client what kind of key its
// certificate may hold.
constexpr int kRsaSign = 1;
constexpr int kDssSign = 2;
// A CertificateRequest stays below this size with its authority names.
constexpr int kMaxRequestLength = 16383;

// True for two ranges of elliptic curve suites, such as 0xC02F. The SRP suites 0xC01A to 0xC022
// lie between the ranges and give false. The result decides whether a ServerHello carries
// ec_point_formats.
bool IsEcSuiteCode(uint32_t code) { return (code >= 0xC001 && code <= 0xC019) || (code >= 0xC023 && code <= 0xC032); }

// Sends a finished message and logs it. kWouldBlock is not passed on as an error: the line is
// logged and the caller sees the result of Log, so a flight continues while output is waiting.
int Send(TlsEngine& engine, WireBuffer& message, const char* logLine) {
  const int rc = TlsHandshakeSteps::SendHandshakeMessage(engine, message);
  return rc != kOk && rc != tls_engine_codes::kWouldBlock ? rc : engine.Log(logLine);
}

// The subject names (DER) of the certificates that the ';'-separated
// sources name: CA files or folders, or certificate text. Sources that
// cannot be opened are skipped.
int CollectAuthorityNames(const ByteString& sources, PackedStringList& names) {
  PackedStringList items;
  int rc = items.Split(sources.CStr(), ";", 1);
  for (int i = 0; rc == kOk && i < items.Count(); ++i) {
    ByteString item;
    if ((rc = item.Assign(items.GetItem(i))) != kOk) break;
    item.TrimWhitespace();
    if (item.IsEmpty()) continue;
    CertificateStore opened;
    // The cache is asked first. On a miss, the item is read into a store of its own, as a path or
    // as certificate text, and that store lasts for this round of the loop.
    const CertificateStore* store = CachedTrustAnchors(item.CStr());
    if (store == nullptr) {
      const int read = IsTrustAnchorPath(item.CStr()) ? ReadTrustAnchors(item.CStr(), opened)
                                                     : opened.Open(item.Data(), item.Length(), true, "", nullptr,
                                                                   nullptr);
      // The failure stays in read and does not touch rc, so one bad source does not stop those
      // after it.
      if (read != kOk) continue;
      store = &opened;
    }
    PodArray<Certificate*> certificates;
    // CollectCertificates is not const, hence the cast; the store may be the cached one, so
    // nothing here should change it. The pointers are used within this round, while the store
    // still exists.
    if ((rc = const_cast<CertificateStore*>(store)->CollectCertificates(certificates)) != kOk) break;
    for (int j = 0; rc == kOk && j < certificates.Count(); ++j) {
      const ByteString& name = certificates.Get(j)->tbs.subjectDer;
      if (!name.IsEmpty()) rc = names.AppendBytes(name.Data(), name.Length());
    }
  }
  return rc;
}

}  // namespace

// Writes the fields in wire order from pending, so version, random, session ID and suite must be
// settled before the call. Extensions follow when there are any.
int TlsEngine::SendServerHello12(TlsHandshakeSecrets& pending) {
  WireBuffer message;
  const uint32_t suite = pending.writeSelection.Suite.Code;
  int rc = TlsHandshakeSteps::BeginHandshakeMessage(kServerHelloType, message);
  if (rc == kOk) rc = message.PutUInt16(pending.version);
  if (rc == kOk) rc = message.PutBytes(pending.serverRandom.Data(), 0, pending.serverRandom.Length());
  if (rc == kOk) rc = tls_wire::PutPrefixed(message, 1, pending.sessionId);
  if (rc == kOk) rc = message.PutUInt16(suite);
  if (rc == kOk) rc = message.PutByte(pending.writeSelection.CompressionMethod);
  // Gathered apart from the message because their total length has to be written in front of them.
  WireBuffer extensions;
  if (rc == kOk && IsEcSuiteCode(suite)) {
    WireBuffer formats;
    rc = formats.PutByte(0);  // uncompressed
    // The body is a list with a one-byte length, so it goes out as 01 00: one format,
    // uncompressed.
    if (rc == kOk) rc = PutExtension(extensions, kEcPointFormats, formats, 1);
  }
  if (rc == kOk && secureRenegotiation != 0) {
    // The verify data of the previous handshake on this connection: none
    // on a first handshake.
    WireBuffer verifyData;
    // Client's data first, then the server's, the order in which the client compares them. On a
    // first handshake both are empty and the body is a single 0 length byte.
    rc = verifyData.PutBytes(clientVerifyData.Data(), 0, clientVerifyData.Length());
    if (rc == kOk) rc = verifyData.PutBytes(serverVerifyData.Data(), 0, serverVerifyData.Length());
    if (rc == kOk) rc = PutExtension(extensions, kRenegotiationInfo, verifyData, 1);
  }
  if (rc == kOk && extendedMasterSecretInUse != 0) {
    rc = PutExtension(extensions, tls_extension_types::kExtendedMasterSecret, WireBuffer(), 0);
  }
  // With no extension to send, the block is left out altogether; no zero length is written.
  if (rc == kOk && extensions.Length() > 0) {
    rc = tls_wire::PutPrefixed(message, 2, reinterpret_cast<const char*>(extensions.Bytes()), extensions.Length());
  }
  return rc != kOk ? rc : Send(*this, message, "ServerHello message sent");
}

// Builds the TLS 1.3 hello from pending, whose key share and suite must be set already. The first
// failure is carried in rc past the later steps, and nothing is sent.
int TlsEngine::SendServerHello13(TlsHandshakeSecrets& pending) {
  TlsServerHello hello;
  // TLS 1.3 freezes this field at TLS 1.2 for the sake of older network equipment; the real
  // version travels in supported_versions below.
  hello.Version = tls_versions::kTls12;
  hello.CipherSuiteCode = static_cast<int32_t>(pending.writeSelection.Suite.Code);
  hello.CompressionMethod = 0;
  int rc = hello.Random.CopyFrom(pending.serverRandom);
  if (rc == kOk) rc = hello.SessionId.CopyFrom(pending.sessionId);
  ByteString share;
  if (rc == kOk) rc = pending.KeyShare().EncodePublicValue(share);
  if (rc != kOk) return rc;
  TlsExtension* extension = hello.Extensions.AppendNew();
  rc = extension != nullptr ? extension->SetKeyShare(pending.KeyShare().Group, share) : kOutOfMemory;
  if (rc == kOk) {
    extension = hello.Extensions.AppendNew();
    rc = extension != nullptr ? extension->SetSupportedVersions(pending.version) : kOutOfMemory;
  }
  // A negative index means that no pre-shared key was chosen. 0 is a valid index, the first
  // identity the client offered, so the test must include it.
  if (rc == kOk && selectedPskIdentity >= 0) {
    extension = hello.Extensions.AppendNew();
    rc = extension != nullptr ? extension->SetSelectedIdentity(selectedPskIdentity) : kOutOfMemory;
  }
  WireBuffer message;
  if (rc == kOk) rc = TlsHandshakeSteps::BeginHandshakeMessage(kServerHelloType, message);
  if (rc == kOk) rc = hello.Serialize(message);
  return rc != kOk ? rc : Send(*this, message, "ServerHello message sent");
}

// Asks the client for a certificate in the form of TLS 1.0 to 1.2. Without configured authorities
// the name list goes out with length 0, and the client may choose among its certificates freely.
int TlsEngine::SendCertificateRequest12() {
  WireBuffer message;
  int rc = TlsHandshakeSteps::BeginHandshakeMessage(kCertificateRequestType, message);
  // The count of certificate types, then the types themselves: 02 01 02. The count must change
  // along with the list.
  if (rc == kOk) rc = message.PutByte(2);
  if (rc == kOk) rc = message.PutByte(kRsaSign);
  if (rc == kOk) rc = message.PutByte(kDssSign);
  // This field exists from TLS 1.2 on; an earlier client would take its bytes for the start of the
  // authority list.
  if (rc == kOk && Pending().version == tls_versions::kTls12) {
    ByteString pairs;
    rc = EncodeTls12SignatureAlgorithms(kServerCertificateRequestAlgorithms, pairs);
    if (rc == kOk) rc = tls_wire::PutPrefixed(message, 2, pairs);
  }
  // The authorities whose certificates the server takes, as long as the
  // message stays below 16 KB.
  PackedStringList names;
  if (rc == kOk && !Texts().serverCaCerts.IsEmpty()) rc = CollectAuthorityNames(Texts().serverCaCerts, names);
  WireBuffer authorities;
  for (int i = 0; rc == kOk && i < names.Count(); ++i) {
    const int length = names.GetItemLength(i);
    // The two 2s are the length fields of the whole list and of this name. With 40 bytes in
    // message and 16200 of names, a name of 100 makes 16344 and fits; the next one of 100 makes
    // 16446 and stops the list.
    if (message.Length() + 2 + authorities.Length() + 2 + length >= kMaxRequestLength) {
      // Truncation is no error: if the log call succeeds, rc stays kOk and the request goes out
      // with the names gathered so far. Later names are not tried, even if a shorter one would
      // fit.
      rc = Log("CA certificates list exceeds 16K. The list will be truncated.");
      break;
    }
    rc = tls_wire::PutPrefixed(authorities, 2, names.GetItem(i), length);
  }
  if (rc == kOk) {
    rc = tls_wire::PutPrefixed(message, 2, reinterpret_cast<const char*>(authorities.Bytes()), authorities.Length());
  }
  if (rc != kOk) return rc;
  // Set before sending, so that the engine already expects the client's Certificate if the write
  // has to wait.
  handshakeStep = TlsHandshakeStep::AwaitCertificate;
  return Send(*this, message, "CertificateRequest message sent");
}

// Asks for a client certificate in the TLS 1.3 form, where the signature algorithms are an
// extension that the message must carry. The client's Certificate repeats the request context,
// which ties the answer to this request.
int TlsEngine::SendCertificateRequest13() {
  TlsCertificateRequest request;
  int rc = request.RequestContext.CopyFrom(Pending().Traffic().certificateRequestContext);
  // An extension is added just when the context was copied, so a null pointer with rc still kOk
  // can mean nothing but lack of memory.
  TlsExtension* extension = rc == kOk ? request.Extensions.AppendNew() : nullptr;
  if (rc == kOk) {
    rc = extension != nullptr ? extension->SetSignatureAlgorithms(Texts().tls13SignatureAlgorithms.CStr())
                              : kOutOfMemory;
  }
  WireBuffer message;
  if (rc == kOk) rc = TlsHandshakeSteps::BeginHandshakeMessage(kCertificateRequestType, message);
  if (rc == kOk) rc = request.Serialize(message);
  return rc != kOk ? rc : Send(*this, message, "CertificateRequest message sent");
}

// The message has no body, so what BeginHandshakeMessage writes is sent as it is. It closes the
// server's flight and leaves handshakeStep unchanged.
int TlsEngine::SendServerHelloDone() {
  WireBuffer message;
  const int rc = TlsHandshakeSteps::BeginHandshakeMessage(kServerHelloDoneType, message);
  return rc != kOk ? rc : Send(*this, message, "ServerHelloDone message sent");
}

}  // namespace velquor
