#include "pki/store/p7b_certificate_bundle.h"

#include <cstring>
#include <new>

#include "foundation/core/result_codes.h"
#include "pki/store/certificate_list_selection.h"
#include "foundation/containers/owned_element.h"

namespace velquor {

int P7bCertificateBundle::CopyFrom(const P7bCertificateBundle& other) {
  if (&other == this) return kOk;
  currentIndex = other.currentIndex;
  const int rc = data.CopyFrom(other.data);
  if (rc != kOk) return rc;
  return signedData.CopyFrom(other.signedData);
}

P7bCertificateBundle* P7bCertificateBundle::Clone() const { return CloneByCopy(*this); }

int P7bCertificateBundle::FindIssuedBy(LazyPointerArray<CmsCertificateChoice>& list, const char* subject, int skip) {
  if (subject == nullptr) subject = "";
  const std::size_t length = std::strlen(subject);
  for (int i = 0; i < list.Count(); ++i) {
    if (i == skip) continue;
    CmsCertificateChoice* choice = list.At(i);
    if (choice == nullptr) continue;
    const ByteString& issuer = choice->certificate.tbs.issuer;
    if (static_cast<std::size_t>(issuer.Length()) == length && std::memcmp(issuer.Data(), subject, length) == 0) {
      return i;
    }
  }
  return -1;
}

int P7bCertificateBundle::OrderChain() {
  // Works on a copy so that a failure leaves the bundle as it was.
  LazyPointerArray<CmsCertificateChoice> remaining;
  int rc = remaining.CopyFrom(signedData.certificates);
  if (rc != kOk) return rc;
  LazyPointerArray<CmsCertificateChoice> ordered;
  while (remaining.Count() > 0) {
    int current = 0;
    // Each step moves to a certificate that the current one issued; more
    // steps than certificates can only be a cycle.
    for (int steps = 0; steps < remaining.Count() - 1; ++steps) {
      CmsCertificateChoice* choice = remaining.At(current);
      if (choice == nullptr) return kOutOfMemory;
      const int next = FindIssuedBy(remaining, choice->certificate.tbs.subject.CStr(), current);
      if (next < 0) break;
      current = next;
    }
    CmsCertificateChoice* reached = remaining.At(current);
    if (reached == nullptr) return kOutOfMemory;
    if ((rc = ordered.AppendCopy(*reached)) != kOk) return rc;
    remaining.RemoveAt(current);
  }
  signedData.certificates.Swap(ordered);
  return kOk;
}

Certificate* P7bCertificateBundle::CertificateAt(int i) {
  CmsCertificateChoice* choice = signedData.certificates.At(i);
  return choice != nullptr ? &choice->certificate : nullptr;
}

Certificate* P7bCertificateBundle::CurrentCertificate() { return CertificateAt(currentIndex); }

int P7bCertificateBundle::FindSubject(const char* subject) {
  return certificate_selection::SelectSubject(subject, CertificateCount(), [this](int i) { return CertificateAt(i); },
                                              currentIndex);
}

int P7bCertificateBundle::FindThumbprint(const char* text) {
  const int hit = certificate_selection::FindThumbprint(text, CertificateCount(),
                                                        [this](int i) { return CertificateAt(i); });
  if (hit >= 0) currentIndex = hit;
  return hit;
}

int P7bCertificateBundle::SelectByEncoded(const char* bytes, int length) {
  const int hit = certificate_selection::FindEncoded(bytes, length, CertificateCount(),
                                                     [this](int i) { return CertificateAt(i); });
  if (hit >= 0) currentIndex = hit;
  return hit;
}

}  // namespace velquor
