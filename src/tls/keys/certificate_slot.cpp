#include "tls/keys/certificate_slot.h"

#include "foundation/core/result_codes.h"
#include "pki/x509/certificate.h"

namespace velquor {

int TlsCertificateSlot::Clear() {
  Encoded.Clear();
  AsymmetricKey empty;
  return Key.CopyFrom(empty);
}

int TlsCertificateSlot::CopyFrom(const TlsCertificateSlot& other) {
  if (&other == this) return kOk;
  const int rc = Encoded.CopyFrom(other.Encoded);
  return rc != kOk ? rc : Key.CopyFrom(other.Key);
}

int TlsCertificateSlot::SetCertificate(const char* der, int length) {
  Certificate certificate;
  int rc = certificate.encoded.Assign(der, length);
  if (rc == kOk) rc = certificate.Parse();
  if (rc == kOk) rc = Encoded.CopyFrom(certificate.encoded);
  if (rc == kOk) rc = Key.CopyFrom(certificate.tbs.subjectPublicKeyInfo.key);
  if (rc != kOk) Clear();
  return rc;
}

int TlsCertificateSlot::ReadCertificateKey(int& keyType, int& curveIndex) {
  keyType = Key.type;
  curveIndex = Key.type == AsymmetricKey::kEc ? Key.ec.curveIndex
               : Key.type == AsymmetricKey::kEdwards ? Key.edwards.curveIndex
                                                      : 0;
  return kOk;
}

}  // namespace velquor
