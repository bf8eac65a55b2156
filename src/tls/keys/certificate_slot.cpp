#include "tls/keys/certificate_slot.h"

#include <new>

#include "foundation/core/result_codes.h"
#include "pki/store/certificate_handle.h"
#include "pki/x509/certificate.h"

namespace velquor {

const AsymmetricKey& TlsCertificateSlot::Key() const {
  static const AsymmetricKey kNoKey;
  return key_ != nullptr ? *key_ : kNoKey;
}

AsymmetricKey* TlsCertificateSlot::MutableKey() {
  if (key_ != nullptr && key_.use_count() == 1) return key_.get();
  std::shared_ptr<AsymmetricKey> own(new (std::nothrow) AsymmetricKey());
  if (own == nullptr || (key_ != nullptr && own->CopyFrom(*key_) != kOk)) return nullptr;
  key_ = std::move(own);
  return key_.get();
}

int TlsCertificateSlot::SetKey(const AsymmetricKey& key) {
  if (&key == key_.get()) return kOk;
  if (key.type == AsymmetricKey::kNone) {
    key_.reset();
    return kOk;
  }
  AsymmetricKey* own = MutableKey();
  return own != nullptr ? own->CopyFrom(key) : kOutOfMemory;
}

int TlsCertificateSlot::Clear() {
  Encoded.Clear();
  StoreType = 0;
  Store.Clear();
  Password.Clear();
  Subject.Clear();
  key_.reset();
  return kOk;
}

int TlsCertificateSlot::CopyFrom(const TlsCertificateSlot& other) {
  if (&other == this) return kOk;
  int rc = Encoded.CopyFrom(other.Encoded);
  if (rc == kOk) key_ = other.key_;
  if (rc == kOk) rc = Store.CopyFrom(other.Store);
  if (rc == kOk) rc = Password.CopyFrom(other.Password);
  if (rc == kOk) rc = Subject.CopyFrom(other.Subject);
  StoreType = other.StoreType;
  return rc;
}

int TlsCertificateSlot::CopyCertificateFrom(const TlsCertificateSlot& other) {
  if (&other == this) return kOk;
  int rc = Clear();
  if (rc == kOk) rc = Encoded.CopyFrom(other.Encoded);
  if (rc == kOk) key_ = other.key_;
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
    key_.reset();
  }
  return rc;
}

int TlsCertificateSlot::TakeSelected(CertificateHandle& handle) {
  Encoded.Clear();
  key_.reset();
  int rc = handle.GetEncodedDer(Encoded);
  const AsymmetricKey* key = handle.store.CurrentKey();
  if (rc == kOk && key != nullptr) rc = SetKey(*key);
  return rc;
}

int TlsCertificateSlot::SetCertificate(const char* der, int length) {
  Certificate certificate;
  int rc = certificate.encoded.Assign(der, length);
  if (rc == kOk) rc = certificate.Parse();
  if (rc == kOk) rc = Encoded.CopyFrom(certificate.encoded);
  if (rc == kOk) rc = SetKey(certificate.tbs.subjectPublicKeyInfo.key);
  if (rc != kOk) Clear();
  return rc;
}

bool TlsCertificateSlot::HasRsaPssKey() const {
  if (Key().type != AsymmetricKey::kRsa || Encoded.IsEmpty()) return false;
  Certificate certificate;
  if (certificate.encoded.CopyFrom(Encoded) != kOk || certificate.Parse() != kOk) return false;
  return certificate.tbs.subjectPublicKeyInfo.algorithm.algorithm.Equals(ByteString(kRsaPssOid));
}

int TlsCertificateSlot::ReadCertificateKey(int& keyType, int& curveIndex) {
  const AsymmetricKey& key = Key();
  keyType = key.type;
  curveIndex = key.type == AsymmetricKey::kEc ? key.ec.curveIndex
               : key.type == AsymmetricKey::kEdwards ? key.edwards.curveIndex
                                                      : 0;
  return kOk;
}

}  // namespace velquor
