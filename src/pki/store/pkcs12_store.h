// Pkcs12Store: the contents of one PFX (PKCS#12) file: its certificates and
// key bags with their localKeyId attributes, the MAC fields and a current
// index into the certificates, so that one store entry can stand for any of
// them. Pkcs12KeyBag: one private key with its bag attributes. Copies are
// deep; operations return 0 or the first code of a string or list operation.
#pragma once

#include <cstdint>

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"
#include "pki/x509/asymmetric_key.h"
#include "pki/x509/certificate.h"

namespace velquor {

class Pkcs12KeyBag {
 public:
  Pkcs12KeyBag() = default;
  Pkcs12KeyBag(const Pkcs12KeyBag&) = delete;
  Pkcs12KeyBag& operator=(const Pkcs12KeyBag&) = delete;

  // version, algorithm, then the key with its attributes.
  int CopyFrom(const Pkcs12KeyBag& other);
  Pkcs12KeyBag* Clone() const;

  int32_t version = 0;   // the PrivateKeyInfo version
  ByteString algorithm;  // dotted OID of privateKeyAlgorithm
  AsymmetricKey key;     // its attributes carry the bag attributes
};

class Pkcs12Store {
 public:
  Pkcs12Store() = default;
  Pkcs12Store(const Pkcs12Store&) = delete;
  Pkcs12Store& operator=(const Pkcs12Store&) = delete;
  virtual ~Pkcs12Store();

  // Reads the PFX shell of pfxData: the version INTEGER and, when present,
  // the MacData (digest algorithm, digest, salt, iteration count). The
  // authSafe ContentInfo must be there; its bags are read by the opener.
  // 0; 447 when the PFX SEQUENCE has fewer than two elements; 446 for a
  // malformed element; 200.
  virtual int Parse();

  // Every field of other; the lists become copies of other's elements.
  int CopyFrom(const Pkcs12Store& other);
  Pkcs12Store* Clone() const;

  // The key of the current certificate: the key bag with the same
  // localKeyId; else the key bag whose public key is the certificate's;
  // else the certificate's public key. Without a certificate at the index,
  // the key bag at that index; null when there is none either.
  AsymmetricKey* CurrentKey();
  // The index of the key bag that pairs with the certificate at index (the
  // same localKeyId, else the same public key), or -1.
  int KeyBagOf(int certificateIndex);
  // The index of the certificate that pairs with the key bag at index, or -1.
  int CertificateOf(int keyBagIndex);
  // The certificate at currentIndex, null outside the list.
  Certificate* CurrentCertificate();

  // Thumbprint selector first, then the subject rules; currentIndex moves to
  // the hit (0 when nothing matched). The index, negative when not found.
  int FindSubject(const char* subject);
  // "thumbprint=<hex>" (blanks ignored, any letter case): the index of the
  // first matching certificate, which becomes current, or -1.
  int FindThumbprint(const char* text);
  // The first certificate with exactly these DER bytes becomes current; its
  // index or -1.
  int SelectByEncoded(const char* data, int length);

  int32_t currentIndex = 0;
  PackedStringList certificateKeyIds;  // localKeyId of each certificate bag, in certificate order
  PackedStringList keyBagKeyIds;       // localKeyId of each key bag, in key bag order
  // The friendlyName (its BMPString's bytes, empty without one) of each
  // certificate bag and of each key bag, in the same orders.
  PackedStringList certificateNames;
  PackedStringList keyBagNames;
  ByteString pfxData;
  int32_t version = 3;
  ByteString macAlgorithm;  // dotted OID of the MAC digest
  ByteString macDigest;
  ByteString macSalt;
  int32_t macIterations = 1;
  WipingStringBuffer password;
  ByteString errorText;
  LazyPointerArray<Pkcs12KeyBag> keyBags;
  LazyPointerArray<Certificate> certificates;
};

}  // namespace velquor
