#include "pki/store/pkcs12_store.h"

#include <climits>
#include <cstring>
#include <new>

#include "foundation/core/result_codes.h"
#include "foundation/der/der_buffer.h"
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

// content := the contents of element index of der, which must carry tag.
int ElementWithTag(const DerBuffer& der, int index, uint8_t tag, ByteString& content) {
  uint8_t found = 0;
  const int rc = der.GetElement(index, content, &found);
  if (rc != kOk) return rc;
  return found == tag ? kOk : kMalformed;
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
  DerBuffer pfx;
  int rc = pfx.Assign(pfxData.Data(), pfxData.Length());
  if (rc != kOk) return rc;
  uint8_t tag = 0;
  rc = pfx.StripHeader(&tag);
  if (rc != kOk) return rc;
  if (tag != kTagSequence) return kMalformed;
  ByteString element;
  rc = pfx.GetElement(1, element);
  if (rc != kOk) return rc;  // 447: fewer than two elements
  int64_t value = 0;
  uint8_t valueTag = 0;
  rc = pfx.GetInteger(0, value, &valueTag);
  if (rc != kOk) return rc;
  if (valueTag != kTagInteger || value < INT32_MIN || value > INT32_MAX) return kMalformed;
  version = static_cast<int32_t>(value);
  rc = ElementWithTag(pfx, 1, kTagSequence, element);
  if (rc != kOk) return rc;

  // MacData ::= SEQUENCE { DigestInfo, macSalt OCTET STRING, iterations INTEGER DEFAULT 1 }
  ByteString macContent;
  rc = ElementWithTag(pfx, 2, kTagSequence, macContent);
  if (rc == kMissing) return kOk;
  if (rc != kOk) return rc;
  DerBuffer mac;
  if ((rc = mac.Assign(macContent.Data(), macContent.Length())) != kOk) return rc;
  ByteString digestInfoContent;
  if ((rc = ElementWithTag(mac, 0, kTagSequence, digestInfoContent)) != kOk) return rc;
  DerBuffer digestInfo;
  if ((rc = digestInfo.Assign(digestInfoContent.Data(), digestInfoContent.Length())) != kOk) return rc;
  ByteString algorithmContent;
  if ((rc = ElementWithTag(digestInfo, 0, kTagSequence, algorithmContent)) != kOk) return rc;
  DerBuffer algorithm;
  if ((rc = algorithm.Assign(algorithmContent.Data(), algorithmContent.Length())) != kOk) return rc;
  if ((rc = algorithm.GetOid(0, macAlgorithm)) != kOk) return rc;
  if ((rc = ElementWithTag(digestInfo, 1, kTagOctetString, macDigest)) != kOk) return rc;
  if ((rc = ElementWithTag(mac, 1, kTagOctetString, macSalt)) != kOk) return rc;
  rc = mac.GetInteger(2, value, &valueTag);
  if (rc == kMissing) {
    macIterations = 1;
    return kOk;
  }
  if (rc != kOk) return rc;
  // An iteration count that does not fit (or is not positive) is no count.
  if (valueTag != kTagInteger || value < 1 || value > INT32_MAX) return kMalformed;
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
  return rc;
}

Pkcs12Store* Pkcs12Store::Clone() const { return CloneByCopy(*this); }

Certificate* Pkcs12Store::CurrentCertificate() { return certificates.At(currentIndex); }

AsymmetricKey* Pkcs12Store::CurrentKey() {
  const int index = currentIndex;
  if (index >= 0 && index < certificateKeyIds.Count() && certificateKeyIds.GetItemLength(index) > 0 &&
      keyBagKeyIds.Count() > 0) {
    const int length = certificateKeyIds.GetItemLength(index);
    const char* id = certificateKeyIds.GetItem(index);
    for (int k = 0; k < keyBagKeyIds.Count(); ++k) {
      if (keyBagKeyIds.GetItemLength(k) == length &&
          std::memcmp(keyBagKeyIds.GetItem(k), id, static_cast<std::size_t>(length)) == 0) {
        Pkcs12KeyBag* bag = keyBags.At(k);
        if (bag != nullptr) return &bag->key;
      }
    }
  }
  Certificate* certificate = certificates.At(index);
  if (certificate != nullptr) {
    // The bag at the certificate's index may belong to another certificate
    // (a CA placed before the leaf): a bag is paired by its public key.
    AsymmetricKey& publicKey = certificate->tbs.subjectPublicKeyInfo.key;
    for (int k = 0; k < keyBags.Count(); ++k) {
      Pkcs12KeyBag* bag = keyBags.At(k);
      if (bag != nullptr && SamePublicKey(bag->key, publicKey)) return &bag->key;
    }
    return &publicKey;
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
