// X509Codec: the stateless ASN.1 codec of the certificate code. Every member
// is static and works only on the objects it is given. Codes: 0 success; 445
// a DER element cannot be encoded, 446 malformed element, 447 element missing
// (the DerBuffer codes); 200 out of memory; -1 an unusable list or key.
#pragma once

#include <cstdint>

#include "foundation/der/der_buffer.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"

namespace velquor {

class AlgorithmIdentifier;
class EcKey;
struct RsaPssParameters;

namespace x509_codes {
constexpr int kUnusable = -1;         // an odd attribute-pair list, a null target, an unlisted curve
constexpr int kEmptyTime = 432;       // EncodeTime of an empty text
constexpr int kBadBmpString = 434;    // a BMPString value that is not UTF-16
}  // namespace x509_codes

class X509Codec {
 public:
  X509Codec() = delete;

  // --- Algorithm identifiers -------------------------------------------------

  // Reads one AlgorithmIdentifier SEQUENCE into a fresh target: the OID text,
  // the second element's complete encoding as parameters and, for
  // id-RSASSA-PSS, the decoded RSASSA-PSS-params. 0, 446, 447 or 200; fields
  // read before a failure keep their values.
  static int DecodeAlgorithmIdentifier(const ByteString& der, AlgorithmIdentifier* target);
  // Overwrites the members of target that the RSASSA-PSS-params SEQUENCE
  // names (matched by tag, any order). 0 or the first failing code.
  static int DecodeRsaPssParameters(const ByteString& der, RsaPssParameters& target);
  // Appends SEQUENCE { OID, parameters }: with withParameters the stored
  // parameter bytes, or NULL when there are none; without, the OID alone.
  // 0, 445 or 200 (out is then unchanged).
  static int EncodeAlgorithmIdentifier(const AlgorithmIdentifier* identifier, DerBuffer& out, int withParameters);

  // --- Distinguished names ---------------------------------------------------

  // Appends the DER Name of a display text, one RDN per attribute. 0, the
  // parser's code, 445 for a keyword that is neither known nor a dotted OID,
  // or a DerBuffer code.
  static int EncodeName(const char* text, DerBuffer& out);
  // Replaces pairs with (OID text, value text) for each attribute of a
  // display text. 0 or 200.
  static int ParseNameText(const char* text, PackedStringList& pairs);
  // Replaces out with the display text of (OID text, DER value element)
  // pairs. 0, -1 (odd item count), 434 (bad BMPString), 446/447 or 200.
  static int FormatAttributePairs(const PackedStringList& pairs, ByteString& out);
  // The printed keyword of an OID of the keyword table, else the OID itself.
  static int KeywordForOid(const ByteString& oid, ByteString& keyword);
  // The OID of a keyword (blanks around and letter case ignored), else the
  // keyword trimmed and upper-cased.
  static int OidForKeyword(const char* keyword, ByteString& oid);
  // Whether a printed value must be enclosed in double quotes; with
  // judgeInner its first and last byte are left out of the judgement.
  static bool NeedsQuoting(const ByteString& value, bool judgeInner);
  // Index of the entry of names that matches text (exactly or canonically,
  // ASCII case ignored; else the first substring match), or -1.
  static int FindDistinguishedName(const PackedStringList& names, const char* text);

  // --- Time values -----------------------------------------------------------

  // Appends a "yyyyMMddHHmmss" UTC text as UTCTime (years 1950-2049) or
  // GeneralizedTime (every other year). 0, 432 for an empty text, 445 or 200.
  static int EncodeTime(const ByteString& time, DerBuffer& out);

  // --- Elliptic-curve domain parameters --------------------------------------

  // Sets key.curveIndex from DER ECParameters: a named curve OID, or explicit
  // prime-field parameters of one of the recognised curves. 0; -1 for an
  // unlisted OID (-1 is stored); 446 for a bad base point or an unrecognised
  // explicit curve; the DER code of the element being read; 200. NULL
  // (implicitCA) and empty input leave the key unchanged and give 0.
  static int DecodeEcParameters(const void* data, int32_t length, EcKey& key);
};

}  // namespace velquor
