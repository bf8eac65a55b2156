#include "tls/keys/certificate_slot.h"

#include <cstring>
#include <mutex>

#include "crypto/hash/sha/sha256.h"
#include "foundation/containers/shared_record.h"
#include "foundation/core/memory.h"
#include "foundation/core/result_codes.h"
#include "pki/store/certificate_handle.h"
#include "pki/x509/certificate.h"

namespace velquor {

namespace {

// A new key record; null when memory runs out. A key's private parts
// partly live inline: the record is wiped when the last slot lets it go.
std::shared_ptr<AsymmetricKey> NewKey() { return MakeSharedRecord<AsymmetricKey>(); }

// A new source record holding the four values; null when memory runs out.
std::shared_ptr<const TlsCertificateSource> NewSource(int storeType, const char* store, int storeLength,
                                                      const char* password, int passwordLength, const char* subject) {
  std::shared_ptr<TlsCertificateSource> source = MakeSharedRecord<TlsCertificateSource>();
  if (source == nullptr) return nullptr;
  source->storeType = storeType;
  if (source->store.Assign(store, storeLength) != kOk || source->password.Assign(password, passwordLength) != kOk ||
      source->subject.Assign(subject) != kOk) {
    return nullptr;
  }
  return source;
}

// A new read-only buffer of length bytes of der; null when memory runs out.
std::shared_ptr<const ByteString> NewEncoded(const char* der, int length) {
  std::shared_ptr<ByteString> encoded = MakeSharedRecord<ByteString>();
  if (encoded == nullptr || encoded->Assign(der, length) != kOk) return nullptr;
  return encoded;
}

// What slots took from one selection of a handle.
struct TakenSelection {
  std::shared_ptr<AsymmetricKey> key;
  std::shared_ptr<const TlsCertificateSource> source;
  std::shared_ptr<const ByteString> encoded;
};

// The keys, encoded certificates and sources slots have taken from
// certificate handles, so that the slots of one handle's selection (a
// server's connections) share one of each instead of a copy each. An entry
// names the handle and a digest of what selected the key (store type,
// store, passwords, subject and the selected certificate): the cache keeps
// no copy of those, and only weak references to what it shares, which go
// with the last slot holding them.
class TakenKeys {
 public:
  static TakenKeys& Get() {
    static TakenKeys keys;
    return keys;
  }

  // The entry's (each null for none or gone).
  TakenSelection Find(const CertificateHandle* handle, const uint8_t* digest) {
    std::lock_guard<std::mutex> guard(lock_);
    TakenSelection found;
    if (Entry* entry = FindEntry(handle, digest)) {
      found.key = entry->key.lock();
      found.source = entry->source.lock();
      found.encoded = entry->encoded.lock();
    }
    return found;
  }

  // Enters taken (a null source or certificate: the entry's own stays), in
  // the entry of handle and digest, else in place of an entry whose key has
  // gone, else of the oldest.
  void Add(const CertificateHandle* handle, const uint8_t* digest, const TakenSelection& taken) {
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
      slot->encoded.reset();
    }
    slot->key = taken.key;
    if (taken.source != nullptr) slot->source = taken.source;
    if (taken.encoded != nullptr) slot->encoded = taken.encoded;
  }

 private:
  static constexpr int kEntries = 16;
  struct Entry {
    const CertificateHandle* handle = nullptr;
    uint8_t digest[32] = {};
    std::weak_ptr<AsymmetricKey> key;
    std::weak_ptr<const TlsCertificateSource> source;
    std::weak_ptr<const ByteString> encoded;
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

int TlsCertificateSlot::SetEncoded(const char* der, int length) {
  if (der == nullptr || length <= 0) {
    encoded_.reset();
    return kOk;
  }
  std::shared_ptr<const ByteString> encoded = NewEncoded(der, length);
  if (encoded == nullptr) return kOutOfMemory;
  encoded_ = std::move(encoded);
  return kOk;
}

int TlsCertificateSlot::Clear() {
  encoded_.reset();
  source_.reset();
  key_.reset();
  keyTaken_ = false;
  return kOk;
}

int TlsCertificateSlot::CopyFrom(const TlsCertificateSlot& other) {
  if (&other == this) return kOk;
  encoded_ = other.encoded_;
  key_ = other.key_;
  keyTaken_ = other.keyTaken_;
  source_ = other.source_;
  return kOk;
}

int TlsCertificateSlot::CopyCertificateFrom(const TlsCertificateSlot& other) {
  if (&other == this) return kOk;
  Clear();
  encoded_ = other.encoded_;
  key_ = other.key_;
  keyTaken_ = other.keyTaken_;
  return kOk;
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
    encoded_.reset();
    key_.reset();
    keyTaken_ = false;
  }
  return rc;
}

int TlsCertificateSlot::TakeSelected(CertificateHandle& handle, bool withSource) {
  encoded_.reset();
  key_.reset();
  keyTaken_ = false;
  if (withSource) source_.reset();
  ByteString der;
  int rc = handle.GetEncodedDer(der);
  if (rc != kOk) return rc;
  const AsymmetricKey* key = handle.store.CurrentKey();
  const bool hasKey = key != nullptr && key->type != AsymmetricKey::kNone;
  TakenSelection taken;
  uint8_t digest[32];
  if (hasKey) {
    SelectionDigest(handle, der, digest);
    taken = TakenKeys::Get().Find(&handle, digest);
  }
  if (taken.encoded == nullptr && !der.IsEmpty() && (taken.encoded = NewEncoded(der.Data(), der.Length())) == nullptr) {
    return kOutOfMemory;
  }
  encoded_ = taken.encoded;
  if (withSource) {
    if (taken.source == nullptr) {
      taken.source = NewSource(handle.GetStoreType(), handle.GetStore(), handle.GetStoreLength(),
                               handle.storePassword.Data(), handle.storePassword.Length(), handle.GetSubject());
      if (taken.source == nullptr) return kOutOfMemory;
    }
    source_ = taken.source;
  } else {
    taken.source.reset();
  }
  if (!hasKey) return kOk;
  key_ = taken.key;
  if (key_ == nullptr) {
    if ((rc = SetKey(*key)) != kOk) return rc;
    taken.key = key_;
  }
  TakenKeys::Get().Add(&handle, digest, taken);
  keyTaken_ = true;
  return kOk;
}

int TlsCertificateSlot::SetCertificate(const char* der, int length) {
  Certificate certificate;
  int rc = certificate.encoded.Assign(der, length);
  if (rc == kOk) rc = certificate.Parse();
  if (rc == kOk) rc = SetEncoded(certificate.encoded.Data(), certificate.encoded.Length());
  if (rc == kOk) rc = SetKey(certificate.tbs.subjectPublicKeyInfo.key);
  if (rc != kOk) Clear();
  return rc;
}

bool TlsCertificateSlot::HasRsaPssKey() const {
  if (Key().type != AsymmetricKey::kRsa || Encoded().IsEmpty()) return false;
  Certificate certificate;
  if (certificate.encoded.CopyFrom(Encoded()) != kOk || certificate.Parse() != kOk) return false;
  return certificate.tbs.subjectPublicKeyInfo.algorithm.algorithm.Equals(ByteString(kRsaPssOid));
}

int TlsCertificateSlot::ReadCertificateKey(int& keyType, int& curveIndex) {
  const AsymmetricKey& key = Key();
  keyType = HasRsaPssKey() ? kTlsKeyRsaPss : key.type;
  curveIndex = key.type == AsymmetricKey::kEc ? key.ec.curveIndex
               : key.type == AsymmetricKey::kEdwards ? key.edwards.curveIndex
                                                      : 0;
  return kOk;
}

}  // namespace velquor
