// Certificates from arbitrary bytes: the DER reader, Parse, the writer (a
// decoded certificate must write back as exactly its own element), the
// text answers, the host-name check, the certificate's name constraints
// over itself, the signature check with its own key, and the readers of
// SubjectPublicKeyInfo, Extension, GeneralNames, keyUsage and time contents
// on the raw input. Nesting is bounded by the DER tree's depth limit.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/containers/owned_element.h"
#include "pki/formats/certificate_formats.h"
#include "pki/store/name_constraints.h"
#include "pki/x509/certificate.h"
#include "pki/x509/x509_codec.h"

using namespace velquor;

namespace {

void Queries(Certificate& certificate) {
  certificate.GetKeyUsageText();
  certificate.GetSubjectAltNames(0);
  certificate.GetSubjectAltNames(1);
  certificate.GetExtendedKeyUsage();
  certificate.AllowsPurpose("1.3.6.1.5.5.7.3.1");
  certificate.GetCrlDistributionPoints();
  ByteString url;
  certificate.GetOcspUrl(url);
  certificate.GetCaIssuersUrl(url);
  certificate.GetEffectiveDate("dd-MMM-yyyy HH:mm:ss");
  certificate.GetExpirationDate("dd-MMM-yyyy HH:mm:ss");
  certificate.GetSerialNumberHex();
  certificate.MatchesThumbprint("0123456789012345678901234567890123456789");
  CertificateFormats::MatchPeerHostName(certificate, "www.example.com");
  CertificateFormats::MatchPeerHostName(certificate, "192.0.2.1");
  name_constraints::Permit(certificate, certificate, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const int32_t length = static_cast<int32_t>(size);
  Certificate certificate;
  if (X509Codec::DecodeCertificate(data, length, certificate) == 0) {
    DerBuffer written;
    if (X509Codec::EncodeCertificate(certificate, written) != 0 ||
        written.Length() != certificate.encoded.Length() ||
        std::memcmp(written.Data(), data, static_cast<std::size_t>(written.Length())) != 0) {
      __builtin_trap();
    }
    Queries(certificate);
    Certificate* clone = certificate.Clone();
    if (clone != nullptr) {
      clone->Parse();
      CertificateFormats::VerifySignature(clone->tbs.subjectPublicKeyInfo.key, clone->signatureValue,
                                          clone->tbsEncoding, clone->signatureAlgorithm);
      DerBuffer tbs;
      X509Codec::EncodeTbsCertificate(&clone->tbs, tbs);
      DeleteOwned(clone);
    }
  }

  ByteString der;
  der.Assign(data, length);
  PublicKeyInfo info;
  if (X509Codec::DecodePublicKeyInfo(der, info) == 0) {
    DerBuffer out;
    X509Codec::EncodePublicKeyInfo(info.key, out);
  }
  CertificateExtension extension;
  if (X509Codec::DecodeExtension(der, extension) == 0) {
    DerBuffer out;
    X509Codec::EncodeExtension(extension, out);
  }
  ByteString text;
  if (X509Codec::FormatGeneralNames(der, text, 1) == 0) {
    // What the printer shows, the writer must take without harm.
    DerBuffer out;
    X509Codec::EncodeSubjectAltNames(text.CStr(), out);
  }
  int32_t flags = 0;
  X509Codec::DecodeKeyUsage(der, flags);
  ByteString time;
  X509Codec::DecodeTime(der, time, 0x17, "yyyyMMddHHmmss", 0, nullptr);
  X509Codec::DecodeTime(der, time, 0x18, "dd-MMM-yyyy HH:mm:ss", 1, nullptr);
  return 0;
}
