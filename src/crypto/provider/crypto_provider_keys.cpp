// The public-key entries of CryptoProvider: selecting an RSA, DSA or
// elliptic-curve key into its operation object, the operations on it, and
// the static key generation and completion.
#include <new>

#include "crypto/ec/ec_curve_parameters.h"
#include "crypto/provider/crypto_provider.h"
#include "crypto/provider/dsa_algorithm.h"
#include "crypto/provider/elliptic_curve_signer.h"
#include "crypto/provider/rsa_algorithm.h"
#include "crypto/pubkey/signature_encoding.h"
#include "foundation/core/result_codes.h"

namespace velquor {
namespace {

// Used only to choose which refusal code GenerateEcKey returns.
constexpr int kNistCurveCount = 3;  // EcKey indexes 0-2: P-256, P-384, P-521

// The operation object for `id`: the existing one, or a new T.
template <typename T>
int EnsureObject(CryptoOperation*& operation) {
  // An existing object is not checked to be a T. The operation must therefore be null or already
  // of the right kind, which is why the Set...Key methods call Select first.
  if (operation == nullptr) operation = new (std::nothrow) T();
  return operation != nullptr ? kOk : kOutOfMemory;
}

// Byte length of a big-endian value without its leading zero bytes.
int SignificantBytes(const ByteString& value) { return (EcCurveParameters::BitLength(value) + 7) / 8; }

// Signs, then turns the raw r||s into DER when derFormat is 1.
template <typename Op>
int SignWithFormat(Op* op, const uint8_t* digest, int digestLength, ByteString& out, int derFormat) {
  // A null op means that no key of this kind is selected.
  if (op == nullptr) return provider_codes::kNotAvailable;
  const int rc = op->Sign(digest, digestLength, out);
  if (rc != kOk || derFormat != 1) return rc;
  // out is both the source and the target: the raw pair gives way to its DER form. Any derFormat
  // other than 1 leaves the raw pair.
  return RawToDerSignature(out.Bytes(), out.Length(), out);
}

// Verifies a signature in its one DER encoding, or raw r||s of exactly
// two halves `width` bytes wide; any other bytes are no signature (valid 0).
template <typename Op>
int VerifyAtWidth(Op* op, int width, const uint8_t* digest, int digestLength, const uint8_t* signature,
                  int signatureLength, int32_t& valid) {
  // Cleared first, so that every early return reads as a rejected signature.
  valid = 0;
  ByteString raw;
  const int rc = StrictSignatureToRaw(signature, signatureLength, width, raw);
  // Bytes that are no signature leave raw empty with kOk. The caller then gets kOk and valid 0, so
  // a kOk result alone does not mean that the signature matched.
  if (rc != kOk || raw.IsEmpty()) return rc;
  return op->Verify(digest, digestLength, raw.Bytes(), raw.Length(), valid);
}

}  // namespace

// The order matters: Select settles the provider and kind, EnsureObject makes sure there is an
// object, and only then can Rsa() be dereferenced.
int CryptoProvider::SetRsaKey(RsaKey& key, int provider) {
  int rc = Select(kRsaId, provider, kRsaId, kRsaId);
  if (rc == kOk) rc = EnsureObject<RsaAlgorithm>(operation_);
  return rc != kOk ? rc : Rsa()->SetKey(&key);
}

// The signature goes to the operation object as it stands; unlike DSA and ECDSA, there is no DER
// or raw r||s form to tell apart. valid is cleared before the object is looked up, so a call
// without a key also reports 0.
int CryptoProvider::RsaVerify(const uint8_t* digest, int digestLength, const uint8_t* signature,
                              int signatureLength, const char* hashName, int32_t& valid, int usePss,
                              int pssSaltLength, int checkDigestInfo, const char* maskHashName) {
  valid = 0;
  RsaOperation* rsa = Rsa();
  if (rsa == nullptr) return provider_codes::kNotAvailable;
  return rsa->Verify(digest, digestLength, signature, signatureLength, hashName, valid, usePss, pssSaltLength,
                     checkDigestInfo, maskHashName);
}

int CryptoProvider::RsaSign(const uint8_t* digest, int digestLength, const char* hashName, ByteString& out,
                            int usePss, int pssSaltLength, const char* maskHashName) {
  RsaOperation* rsa = Rsa();
  if (rsa == nullptr) return provider_codes::kNotAvailable;
  return rsa->Sign(digest, digestLength, hashName, out, usePss, pssSaltLength, maskHashName);
}

// Needs an RSA key set beforehand, as do the other RSA operations; without one the answer is
// kNotAvailable and out is not touched.
int CryptoProvider::RsaEncrypt(const uint8_t* data, int length, ByteString& out, int padding, const uint8_t* label,
                               int labelLength, const char* hashName, const char* maskHashName) {
  RsaOperation* rsa = Rsa();
  if (rsa == nullptr) return provider_codes::kNotAvailable;
  return rsa->Encrypt(data, length, out, padding, label, labelLength, hashName, maskHashName);
}

int CryptoProvider::RsaDecrypt(const uint8_t* data, int length, ByteString& out, int padding, const uint8_t* label,
                               int labelLength, const char* hashName, const char* maskHashName) {
  RsaOperation* rsa = Rsa();
  if (rsa == nullptr) return provider_codes::kNotAvailable;
  return rsa->Decrypt(data, length, out, padding, label, labelLength, hashName, maskHashName);
}

// Works on a local object, so the key selected in a provider stays as it is. The new key is only
// written to out; SetRsaKey has to follow before it can be used. The last parameter is ignored.
int CryptoProvider::GenerateRsaKey(int bits, RsaKey& out, ByteString*) {
  RsaAlgorithm generator;
  return generator.GenerateKey(bits, out);
}

// Only the default provider and provider 0 are accepted. The missing values are written into the
// caller's key, not into the selected operation.
int CryptoProvider::CompleteRsaKey(RsaKey& key, int provider) {
  if (provider != kDefaultProvider && provider != 0) return provider_codes::kNotAvailable;
  return key.ComputeCrtValues();
}

// Same sequence as SetRsaKey, with the DSA object. The object keeps its own copy of the key, and
// DsaVerify later reads q from that copy.
int CryptoProvider::SetDsaKey(DsaKey& key, int provider) {
  int rc = Select(kDsaId, provider, kDsaId, kDsaId);
  if (rc == kOk) rc = EnsureObject<DsaAlgorithm>(operation_);
  return rc != kOk ? rc : Dsa()->SetKey(&key);
}

int CryptoProvider::DsaVerify(const uint8_t* digest, int digestLength, const uint8_t* signature,
                              int signatureLength, int32_t& valid) {
  valid = 0;
  DsaOperation* dsa = Dsa();
  if (dsa == nullptr) return provider_codes::kNotAvailable;
  // r and s are below q, so q's byte length holds every valid DER integer,
  // whatever the digest length.
  const int width = SignificantBytes(dsa->Key().q);
  // A 160-bit q gives (160 + 7) / 8 = 20, so a raw signature must be 40 bytes even when the digest
  // has 32. The digest length stands in only when the key has no q.
  return VerifyAtWidth(dsa, width > 0 ? width : digestLength, digest, digestLength, signature, signatureLength,
                       valid);
}

int CryptoProvider::DsaSign(const uint8_t* digest, int digestLength, ByteString& out, int derFormat) {
  return SignWithFormat(Dsa(), digest, digestLength, out, derFormat);
}

int CryptoProvider::GenerateDsaKey(int bits, DsaKey& out, ByteString*) {
  DsaAlgorithm generator;
  return generator.GenerateKey(bits, out);
}

int CryptoProvider::SetEcKey(EcKey& key, int provider) {
  const int rc = Select(kEcId, provider, kEcId, kEcId);
  if (rc != kOk) {
    // For the two Edwards curves a failed selection is reported with the EdDSA code, whatever
    // Select returned; other curves pass its code on.
    return key.curveIndex == EcKey::kEd25519 || key.curveIndex == EcKey::kEd448 ? provider_codes::kEdDsaNotAvailable
                                                                                 : rc;
  }
  if (EnsureObject<EllipticCurveSigner>(operation_) != kOk) return kOutOfMemory;
  return Ec()->SetKey(key);
}

int CryptoProvider::EcdsaVerify(const uint8_t* digest, int digestLength, const uint8_t* signature,
                                int signatureLength, int32_t& valid) {
  valid = 0;
  EcOperation* ec = Ec();
  // The key read below is the object's copy, so the curve is the one from the last SetEcKey.
  if (ec == nullptr) return provider_codes::kNotAvailable;
  // The engine's halves are as wide as the group order, which is one byte
  // wider than the field on secp160k1 and secp224k1; curves without prime
  // parameters (the raw-key curves) take their field size.
  EcKey& key = ec->Key();
  const EcCurveParameters* params = key.GetCurveParameters();
  // P-521 has a 521-bit order: (521 + 7) / 8 = 66, so a raw signature is 132 bytes. On secp160k1
  // the order has 161 bits, giving 21 where the field takes 20.
  int width = params != nullptr ? SignificantBytes(params->order) : 0;
  if (width == 0) width = EcKey::FieldSizeOfCurve(key.curveIndex);
  // A negative field size means that no width can be worked out for this curve index.
  if (width < 0) return provider_codes::kNotAvailable;
  return VerifyAtWidth(ec, width, digest, digestLength, signature, signatureLength, valid);
}

int CryptoProvider::EcdsaSign(const uint8_t* digest, int digestLength, ByteString& out, int derFormat) {
  return SignWithFormat(Ec(), digest, digestLength, out, derFormat);
}

// EdDSA signatures are passed on unconverted, with no DER form. The shown operation object returns
// kOk even for a bad signature, so valid alone carries the verdict.
int CryptoProvider::EdDsaVerify(const uint8_t* message, int length, const uint8_t* signature, int signatureLength,
                                int32_t& valid, int prehashed, const uint8_t* context, int contextLength) {
  valid = 0;
  // EdDSA runs only with selector 0; this test comes first, so another selector gets the EdDSA
  // code even when no key is set.
  if (providerSelector_ != 0) return provider_codes::kEdDsaNotAvailable;
  EcOperation* ec = Ec();
  if (ec == nullptr) return provider_codes::kNotAvailable;
  return ec->EdDsaVerify(message, length, signature, signatureLength, valid, prehashed, context, contextLength);
}

int CryptoProvider::EdDsaSign(const uint8_t* message, int length, ByteString& out, int prehashed,
                              const uint8_t* context, int contextLength) {
  if (providerSelector_ != 0) return provider_codes::kEdDsaNotAvailable;
  EcOperation* ec = Ec();
  if (ec == nullptr) return provider_codes::kNotAvailable;
  return ec->EdDsaSign(message, length, out, prehashed, context, contextLength);
}

// Provider 1 generates no keys; the curve only decides the code. Index 1 gives kNotAvailable,
// index 3 kEdDsaNotAvailable. Every other provider value is served by the local engine.
int CryptoProvider::GenerateEcKey(int curveIndex, EcKey& out, int provider, ByteString*) {
  if (provider == 1) {
    return curveIndex >= 0 && curveIndex < kNistCurveCount ? provider_codes::kNotAvailable
                                                          : provider_codes::kEdDsaNotAvailable;
  }
  EcEngine engine;
  // The curve reaches the engine only through this field, so it must be set before GenerateKey.
  // The index is not checked here.
  engine.key.curveIndex = curveIndex;
  return engine.GenerateKey(1, out);
}

int CryptoProvider::CompleteEcKey(EcKey& key) { return key.ComputePublicKey(); }

}  // namespace velquor
