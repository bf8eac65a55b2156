#include "tls/keys/certificate_slot.h"

#include "foundation/core/result_codes.h"
#include "pki/store/certificate_handle.h"
#include "pki/x509/certificate.h"

namespace velquor {

namespace {
int ClearKey(AsymmetricKey& key) {
  AsymmetricKey empty;
  return key.CopyFrom(empty);
}
}  // namespace

int TlsCertificateSlot::Clear() {
  Encoded.Clear();
  StoreType = 0;
  Store.Clear();
  Password.Clear();
  Subject.Clear();
  return ClearKey(Key);
}

int TlsCertificateSlot::CopyFrom(const TlsCertificateSlot& other) {
  if (&other == this) return kOk;
  int rc = Encoded.CopyFrom(other.Encoded);
  if (rc == kOk) rc = Key.CopyFrom(other.Key);
  if (rc == kOk) rc = Store.CopyFrom(other.Store);
  if (rc == kOk) rc = Password.CopyFrom(other.Password);
  if (rc == kOk) rc = Subject.CopyFrom(other.Subject);
  StoreType = other.StoreType;
  return rc;
}

int TlsCertificateSlot::Load(int storeType, const ByteString& store, const char* password, const char* subject) {
  // The arguments may be this slot's own fields.
  ByteString newStore, newSubject;
  WipingStringBuffer newPassword;
  int rc = newStore.CopyFrom(store);
  if (rc == kOk) rc = newPassword.Assign(password != nullptr ? password : "");
  if (rc == kOk) rc = newSubject.Assign(subject != nullptr ? subject : "");
  if (rc == kOk) rc = Clear();
  if (rc != kOk) return rc;
  StoreType = storeType;
  if ((rc = Store.CopyFrom(newStore)) != kOk || (rc = Password.CopyFrom(newPassword)) != kOk ||
      (rc = Subject.CopyFrom(newSubject)) != kOk) {
    return rc;
  }
  CertificateHandle handle;
  rc = handle.Load(Store.Data(), Store.Length(), Password.CStr(), Subject.CStr(), StoreType, nullptr);
  if (rc == kOk) rc = TakeSelected(handle);
  if (rc != kOk) {
    Encoded.Clear();
    ClearKey(Key);
  }
  return rc;
}

int TlsCertificateSlot::TakeSelected(CertificateHandle& handle) {
  Encoded.Clear();
  int rc = ClearKey(Key);
  if (rc == kOk) rc = handle.GetEncodedDer(Encoded);
  const AsymmetricKey* key = handle.store.CurrentKey();
  if (rc == kOk && key != nullptr) rc = Key.CopyFrom(*key);
  return rc;
}

int TlsCertificateSlot::SetCertificate(const char* der, int length) {
  Certificate certificate;
  int rc = certificate.encoded.Assign(der, length);
  if (rc == kOk) rc = certificate.Parse();
  if (rc == kOk) rc = Encoded.CopyFrom(certificate.encoded);
  if (rc == kOk) rc = Key.CopyFrom(certificate.tbs.subjectPublicKeyInfo.key);
  if (rc != kOk) Clear();
  return rc;
}

bool TlsCertificateSlot::HasRsaPssKey() const {
  if (Key.type != AsymmetricKey::kRsa || Encoded.IsEmpty()) return false;
  Certificate certificate;
  if (certificate.encoded.CopyFrom(Encoded) != kOk || certificate.Parse() != kOk) return false;
  return certificate.tbs.subjectPublicKeyInfo.algorithm.algorithm.Equals(ByteString(kRsaPssOid));
}

int TlsCertificateSlot::ReadCertificateKey(int& keyType, int& curveIndex) {
  keyType = Key.type;
  curveIndex = Key.type == AsymmetricKey::kEc ? Key.ec.curveIndex
               : Key.type == AsymmetricKey::kEdwards ? Key.edwards.curveIndex
                                                      : 0;
  return kOk;
}

}  // namespace velquor
