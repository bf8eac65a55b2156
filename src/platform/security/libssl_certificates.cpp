// The libssl backend's certificate services: the peer's chain of a context,
// arrays, certificate bytes and names, the trust of a chain under the SSL
// server policy, the cipher suites of a context by number, and client
// identities from PKCS#12 (kept in memory: the keychain only stands for
// them).
#include <cstring>
#include <new>

#include "platform/security/libssl_backend.h"

namespace velquor {
namespace libssl {
namespace {

namespace st = platform_tls_status;

// Drops the const of the reference because counting changes the record. Nothing is checked here:
// the reference must point to an Object.
Object* AsObject(PlatformObjectRef reference) { return static_cast<Object*>(const_cast<void*>(reference)); }

// The UTF-8 text of a name entry into output (through the library's own
// buffer). 0, or the output's code.
template <class Emit>
int EntryText(const Functions& fn, const X509NameEntry* entry, Emit emit) {
  unsigned char* text = nullptr;
  const int length = fn.ASN1_STRING_to_UTF8(&text, fn.X509_NAME_ENTRY_get_data(entry));
  // Text that cannot be converted counts as empty rather than as a failure, so one odd attribute
  // does not stop a whole listing.
  if (length < 0 || text == nullptr) {
    fn.ERR_clear_error();
    return emit("", 0);
  }
  const int rc = emit(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
  // The converter allocated the buffer, so the library's own free has to release it, and only
  // after emit has used the text.
  fn.CRYPTO_free(text, __FILE__, __LINE__);
  return rc;
}

}  // namespace

// Picks the record type by its kind tag before casting. The pointer is borrowed: no reference is
// added, so it lasts only as long as the record.
X509* LibsslTls::CertificateOf(PlatformObjectRef reference) const {
  const Object* object = static_cast<const Object*>(reference);
  if (object == nullptr) return nullptr;
  if (object->kind == Kind::kCertificate) return static_cast<const Certificate*>(object)->x509;
  if (object->kind == Kind::kIdentity) return static_cast<const Identity*>(object)->x509;
  return nullptr;
}

// Builds an array whose first item is the peer's own certificate. With neither a chain nor a leaf
// the result is kOk and *certificates is not written, so the caller has to preset it.
int LibsslTls::CopyPeerCertificates(PlatformObjectRef sslContext, PlatformObjectRef* certificates) {
  const Object* object = static_cast<const Object*>(sslContext);
  if (object == nullptr || object->kind != Kind::kContext || certificates == nullptr) return st::kParameter;
  const Context& c = static_cast<const Context&>(*object);
  const Stack* chain = fn_.SSL_get_peer_cert_chain(c.ssl);
  const int count = chain != nullptr ? fn_.OPENSSL_sk_num(chain) : 0;
  // A server's chain of the client leaves the client's own certificate out:
  // it goes first.
  X509* leaf = c.server ? fn_.SSL_get1_peer_certificate(c.ssl) : nullptr;
  // While the client's check is paused the library names no peer yet, so the leaf kept by the
  // context stands in. Either way leaf now carries a reference that this method must hand on or
  // free.
  if (leaf == nullptr && c.pausedLeaf != nullptr && fn_.X509_up_ref(c.pausedLeaf) == 1) leaf = c.pausedLeaf;
  if (count <= 0 && leaf == nullptr) return st::kOk;
  Array* array = new (std::nothrow) Array(&fn_);
  if (array == nullptr) {
    if (leaf != nullptr) fn_.X509_free(leaf);
    return st::kInternal;
  }
  if (leaf != nullptr) {
    Certificate* certificate = new (std::nothrow) Certificate(&fn_, leaf);
    const bool added = certificate != nullptr && array->Add(certificate);
    // The array holds its own reference after Add, so the one from construction is dropped. If Add
    // failed, this drop frees the record and the leaf with it; only when no record was made must
    // the leaf be freed directly.
    if (certificate != nullptr) Unref(certificate);
    if (certificate == nullptr) fn_.X509_free(leaf);
    if (!added) {
      Unref(array);
      return st::kInternal;
    }
  }
  for (int i = 0; i < count; ++i) {
    X509* x509 = static_cast<X509*>(fn_.OPENSSL_sk_value(chain, i));
    Certificate* certificate = x509 != nullptr ? new (std::nothrow) Certificate(&fn_, x509) : nullptr;
    if (certificate == nullptr) {
      Unref(array);
      return st::kInternal;
    }
    // The chain lends its certificates, but a Certificate frees its x509 when it ends, so it needs
    // a reference of its own before the first Unref can run.
    fn_.X509_up_ref(x509);
    const bool added = array->Add(certificate);
    Unref(certificate);
    if (!added) {
      Unref(array);
      return st::kInternal;
    }
  }
  *certificates = array;
  return st::kOk;
}

int LibsslTls::ArrayCount(PlatformObjectRef array) {
  const Object* object = static_cast<const Object*>(array);
  return object != nullptr && object->kind == Kind::kArray ? static_cast<const Array*>(object)->count : 0;
}

// The item is lent, not retained: it stays valid while the array holds it. A wrong kind or an
// index outside 0 to count - 1 gives null.
PlatformObjectRef LibsslTls::ArrayItem(PlatformObjectRef array, int index) {
  const Object* object = static_cast<const Object*>(array);
  if (object == nullptr || object->kind != Kind::kArray) return nullptr;
  const Array& a = static_cast<const Array&>(*object);
  return index >= 0 && index < a.count ? a.items[index] : nullptr;
}

int LibsslTls::CreateArray(const PlatformObjectRef* items, int count, PlatformObjectRef* array) {
  if (array == nullptr || count < 0 || (items == nullptr && count > 0)) return st::kParameter;
  Array* made = new (std::nothrow) Array(&fn_);
  if (made == nullptr) return st::kInternal;
  for (int i = 0; i < count; ++i) {
    // Add takes a reference per item, so the caller keeps its own. A null item refuses the whole
    // list, and dropping the array releases the items already added.
    if (items[i] == nullptr || !made->Add(AsObject(items[i]))) {
      Unref(made);
      return items[i] == nullptr ? st::kParameter : st::kInternal;
    }
  }
  *array = made;
  return st::kOk;
}

int LibsslTls::CertificateData(PlatformObjectRef certificate, platform::TextOutput& der) {
  X509* x509 = CertificateOf(certificate);
  if (x509 == nullptr) return st::kParameter;
  // The first call only measures. The second writes and moves the pointer it is given past the
  // last byte, which is why end is separate from bytes, the pointer needed for Set and delete.
  const int length = fn_.i2d_X509(x509, nullptr);
  if (length <= 0) {
    fn_.ERR_clear_error();
    return st::kBadCertificate;
  }
  unsigned char* bytes = new (std::nothrow) unsigned char[static_cast<std::size_t>(length)];
  if (bytes == nullptr) return st::kInternal;
  unsigned char* end = bytes;
  const int written = fn_.i2d_X509(x509, &end);
  const int rc = written == length ? der.Set(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length))
                                   : st::kBadCertificate;
  delete[] bytes;
  return rc;
}

X509* LibsslTls::DecodedCertificate(const char* der, int length) {
  // The lock is held through the decoding as well, so two threads with the same new certificate
  // cannot fill two slots with it.
  const std::lock_guard<std::mutex> hold(decodedLock_);
  DecodedSlot* oldest = &decoded_[0];
  for (DecodedSlot& slot : decoded_) {
    if (slot.x509 != nullptr && slot.length == length &&
        std::memcmp(slot.der, der, static_cast<std::size_t>(length)) == 0) {
      slot.lastUse = ++decodedClock_;
      // The slot keeps its reference and the caller gets another, so a later replacement of the
      // slot cannot free a certificate still in use.
      return fn_.X509_up_ref(slot.x509) == 1 ? slot.x509 : nullptr;
    }
    // An unused slot has lastUse 0 while the clock gives used ones 1 or more, so empty slots are
    // taken before any certificate is replaced. After that the least recently used slot goes.
    if (slot.lastUse < oldest->lastUse) oldest = &slot;
  }
  const unsigned char* cursor = reinterpret_cast<const unsigned char*>(der);
  X509* x509 = fn_.d2i_X509(nullptr, &cursor, length);
  fn_.ERR_clear_error();
  // Bytes that are no certificate, or more than one, make none.
  if (x509 == nullptr) return nullptr;
  // The decoder moves cursor past what it read. For 904 bytes holding a 900-byte certificate it
  // stops at 900, and the 4 bytes left over make the input invalid.
  if (cursor != reinterpret_cast<const unsigned char*>(der) + length) {
    fn_.X509_free(x509);
    return nullptr;
  }
  auto* copy = new (std::nothrow) unsigned char[static_cast<std::size_t>(length)];
  // Decoding gave one reference, which is the caller's; this one is for the slot. If the copy or
  // the reference cannot be had, the certificate is still returned and merely decoded again next
  // time.
  if (copy == nullptr || fn_.X509_up_ref(x509) != 1) {
    delete[] copy;
    return x509;  // not kept
  }
  std::memcpy(copy, der, static_cast<std::size_t>(length));
  // Drops only the slot's reference; records made from this certificate earlier hold their own.
  if (oldest->x509 != nullptr) fn_.X509_free(oldest->x509);
  delete[] oldest->der;
  *oldest = DecodedSlot{copy, length, x509, ++decodedClock_};
  return x509;
}

// Bytes that do not decode are not an error: the result is kOk with a null certificate, so callers
// must test both. Error codes are left for bad arguments and for a record that cannot be
// allocated.
int LibsslTls::CertificateFromData(const char* der, int length, PlatformObjectRef* certificate) {
  if (certificate == nullptr || length < 0 || (der == nullptr && length > 0)) return st::kParameter;
  *certificate = nullptr;
  X509* x509 = length > 0 ? DecodedCertificate(der, length) : nullptr;
  if (x509 == nullptr) return st::kOk;
  // The record takes over the reference from DecodedCertificate, which is why it is freed by hand
  // only when no record was made.
  Certificate* made = new (std::nothrow) Certificate(&fn_, x509);
  if (made == nullptr) {
    fn_.X509_free(x509);
    return st::kInternal;
  }
  *certificate = made;
  return st::kOk;
}

int LibsslTls::CertificateSummary(PlatformObjectRef certificate, platform::TextOutput& summary) {
  X509* x509 = CertificateOf(certificate);
  if (x509 == nullptr) return st::kParameter;
  // The subject's last common name, else its last attribute.
  const X509Name* name = fn_.X509_get_subject_name(x509);
  const int count = name != nullptr ? fn_.X509_NAME_entry_count(name) : 0;
  const X509NameEntry* chosen = nullptr;
  // Walks backwards so that the last common name wins: with the entries C, CN=a, CN=b, O it passes
  // O and stops at index 2, CN=b.
  for (int i = count - 1; i >= 0 && chosen == nullptr; --i) {
    const X509NameEntry* entry = fn_.X509_NAME_get_entry(name, i);
    if (fn_.OBJ_obj2nid(fn_.X509_NAME_ENTRY_get_object(entry)) == kNidCommonName) chosen = entry;
  }
  if (chosen == nullptr && count > 0) chosen = fn_.X509_NAME_get_entry(name, count - 1);
  if (chosen == nullptr) return summary.Set("", 0);
  return EntryText(fn_, chosen, [&](const char* text, std::size_t length) { return summary.Set(text, length); });
}

// Adds the issuer's attribute values in their stored order, without their types. The list is not
// cleared first, and the first nonzero code from it ends the walk and is returned.
int LibsslTls::CertificateIssuerValues(PlatformObjectRef certificate, platform::TextListOutput& values) {
  X509* x509 = CertificateOf(certificate);
  if (x509 == nullptr) return st::kParameter;
  const X509Name* name = fn_.X509_get_issuer_name(x509);
  const int count = name != nullptr ? fn_.X509_NAME_entry_count(name) : 0;
  for (int i = 0; i < count; ++i) {
    const int rc = EntryText(fn_, fn_.X509_NAME_get_entry(name, i),
                             [&](const char* text, std::size_t length) { return values.Add(text, length); });
    if (rc != 0) return rc;
  }
  return st::kOk;
}

// The verdict and the status are separate: a chain that fails verification still returns kOk, with
// *trusted 0. Other codes mean that the check or the copying of the chain could not be completed.
int LibsslTls::EvaluateSslTrust(PlatformObjectRef certificates, int* trusted, platform::TextListOutput* chain) {
  const Object* object = static_cast<const Object*>(certificates);
  if (object == nullptr || object->kind != Kind::kArray || trusted == nullptr) return st::kParameter;
  const Array& array = static_cast<const Array&>(*object);
  *trusted = 0;
  X509* leaf = array.count > 0 ? CertificateOf(array.items[0]) : nullptr;
  if (leaf == nullptr) return st::kParameter;
  X509Store* store = TrustStore();
  Stack* untrusted = fn_.OPENSSL_sk_new_null();
  X509StoreContext* verification = fn_.X509_STORE_CTX_new();
  int rc = store != nullptr && untrusted != nullptr && verification != nullptr ? st::kOk : st::kInternal;
  // Starts at 1 because item 0 is the leaf. The others are only candidates for building the path;
  // the anchors come from the store alone.
  for (int i = 1; rc == st::kOk && i < array.count; ++i) {
    X509* certificate = CertificateOf(array.items[i]);
    // The stack stores bare pointers without references. The caller's array keeps the certificates
    // alive, so at the end the stack is freed but not its items.
    if (certificate != nullptr && fn_.OPENSSL_sk_push(untrusted, certificate) <= 0) rc = st::kInternal;
  }
  if (rc == st::kOk && fn_.X509_STORE_CTX_init(verification, store, leaf, untrusted) != 1) rc = st::kInternal;
  if (rc == st::kOk) {
    fn_.X509_STORE_CTX_set_purpose(verification, kPurposeSslServer);
    *trusted = fn_.X509_verify_cert(verification) == 1 ? 1 : 0;
    // This chain belongs to the verification context, so it must be copied out before that context
    // is freed. It is read whatever the verdict, and can replace the order and number of
    // certificates passed in.
    const Stack* built = fn_.X509_STORE_CTX_get0_chain(verification);
    const int length = built != nullptr ? fn_.OPENSSL_sk_num(built) : 0;
    if (chain != nullptr) chain->Clear();
    for (int i = 0; chain != nullptr && rc == st::kOk && i < length; ++i) {
      // A temporary record on the stack, so that CertificateData can serve here. Its destructor
      // frees the x509, which the added reference on the next line balances; it must never be
      // given to Unref.
      Certificate item(&fn_, static_cast<X509*>(fn_.OPENSSL_sk_value(built, i)));
      fn_.X509_up_ref(item.x509);
      // Adapts the list to the single-value output that CertificateData writes to: each Set
      // becomes one Add.
      struct ListItem final : platform::TextOutput {
        explicit ListItem(platform::TextListOutput& l) : list(l) {}
        int Set(const char* data, std::size_t length) override { return list.Add(data, length); }
        platform::TextListOutput& list;
      } adder(*chain);
      rc = CertificateData(&item, adder);
    }
  }
  fn_.ERR_clear_error();
  if (verification != nullptr) fn_.X509_STORE_CTX_free(verification);
  if (untrusted != nullptr) fn_.OPENSSL_sk_free(untrusted);
  return rc;
}

int LibsslTls::SetEnabledCiphers(PlatformObjectRef sslContext, const uint16_t* suites, int count) {
  const Object* object = static_cast<const Object*>(sslContext);
  if (object == nullptr || object->kind != Kind::kContext || count < 0 || (suites == nullptr && count > 0)) {
    return st::kParameter;
  }
  const Context& c = static_cast<const Context&>(*object);
  // libssl keeps the TLS 1.3 suites and the others in two lists of names.
  constexpr std::size_t kListRoom = 8192;
  // One allocation holds both lists, each with half of the room, so one delete releases them.
  char* lists = new (std::nothrow) char[2 * kListRoom];
  if (lists == nullptr) return st::kInternal;
  char* tls13 = lists;
  char* older = lists + kListRoom;
  std::size_t tls13Length = 0;
  std::size_t olderLength = 0;
  tls13[0] = older[0] = 0;
  for (int i = 0; i < count; ++i) {
    // The lookup wants the suite number as two bytes, high byte first: 0x1301 becomes 0x13, 0x01,
    // and its high byte also sends it to the TLS 1.3 list.
    const unsigned char code[2] = {static_cast<unsigned char>(suites[i] >> 8), static_cast<unsigned char>(suites[i])};
    const SslCipher* cipher = fn_.SSL_CIPHER_find(c.ssl, code);
    const char* name = cipher != nullptr ? fn_.SSL_CIPHER_get_name(cipher) : nullptr;
    if (name == nullptr) continue;  // a suite this library does not have
    const bool isTls13 = (suites[i] >> 8) == 0x13;
    char* list = isTls13 ? tls13 : older;
    std::size_t& used = isTls13 ? tls13Length : olderLength;
    const std::size_t length = std::strlen(name);
    // The 2 covers a separator and the terminator. A name that no longer fits is left out, while a
    // shorter one after it may still go in.
    if (used + length + 2 > kListRoom) continue;
    if (used > 0) list[used++] = ':';
    // Copies the terminator too, so the list is a valid string after each step. A 22-character
    // name leaves used at 22; the next puts ':' at 22, starts at 23 and overwrites the old
    // terminator.
    std::memcpy(list + used, name, length + 1);
    used += length;
  }
  int rc = st::kOk;
  // When no suite was recognised, an empty request included, the session's lists stay untouched
  // and the call is refused.
  if (tls13Length == 0 && olderLength == 0) {
    rc = st::kParameter;
  } else {
    // A list without TLS 1.3 suites switches them off; libssl cannot be
    // left without the older ones, which then stay as they are.
    if (fn_.SSL_set_ciphersuites(c.ssl, tls13) != 1) rc = st::kParameter;
    if (rc == st::kOk && olderLength > 0 && fn_.SSL_set_cipher_list(c.ssl, older) != 1) rc = st::kParameter;
  }
  fn_.ERR_clear_error();
  delete[] lists;
  return rc;
}

// Name and password are ignored, since nothing is stored; the caller gets a counted record to pass
// on and release.
int LibsslTls::CreateKeychain(const char*, const char*, PlatformObjectRef* keychain) {
  if (keychain == nullptr) return st::kParameter;
  Keychain* made = new (std::nothrow) Keychain(&fn_);
  if (made == nullptr) return st::kInternal;
  *keychain = made;
  return st::kOk;
}

int LibsslTls::ImportPkcs12(const char* data, int length, const char* passphrase, PlatformObjectRef,
                            PlatformObjectRef* identity, PlatformObjectRef* trust, PlatformObjectRef* chain) {
  // The platform's status of a PKCS#12 file it cannot open (wrong password
  // or damaged contents).
  constexpr int kAuthFailed = -25293;
  if (identity == nullptr || chain == nullptr || data == nullptr || length <= 0) return st::kParameter;
  // No trust object is made here, so the optional output is just cleared.
  if (trust != nullptr) *trust = nullptr;
  const unsigned char* cursor = reinterpret_cast<const unsigned char*>(data);
  Pkcs12* pkcs12 = fn_.d2i_PKCS12(nullptr, &cursor, length);
  PrivateKey* key = nullptr;
  X509* certificate = nullptr;
  Stack* authorities = nullptr;
  const bool parsed =
      pkcs12 != nullptr && fn_.PKCS12_parse(pkcs12, passphrase != nullptr ? passphrase : "", &key, &certificate,
                                            &authorities) == 1;
  if (pkcs12 != nullptr) fn_.PKCS12_free(pkcs12);
  fn_.ERR_clear_error();
  // A file that opens but lacks the key or the certificate gets the same status as a wrong
  // password.
  int rc = parsed && key != nullptr && certificate != nullptr ? st::kOk : kAuthFailed;
  Identity* made = nullptr;
  Array* certificates = nullptr;
  if (rc == st::kOk) {
    made = new (std::nothrow) Identity(&fn_, certificate, key);
    certificates = new (std::nothrow) Array(&fn_);
    if (made == nullptr || certificates == nullptr) rc = st::kInternal;
  }
  // From here the identity frees both, so the pointers are cleared to keep the cleanup below from
  // freeing them a second time.
  if (made != nullptr) key = nullptr, certificate = nullptr;  // the identity owns them
  // The chain: the identity's certificate, then the authorities.
  for (int i = -1; rc == st::kOk && i < (authorities != nullptr ? fn_.OPENSSL_sk_num(authorities) : 0); ++i) {
    // Index -1 stands for the identity's own certificate. With two authorities i runs -1, 0, 1 and
    // the array gets three items.
    X509* x509 = i < 0 ? made->x509 : static_cast<X509*>(fn_.OPENSSL_sk_value(authorities, i));
    Certificate* item = new (std::nothrow) Certificate(&fn_, x509);
    if (item == nullptr) {
      rc = st::kInternal;
      break;
    }
    fn_.X509_up_ref(x509);
    if (!certificates->Add(item)) rc = st::kInternal;
    Unref(item);
  }
  // The parser hands over the stack together with a reference to each certificate in it. The
  // array's items took their own, so these are dropped on success and failure alike.
  if (authorities != nullptr) {
    for (int i = 0; i < fn_.OPENSSL_sk_num(authorities); ++i) {
      fn_.X509_free(static_cast<X509*>(fn_.OPENSSL_sk_value(authorities, i)));
    }
    fn_.OPENSSL_sk_free(authorities);
  }
  // Still set only if no identity took them over, as after an incomplete file or a failed
  // allocation.
  if (key != nullptr) fn_.EVP_PKEY_free(key);
  if (certificate != nullptr) fn_.X509_free(certificate);
  if (rc != st::kOk) {
    Unref(made);
    Unref(certificates);
    return rc;
  }
  *identity = made;
  *chain = certificates;
  return st::kOk;
}

// Always reports the service as unavailable and writes neither output.
int LibsslTls::ImportPemKey(const char*, int, const char*, PlatformObjectRef*, PlatformObjectRef*) {
  return kPlatformSecurityUnavailable;
}

int LibsslTls::CopyIdentityPrivateKey(PlatformObjectRef identity, PlatformObjectRef* key) {
  const Object* object = static_cast<const Object*>(identity);
  if (object == nullptr || object->kind != Kind::kIdentity || key == nullptr) return st::kParameter;
  PrivateKey* privateKey = static_cast<const Identity*>(object)->key;
  Key* made = new (std::nothrow) Key(&fn_, privateKey);
  if (made == nullptr) return st::kInternal;
  // The identity and the new record each free the key when they end, so the record needs its own
  // reference. It is taken only once the record exists, so a failed allocation leaves nothing to
  // undo.
  fn_.EVP_PKEY_up_ref(privateKey);
  *key = made;
  return st::kOk;
}

}  // namespace libssl
}  // namespace velquor
