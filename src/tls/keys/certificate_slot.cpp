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

// A new source record holding the four values; null when memory runs out.
std::shared_ptr<const TlsCertificateSource> NewSource(int storeType, const char* store, int storeLength,
                                                      const char* password, int passwordLength,
                                                      const char* subject) {
  TlsCertificateSource* source = new (std::nothrow) TlsCertificateSource();
  if (source == nullptr) return nullptr;
  source->storeType = storeType;
  if (source->store.Assign(store, storeLength) != kOk || source->password.Assign(password, passwordLength) != kOk ||
      source->subject.Assign(subject) != kOk) {
    delete source;
    return nullptr;
  }
  return std::shared_ptr<const TlsCertificateSource>(source);
}

// The keys and sources slots have taken from certificate handles, so that
// the slots of one handle's selection (a server's connections) share one
// key and one source record instead of a copy each. An entry names the
// handle and a digest of what selected the key (store type, store,
// password, subject and the selected certificate): the cache keeps no copy
// of those, and only weak references to the key and the source, which go
// with the last slot holding them.
class TakenKeys {
 public:
  static TakenKeys& Get() {
    static TakenKeys keys;
    return keys;
  }

  // key and source := the entry's (null for none or gone).
  void Find(const CertificateHandle* handle, const uint8_t* digest, std::shared_ptr<AsymmetricKey>& key,
            std::shared_ptr<const TlsCertificateSource>& source) {
    std::lock_guard<std::mutex> guard(lock_);
    key.reset();
    source.reset();
    if (Entry* entry = FindEntry(handle, digest)) {
      key = entry->key.lock();
      source = entry->source.lock();
    }
  }

  // Enters key and source (null: the entry's own stays), in the entry of
  // handle and digest, else in place of an entry whose key has gone, else
  // of the oldest.
  void Add(const CertificateHandle* handle, const uint8_t* digest, const std::shared_ptr<AsymmetricKey>& key,
           const std::shared_ptr<const TlsCertificateSource>& source) {
    std::lock_guard<std::mutex> guard(lock_);
    Entry* slot = FindEntry(handle, digest);
    if (slot == nullptr) {
      slot = &entries_[next_];
      for (Entry& entry : entries_) {
        if (entry.key.expired()) {
          slot = &entry;
          break;
        }
      }
      if (slot == &entries_[next_]) next_ = (next_ + 1) % kEntries;
      slot->handle = handle;
      std::memcpy(slot->digest, digest, sizeof slot->digest);
      slot->source.reset();
    }
    slot->key = key;
    if (source != nullptr) slot->source = source;
  }

 private:
  static constexpr int kEntries = 16;
  struct Entry {
    const CertificateHandle* handle = nullptr;
    uint8_t digest[32] = {};
    std::weak_ptr<AsymmetricKey> key;
    std::weak_ptr<const TlsCertificateSource> source;
  };

  Entry* FindEntry(const CertificateHandle* handle, const uint8_t* digest) {
    for (Entry& entry : entries_) {
      if (entry.handle == handle && !entry.key.expired() &&
          std::memcmp(entry.digest, digest, sizeof entry.digest) == 0) {
        return &entry;
      }
    }
    return nullptr;
  }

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
  // The password of the store's opening and the one a source keeps.
  const char* password = handle.GetStorePassword();
  UpdateWithLength(hash, password, static_cast<int>(std::strlen(password)));
  UpdateWithLength(hash, handle.storePassword.Data(), handle.storePassword.Length());
  const char* subject = handle.GetSubject();
  UpdateWithLength(hash, subject, static_cast<int>(std::strlen(subject)));
  UpdateWithLength(hash, encoded.Data(), encoded.Length());
  std::memcpy(out, hash.Final(), 32);
  SecureZero(&hash, sizeof hash);
}

}  // namespace

const ByteString& TlsCertificateSlot::EmptyText() {
  static const ByteString kEmpty;
  return kEmpty;
}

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
  source_.reset();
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
    source_ = other.source_;
  }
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
  // The arguments may be this slot's own source, which the new record
  // replaces.
  std::shared_ptr<const TlsCertificateSource> source =
      NewSource(storeType, store.Data(), store.Length(), password != nullptr ? password : "",
                password != nullptr ? static_cast<int>(std::strlen(password)) : 0, subject != nullptr ? subject : "");
  if (source == nullptr) return kOutOfMemory;
  Clear();
  source_ = std::move(source);
  CertificateHandle handle;
  int rc = handle.Load(source_->store.Data(), source_->store.Length(), source_->password.CStr(),
                       source_->subject.CStr(), source_->storeType, nullptr);
  if (rc == kOk) rc = TakeSelected(handle);
  if (rc != kOk) {
    Encoded.Clear();
    key_.reset();
    keyTaken_ = false;
  }
  return rc;
}

int TlsCertificateSlot::TakeSelected(CertificateHandle& handle, bool withSource) {
  Encoded.Clear();
  key_.reset();
  keyTaken_ = false;
  if (withSource) source_.reset();
  int rc = handle.GetEncodedDer(Encoded);
  if (rc != kOk) return rc;
  const AsymmetricKey* key = handle.store.CurrentKey();
  const bool hasKey = key != nullptr && key->type != AsymmetricKey::kNone;
  std::shared_ptr<const TlsCertificateSource> source;
  uint8_t digest[32];
  if (hasKey) {
    SelectionDigest(handle, Encoded, digest);
    TakenKeys::Get().Find(&handle, digest, key_, source);
  }
  if (withSource) {
    if (source == nullptr) {
      source = NewSource(handle.GetStoreType(), handle.GetStore(), handle.GetStoreLength(),
                         handle.storePassword.Data(), handle.storePassword.Length(), handle.GetSubject());
      if (source == nullptr) return kOutOfMemory;
    }
    source_ = source;
  }
  if (!hasKey) return kOk;
  if (key_ == nullptr) {
    if ((rc = SetKey(*key)) != kOk) return rc;
  }
  TakenKeys::Get().Add(&handle, digest, key_, withSource ? source_ : nullptr);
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
