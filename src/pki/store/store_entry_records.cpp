#include "pki/store/store_entry_records.h"

#include <new>

#include "foundation/core/result_codes.h"
#include "foundation/containers/owned_element.h"

namespace velquor {

int KeyCertificatePair::CopyFrom(const KeyCertificatePair& other) {
  const int rc = key.CopyFrom(other.key);
  return rc != kOk ? rc : certificate.CopyFrom(other.certificate);
}

KeyCertificatePair* KeyCertificatePair::Clone() const { return CloneByCopy(*this); }

int JwkStore::CopyFrom(const JwkStore& other) {
  if (&other == this) return kOk;
  int rc = AsymmetricKey::CopyFrom(other);
  if (rc == kOk) rc = chain.CopyFrom(other.chain);
  if (rc == kOk) rc = text.CopyFrom(other.text);
  return rc;
}

JwkStore* JwkStore::Clone() const { return CloneByCopy(*this); }

int SecurityKeyStore::CopyFrom(const SecurityKeyStore& other) {
  if (&other == this) return kOk;
  int rc = Certificate::CopyFrom(other);
  if (rc == kOk) rc = key.CopyFrom(other.key);
  firstNumber = other.firstNumber;
  secondNumber = other.secondNumber;
  if (rc == kOk) rc = firstText.CopyFrom(other.firstText);
  if (rc == kOk) rc = secondText.CopyFrom(other.secondText);
  return rc;
}

SecurityKeyStore* SecurityKeyStore::Clone() const { return CloneByCopy(*this); }

}  // namespace velquor
