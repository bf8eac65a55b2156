#include "pki/store/pkcs12_store.h"

#include <climits>
#include <cstring>
#include <new>

#include "foundation/core/result_codes.h"
#include "foundation/der/der_element.h"
#include "pki/store/certificate_list_selection.h"
#include "pki/store/public_key_match.h"
#include "foundation/containers/owned_element.h"

namespace velquor {

namespace {

constexpr int kMalformed = 446;
constexpr int kMissing = 447;
constexpr uint8_t kTagInteger = 0x02;
constexpr uint8_t kTagOctetString = 0x04;
constexpr uint8_t kTagSequence = 0x30;

// content := the contents of a primitive element that must carry tag.
int Contents(const DerElement* element, uint8_t tag, ByteString& content) {
  if (element == nullptr) return kMissing;
  if (element->Tag() != tag) return kMalformed;
  return element->GetElement(0, content);
}

int IntegerValue(const DerElement* element, int64_t& value) {
  if (element == nullptr) return kMissing;
  if (element->Tag() != kTagInteger) return kMalformed;
  return element->GetInteger(0, value);
}

}  // namespace

int Pkcs12KeyBag::CopyFrom(const Pkcs12KeyBag& other) {
  version = other.version;
  const int rc = algorithm.CopyFrom(other.algorithm);
  if (rc != kOk) return rc;
  return key.CopyFrom(other.key);
}

Pkcs12KeyBag* Pkcs12KeyBag::Clone() const { return CloneByCopy(*this); }

Pkcs12Store::~Pkcs12Store() {
  keyBags.Clear();
  certificates.Clear();
}

int Pkcs12Store::Parse() {
  // A tree, so that the BER indefinite lengths some writers use read too.
  // A definite length that claims more than there is: a cut file.
  if (pfxData.Length() >= 2 && pfxData.Bytes()[1] != 0x80 &&
      GetDerElementSize(pfxData.Bytes(), pfxData.Length()) == 0) {
    return kMalformed;
  }
  DerElement pfx;
  int rc = pfx.Assign(pfxData.Data(), pfxData.Length());
  if (rc == kOk) rc = pfx.Parse(0);
  if (rc != kOk) return rc;
  if (pfx.Tag() != kTagSequence) return kMalformed;
  const DerElement* versionElement = pfx.FirstChild();
  const DerElement* authSafe = versionElement != nullptr ? versionElement->NextSibling() : nullptr;
  if (authSafe == nullptr) return kMissing;
  int64_t value = 0;
  if ((rc = IntegerValue(versionElement, value)) != kOk) return rc;
  if (value < INT32_MIN || value > INT32_MAX) return kMalformed;
  version = static_cast<int32_t>(value);
  if (authSafe->Tag() != kTagSequence) return kMalformed;

  // MacData ::= SEQUENCE { DigestInfo, macSalt OCTET STRING, iterations INTEGER DEFAULT 1 }
  const DerElement* mac = authSafe->NextSibling();
  if (mac == nullptr) return kOk;
  if (mac->Tag() != kTagSequence) return kMalformed;
  const DerElement* digestInfo = mac->FirstChild();
  const DerElement* salt = digestInfo != nullptr ? digestInfo->NextSibling() : nullptr;
  if (salt == nullptr) return kMissing;
  const DerElement* algorithm = digestInfo->FirstChild();
  const DerElement* digest = algorithm != nullptr ? algorithm->NextSibling() : nullptr;
  if (digestInfo->Tag() != kTagSequence || digest == nullptr) return kMissing;
  if (algorithm->Tag() != kTagSequence || algorithm->FirstChild() == nullptr) return kMalformed;
  if ((rc = algorithm->FirstChild()->GetOid(0, macAlgorithm)) != kOk) return rc;
  if ((rc = Contents(digest, kTagOctetString, macDigest)) != kOk) return rc;
  if ((rc = Contents(salt, kTagOctetString, macSalt)) != kOk) return rc;
  const DerElement* iterations = salt->NextSibling();
  if (iterations == nullptr) {
    macIterations = 1;
    return kOk;
  }
  if ((rc = IntegerValue(iterations, value)) != kOk) return rc;
  // An iteration count that does not fit (or is not positive) is no count.
  if (value < 1 || value > INT32_MAX) return kMalformed;
  macIterations = static_cast<int32_t>(value);
  return kOk;
}

int Pkcs12Store::CopyFrom(const Pkcs12Store& other) {
  if (&other == this) return kOk;
  version = other.version;
  macIterations = other.macIterations;
  currentIndex = other.currentIndex;
  int rc = pfxData.CopyFrom(other.pfxData);
  if (rc == kOk) rc = macAlgorithm.CopyFrom(other.macAlgorithm);
  if (rc == kOk) rc = macDigest.CopyFrom(other.macDigest);
  if (rc == kOk) rc = macSalt.CopyFrom(other.macSalt);
  if (rc == kOk) rc = password.CopyFrom(other.password);
  if (rc == kOk) rc = errorText.CopyFrom(other.errorText);
  if (rc == kOk) rc = keyBags.CopyFrom(other.keyBags);
  if (rc == kOk) rc = certificates.CopyFrom(other.certificates);
  if (rc == kOk) rc = keyBagKeyIds.CopyFrom(other.keyBagKeyIds);
  if (rc == kOk) rc = certificateKeyIds.CopyFrom(other.certificateKeyIds);
  if (rc == kOk) rc = keyBagNames.CopyFrom(other.keyBagNames);
  if (rc == kOk) rc = certificateNames.CopyFrom(other.certificateNames);
  return rc;
}

Pkcs12Store* Pkcs12Store::Clone() const { return CloneByCopy(*this); }

Certificate* Pkcs12Store::CurrentCertificate() { return certificates.At(currentIndex); }

namespace {

bool SameItem(const PackedStringList& a, int i, const PackedStringList& b, int j) {
  const int length = a.GetItemLength(i);
  return length > 0 && b.GetItemLength(j) == length &&
         std::memcmp(a.GetItem(i), b.GetItem(j), static_cast<std::size_t>(length)) == 0;
}

}  // namespace

int Pkcs12Store::KeyBagOf(int certificateIndex) {
  const bool hasId = certificateIndex >= 0 && certificateIndex < certificateKeyIds.Count();
  for (int k = 0; hasId && k < keyBagKeyIds.Count(); ++k) {
    if (SameItem(certificateKeyIds, certificateIndex, keyBagKeyIds, k) && keyBags.At(k) != nullptr) return k;
  }
  Certificate* certificate = certificates.At(certificateIndex);
  if (certificate == nullptr) return -1;
  // The bag at the certificate's index may belong to another certificate
  // (a CA placed before the leaf): a bag is paired by its public key.
  AsymmetricKey& publicKey = certificate->tbs.subjectPublicKeyInfo.key;
  for (int k = 0; k < keyBags.Count(); ++k) {
    Pkcs12KeyBag* bag = keyBags.At(k);
    if (bag != nullptr && SamePublicKey(bag->key, publicKey)) return k;
  }
  return -1;
}

int Pkcs12Store::CertificateOf(int keyBagIndex) {
  for (int c = 0; c < certificates.Count(); ++c) {
    if (KeyBagOf(c) == keyBagIndex) return c;
  }
  return -1;
}

AsymmetricKey* Pkcs12Store::CurrentKey() {
  const int index = currentIndex;
  Certificate* certificate = certificates.At(index);
  if (certificate != nullptr) {
    Pkcs12KeyBag* bag = keyBags.At(KeyBagOf(index));
    return bag != nullptr ? &bag->key : &certificate->tbs.subjectPublicKeyInfo.key;
  }
  Pkcs12KeyBag* bag = keyBags.At(index);
  return bag != nullptr ? &bag->key : nullptr;
}

int Pkcs12Store::FindSubject(const char* subject) {
  return certificate_selection::SelectSubject(subject, certificates.Count(),
                                              [this](int i) { return certificates.At(i); }, currentIndex);
}

int Pkcs12Store::FindThumbprint(const char* text) {
  const int hit =
      certificate_selection::FindThumbprint(text, certificates.Count(), [this](int i) { return certificates.At(i); });
  if (hit >= 0) currentIndex = hit;
  return hit;
}

int Pkcs12Store::SelectByEncoded(const char* data, int length) {
  const int hit = certificate_selection::FindEncoded(data, length, certificates.Count(),
                                                     [this](int i) { return certificates.At(i); });
  if (hit >= 0) currentIndex = hit;
  return hit;
}

}  // namespace velquor
