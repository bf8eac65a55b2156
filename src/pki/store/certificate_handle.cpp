#include "pki/store/certificate_handle.h"

#include <cstring>
#include <new>
#include <utility>

#include "foundation/containers/owned_element.h"
#include "foundation/core/result_codes.h"
#include "foundation/der/der_buffer.h"
#include "pki/formats/certificate_formats.h"
#include "pki/store/security_framework_bridge.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

namespace {

constexpr const char* kWrongStoreTypeText = "The certificate store could not be opened (0x80092002).";
constexpr const char* kNotFoundText = "Cannot find specified certificate.";
// Store data that names the system store, not a file or bytes.
constexpr const char* kSystemStoreName = "MY";
constexpr int kAutoStoreType = 99;

// PFX and P7B stores (file or bytes): a certificate given by its bytes is
// looked for inside them first.
bool NamesSystemStore(const ByteString& data) { return data.Length() == 2 && data.EqualsIgnoreCase(kSystemStoreName) != 0; }

bool IsContainerStoreType(int type) { return type == 2 || type == 3 || type == 11 || type == 12; }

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
    if (rc == kOk) rc = platform.CertificateFromData(der.Data(), der.Length(), &certificate);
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

int CertificateHandle::Load(const char* storeBytes, int storeLength, const char* password, const char* selector,
                            int type, ByteString* logText) {
  // The arguments may point into this handle (a reload from its own
  // getters), so they are copied before Reset empties those fields.
  ByteString newStore;
  WipingStringBuffer newPassword;
  ByteString newSubject;
  int rc = newStore.Assign(storeBytes, storeBytes != nullptr && storeLength > 0 ? storeLength : 0);
  if (rc == kOk) rc = newPassword.Assign(password);
  if (rc == kOk) rc = newSubject.Assign(selector);
  if (rc != kOk) return rc;
  if ((rc = Reset()) != kOk) return rc;
  storeType = type;
  storeData = std::move(newStore);
  if ((rc = storePassword.CopyFrom(newPassword)) != kOk) return rc;
  return SelectSubject(newSubject.CStr(), logText);
}

int CertificateHandle::SelectSubject(const char* selector, ByteString* logText) {
  int rc = subject.Assign(selector);
  if (rc != kOk) return rc;
  if (storeType == 0 && subject.IsEmpty()) return kOk;
  ByteString errorText;
  rc = store.Open(storeData.Data(), storeData.Length(), CertificateFormats::IsFileStoreType(storeType) != 0,
                  storePassword.CStr(), &errorText, logText);
  if (rc != kOk) return SetError(rc, errorText.CStr());
  rc = store.SelectBySubject(subject.CStr());
  if (rc == certificate_store_codes::kCertificateNotFound) {
    subject.Clear();
    return SetError(certificate_handle_codes::kCertificateNotFound, kNotFoundText);
  }
  if (rc != kOk) return rc;
  if (storeType != kAutoStoreType && (rc = CheckStoreType(storeType)) != kOk) return rc;
  storeType = store.detectedType;
  return TakeSelectedSubject();
}

int CertificateHandle::SetEncoded(const char* data, int length) {
  if (data == nullptr || length < 1 || data[0] == '\0') return kOk;
  int rc = encoded.Assign(data, length);
  if (rc != kOk) return rc;
  // From here on the copy is used: data may point into this handle.
  if (IsContainerStoreType(storeType) && !storeData.IsEmpty() && !NamesSystemStore(storeData)) {
    // Found inside the configured PFX or bundle, the certificate keeps its
    // private key and the store settings stay.
    if (store.entries.Count() == 0 && (rc = SelectSubject("*", nullptr)) != kOk) return rc;
    if ((rc = CheckStoreType(storeType)) != kOk) return rc;
    if (SelectByEncoded(encoded.Data(), encoded.Length()) >= 0) return TakeSelectedSubject();
  }
  // The bytes become the store.
  if ((rc = storeData.CopyFrom(encoded)) != kOk) return rc;
  storePassword.Clear();
  subject.Clear();
  ByteString errorText;
  rc = store.Open(storeData.Data(), storeData.Length(), false, "", &errorText, nullptr);
  if (rc != kOk) return SetError(rc, errorText.CStr());
  storeType = store.detectedType;
  return TakeSelectedSubject();
}

int CertificateHandle::SelectByEncoded(const char* data, int length) {
  if (store.entries.Count() == 0 || store.X509() == nullptr || data == nullptr || length < 1) return -1;
  // The bytes may be PEM or Base64 text: the certificate they hold is
  // compared by its DER bytes.
  CertificateStore probe;
  if (probe.Open(data, length, false, "", nullptr, nullptr) != kOk || probe.X509() == nullptr) return -1;
  ByteString der;
  if (probe.GetCertificateDer(der) != kOk || der.IsEmpty()) return -1;
  return store.SelectByEncoded(der.Data(), der.Length());
}

int CertificateHandle::Export(const char* format, const char* password, int includePrivateKey,
                              const PackedStringList& names, const PackedStringList& values,
                              const char* certificateEncryption, const char* keyEncryption, ByteString& out,
                              const char* trailing) {
  (void)trailing;  // taken for the callers' sake; no format uses it
  ByteString errorText;
  const int rc = CertificateFormats::ExportStoreEntry(store, format, includePrivateKey, password, names, values,
                                                      certificateEncryption, keyEncryption, out, &errorText);
  return rc != kOk ? SetError(rc, errorText.CStr()) : kOk;
}

int CertificateHandle::TakeSelectedSubject() {
  Certificate* selected = store.X509();
  return selected != nullptr ? subject.CopyFrom(selected->tbs.subject) : kOk;
}

}  // namespace velquor
