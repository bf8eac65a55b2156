// Chain building: the certificate of a handle ordered into its chain, leaf
// first, over the handle's store, certificates the caller adds (a peer's)
// and the trusted CA lists, with a trust status.
//
// The walk takes an issuer only when it may issue: it has a subject name, a
// version 3 issuer must be a CA (basicConstraints cA) with keyCertSign when
// it carries a key usage, within its path length (which self-issued
// certificates do not count), and no certificate may carry an extension
// twice or a critical extension this library does not judge. The name
// constraints of the chain's CAs (DNS, IP and e-mail subtrees) must hold
// for a chain to be trusted. A version 1
// certificate issues only as a trusted root. The walk ends at a self-signed
// certificate; a self-issued one under another key of its name (a re-keyed
// CA) is an ordinary member. The leaf needs an issuer name and, with
// keyCertSign, cA. The walk is bounded: no certificate stands twice in a
// chain, and a chain holds at most kMaxChainLength certificates. The chain
// is trusted when one of its certificates is a trusted certificate: the
// same DER bytes, or the same subject with the same public key (a root
// re-issued with its own key); a certificate that only copies a trusted
// root's names is not.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "foundation/core/result_codes.h"
#include "foundation/der/der_buffer.h"
#include "foundation/strings/packed_string_list.h"
#include "pki/formats/certificate_formats.h"
#include "pki/store/certificate_handle.h"
#include "pki/store/name_constraints.h"
#include "pki/store/security_framework_bridge.h"
#include "pki/store/trust_anchor_cache.h"
#include "pki/x509/certificate.h"

namespace velquor {

namespace {

constexpr int kMaxChainLength = 10;
constexpr int kUntrusted = 0x20;
constexpr int kOutsideValidity = 0x01;

// The extensions that may be critical: those this library judges, and the
// policy extensions. The key identifiers and the access information must
// never be critical (RFC 5280, 4.2.1 and 4.2.2), so a critical one is
// refused like an unknown one.
const char* const kCriticalAllowed[] = {
    "2.5.29.19",  // basicConstraints
    "2.5.29.15",  // keyUsage
    "2.5.29.37",  // extKeyUsage
    "2.5.29.17",  // subjectAltName
    "2.5.29.18",  // issuerAltName
    "2.5.29.32",  // certificatePolicies
    "2.5.29.31",  // cRLDistributionPoints
    "2.5.29.36",  // policyConstraints
    "2.5.29.54",  // inhibitAnyPolicy
    "2.5.29.30",  // nameConstraints: its forms are judged when the chain is trusted
};

// Each extension at most once (RFC 5280, 4.2), and no critical extension
// that this library does not judge.
bool ExtensionsUsable(Certificate& certificate) {
  LazyPointerArray<CertificateExtension>& extensions = certificate.tbs.extensions;
  for (int i = 0; i < extensions.Count(); ++i) {
    const CertificateExtension* extension = extensions.At(i);
    if (extension == nullptr) return false;
    for (int k = 0; k < i; ++k) {
      if (extensions.At(k)->oid.Equals(extension->oid)) return false;
    }
    if (extension->critical == 0) continue;
    bool allowed = false;
    for (const char* oid : kCriticalAllowed) allowed = allowed || std::strcmp(extension->oid.CStr(), oid) == 0;
    if (!allowed) return false;
  }
  return true;
}

// basicConstraints: isCa and pathLength (-1 without a limit). False when the
// extension is absent or malformed.
bool ReadBasicConstraints(const Certificate& certificate, bool& isCa, int64_t& pathLength) {
  ByteString value;
  if (certificate.GetExtensionValue("2.5.29.19", value) != kOk || value.IsEmpty()) return false;
  const auto* p = reinterpret_cast<const uint8_t*>(value.Data());
  int32_t room = value.Length();
  uint8_t tag = 0;
  const uint8_t* content = DecodeDerHeader(p, &room, &tag);
  if (content == nullptr || tag != 0x30 || content + room != p + value.Length()) return false;
  const uint8_t* end = content + room;
  isCa = false;
  pathLength = -1;
  if (content < end && *content == 0x01) {
    int32_t left = static_cast<int32_t>(end - content);
    const uint8_t* flag = DecodeDerHeader(content, &left, &tag);
    if (flag == nullptr || left != 1) return false;
    isCa = *flag == 0xFF;
    content = flag + 1;
  }
  if (content < end && *content == 0x02) {
    int32_t left = static_cast<int32_t>(end - content);
    int64_t length = 0;
    const uint8_t* after = DecodeDerInteger(content, &left, &tag, &length);
    if (after == nullptr || length < 0) return false;
    pathLength = length;
    content = after;
  }
  return content == end;
}

// The number of intermediates below the next issuer: the chain's
// certificates after the leaf that are not self-issued.
int IntermediatesBelow(const PodArray<Certificate*>& chain) {
  int count = 0;
  for (int i = 1; i < chain.Count(); ++i) {
    Certificate* c = chain.Get(i);
    if (!c->tbs.subject.Equals(c->tbs.issuer)) ++count;
  }
  return count;
}

bool IsTrusted(const Certificate* certificate, const PodArray<Certificate*>& trusted) {
  for (int i = 0; i < trusted.Count(); ++i) {
    const Certificate* anchor = trusted.Get(i);
    if (anchor == certificate || anchor->encoded.Equals(certificate->encoded)) return true;
    if (anchor->tbs.subject.Equals(certificate->tbs.subject) &&
        anchor->tbs.subjectPublicKeyInfoDer.Equals(certificate->tbs.subjectPublicKeyInfoDer) &&
        !anchor->tbs.subjectPublicKeyInfoDer.IsEmpty()) {
      return true;
    }
  }
  return false;
}

// May candidate issue the next certificate of chain? An issuer has a name
// (RFC 5280, 4.1.2.6).
bool MayIssue(Certificate& candidate, const PodArray<Certificate*>& chain, const PodArray<Certificate*>* trusted) {
  if (!ExtensionsUsable(candidate) || candidate.tbs.subject.IsEmpty()) return false;
  if (candidate.tbs.version < 2) return trusted != nullptr && IsTrusted(&candidate, *trusted);
  bool isCa = false;
  int64_t pathLength = -1;
  if (!ReadBasicConstraints(candidate, isCa, pathLength) || !isCa) return false;
  ByteString keyUsage;
  if (candidate.GetExtensionValue("2.5.29.15", keyUsage) != kOk) return false;
  if (!keyUsage.IsEmpty() && (candidate.GetKeyUsageFlags() & 0x04) == 0) return false;  // keyCertSign
  return pathLength < 0 || IntermediatesBelow(chain) <= pathLength;
}

// A leaf that can stand in a chain: each extension once and none critical
// that is not judged, the extensions this library reads decodable, a named
// issuer (RFC 5280, 4.1.2.4), and no keyCertSign without cA (4.2.1.3,
// 4.2.1.9).
bool LeafUsable(Certificate& leaf) {
  if (!ExtensionsUsable(leaf) || !leaf.InterpretedExtensionsDecode() || leaf.tbs.issuer.IsEmpty()) return false;
  if ((leaf.GetKeyUsageFlags() & 0x04) == 0) return true;
  bool isCa = false;
  int64_t pathLength = -1;
  return ReadBasicConstraints(leaf, isCa, pathLength) && isCa;
}

// Self-signed: its own issuer by name and by key. A self-issued certificate
// signed by another key of the same name (a re-keyed CA) is not. 1, 0, or
// 200 when memory ran out before the signature was checked.
int SelfSigned(Certificate& certificate) {
  if (!certificate.tbs.subject.Equals(certificate.tbs.issuer)) return 0;
  const int rc = CertificateFormats::VerifyIssuedBy(certificate, certificate);
  return rc == kOutOfMemory ? rc : rc == kOk ? 1 : 0;
}

// Whether the name constraints of every CA of chain[1..top] let through the
// certificates below it (RFC 5280, 6.1.3 b and c): the leaf, and each CA
// that is not self-issued.
bool ConstraintsHold(const PodArray<Certificate*>& chain, int top) {
  for (int k = 1; k <= top && k < chain.Count(); ++k) {
    for (int j = 0; j < k; ++j) {
      const Certificate* below = chain.Get(j);
      if (j > 0 && below->tbs.subject.Equals(below->tbs.issuer)) continue;
      if (!name_constraints::Permit(*chain.Get(k), *below, j == 0)) return false;
    }
  }
  return true;
}

bool InChain(const PodArray<Certificate*>& chain, const Certificate* candidate) {
  for (int i = 0; i < chain.Count(); ++i) {
    if (chain.Get(i) == candidate || chain.Get(i)->encoded.Equals(candidate->encoded)) return true;
  }
  return false;
}

// Splits text at separator and calls visit with each non-empty item.
template <class Visit>
int ForEachItem(const char* text, char separator, Visit visit) {
  if (text == nullptr) return kOk;
  for (const char* p = text; *p != 0;) {
    const char* end = std::strchr(p, separator);
    const int length = end != nullptr ? static_cast<int>(end - p) : static_cast<int>(std::strlen(p));
    ByteString item;
    if (item.Assign(p, length) != kOk) return kOutOfMemory;
    item.TrimWhitespace();
    if (!item.IsEmpty()) {
      const int rc = visit(item);
      if (rc != kOk) return rc;
    }
    if (end == nullptr) break;
    p = end + 1;
  }
  return kOk;
}

// The certificates of one trusted-list item: a CA file or folder (cached),
// else certificate text. With required, an item that cannot be opened
// fails the call with the opener's text in errorText.
int CollectTrusted(const ByteString& item, bool required, LazyPointerArray<CertificateStore>& stores,
                   PodArray<Certificate*>& trusted, ByteString& errorText) {
  PodArray<Certificate*> found;
  int rc = kOk;
  if (const CertificateStore* cached = CachedTrustAnchors(item.CStr()); cached != nullptr) {
    rc = const_cast<CertificateStore*>(cached)->CollectCertificates(found);
  } else {
    CertificateStore* store = stores.AppendNew();
    if (store == nullptr) return kOutOfMemory;
    if (IsTrustAnchorPath(item.CStr())) {
      rc = ReadTrustAnchors(item.CStr(), *store);
    } else {
      rc = store->Open(item.Data(), item.Length(), true, "", &errorText, nullptr);
      if (rc != kOk) return required || rc == kOutOfMemory ? rc : kOk;
    }
    if (rc == kOk) rc = store->CollectCertificates(found);
  }
  for (int i = 0; rc == kOk && i < found.Count(); ++i) rc = trusted.Append(found.Get(i));
  return rc;
}

}  // namespace

int CertificateFormats::CheckValidityNow(const char* notBefore, const char* notAfter) {
  const std::time_t wall = std::time(nullptr);
  std::tm utc{};
  if (gmtime_r(&wall, &utc) == nullptr) return 1;
  char now[32];
  std::snprintf(now, sizeof now, "%04i%02i%02i%02i%02i%02i", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                utc.tm_hour, utc.tm_min, utc.tm_sec);
  // The stored texts begin with the same 14 digits (a zone letter may follow).
  if (notBefore != nullptr && std::strncmp(now, notBefore, 14) < 0) return -1;
  if (notAfter != nullptr && std::strncmp(now, notAfter, 14) > 0) return 1;
  return 0;
}

int CertificateFormats::OrderChain(Certificate* leaf, const PodArray<Certificate*>& pool,
                                   PodArray<Certificate*>& chain, const PodArray<Certificate*>* trusted) {
  int rc = chain.Clear();
  if (rc == kOk) rc = chain.Append(leaf);
  if (rc != kOk || leaf == nullptr) return rc;
  Certificate* current = leaf;
  // A self-signed leaf is its own chain; a self-issued one, like any other
  // member, looks for its issuer.
  while (chain.Count() < kMaxChainLength) {
    const int self = SelfSigned(*current);
    if (self == kOutOfMemory) return self;
    if (self == 1) break;
    Certificate* found = nullptr;
    bool foundValid = false;
    for (int i = 0; i < pool.Count() && !foundValid; ++i) {
      Certificate* candidate = pool.Get(i);
      if (candidate == nullptr || !candidate->tbs.subject.Equals(current->tbs.issuer) || InChain(chain, candidate)) {
        continue;
      }
      if (!MayIssue(*candidate, chain, trusted)) continue;
      // A signature not checked for want of memory is no answer either way.
      const int verified = VerifyIssuedBy(*current, *candidate);
      if (verified == kOutOfMemory) return verified;
      if (verified != kOk) continue;
      // Of several issuers, one within its validity period is preferred.
      const bool valid =
          CheckValidityNow(candidate->tbs.notBefore.CStr(), candidate->tbs.notAfter.CStr()) == 0;
      if (found == nullptr || valid) found = candidate, foundValid = valid;
    }
    if (found == nullptr) break;
    if ((rc = chain.Append(found)) != kOk) return rc;
    current = found;
  }
  return kOk;
}

namespace {
// The platform's verdict on certificates as "CERTIFICATE" PEM texts: 1
// trusted, 0 not; chain (when given) gets the chain it built. 0 or a PEM
// code.
int AskPlatform(const PodArray<Certificate*>& certificates, PackedStringList* chain, int& trusted) {
  PackedStringList pems;
  int rc = kOk;
  for (int i = 0; rc == kOk && i < certificates.Count(); ++i) {
    const ByteString& der = certificates.Get(i)->encoded;
    ByteString pem;
    rc = CertificateFormats::EncodePem(der.Data(), der.Length(), "CERTIFICATE", pem);
    if (rc == kOk) rc = pems.AppendBytes(pem.Data(), pem.Length());
  }
  if (rc == kOk) trusted = SecurityFrameworkBridge::EvaluateChain(pems, chain);
  return rc;
}
}  // namespace

int CertificateHandle::BuildPlatformChain(PackedStringList* list, int* status) {
  PodArray<Certificate*> certificates;
  int trusted = 0;
  int rc = store.CollectCertificates(certificates);
  if (rc == kOk) rc = AskPlatform(certificates, list, trusted);
  if (rc != kOk) return rc;
  if (status != nullptr) *status = trusted;
  return kOk;
}

int CertificateHandle::BuildChain(LazyPointerArray<CertificateHandle>* chain, int* status, int flags,
                                  const char* extraCertificates, const char* trustedCaList, const char* caFileList,
                                  const char* excludedThumbprints) {
  Certificate* leaf = store.X509();
  if (leaf == nullptr) {
    if (chain != nullptr) chain->Clear();
    if (status != nullptr) *status = kUntrusted;
    return kOk;
  }
  // The platform first.
  PackedStringList platformChain;
  int platformTrusted = 0;
  int rc = BuildPlatformChain(&platformChain, &platformTrusted);
  if (rc != kOk) return rc;
  if (platformTrusted != 0 && platformChain.Count() >= 2) {
    if (chain != nullptr) {
      chain->Clear();
      for (int i = 0; i < platformChain.Count(); ++i) {
        CertificateHandle* element = chain->AppendNew();
        if (element == nullptr) return kOutOfMemory;
        if ((rc = element->SetEncoded(platformChain.GetItem(i), platformChain.GetItemLength(i))) != kOk) {
          return SetError(rc, element->lastErrorText.CStr());
        }
      }
    }
    if (status != nullptr) *status = 0;
    return kOk;
  }

  PodArray<Certificate*> pool, trusted, found;
  if ((rc = store.CollectCertificates(pool)) != kOk) return rc;
  LazyPointerArray<CertificateStore> stores;
  ByteString errorText;
  if (extraCertificates != nullptr && *extraCertificates != 0) {
    CertificateStore* extra = stores.AppendNew();
    if (extra == nullptr) return kOutOfMemory;
    // Certificates a peer sent are text, never a file name.
    rc = extra->Open(extraCertificates, -1, false, "", &errorText, nullptr);
    if (rc != kOk) return SetError(rc, errorText.CStr());
    if ((rc = extra->CollectCertificates(found)) != kOk) return rc;
    if (found.Count() > 0 && excludedThumbprints != nullptr && *excludedThumbprints != 0) {
      Certificate* last = found.Get(found.Count() - 1);
      const char* thumbprint = last->GetThumbprint("SHA256");
      bool excluded = false;
      ForEachItem(excludedThumbprints, ',', [&](const ByteString& item) {
        if (std::strcmp(item.CStr(), thumbprint) == 0) excluded = true;
        return static_cast<int>(kOk);
      });
      if (excluded) found.SetCount(found.Count() - 1);
    }
    for (int i = 0; rc == kOk && i < found.Count(); ++i) rc = pool.Append(found.Get(i));
    if (rc != kOk) return rc;
  }
  const bool named = (trustedCaList != nullptr && *trustedCaList != 0) || (caFileList != nullptr && *caFileList != 0);
  rc = ForEachItem(trustedCaList, ';', [&](const ByteString& item) {
    return CollectTrusted(item, true, stores, trusted, errorText);
  });
  if (rc != kOk) return SetError(rc, errorText.CStr());
  rc = ForEachItem(caFileList, ';', [&](const ByteString& item) {
    return CollectTrusted(item, false, stores, trusted, errorText);
  });
  // Without a CA list of the host, the system's bundle is trusted.
  ByteString bundle;
  if (rc == kOk && !named && (rc = bundle.Assign(kSystemCaBundle)) == kOk) {
    rc = CollectTrusted(bundle, false, stores, trusted, errorText);
  }
  for (int i = 0; rc == kOk && i < trusted.Count(); ++i) rc = pool.Append(trusted.Get(i));
  if (rc != kOk) return rc;

  PodArray<Certificate*> ordered;
  if ((rc = CertificateFormats::OrderChain(leaf, pool, ordered, &trusted)) != kOk) {
    return SetError(rc, "Failed to get the certificate chain");
  }
  int result = kUntrusted;
  bool issuerOutsideValidity = false;
  for (int i = 0; i < ordered.Count(); ++i) {
    Certificate* c = ordered.Get(i);
    if (CertificateFormats::CheckValidityNow(c->tbs.notBefore.CStr(), c->tbs.notAfter.CStr()) != 0) {
      result = kUntrusted | kOutsideValidity;
      issuerOutsideValidity = issuerOutsideValidity || i > 0;
    }
  }
  // The platform's opinion of the chain.
  int platformSays = 0;
  if ((rc = AskPlatform(ordered, nullptr, platformSays)) != kOk) return rc;
  if (platformSays != 0) result &= ~kUntrusted;
  // A leaf with an extension twice, a critical one this library cannot
  // judge, no issuer name or keyCertSign without cA is never trusted; nor
  // is a chain whose names a CA's name constraints refuse (judged once the
  // chain reaches a trusted certificate, so that only CAs it vouches for
  // are read).
  const bool leafUsable = LeafUsable(*leaf);
  if (result != 0 && trusted.Count() > 0 && leafUsable) {
    for (int i = ordered.Count() - 1; i >= 0; --i) {
      if (IsTrusted(ordered.Get(i), trusted)) {
        // Trust clears the leaf's dates (its owner judges them), never an
        // expired issuer's.
        if (ConstraintsHold(ordered, i)) result = issuerOutsideValidity ? kOutsideValidity : 0;
        break;
      }
    }
  }
  if ((flags & 0x01) != 0) result &= ~kOutsideValidity;
  Certificate* top = ordered.Get(ordered.Count() - 1);
  if ((flags & 0x10) != 0 && leafUsable && ConstraintsHold(ordered, ordered.Count() - 1)) {
    const int self = SelfSigned(*top);
    if (self == kOutOfMemory) return self;
    if (self == 1) result &= ~kUntrusted;
  }
  if (status != nullptr) *status = result;

  if (chain == nullptr) return kOk;
  chain->Clear();
  for (int i = 0; i < ordered.Count(); ++i) {
    CertificateHandle* element = chain->AppendNew();
    if (element == nullptr) return kOutOfMemory;
    const ByteString& der = ordered.Get(i)->encoded;
    if ((rc = element->SetEncoded(der.Data(), der.Length())) != kOk) return SetError(rc, element->lastErrorText.CStr());
  }
  return kOk;
}

}  // namespace velquor
