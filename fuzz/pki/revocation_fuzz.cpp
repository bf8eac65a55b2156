// CRLs and OCSP responses from arbitrary bytes. The whole input goes
// through the CRL reader and a serial lookup; then the first two bytes give
// the length of an issuer certificate that follows, and the rest is read as
// an OCSPResponse by a client with that issuer and a request built for the
// issuer itself (so that CertID matching, responder entitlement and the
// signature check run), and as a SingleResponse and a BasicOCSPResponse.

#include <cstddef>
#include <cstdint>

#include "pki/x509/certificate_revocation_list.h"
#include "pki/x509/ocsp_client.h"

using namespace velquor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 17)) return 0;
  const int32_t length = static_cast<int32_t>(size);
  {
    CertificateRevocationList crl;
    if (crl.Parse(data, length) == 0 && crl.revokedSerials.Count() > 0) {
      if (crl.FindRevokedSerial(crl.revokedSerials.Get(0)) < 0) __builtin_trap();
    }
  }
  if (size < 2) return 0;
  const int32_t issuerLength = (data[0] << 8) | data[1];
  if (issuerLength > length - 2) return 0;
  OcspClient client;
  client.issuerCertificate.Assign(data + 2, issuerLength);
  client.certificates.AppendBytes(data + 2, issuerLength);
  client.sendNonce = 0;
  client.currentTime = 1;
  ByteString request;
  client.BuildRequest(request);
  const uint8_t* rest = data + 2 + issuerLength;
  const int32_t restLength = length - 2 - issuerLength;
  client.ParseResponse(rest, restLength);
  ByteString der;
  der.Assign(rest, restLength);
  OcspSingleResponse single;
  client.ParseSingleResponse(der, single);
  client.VerifyBasicResponse(der);
  return 0;
}
