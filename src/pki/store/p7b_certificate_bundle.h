// P7bCertificateBundle: one PKCS#7 SignedData used as a certificate bundle,
// with a current index into its certificate list so that one store entry
// can stand for any of the bundle's certificates. Copies are deep;
// operations return 0 or the first code of a string or list operation.
#pragma once

#include <cstdint>

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/strings/inline_string.h"
#include "pki/store/pkcs7_records.h"

namespace velquor {

class P7bCertificateBundle {
 public:
  P7bCertificateBundle() = default;
  P7bCertificateBundle(const P7bCertificateBundle&) = delete;
  P7bCertificateBundle& operator=(const P7bCertificateBundle&) = delete;

  // currentIndex, data, then a deep copy of signedData.
  int CopyFrom(const P7bCertificateBundle& other);
  P7bCertificateBundle* Clone() const;

  // The first index other than skip whose certificate's issuer text equals
  // subject byte for byte; -1 when none or the list is empty.
  static int FindIssuedBy(LazyPointerArray<CmsCertificateChoice>& list, const char* subject, int skip);
  // Puts the certificates in issuing order, each before its issuer, leaf
  // first. A walk that meets certificates naming each other as issuer stops
  // after one step fewer than the list has certificates. 0 or 200 (the
  // list is then unchanged).
  int OrderChain();

  // The certificate at currentIndex, null outside the list.
  Certificate* CurrentCertificate();
  Certificate* CertificateAt(int i);
  int CertificateCount() const { return signedData.certificates.Count(); }

  // The selections of Pkcs12Store over the bundle's certificates.
  int FindSubject(const char* subject);
  int FindThumbprint(const char* text);
  int SelectByEncoded(const char* data, int length);

  int32_t currentIndex = 0;
  ByteString data;  // the P7B DER bytes
  Pkcs7SignedData signedData;
};

}  // namespace velquor
