// What the cipher-suite choice of a server needs to know about its own
// certificate: the type of its key and, for elliptic-curve and Edwards keys,
// the curve. The certificate object of the engine answers it; tests answer it
// with plain values.
#pragma once

namespace velquor {

class AsymmetricKey;

enum TlsCertificateKeyType : int {
  kTlsKeyNone = 0,  // no certificate or no key: only anonymous suites qualify
  kTlsKeyRsa = 1,
  kTlsKeyDsa = 2,
  kTlsKeyEc = 3,       // a prime curve (curve index 0 P-256, 1 P-384, 2 P-521, ...)
  kTlsKeyEdwards = 4,  // curve index 3 Ed25519, 4 Ed448, 5 X25519, 6 X448
  kTlsKeyRsaPss = 5,   // an RSA key its certificate names id-RSASSA-PSS: PSS signatures alone
};

class TlsCertificateKeySource {
 public:
  // Sets keyType (a TlsCertificateKeyType) and, for EC and Edwards keys, the
  // curve index of the key's public part. 0 or the error of reading the key.
  virtual int ReadCertificateKey(int& keyType, int& curveIndex) = 0;

 protected:
  ~TlsCertificateKeySource() = default;
};

// What signing, verification and premaster encryption need of a certificate
// object: the current key of its store (with its private part when the store
// holds one), or null when there is none.
class TlsCertificateKeyHolder {
 public:
  virtual AsymmetricKey* CurrentKey() = 0;

 protected:
  ~TlsCertificateKeyHolder() = default;
};

}  // namespace velquor
