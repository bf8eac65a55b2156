#include "pki/store/certificate_store.h"

#include <cstring>
#include <new>

#include "foundation/core/result_codes.h"
#include "foundation/der/der_buffer.h"
#include "foundation/strings/packed_string_list.h"
#include "pki/store/public_key_match.h"
#include "foundation/containers/owned_element.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

namespace {

using certificate_store_codes::kCertificateNotFound;

template <class T>
void DeleteField(T*& field) {
  DeleteOwned(field);
  field = nullptr;
}

// field := a clone of source's object when it has one. 0 or 200.
template <class T>
int CloneField(T* const& source, T*& field) {
  if (source == nullptr) return kOk;
  field = source->Clone();
  return field != nullptr ? kOk : kOutOfMemory;
}

bool IsStarOrEmpty(const char* subject) {
  return subject == nullptr || subject[0] == '\0' || std::strcmp(subject, "*") == 0;
}

}  // namespace

// --- CertificateStoreEntry ---------------------------------------------------

CertificateStoreEntry::~CertificateStoreEntry() { Clear(); }

int CertificateStoreEntry::Clear() {
  DeleteField(certificate);
  DeleteField(pkcs12);
  DeleteField(key);
  DeleteField(p7b);
  DeleteField(securityKey);
  DeleteField(jwk);
  DeleteField(keyPair);
  return kOk;
}

int CertificateStoreEntry::CopyFrom(const CertificateStoreEntry& other) {
  if (&other == this) return kOk;
  Clear();
  int rc = CloneField(other.certificate, certificate);
  if (rc == kOk) rc = CloneField(other.pkcs12, pkcs12);
  if (rc == kOk) rc = CloneField(other.key, key);
  if (rc == kOk) rc = CloneField(other.p7b, p7b);
  if (rc == kOk) rc = CloneField(other.securityKey, securityKey);
  if (rc == kOk) rc = CloneField(other.jwk, jwk);
  if (rc == kOk) rc = CloneField(other.keyPair, keyPair);
  return rc;
}

CertificateStoreEntry* CertificateStoreEntry::Clone() const { return CloneByCopy(*this); }

Certificate* CertificateStoreEntry::X509() {
  if (key != nullptr) return nullptr;
  if (pkcs12 != nullptr) return pkcs12->CurrentCertificate();
  if (certificate != nullptr) return certificate;
  if (p7b != nullptr) return p7b->CurrentCertificate();
  if (securityKey != nullptr) return securityKey;
  if (jwk != nullptr) return jwk->X509();
  if (keyPair != nullptr) return &keyPair->certificate;
  return nullptr;
}

AsymmetricKey* CertificateStoreEntry::Key() {
  if (key != nullptr) return key;
  if (pkcs12 != nullptr) return pkcs12->CurrentKey();
  if (certificate != nullptr) return &certificate->tbs.subjectPublicKeyInfo.key;
  if (p7b != nullptr) {
    Certificate* current = p7b->CurrentCertificate();
    return current != nullptr ? &current->tbs.subjectPublicKeyInfo.key : nullptr;
  }
  if (securityKey != nullptr) return &securityKey->key;
  if (jwk != nullptr) return jwk;
  if (keyPair != nullptr) return &keyPair->key;
  return nullptr;
}

// --- CertificateStore --------------------------------------------------------

CertificateStore::~CertificateStore() { Clear(); }

int CertificateStore::Clear() {
  entries.Clear();
  currentIndex = -1;
  // The password of the last opening goes with the entries it opened.
  password.Clear();
  return kOk;
}

int CertificateStore::CopyFrom(const CertificateStore& other) {
  if (&other == this) return kOk;
  currentIndex = other.currentIndex;
  detectedType = other.detectedType;
  int rc = currentSubject.CopyFrom(other.currentSubject);
  if (rc == kOk) rc = content.CopyFrom(other.content);
  if (rc == kOk) rc = fileName.CopyFrom(other.fileName);
  if (rc == kOk) rc = password.CopyFrom(other.password);
  if (rc == kOk) rc = entries.CopyFrom(other.entries);
  return rc;
}

CertificateStoreEntry* CertificateStore::CurrentEntry() {
  if (entries.Count() == 0) return nullptr;
  const int index = currentIndex >= 0 && currentIndex < entries.Count() ? currentIndex : 0;
  return entries.At(index);
}

Certificate* CertificateStore::X509() {
  CertificateStoreEntry* entry = CurrentEntry();
  return entry != nullptr ? entry->X509() : nullptr;
}

AsymmetricKey* CertificateStore::CurrentKey() {
  CertificateStoreEntry* entry = CurrentEntry();
  return entry != nullptr ? entry->Key() : nullptr;
}

JwkStore* CertificateStore::CurrentJwk() {
  CertificateStoreEntry* entry = CurrentEntry();
  return entry != nullptr ? entry->jwk : nullptr;
}

P7bCertificateBundle* CertificateStore::CurrentP7b() {
  CertificateStoreEntry* entry = CurrentEntry();
  return entry != nullptr ? entry->p7b : nullptr;
}

bool CertificateStore::IsPkcs12Entry() {
  CertificateStoreEntry* entry = CurrentEntry();
  return entry != nullptr && entry->pkcs12 != nullptr;
}

bool CertificateStore::IsCertificateEntry() {
  CertificateStoreEntry* entry = CurrentEntry();
  return entry != nullptr && entry->certificate != nullptr;
}

bool CertificateStore::IsP7bEntry() { return CurrentP7b() != nullptr; }

bool CertificateStore::HasPrivateKey() {
  AsymmetricKey* current = CurrentKey();
  return current != nullptr && current->HasPrivateKey();
}

int CertificateStore::GetCertificateDer(ByteString& out) {
  Certificate* current = X509();
  if (current == nullptr) return out.Clear();
  if (current->encoded.Length() > 0) return out.CopyFrom(current->encoded);
  DerBuffer der;
  const int rc = X509Codec::EncodeCertificate(*current, der);
  if (rc != kOk) {
    out.Clear();
    return rc;
  }
  return out.CopyFrom(der);
}

int CertificateStore::CollectCertificates(PodArray<Certificate*>& list) {
  int rc = list.Clear();
  for (int i = 0; rc == kOk && i < entries.Count(); ++i) {
    CertificateStoreEntry* entry = entries.At(i);
    if (entry == nullptr) return kOutOfMemory;
    if (entry->pkcs12 != nullptr) {
      for (int k = 0; rc == kOk && k < entry->pkcs12->certificates.Count(); ++k) {
        rc = list.Append(entry->pkcs12->certificates.At(k));
      }
    } else if (entry->p7b != nullptr) {
      for (int k = 0; rc == kOk && k < entry->p7b->CertificateCount(); ++k) rc = list.Append(entry->p7b->CertificateAt(k));
    } else if (entry->jwk != nullptr) {
      for (int k = 0; rc == kOk && k < entry->jwk->chain.Count(); ++k) rc = list.Append(entry->jwk->chain.At(k));
    } else if (Certificate* certificate = entry->X509(); certificate != nullptr) {
      rc = list.Append(certificate);
    }
  }
  return rc;
}

int CertificateStore::SelectBySubject(const char* subject) {
  int rc = currentSubject.Assign(subject != nullptr ? subject : "");
  if (rc != kOk) return rc;
  const int count = entries.Count();
  if (count == 0) return kOk;
  if (IsStarOrEmpty(subject)) {
    currentIndex = 0;
    CertificateStoreEntry* first = entries.At(0);
    Certificate* certificate = first != nullptr ? first->X509() : nullptr;
    if (certificate != nullptr && (rc = currentSubject.CopyFrom(certificate->tbs.subject)) != kOk) return rc;
  }
  if (count == 1) {
    CertificateStoreEntry* entry = entries.At(0);
    if (entry == nullptr) return kOutOfMemory;
    currentIndex = 0;
    Certificate* found = nullptr;
    if (entry->pkcs12 != nullptr) {
      if (entry->pkcs12->FindSubject(subject) < 0) return kCertificateNotFound;
      found = entry->pkcs12->CurrentCertificate();
    } else if (entry->p7b != nullptr) {
      if (entry->p7b->FindSubject(subject) < 0) return kCertificateNotFound;
      found = entry->p7b->CurrentCertificate();
    }
    return found != nullptr ? currentSubject.CopyFrom(found->tbs.subject) : kOk;
  }
  PackedStringList subjects;
  bool anyCertificate = false;
  for (int i = 0; i < count; ++i) {
    CertificateStoreEntry* entry = entries.At(i);
    if (entry == nullptr) return kOutOfMemory;
    Certificate* certificate = entry->X509();
    anyCertificate = anyCertificate || certificate != nullptr;
    if ((rc = subjects.AppendText(certificate != nullptr ? certificate->tbs.subject.CStr() : "")) != kOk) return rc;
  }
  if (!anyCertificate && subject != nullptr && std::strcmp(subject, "*") == 0) return kOk;
  currentIndex = X509Codec::FindDistinguishedName(subjects, subject != nullptr ? subject : "");
  if (currentIndex < 0) return kCertificateNotFound;
  Certificate* selected = X509();
  return selected != nullptr ? currentSubject.CopyFrom(selected->tbs.subject) : kOk;
}

int CertificateStore::SelectByEncoded(const char* data, int length) {
  const int count = entries.Count();
  if (count == 0) return -1;
  if (count == 1) {
    CertificateStoreEntry* entry = entries.At(0);
    if (entry != nullptr && entry->pkcs12 != nullptr) return entry->pkcs12->SelectByEncoded(data, length) >= 0 ? 0 : -1;
    if (entry != nullptr && entry->p7b != nullptr) return entry->p7b->SelectByEncoded(data, length) >= 0 ? 0 : -1;
  }
  if (data == nullptr || length < 1) return -1;
  for (int i = 0; i < count; ++i) {
    CertificateStoreEntry* entry = entries.At(i);
    Certificate* certificate = entry != nullptr ? entry->X509() : nullptr;
    if (certificate != nullptr && certificate->encoded.Length() == length &&
        std::memcmp(certificate->encoded.Data(), data, static_cast<std::size_t>(length)) == 0) {
      currentIndex = i;
      return i;
    }
  }
  return -1;
}

int CertificateStore::PairKeysWithCertificates(int& paired) {
  paired = 0;
  const int count = entries.Count();
  PodArray<int32_t> keyOfEntry(-1);  // for each certificate entry, the key entry it pairs with
  int rc = keyOfEntry.SetCount(count);
  if (rc != kOk) return rc;
  for (int i = 0; i < count; ++i) {
    CertificateStoreEntry* entry = entries.At(i);
    if (entry == nullptr) return kOutOfMemory;
    if (entry->certificate == nullptr) continue;
    for (int k = 0; k < count; ++k) {
      CertificateStoreEntry* candidate = entries.At(k);
      if (candidate == nullptr) return kOutOfMemory;
      if (candidate->key == nullptr || !candidate->key->HasPrivateKey()) continue;
      if (SamePublicKey(*candidate->key, entry->certificate->tbs.subjectPublicKeyInfo.key)) {
        keyOfEntry.Set(i, k);
        break;
      }
    }
  }
  LazyPointerArray<CertificateStoreEntry> reordered;
  for (int i = 0; i < count; ++i) {
    const int k = keyOfEntry.Get(i);
    if (k < 0) continue;
    CertificateStoreEntry* pairEntry = reordered.AppendNew();
    if (pairEntry == nullptr) return kOutOfMemory;
    pairEntry->keyPair = new (std::nothrow) KeyCertificatePair();
    if (pairEntry->keyPair == nullptr) return kOutOfMemory;
    if ((rc = pairEntry->keyPair->key.CopyFrom(*entries.At(k)->key)) != kOk) return rc;
    if ((rc = pairEntry->keyPair->certificate.CopyFrom(*entries.At(i)->certificate)) != kOk) return rc;
  }
  if (reordered.Count() == 0) return kOk;
  for (int i = 0; i < count; ++i) {
    if (keyOfEntry.Get(i) >= 0) continue;
    if ((rc = reordered.AppendCopy(*entries.At(i))) != kOk) return rc;
  }
  // Put in place whole, so that a failure above leaves the entries as they were.
  entries.Swap(reordered);
  paired = 1;
  return kOk;
}

template <class T>
int CertificateStore::AppendEntry(T* clone, T* CertificateStoreEntry::*field) {
  if (clone == nullptr) return kOutOfMemory;
  auto* entry = new (std::nothrow) CertificateStoreEntry();
  if (entry == nullptr) {
    DeleteOwned(clone);
    return kOutOfMemory;
  }
  entry->*field = clone;
  const int rc = entries.InsertAt(entries.Count(), entry);
  if (rc != kOk) delete entry;
  return rc;
}

int CertificateStore::AddCertificate(const Certificate& certificate) {
  return AppendEntry(certificate.Clone(), &CertificateStoreEntry::certificate);
}

int CertificateStore::AddP7bBundle(const P7bCertificateBundle& bundle) {
  return AppendEntry(bundle.Clone(), &CertificateStoreEntry::p7b);
}

int CertificateStore::AddKey(const AsymmetricKey& key) { return AppendEntry(key.Clone(), &CertificateStoreEntry::key); }

int CertificateStore::AddPkcs12(const Pkcs12Store& pfx) {
  return AppendEntry(pfx.Clone(), &CertificateStoreEntry::pkcs12);
}

int CertificateStore::AddSecurityKey(const SecurityKeyStore& reference) {
  return AppendEntry(reference.Clone(), &CertificateStoreEntry::securityKey);
}

int CertificateStore::AddJwk(const JwkStore& jwk) { return AppendEntry(jwk.Clone(), &CertificateStoreEntry::jwk); }

}  // namespace velquor
