// The records that a certificate store entry can hold besides certificates,
// keys and the PKCS#12 and PKCS#7 containers: a key with its certificate, a
// JSON Web Key with its x5c chain, and a PKCS#11 token reference. Copies are
// deep; Clone returns null when memory runs out.
#pragma once

#include <cstdint>

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/strings/inline_string.h"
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

// One JSON Web Key: the key itself, its x5c certificates and a text.
class JwkStore : public AsymmetricKey {
 public:
  JwkStore() = default;

  // Key, chain and text. 0 or 200.
  int CopyFrom(const JwkStore& other);
  JwkStore* Clone() const;
  // The first x5c certificate, or null.
  Certificate* X509() { return chain.At(0); }

  LazyPointerArray<Certificate> chain;
  ByteString text;
};

// A PKCS#11 token reference: the token's certificate, its key (whose
// attributes carry the "PKCS11_" values) and two number-and-text pairs.
class SecurityKeyStore : public Certificate {
 public:
  SecurityKeyStore() = default;

  int CopyFrom(const SecurityKeyStore& other);
  SecurityKeyStore* Clone() const;

  AsymmetricKey key;
  int32_t firstNumber = 0;
  ByteString firstText;
  int32_t secondNumber = 0;
  ByteString secondText;
};

}  // namespace velquor
