// CertificateFormats: the stateless codecs of the certificate and key formats
// (static members only). Each member works only on the objects it is given.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

class AlgorithmIdentifier;
class AsymmetricKey;

namespace certificate_format_codes {
constexpr int kMalformedName = 446;  // CanonicalDistinguishedName: text that is no name
}  // namespace certificate_format_codes

class CertificateFormats {
 public:
  CertificateFormats() = delete;

  // out := the canonical text of a distinguished-name display text: pairs
  // keyword=value joined by ",", keywords upper-cased with their aliases
  // folded, sorted by keyword and then value. Empty text gives "" and 0.
  // Text that is no name gives "" and 446, so that a malformed name equals
  // nothing, not even the empty name. When memory runs out during the
  // build, out is the input unchanged (0, or the copy's code).
  static int CanonicalDistinguishedName(const char* text, ByteString& out);
  // Reads one token at cursor: a double-quoted run (backslash escapes kept),
  // a single "=" or ",", or the trimmed text up to the next unescaped "=" or
  // ",". An unclosed quote gives an empty token and leaves cursor where it
  // was, as does the end of the text. 0 or 200.
  static int NextNameToken(const char*& cursor, ByteString& token);
  // Digits and single dots, at least one dot, none at either end.
  static bool IsDottedOid(const char* text);

  // out := the digest of the data with a provider hash name; 9998 for a
  // name that is no hash, else 0 or the provider's code.
  static int ComputeDigest(const void* data, int32_t length, const char* hashName, ByteString& out);
  // 0 when signature is a valid signature of data under the key and the
  // algorithm (its hash, or RSASSA-PSS parameters), -1 when it is not or the
  // key holder has no usable key, 9998 for a hash the provider does not
  // know, else the provider's code. DSA and ECDSA values may be DER or r||s.
  static int VerifySignature(AsymmetricKey& key, const ByteString& signature, const ByteString& data,
                             const AlgorithmIdentifier& algorithm);

  // Store types: the name text of a code ("Unknown" for one outside the
  // table), whether its store data is read as a path when such a file
  // exists, and whether a store of detected type satisfies a requested one
  // (requested 0, 1 and 99 take any).
  static const char* StoreTypeName(int type);
  static int IsFileStoreType(int type);
  static bool StoreTypeAccepts(int requested, int detected);
};

}  // namespace velquor
