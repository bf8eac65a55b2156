#include "tls/keys/certificate_key_ops.h"

#include "crypto/provider/crypto_provider.h"
#include "crypto/pubkey/dsa_key.h"
#include "crypto/pubkey/ec_key.h"
#include "crypto/pubkey/key_material.h"
#include "foundation/core/result_codes.h"
#include "pki/x509/asymmetric_key.h"
#include "tls/suites/certificate_key_type.h"

namespace velquor {

namespace {

using namespace certificate_key_codes;

AsymmetricKey* KeyOf(TlsCertificateKeyHolder* certificate) {
  AsymmetricKey* key = certificate != nullptr ? certificate->CurrentKey() : nullptr;
  return key != nullptr && key->type != AsymmetricKey::kNone ? key : nullptr;
}

bool HasRsaPrivatePart(const RsaKey& key) {
  return !key.n.IsEmpty() && (!key.d.IsEmpty() || (!key.p.IsEmpty() && !key.q.IsEmpty()));
}

// digest = hash(data) with the named hash. 0, 2001 for a name the provider
// does not know, or the hash's code.
int HashMessage(const uint8_t* data, int length, const char* hashName, ByteString& digest) {
  const int id = CryptoProvider::HashIdFromName(hashName);
  if (id < 0) return kUnsupportedAlgorithm;
  return CryptoProvider::ComputeHash(id, data, length, digest);
}

}  // namespace

int CertificateKeyOps::SignHash(AsymmetricKey& key, const uint8_t* digest, int length, const char* hashName,
                                int usePss, int derSignature, ByteString& out) {
  CryptoProvider provider;
  switch (key.type) {
    case AsymmetricKey::kNone:
      return kNoKey;
    case AsymmetricKey::kEc: {
      EcKey ec;
      int rc = key.GetEcKey(ec, 0);
      if (rc != kOk) return rc;
      if (ec.privateScalar.IsEmpty()) return kNoPrivateKey;
      rc = provider.SetEcKey(ec, 0);
      return rc != kOk ? rc : provider.EcdsaSign(digest, length, out, derSignature);
    }
    case AsymmetricKey::kDsa: {
      DsaKey dsa;
      int rc = key.GetDsaKey(dsa, 0);
      if (rc == kOk) rc = provider.SetDsaKey(dsa, 0);
      return rc != kOk ? rc : provider.DsaSign(digest, length, out, derSignature);
    }
    case AsymmetricKey::kRsa: {
      RsaKey rsa;
      int rc = key.GetRsaKey(rsa, 0);
      if (rc == kOk) rc = rsa.PadComponents();
      if (rc != kOk && rsa.n.IsEmpty()) return kNoRsaPrivateKey;
      if (rc != kOk) return rc;
      if (!HasRsaPrivatePart(rsa)) return kNoRsaPrivateKey;
      rc = provider.SetRsaKey(rsa, 0);
      return rc != kOk ? rc : provider.RsaSign(digest, length, hashName, out, usePss, -1);
    }
    default:
      return kCannotSignDigest;
  }
}

int CertificateKeyOps::Sign(AsymmetricKey& key, const uint8_t* data, int length, const char* hashName, int usePss,
                            int derSignature, ByteString& out) {
  if (key.type == AsymmetricKey::kEdwards) {
    EcKey ed;
    CryptoProvider provider;
    int rc = key.GetEcKey(ed, 0);
    if (rc == kOk) rc = provider.SetEcKey(ed, 0);
    return rc != kOk ? rc : provider.EdDsaSign(data, length, out, 0, nullptr, 0);
  }
  if (key.type == AsymmetricKey::kNone) return kNoKey;
  WipingStringBuffer digest;
  const int rc = HashMessage(data, length, hashName, digest);
  return rc != kOk ? rc : SignHash(key, digest.Bytes(), digest.Length(), hashName, usePss, derSignature, out);
}

int CertificateKeyOps::VerifyHash(AsymmetricKey& key, const uint8_t* signature, int signatureLength,
                                  const uint8_t* digest, int length, const char* hashName, int usePss,
                                  int saltLength, int strictDigestInfo, int32_t& valid) {
  valid = 0;
  CryptoProvider provider;
  switch (key.type) {
    case AsymmetricKey::kNone:
      return kNoKey;
    case AsymmetricKey::kEc: {
      EcKey ec;
      int rc = key.GetEcKey(ec, 1);
      if (rc == kOk) rc = provider.SetEcKey(ec, 0);
      return rc != kOk ? rc : provider.EcdsaVerify(digest, length, signature, signatureLength, valid);
    }
    case AsymmetricKey::kDsa: {
      DsaKey dsa;
      int rc = key.GetDsaKey(dsa, 1);
      if (rc == kOk) rc = provider.SetDsaKey(dsa, 0);
      return rc != kOk ? rc : provider.DsaVerify(digest, length, signature, signatureLength, valid);
    }
    case AsymmetricKey::kRsa: {
      RsaKey rsa;
      int rc = key.GetRsaKey(rsa, 1);
      if (rc == kOk) rc = provider.SetRsaKey(rsa, 0);
      return rc != kOk ? rc
                       : provider.RsaVerify(digest, length, signature, signatureLength, hashName, valid, usePss,
                                            saltLength, strictDigestInfo);
    }
    default:
      return kCannotSignDigest;
  }
}

int CertificateKeyOps::Verify(AsymmetricKey& key, const uint8_t* signature, int signatureLength, const uint8_t* data,
                              int length, const char* hashName, int usePss, int saltLength, int strictDigestInfo,
                              int32_t& valid) {
  valid = 0;
  if (key.type == AsymmetricKey::kEdwards) {
    EcKey ed;
    CryptoProvider provider;
    int rc = key.GetEcKey(ed, 1);
    if (rc == kOk) rc = provider.SetEcKey(ed, 0);
    return rc != kOk ? rc : provider.EdDsaVerify(data, length, signature, signatureLength, valid, 0, nullptr, 0);
  }
  if (key.type == AsymmetricKey::kNone) return kNoKey;
  ByteString digest;
  const int rc = HashMessage(data, length, hashName, digest);
  return rc != kOk ? rc
                   : VerifyHash(key, signature, signatureLength, digest.Bytes(), digest.Length(), hashName, usePss,
                                saltLength, strictDigestInfo, valid);
}

int CertificateKeyOps::SignHash(TlsCertificateKeyHolder* certificate, const uint8_t* digest, int length,
                                const char* hashName, int usePss, int derSignature, ByteString& out) {
  AsymmetricKey* key = KeyOf(certificate);
  if (key == nullptr) return kNoKey;
  if (!key->HasPrivateKey()) return key->type == AsymmetricKey::kRsa ? kNoRsaPrivateKey : kNoPrivateKey;
  return SignHash(*key, digest, length, hashName, usePss, derSignature, out);
}

int CertificateKeyOps::Sign(TlsCertificateKeyHolder* certificate, const uint8_t* data, int length,
                            const char* hashName, int usePss, int derSignature, ByteString& out) {
  AsymmetricKey* key = KeyOf(certificate);
  if (key == nullptr) return kNoKey;
  if (key->type == AsymmetricKey::kEdwards) {
    if (!key->HasPrivateKey()) return kNoPrivateKey;
    return Sign(*key, data, length, hashName, usePss, derSignature, out);
  }
  WipingStringBuffer digest;
  const int rc = HashMessage(data, length, hashName, digest);
  return rc != kOk ? rc : SignHash(certificate, digest.Bytes(), digest.Length(), hashName, usePss, derSignature, out);
}

int CertificateKeyOps::Verify(TlsCertificateKeyHolder* certificate, const uint8_t* signature, int signatureLength,
                              const uint8_t* data, int length, const char* hashName, int usePss, int saltLength,
                              int strictDigestInfo, int32_t& valid) {
  valid = 0;
  AsymmetricKey* key = KeyOf(certificate);
  if (key == nullptr) return kNoKey;
  return Verify(*key, signature, signatureLength, data, length, hashName, usePss, saltLength, strictDigestInfo, valid);
}

int CertificateKeyOps::VerifyHash(TlsCertificateKeyHolder* certificate, const uint8_t* signature,
                                  int signatureLength, const uint8_t* digest, int length, const char* hashName,
                                  int usePss, int saltLength, int strictDigestInfo, int32_t& valid) {
  valid = 0;
  AsymmetricKey* key = KeyOf(certificate);
  if (key == nullptr) return kNoKey;
  return VerifyHash(*key, signature, signatureLength, digest, length, hashName, usePss, saltLength, strictDigestInfo,
                    valid);
}

namespace {

// Selects the certificate's RSA key in provider: the public part, or the
// private part (which must have the private exponent or both primes).
int SelectRsaKey(TlsCertificateKeyHolder* certificate, int publicOnly, CryptoProvider& provider) {
  AsymmetricKey* key = KeyOf(certificate);
  if (key == nullptr) return kNoKey;
  if (key->type != AsymmetricKey::kRsa) return kNotRsa;
  RsaKey rsa;
  const int rc = key->GetRsaKey(rsa, publicOnly);
  if (publicOnly == 0 && (rsa.n.IsEmpty() || (rsa.d.IsEmpty() && (rsa.p.IsEmpty() || rsa.q.IsEmpty()))))
    return kNoRsaPrivateKey;
  return rc != kOk ? rc : provider.SetRsaKey(rsa, 0);
}

}  // namespace

int CertificateKeyOps::Encrypt(TlsCertificateKeyHolder* certificate, const uint8_t* data, int length,
                               ByteString& out) {
  CryptoProvider provider;
  const int rc = SelectRsaKey(certificate, 1, provider);
  return rc != kOk ? rc : provider.RsaEncrypt(data, length, out, 0, nullptr, 0, nullptr, nullptr);
}

int CertificateKeyOps::Decrypt(TlsCertificateKeyHolder* certificate, const uint8_t* data, int length,
                               ByteString& out) {
  CryptoProvider provider;
  const int rc = SelectRsaKey(certificate, 0, provider);
  return rc != kOk ? rc : provider.RsaDecrypt(data, length, out, 0, nullptr, 0, nullptr, nullptr);
}

}  // namespace velquor
