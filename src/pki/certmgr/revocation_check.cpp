// CRL and OCSP checks over a one-shot HTTP exchange.
#include "pki/certmgr/revocation_check.h"

#include <strings.h>

#include <cstring>
#include <memory>
#include <new>

#include "foundation/text/date_time_format.h"
#include "http/engine/http_client_engine.h"
#include "pki/formats/certificate_formats.h"
#include "pki/store/certificate_store.h"
#include "pki/x509/certificate.h"
#include "pki/x509/certificate_revocation_list.h"
#include "pki/x509/ocsp_client.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

namespace {

// CheckCrl returns this both for a revocation and for a check that could not be made, so only
// errorText tells the two apart. CheckOcsp keeps them separate: a revocation there gives
// kOcspFailed.
constexpr int kUnchecked = 280;
constexpr int kOcspFailed = 275;
constexpr char kSignatureMismatch[] = "Server CRL cert check failed: CRL signature doesn't match CA calculated.";

// The DER bytes of a candidate text: a PEM "CERTIFICATE" block or raw DER.
int CandidateDer(const char* text, int length, ByteString& out) {
  // An armoured BEGIN CERTIFICATE line alone takes 27 characters, so shorter input passes through
  // unchanged. strstr stops at the first NUL rather than at length, so text must be
  // NUL-terminated.
  if (length >= 27 && std::strstr(text, "CERTIFICATE") != nullptr) {
    ByteString pem;
    // The copy limits the text to length bytes and ends it with a NUL, because DecodePem takes no
    // length.
    int rc = pem.Assign(text, length);
    return rc != 0 ? rc : CertificateFormats::DecodePem(pem.CStr(), "CERTIFICATE", out, nullptr);
  }
  return out.Assign(text, length);
}

// Returns the code it was given, so a caller can set the message and leave in one statement.
int Fail(int code, ByteString& errorText, const char* text, const char* tail = nullptr) {
  errorText.Assign(text);
  if (tail != nullptr) errorText.AppendText(tail);
  return code;
}

// The first 14 digits of a "yyyyMMddHHmmss..." text compared with now's.
int CompareWithNow(const ByteString& time, const ByteString& now) {
  // Digits of fixed width sort as text in time order: "20250101000000" against "20250630120000"
  // gives a negative result. Anything after the seconds, such as a zone letter, is ignored.
  return std::strncmp(time.CStr(), now.CStr(), 14);
}

}  // namespace

int RevocationCheck::FetchRevocationData(const char* url, const char* contentType, const char* body, int length,
                                         ByteString& out) {
  std::unique_ptr<HttpClientEngine> http(new (std::nothrow) HttpClientEngine);
  if (!http) return 200;
  http->Reset();
  http->SetProxyAutoDetect(1);
  http->FollowRedirects = 1;
  http->TimeoutInMilliseconds = false;
  http->SetTimeout(10, true);
  int rc = http->SetContentType(contentType != nullptr ? contentType : "");
  if (rc == 0 && body != nullptr && length > 0) rc = http->PostData.Assign(body, length);
  // The choice between POST and GET repeats the test that filled PostData, so an empty body with a
  // content type still goes out as a GET.
  if (rc == 0) rc = body != nullptr && length > 0 ? http->Post(url) : http->Get(url);
  // out is written only after a successful exchange; on an HTTP failure it keeps its former
  // content.
  if (rc == 0) rc = out.CopyFrom(http->TransferredData);
  // Runs on the failure paths too, so the connection is closed whatever rc holds, and rc still
  // carries the first failure.
  http->SetConnected(false, 0);
  return rc;
}

int RevocationCheck::CheckCrl(const char* points, const char* serialHex, const PackedStringList& candidates,
                              int& status, ByteString& errorText, int report) {
  errorText.Clear();
  ByteString list;
  int rc = list.Assign(points != nullptr ? points : "");
  if (rc != 0) return rc;
  list.TrimWhitespace();
  if (list.IsEmpty()) {
    // report decides how a check that could not be made ends: nonzero gives 280 with a message,
    // zero gives 0. status is written only together with a 280 result, so a caller must set it
    // beforehand.
    if (!report) return 0;
    status = kUnchecked;
    return Fail(kUnchecked, errorText, "CRL check failed: CRL is not supported by the certificate.");
  }
  // The candidates' certificates, parsed once.
  LazyPointerArray<Certificate> issuers;
  // Decoding comes before any fetch. One candidate that does not decode ends the check with its
  // code, even if it is not the issuer of any list.
  for (int i = 0; i < candidates.Count(); ++i) {
    ByteString der;
    if ((rc = CandidateDer(candidates.GetItem(i), candidates.GetItemLength(i), der)) != 0) return rc;
    Certificate* c = issuers.AppendNew();
    if (c == nullptr) return 200;
    if ((rc = X509Codec::DecodeCertificate(der.Data(), der.Length(), *c)) != 0) return rc;
  }
  ByteString now;
  if ((rc = DateTimeFormat::FormatDaysFromNow(0, now, "yyyyMMddHHmmss")) != 0) return rc;
  int checked = 0;
  const char* p = list.CStr();
  while (*p != '\0') {
    const char* end = std::strstr(p, ", ");
    ByteString url;
    url.Assign(p, end != nullptr ? static_cast<int>(end - p) : static_cast<int>(std::strlen(p)));
    url.TrimWhitespace();
    p = end != nullptr ? end + 2 : p + std::strlen(p);
    // Only plain HTTP points are fetched; https and ldap points stay unchecked.
    if (url.Length() < 7 || strncasecmp(url.CStr(), "http://", 7) != 0) continue;
    ByteString body;
    if (FetchRevocationData(url.CStr(), nullptr, nullptr, 0, body) != 0) {
      // A failed fetch ends the whole check, with or without report; the remaining points are not
      // tried.
      if (!report) return 0;
      status = kUnchecked;
      return Fail(kUnchecked, errorText, "Failed to get a valid response from the CRL server: ", url.CStr());
    }
    CertificateRevocationList crl;
    if ((rc = crl.Parse(body.Data(), body.Length())) != 0) {
      // A CRL is served as one DER CertificateList (RFC 5280, 4.2.1.13).
      return Fail(rc, errorText, "Failed to decode the CRL (a DER CertificateList) from the CRL server: ", url.CStr());
    }
    // The issuer is looked up by the name in the list itself, not by the checked certificate's
    // issuer. The first candidate with that subject is taken.
    Certificate* issuer = nullptr;
    for (int i = 0; issuer == nullptr && i < issuers.Count(); ++i) {
      if (CertificateFormats::SameDistinguishedName(crl.issuer.CStr(), issuers.At(i)->tbs.subject.CStr())) {
        issuer = issuers.At(i);
      }
    }
    // Nothing in the list is judged before its signature verifies, so this must stay ahead of the
    // date and serial tests. The null test comes first because the verification dereferences
    // issuer. report does not soften this failure.
    if (issuer == nullptr || CertificateFormats::VerifySignature(issuer->tbs.subjectPublicKeyInfo.key, crl.signature,
                                                                 crl.tbsCertList, crl.signatureAlgorithm) != 0) {
      status = kUnchecked;
      return Fail(kUnchecked, errorText, kSignatureMismatch);
    }
    // A list not yet valid or past its next update says nothing about now.
    if (CompareWithNow(crl.thisUpdate, now) > 0 || (!crl.nextUpdate.IsEmpty() && CompareWithNow(crl.nextUpdate, now) < 0)) {
      if (!report) return 0;
      status = kUnchecked;
      return Fail(kUnchecked, errorText, "CRL check failed: the CRL is outside its validity period: ", url.CStr());
    }
    // Counts only lists that were fetched, verified and current, which is what the test after the
    // loop relies on.
    ++checked;
    for (int i = 0; i < crl.revokedSerials.Count(); ++i) {
      // Serials are compared as numbers, so "00A1" matches "A1". revocationDates runs parallel to
      // revokedSerials, so the same index gives the date.
      if (CertificateFormats::SerialNumbersEqual(crl.revokedSerials.Get(i), serialHex)) {
        status = kUnchecked;
        errorText.Format("The certificate was revoked. The revocation date is: %s", crl.revocationDates.Get(i));
        return kUnchecked;
      }
    }
  }
  if (checked == 0 && report) {
    status = kUnchecked;
    return Fail(kUnchecked, errorText, "CRL check failed: no distribution point of the certificate can be checked.");
  }
  return 0;
}

int RevocationCheck::CheckOcsp(const ByteString& certificateDer, const PackedStringList& candidates,
                               ByteString& errorText, int report) {
  errorText.Clear();
  Certificate certificate;
  int rc = X509Codec::DecodeCertificate(certificateDer.Data(), certificateDer.Length(), certificate);
  if (rc != 0) return rc;
  ByteString responder;
  ByteString caIssuers;
  certificate.GetOcspUrl(responder);
  certificate.GetCaIssuersUrl(caIssuers);
  if (responder.IsEmpty()) {
    return report ? Fail(kUnchecked, errorText, "OCSP check failed: OCSP is not supported by the certificate.") : 0;
  }
  ByteString issuerDer;
  // The loop ends once issuerDer is filled, so the first matching candidate wins.
  for (int i = 0; issuerDer.IsEmpty() && i < candidates.Count(); ++i) {
    ByteString der;
    if ((rc = CandidateDer(candidates.GetItem(i), candidates.GetItemLength(i), der)) != 0) return rc;
    Certificate candidate;
    if ((rc = X509Codec::DecodeCertificate(der.Data(), der.Length(), candidate)) != 0) return rc;
    // A matching name alone does not prove the issuer, because different keys can stand under one
    // name. The signature is verified only once the names agree.
    if (CertificateFormats::SameDistinguishedName(candidate.tbs.subject.CStr(), certificate.tbs.issuer.CStr()) &&
        CertificateFormats::VerifyIssuedBy(certificate, candidate) == 0) {
      issuerDer.CopyFrom(der);
    }
  }
  if (issuerDer.IsEmpty()) {
    // Without a URL to fetch from there is no way left to find the issuer, so this gives 275
    // whatever report says.
    if (caIssuers.IsEmpty()) {
      return Fail(kOcspFailed, errorText, "Failed to find the Issuer of the certificate: ", certificate.tbs.issuer.CStr());
    }
    ByteString fetched;
    if (FetchRevocationData(caIssuers.CStr(), nullptr, nullptr, 0, fetched) != 0) {
      return report ? Fail(kUnchecked, errorText, "Failed to get the Issuer from the url: ", caIssuers.CStr()) : 0;
    }
    CertificateStore store;
    if (store.Open(fetched.Data(), fetched.Length(), false, "", nullptr, nullptr) != 0) {
      return Fail(kUnchecked, errorText, "Failed to decode the Issuer certificate");
    }
    PodArray<Certificate*> found;
    if ((rc = store.CollectCertificates(found)) != 0) return rc;
    // The reply can hold several certificates, so each faces the same name and signature test as
    // the candidates did.
    for (int i = 0; issuerDer.IsEmpty() && i < found.Count(); ++i) {
      Certificate* c = found.Get(i);
      if (CertificateFormats::SameDistinguishedName(c->tbs.subject.CStr(), certificate.tbs.issuer.CStr()) &&
          CertificateFormats::VerifyIssuedBy(certificate, *c) == 0) {
        DerBuffer der;
        if ((rc = X509Codec::EncodeCertificate(*c, der)) != 0) return rc;
        issuerDer.Assign(der.Data(), der.Length());
      }
    }
    if (issuerDer.IsEmpty()) {
      return Fail(kOcspFailed, errorText, "Failed to find the Issuer of the certificate: ", certificate.tbs.issuer.CStr());
    }
  }
  // One client serves both directions: BuildRequest needs the issuer and the certificate set
  // first, and ParseResponse matches the answer against that request.
  OcspClient client;
  client.issuerCertificate.CopyFrom(issuerDer);
  client.certificates.AppendBytes(certificateDer.Data(), certificateDer.Length());
  ByteString request;
  if ((rc = client.BuildRequest(request)) != 0) return Fail(rc, errorText, client.errorText.CStr());
  ByteString answer;
  if (FetchRevocationData(responder.CStr(), "application/ocsp-request", request.Data(), request.Length(), answer) != 0) {
    return report ? Fail(kUnchecked, errorText, "Failed to get a valid response from the OCSP server: ",
                         responder.CStr())
                  : 0;
  }
  // The client matches each answer's CertID with the request's and checks
  // its thisUpdate/nextUpdate window before anything is judged.
  if ((rc = client.ParseResponse(answer.Data(), answer.Length())) != 0) {
    return Fail(rc, errorText, client.errorText.CStr());
  }
  // One certificate was asked about, so exactly one answer is accepted; this also guards the
  // access to element 0.
  if (client.singleResponses.Count() != 1) {
    return Fail(kOcspFailed, errorText, "OCSP response doesn't match request");
  }
  OcspSingleResponse* single = client.singleResponses.At(0);
  // OCSP numbers the states 0 good, 1 revoked and 2 unknown. Neither failure depends on report,
  // because the responder did answer.
  if (single->certStatus == 2) return Fail(kOcspFailed, errorText, "Unknown certificate");
  if (single->certStatus == 1) {
    errorText.Format("Certificate is revoked, RevocationTime: %s, RevokeReason: %d", single->revocationTime.CStr(),
                     single->revocationReason);
    return kOcspFailed;
  }
  return 0;
}

}  // namespace velquor
