/*
 * Turns a password and salt into a key and an IV with either PBKDF2 or an iterated-digest scheme,
 * chosen by whether the hash name contains "hmac". DeriveKeyAndIv asks Derive for one run of
 * bytes, key first and IV straight after, and keeps the two parts in members. The pointers it
 * hands out refer to those members, so they last only until the strings change or the object goes
 * away.
 */
#include "crypto/kdf/password_key_deriver.h"

#include <cstring>

#include "foundation/core/result_codes.h"

namespace velquor {
namespace {

// The HMAC a PBKDF2 hash name selects: the first token, in this order, whose
// first occurrence is past the start of the lower-cased name; -1 for none.
int HmacIdOfName(const ByteString& lowerName) {
  constexpr struct {
    const char* token;
    int id;
  } kTokens[] = {{"sha1", 45}, {"sha224", 48}, {"sha256", 47}, {"sha384", 50},
                 {"sha512", 49}, {"md5", 46},  {"ripemd", 51}};
  for (const auto& t : kTokens) {
    // Position 0 does not count as a match, so "hmacsha256" selects 47 but a name starting with
    // its only token selects nothing.
    if (lowerName.IndexOf(t.token) > 0) return t.id;
  }
  return -1;
}

// The provider digest id of a PBKDF1 hash name; -1 for none.
int Pbkdf1HashId(const char* name) {
  ByteString copy;
  if (copy.Assign(name != nullptr ? name : "") != kOk) return -1;
  if (copy.EqualsIgnoreCase("MD5")) return 24;
  if (copy.EqualsIgnoreCase("SHA1")) return 23;
  if (copy.EqualsIgnoreCase("MD2")) return 33;
  return -1;
}

}  // namespace

PasswordKeyDeriver::PasswordKeyDeriver() { HashName.Assign("MD5"); }

int PasswordKeyDeriver::DeriveKeyAndIv(int iterations, const uint8_t*& keyOut, int keyLength,
                                       const uint8_t*& ivOut, int ivLength, int passwordFirst) {
  if (keyLength < 1) keyLength = 0;
  if (ivLength < 1) ivLength = 0;
  WipingStringBuffer derived;
  // The sum is taken in 64 bits because two large int lengths can exceed INT32_MAX, and the
  // narrowing cast below needs a total that fits.
  const int64_t total = static_cast<int64_t>(keyLength) + ivLength;
  LastError = total > INT32_MAX ? static_cast<int>(kOutOfMemory)
                                : Derive(iterations, HashName.CStr(), Password.CStr(), Salt.Bytes(), Salt.Length(),
                                         static_cast<int>(total), passwordFirst, derived);
  if (LastError != kOk) return LastError;
  if (keyLength > 0) {
    if (derived.IsEmpty()) return LastError = password_key_codes::kTooShort;
    // A derivation shorter than asked yields a shorter key, not an error; only an empty one fails.
    LastError = KeyBytes.Assign(derived.Bytes(), derived.Length() < keyLength ? derived.Length() : keyLength);
    if (LastError != kOk) return LastError;
    keyOut = KeyBytes.Bytes();
  }
  // Without an IV request ivOut is left as the caller set it, just as keyOut is when no key is
  // wanted.
  if (ivLength == 0) return kOk;
  // The IV starts after the full requested key length, so at least one byte must lie beyond it.
  if (derived.Length() <= keyLength) return LastError = password_key_codes::kTooShort;
  const int available = derived.Length() - keyLength;
  LastError = IvBytes.Assign(derived.Bytes() + keyLength, available < ivLength ? available : ivLength);
  if (LastError != kOk) return LastError;
  ivOut = IvBytes.Bytes();
  return kOk;
}

int PasswordKeyDeriver::Derive(int iterations, const char* hashName, const char* password, const uint8_t* salt,
                               int saltLength, int outLength, int passwordFirst, ByteString& out) {
  ByteString name;
  int rc = name.Assign(hashName != nullptr ? hashName : "");
  if (rc != kOk) return rc;
  name.ToLowerAscii();
  // The test uses the lower-cased copy, so "HMACSHA1" takes the PBKDF2 path, while plain "SHA1"
  // goes to the digest scheme.
  if (name.IndexOf("hmac") < 0) {
    return DerivePbkdf1(iterations, hashName, password, salt, saltLength, outLength, passwordFirst, out);
  }
  const int hmacId = HmacIdOfName(name);
  if (hmacId < 0) return password_key_codes::kUnknownHash;
  // The buffer gets its full size first because the provider writes straight into it.
  rc = out.Resize(outLength > 0 ? outLength : 0);
  if (rc != kOk) return rc;
  const char* text = password != nullptr ? password : "";
  return CryptoProvider::DerivePbkdf2(hmacId, reinterpret_cast<const uint8_t*>(text),
                                      static_cast<int>(std::strlen(text)), salt, saltLength, iterations,
                                      outLength, reinterpret_cast<uint8_t*>(out.MutableData()));
}

int PasswordKeyDeriver::DerivePbkdf1(int iterations, const char* hashName, const char* password,
                                     const uint8_t* salt, int saltLength, int outLength, int passwordFirst,
                                     ByteString& out) {
  out.Clear();
  if (outLength < 1) return kOk;
  const int hashId = Pbkdf1HashId(hashName);
  if (hashId < 0) return password_key_codes::kUnknownHash;
  int rc = provider_.BeginHash(hashId, CryptoProvider::kDefaultProvider);
  if (rc != kOk) return rc;
  MessageOperation* digest = provider_.Message();
  const char* text = password != nullptr ? password : "";
  const int textLength = static_cast<int>(std::strlen(text));
  const bool withSalt = salt != nullptr && saltLength > 0;
  WipingStringBuffer input;
  WipingStringBuffer block;  // D(k-1), then D(k)
  // Each turn adds one digest. A 24-byte key and 8-byte IV need two turns with MD5 (16 + 16),
  // while SHA-1 makes 40 bytes and the last 8 are cut at the end.
  while (out.Length() < outLength) {
    input.ClearKeepCapacity();
    // The order of password and previous digest changes every block after the first; in the first
    // turn block is empty and both orders give the same input.
    if (passwordFirst != 0) {
      rc = input.AppendBytes(text, textLength);
      if (rc == kOk) rc = input.AppendString(block);
    } else {
      rc = input.AppendString(block);
      if (rc == kOk) rc = input.AppendBytes(text, textLength);
    }
    if (rc == kOk && withSalt) rc = input.AppendBytes(salt, saltLength);
    // D(k) = H(input), then rehashed until `iterations` hashes are done.
    for (int i = 0; rc == kOk && (i == 0 || i < iterations); ++i) {
      // Each hash in the chain is a message of its own, so the operation is reset before every
      // update. The first reads the assembled input, later ones only the previous digest, and an
      // iteration count of 1 or less still hashes once.
      rc = provider_.ResetOperation();
      if (rc == kOk) rc = i == 0 ? digest->Update(input.Bytes(), input.Length(), 1)
                                 : digest->Update(block.Bytes(), block.Length(), 1);
      if (rc == kOk) rc = block.Assign(digest->ResultData(), digest->ResultLength());
    }
    if (rc == kOk) rc = out.AppendString(block);
    if (rc != kOk) return rc;
  }
  return out.Length() > outLength ? out.Resize(outLength) : kOk;
}

}  // namespace velquor
