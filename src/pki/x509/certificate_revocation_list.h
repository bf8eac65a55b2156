// CertificateRevocationList: one DER X.509 CRL (version 1 or 2) read into a
// flat record: the fields a revocation check needs as text, the revoked
// serial numbers beside their revocation dates, and the signed bytes, the
// signature algorithm and the signature bits for the signature check.
// Extensions are skipped, not kept.
#pragma once

#include <cstdint>

#include "foundation/der/der_buffer.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/string_list.h"
#include "pki/x509/algorithm_identifier.h"

namespace velquor {

class CertificateRevocationList {
 public:
  CertificateRevocationList() = default;
  CertificateRevocationList(const CertificateRevocationList&) = delete;
  CertificateRevocationList& operator=(const CertificateRevocationList&) = delete;
  ~CertificateRevocationList();

  // Reads a DER CertificateList (a negative length counts as 0). 0; 447 for
  // fewer than three top-level elements or a missing issuer, thisUpdate or
  // revocationDate; 446 for a malformed element or a time of another type
  // than UTCTime or GeneralizedTime; the algorithm and name readers' codes;
  // 200. Fields stored before a failure keep their values.
  int Parse(const void* data, int32_t length);
  // Every field but the lookup index, which the copy builds again. 0 or 200.
  int CopyFrom(const CertificateRevocationList& other);
  // A copy owned by the caller; null when memory runs out.
  CertificateRevocationList* Clone() const;
  // Appends the CertificateList: the signed bytes as read, the algorithm
  // and the signature bits. 0 or the writer's code.
  int Encode(DerBuffer& out) const;

  // The index of the revoked entry whose serial text equals serialHex
  // (ASCII case ignored), or -1; with equal serials the first. The first
  // call after Parse sorts an index of the list, so each lookup is a binary
  // search.
  int FindRevokedSerial(const char* serialHex);

  int32_t version = 0;                     // 1 for a version 2 CRL, 0 when absent
  AlgorithmIdentifier signatureAlgorithm;  // the outer one
  ByteString issuer;                       // distinguished-name text
  ByteString thisUpdate;                   // four-digit-year time text
  ByteString nextUpdate;                   // empty when absent
  StringList revokedSerials;               // lowercase hex of the INTEGER contents as encoded
  StringList revocationDates;              // same index as revokedSerials
  ByteString tbsCertList;                  // the signed bytes, tag and length included
  ByteString signature;                    // BIT STRING contents without the unused-bits octet

 private:
  struct SerialOrder {
    uint64_t prefix;  // the serial's first 16 hex digits
    int32_t index;    // into revokedSerials
  };
  void DropOrder();

  SerialOrder* order_ = nullptr;  // revokedSerials sorted by prefix, then text
  int32_t orderCount_ = 0;
};

}  // namespace velquor
