// CertificateKeyOps: signing, verification and RSA premaster encryption with
// the key of a certificate (the current key of a certificate object) or with
// a key given directly. The algorithm follows the key type: RSA (PKCS#1 v1.5
// or PSS over a digest), DSA and ECDSA over a digest, EdDSA over the message
// itself. Every call works on a fresh provider and a fresh key copy that are
// released before it returns.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

class AsymmetricKey;
class TlsCertificateKeyHolder;

namespace certificate_key_codes {
constexpr int kNoKey = 144;               // no current key, or key type 0
constexpr int kNoRsaPrivateKey = 1111;    // RSA: neither the private exponent nor both primes
constexpr int kNoPrivateKey = 1404;       // another type without its private part
constexpr int kCannotSignDigest = 1410;   // Edwards or unknown type given a digest
constexpr int kNotRsa = 9998;             // encryption with a key that is not RSA
}  // namespace certificate_key_codes

class CertificateKeyOps {
 public:
  // hashName as the provider knows it ("SHA256", "MD5SHA1" = the 36-byte
  // MD5 and SHA-1 pair, ...); usePss 1 for RSA-PSS (salt as long as the
  // digest); derSignature 1 for DER DSA and ECDSA signatures, 0 for raw
  // r || s. The signature is appended to out. 0 or a code of the table above
  // or of the provider.
  static int Sign(AsymmetricKey& key, const uint8_t* data, int length, const char* hashName, int usePss,
                  int derSignature, ByteString& out);
  static int Sign(TlsCertificateKeyHolder* certificate, const uint8_t* data, int length, const char* hashName,
                  int usePss, int derSignature, ByteString& out);
  static int SignHash(AsymmetricKey& key, const uint8_t* digest, int length, const char* hashName, int usePss,
                      int derSignature, ByteString& out);
  static int SignHash(TlsCertificateKeyHolder* certificate, const uint8_t* digest, int length, const char* hashName,
                      int usePss, int derSignature, ByteString& out);

  // valid = 1 when the signature verifies (0 is returned for a bad one).
  // saltLength -1: as long as the digest; strictDigestInfo 1: PKCS#1 v1.5
  // compares the whole DigestInfo. DSA and ECDSA take DER or raw r || s.
  static int Verify(AsymmetricKey& key, const uint8_t* signature, int signatureLength, const uint8_t* data,
                    int length, const char* hashName, int usePss, int saltLength, int strictDigestInfo,
                    int32_t& valid);
  static int Verify(TlsCertificateKeyHolder* certificate, const uint8_t* signature, int signatureLength,
                    const uint8_t* data, int length, const char* hashName, int usePss, int saltLength,
                    int strictDigestInfo, int32_t& valid);
  static int VerifyHash(AsymmetricKey& key, const uint8_t* signature, int signatureLength, const uint8_t* digest,
                        int length, const char* hashName, int usePss, int saltLength, int strictDigestInfo,
                        int32_t& valid);
  static int VerifyHash(TlsCertificateKeyHolder* certificate, const uint8_t* signature, int signatureLength,
                        const uint8_t* digest, int length, const char* hashName, int usePss, int saltLength,
                        int strictDigestInfo, int32_t& valid);

  // RSA PKCS#1 v1.5 with the public, respectively private, key of the
  // certificate; the result is appended to out. 144, 9998, 1111 or the
  // provider's code.
  static int Encrypt(TlsCertificateKeyHolder* certificate, const uint8_t* data, int length, ByteString& out);
  static int Decrypt(TlsCertificateKeyHolder* certificate, const uint8_t* data, int length, ByteString& out);
};

}  // namespace velquor
