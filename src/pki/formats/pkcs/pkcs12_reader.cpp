// The PKCS#12 (PFX) reader: the MAC checked over the authSafe, then every
// SafeContents of it, in the clear or password-encrypted, read bag by bag
// into the store's key bags and certificates with their localKeyIds.
// Elements are read as trees, so BER indefinite lengths and chunked OCTET
// STRINGs read like their DER forms; nesting is bounded by the tree.

#include <cstring>
#include <utility>

#include "crypto/cipher/cipher_result.h"
#include "foundation/der/der_element.h"
#include "pki/formats/der_tree_reading.h"
#include "pki/formats/private_key_encryption.h"
#include "pki/store/pkcs12_store.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

using der_tree::Child;
using der_tree::ReadOid;

namespace {

// Opens a container with its password and fills a Pkcs12Store from it. The entry point loads the
// bytes and the password into the store and lets the store parse itself, because the reader takes
// the MAC fields from there. After the MAC step, each ContentInfo is read directly or decrypted
// first, and both ways end in the same bag loop. A bag adds one key or certificate and one item to
// each of two attribute lists, so equal indexes belong together. The first error ends the reading,
// and entries added before it stay in the store.
constexpr const char* kDataOid = "1.2.840.113549.1.7.1";
constexpr const char* kEncryptedDataOid = "1.2.840.113549.1.7.6";
constexpr const char* kKeyBagOid = "1.2.840.113549.1.12.10.1.1";
constexpr const char* kShroudedKeyBagOid = "1.2.840.113549.1.12.10.1.2";
constexpr const char* kCertBagOid = "1.2.840.113549.1.12.10.1.3";
constexpr const char* kX509CertificateOid = "1.2.840.113549.1.9.22.1";
constexpr const char* kLocalKeyIdOid = "1.2.840.113549.1.9.21";
constexpr const char* kFriendlyNameOid = "1.2.840.113549.1.9.20";

constexpr uint8_t kTagInteger = 0x02;
constexpr uint8_t kTagOctetString = 0x04;
constexpr uint8_t kTagSequence = 0x30;
constexpr uint8_t kTagSet = 0x31;
// 0xA0 is a constructed wrapper with the real element inside it, while 0x80 takes the place of the
// OCTET STRING tag itself.
constexpr uint8_t kTagExplicit0 = 0xA0;
constexpr uint8_t kTagImplicit0 = 0x80;

bool Is(const ByteString& oid, const char* dotted) { return std::strcmp(oid.CStr(), dotted) == 0; }

// Reads one container into the store it is bound to. It holds only a reference, so the store must
// outlive it. Methods return 0 or an error code, and some errors also leave a text in the store.
class PfxReader {
 public:
  explicit PfxReader(Pkcs12Store& store) : store_(store) {}

  int Read();

 private:
  // Hands the code back so that a caller can record the text and return in one statement.
  int Fail(int code, const char* text) {
    store_.errorText.Assign(text);
    return code;
  }
  // type := the content type of a ContentInfo, content := its [0] content.
  int ReadContentInfo(const DerElement& info, ByteString& type, const DerElement*& content);
  int ParseAuthenticatedSafe(const ByteString& bytes);
  int ParseEncryptedData(const DerElement& encryptedData, WipingStringBuffer& plain);
  int ParseSafeContents(const ByteString& bytes);
  int ReadKey(const void* der, int32_t length, int passwordCode);
  int ParseShroudedKeyBag(const DerElement& value);
  int ParseCertBag(const DerElement& value);
  int Decrypt(const DerElement& algorithm, const ByteString& cipherText, WipingStringBuffer& plain);
  // Only a malformed element gets a text here; other errors pass through with errorText unchanged.
  int Octets(const DerElement& element, uint8_t primitiveTag, ByteString& out) {
    const int rc = der_tree::OctetStringBytes(element, primitiveTag, out);
    return rc == kDerMalformed ? Fail(rc, "Error on ParseMultiOctStr, wrong ASN type.") : rc;
  }

  Pkcs12Store& store_;
};

// On success content points into the tree of info, so it is valid only as long as that tree. The
// child count is checked first, which is why the second child is used without a null test.
int PfxReader::ReadContentInfo(const DerElement& info, ByteString& type, const DerElement*& content) {
  if (info.Tag() != kTagSequence || info.ChildCount() != 2) return kDerElementMissing;
  int rc = ReadOid(info.FirstChild(), type);
  if (rc != 0) return rc;
  const DerElement* explicitContent = Child(info, 1);
  if (explicitContent->Tag() != kTagExplicit0 || explicitContent->FirstChild() == nullptr) return kDerElementMissing;
  content = explicitContent->FirstChild();
  return 0;
}

// Checks the outer structure, then the MAC, and only then goes into the bags, so a wrong password
// is normally reported before any key or certificate is added.
int PfxReader::Read() {
  DerElement pfx;
  int rc = der_tree::SplitAll(store_.pfxData.Data(), store_.pfxData.Length(), pfx);
  if (rc != 0) return rc;
  // The first child of a PFX is its version, the second the authSafe.
  const DerElement* authSafe = Child(pfx, 1);
  if (authSafe == nullptr) return kDerElementMissing;
  ByteString type;
  const DerElement* content = nullptr;
  if ((rc = ReadContentInfo(*authSafe, type, content)) != 0) return rc;
  // Signed authSafes (public-key integrity mode) are not read.
  if (!Is(type, kDataOid)) return kDerElementMissing;
  ByteString bytes;
  if ((rc = Octets(*content, kTagOctetString, bytes)) != 0) return rc;
  // The MAC is optional in the format; without an algorithm in the store this step is passed over.
  if (!store_.macAlgorithm.IsEmpty()) {
    // The MAC covers the content octets without their tag and length. The same buffer is parsed
    // afterwards, so what is read is exactly what was verified.
    rc = PrivateKeyEncryption::VerifyPkcs12Mac(store_.macAlgorithm, store_.macDigest, store_.macSalt,
                                              store_.macIterations, bytes, store_.password);
    if (rc == pkcs12_codes::kWrongPassword) {
      return Fail(rc, "The MAC does not verify: the password is wrong or the file was altered.");
    }
    if (rc == pkcs12_codes::kCannotOpen) return Fail(rc, "Unsupported MAC algorithm.");
    if (rc == key_encryption_codes::kTooMuchWork) return Fail(rc, kTooMuchWorkText);
    if (rc != 0) return rc;
  }
  return ParseAuthenticatedSafe(bytes);
}

// Takes the ContentInfos in file order. A type other than data or encrypted data ends the reading
// with an error, and an empty sequence is a success that adds nothing.
int PfxReader::ParseAuthenticatedSafe(const ByteString& bytes) {
  DerElement safe;
  int rc = der_tree::SplitAll(bytes.Data(), bytes.Length(), safe);
  if (rc != 0) return rc;
  if (safe.Tag() != kTagSequence) return Fail(kDerMalformed, "Failed to parse AuthenticatedSafe.");
  for (const DerElement* info = safe.FirstChild(); info != nullptr; info = info->NextSibling()) {
    ByteString type;
    const DerElement* content = nullptr;
    if ((rc = ReadContentInfo(*info, type, content)) != 0) return rc;
    if (Is(type, kDataOid)) {
      ByteString contents;
      if ((rc = Octets(*content, kTagOctetString, contents)) != 0) return rc;
      rc = ParseSafeContents(contents);
    } else if (Is(type, kEncryptedDataOid)) {
      WipingStringBuffer plain;
      rc = ParseEncryptedData(*content, plain);
      // Decrypted bytes are a SafeContents just like those stored in the clear, so from here both
      // kinds share one path.
      if (rc == 0) rc = ParseSafeContents(plain);
    } else {
      return Fail(kDerMalformed, "Failed to parse AuthenticatedSafe.");
    }
    if (rc != 0) return rc;
  }
  return 0;
}

// Gives the three expected failures a text for the user; other codes are returned without one. The
// algorithm element itself is passed on as the bytes of its encoding.
int PfxReader::Decrypt(const DerElement& algorithm, const ByteString& cipherText, WipingStringBuffer& plain) {
  const int rc = PrivateKeyEncryption::DecryptPkcs12Content(algorithm, cipherText, store_.password, plain);
  if (rc == pkcs12_codes::kWrongPassword) return Fail(rc, "The password is not correct.");
  if (rc == pkcs12_codes::kCannotOpen) return Fail(rc, "Unsupported encryption algorithm.");
  if (rc == key_encryption_codes::kTooMuchWork) return Fail(rc, kTooMuchWorkText);
  return rc;
}

// Takes exactly a version and an EncryptedContentInfo, so an element with unprotected attributes
// is refused. The count tests come before the children are used, which makes the later
// dereferences valid.
int PfxReader::ParseEncryptedData(const DerElement& encryptedData, WipingStringBuffer& plain) {
  if (encryptedData.Tag() != kTagSequence || encryptedData.ChildCount() != 2) {
    return Fail(kDerMalformed, "Failed to parse EncryptedData.");
  }
  if (encryptedData.FirstChild()->Tag() != kTagInteger) return Fail(kDerMalformed, "Failed to parse CMSVersion.");
  const DerElement* info = Child(encryptedData, 1);
  if (info->Tag() != kTagSequence) return Fail(kDerMalformed, "Failed to decode EncryptedContentInfo.");
  // CMS lets the encrypted content be absent, but here there would be nothing to read, so all
  // three members are required.
  if (info->ChildCount() != 3) return Fail(kDerMalformed, "Invalid EncryptedContentInfo.");
  const DerElement* algorithm = Child(*info, 1);
  if (algorithm->Tag() != kTagSequence) {
    return Fail(kDerMalformed, "Failed to decode ContentEncryptionAlgorithmIdentifier.");
  }
  ByteString cipherText;
  const int rc = Octets(*Child(*info, 2), kTagImplicit0, cipherText);
  return rc != 0 ? rc : Decrypt(*algorithm, cipherText, plain);
}

// A PrivateKeyInfo into a new last key bag. passwordCode is the result of a
// key that does not read: 500 after a decryption (a wrong password may pass
// the padding check), the reader's own code for a bag in the clear.
int PfxReader::ReadKey(const void* der, int32_t length, int passwordCode) {
  Pkcs12KeyBag* bag = store_.keyBags.AppendNew();
  if (bag == nullptr) return kOutOfMemory;
  const int rc = X509Codec::DecodePrivateKeyInfo(der, length, bag->version, bag->algorithm, bag->key);
  if (rc == 0) return 0;
  // The key was decoded straight into the appended bag. If the failed bag stayed, the key list
  // would be one entry longer than its two attribute lists.
  store_.keyBags.RemoveAt(store_.keyBags.Count() - 1);
  return Fail(passwordCode != 0 ? passwordCode : rc, "Private key is not parsed.");
}

// The value is an EncryptedPrivateKeyInfo: an algorithm sequence, then the ciphertext. The store's
// password opens it, the same one that the MAC and the encrypted contents use.
int PfxReader::ParseShroudedKeyBag(const DerElement& value) {
  if (value.Tag() != kTagSequence || value.ChildCount() != 2 || value.FirstChild()->Tag() != kTagSequence) {
    return Fail(kDerMalformed, "Failed to parse PKCS8ShroudedKeyBag.");
  }
  ByteString cipherText;
  WipingStringBuffer plain;
  int rc = Octets(*Child(value, 1), kTagOctetString, cipherText);
  if (rc == 0) rc = Decrypt(*value.FirstChild(), cipherText, plain);
  // A decryption that succeeded but left no readable key is reported as a wrong password.
  return rc != 0 ? rc : ReadKey(plain.Data(), plain.Length(), pkcs12_codes::kWrongPassword);
}

// Only X.509 certificates are taken; another certificate type is an error and not skipped. Both
// wrappers, the explicit tag and the OCTET STRING, come off before the certificate is decoded.
int PfxReader::ParseCertBag(const DerElement& value) {
  ByteString type;
  const DerElement* explicitValue = Child(value, 1);
  if (value.Tag() != kTagSequence || ReadOid(value.FirstChild(), type) != 0 || !Is(type, kX509CertificateOid) ||
      explicitValue == nullptr || explicitValue->Tag() != kTagExplicit0 || explicitValue->FirstChild() == nullptr) {
    return Fail(kDerMalformed, "Failed to parse CertBag.");
  }
  ByteString der;
  int rc = Octets(*explicitValue->FirstChild(), kTagOctetString, der);
  if (rc != 0) return rc;
  // Refuses an octet string that holds anything but one element, for example a certificate with
  // bytes after it.
  if (!DerElement::IsSingleElement(der.Data(), der.Length())) return Fail(kDerMalformed, "Failed to parse CertBag.");
  Certificate* certificate = store_.certificates.AppendNew();
  if (certificate == nullptr) return kOutOfMemory;
  rc = X509Codec::DecodeCertificate(der.Data(), der.Length(), *certificate);
  // As with keys, a certificate that does not decode is taken out again to keep the lists in step.
  if (rc != 0) store_.certificates.RemoveAt(store_.certificates.Count() - 1);
  return rc;
}

// Reads each bag in three steps: its attributes into local lists, its value into the store, then
// the two wanted attributes into the lists that belong to that kind of bag.
int PfxReader::ParseSafeContents(const ByteString& bytes) {
  DerElement contents;
  int rc = der_tree::SplitAll(bytes.Data(), bytes.Length(), contents);
  if (rc != 0) return rc;
  if (contents.Tag() != kTagSequence) return Fail(kDerMalformed, "Failed to parse SafeBag.");
  for (const DerElement* bag = contents.FirstChild(); bag != nullptr; bag = bag->NextSibling()) {
    ByteString type;
    const DerElement* explicitValue = Child(*bag, 1);
    if (bag->Tag() != kTagSequence || ReadOid(bag->FirstChild(), type) != 0 || explicitValue == nullptr ||
        explicitValue->Tag() != kTagExplicit0 || explicitValue->FirstChild() == nullptr) {
      return Fail(kDerMalformed, "Failed to parse SafeBag.");
    }
    const DerElement& value = *explicitValue->FirstChild();
    PackedStringList names;
    PackedStringList values;
    // The attributes are optional. Without a third child, names and values stay empty and the bag
    // gets two empty items below.
    if (const DerElement* attributes = Child(*bag, 2)) {
      ByteString set;
      uint8_t tag = 0;
      if ((rc = attributes->GetElement(0, set, &tag)) != 0) return rc;
      if (tag != kTagSet) return Fail(kDerMalformed, "Failed to parse SafeBag.");
      if ((rc = X509Codec::DecodeKeyAttributes(set, names, values)) != 0) return rc;
    }
    // Chosen along with the bag type: both kinds of key bag share one pair of lists, and
    // certificates have their own.
    PackedStringList* keyIds = nullptr;
    PackedStringList* friendlyNames = nullptr;
    if (Is(type, kKeyBagOid)) {
      // The 0 keeps the decoder's own code on failure, since no password was involved.
      rc = ReadKey(value.Data(), value.Length(), 0);
      keyIds = &store_.keyBagKeyIds;
      friendlyNames = &store_.keyBagNames;
    } else if (Is(type, kShroudedKeyBagOid)) {
      rc = ParseShroudedKeyBag(value);
      keyIds = &store_.keyBagKeyIds;
      friendlyNames = &store_.keyBagNames;
    } else if (Is(type, kCertBagOid)) {
      rc = ParseCertBag(value);
      keyIds = &store_.certificateKeyIds;
      friendlyNames = &store_.certificateNames;
    } else {
      // Other bag types, such as CRL or secret bags, stop the whole reading.
      return Fail(kDerMalformed, "Failed to parse SafeBag.");
    }
    if (rc != 0) return rc;
    // One item per bag, empty without the attribute, so that the lists stay
    // parallel to the key bags and certificates.
    for (const auto& [oid, list] : {std::pair{kLocalKeyIdOid, keyIds}, std::pair{kFriendlyNameOid, friendlyNames}}) {
      // names and values run in parallel, so the index of the OID is also the index of its value.
      // If the first certificate has no friendlyName and the second has one, certificateNames
      // holds an empty item 0 and the name as item 1.
      const int at = names.IndexOf(oid, 0);
      // The value is copied by length and not as text, because a localKeyId is binary and may
      // contain zero bytes.
      rc = at >= 0 ? list->AppendBytes(values.GetItem(at), values.GetItemLength(at)) : list->AppendBytes("", 0);
      if (rc != 0) return rc;
    }
  }
  return 0;
}

}  // namespace

// A null password means the empty one, and null or empty data is refused before the store is
// touched. The store is not cleared here after a failure, so its keys and certificates are to be
// used only when 0 is returned.
int X509Codec::OpenPkcs12(const void* data, int32_t length, const char* password, Pkcs12Store& store) {
  if (data == nullptr || length <= 0) return kDerElementMissing;
  int rc = store.pfxData.Assign(data, length);
  if (rc == 0) rc = store.password.Assign(password != nullptr ? password : "");
  if (rc == 0) rc = store.Parse();
  if (rc != 0) return rc;
  PfxReader reader(store);
  return reader.Read();
}

}  // namespace velquor
