// CertificateStore: the opened content of one certificate store input, a
// list of entries of seven kinds, one current entry, the store type the
// input turned out to have and the bytes, file name and password of the
// last opening. CertificateStoreEntry: one owned object of one kind.
#pragma once

#include <cstdint>

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/containers/pod_array.h"
#include "foundation/strings/inline_string.h"
#include "pki/store/p7b_certificate_bundle.h"
#include "pki/store/pkcs12_store.h"
#include "pki/store/store_entry_records.h"
#include "pki/x509/asymmetric_key.h"
#include "pki/x509/certificate.h"

namespace velquor {

namespace certificate_store_codes {
constexpr int kCertificateNotFound = 272;
}  // namespace certificate_store_codes

// Exactly one of the seven pointers is set in a filled entry; the entry owns it.
class CertificateStoreEntry {
 public:
  CertificateStoreEntry() = default;
  CertificateStoreEntry(const CertificateStoreEntry&) = delete;
  CertificateStoreEntry& operator=(const CertificateStoreEntry&) = delete;
  virtual ~CertificateStoreEntry();

  // Deletes whichever objects are set, in field order. 0.
  int Clear();
  // Clear, then a deep copy of each object set in other. 0 or 200.
  int CopyFrom(const CertificateStoreEntry& other);
  CertificateStoreEntry* Clone() const;

  // The certificate of the entry, or null (a key entry, a container index
  // outside its list, an empty entry).
  Certificate* X509();
  // The key of the entry: the key itself, a container's current key, a
  // certificate's public key; null when there is none.
  AsymmetricKey* Key();

  Certificate* certificate = nullptr;
  Pkcs12Store* pkcs12 = nullptr;
  AsymmetricKey* key = nullptr;
  P7bCertificateBundle* p7b = nullptr;
  SecurityKeyStore* securityKey = nullptr;
  JwkStore* jwk = nullptr;
  KeyCertificatePair* keyPair = nullptr;
};

class CertificateStore {
 public:
  CertificateStore() = default;
  CertificateStore(const CertificateStore&) = delete;
  CertificateStore& operator=(const CertificateStore&) = delete;
  ~CertificateStore();

  // Deletes every entry, wipes the password of the last opening; currentIndex
  // -1. detectedType, currentSubject, content and fileName stay. 0.
  int Clear();
  // Every field and deep copies of the entries. 0 or the first buffer error.
  int CopyFrom(const CertificateStore& other);

  // Selects by subject text ("*" or empty: the first entry with a
  // certificate). A single PFX or bundle is searched inside (thumbprint
  // selectors included); any other single entry is selected for every
  // subject. 0, 272 when nothing matches, or 200.
  int SelectBySubject(const char* subject);
  // Selects the entry (or, for a single PFX or bundle, the certificate
  // inside) with exactly these DER bytes. The entry index (0 inside a
  // container), or -1.
  int SelectByEncoded(const char* data, int length);
  // Every plain-certificate entry whose public key is that of a private-key
  // entry becomes a key-and-certificate entry; those move to the front in
  // their order, the key entries stay. paired := 1 when any was made.
  // 0 or 200 (the entries are then unchanged).
  int PairKeysWithCertificates(int& paired);

  // The entry at currentIndex, else the first entry, else null.
  CertificateStoreEntry* CurrentEntry();
  Certificate* X509();
  AsymmetricKey* CurrentKey();
  JwkStore* CurrentJwk();
  P7bCertificateBundle* CurrentP7b();
  bool IsPkcs12Entry();
  bool IsCertificateEntry();
  bool IsP7bEntry();
  bool HasPrivateKey();
  // out := the DER bytes of the current certificate (encoded anew when it
  // keeps none); empty and 0 without one; the encoder's code on failure.
  int GetCertificateDer(ByteString& out);
  // list := a pointer to every certificate that the entries hold. 0 or 200.
  int CollectCertificates(PodArray<Certificate*>& list);

  // Append an entry holding a copy of the object. 0 or 200; on failure the
  // entries stay as they were. currentIndex is not touched.
  int AddCertificate(const Certificate& certificate);
  int AddP7bBundle(const P7bCertificateBundle& bundle);
  int AddKey(const AsymmetricKey& key);
  int AddPkcs12(const Pkcs12Store& pfx);
  int AddSecurityKey(const SecurityKeyStore& reference);
  int AddJwk(const JwkStore& jwk);

  int32_t currentIndex = -1;
  int32_t detectedType = 0;
  LazyPointerArray<CertificateStoreEntry> entries;
  ByteString currentSubject;
  ByteString content;
  ByteString fileName;
  WipingStringBuffer password;  // wiped when released

 private:
  // Takes an owned clone (null: 200) into a new last entry's field.
  template <class T>
  int AppendEntry(T* clone, T* CertificateStoreEntry::*field);
};

}  // namespace velquor
