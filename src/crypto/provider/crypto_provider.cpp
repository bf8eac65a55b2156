/*
 * Maps operation ids and algorithm names to table rows, and creates, reuses and frees the one
 * operation object a provider owns. Each Begin call goes through Select, which drops an object
 * made for another id or provider, then allocates one if needed and initialises it. The stored id
 * is the type tag of the object: the typed accessors check it before they cast, so id and object
 * must change together. The one-shot functions run the same path on a local provider.
 */
#include "crypto/provider/crypto_provider.h"

#include <cstring>
#include <new>

#include "crypto/cipher/cipher_result.h"
#include "crypto/cipher/symmetric_cipher.h"
#include "crypto/hash/hmac.h"
#include "crypto/provider/digest_operation.h"
#include "crypto/provider/dsa_algorithm.h"
#include "crypto/provider/elliptic_curve_signer.h"
#include "crypto/provider/rsa_algorithm.h"
#include "foundation/core/result_codes.h"

namespace velquor {
namespace {

// Digest and HMAC ids 23-51: the HashAlgorithm id, the length, the names
// HashIdFromName accepts (upper case). Keccak and HMAC ids have no names here.
struct HashEntry {
  // Not unique: digest 25 and HMAC 47 both hold 2, as both run on SHA-256.
  int hashAlgorithmId;
  int length;
  // Unused places are null, so a search has to test each pointer before comparing.
  const char* names[3];
};

// The position is the id: row 0 is id 23, row 2 is id 25. Inserting or moving a row renumbers the
// ones after it, and BeginHash and HashIdFromName also contain fixed id limits.
constexpr HashEntry kHashTable[] = {
    {0, 20, {"SHA1", "SHA-1"}},                                  // 23
    {1, 16, {"MD5"}},                                            // 24
    {2, 32, {"SHA256", "SHA-256"}},                              // 25
    {3, 28, {"SHA224", "SHA-224"}},                              // 26
    {4, 64, {"SHA512", "SHA-512"}},                              // 27
    {5, 28, {"SHA512/224", "SHA-512/224"}},                      // 28
    {6, 32, {"SHA512/256", "SHA-512/256"}},                      // 29
    {7, 48, {"SHA384", "SHA-384"}},                              // 30
    {8, 20, {"RIPEMD160", "RIPEMD-160", "MD160"}},               // 31
    {9, 16, {"MD4"}},                                            // 32
    {10, 16, {"MD2"}},                                           // 33
    {11, 36, {"MD5SHA1"}},                                       // 34
    {12, 28, {"SHA3_224", "SHA-3-224", "SHA3-224"}},             // 35
    {13, 32, {"SHA3_256", "SHA-3-256", "SHA3-256"}},             // 36
    {14, 48, {"SHA3_384", "SHA-3-384", "SHA3-384"}},             // 37
    {15, 64, {"SHA3_512", "SHA-3-512", "SHA3-512"}},             // 38
    {16, 32, {"SHAKE128"}},                                      // 39
    {17, 64, {"SHAKE256"}},                                      // 40
    {12, 28, {}},                                                // 41 Keccak-224
    {13, 32, {}},                                                // 42 Keccak-256
    {14, 48, {}},                                                // 43 Keccak-384
    {15, 64, {}},                                                // 44 Keccak-512
    {0, 20, {}},                                                 // 45 HMAC-SHA1
    {1, 16, {}},                                                 // 46 HMAC-MD5
    {2, 32, {}},                                                 // 47 HMAC-SHA256
    {3, 28, {}},                                                 // 48 HMAC-SHA224
    {4, 64, {}},                                                 // 49 HMAC-SHA512
    {7, 48, {}},                                                 // 50 HMAC-SHA384
    {8, 20, {}},                                                 // 51 HMAC-RIPEMD160
};
// Catches a missing or extra row, but not two rows in the wrong order.
static_assert(sizeof kHashTable / sizeof kHashTable[0] == 51 - 23 + 1, "hash table rows");

// HMAC tokens in the order HmacIdFromName tries them.
constexpr struct {
  // Matched as a substring of the upper-case name, so "HMAC-SHA-256" finds nothing because of the
  // second hyphen. When a name holds two tokens the earlier row wins: "HMAC-MD5-SHA1" gives 45.
  const char* token;
  int id;
} kHmacTokens[] = {{"SHA1", 45}, {"SHA224", 48}, {"SHA256", 47}, {"SHA384", 50},
                   {"SHA512", 49}, {"MD5", 46},   {"RIPEMD", 51}};

// Cipher ids 0-17: names (lower case), SymmetricCipher id, block bits, default key bits.
struct CipherEntry {
  const char* names[2];
  // Equal to the row number only up to row 11. From there the two numberings part: row 12 holds 13
  // and row 15 holds 12, so a cipher id must be translated before it reaches SymmetricCipher.
  int symmetricId;
  int blockBits;
  int keyBits;
};

constexpr CipherEntry kCipherTable[] = {
    {{"aes"}, 0, 128, 256},                                   // 0
    {{"des"}, 1, 64, 64},                                     // 1
    {{"3des", "tripledes"}, 2, 64, 128},                      // 2
    {{"cast5", "cast128"}, 3, 64, 128},                       // 3
    {{"blowfish"}, 4, 64, 128},                               // 4
    {{"twofish"}, 5, 128, 256},                               // 5
    {{"idea"}, 6, 64, 128},                                   // 6
    {{"rc4", "arcfour"}, 7, 64, 128},                         // 7
    {{"rc2"}, 8, 64, 64},                                     // 8
    {{"tea"}, 9, 64, 128},                                    // 9
    {{"xtea", "blocktea"}, 10, 64, 128},                      // 10
    {{"xxtea", "correctedblocktea"}, 11, 64, 128},            // 11
    {{"rijndael"}, 13, 128, 256},                             // 12
    {{"chacha20"}, 14, 512, 256},                             // 13
    {{"salsa20"}, 16, 512, 256},                              // 14
    {{"aes-gcm"}, 12, 128, 256},                              // 15
    {{"aes-ocb"}, 17, 128, 256},                              // 16
    {{"chacha20-poly1305"}, 15, 128, 256},                    // 17
};
static_assert(sizeof kCipherTable / sizeof kCipherTable[0] == 18, "cipher table rows");

// Serves digests and HMACs alike; an idle provider's id of -1 gives null.
const HashEntry* HashRow(int id) {
  return id >= CryptoProvider::kFirstHashId && id <= CryptoProvider::kLastHmacId
             ? &kHashTable[id - CryptoProvider::kFirstHashId]
             : nullptr;
}

const CipherEntry* CipherRow(int id) {
  return id >= 0 && id <= CryptoProvider::kLastCipherId ? &kCipherTable[id] : nullptr;
}

// Ids whose object restarts on ResetOperation: RSA and DSA (their objects
// drop the key), digests including Keccak, and HMAC.
bool Restarts(int id) {
  return id == CryptoProvider::kRsaId || id == CryptoProvider::kDsaId ||
         (id >= CryptoProvider::kFirstHashId && id <= CryptoProvider::kLastHmacId);
}

// Objects under these ids are made by BeginHash or BeginHmac, and Message() relies on that for its
// cast.
bool IsMessageId(int id) { return id >= CryptoProvider::kFirstHashId && id <= CryptoProvider::kLastHmacId; }

}  // namespace

RandomSource CryptoProvider::SharedRandom;

CryptoProvider::~CryptoProvider() { ReleaseOperation(); }

// The id and provider are stored even when the call is then refused, so a failed Begin can already
// have cost the caller the previous object. Providers 2 and 0 both resolve to 0, so switching
// between them keeps the object.
int CryptoProvider::Select(int id, int provider, int firstId, int lastId) {
  const int resolved = provider == kDefaultProvider ? 0 : provider;
  // Must come before the two assignments, because ReleaseOperation sets the id to -1 and the
  // selector to 0.
  if (operation_ != nullptr && (id != operationId_ || resolved != providerSelector_)) ReleaseOperation();
  operationId_ = id;
  providerSelector_ = resolved;
  if (resolved != 0 || id < firstId || id > lastId) return provider_codes::kNotAvailable;
  return kOk;
}

int CryptoProvider::BeginHash(int id, int provider) {
  int rc = Select(id, provider, kFirstHashId, kLastHashId);
  if (rc != kOk) return rc;
  if (operation_ == nullptr) {
    operation_ = new (std::nothrow) DigestObjectAdapter();
    if (operation_ == nullptr) return kOutOfMemory;
  }
  // An object that survived Select was made for this same id, so the cast holds for a reused
  // object as well as a new one. HashRow cannot be null here, since Select accepted only 23-44.
  auto* digest = static_cast<DigestObjectAdapter*>(operation_);
  rc = digest->Init(HashRow(id)->hashAlgorithmId);
  // Keccak ids 41-44 share the HashAlgorithm ids of SHA-3 ids 35-38. Only this padding setting
  // tells 42 (Keccak-256) from 36 (SHA3-256).
  if (rc == kOk && id >= 41) digest->Digest().SetKeccakPadding(1);
  return rc;
}

int CryptoProvider::BeginHmac(int id, const uint8_t* key, int keyLength, int provider) {
  const int rc = Select(id, provider, kFirstHmacId, kLastHmacId);
  if (rc != kOk) return rc;
  if (operation_ == nullptr) {
    operation_ = new (std::nothrow) HmacAlgorithm();
    if (operation_ == nullptr) return kOutOfMemory;
  }
  // A reused object is keyed again, so a second BeginHmac with the same id may bring a different
  // key.
  return static_cast<HmacAlgorithm*>(operation_)->Init(HashRow(id)->hashAlgorithmId, key, keyLength);
}

int CryptoProvider::BeginCipher(int cipherId, const uint8_t* key, int keyLength, const uint8_t* iv, int ivLength,
                                int decrypt, int mode, int padding, int provider, const char* settings) {
  const int rc = Select(cipherId, provider, 0, kLastCipherId);
  if (rc != kOk) return rc;
  if (operation_ == nullptr) {
    operation_ = new (std::nothrow) SymmetricCipher();
    if (operation_ == nullptr) return kOutOfMemory;
  }
  // Setup runs on every call, also for a kept object, so each message gets its own key, IV and
  // mode.
  return static_cast<SymmetricCipher*>(operation_)
      ->Setup(SymmetricCipherIdOf(cipherId), key, keyLength, iv, ivLength, decrypt, mode, padding, settings);
}

MessageOperation* CryptoProvider::Message() const {
  return operation_ != nullptr && IsMessageId(operationId_) ? static_cast<MessageOperation*>(operation_) : nullptr;
}

// No separate null test is needed: casting a null operation_ gives null. The same holds for the
// next three accessors.
RsaOperation* CryptoProvider::Rsa() const {
  return operationId_ == kRsaId ? static_cast<RsaOperation*>(operation_) : nullptr;
}

DsaOperation* CryptoProvider::Dsa() const {
  return operationId_ == kDsaId ? static_cast<DsaOperation*>(operation_) : nullptr;
}

EcOperation* CryptoProvider::Ec() const {
  return operationId_ == kEcId ? static_cast<EcOperation*>(operation_) : nullptr;
}

SymmetricCipher* CryptoProvider::Cipher() const {
  return CipherRow(operationId_) != nullptr ? static_cast<SymmetricCipher*>(operation_) : nullptr;
}

int CryptoProvider::ResetOperation() {
  // An idle provider, a cipher and an elliptic-curve object all end here with 0 and are left
  // untouched.
  if (operation_ == nullptr || !Restarts(operationId_)) return kOk;
  // Each accessor answers null for an id that is not its own, so at most one of these resets runs.
  if (MessageOperation* m = Message()) return m->Reset();
  if (RsaOperation* rsa = Rsa()) return rsa->Reset();
  if (DsaOperation* dsa = Dsa()) return dsa->Reset();
  return kOk;
}

// Pointers obtained earlier from Operation(), Message() or the other accessors dangle after this.
// Calling it twice is harmless, since deleting null does nothing.
void CryptoProvider::ReleaseOperation() {
  delete operation_;
  operation_ = nullptr;
  operationId_ = -1;
  providerSelector_ = 0;
}

int CryptoProvider::ComputeHash(int id, const uint8_t* data, int length, ByteString& out) {
  CryptoProvider provider;
  int rc = provider.BeginHash(id, kDefaultProvider);
  // May be null when BeginHash failed, so it is used only while rc is kOk. The result is copied to
  // out before the local provider is destroyed and frees the object that holds it.
  MessageOperation* m = provider.Message();
  if (rc == kOk) rc = m->Update(data, length, 1);
  if (rc == kOk) rc = out.Assign(m->ResultData(), m->ResultLength());
  return rc;
}

// Follows the same steps as ComputeHash, but takes only ids 45-51; a digest id such as 25 gives
// 9998.
int CryptoProvider::ComputeHmac(int id, const uint8_t* key, int keyLength, const uint8_t* data, int length,
                                ByteString& out) {
  CryptoProvider provider;
  int rc = provider.BeginHmac(id, key, keyLength, kDefaultProvider);
  MessageOperation* m = provider.Message();
  if (rc == kOk) rc = m->Update(data, length, 1);
  if (rc == kOk) rc = out.Assign(m->ResultData(), m->ResultLength());
  return rc;
}

int CryptoProvider::ComputeHmac(int id, const ByteString& key, const ByteString& data, ByteString& out) {
  return ComputeHmac(id, key.Bytes(), key.Length(), data.Bytes(), data.Length(), out);
}

// Works on an upper-case copy, leaving the caller's string alone. A null name is treated as empty
// and matches no row. Blanks are not trimmed, so " sha1" is unknown while "sha-1" gives 23.
int CryptoProvider::HashIdFromName(const char* name) {
  ByteString copy;
  const int rc = copy.Assign(name != nullptr ? name : "");
  if (rc != kOk) return rc;
  copy.ToUpperAscii();
  // Ends at 40 because the Keccak and HMAC rows have no names; they are reached by id only.
  for (int id = kFirstHashId; id <= 40; ++id) {
    for (const char* n : HashRow(id)->names) {
      if (n != nullptr && std::strcmp(copy.Data(), n) == 0) return id;
    }
  }
  return -1;
}

int CryptoProvider::HmacIdFromName(const char* name) {
  ByteString copy;
  const int rc = copy.Assign(name != nullptr ? name : "");
  if (rc != kOk) return rc;
  if (copy.Length() == 0) return -1;
  copy.ToUpperAscii();
  if (copy.IndexOf("HMAC") < 0) return -1;
  // A token counts only where it first occurs, and not at the very start.
  for (const auto& t : kHmacTokens) {
    // Position 0 is refused: "HMACwithSHA1" has its token at 8 and gives 45, while "SHA1-HMAC" has
    // it at 0 and gives -1.
    if (copy.IndexOf(t.token) > 0) return t.id;
  }
  return -1;
}

int CryptoProvider::CipherIdFromName(const char* name) {
  ByteString copy;
  const int rc = copy.Assign(name != nullptr ? name : "");
  if (rc != kOk) return rc;
  copy.TrimChar(' ');
  copy.ToLowerAscii();
  for (int id = 0; id <= kLastCipherId; ++id) {
    for (const char* n : kCipherTable[id].names) {
      if (n != nullptr && std::strcmp(copy.Data(), n) == 0) return id;
    }
  }
  // Unlike the other two lookups, a miss is a positive code, so a test for a negative id does not
  // catch it.
  return kCipherUnknownAlgorithm;
}

int CryptoProvider::DigestLengthOf(int id) {
  const HashEntry* row = HashRow(id);
  return row != nullptr ? row->length : -1;
}

int CryptoProvider::CipherBlockBits(int id) {
  const CipherEntry* row = CipherRow(id);
  return row != nullptr ? row->blockBits : -1;
}

int CryptoProvider::CipherDefaultKeyBits(int id) {
  const CipherEntry* row = CipherRow(id);
  return row != nullptr ? row->keyBits : -1;
}

// Examples: 15 (aes-gcm) gives 12 and 17 (chacha20-poly1305) gives 15.
int CryptoProvider::SymmetricCipherIdOf(int id) {
  const CipherEntry* row = CipherRow(id);
  return row != nullptr ? row->symmetricId : -1;
}

// Example: 42 gives 13 and 47 gives 2. The PKCS#12 derivation uses this step to get from a hash
// name to the block size.
int CryptoProvider::HashAlgorithmIdOf(int id) {
  const HashEntry* row = HashRow(id);
  return row != nullptr ? row->hashAlgorithmId : -1;
}

}  // namespace velquor
