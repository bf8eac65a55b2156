// Creation of version 3 certificates: the TBSCertificate filled from texts
// and a subject key, signed by the subject key itself or by an issuer key.

#include <cstring>

#include "foundation/strings/text_utils.h"
#include "foundation/text/date_time_format.h"
#include "pki/formats/certificate_formats.h"
#include "pki/x509/asymmetric_key.h"
#include "pki/x509/certificate.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

namespace {

constexpr int kNoSigningKey = 272;

// The signature algorithm OID for the signing key and hash name; "" when
// the key type has none.
const char* SignatureOid(const AsymmetricKey& key, const char* hashName) {
  switch (key.type) {
    case AsymmetricKey::kRsa: {
      static const struct {
        const char* names[2];
        const char* oid;
      } kRsaHashes[] = {{{"MD2", nullptr}, "1.2.840.113549.1.1.2"},
                        {{"MD5", nullptr}, "1.2.840.113549.1.1.4"},
                        {{"SHA1", "SHA-1"}, "1.2.840.113549.1.1.5"},
                        {{"SHA256", "SHA-256"}, "1.2.840.113549.1.1.11"},
                        {{"SHA384", "SHA-384"}, "1.2.840.113549.1.1.12"},
                        {{"SHA512", "SHA-512"}, "1.2.840.113549.1.1.13"},
                        {{"SHA224", "SHA-224"}, "1.2.840.113549.1.1.14"}};
      for (const auto& row : kRsaHashes) {
        for (const char* name : row.names) {
          if (name != nullptr && FindNoCase(hashName, name) != nullptr) return row.oid;
        }
      }
      // A name that is none of them is taken as the OID itself.
      return hashName;
    }
    case AsymmetricKey::kDsa:
      return "1.2.840.10040.4.3";
    case AsymmetricKey::kEc: {
      const int curve = key.ec.curveIndex;
      if (curve == 0 || (curve >= 7 && curve <= 14) || (curve >= 18 && curve <= 21)) return "1.2.840.10045.4.3.2";
      if (curve == 1 || curve == 15 || curve == 16 || curve == 22 || curve == 23) return "1.2.840.10045.4.3.3";
      if (curve == 2 || curve == 17 || curve == 24) return "1.2.840.10045.4.3.4";
      return "";
    }
    case AsymmetricKey::kEdwards:
      return EcKey::CurveOidOfIndex(key.edwards.curveIndex);
    default:
      return "";
  }
}

}  // namespace

bool X509Codec::IsUsableSerialNumber(const char* hex) {
  if (hex == nullptr || *hex == 0) return false;
  const std::size_t length = std::strlen(hex);
  std::size_t first = length;  // the first digit that is not 0
  for (std::size_t i = 0; i < length; ++i) {
    const char c = hex[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    if (first == length && c != '0') first = i;
  }
  // The INTEGER's contents: the magnitude's octets, and a 00 before a top bit.
  const std::size_t digits = length - first;
  std::size_t octets = (digits + 1) / 2;
  if (digits > 0 && digits % 2 == 0 && hex[first] >= '8') ++octets;
  return octets <= 20;
}

bool X509Codec::IsWritableValidityDay(int32_t days) {
  ByteString time;
  DerBuffer written;
  return DateTimeFormat::FormatDaysFromNow(days, time, "yyyyMMddHHmmss") == 0 && EncodeTime(time, written) == 0;
}

int X509Codec::CreateCertificate(AsymmetricKey& subjectKey, const char* subject, const char* serialNumber,
                                 int validFromDays, int validToDays, const char* issuer, AsymmetricKey* issuerKey,
                                 LazyPointerArray<CertificateExtension>* extensions, const char* hashName,
                                 Certificate& out) {
  if (subject == nullptr) subject = "";
  if (serialNumber == nullptr) serialNumber = "";
  if (hashName == nullptr) hashName = "";
  const bool selfSigned = issuer == nullptr || issuer[0] == 0;
  AsymmetricKey* signingKey = selfSigned ? &subjectKey : issuerKey;
  if (signingKey == nullptr) return kNoSigningKey;
  // At most 20 octets of serial (RFC 5280, 4.1.2.2), and a validity that
  // ends after it begins.
  if (!IsUsableSerialNumber(serialNumber) || validToDays <= validFromDays) return x509_codes::kUnusable;
  const char* oid = SignatureOid(*signingKey, hashName);

  TbsCertificate& tbs = out.tbs;
  tbs.version = 2;
  tbs.serialNumberDer.Clear();
  tbs.issuerDer.Clear();
  tbs.subjectDer.Clear();
  int rc = tbs.serialNumberHex.Assign(std::strlen(serialNumber) % 2 != 0 ? "0" : "");
  if (rc == 0) rc = tbs.serialNumberHex.AppendText(serialNumber);
  if (rc == 0) rc = tbs.issuer.Assign(selfSigned ? subject : issuer);
  if (rc == 0) rc = DateTimeFormat::FormatDaysFromNow(validFromDays, tbs.notBefore, "yyyyMMddHHmmss");
  if (rc == 0) rc = DateTimeFormat::FormatDaysFromNow(validToDays, tbs.notAfter, "yyyyMMddHHmmss");
  if (rc == 0) rc = tbs.subject.Assign(subject);
  // The key goes in as the SubjectPublicKeyInfo reader takes it back.
  if (rc == 0) rc = CertificateFormats::EncodePublicKey(subjectKey, tbs.subjectPublicKeyInfoDer, 0);
  if (rc == 0) rc = DecodePublicKeyInfo(tbs.subjectPublicKeyInfoDer, tbs.subjectPublicKeyInfo);
  if (rc == 0) rc = tbs.signature.algorithm.Assign(oid);
  tbs.signature.parameters.Clear();
  tbs.extensions.Clear();
  if (rc == 0 && extensions != nullptr && extensions->Count() > 0) rc = tbs.extensions.CopyFrom(*extensions);
  if (rc != 0) return rc;

  DerBuffer tbsDer;
  rc = EncodeTbsCertificate(&tbs, tbsDer);
  if (rc == 0) rc = out.tbsEncoding.Assign(tbsDer.Data(), tbsDer.Length());
  if (rc == 0) rc = out.signatureAlgorithm.algorithm.Assign(oid);
  out.signatureAlgorithm.parameters.Clear();
  if (rc == 0) rc = SignData(tbsDer.Data(), tbsDer.Length(), HashNameFromOid(oid), *signingKey, out.signatureValue);
  if (rc != 0) return rc;
  out.encoded.Clear();
  DerBuffer whole;
  rc = EncodeCertificate(out, whole);
  return rc != 0 ? rc : out.encoded.Assign(whole.Data(), whole.Length());
}

}  // namespace velquor
