// The PKCS#7 building blocks that certificate bundles and the CMS code share:
// attributes, certificate choices with the PKCS#6 extended certificate,
// signer and recipient infos, and the SignedData record. Every record owns
// what it holds; every copy is deep. Operations return 0 or the first code
// of a string or list operation (200 when memory runs out).
#pragma once

#include <cstdint>

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"
#include "pki/x509/algorithm_identifier.h"
#include "pki/x509/certificate.h"
#include "pki/x509/certificate_revocation_list.h"

namespace velquor {

// One Attribute: OID text, a flag and the DER value; the same three fields,
// in the same order, as CertificateExtension. For the attributes of a signer
// info, values holds one item per value (see X509Codec::DecodeAttribute).
class AsnAttribute {
 public:
  AsnAttribute() = default;
  AsnAttribute(const AsnAttribute&) = delete;
  AsnAttribute& operator=(const AsnAttribute&) = delete;

  int CopyFrom(const AsnAttribute& other);
  AsnAttribute* Clone() const;

  ByteString oid;
  int32_t flag = 0;
  ByteString value;  // the complete values SET, tag and length included
  PackedStringList values;
};

class ExtendedCertificateInfo {
 public:
  ExtendedCertificateInfo() = default;
  ExtendedCertificateInfo(const ExtendedCertificateInfo&) = delete;
  ExtendedCertificateInfo& operator=(const ExtendedCertificateInfo&) = delete;

  // version, the certificate, then the attributes replaced by copies.
  int CopyFrom(const ExtendedCertificateInfo& other);
  ExtendedCertificateInfo* Clone() const;

  int32_t version = 0;
  Certificate certificate;
  LazyPointerArray<AsnAttribute> attributes;
};

// The [0] PKCS#6 alternative of a CertificateChoices element.
class ExtendedCertificate {
 public:
  ExtendedCertificate() = default;
  ExtendedCertificate(const ExtendedCertificate&) = delete;
  ExtendedCertificate& operator=(const ExtendedCertificate&) = delete;

  int CopyFrom(const ExtendedCertificate& other);
  ExtendedCertificate* Clone() const;

  ExtendedCertificateInfo info;
  AlgorithmIdentifier signatureAlgorithm;
  ByteString signature;
};

// One element of a CertificateSet: the plain X.509 certificate (what code
// walking a bundle takes the choice as) and the extended alternative.
class CmsCertificateChoice {
 public:
  CmsCertificateChoice() = default;
  CmsCertificateChoice(const CmsCertificateChoice&) = delete;
  CmsCertificateChoice& operator=(const CmsCertificateChoice&) = delete;

  int CopyFrom(const CmsCertificateChoice& other);
  CmsCertificateChoice* Clone() const;

  Certificate certificate;
  ExtendedCertificate extended;
};

class Pkcs7SignerInfo {
 public:
  Pkcs7SignerInfo() = default;
  Pkcs7SignerInfo(const Pkcs7SignerInfo&) = delete;
  Pkcs7SignerInfo& operator=(const Pkcs7SignerInfo&) = delete;

  // The fields in declared order; the attribute lists become copies of
  // other's, cut to other's count.
  int CopyFrom(const Pkcs7SignerInfo& other);
  Pkcs7SignerInfo* Clone() const;

  int32_t version = 0;
  ByteString issuer;            // issuer distinguished-name text
  ByteString issuerDer;         // used in place of issuer when not empty
  ByteString serialNumber;
  ByteString serialNumberDer;   // the INTEGER as read, used in place of serialNumber when not empty
  ByteString subjectKeyIdentifier;
  AlgorithmIdentifier digestAlgorithm;
  LazyPointerArray<AsnAttribute> authenticatedAttributes;
  ByteString authenticatedAttributesDer;  // the [0] element as read, for signature checks
  AlgorithmIdentifier signatureAlgorithm;
  ByteString signature;
  LazyPointerArray<AsnAttribute> unauthenticatedAttributes;
};

// A KeyTransRecipientInfo.
class Pkcs7RecipientInfo {
 public:
  Pkcs7RecipientInfo();
  Pkcs7RecipientInfo(const Pkcs7RecipientInfo&) = delete;
  Pkcs7RecipientInfo& operator=(const Pkcs7RecipientInfo&) = delete;

  // The fields in declared order; stops at the first failing copy and
  // returns no code.
  void CopyFrom(const Pkcs7RecipientInfo& other);
  Pkcs7RecipientInfo* Clone() const;

  int32_t version = 0;
  ByteString issuer;
  ByteString serialNumber;
  ByteString subjectKeyIdentifier;
  AlgorithmIdentifier keyEncryptionAlgorithm;
  ByteString encryptedKey;
  AlgorithmIdentifier oaepHashAlgorithm;      // SHA-1 until set
  AlgorithmIdentifier oaepMaskHashAlgorithm;  // SHA-1 until set
  ByteString oaepLabel;
};

class Pkcs7SignedData {
 public:
  Pkcs7SignedData() = default;
  Pkcs7SignedData(const Pkcs7SignedData&) = delete;
  Pkcs7SignedData& operator=(const Pkcs7SignedData&) = delete;

  // Every field, each list replaced by copies of other's elements.
  int CopyFrom(const Pkcs7SignedData& other);

  int32_t version = 0;
  LazyPointerArray<AlgorithmIdentifier> digestAlgorithms;
  ByteString contentType;  // dotted OID
  ByteString content;
  LazyPointerArray<CmsCertificateChoice> certificates;
  LazyPointerArray<CertificateRevocationList> crls;
  LazyPointerArray<Pkcs7SignerInfo> signerInfos;
};

}  // namespace velquor
