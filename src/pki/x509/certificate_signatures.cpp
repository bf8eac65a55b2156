// Signatures over to-be-signed bytes: the one-shot digest, signing with a key
// holder and checking a signature against its AlgorithmIdentifier. Each call
// uses its own transient crypto provider.

#include <cstring>

#include "crypto/crypto_operation.h"
#include "crypto/provider/crypto_provider.h"
#include "crypto/pubkey/rsa_engine.h"
#include "crypto/pubkey/signature_encoding.h"
#include "pki/formats/certificate_formats.h"
#include "pki/x509/algorithm_identifier.h"
#include "pki/x509/asymmetric_key.h"
#include "pki/x509/certificate.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

namespace {

constexpr int kProvider = CryptoProvider::kDefaultProvider;
constexpr int kInvalid = -1;

int Digest(const void* data, int32_t length, const char* hashName, ByteString& out) {
  return CertificateFormats::ComputeDigest(data, length, hashName, out);
}

// The hash of a signature algorithm: RSASSA-PSS names it in its parameters.
const char* HashOf(const AlgorithmIdentifier& algorithm) {
  if (algorithm.pssParameters != nullptr)
    return X509Codec::HashNameFromOid(algorithm.pssParameters->hashAlgorithm.algorithm.CStr());
  return X509Codec::HashNameFromOid(algorithm.algorithm.CStr());
}

// The MGF1 hash of RSASSA-PSS parameters: the one they name, SHA-1 when
// the mask generator is left at its default; null for a mask generator
// other than MGF1.
const char* MaskHashOf(const RsaPssParameters& pss) {
  if (std::strcmp(pss.maskGenAlgorithm.CStr(), kMgf1Oid) != 0) return nullptr;
  if (pss.maskGenHashAlgorithm.algorithm.IsEmpty()) return "SHA1";
  return X509Codec::HashNameFromOid(pss.maskGenHashAlgorithm.algorithm.CStr());
}

}  // namespace

int CertificateFormats::ComputeDigest(const void* data, int32_t length, const char* hashName, ByteString& out) {
  if (length < 0 || (data == nullptr && length > 0)) return x509_codes::kUnusable;
  CryptoProvider provider;
  int rc = provider.BeginHash(CryptoProvider::HashIdFromName(hashName), kProvider);
  if (rc != 0) return rc;
  MessageOperation* hash = provider.Message();
  rc = hash->Update(static_cast<const uint8_t*>(data), length, 1);
  if (rc == 0) rc = out.Assign(hash->ResultData(), hash->ResultLength());
  return rc;
}

int X509Codec::SignData(const void* data, int32_t length, const char* hashName, AsymmetricKey& key, ByteString& out) {
  CryptoProvider provider;
  ByteString signature;
  int rc = 0;
  if (key.type == AsymmetricKey::kEdwards) {
    rc = provider.SetEcKey(key.edwards, kProvider);
    if (rc == 0) rc = provider.EdDsaSign(static_cast<const uint8_t*>(data), length, signature, 0, nullptr, 0);
    return rc != 0 ? rc : out.CopyFrom(signature);
  }
  // A key holder without a key makes no signature; success here would let a
  // caller publish an unsigned structure.
  if (key.type != AsymmetricKey::kRsa && key.type != AsymmetricKey::kDsa && key.type != AsymmetricKey::kEc) {
    return kInvalid;
  }
  ByteString digest;
  rc = Digest(data, length, hashName, digest);
  if (rc != 0) return rc;
  switch (key.type) {
    case AsymmetricKey::kRsa:
      rc = provider.SetRsaKey(key.rsa, kProvider);
      if (rc == 0) rc = provider.RsaSign(digest.Bytes(), digest.Length(), hashName, signature, 0, 0);
      break;
    case AsymmetricKey::kDsa:
      rc = provider.SetDsaKey(key.dsa, kProvider);
      if (rc == 0) rc = provider.DsaSign(digest.Bytes(), digest.Length(), signature, 1);
      break;
    default:
      rc = provider.SetEcKey(key.ec, kProvider);
      if (rc == 0) rc = provider.EcdsaSign(digest.Bytes(), digest.Length(), signature, 1);
      break;
  }
  return rc != 0 ? rc : out.CopyFrom(signature);
}

int CertificateFormats::VerifySignature(AsymmetricKey& key, const ByteString& signature, const ByteString& data,
                                        const AlgorithmIdentifier& algorithm) {
  CryptoProvider provider;
  int32_t valid = 0;
  int rc = 0;
  const auto* sig = signature.Bytes();
  const int sigLength = signature.Length();
  if (key.type == AsymmetricKey::kEdwards) {
    rc = provider.SetEcKey(key.edwards, kProvider);
    if (rc == 0) rc = provider.EdDsaVerify(data.Bytes(), data.Length(), sig, sigLength, valid, 0, nullptr, 0);
    return rc != 0 ? rc : (valid != 0 ? 0 : kInvalid);
  }
  if (key.type != AsymmetricKey::kRsa && key.type != AsymmetricKey::kDsa && key.type != AsymmetricKey::kEc) {
    return kInvalid;
  }
  // Certificates, CRLs and OCSP answers carry DSA and ECDSA signatures in
  // their one DER encoding; a raw r||s or another encoding is no signature.
  DerSignatureParts parts;
  if (key.type != AsymmetricKey::kRsa && ReadStrictDerSignature(sig, sigLength, parts) != 1) return kInvalid;
  // The digest follows the algorithm for every key type, DSA included.
  const char* hashName = HashOf(algorithm);
  ByteString digest;
  rc = Digest(data.Data(), data.Length(), hashName, digest);
  if (rc != 0) return rc;
  switch (key.type) {
    case AsymmetricKey::kRsa: {
      const RsaPssParameters* pss = algorithm.pssParameters;
      const char* maskHash = pss != nullptr ? MaskHashOf(*pss) : nullptr;
      if (pss != nullptr && maskHash == nullptr) return kInvalid;
      rc = provider.SetRsaKey(key.rsa, kProvider);
      if (rc == 0) {
        rc = provider.RsaVerify(digest.Bytes(), digest.Length(), sig, sigLength, hashName, valid, pss != nullptr ? 1 : 0,
                                pss != nullptr ? pss->saltLength : 0, 1, maskHash);
      }
      // The PSS check reports a signature that does not verify as its own code.
      if (rc == rsa_codes::kPssMismatch) return kInvalid;
      break;
    }
    case AsymmetricKey::kDsa:
      rc = provider.SetDsaKey(key.dsa, kProvider);
      if (rc == 0) rc = provider.DsaVerify(digest.Bytes(), digest.Length(), sig, sigLength, valid);
      break;
    default:
      rc = provider.SetEcKey(key.ec, kProvider);
      if (rc == 0) rc = provider.EcdsaVerify(digest.Bytes(), digest.Length(), sig, sigLength, valid);
      break;
  }
  return rc != 0 ? rc : (valid != 0 ? 0 : kInvalid);
}

int CertificateFormats::VerifyIssuedBy(Certificate& certificate, Certificate& issuer) {
  // The identifier beside the signature is the one the issuer signed (RFC
  // 5280, 4.1.1.2).
  const AlgorithmIdentifier& inner = certificate.tbs.signature;
  if (!certificate.signatureAlgorithm.algorithm.Equals(inner.algorithm) ||
      !certificate.signatureAlgorithm.parameters.Equals(inner.parameters)) {
    return kInvalid;
  }
  return VerifySignature(issuer.tbs.subjectPublicKeyInfo.key, certificate.signatureValue, certificate.tbsEncoding,
                         certificate.signatureAlgorithm);
}

}  // namespace velquor
