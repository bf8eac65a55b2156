#include "pki/store/pkcs7_records.h"

#include <new>

#include "foundation/core/result_codes.h"
#include "foundation/containers/owned_element.h"

namespace velquor {

namespace {

constexpr const char* kSha1Oid = "1.3.14.3.2.26";

}  // namespace

int AsnAttribute::CopyFrom(const AsnAttribute& other) {
  int rc = oid.CopyFrom(other.oid);
  if (rc != kOk) return rc;
  flag = other.flag;
  rc = value.CopyFrom(other.value);
  if (rc != kOk) return rc;
  values.Clear();
  for (int i = 0; rc == kOk && i < other.values.Count(); ++i) {
    rc = values.AppendBytes(other.values.GetItem(i), other.values.GetItemLength(i));
  }
  return rc;
}

AsnAttribute* AsnAttribute::Clone() const { return CloneByCopy(*this); }

int ExtendedCertificateInfo::CopyFrom(const ExtendedCertificateInfo& other) {
  version = other.version;
  int rc = certificate.CopyFrom(other.certificate);
  if (rc != kOk) return rc;
  return attributes.CopyFrom(other.attributes);
}

ExtendedCertificateInfo* ExtendedCertificateInfo::Clone() const { return CloneByCopy(*this); }

int ExtendedCertificate::CopyFrom(const ExtendedCertificate& other) {
  int rc = info.CopyFrom(other.info);
  if (rc == kOk) rc = signatureAlgorithm.CopyFrom(other.signatureAlgorithm);
  if (rc == kOk) rc = signature.CopyFrom(other.signature);
  return rc;
}

ExtendedCertificate* ExtendedCertificate::Clone() const { return CloneByCopy(*this); }

int CmsCertificateChoice::CopyFrom(const CmsCertificateChoice& other) {
  int rc = certificate.CopyFrom(other.certificate);
  if (rc != kOk) return rc;
  return extended.CopyFrom(other.extended);
}

CmsCertificateChoice* CmsCertificateChoice::Clone() const { return CloneByCopy(*this); }

int Pkcs7SignerInfo::CopyFrom(const Pkcs7SignerInfo& other) {
  version = other.version;
  int rc = issuer.CopyFrom(other.issuer);
  if (rc == kOk) rc = issuerDer.CopyFrom(other.issuerDer);
  if (rc == kOk) rc = serialNumber.CopyFrom(other.serialNumber);
  if (rc == kOk) rc = serialNumberDer.CopyFrom(other.serialNumberDer);
  if (rc == kOk) rc = subjectKeyIdentifier.CopyFrom(other.subjectKeyIdentifier);
  if (rc == kOk) rc = digestAlgorithm.CopyFrom(other.digestAlgorithm);
  if (rc == kOk) rc = authenticatedAttributes.CopyFrom(other.authenticatedAttributes);
  if (rc == kOk) rc = authenticatedAttributesDer.CopyFrom(other.authenticatedAttributesDer);
  if (rc == kOk) rc = signatureAlgorithm.CopyFrom(other.signatureAlgorithm);
  if (rc == kOk) rc = signature.CopyFrom(other.signature);
  if (rc == kOk) rc = unauthenticatedAttributes.CopyFrom(other.unauthenticatedAttributes);
  return rc;
}

Pkcs7SignerInfo* Pkcs7SignerInfo::Clone() const { return CloneByCopy(*this); }

Pkcs7RecipientInfo::Pkcs7RecipientInfo() {
  oaepHashAlgorithm.algorithm.Assign(kSha1Oid);
  oaepMaskHashAlgorithm.algorithm.Assign(kSha1Oid);
}

void Pkcs7RecipientInfo::CopyFrom(const Pkcs7RecipientInfo& other) {
  version = other.version;
  if (issuer.CopyFrom(other.issuer) != kOk) return;
  if (serialNumber.CopyFrom(other.serialNumber) != kOk) return;
  if (subjectKeyIdentifier.CopyFrom(other.subjectKeyIdentifier) != kOk) return;
  if (keyEncryptionAlgorithm.CopyFrom(other.keyEncryptionAlgorithm) != kOk) return;
  if (encryptedKey.CopyFrom(other.encryptedKey) != kOk) return;
  if (oaepHashAlgorithm.CopyFrom(other.oaepHashAlgorithm) != kOk) return;
  if (oaepMaskHashAlgorithm.CopyFrom(other.oaepMaskHashAlgorithm) != kOk) return;
  oaepLabel.CopyFrom(other.oaepLabel);
}

Pkcs7RecipientInfo* Pkcs7RecipientInfo::Clone() const {
  Pkcs7RecipientInfo* copy = new (std::nothrow) Pkcs7RecipientInfo();
  if (copy != nullptr) copy->CopyFrom(*this);
  return copy;
}

int Pkcs7SignedData::CopyFrom(const Pkcs7SignedData& other) {
  version = other.version;
  int rc = digestAlgorithms.CopyFrom(other.digestAlgorithms);
  if (rc == kOk) rc = contentType.CopyFrom(other.contentType);
  if (rc == kOk) rc = content.CopyFrom(other.content);
  if (rc == kOk) rc = certificates.CopyFrom(other.certificates);
  if (rc == kOk) rc = crls.CopyFrom(other.crls);
  if (rc == kOk) rc = signerInfos.CopyFrom(other.signerInfos);
  return rc;
}

}  // namespace velquor
