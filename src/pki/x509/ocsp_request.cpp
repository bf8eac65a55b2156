// The request side of the OCSP client: the object's inputs, CertIDs, the
// requestor GeneralName, request extensions with the nonce, and the
// optional request signature.

#include <cstring>

#include "crypto/random_source.h"
#include "foundation/core/result_codes.h"
#include "foundation/der/der_element.h"
#include "foundation/strings/text_utils.h"
#include "pki/formats/certificate_formats.h"
#include "pki/x509/asymmetric_key.h"
#include "pki/x509/ocsp_client.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

namespace {

constexpr const char* kNonceOid = "1.3.6.1.5.5.7.48.1.2";
constexpr int kNonceBytes = 16;

// The complete DER of the subject Name and of the SubjectPublicKeyInfo of a
// certificate, read from its TBSCertificate without decoding the key, so
// that a malformed key reaches ExtractPublicKeyBits and its own message.
int IssuerParts(const ByteString& certificateDer, ByteString& subject, ByteString& spki) {
  DerElement outer;
  int rc = outer.Assign(certificateDer.Data(), certificateDer.Length());
  if (rc == 0) rc = outer.SplitChildren(1, nullptr);
  DerElement* tbs = rc == 0 ? outer.FirstChild() : nullptr;
  if (rc == 0 && tbs == nullptr) rc = kDerElementMissing;
  if (rc == 0) rc = tbs->SplitChildren(1, nullptr);
  if (rc != 0) return rc;
  const DerElement* at = tbs->FirstChild();
  if (at != nullptr && at->Tag() == 0xA0) at = at->NextSibling();
  // serialNumber, signature, issuer, validity, then subject and the key.
  for (int i = 0; i < 4 && at != nullptr; ++i) at = at->NextSibling();
  if (at == nullptr || at->NextSibling() == nullptr) return kDerElementMissing;
  rc = subject.CopyFrom(*at);
  return rc != 0 ? rc : spki.CopyFrom(*at->NextSibling());
}

// The signature AlgorithmIdentifier that fits the key: the request is
// signed over SHA-1, or by EdDSA over the bytes themselves.
const char* SignatureOidForKey(const AsymmetricKey& key, bool* withNull) {
  *withNull = false;
  switch (key.type) {
    case AsymmetricKey::kRsa: *withNull = true; return "1.2.840.113549.1.1.5";
    case AsymmetricKey::kDsa: return "1.2.840.10040.4.3";
    case AsymmetricKey::kEc: return "1.2.840.10045.4.1";
    case AsymmetricKey::kEdwards:
      if (key.edwards.curveIndex == EcKey::kEd25519) return "1.3.101.112";
      if (key.edwards.curveIndex == EcKey::kEd448) return "1.3.101.113";
      return nullptr;
    default: return nullptr;
  }
}

bool HasExtension(LazyPointerArray<CertificateExtension>& extensions, const char* oid) {
  for (int i = 0; i < extensions.Count(); ++i) {
    const CertificateExtension* extension = extensions.At(i);
    if (extension != nullptr && CompareNoCase(extension->oid.CStr(), oid) == 0) return true;
  }
  return false;
}

// Appends a nonce extension with fresh random bytes: extnValue is OCTET
// STRING { OCTET STRING nonce }.
int AddNonce(LazyPointerArray<CertificateExtension>& extensions) {
  uint8_t nonce[kNonceBytes];
  RandomSource().Fill(nonce, 0, kNonceBytes);
  DerBuffer value;
  int rc = value.AppendElement(nonce, kNonceBytes, 0x04);
  if (rc == 0) rc = value.WrapContentsAnyLength(0x04);
  CertificateExtension* extension = rc == 0 ? extensions.AppendNew() : nullptr;
  if (rc == 0 && extension == nullptr) rc = kOutOfMemory;
  if (rc == 0) rc = extension->oid.Assign(kNonceOid);
  if (rc == 0) rc = extension->value.CopyFrom(value);
  if (rc != 0 && extension != nullptr) extensions.RemoveAt(extensions.Count() - 1);
  return rc;
}

}  // namespace

OcspClient::OcspClient() { Clear(); }

int OcspClient::Clear() {
  issuerCertificate.Clear();
  certificates.Clear();
  requestExtensions.Clear();
  requestorName.Clear();
  hashAlgorithm.Assign("SHA1");
  signerCertificate = nullptr;
  sendNonce = 1;
  return ClearResponse();
}

int OcspClient::BuildRequest(ByteString& out) {
  requestCertIds.Clear();
  int rc = 0;
  if (sendNonce != 0 && !HasExtension(requestExtensions, kNonceOid)) rc = AddNonce(requestExtensions);
  DerBuffer tbs;
  if (rc == 0) rc = tbs.BeginIndefinite(0x30);
  if (rc == 0 && !requestorName.IsEmpty()) {
    rc = tbs.BeginIndefinite(0xA1);
    if (rc == 0) rc = EncodeGeneralName(tbs, requestorName.CStr());
    if (rc == 0) rc = tbs.EndConstructed(0);
  }
  if (rc == 0) rc = tbs.BeginIndefinite(0x30);
  ByteString certificate;
  ByteString certId;
  for (int i = 0; rc == 0 && i < certificates.Count(); ++i) {
    rc = certificate.Assign(certificates.GetItem(i), certificates.GetItemLength(i));
    if (rc == 0) rc = tbs.BeginIndefinite(0x30);
    if (rc == 0) rc = EncodeCertId(hashAlgorithm.CStr(), issuerCertificate, certificate, certId);
    if (rc == 0) rc = requestCertIds.AppendBytes(certId.Data(), certId.Length());
    if (rc == 0) rc = tbs.AppendString(certId);
    if (rc == 0) rc = tbs.EndConstructed(0);
  }
  if (rc == 0) rc = tbs.EndConstructed(0);
  if (rc == 0 && requestExtensions.Count() > 0) {
    rc = tbs.BeginIndefinite(0xA2);
    if (rc == 0) rc = EncodeExtensions(tbs, requestExtensions);
    if (rc == 0) rc = tbs.EndConstructed(0);
  }
  if (rc == 0) rc = tbs.EndConstructed(0);

  DerBuffer request;
  if (rc == 0) rc = request.BeginIndefinite(0x30);
  if (rc == 0) rc = request.AppendString(tbs);
  if (rc == 0 && signerCertificate != nullptr) {
    rc = signerKey == nullptr ? x509_codes::kUnusable : request.BeginIndefinite(0xA0);
    if (rc == 0) rc = SignRequest(request, tbs.Data(), tbs.Length(), *signerKey, *signerCertificate);
    if (rc == 0) rc = request.EndConstructed(0);
  }
  if (rc == 0) rc = request.EndConstructed(0);
  if (rc == 0) rc = out.CopyFrom(request);
  return rc;
}

int OcspClient::EncodeCertId(const char* hashName, const ByteString& issuerDer, const ByteString& certificateDer,
                             ByteString& out) {
  const char* hashOid = X509Codec::AlgorithmOidFromName(hashName);
  ByteString subject;
  ByteString spki;
  ByteString nameHash;
  ByteString keyBits;
  ByteString keyHash;
  Certificate certificate;
  int rc = IssuerParts(issuerDer, subject, spki);
  if (rc == 0) rc = X509Codec::DecodeCertificate(certificateDer.Data(), certificateDer.Length(), certificate);
  if (rc == 0) rc = CertificateFormats::ComputeDigest(subject.Data(), subject.Length(), hashName, nameHash);
  if (rc == 0) rc = ExtractPublicKeyBits(spki, keyBits);
  if (rc == 0) rc = CertificateFormats::ComputeDigest(keyBits.Data(), keyBits.Length(), hashName, keyHash);
  DerBuffer der;
  if (rc == 0) rc = der.BeginIndefinite(0x30);
  if (rc == 0) rc = der.BeginIndefinite(0x30);
  if (rc == 0) rc = der.AppendOid(hashOid);
  if (rc == 0) rc = der.AppendEmptyElement(0x05);
  if (rc == 0) rc = der.EndConstructed(0);
  if (rc == 0) rc = der.AppendElement(nameHash.Data(), nameHash.Length(), 0x04);
  if (rc == 0) rc = der.AppendElement(keyHash.Data(), keyHash.Length(), 0x04);
  if (rc == 0) rc = der.AppendString(certificate.tbs.serialNumberDer);
  if (rc == 0) rc = der.EndConstructed(0);
  if (rc == 0) rc = out.CopyFrom(der);
  return rc;
}

int OcspClient::EncodeGeneralName(DerBuffer& der, const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  ByteString name(text);
  int rc = name.TrimChar(' ');
  if (rc != 0) return rc;
  struct Plain {
    const char* prefix;
    uint8_t tag;
  };
  static constexpr Plain kPlain[] = {{"email:", 0x81}, {"uri:", 0x86}, {"dns:", 0x82}};
  const char* value = name.CStr();
  for (const Plain& plain : kPlain) {
    const int n = static_cast<int>(std::strlen(plain.prefix));
    if (std::strncmp(value, plain.prefix, static_cast<std::size_t>(n)) == 0) {
      return der.AppendElement(value + n, name.Length() - n, plain.tag);
    }
  }
  if (std::strncmp(value, "ip:", 3) == 0) {
    uint8_t bytes[4];
    rc = X509Codec::Ipv4Bytes(value + 3, bytes);
    return rc != 0 ? ocsp_codes::kBadName : der.AppendElement(bytes, 4, 0x87);
  }
  // A registeredID holds the encoded OID and a directoryName a Name
  // (EXPLICIT, as GeneralName's CHOICE requires): the plain text would be
  // unreadable to a responder.
  if (std::strncmp(value, "rid:", 4) == 0) {
    if (!CertificateFormats::IsDottedOid(value + 4)) return ocsp_codes::kBadName;
    DerBuffer oid;
    ByteString contents;
    rc = oid.AppendOid(value + 4);
    if (rc == 0) rc = oid.GetElement(0, contents);
    return rc != 0 ? rc : der.AppendElement(contents.Data(), contents.Length(), 0x88);
  }
  if (std::strncmp(value, "dirname:", 8) == 0) {
    DerBuffer encoded;
    rc = X509Codec::EncodeName(value + 8, encoded);
    if (rc == 0) rc = encoded.WrapContentsAnyLength(0xA4);
    return rc != 0 ? rc : der.AppendString(encoded);
  }
  return ocsp_codes::kBadName;
}

int OcspClient::EncodeExtensions(DerBuffer& der, LazyPointerArray<CertificateExtension>& extensions) {
  if (extensions.Count() == 0) return 0;
  DerBuffer list;
  int rc = list.BeginIndefinite(0x30);
  for (int i = 0; rc == 0 && i < extensions.Count(); ++i) {
    const CertificateExtension* extension = extensions.At(i);
    rc = extension != nullptr ? X509Codec::EncodeExtension(*extension, list) : kOutOfMemory;
  }
  if (rc == 0) rc = list.EndConstructed(0);
  return rc != 0 ? rc : der.AppendString(list);
}

int OcspClient::SignRequest(DerBuffer& der, const void* tbs, int32_t tbsLength, AsymmetricKey& key,
                            Certificate& certificate) {
  bool withNull = false;
  const char* oid = SignatureOidForKey(key, &withNull);
  if (oid == nullptr) return x509_codes::kUnusable;
  ByteString value;
  int rc = X509Codec::SignData(tbs, tbsLength, "SHA1", key, value);
  DerBuffer certificateDer;
  if (rc == 0) rc = X509Codec::EncodeCertificate(certificate, certificateDer);
  DerBuffer signature;
  if (rc == 0) rc = signature.BeginIndefinite(0x30);
  if (rc == 0) rc = signature.BeginIndefinite(0x30);
  if (rc == 0) rc = signature.AppendOid(oid);
  if (rc == 0 && withNull) rc = signature.AppendEmptyElement(0x05);
  if (rc == 0) rc = signature.EndConstructed(0);
  if (rc == 0) rc = signature.AppendBitString(value.Data(), value.Length());
  if (rc == 0) rc = signature.BeginIndefinite(0xA0);
  if (rc == 0) rc = signature.BeginIndefinite(0x30);
  if (rc == 0) rc = signature.AppendString(certificateDer);
  if (rc == 0) rc = signature.EndConstructed(0);
  if (rc == 0) rc = signature.EndConstructed(0);
  if (rc == 0) rc = signature.EndConstructed(0);
  return rc != 0 ? rc : der.AppendString(signature);
}

int OcspClient::ExtractPublicKeyBits(const ByteString& spkiDer, ByteString& out) {
  out.Clear();
  DerElement spki;
  int rc = spki.Assign(spkiDer.Data(), spkiDer.Length());
  if (rc == 0) rc = spki.SplitChildren(1, nullptr);
  if (rc != 0) return rc;
  if (spki.ChildCount() != 2) {
    errorText.Assign("Invalid SubjectPublicKeyInfo ASN.1 structure");
    return kDerMalformed;
  }
  int bits = 0;
  return spki.FirstChild()->NextSibling()->GetBitString(0, out, bits);
}

}  // namespace velquor
