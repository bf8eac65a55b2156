// AlgorithmIdentifier: an algorithm as dotted OID text with its parameters
// element kept as received (tag, length and contents), so that an identifier
// read and written again is unchanged. For id-RSASSA-PSS it also owns the
// decoded RSASSA-PSS-params (RFC 4055), which the signature verifier reads;
// that record is never written.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

constexpr const char* kRsaPssOid = "1.2.840.113549.1.1.10";
constexpr const char* kMgf1Oid = "1.2.840.113549.1.1.8";

struct RsaPssParameters;

class AlgorithmIdentifier {
 public:
  AlgorithmIdentifier() = default;
  AlgorithmIdentifier(const AlgorithmIdentifier&) = delete;
  AlgorithmIdentifier& operator=(const AlgorithmIdentifier&) = delete;
  virtual ~AlgorithmIdentifier();

  // Takes the source's algorithm and parameters and a copy of its RSASSA-PSS
  // record (the target's own record is deleted first). 0 or 200; on failure
  // the fields assigned before it keep their new values.
  int CopyFrom(const AlgorithmIdentifier& source);
  // A new identifier copied from this one (the caller owns it); null when
  // memory runs out.
  AlgorithmIdentifier* Clone() const;

  ByteString algorithm;                      // dotted OID text, empty when unset
  ByteString parameters;                     // complete parameters element, empty when absent
  RsaPssParameters* pssParameters = nullptr;  // owned; only for id-RSASSA-PSS
};

struct RsaPssParameters {
  RsaPssParameters();
  RsaPssParameters(const RsaPssParameters&) = delete;
  RsaPssParameters& operator=(const RsaPssParameters&) = delete;

  // Copies every member in declaration order; the first failing code (200).
  int CopyFrom(const RsaPssParameters& source);

  AlgorithmIdentifier hashAlgorithm;         // [0], default SHA-1 without parameters
  ByteString maskGenAlgorithm;               // [1] OID, default MGF1
  AlgorithmIdentifier maskGenHashAlgorithm;  // MGF1's hash; only its algorithm is filled
  int32_t saltLength = 20;                   // [2]
  int32_t trailerField = 1;                  // [3]
};

}  // namespace velquor
