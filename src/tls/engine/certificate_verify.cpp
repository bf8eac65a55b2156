// The certificate request of a server as a client reads it (the TLS 1.0 to
// 1.2 form and the TLS 1.3 form), the TLS 1.3 signature schemes a
// certificate's key can sign with, and the CertificateVerify message both
// ways: the peer's signature over the transcript checked against its
// certificate, this side's made with its own.
#include <cstring>

#include "foundation/core/result_codes.h"
#include "foundation/strings/text_utils.h"
#include "pki/x509/asymmetric_key.h"
#include "tls/engine/handshake_steps.h"
#include "tls/engine/tls_engine.h"
#include "tls/keys/certificate_key_ops.h"
#include "tls/messages/handshake_messages.h"
#include "tls/messages/wire_fields.h"
#include "tls/suites/algorithm_names.h"
#include "tls/suites/list_settings.h"

namespace velquor {

namespace {

constexpr int kCertificateVerifyType = 15;
constexpr int kSignatureAlgorithmsCert = 50;
constexpr int kEd25519Scheme = 0x0807;
constexpr int kEd448Scheme = 0x0808;
constexpr const char* kVerifyFailedLog = "Could not validate client certificate verify message";
constexpr const char* kVerifyFailedText = "Could not verify certificate verify signature";

int Fatal(TlsEngine& engine, int alert) {
  const int rc = engine.SendAlert(tls_alerts::kFatal, alert);
  return rc != kOk && rc != tls_engine_codes::kWouldBlock ? rc : -1;
}

// The two failure texts of a CertificateVerify that is refused, after the
// alert.
int RefuseSignature(TlsEngine& engine, int alert) {
  int rc = engine.Log(kVerifyFailedLog);
  if (rc != kOk) return rc;
  rc = engine.SendAlert(tls_alerts::kFatal, alert);
  if (rc != kOk && rc != tls_engine_codes::kWouldBlock) return rc;
  return engine.ReportStatus(tls_engine_codes::kHandshakeFailed, kVerifyFailedText);
}

// TLS 1.2 hash byte to hash name; "" for bytes that name none.
const char* Tls12HashName(int hashByte) {
  static constexpr const char* kNames[] = {"", "MD5", "SHA1", "SHA224", "SHA256", "SHA384", "SHA512"};
  return hashByte >= 1 && hashByte <= 6 ? kNames[hashByte] : "";
}

// The hash of a signature up to TLS 1.2 when no algorithm byte names one:
// RSA keys by the PRF kind, every other key (or none) SHA-1.
const char* HashByKey(TlsCertificateSlot& certificate, int prfKind) {
  if (certificate.Key().type != AsymmetricKey::kRsa) return "SHA1";
  switch (prfKind) {
    case 0: return "MD5SHA1";
    case 1: return "SHA256";
    case 2: return "SHA384";
    default: return "SHA1";
  }
}

// The rsa_pss_rsae (0x0804-0x0806) and rsa_pss_pss (0x0809-0x080B) schemes.
bool IsRsaPssScheme(int scheme) { return (scheme >= 0x0804 && scheme <= 0x0806) || (scheme >= 0x0809 && scheme <= 0x080B); }

// RSA-PSS for the RSA-PSS schemes of TLS 1.3; every other scheme signs in
// its plain form.
int UsesPss(int scheme, int version) { return version == tls_versions::kTls13 && IsRsaPssScheme(scheme) ? 1 : 0; }

bool Lists(const PackedStringList& codes, int code) {
  for (int i = 0; i < codes.Count(); ++i) {
    if (codes.GetItemAsInt64(i) == code) return true;
  }
  return false;
}

// The TLS 1.2 signature byte of a key (RSA 1, DSA 2, EC 3), 0 for others.
int Tls12SignatureByte(const AsymmetricKey& key) {
  switch (key.type) {
    case AsymmetricKey::kRsa: return 1;
    case AsymmetricKey::kDsa: return 2;
    case AsymmetricKey::kEc: return 3;
    default: return 0;
  }
}

// The pair of the server's TLS 1.2 list (its order) that the own key signs
// with: an RSA, DSA or ECDSA pair with a hash from SHA-1 to SHA-512 that
// TLS12SignatureAlgorithms allows, or the EdDSA scheme of an Edwards key.
// Its code (hash << 8 | signature), 0 for none.
int ChooseTls12Pair(const ByteString& pairs, const AsymmetricKey& key, const char* allowed) {
  static constexpr const char* kHashWords[] = {"", "md5", "sha1", "sha224", "sha256", "sha384", "sha512"};
  static constexpr const char* kSignatureWords[] = {"", "rsa", "dsa", "ecdsa"};
  const int signature = Tls12SignatureByte(key);
  const int edwards = key.type != AsymmetricKey::kEdwards ? 0
                      : key.edwards.curveIndex == EcKey::kEd25519 ? kEd25519Scheme
                      : key.edwards.curveIndex == EcKey::kEd448   ? kEd448Scheme
                                                                  : 0;
  const auto* b = pairs.Bytes();
  for (int i = 0; i + 1 < pairs.Length(); i += 2) {
    const int code = (b[i] << 8) | b[i + 1];
    if (edwards != 0 && code == edwards) return code;
    if (signature == 0 || b[i + 1] != signature || b[i] < 2 || b[i] > 6) continue;
    if (Tls12SignatureAlgorithmAllowed(allowed, kHashWords[b[i]], kSignatureWords[signature])) return code;
  }
  return 0;
}

// A cursor at the whole body of message (whose cursor stands at the body).
void Body(WireBuffer& in, const WireBuffer& message) {
  in.AttachBytes(message.Bytes(), message.Cursor(), message.Remaining());
}

}  // namespace

int TlsEngine::FormatSignatureSchemeName(TlsCertificateSlot* certificate, const char* hashName, int pss,
                                         ByteString& out) {
  if (certificate == nullptr || certificate->CurrentKey() == nullptr) return out.Clear();
  const char* key = "";
  switch (certificate->Key().type) {
    case AsymmetricKey::kRsa: key = "RSA"; break;
    case AsymmetricKey::kDsa: key = "DSA"; break;
    case AsymmetricKey::kEc: key = "IdEcPublicKey"; break;
    case AsymmetricKey::kEdwards: key = "EdDSA"; break;
    default: break;
  }
  return out.Format("%s_%s%s", key, hashName != nullptr ? hashName : "", pss != 0 ? "_PSS" : "");
}

int TlsEngine::SelectOwnSignatureSchemes(TlsCertificateSlot& certificate, const char* text, PackedStringList& out) {
  PackedStringList names;
  int rc = SplitString(text != nullptr ? text : "", ',', names);
  if (rc != kOk) return rc;
  PackedStringList codes;
  for (int i = 0; i < names.Count(); ++i) {
    ByteString name;
    if ((rc = name.Assign(names.GetItem(i))) != kOk) return rc;
    name.TrimWhitespace();
    if (name.IsEmpty()) continue;
    int code = 0;
    if (SignatureSchemeFromName(name.CStr(), code) != 0) return -1;
    if ((rc = codes.AppendInt(code)) != kOk) return rc;
  }
  int keyType = 0, curve = 0;
  if ((rc = certificate.ReadCertificateKey(keyType, curve)) != kOk) return rc;
  // The one scheme of each curve; other keys (and no key) sign RSA-PSS, an
  // id-RSASSA-PSS key with the rsa_pss_pss schemes, others with rsa_pss_rsae.
  int curveScheme = 0;
  if (keyType == kTlsKeyEc || keyType == kTlsKeyEdwards) {
    static constexpr int kCurveSchemes[] = {0x0403, 0x0503, 0x0603, kEd25519Scheme, kEd448Scheme};
    curveScheme = curve >= 0 && curve <= 4 ? kCurveSchemes[curve] : -1;
  }
  const int pssFirst = certificate.HasRsaPssKey() ? 0x0809 : 0x0804;
  for (int i = 0; i < codes.Count(); ++i) {
    const int code = static_cast<int>(codes.GetItemAsInt64(i));
    const bool fits = curveScheme != 0 ? code == curveScheme : code >= pssFirst && code <= pssFirst + 2;
    if (fits && (rc = out.AppendInt(code)) != kOk) return rc;
  }
  return kOk;
}

// ---- The client's reading of a CertificateRequest ------------------------------

int TlsEngine::ProcessCertificateRequest(WireBuffer& message, int) {
  int rc = Log("CertificateRequest message received");
  if (rc != kOk) return rc;
  if (isClient == 0 || handshakeStep != TlsHandshakeStep::AwaitServerHelloDone) {
    return RejectUnexpectedMessage("CertificateRequest");
  }
  WireBuffer in;
  Body(in, message);
  // Certificate types, then (TLS 1.2) the signature algorithms, then the
  // authorities; every field whole and nothing after them.
  ByteString types, algorithms, authorities;
  const bool tls12 = Pending().version == tls_versions::kTls12;
  rc = tls_wire::ReadPrefixed(in, 1, types);
  if (rc == kOk && tls12) rc = tls_wire::ReadPrefixed(in, 2, algorithms);
  if (rc == kOk) rc = tls_wire::ReadPrefixed(in, 2, authorities);
  if (rc == kOutOfMemory) return rc;
  if (rc != kOk || in.Remaining() != 0 || types.IsEmpty() || (algorithms.Length() & 1) != 0 ||
      (tls12 && algorithms.IsEmpty())) {
    return Fatal(*this, tls_alerts::kDecodeError);
  }
  Pending().certificateRequested = 1;
  if ((rc = Work().peerSignatureAlgorithms.CopyFrom(algorithms)) != kOk) return rc;
  Pending().localSignatureSchemeCode = 0;
  if (!tls12 || !Pending().ownCertificate.IsLoaded()) return kOk;
  // The CertificateVerify will sign with a pair the server listed; a
  // certificate whose key fits none of them is not sent.
  Pending().localSignatureSchemeCode =
      ChooseTls12Pair(algorithms, Pending().ownCertificate.Key(), Texts().tls12SignatureAlgorithms.CStr());
  if (Pending().localSignatureSchemeCode != 0) return kOk;
  Pending().ownCertificate.Clear();
  return Log("No signature algorithm of the CertificateRequest fits the client certificate; none is sent.");
}

int TlsEngine::ProcessTls13CertificateRequest(WireBuffer& message, int) {
  int rc = Log("CertificateRequest message received");
  if (rc != kOk) return rc;
  if (isClient == 0 || handshakeStep != TlsHandshakeStep::AwaitCertificateOrRequest) {
    return RejectUnexpectedMessage("CertificateRequest");
  }
  TlsCertificateRequest request;
  const int length = message.Remaining();
  int offset = 0;
  rc = request.Parse(reinterpret_cast<const char*>(message.Bytes()) + message.Cursor(), offset, length);
  if (rc == kOutOfMemory) return rc;
  if (rc != kOk || offset != length) return Fatal(*this, tls_alerts::kDecodeError);
  if ((rc = Pending().Traffic().certificateRequestContext.CopyFrom(request.RequestContext)) != kOk) return rc;
  bool fromCertExtension = false;
  for (int i = 0; i < request.Extensions.Count(); ++i) {
    TlsExtension* extension = request.Extensions.At(i);
    if (extension == nullptr) return kOutOfMemory;
    const int type = extension->Type;
    if (type != tls_extension_types::kSignatureAlgorithms && type != kSignatureAlgorithmsCert) {
      ByteString text;
      text.Format("Unknown extention \"%d\" in the CertificateRequest, ignore it.", type);
      if ((rc = Log(text.CStr())) != kOk) return rc;
      continue;
    }
    PackedStringList offered, own;
    if ((rc = extension->GetSignatureAlgorithms(offered)) != kOk) return rc;
    if ((rc = SelectOwnSignatureSchemes(localCertificate, Texts().tls13SignatureAlgorithms.CStr(), own)) != kOk) {
      return rc;
    }
    if (own.Count() == 0) return Fatal(*this, tls_alerts::kHandshakeFailure);
    int chosen = 0;
    for (int j = 0; j < offered.Count() && chosen == 0; ++j) {
      const int code = static_cast<int>(offered.GetItemAsInt64(j));
      if (Lists(own, code)) chosen = code;
    }
    if (chosen == 0) return Fatal(*this, tls_alerts::kMissingExtension);
    // signature_algorithms_cert wins over signature_algorithms in either
    // order.
    if (type == kSignatureAlgorithmsCert || !fromCertExtension) Pending().localSignatureSchemeCode = chosen;
    if (type == kSignatureAlgorithmsCert) fromCertExtension = true;
  }
  handshakeStep = TlsHandshakeStep::AwaitCertificate;
  Pending().certificateRequested = 1;
  return kOk;
}

// ---- The peer's CertificateVerify ------------------------------------------------

int TlsEngine::ProcessCertificateVerify(WireBuffer& message, int) {
  int rc = Log("CertificateVerify message received");
  if (rc != kOk) return rc;
  if (handshakeStep != TlsHandshakeStep::AwaitCertificateVerify) return RejectUnexpectedMessage("CertificateVerify");
  WireBuffer in;
  Body(in, message);
  const char* hashName = "";
  if (Pending().version == tls_versions::kTls12) {
    int hashByte = 0, signatureByte = 0;
    if (in.ReadByte(hashByte) != kOk || in.ReadByte(signatureByte) != kOk) {
      return Fatal(*this, tls_alerts::kDecodeError);
    }
    // Only a pair the CertificateRequest offered (RFC 5246, 7.4.8): an
    // MD5 signature of the transcript proves too little.
    ByteString offered;
    if ((rc = EncodeTls12SignatureAlgorithms(kServerCertificateRequestAlgorithms, offered)) != kOk) return rc;
    bool listed = false;
    for (int i = 0; i + 1 < offered.Length(); i += 2) {
      listed = listed || (offered.Bytes()[i] == hashByte && offered.Bytes()[i + 1] == signatureByte);
    }
    if (!listed) return RefuseSignature(*this, tls_alerts::kIllegalParameter);
    hashName = Tls12HashName(hashByte);
  }
  ByteString signature;
  if ((rc = tls_wire::ReadPrefixed(in, 2, signature)) == kOutOfMemory) return rc;
  if (rc != kOk || in.Remaining() != 0) return Fatal(*this, tls_alerts::kDecodeError);
  if (*hashName == 0) hashName = HashByKey(Pending().peerCertificate, Pending().prfKind);
  ByteString signedData;
  if ((rc = signedData.Assign(transcript.Bytes(), transcript.Length())) != kOk) return rc;
  // A signature not checked for want of memory is no verdict.
  if ((rc = Pending().VerifyPeerSignature(signedData, signature, hashName, 0)) == kOutOfMemory) return rc;
  if (rc != kOk) return RefuseSignature(*this, tls_alerts::kDecryptError);
  if ((rc = FormatSignatureSchemeName(&Pending().peerCertificate, hashName, 0, remoteSignatureScheme)) != kOk) {
    return rc;
  }
  handshakeStep = TlsHandshakeStep::AwaitFinished;
  return kOk;
}

int TlsEngine::ProcessTls13CertificateVerify(WireBuffer& message, int) {
  int rc = Log("CertificateVerify message received");
  if (rc != kOk) return rc;
  if (handshakeStep != TlsHandshakeStep::AwaitCertificateVerify) return RejectUnexpectedMessage("CertificateVerify");
  TlsCertificateVerify verify;
  const int length = message.Remaining();
  int offset = 0;
  rc = verify.Parse(reinterpret_cast<const char*>(message.Bytes()) + message.Cursor(), offset, length);
  if (rc == kOutOfMemory) return rc;
  if (rc != kOk || offset != length) return Fatal(*this, tls_alerts::kDecodeError);
  const int scheme = verify.SignatureScheme;
  Pending().remoteSignatureSchemeCode = scheme;
  // The scheme must be one this side offered and one the peer's key signs
  // with: the curve's ECDSA or EdDSA scheme, RSA-PSS for an RSA key; never
  // PKCS#1 v1.5 (RFC 8446, 4.4.3).
  PackedStringList acceptable;
  if ((rc = SelectOwnSignatureSchemes(Pending().peerCertificate, Texts().tls13SignatureAlgorithms.CStr(),
                                      acceptable)) != kOk) {
    return rc;
  }
  if (!Lists(acceptable, scheme)) return RefuseSignature(*this, tls_alerts::kIllegalParameter);
  ByteString signedData;
  if ((rc = Pending().BuildTls13SignedContent(transcript, 0, signedData)) != kOk) return rc;
  const char* hashName = SignatureSchemeHashName(scheme);
  if (hashName == nullptr) hashName = "";
  const int pss = UsesPss(scheme, Pending().version);
  if ((rc = Pending().VerifyPeerSignature(signedData, verify.Signature, hashName, pss)) == kOutOfMemory) return rc;
  if (rc != kOk) return RefuseSignature(*this, tls_alerts::kDecryptError);
  if ((rc = FormatSignatureSchemeName(&Pending().peerCertificate, hashName, 0, remoteSignatureScheme)) != kOk) {
    return rc;
  }
  handshakeStep = TlsHandshakeStep::AwaitFinished;
  return kOk;
}

// ---- This side's CertificateVerify ------------------------------------------------

int TlsEngine::SendCertificateVerify() {
  TlsCertificateSlot& own = Pending().ownCertificate;
  if (!HasOwnCertificate()) return kOk;
  WireBuffer out;
  int rc = TlsHandshakeSteps::BeginHandshakeMessage(kCertificateVerifyType, out);
  if (rc != kOk) return rc;
  const bool tls12 = Pending().version == tls_versions::kTls12;
  // TLS 1.2: the pair chosen from the CertificateRequest; without one, the
  // hash the PRF kind gives an RSA key and SHA-1 any other.
  int pair = tls12 ? Pending().localSignatureSchemeCode : 0;
  ByteString hashWord;
  if (pair != 0) {
    rc = hashWord.Assign(Tls12HashName(pair >> 8));
  } else if (tls12) {
    const bool rsa = own.Key().type == AsymmetricKey::kRsa;
    rc = hashWord.Assign(rsa && Pending().prfKind == 2 ? "sha384" : rsa && Pending().prfKind == 1 ? "sha256"
                                                                                                         : "sha1");
    if (rc == kOk && own.Key().type == AsymmetricKey::kEdwards) {
      pair = own.Key().edwards.curveIndex == EcKey::kEd448 ? kEd448Scheme : kEd25519Scheme;
    } else if (rc == kOk) {
      const char* signatureWord = rsa ? "rsa" : own.Key().type == AsymmetricKey::kEc ? "ecdsa" : "dsa";
      ByteString item, bytes;
      rc = item.Format("%s-%s", hashWord.CStr(), signatureWord);
      if (rc == kOk) rc = EncodeTls12SignatureAlgorithms(item.CStr(), bytes);
      if (rc == kOk && bytes.Length() == 2) pair = (bytes.Bytes()[0] << 8) | bytes.Bytes()[1];
    }
  } else {
    rc = hashWord.Assign(HashByKey(own, Pending().prfKind));
  }
  if (rc != kOk) return rc;
  ByteString signature;
  rc = CertificateKeyOps::Sign(&own, transcript.Bytes(), transcript.Length(), hashWord.CStr(), 0, 1, signature);
  if (rc != kOk) return rc;
  if (tls12) {
    rc = out.PutUInt16(static_cast<uint32_t>(pair));
    if (rc == kOk) hashWord.ToLowerAscii();
    if (rc == kOk) rc = FormatSignatureSchemeName(&own, hashWord.CStr(), 0, localSignatureScheme);
  }
  if (rc == kOk) rc = tls_wire::PutPrefixed(out, 2, signature);
  if (rc == kOk) rc = TlsHandshakeSteps::SendHandshakeMessage(*this, out);
  return rc == tls_engine_codes::kWouldBlock ? kOk : rc;
}

int TlsEngine::SendTls13CertificateVerify() {
  if (localCertificate.Encoded().IsEmpty()) return kOk;
  WireBuffer out;
  int rc = TlsHandshakeSteps::BeginHandshakeMessage(kCertificateVerifyType, out);
  if (rc != kOk) return rc;
  TlsCertificateVerify verify;
  verify.SignatureScheme = Pending().localSignatureSchemeCode;
  ByteString signedData;
  if ((rc = Pending().BuildTls13SignedContent(transcript, 1, signedData)) != kOk) return rc;
  const char* hashName = SignatureSchemeHashName(verify.SignatureScheme);
  rc = CertificateKeyOps::Sign(&Pending().ownCertificate, signedData.Bytes(), signedData.Length(),
                               hashName != nullptr ? hashName : "", UsesPss(verify.SignatureScheme, Pending().version),
                               1, verify.Signature);
  if (rc == kOk) rc = verify.Serialize(out);
  if (rc == kOk) rc = TlsHandshakeSteps::SendHandshakeMessage(*this, out);
  return rc == tls_engine_codes::kWouldBlock ? kOk : rc;
}

}  // namespace velquor
