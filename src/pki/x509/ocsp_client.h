// OcspClient: the OCSP client object of a revocation check. It holds the
// issuer certificate and the certificates to check, builds the DER
// OCSPRequest (remembering the CertID of every Request), and checks a DER
// OCSPResponse against that request: successful basic response, signature
// by the issuer or by a delegated responder the issuer entitled, nonce,
// CertIDs one for one, and the freshness of the answer. Each failure of the
// response check leaves a message in errorText and returns 275.
#pragma once

#include <cstdint>

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/der/der_buffer.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"
#include "pki/x509/certificate.h"

namespace velquor {

class AsymmetricKey;

namespace ocsp_codes {
constexpr int kBadName = -1;            // a requestorName without a known prefix
constexpr int kResponseRejected = 275;  // the response check failed (errorText says why)
}  // namespace ocsp_codes

// One SingleResponse as received.
class OcspSingleResponse {
 public:
  static constexpr int32_t kGood = 0;
  static constexpr int32_t kRevoked = 1;
  static constexpr int32_t kUnknown = 2;

  OcspSingleResponse() = default;
  OcspSingleResponse(const OcspSingleResponse&) = delete;
  OcspSingleResponse& operator=(const OcspSingleResponse&) = delete;

  // Every field and a clone of each extension; 0 or the first failure (200).
  int CopyFrom(const OcspSingleResponse& source);
  // A copy owned by the caller; null when memory runs out.
  OcspSingleResponse* Clone() const;

  ByteString certId;             // the complete CertID DER as received
  int32_t certStatus = kUnknown;
  ByteString revocationTime;     // "yyyyMMddHHmmss"; empty unless revoked
  int32_t revocationReason = 0;  // CRLReason, 0 when absent
  ByteString thisUpdate;         // "yyyyMMddHHmmss"
  ByteString nextUpdate;         // "yyyyMMddHHmmss"; empty when absent
  LazyPointerArray<CertificateExtension> singleExtensions;
};

class OcspClient {
 public:
  OcspClient();
  OcspClient(const OcspClient&) = delete;
  OcspClient& operator=(const OcspClient&) = delete;
  ~OcspClient() = default;

  // Empties the request inputs, hashAlgorithm "SHA1", no signer, nonce on,
  // then ClearResponse. errorText and requestCertIds stay. Always 0.
  int Clear();
  // out := the DER OCSPRequest of the inputs; requestCertIds is rebuilt.
  // With sendNonce and no nonce among requestExtensions a fresh random
  // nonce is added there first. 0, -1 for a signer certificate without a
  // key, or the first error (out then unchanged).
  int BuildRequest(ByteString& out);
  // out := CertID { hash AlgorithmIdentifier, issuerNameHash, issuerKeyHash,
  // the certificate's serial INTEGER as encoded }. 0 or the decoder's,
  // digest's or DER writer's code.
  int EncodeCertId(const char* hashName, const ByteString& issuerDer, const ByteString& certificateDer,
                   ByteString& out);
  // Appends the GeneralName of a prefixed text ("email:", "uri:", "dns:",
  // "rid:", "ip:", "dirname:"); nothing for null or empty text. 0, -1 for an
  // unknown prefix or an "ip:" value of other than four parts, or a DER code.
  int EncodeGeneralName(DerBuffer& der, const char* text);
  // Appends SEQUENCE { Extension... }; nothing for an empty list.
  int EncodeExtensions(DerBuffer& der, LazyPointerArray<CertificateExtension>& extensions);
  // Appends the optionalSignature Signature of the TBSRequest bytes, its
  // algorithm chosen by the key's type, with the signer certificate.
  int SignRequest(DerBuffer& der, const void* tbs, int32_t tbsLength, AsymmetricKey& key, Certificate& certificate);
  // out := the subjectPublicKey bits of a DER SubjectPublicKeyInfo; 446 with
  // errorText for a top element of other than two children.
  int ExtractPublicKeyBits(const ByteString& spkiDer, ByteString& out);

  // 0 when the response is successful, basic, signed by an entitled
  // responder, nonce-consistent, fresh, and answers exactly the requests of
  // the last BuildRequest; 275 with errorText for a failed check, the DER
  // and reader codes otherwise.
  int ParseResponse(const void* data, int32_t length);
  // Empties responderId, producedAt, singleResponses, responseExtensions. 0.
  int ClearResponse();
  int VerifyBasicResponse(const ByteString& basicResponseDer);
  int ParseSingleResponse(const ByteString& singleResponseDer, OcspSingleResponse& out);
  // out := the contents of the first element of the extnValue of the first
  // extension with that OID (ASCII case ignored); 0 and empty when none.
  int FindExtensionValue(LazyPointerArray<CertificateExtension>& extensions, const char* oid, ByteString& out);
  // Canonical forms equal, ASCII case ignored; a malformed name equals nothing.
  bool NamesEqual(const char* a, const char* b);
  // 0 when the responder certificate is the issuer itself (same subject and
  // key) or a delegated OCSP signer issued and signed by the issuer; 275
  // with errorText otherwise, or a decoder's code.
  int CheckResponderCertificate(const ByteString& responderDer, const ByteString& issuerDer);

  // Request side.
  ByteString issuerCertificate;
  PackedStringList certificates;
  LazyPointerArray<CertificateExtension> requestExtensions;
  ShortString hashAlgorithm;
  ByteString requestorName;
  Certificate* signerCertificate = nullptr;  // not owned
  AsymmetricKey* signerKey = nullptr;        // not owned
  PackedStringList requestCertIds;
  // A request nonce is generated when the caller set none; a responder that
  // does not echo it then fails the check.
  int32_t sendNonce = 1;
  // Allowed clock difference to the responder, and the time the answer is
  // judged at (seconds since 1970; 0 reads the system clock).
  int32_t clockSkewSeconds = 300;
  int64_t currentTime = 0;

  // Response side.
  ByteString responderId;
  ByteString producedAt;
  LazyPointerArray<OcspSingleResponse> singleResponses;
  LazyPointerArray<CertificateExtension> responseExtensions;
  ByteString errorText;

 private:
  int Reject(const char* text);
  int CheckFreshness();
};

}  // namespace velquor
