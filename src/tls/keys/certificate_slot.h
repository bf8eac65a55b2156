// TlsCertificateSlot: the certificate of one side as a connection-state
// record keeps it: the encoded certificate and its key (the private part
// when this side owns it). It stands in for the certificate object of the
// components, which will give the same answers once it serves the engine.
#pragma once

#include "foundation/strings/inline_string.h"
#include "pki/x509/asymmetric_key.h"
#include "tls/suites/certificate_key_type.h"

namespace velquor {

class TlsCertificateSlot : public TlsCertificateKeyHolder, public TlsCertificateKeySource {
 public:
  TlsCertificateSlot() = default;
  TlsCertificateSlot(const TlsCertificateSlot&) = delete;
  TlsCertificateSlot& operator=(const TlsCertificateSlot&) = delete;
  ~TlsCertificateSlot() = default;

  // Empties the certificate and the key. 0.
  int Clear();
  // Encoded certificate and key with its private part. 0 or 200.
  int CopyFrom(const TlsCertificateSlot& other);
  // Encoded := the DER bytes, Key := the public key of the certificate they
  // hold. 0 or the decoder's code (the slot then emptied).
  int SetCertificate(const char* der, int length);
  // The slot holds a certificate or a key.
  bool IsLoaded() const { return !Encoded.IsEmpty() || Key.type != AsymmetricKey::kNone; }

  AsymmetricKey* CurrentKey() override { return Key.type != AsymmetricKey::kNone ? &Key : nullptr; }
  int ReadCertificateKey(int& keyType, int& curveIndex) override;

  ByteString Encoded;
  AsymmetricKey Key;
};

}  // namespace velquor
