// Certificate: one X.509 certificate held as its DER bytes beside the decoded
// parts (TbsCertificate, PublicKeyInfo, CertificateExtension), with the
// questions the certificate properties ask answered as text. Text answers
// are built in resultText and returned as its pointer, valid until the next
// text query on the same object.
#pragma once

#include <cstdint>

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/containers/pod_array.h"
#include "foundation/strings/inline_string.h"
#include "pki/x509/algorithm_identifier.h"
#include "pki/x509/asymmetric_key.h"

namespace velquor {

// One Extension as read: OID text, the critical flag and the complete
// extnValue OCTET STRING element (tag, length, contents).
class CertificateExtension {
 public:
  CertificateExtension() = default;
  CertificateExtension(const CertificateExtension&) = delete;
  CertificateExtension& operator=(const CertificateExtension&) = delete;

  // oid, critical and value; 0 or 200.
  int CopyFrom(const CertificateExtension& source);
  // A copy owned by the caller; null when memory runs out.
  CertificateExtension* Clone() const;
  // out := the content of value's first element: the extension's own DER
  // without the OCTET STRING header. 0 or the DER reader's code.
  int GetValueContent(ByteString& out) const;

  ByteString oid;
  int32_t critical = 0;
  ByteString value;
};

// A SubjectPublicKeyInfo: the algorithm OID (no parameters) and the key.
class PublicKeyInfo {
 public:
  PublicKeyInfo() = default;
  PublicKeyInfo(const PublicKeyInfo&) = delete;
  PublicKeyInfo& operator=(const PublicKeyInfo&) = delete;

  // "RSA", "DSA", "IdEcPublicKey", "EdDSA" or "Unknown", by the OID alone.
  const char* KeyAlgorithmName() const;
  // algorithm, then key; 0 or the first failure.
  int CopyFrom(const PublicKeyInfo& source);

  AlgorithmIdentifier algorithm;
  AsymmetricKey key;
};

// The decoded TBSCertificate. Received encodings are kept beside the texts
// so that a certificate read and written again is unchanged.
class TbsCertificate {
 public:
  TbsCertificate() = default;
  TbsCertificate(const TbsCertificate&) = delete;
  TbsCertificate& operator=(const TbsCertificate&) = delete;

  // Every field and a clone of each extension; 0 or the first failure.
  int CopyFrom(const TbsCertificate& source);

  int32_t version = 0;        // as encoded: 0 v1, 1 v2, 2 v3
  ByteString serialNumberDer; // the complete INTEGER element
  ByteString serialNumberHex; // magnitude, one leading 00 dropped
  AlgorithmIdentifier signature;
  ByteString issuer;          // distinguished-name text
  ByteString issuerDer;
  ByteString notBefore;       // "yyyyMMddHHmmss" UTC
  ByteString notAfter;
  ByteString subject;
  ByteString subjectDer;      // the Name element as read (empty for a made certificate)
  ByteString subjectPublicKeyInfoDer;
  PublicKeyInfo subjectPublicKeyInfo;
  LazyPointerArray<CertificateExtension> extensions;
};

class Certificate {
 public:
  Certificate() = default;
  Certificate(const Certificate&) = delete;
  Certificate& operator=(const Certificate&) = delete;
  virtual ~Certificate() = default;

  // Decodes encoded into the other fields, the outer signature algorithm with
  // its parameters (and RSASSA-PSS record). 0, 446, 447 or 200.
  virtual int Parse();
  // encoded, tbsEncoding, tbs, signatureAlgorithm, signatureValue in this
  // order; resultText is not copied. 0 or the first failure.
  int CopyFrom(const Certificate& source);
  // A copy owned by the caller; null when memory runs out.
  Certificate* Clone() const;

  // The first extension with that OID (ASCII case ignored), or null.
  const CertificateExtension* FindExtension(const char* oid) const;
  // out := the contents of the first extension with that OID (ASCII case
  // ignored): the DER of the extension's own value. 0 and empty out when
  // there is none, else the DER reader's code.
  int GetExtensionValue(const char* oid, ByteString& out) const;
  // Whether each extension this library interprets that the certificate
  // carries decodes in its syntax (RFC 5280, 4.2): subjectAltName (one or
  // more GeneralNames), keyUsage, extKeyUsage, basicConstraints,
  // cRLDistributionPoints and authorityInfoAccess (one or more
  // AccessDescriptions).
  bool InterpretedExtensionsDecode() const;
  // Key-usage flags (0x80 digitalSignature ... 0x01 encipherOnly, 0x8000
  // decipherOnly); 0 without the extension.
  int GetKeyUsageFlags() const;
  // "" (a constant) when the flags are 0, else the key-usage text.
  const char* GetKeyUsageText();
  const char* GetSubjectAltNames(int withPrefixes);
  // Dotted purpose OIDs joined by ", ".
  const char* GetExtendedKeyUsage();
  // May the certificate serve the purpose (a dotted OID)? True without an
  // extendedKeyUsage, or when it names the purpose or anyExtendedKeyUsage;
  // false for one that does not, or that does not parse (RFC 5280, 4.2.1.12).
  bool AllowsPurpose(const char* purposeOid) const;
  // The fullName entries of every distribution point joined by ", ".
  const char* GetCrlDistributionPoints();
  // The first http:// or https:// location of that access method; 0 and an
  // empty out when none, else the DER reader's code.
  int GetOcspUrl(ByteString& out) const;
  int GetCaIssuersUrl(ByteString& out) const;
  // Lowercase hex digest of encoded for "MD5", "SHA1" or "SHA256" (ASCII case
  // ignored); "" for another name or a failed digest.
  const char* GetThumbprint(const char* hashName);
  // 1 when text (null as "") equals the thumbprint its length selects (64
  // SHA-256, 40 SHA-1, 32 MD5), ASCII case ignored; else 0.
  int MatchesThumbprint(const char* text);
  // notBefore / notAfter in the pattern; "" when the time does not parse.
  const char* GetEffectiveDate(const char* pattern);
  const char* GetExpirationDate(const char* pattern);
  // The serial INTEGER's contents in hex, a leading 00 sign byte included.
  const char* GetSerialNumberHex();

  ByteString encoded;
  ByteString tbsEncoding;
  TbsCertificate tbs;
  AlgorithmIdentifier signatureAlgorithm;
  ByteString signatureValue;
  ByteString resultText;

 private:
  int GetAccessLocation(const char* method, ByteString& out) const;
  const char* FormatDate(const ByteString& time, const char* pattern);
};

}  // namespace velquor
