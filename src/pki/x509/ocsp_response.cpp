// The response side of the OCSP client: the OCSPResponse and
// BasicOCSPResponse readers, the responder's signature and entitlement,
// the nonce, the CertID match against the request and the freshness of the
// answer.

#include <cstring>
#include <ctime>

#include "foundation/containers/owned_element.h"
#include "foundation/core/result_codes.h"
#include "foundation/der/der_element.h"
#include "foundation/strings/text_utils.h"
#include "foundation/text/date_time_format.h"
#include "pki/formats/certificate_formats.h"
#include "pki/x509/ocsp_client.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

namespace {

constexpr const char* kBasicResponseOid = "1.3.6.1.5.5.7.48.1.1";
constexpr const char* kNonceOid = "1.3.6.1.5.5.7.48.1.2";
constexpr const char* kOcspSigningOid = "1.3.6.1.5.5.7.3.9";
constexpr const char* kTimePattern = "yyyyMMddHHmmss";

// The n-th child (0-based) of an element, or null.
DerElement* ChildAt(const DerElement& element, int n) {
  DerElement* child = element.FirstChild();
  for (int i = 0; i < n && child != nullptr; ++i) child = child->NextSibling();
  return child;
}

// "yyyyMMddHHmmss" text of a UTCTime or GeneralizedTime element.
int ReadTime(const DerElement* element, ByteString& out) {
  if (element == nullptr) return kDerElementMissing;
  ByteString contents;
  uint8_t tag = 0;
  const int rc = element->GetElement(0, contents, &tag);
  return rc != 0 ? rc : X509Codec::DecodeTime(contents, out, tag, kTimePattern, 0, nullptr);
}

// Appends each Extension of an Extensions SEQUENCE element to the list.
int ReadExtensions(const DerElement* sequence, LazyPointerArray<CertificateExtension>& list) {
  if (sequence == nullptr) return kDerElementMissing;
  int rc = 0;
  for (const DerElement* item = sequence->FirstChild(); rc == 0 && item != nullptr; item = item->NextSibling()) {
    CertificateExtension* extension = list.AppendNew();
    if (extension == nullptr) return kOutOfMemory;
    rc = X509Codec::DecodeExtension(*item, *extension);
  }
  return rc;
}

// Seconds since 1970 of a "yyyyMMddHHmmss" text.
int64_t SecondsOf(const ByteString& text) {
  auto field = [&text](int start, int count) {
    int64_t value = 0;
    for (int i = start; i < start + count && i < text.Length(); ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  return DateTimeFormat::CivilToSeconds(field(0, 4), field(4, 2), field(6, 2), field(8, 2), field(10, 2),
                                        field(12, 2));
}

bool HasPurpose(Certificate& certificate, const char* purpose) {
  PackedStringList purposes;
  if (purposes.Split(certificate.GetExtendedKeyUsage(), ",", 1) != 0) return false;
  return purposes.IndexOf(purpose, 0) >= 0;
}

}  // namespace

// --- Single responses ------------------------------------------------------------

int OcspSingleResponse::CopyFrom(const OcspSingleResponse& source) {
  int rc = certId.CopyFrom(source.certId);
  certStatus = source.certStatus;
  if (rc == 0) rc = revocationTime.CopyFrom(source.revocationTime);
  revocationReason = source.revocationReason;
  if (rc == 0) rc = thisUpdate.CopyFrom(source.thisUpdate);
  if (rc == 0) rc = nextUpdate.CopyFrom(source.nextUpdate);
  if (rc == 0) rc = singleExtensions.CopyFrom(source.singleExtensions);
  return rc;
}

OcspSingleResponse* OcspSingleResponse::Clone() const { return CloneByCopy(*this); }

// --- Response --------------------------------------------------------------------

int OcspClient::Reject(const char* text) {
  errorText.Assign(text);
  return ocsp_codes::kResponseRejected;
}

int OcspClient::ClearResponse() {
  responderId.Clear();
  producedAt.Clear();
  singleResponses.Clear();
  responseExtensions.Clear();
  return 0;
}

int OcspClient::ParseResponse(const void* data, int32_t length) {
  ClearResponse();
  if (data == nullptr || length < 0) length = 0;
  DerElement response;
  int rc = response.Assign(data, length);
  if (rc == 0) rc = response.Parse(0);
  if (rc != 0) return rc;
  const DerElement* statusElement = response.FirstChild();
  if (statusElement == nullptr) return kDerElementMissing;
  int64_t status = 0;
  rc = statusElement->GetInteger(0, status);
  if (rc != 0) return rc;
  if (status != 0) {
    struct StatusText {
      int64_t status;
      const char* text;
    };
    static constexpr StatusText kTexts[] = {{1, "Illegal confirmation request"}, {2, "Internal error in issuer"},
                                            {3, "Try again later"},              {5, "Must sign the request"},
                                            {6, "Request unauthorized"}};
    errorText.Format("Unknown response status: %d", static_cast<int>(status));
    for (const StatusText& row : kTexts) {
      if (row.status == status) errorText.Assign(row.text);
    }
    return ocsp_codes::kResponseRejected;
  }
  if (response.ChildCount() != 2) return Reject("ResponseTypes field is missed");
  const DerElement* bytes = statusElement->NextSibling()->FirstChild();
  const DerElement* type = bytes != nullptr ? bytes->FirstChild() : nullptr;
  const DerElement* octets = type != nullptr ? type->NextSibling() : nullptr;
  if (octets == nullptr) return kDerElementMissing;
  ByteString oid;
  rc = type->GetOid(0, oid);
  if (rc != 0) return rc;
  if (std::strcmp(oid.CStr(), kBasicResponseOid) != 0) {
    errorText.Format("Unknown ResponseType: %s", oid.CStr());
    return ocsp_codes::kResponseRejected;
  }
  ByteString basic;
  rc = octets->GetElement(0, basic);
  if (rc == 0) rc = VerifyBasicResponse(basic);
  if (rc != 0) return rc;

  if (singleResponses.Count() != requestCertIds.Count()) return Reject("Invalid response");
  for (int i = 0; i < singleResponses.Count(); ++i) {
    const OcspSingleResponse* single = singleResponses.At(i);
    if (single == nullptr) return kOutOfMemory;
    if (single->certId.Length() != requestCertIds.GetItemLength(i) ||
        std::memcmp(single->certId.Data(), requestCertIds.GetItem(i), single->certId.Length()) != 0) {
      return Reject("Invalid response");
    }
  }
  return CheckFreshness();
}

// An answer made for another time is refused: one produced or valid only
// after the current time (beyond the allowed clock difference), or one whose
// nextUpdate has passed.
int OcspClient::CheckFreshness() {
  const int64_t now = currentTime != 0 ? currentTime : static_cast<int64_t>(std::time(nullptr));
  const int64_t skew = clockSkewSeconds > 0 ? clockSkewSeconds : 0;
  if (SecondsOf(producedAt) > now + skew) return Reject("The response is not yet valid");
  for (int i = 0; i < singleResponses.Count(); ++i) {
    const OcspSingleResponse* single = singleResponses.At(i);
    if (single == nullptr) return kOutOfMemory;
    if (SecondsOf(single->thisUpdate) > now + skew) return Reject("The response is not yet valid");
    if (!single->nextUpdate.IsEmpty() && SecondsOf(single->nextUpdate) < now - skew) {
      return Reject("The response has expired");
    }
  }
  return 0;
}

int OcspClient::VerifyBasicResponse(const ByteString& basicResponseDer) {
  DerElement basic;
  int rc = basic.Assign(basicResponseDer.Data(), basicResponseDer.Length());
  if (rc == 0) rc = basic.Parse(0);
  if (rc != 0) return rc;
  const DerElement* tbs = ChildAt(basic, 0);
  const DerElement* algorithmDer = ChildAt(basic, 1);
  const DerElement* signatureBits = ChildAt(basic, 2);
  if (signatureBits == nullptr) return kDerElementMissing;
  ByteString signature;
  int bits = 0;
  rc = signatureBits->GetBitString(0, signature, bits);
  if (rc != 0) return rc;
  PackedStringList responseCertificates;
  if (basic.ChildCount() == 4) {
    const DerElement* list = ChildAt(basic, 3)->FirstChild();
    for (const DerElement* c = list != nullptr ? list->FirstChild() : nullptr; rc == 0 && c != nullptr;
         c = c->NextSibling()) {
      rc = responseCertificates.AppendBytes(c->Data(), c->Length());
    }
    if (rc != 0) return rc;
  }

  int i = tbs->FirstChild() != nullptr && tbs->FirstChild()->Tag() == 0xA0 ? 1 : 0;
  const DerElement* responder = ChildAt(*tbs, i);
  if (responder == nullptr) return kDerElementMissing;
  if (responder->Tag() == 0xA2) {
    ByteString keyHash;
    rc = responder->FirstChild() == nullptr ? kDerElementMissing : responder->FirstChild()->GetElement(0, keyHash);
    if (rc == 0) rc = responderId.AppendHex(keyHash.Data(), keyHash.Length());
  } else if (responder->Tag() == 0xA1) {
    rc = responder->FirstChild() == nullptr ? kDerElementMissing
                                            : X509Codec::DecodeNameText(*responder->FirstChild(), &responderId);
  } else {
    return Reject("Unknown ResponderID");
  }
  if (rc == 0) rc = ReadTime(ChildAt(*tbs, i + 1), producedAt);
  const DerElement* responses = ChildAt(*tbs, i + 2);
  if (rc == 0 && responses == nullptr) rc = kDerElementMissing;
  for (const DerElement* s = rc == 0 ? responses->FirstChild() : nullptr; rc == 0 && s != nullptr;
       s = s->NextSibling()) {
    OcspSingleResponse* single = singleResponses.AppendNew();
    rc = single == nullptr ? kOutOfMemory : ParseSingleResponse(*s, *single);
  }
  if (rc == 0 && tbs->ChildCount() > i + 3) rc = ReadExtensions(ChildAt(*tbs, i + 3)->FirstChild(), responseExtensions);
  if (rc != 0) return rc;

  ByteString requestNonce;
  rc = FindExtensionValue(requestExtensions, kNonceOid, requestNonce);
  if (rc == 0 && !requestNonce.IsEmpty()) {
    ByteString responseNonce;
    rc = FindExtensionValue(responseExtensions, kNonceOid, responseNonce);
    if (rc == 0 && (responseNonce.Length() != requestNonce.Length() ||
                    std::memcmp(responseNonce.Data(), requestNonce.Data(), requestNonce.Length()) != 0)) {
      return Reject("Invalid Nonce response");
    }
  }
  if (rc != 0) return rc;

  ByteString responderDer;
  ByteString keyBits;
  ByteString digest;
  ByteString hex;
  for (int k = 0; k < responseCertificates.Count() && responderDer.IsEmpty(); ++k) {
    ByteString der;
    Certificate candidate;
    rc = der.Assign(responseCertificates.GetItem(k), responseCertificates.GetItemLength(k));
    if (rc == 0) rc = X509Codec::DecodeCertificate(der.Data(), der.Length(), candidate);
    if (rc != 0) return rc;
    bool match = false;
    if (responderId.Length() == 40) {
      rc = ExtractPublicKeyBits(candidate.tbs.subjectPublicKeyInfoDer, keyBits);
      if (rc == 0) rc = CertificateFormats::ComputeDigest(keyBits.Data(), keyBits.Length(), "SHA1", digest);
      if (rc == 0) rc = hex.ClearKeepCapacity();
      if (rc == 0) rc = hex.AppendHex(digest.Data(), digest.Length());
      if (rc != 0) return rc;
      match = std::strcmp(hex.CStr(), responderId.CStr()) == 0;
    } else {
      match = NamesEqual(candidate.tbs.subject.CStr(), responderId.CStr());
    }
    if (!match) continue;
    rc = CheckResponderCertificate(der, issuerCertificate);
    if (rc != 0) return rc;
    rc = responderDer.CopyFrom(der);
    if (rc != 0) return rc;
  }
  if (responderDer.IsEmpty()) {
    rc = responderDer.CopyFrom(issuerCertificate);
    if (rc != 0) return rc;
  }
  if (responderDer.IsEmpty()) return Reject("No certificate founded to verify the signature of the response");

  AlgorithmIdentifier algorithm;
  Certificate signer;
  rc = X509Codec::DecodeAlgorithmIdentifier(*algorithmDer, &algorithm);
  if (rc == 0) rc = X509Codec::DecodeCertificate(responderDer.Data(), responderDer.Length(), signer);
  if (rc != 0) return rc;
  if (CertificateFormats::VerifySignature(signer.tbs.subjectPublicKeyInfo.key, signature, *tbs, algorithm) != 0) {
    return Reject("Invalid signature value");
  }
  return 0;
}

int OcspClient::ParseSingleResponse(const ByteString& singleResponseDer, OcspSingleResponse& out) {
  DerElement single;
  int rc = single.Assign(singleResponseDer.Data(), singleResponseDer.Length());
  if (rc == 0) rc = single.Parse(0);
  if (rc != 0) return rc;
  const DerElement* certId = ChildAt(single, 0);
  const DerElement* status = ChildAt(single, 1);
  const DerElement* thisUpdate = ChildAt(single, 2);
  if (thisUpdate == nullptr) return kDerElementMissing;
  rc = out.certId.CopyFrom(*certId);
  if (rc != 0) return rc;
  switch (status->Tag()) {
    case 0x80: out.certStatus = OcspSingleResponse::kGood; break;
    case 0x82: out.certStatus = OcspSingleResponse::kUnknown; break;
    case 0xA1: {
      out.certStatus = OcspSingleResponse::kRevoked;
      rc = ReadTime(status->FirstChild(), out.revocationTime);
      const DerElement* reason = ChildAt(*status, 1);
      if (rc == 0 && status->ChildCount() == 2) {
        int64_t value = 0;
        rc = reason->FirstChild() == nullptr ? kDerElementMissing : reason->FirstChild()->GetInteger(0, value);
        out.revocationReason = static_cast<int32_t>(value);
      }
      if (rc != 0) return rc;
      break;
    }
    default: return Reject("Unknown CertStatus");
  }
  rc = ReadTime(thisUpdate, out.thisUpdate);
  for (const DerElement* extra = thisUpdate->NextSibling(); rc == 0 && extra != nullptr; extra = extra->NextSibling()) {
    if (extra->Tag() == 0xA0) rc = ReadTime(extra->FirstChild(), out.nextUpdate);
    if (extra->Tag() == 0xA1) rc = ReadExtensions(extra->FirstChild(), out.singleExtensions);
  }
  return rc;
}

int OcspClient::FindExtensionValue(LazyPointerArray<CertificateExtension>& extensions, const char* oid,
                                   ByteString& out) {
  out.Clear();
  for (int i = 0; i < extensions.Count(); ++i) {
    const CertificateExtension* extension = extensions.At(i);
    if (extension == nullptr) return kOutOfMemory;
    if (CompareNoCase(extension->oid.CStr(), oid) != 0) continue;
    return extension->GetValueContent(out);
  }
  return 0;
}

bool OcspClient::NamesEqual(const char* a, const char* b) {
  ByteString canonicalA;
  ByteString canonicalB;
  if (CertificateFormats::CanonicalDistinguishedName(a, canonicalA) != 0) return false;
  if (CertificateFormats::CanonicalDistinguishedName(b, canonicalB) != 0) return false;
  return CompareNoCase(canonicalA.CStr(), canonicalB.CStr()) == 0;
}

int OcspClient::CheckResponderCertificate(const ByteString& responderDer, const ByteString& issuerDer) {
  Certificate responder;
  Certificate issuer;
  int rc = X509Codec::DecodeCertificate(responderDer.Data(), responderDer.Length(), responder);
  if (rc == 0) rc = X509Codec::DecodeCertificate(issuerDer.Data(), issuerDer.Length(), issuer);
  if (rc != 0) return rc;
  if (NamesEqual(responder.tbs.subject.CStr(), issuer.tbs.subject.CStr()) &&
      responder.tbs.subjectPublicKeyInfo.key.Equals(issuer.tbs.subjectPublicKeyInfo.key)) {
    return 0;
  }
  if (HasPurpose(responder, kOcspSigningOid) && NamesEqual(responder.tbs.issuer.CStr(), issuer.tbs.subject.CStr()) &&
      CertificateFormats::VerifyIssuedBy(responder, issuer) == 0) {
    return 0;
  }
  return Reject("Untrusted certificate is used to sign the response");
}

}  // namespace velquor
