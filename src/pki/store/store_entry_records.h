// The records that a certificate store entry can hold besides certificates,
// keys and the PKCS#12 and PKCS#7 containers: a key with its certificate, a
// JSON Web Key with its x5c chain, and a PKCS#11 token reference. Copies are
// deep; Clone returns null when memory runs out.
#pragma once

#include <cstdint>

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"
#include "pki/x509/asymmetric_key.h"
#include "pki/x509/certificate.h"

namespace velquor {

class KeyCertificatePair {
 public:
  KeyCertificatePair() = default;
  KeyCertificatePair(const KeyCertificatePair&) = delete;
  KeyCertificatePair& operator=(const KeyCertificatePair&) = delete;

  int CopyFrom(const KeyCertificatePair& other);
  KeyCertificatePair* Clone() const;

  AsymmetricKey key;
  Certificate certificate;
};

// One JSON Web Key: the key itself (RSA, EC or OKP), every member of the
// object as an attribute "JWK_<json type>_<name>" holding the member's text,
// and the certificates of its x5c member.
class JwkStore : public AsymmetricKey {
 public:
  JwkStore() = default;

  // Reads one JWK object (a NUL-terminated text). 0; 271 for a text that is
  // no usable key (no or unknown "kty" or "crv", no members, a missing "n",
  // "e", "x" or "y", a member given twice); 1401 for an EC point off the
  // curve or not that of "d", or an OKP "x" that is not the key of "d"; the
  // JSON, Base64, PEM and certificate decoders' codes. A failed parse leaves
  // the key partly filled.
  int Parse(const char* input);
  // The "nbf" / "exp" seconds as local time, else the first certificate's
  // dates, formatted with the pattern; "" without either. Valid until the
  // next call.
  const char* GetNotBefore(const char* pattern);
  const char* GetExpiration(const char* pattern);

  // Key, chain and text. 0 or 200.
  int CopyFrom(const JwkStore& other);
  JwkStore* Clone() const;
  // The first x5c certificate, or null.
  Certificate* X509() { return chain.At(0); }

  LazyPointerArray<Certificate> chain;
  ByteString text;  // the last formatted date

 private:
  const char* FormatDate(const char* attribute, bool notBefore, const char* pattern);
};

// A PKCS#11 token reference: the module path, the slot and token texts, the
// object handles and key id as "PKCS11_" fields, the token's certificate (this
// object; empty when the reference carries only a public key) and its public
// key, whose attributes repeat the fields. The reference is only kept and
// handed on: no module is ever loaded from the path.
class SecurityKeyStore : public Certificate {
 public:
  SecurityKeyStore() = default;

  // Reads the text form: the module path line, then a PEM "SECURITY KEY"
  // block whose DER SEQUENCE holds 14 or 15 field values. 0; 202 for an
  // empty text, no first line or fewer than 14 fields; the PEM, DER,
  // certificate and key readers' codes (fields read before stay).
  int Load(const char* text);
  // Appends the field; 0 or 200.
  int AddField(const char* name, const char* value, int length);
  // The value of the first field of that name, "" when none.
  const char* Field(const char* name) const;

  int CopyFrom(const SecurityKeyStore& other);
  SecurityKeyStore* Clone() const;

  AsymmetricKey key;
  PackedStringList fieldNames;
  PackedStringList fieldValues;
};

}  // namespace velquor
