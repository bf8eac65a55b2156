#include "pki/store/certificate_handle.h"

#include <cstring>
#include <new>

#include "foundation/containers/owned_element.h"
#include "foundation/core/result_codes.h"
#include "foundation/der/der_buffer.h"
#include "pki/formats/certificate_formats.h"
#include "platform/security_framework_bridge.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

namespace {

constexpr const char* kWrongStoreTypeText = "The certificate store could not be opened (0x80092002).";

}  // namespace

CertificateHandle::~CertificateHandle() { Reset(); }

int CertificateHandle::SetStorePassword(const char* text, int length) {
  if (text == nullptr) return storePassword.Clear();
  if (length < 0) length = static_cast<int>(std::strlen(text));
  return storePassword.Assign(text, length);
}

int CertificateHandle::Reset() {
  storeType = 0;
  storeData.Clear();
  encoded.Clear();
  subject.Clear();
  storePassword.Clear();
  ReleasePlatformObjects();
  store.Clear();
  return kOk;
}

int CertificateHandle::CopyFrom(const CertificateHandle& other) {
  if (&other == this) return kOk;
  int rc = store.CopyFrom(other.store);
  storeType = other.storeType;
  if (rc == kOk) rc = storeData.CopyFrom(other.storeData);
  if (rc == kOk) rc = subject.CopyFrom(other.subject);
  if (rc == kOk) rc = storePassword.CopyFrom(other.storePassword);
  if (rc == kOk) rc = encoded.CopyFrom(other.encoded);
  if (rc == kOk) rc = scratchText.CopyFrom(other.scratchText);
  return rc;
}

CertificateHandle* CertificateHandle::Clone() const { return CloneByCopy(*this); }

int CertificateHandle::CheckStoreType(int requested) {
  if (CertificateFormats::StoreTypeAccepts(requested, store.detectedType)) return kOk;
  return SetError(certificate_handle_codes::kWrongStoreType, kWrongStoreTypeText);
}

int CertificateHandle::ReleasePlatformObjects() {
  PlatformSecurity& platform = CurrentPlatformSecurity();
  PlatformObjectRef* references[] = {&platformIdentity, &platformPrivateKey, &platformCertificates};
  for (PlatformObjectRef* reference : references) {
    if (*reference != nullptr) platform.Release(*reference);
    *reference = nullptr;
  }
  if (temporaryKeychain != nullptr) {
    platform.DeleteKeychain(temporaryKeychain);
    platform.Release(temporaryKeychain);
    temporaryKeychain = nullptr;
  }
  return kOk;
}

int CertificateHandle::CreatePlatformIdentity() {
  ReleasePlatformObjects();
  PlatformSecurity& platform = CurrentPlatformSecurity();
  CertificateStoreEntry* entry = store.CurrentEntry();
  if (entry != nullptr && entry->pkcs12 != nullptr) {
    ByteString bytes;
    if (bytes.CopyFrom(entry->pkcs12->pfxData) != kOk) return -1;
    if (X509Codec::IsBase64Text(bytes.Data(), bytes.Length())) {
      const int rc = bytes.DecodeBase64(0, 0, 1);
      if (rc != kOk) return rc;
    }
    int rc = SecurityFrameworkBridge::ImportPkcs12Identity(bytes, storePassword.CStr(), &temporaryKeychain,
                                                           &platformIdentity, &platformCertificates, nullptr,
                                                           &temporaryKeychain);
    if (rc == kOk) rc = platform.CopyIdentityPrivateKey(platformIdentity, &platformPrivateKey);
    return rc;
  }
  if (store.X509() != nullptr) {
    ByteString der;
    int rc = store.GetCertificateDer(der);
    PlatformObjectRef certificate = nullptr;
    if (rc == kOk) rc = platform.CertificateFromData(der, &certificate);
    if (rc == kOk && certificate != nullptr) rc = platform.CreateArray(&certificate, 1, &platformCertificates);
    if (certificate != nullptr) platform.Release(certificate);
    return rc;
  }
  if (GetPrivateKeyAvailable() != 0) {
    WipingStringBuffer pem;
    int rc = pem.Assign(GetPrivateKey());
    if (rc == kOk) rc = SecurityFrameworkBridge::ImportPemPrivateKey(pem, "", &platformPrivateKey, &platformCertificates);
    scratchText.Clear();  // the clear key text is not kept
    return rc;
  }
  return kOk;
}

// Selection and export: filled in next.
int CertificateHandle::Load(const char*, int, const char*, const char*, int, ByteString*) { return -1; }
int CertificateHandle::SelectSubject(const char*, ByteString*) { return -1; }
int CertificateHandle::SetEncoded(const char*, int) { return -1; }
int CertificateHandle::SelectByEncoded(const char*, int) { return -1; }
int CertificateHandle::Export(const char*, const char*, int, const PackedStringList&, const PackedStringList&,
                              const char*, const char*, ByteString&, const char*) {
  return -1;
}

}  // namespace velquor
