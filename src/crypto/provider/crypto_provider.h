// CryptoProvider: the facade through which the library reaches its
// cryptography. A provider holds at most one current operation, selected by
// an operation id, and owns the operation object made for it:
//
//   ids    operation                         object
//   0-17   symmetric cipher                  SymmetricCipher
//   18     RSA key operations                RsaAlgorithm
//   19     DSA key operations                DsaAlgorithm
//   22     elliptic-curve key operations     EllipticCurveSigner
//   23-40  digest, HashAlgorithm id - 23     DigestObjectAdapter
//   41-44  Keccak-224/256/384/512 (Keccak padding over HashAlgorithm 12-15)
//   45-51  HMAC over SHA-1, MD5, SHA-256, SHA-224, SHA-512, SHA-384, RIPEMD-160
//
// Calling order for digests and MACs: BeginHash or BeginHmac (provider 2),
// Update on Message() with finish 0 any number of times and once with finish
// 1, read ResultData / ResultLength; ResetOperation to compute again with the
// same algorithm and key; ReleaseOperation or destruction frees the object.
// Key operations: SetRsaKey / SetDsaKey / SetEcKey (provider 2) copy the key
// into the operation object, then the sign, verify, encrypt and decrypt
// entries work with that copy. The key generations and derivations are
// static and leave nothing behind.
#pragma once

#include <cstdint>

#include "crypto/crypto_operation.h"
#include "crypto/random_source.h"
#include "foundation/core/error_holder.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

class RsaKey;
class DsaKey;
class EcKey;
class RsaOperation;
class DsaOperation;
class EcOperation;
class SymmetricCipher;

namespace provider_codes {
constexpr int kNotAvailable = 9998;  // provider other than 0 or 2, or an id outside the operation's range
constexpr int kEdDsaNotAvailable = 1410;  // an EdDSA key (or, generating, a non-NIST curve) on another provider
}  // namespace provider_codes

class CryptoProvider : public ErrorHolder {
 public:
  // The process default provider; it resolves to the built-in one (0).
  static constexpr int kDefaultProvider = 2;
  static constexpr int kFirstHashId = 23;
  static constexpr int kLastHashId = 44;
  static constexpr int kFirstHmacId = 45;
  static constexpr int kLastHmacId = 51;
  static constexpr int kLastCipherId = 17;
  static constexpr int kRsaId = 18;
  static constexpr int kDsaId = 19;
  static constexpr int kEcId = 22;

  // The process-wide random source that the TLS, certificate and key-file
  // code draw from.
  static RandomSource SharedRandom;

  CryptoProvider() = default;
  ~CryptoProvider();
  CryptoProvider(const CryptoProvider&) = delete;
  CryptoProvider& operator=(const CryptoProvider&) = delete;

  // Selects digest `id` (23-44) with a fresh state; 0, 9998, or 200.
  int BeginHash(int id, int provider);
  // Selects HMAC `id` (45-51) keyed with the key; 0, 9998, or 200.
  int BeginHmac(int id, const uint8_t* key, int keyLength, int provider);
  // Selects cipher `cipherId` (0-17) and sets the SymmetricCipher up for one
  // message; 0, 9998, or the cipher's Setup code. Data then goes through
  // Cipher()->Encrypt / Decrypt (and the AEAD calls).
  int BeginCipher(int cipherId, const uint8_t* key, int keyLength, const uint8_t* iv, int ivLength, int decrypt,
                  int mode, int padding, int provider, const char* settings);
  // Restarts the current digest or MAC (the MAC keeps its key); the RSA and
  // DSA objects drop the engine's key. 0 for ids without an object that
  // restarts.
  int ResetOperation();
  // Deletes the operation object; the provider is idle again.
  void ReleaseOperation();

  // The current operation object (owned by the provider), or null.
  CryptoOperation* Operation() const { return operation_; }
  // The current digest or MAC, or null when the current id is neither or
  // there is no object.
  MessageOperation* Message() const;
  // The current RSA, DSA, elliptic-curve or cipher object, or null when the
  // current id is another one or there is no object.
  RsaOperation* Rsa() const;
  DsaOperation* Dsa() const;
  EcOperation* Ec() const;
  SymmetricCipher* Cipher() const;
  int OperationId() const { return operationId_; }
  int ProviderSelector() const { return providerSelector_; }

  // One-shot digest and HMAC; `out` is replaced. 0 or the first failing code.
  static int ComputeHash(int id, const uint8_t* data, int length, ByteString& out);
  static int ComputeHmac(int id, const uint8_t* key, int keyLength, const uint8_t* data, int length, ByteString& out);
  static int ComputeHmac(int id, const ByteString& key, const ByteString& data, ByteString& out);

  // RSA (operation 18). The key-using entries answer 9998 when no RSA key
  // is selected; otherwise they return the RsaAlgorithm's code.
  int SetRsaKey(RsaKey& key, int provider);
  // valid = 1 for a good signature (the raw k-byte integer). PKCS#1 v1.5
  // reports a bad signature through valid; PSS answers 1119 as well, so a
  // caller reads both. maskHashName is PSS's MGF1 hash (null or empty: the
  // message hash).
  int RsaVerify(const uint8_t* digest, int digestLength, const uint8_t* signature, int signatureLength,
                const char* hashName, int32_t& valid, int usePss, int pssSaltLength, int checkDigestInfo,
                const char* maskHashName = nullptr);
  // Appends the k-byte signature of the digest to out.
  int RsaSign(const uint8_t* digest, int digestLength, const char* hashName, ByteString& out, int usePss,
              int pssSaltLength, const char* maskHashName = nullptr);
  // padding 0 is PKCS#1 v1.5 (label and hash names unused), 1 OAEP with the
  // label, hashName (null or empty: SHA-1) and MGF1 over maskHashName (null
  // or empty: hashName); another padding gives 1120. OAEP decryption
  // answers 1116 for every fault of the decoded block, a wrong label or
  // hash included.
  int RsaEncrypt(const uint8_t* data, int length, ByteString& out, int padding, const uint8_t* label,
                 int labelLength, const char* hashName, const char* maskHashName);
  int RsaDecrypt(const uint8_t* data, int length, ByteString& out, int padding, const uint8_t* label,
                 int labelLength, const char* hashName, const char* maskHashName);
  // A new key pair; 1206 for a size outside 384-4096 in steps of 8. errorText
  // is not written.
  static int GenerateRsaKey(int bits, RsaKey& out, ByteString* errorText);
  // Fills the missing CRT values of the key; 9998 for a provider other than 0 or 2.
  static int CompleteRsaKey(RsaKey& key, int provider);

  // DSA (operation 19); 9998 from the key-using entries without a DSA key.
  int SetDsaKey(DsaKey& key, int provider);
  // Takes the one DER encoding or raw r||s whose halves are exactly as wide
  // as the key's q; other bytes give valid 0. valid = 1 for a good
  // signature; 446 for a DER integer wider than q.
  int DsaVerify(const uint8_t* digest, int digestLength, const uint8_t* signature, int signatureLength,
                int32_t& valid);
  // out = raw r||s, or DER with derFormat 1.
  int DsaSign(const uint8_t* digest, int digestLength, ByteString& out, int derFormat);
  // New domain parameters and key pair; 1206 for a size outside 512-4096 in
  // steps of 64. errorText is not written.
  static int GenerateDsaKey(int bits, DsaKey& out, ByteString* errorText);

  // Elliptic curves and EdDSA (operation 22); 9998 from the key-using
  // entries without an elliptic-curve key.
  // 9998 for another provider, 1410 when the key is Ed25519 or Ed448.
  int SetEcKey(EcKey& key, int provider);
  // Takes the one DER encoding or raw r||s whose halves are exactly as wide
  // as the curve's group order; other bytes give valid 0. valid = 1 for a
  // good signature; 446 for a DER integer wider than that.
  int EcdsaVerify(const uint8_t* digest, int digestLength, const uint8_t* signature, int signatureLength,
                  int32_t& valid);
  // out = raw r||s, or DER with derFormat 1.
  int EcdsaSign(const uint8_t* digest, int digestLength, ByteString& out, int derFormat);
  // EdDSA in the variant the key, prehashed and the context select; 1410
  // when the key was selected on another provider.
  int EdDsaVerify(const uint8_t* message, int length, const uint8_t* signature, int signatureLength,
                  int32_t& valid, int prehashed, const uint8_t* context, int contextLength);
  int EdDsaSign(const uint8_t* message, int length, ByteString& out, int prehashed, const uint8_t* context,
                int contextLength);
  // A new key pair on the curve of that EcKey index. Provider 1 is refused:
  // 9998 for the NIST curves (0-2), 1410 for the others.
  static int GenerateEcKey(int curveIndex, EcKey& out, int provider, ByteString* errorText);
  // Computes a missing public part from the private part.
  static int CompleteEcKey(EcKey& key);

  // PBKDF2 with HMAC id 45-51, keyLength bytes to out. 9998 for another
  // HMAC id, else the deriver's code (435, 200).
  static int DerivePbkdf2(int hmacId, const uint8_t* password, int passwordLength, const uint8_t* salt,
                          int saltLength, int iterations, int keyLength, uint8_t* out);
  // Argon2 (type 0 d, 1 i, 2 id): tagLength bytes in out; 200, 435.
  static int DeriveArgon2(int type, const uint8_t* password, int passwordLength, const uint8_t* salt,
                          int saltLength, int passes, int memoryKiB, int lanes, int tagLength, ByteString& out,
                          const uint8_t* secret, int secretLength, const uint8_t* associatedData,
                          int associatedDataLength);
  // "Argon2d" 0, "Argon2i" 1, "Argon2id" 2 (ASCII case ignored), else -1.
  static int Argon2TypeFromName(const char* name);
  // HKDF-Expand with HMAC id 45-51: length bytes in out. 9998 for another id,
  // 435 for a length above 255 digest lengths (the one-byte counter's end).
  static int HkdfExpand(int hmacId, const ByteString& prk, const ByteString& info, int length, ByteString& out);

  // Hash id 23-40 for a name (ASCII case ignored, otherwise exact), -1 for none.
  static int HashIdFromName(const char* name);
  // HMAC id 45-51 for a name holding "HMAC" and a hash token after its
  // first character ("hmac-sha256", "HMACSHA1"), -1 for none.
  static int HmacIdFromName(const char* name);
  // Cipher id 0-17 (blanks around and case ignored), or 2001.
  static int CipherIdFromName(const char* name);
  // Bytes of digest or MAC ids 23-51, -1 otherwise.
  static int DigestLengthOf(int id);
  // Block and default key bits of cipher ids 0-17, -1 otherwise.
  static int CipherBlockBits(int id);
  static int CipherDefaultKeyBits(int id);
  // The SymmetricCipher algorithm of cipher id 0-17, -1 otherwise.
  static int SymmetricCipherIdOf(int id);
  // The HashAlgorithm id behind digest ids 23-44 and HMAC ids 45-51, -1 otherwise.
  static int HashAlgorithmIdOf(int id);

 private:
  // Steps shared by the Begin operations: resolves the provider, drops an
  // object made for another id or provider, stores id and provider, checks
  // both; 0 or 9998.
  int Select(int id, int provider, int firstId, int lastId);

  int32_t operationId_ = -1;
  CryptoOperation* operation_ = nullptr;
  int32_t providerSelector_ = 0;
};

}  // namespace velquor
