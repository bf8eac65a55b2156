// The key-derivation entries of CryptoProvider: PBKDF2 and Argon2 through
// their derivers, and HKDF-Expand over the provider's HMAC.
#include <climits>

#include "crypto/kdf/argon2.h"
#include "crypto/kdf/pbkdf2.h"
#include "crypto/provider/crypto_provider.h"
#include "foundation/core/result_codes.h"

namespace velquor {

namespace {
// The HKDF-Expand counter is one byte: T(255) is the last block.
constexpr int kHkdfMaxBlocks = 255;
}  // namespace

// The id range is checked first because HashAlgorithmIdOf is asked only about known HMAC ids. A
// 32-byte key becomes 256 bits. A keyLength above INT_MAX / 8 (268435455) is passed as INT_MAX
// instead, since multiplying it by 8 would overflow int.
int CryptoProvider::DerivePbkdf2(int hmacId, const uint8_t* password, int passwordLength, const uint8_t* salt,
                                 int saltLength, int iterations, int keyLength, uint8_t* out) {
  if (hmacId < kFirstHmacId || hmacId > kLastHmacId) return provider_codes::kNotAvailable;
  // The deriver counts in bits; a length whose bit count does not fit is
  // beyond its block limit anyway.
  const int keyBits = keyLength > INT_MAX / 8 ? INT_MAX : keyLength * 8;
  Pbkdf2Deriver deriver;
  return deriver.Derive(HashAlgorithmIdOf(hmacId), password, passwordLength, salt, saltLength, iterations, keyBits,
                        out);
}

// Fills a local deriver field by field and then runs it once. Type, passes, memory, lanes and tag
// length are not checked here; they reach the deriver as given, and its code is returned.
int CryptoProvider::DeriveArgon2(int type, const uint8_t* password, int passwordLength, const uint8_t* salt,
                                 int saltLength, int passes, int memoryKiB, int lanes, int tagLength,
                                 ByteString& out, const uint8_t* secret, int secretLength,
                                 const uint8_t* associatedData, int associatedDataLength) {
  Argon2Deriver deriver;
  deriver.type = type;
  deriver.passes = passes;
  deriver.memory = memoryKiB;
  deriver.lanes = lanes;
  deriver.tagLength = tagLength;
  // A null pointer counts as an empty value whatever length comes with it. The chain stops at the
  // first failed copy, so Derive never runs with a missing salt, secret or associated data.
  int rc = deriver.salt.Assign(salt, salt != nullptr ? saltLength : 0);
  if (rc == kOk) rc = deriver.secret.Assign(secret, secret != nullptr ? secretLength : 0);
  if (rc == kOk) {
    rc = deriver.associatedData.Assign(associatedData, associatedData != nullptr ? associatedDataLength : 0);
  }
  if (rc != kOk) return rc;
  return deriver.Derive(password, passwordLength, out);
}

// Returns the position in the names table, which is also Argon2's own type number, so the table
// order must not change. Case is ignored: "argon2ID" gives 2. Null, an unknown name and a failed
// copy give -1.
int CryptoProvider::Argon2TypeFromName(const char* name) {
  if (name == nullptr) return -1;
  ByteString copy;
  if (copy.Assign(name) != kOk) return -1;
  const char* names[] = {"Argon2d", "Argon2i", "Argon2id"};
  for (int type = 0; type < 3; ++type) {
    if (copy.EqualsIgnoreCase(names[type])) return type;
  }
  return -1;
}

int CryptoProvider::HkdfExpand(int hmacId, const ByteString& prk, const ByteString& info, int length,
                               ByteString& out) {
  // out is emptied before prk and info are read, so it must not be the same object as either of
  // them.
  out.Clear();
  CryptoProvider provider;
  // The HMAC runs in a local provider, which leaves the operation selected in this object alone. A
  // bad hmacId is refused here, before the digest length is used as a divisor below.
  int rc = provider.BeginHmac(hmacId, prk.Bytes(), prk.Length(), kDefaultProvider);
  if (rc != kOk) return rc;
  const int hashLength = DigestLengthOf(hmacId);
  // Past 255 blocks the counter would wrap and repeat earlier output.
  if (length > kHkdfMaxBlocks * hashLength) return kNumberOutOfRange;
  // Rounds up to whole blocks: 42 bytes of SHA-256 output need (42 + 31) / 32 = 2 blocks.
  const int blocks = length > 0 ? (length + hashLength - 1) / hashLength : 0;
  MessageOperation* mac = provider.Message();
  ByteString t;
  for (int i = 1; i <= blocks && rc == kOk; ++i) {
    // t still holds the previous block, empty in the first round, so the MAC input becomes T(i-1)
    // | info | i. The counter starts at 1.
    rc = t.AppendString(info);
    if (rc == kOk) rc = t.AppendChar(static_cast<char>(i));
    if (rc == kOk) rc = provider.ResetOperation();
    if (rc == kOk) rc = mac->Update(t.Bytes(), t.Length(), 1);
    if (rc == kOk) rc = out.AppendBytes(mac->ResultData(), mac->ResultLength());
    // The result becomes the start of the next round's input; it has to be taken before
    // ResetOperation runs again.
    if (rc == kOk) rc = t.Assign(mac->ResultData(), mac->ResultLength());
  }
  // Cuts the last block to size, 64 bytes down to 42 in the example above. A zero or negative
  // length ends with kOk and an empty out.
  if (rc == kOk && out.Length() > length) rc = out.Resize(length > 0 ? length : 0);
  if (rc != kOk) out.Clear();
  return rc;
}

}  // namespace velquor
