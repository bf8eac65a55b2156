// The certificate and key answers of a handle: each reads the current entry
// of the handle's store; computed texts go to scratchText.
#include <cstring>

#include "foundation/core/result_codes.h"
#include "foundation/der/der_buffer.h"
#include "foundation/der/oid_display_names.h"
#include "pki/formats/certificate_formats.h"
#include "pki/store/certificate_handle.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

namespace {

constexpr const char* kDatePattern = "dd-MMM-yyyy HH:mm:ss";
constexpr const char* kNoKeyText = "No certificate selected. Please select a certificate first.";

// out := the SSH fingerprint of the current key under the hash; "" without a
// key. The encoder's code is dropped: a key SSH cannot name has none.
const char* KeyFingerprint(CertificateStore& store, ByteString& out, const char* hashName) {
  out.Clear();
  AsymmetricKey* key = store.CurrentKey();
  if (key != nullptr && CertificateFormats::SshKeyFingerprint(*key, out, hashName) != kOk) out.Clear();
  return out.CStr();
}

}  // namespace

int CertificateHandle::GetEncodedDer(ByteString& out) {
  if (store.X509() == nullptr) return kOk;
  return store.GetCertificateDer(out);
}

const char* CertificateHandle::GetCertificatePem() {
  scratchText.Clear();
  ByteString der;
  if (store.X509() == nullptr || store.GetCertificateDer(der) != kOk || der.IsEmpty()) return scratchText.CStr();
  if (CertificateFormats::EncodePem(der.Data(), der.Length(), "CERTIFICATE", scratchText) != kOk) scratchText.Clear();
  return scratchText.CStr();
}

int CertificateHandle::GetEncoded(char** data, int* length) {
  scratchText.Clear();
  int rc = kOk;
  if (store.X509() != nullptr) {
    GetCertificatePem();
    if (scratchText.IsEmpty()) rc = certificate_handle_codes::kEmptyCertificateText;
  } else if (store.CurrentKey() != nullptr && store.CurrentKey()->type != AsymmetricKey::kNone) {
    // A key alone is shown as the PEM of a certificate made for it.
    Certificate made;
    DerBuffer der;
    rc = CertificateFormats::MakeCertificateForKey(*store.CurrentKey(), made);
    if (rc == kOk) rc = X509Codec::EncodeCertificate(made, der);
    if (rc == kOk) rc = CertificateFormats::EncodePem(der.Data(), der.Length(), "CERTIFICATE", scratchText);
    if (rc != kOk) {
      scratchText.Clear();
      rc = certificate_handle_codes::kEmptyCertificateText;
    }
  }
  if (data != nullptr) *data = scratchText.MutableData();
  if (length != nullptr) *length = scratchText.Length();
  return rc;
}

int CertificateHandle::GetEncoded(ByteString& out) {
  char* data = nullptr;
  int length = 0;
  const int rc = GetEncoded(&data, &length);
  if (rc != kOk) return rc;
  return out.Assign(data, length);
}

const char* CertificateHandle::GetPublicKey() {
  scratchText.Clear();
  AsymmetricKey* key = store.CurrentKey();
  if (key == nullptr || key->type == AsymmetricKey::kNone) return scratchText.CStr();
  DerBuffer der;
  if (X509Codec::EncodePublicKeyInfo(*key, der) != kOk ||
      CertificateFormats::EncodePem(der.Data(), der.Length(), "PUBLIC KEY", scratchText) != kOk) {
    scratchText.Clear();
  }
  return scratchText.CStr();
}

const char* CertificateHandle::GetPrivateKey() {
  scratchText.Clear();
  AsymmetricKey* key = store.CurrentKey();
  if (key == nullptr || !key->HasPrivateKey()) return scratchText.CStr();
  if (CertificateFormats::ExportPkcs8PrivateKey(*key, nullptr, scratchText) != kOk) scratchText.Clear();
  return scratchText.CStr();
}

// A JWK gives its nbf / exp times (its first x5c certificate's dates without them).
const char* CertificateHandle::GetEffectiveDate() {
  if (JwkStore* jwk = store.CurrentJwk()) return jwk->GetNotBefore(kDatePattern);
  Certificate* certificate = store.X509();
  return certificate != nullptr ? certificate->GetEffectiveDate(kDatePattern) : "";
}

const char* CertificateHandle::GetExpirationDate() {
  if (JwkStore* jwk = store.CurrentJwk()) return jwk->GetExpiration(kDatePattern);
  Certificate* certificate = store.X509();
  return certificate != nullptr ? certificate->GetExpirationDate(kDatePattern) : "";
}

const char* CertificateHandle::GetExtendedKeyUsage() {
  Certificate* certificate = store.X509();
  return certificate != nullptr ? certificate->GetExtendedKeyUsage() : "";
}

const char* CertificateHandle::GetCrlDistributionPoints() {
  Certificate* certificate = store.X509();
  return certificate != nullptr ? certificate->GetCrlDistributionPoints() : "";
}

const char* CertificateHandle::GetIssuer() {
  Certificate* certificate = store.X509();
  return certificate != nullptr ? certificate->tbs.issuer.CStr() : "";
}

const char* CertificateHandle::GetSerialNumber() {
  Certificate* certificate = store.X509();
  if (certificate == nullptr) return "00";
  const char* serial = certificate->GetSerialNumberHex();
  return *serial != '\0' ? serial : "00";
}

const char* CertificateHandle::GetSignatureAlgorithm() {
  Certificate* certificate = store.X509();
  if (certificate == nullptr) return "";
  const char* oid = certificate->signatureAlgorithm.algorithm.CStr();
  const char* name = FindOidDisplayName(oid);
  return name != nullptr ? name : oid;
}

const char* CertificateHandle::GetSubjectAltNames(int form) {
  Certificate* certificate = store.X509();
  return certificate != nullptr ? certificate->GetSubjectAltNames(form) : "";
}

// An entry without certificate (a key file) answers with its key's fingerprint.
const char* CertificateHandle::Thumbprint(const char* hashName) {
  Certificate* certificate = store.X509();
  return certificate != nullptr ? certificate->GetThumbprint(hashName) : KeyFingerprint(store, scratchText, hashName);
}

const char* CertificateHandle::GetThumbprintMD5() { return Thumbprint("MD5"); }
const char* CertificateHandle::GetThumbprintSHA1() { return Thumbprint("SHA1"); }
const char* CertificateHandle::GetThumbprintSHA256() { return Thumbprint("SHA256"); }

const char* CertificateHandle::GetUsage() {
  Certificate* certificate = store.X509();
  return certificate != nullptr ? certificate->GetKeyUsageText() : "";
}

int CertificateHandle::GetUsageFlags() {
  Certificate* certificate = store.X509();
  return certificate != nullptr ? certificate->GetKeyUsageFlags() : 0;
}

const char* CertificateHandle::GetVersion() {
  Certificate* certificate = store.X509();
  if (certificate == nullptr) return "";
  switch (certificate->tbs.version) {
    case 0:
      return "V1";
    case 1:
      return "V2";
    case 2:
      return "V3";
    default:
      return "";
  }
}

int CertificateHandle::GetPrivateKeyAvailable() {
  CertificateStoreEntry* entry = store.CurrentEntry();
  if (entry != nullptr && entry->securityKey != nullptr) {
    const char* handle = entry->securityKey->key.GetAttribute("PKCS11_PRIVATE_KEY_HANDLE");
    return *handle != '\0' && std::strcmp(handle, "0") != 0 ? 1 : 0;
  }
  return store.HasPrivateKey() ? 1 : 0;
}

int CertificateHandle::GetKeyType() {
  AsymmetricKey* key = store.CurrentKey();
  return key != nullptr ? key->type : AsymmetricKey::kNone;
}

const char* CertificateHandle::GetPublicKeyAlgorithm() {
  switch (GetKeyType()) {
    case AsymmetricKey::kRsa:
      return "RSA_RSA";
    case AsymmetricKey::kDsa:
      return "X957_DSA";
    case AsymmetricKey::kEc:
      return "IdEcPublicKey";
    case AsymmetricKey::kEdwards:
      return "EdDSA";
    default:
      return "";
  }
}

int CertificateHandle::GetPublicKeyLength() {
  AsymmetricKey* key = store.CurrentKey();
  return key != nullptr ? key->KeySizeBits() : 0;
}

CertificateExtension* CertificateHandle::ExtensionAt(int i) {
  Certificate* certificate = store.X509();
  if (certificate == nullptr || i < 0 || i >= certificate->tbs.extensions.Count()) return nullptr;
  return certificate->tbs.extensions.At(i);
}

int CertificateHandle::GetExtensionCount() {
  Certificate* certificate = store.X509();
  return certificate != nullptr ? certificate->tbs.extensions.Count() : 0;
}

const char* CertificateHandle::GetExtensionOid(int i) {
  CertificateExtension* extension = ExtensionAt(i);
  return extension != nullptr ? extension->oid.CStr() : "";
}

int CertificateHandle::GetExtensionValue(int i, char** data, int* length) {
  scratchText.Clear();
  CertificateExtension* extension = ExtensionAt(i);
  int rc = extension != nullptr ? extension->GetValueContent(scratchText) : kOk;
  if (rc != kOk) scratchText.Clear();
  if (data != nullptr) *data = scratchText.MutableData();
  if (length != nullptr) *length = scratchText.Length();
  return rc;
}

int CertificateHandle::GetExtensionCritical(int i) {
  CertificateExtension* extension = ExtensionAt(i);
  return extension != nullptr ? extension->critical : 0;
}

const char* CertificateHandle::GetFingerprint() { return KeyFingerprint(store, scratchText, "MD5"); }
const char* CertificateHandle::GetFingerprintSHA1() { return KeyFingerprint(store, scratchText, "SHA1"); }
const char* CertificateHandle::GetFingerprintSHA256() { return KeyFingerprint(store, scratchText, "SHA256"); }

int CertificateHandle::ExportKeyXml(int includePrivate, ByteString& out) {
  out.Clear();
  AsymmetricKey* key = store.CurrentKey();
  if (key == nullptr || key->type == AsymmetricKey::kNone) {
    return SetError(certificate_handle_codes::kNoCertificateSelected, kNoKeyText);
  }
  // The writers take the private members only with includePrivate; EC and
  // Edwards keys have no XML form here and give an empty text.
  if (key->type == AsymmetricKey::kRsa) return CertificateFormats::EncodeRsaKeyXml(key->rsa, includePrivate, out);
  if (key->type == AsymmetricKey::kDsa) return CertificateFormats::EncodeDsaKeyXml(key->dsa, includePrivate, out);
  return kOk;
}

bool CertificateHandle::IsIssuedBy(CertificateHandle* issuer) {
  Certificate* certificate = store.X509();
  Certificate* issuerCertificate = issuer != nullptr ? issuer->store.X509() : nullptr;
  if (certificate == nullptr || issuerCertificate == nullptr) return false;
  return CertificateFormats::SameDistinguishedName(certificate->tbs.issuer.CStr(),
                                                   issuerCertificate->tbs.subject.CStr()) &&
         CertificateFormats::VerifyIssuedBy(*certificate, *issuerCertificate) == kOk;
}

}  // namespace velquor
