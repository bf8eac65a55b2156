// CryptoProvider: the facade through which the library reaches its
// cryptography. A provider holds at most one current operation, selected by
// an operation id, and owns the operation object made for it:
//
//   ids    operation                         object
//   0-17   symmetric cipher                  SymmetricCipher
//   18     RSA key operations                (RSA operation object)
//   19     DSA key operations                (DSA operation object)
//   22     elliptic-curve key operations     (elliptic-curve operation object)
//   23-40  digest, HashAlgorithm id - 23     DigestObjectAdapter
//   41-44  Keccak-224/256/384/512 (Keccak padding over HashAlgorithm 12-15)
//   45-51  HMAC over SHA-1, MD5, SHA-256, SHA-224, SHA-512, SHA-384, RIPEMD-160
//
// Calling order for digests and MACs: BeginHash or BeginHmac (provider 2),
// Update on Message() with finish 0 any number of times and once with finish
// 1, read ResultData / ResultLength; ResetOperation to compute again with the
// same algorithm and key; ReleaseOperation or destruction frees the object.
#pragma once

#include <cstdint>

#include "crypto/crypto_operation.h"
#include "crypto/random_source.h"
#include "foundation/frame/component_base.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

namespace provider_codes {
constexpr int kNotAvailable = 9998;  // provider other than 0 or 2, or an id outside the operation's range
}  // namespace provider_codes

class CryptoProvider : public ComponentBase {
 public:
  // The process default provider; it resolves to the built-in one (0).
  static constexpr int kDefaultProvider = 2;
  static constexpr int kFirstHashId = 23;
  static constexpr int kLastHashId = 44;
  static constexpr int kFirstHmacId = 45;
  static constexpr int kLastHmacId = 51;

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
  // Restarts the current digest or MAC (the MAC keeps its key); 0 for ids
  // without an object that restarts.
  int ResetOperation();
  // Deletes the operation object; the provider is idle again.
  void ReleaseOperation();

  // The current operation object (owned by the provider), or null.
  CryptoOperation* Operation() const { return operation_; }
  // The current digest or MAC, or null when the current id is neither or
  // there is no object.
  MessageOperation* Message() const;
  int OperationId() const { return operationId_; }
  int ProviderSelector() const { return providerSelector_; }

  // One-shot digest and HMAC; `out` is replaced. 0 or the first failing code.
  static int ComputeHash(int id, const uint8_t* data, int length, ByteString& out);
  static int ComputeHmac(int id, const uint8_t* key, int keyLength, const uint8_t* data, int length, ByteString& out);
  static int ComputeHmac(int id, const ByteString& key, const ByteString& data, ByteString& out);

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
