#include "tls/keys/certificate_slot.h"

#include <cstring>
#include <mutex>
#include <new>

#include "crypto/hash/sha/sha256.h"
#include "foundation/core/memory.h"
#include "foundation/core/result_codes.h"
#include "pki/store/certificate_handle.h"
#include "pki/x509/certificate.h"

namespace velquor {

namespace {

// A key's private parts partly live inline: the storage is wiped when the
// last slot lets the key go.
void DeleteWiped(AsymmetricKey* key) {
  if (key == nullptr) return;
  key->~AsymmetricKey();
  SecureZero(key, sizeof(AsymmetricKey));
  ::operator delete(key);
}

std::shared_ptr<AsymmetricKey> NewKey() {
  AsymmetricKey* key = new (std::nothrow) AsymmetricKey();
  if (key == nullptr) return nullptr;
  return std::shared_ptr<AsymmetricKey>(key, DeleteWiped);
}

// The keys slots have taken from certificate handles, so that the slots of
// one handle's selection (a server's connections) share one key instead of
// a copy each. An entry names the handle and a digest of what selected the
// key (store type, store, password, subject and the selected certificate):
// the cache keeps no copy of those, and only a weak reference to the key,
// which goes with the last slot holding it.
class TakenKeys {
 public:
  static TakenKeys& Get() {
    static TakenKeys keys;
    return keys;
  }

  std::shared_ptr<AsymmetricKey> Find(const CertificateHandle* handle, const uint8_t* digest) {
    std::lock_guard<std::mutex> guard(lock_);
    for (Entry& entry : entries_) {
      if (entry.handle == handle && std::memcmp(entry.digest, digest, sizeof entry.digest) == 0) {
        return entry.key.lock();
      }
    }
    return nullptr;
  }

  // Enters key, in place of an entry whose key has gone, else of the oldest.
  void Add(const CertificateHandle* handle, const uint8_t* digest, const std::shared_ptr<AsymmetricKey>& key) {
    std::lock_guard<std::mutex> guard(lock_);
    Entry* slot = &entries_[next_];
    for (Entry& entry : entries_) {
      if (entry.key.expired()) {
        slot = &entry;
        break;
      }
    }
    if (slot == &entries_[next_]) next_ = (next_ + 1) % kEntries;
    slot->handle = handle;
    std::memcpy(slot->digest, digest, sizeof slot->digest);
    slot->key = key;
  }

 private:
  static constexpr int kEntries = 16;
  struct Entry {
    const CertificateHandle* handle = nullptr;
    uint8_t digest[32] = {};
    std::weak_ptr<AsymmetricKey> key;
  };
  std::mutex lock_;
  Entry entries_[kEntries];
  int next_ = 0;
};

void UpdateWithLength(Sha256Digest& hash, const char* data, int length) {
  const uint8_t prefix[4] = {static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
                             static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
  hash.Update(prefix, 4);
  if (length > 0) hash.Update(reinterpret_cast<const uint8_t*>(data), static_cast<unsigned>(length));
}

void SelectionDigest(const CertificateHandle& handle, const ByteString& encoded, uint8_t* out) {
  Sha256Digest hash;
  const int type = handle.GetStoreType();
  const char typeBytes[4] = {static_cast<char>(type >> 24), static_cast<char>(type >> 16),
                             static_cast<char>(type >> 8), static_cast<char>(type)};
  UpdateWithLength(hash, typeBytes, 4);
  UpdateWithLength(hash, handle.GetStore(), handle.GetStoreLength());
  const char* password = handle.GetStorePassword();
  UpdateWithLength(hash, password, static_cast<int>(std::strlen(password)));
  const char* subject = handle.GetSubject();
  UpdateWithLength(hash, subject, static_cast<int>(std::strlen(subject)));
  UpdateWithLength(hash, encoded.Data(), encoded.Length());
  std::memcpy(out, hash.Final(), 32);
  SecureZero(&hash, sizeof hash);
}

}  // namespace

const AsymmetricKey& TlsCertificateSlot::Key() const {
  static const AsymmetricKey kNoKey;
  return key_ != nullptr ? *key_ : kNoKey;
}

AsymmetricKey* TlsCertificateSlot::MutableKey() {
  if (key_ != nullptr && key_.use_count() == 1 && !keyTaken_) return key_.get();
  std::shared_ptr<AsymmetricKey> own = NewKey();
  if (own == nullptr || (key_ != nullptr && own->CopyFrom(*key_) != kOk)) return nullptr;
  key_ = std::move(own);
  keyTaken_ = false;
  return key_.get();
}

int TlsCertificateSlot::SetKey(const AsymmetricKey& key) {
  if (&key == key_.get()) return kOk;
  if (key.type == AsymmetricKey::kNone) {
    key_.reset();
    keyTaken_ = false;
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
  keyTaken_ = false;
  return kOk;
}

int TlsCertificateSlot::CopyFrom(const TlsCertificateSlot& other) {
  if (&other == this) return kOk;
  int rc = Encoded.CopyFrom(other.Encoded);
  if (rc == kOk) {
    key_ = other.key_;
    keyTaken_ = other.keyTaken_;
  }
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
  if (rc == kOk) {
    key_ = other.key_;
    keyTaken_ = other.keyTaken_;
  }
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
    keyTaken_ = false;
  }
  return rc;
}

int TlsCertificateSlot::TakeSelected(CertificateHandle& handle) {
  Encoded.Clear();
  key_.reset();
  keyTaken_ = false;
  int rc = handle.GetEncodedDer(Encoded);
  const AsymmetricKey* key = handle.store.CurrentKey();
  if (rc != kOk || key == nullptr || key->type == AsymmetricKey::kNone) return rc;
  uint8_t digest[32];
  SelectionDigest(handle, Encoded, digest);
  key_ = TakenKeys::Get().Find(&handle, digest);
  if (key_ == nullptr) {
    if ((rc = SetKey(*key)) != kOk) return rc;
    TakenKeys::Get().Add(&handle, digest, key_);
  }
  keyTaken_ = true;
  return kOk;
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
