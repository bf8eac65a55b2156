// Revocation checks of one certificate: against the CRLs of its
// distribution points and against its OCSP responder. Both fetch over HTTP
// through a temporary HttpClientEngine, one request each, redirects
// followed, 10 s per wait.
#pragma once

#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"

namespace velquor {

class RevocationCheck {
 public:
  // out := the body of a GET of url (POST of the body with its content type
  // when length > 0). 0, 151 for a reply that is not 2xx, or the HTTP
  // engine's code.
  static int FetchRevocationData(const char* url, const char* contentType, const char* body, int length,
                                 ByteString& out);
  // Checks the serial (hexadecimal) against the CRL of each "http://" point
  // of the ", "-separated list, each CRL verified by the candidate
  // (PEM or DER texts) whose subject is its issuer and judged only inside
  // its thisUpdate/nextUpdate window. 0 when not revoked; 280 (status 280)
  // with errorText for a revocation or a failure. A certificate none of
  // whose points could be fetched over HTTP counts as unchecked: 280 with
  // report, else 0.
  static int CheckCrl(const char* points, const char* serialHex, const PackedStringList& candidates, int& status,
                      ByteString& errorText, int report);
  // Asks the certificate's OCSP responder about it, the issuer found among
  // the candidates or at the CA-issuers URL. 0 when good; 275 for revoked,
  // unknown, an issuer not found or an answer that does not match; 280 for
  // a check that could not be made (with report); a decoder's or the OCSP
  // client's code otherwise.
  static int CheckOcsp(const ByteString& certificateDer, const PackedStringList& candidates, ByteString& errorText,
                       int report);
};

}  // namespace velquor
