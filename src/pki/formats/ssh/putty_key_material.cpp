// Key material and MAC of PuTTY key files, shared by the reader and the writer.

#include <cstring>

#include "crypto/cipher/symmetric_cipher.h"
#include "crypto/provider/crypto_provider.h"
#include "foundation/io/wire_buffer.h"
#include "pki/formats/ssh/putty_key_material.h"

namespace velquor {

namespace {

// Derives the keys of a PuTTY file from its password, runs AES over the private blob and computes
// the MAC. Derive must come first: it fills the members that Decrypt and Encrypt use and the
// macKey that callers pass to PuttyMacInput::Compute. The MAC covers the plain private blob, so a
// reader decrypts before computing it, and a writer computes it over the unencrypted bytes.
constexpr int kSha1Id = 23;
constexpr int kHmacSha1Id = 45;
constexpr int kHmacSha256Id = 47;
constexpr const char kMacLabel[] = "putty-private-key-file-mac-key";
constexpr int kArgon2Output = 80;  // cipher key 32, IV 16, MAC key 32

// SHA-1 over prefix ‖ password.
int Sha1Of(const void* prefix, int prefixLength, const char* password, ByteString& out) {
  WipingStringBuffer input;
  int rc = input.Assign(prefix, prefixLength);
  if (rc == 0) rc = input.AppendText(password);
  if (rc == 0) rc = CryptoProvider::ComputeHash(kSha1Id, input.Bytes(), input.Length(), out);
  return rc;
}

// blob is replaced only after the cipher has succeeded; on an error it keeps its old bytes.
int RunCipher(const PuttyKeyMaterial& material, ByteString& blob, int decrypt) {
  CryptoProvider provider;
  int rc = provider.BeginCipher(kCipherAes, material.cipherKey.Bytes(), material.cipherKey.Length(),
                                material.iv.Bytes(), material.iv.Length(), decrypt, 0, 0,
                                CryptoProvider::kDefaultProvider, nullptr);
  if (rc != 0) return rc;
  WipingStringBuffer result;
  int length = blob.Length();
  rc = decrypt ? provider.Cipher()->Decrypt(blob.Bytes(), 0, length, result, 1)
               : provider.Cipher()->Encrypt(blob.Bytes(), 0, length, result, 1);
  if (rc == 0) rc = blob.CopyFrom(result);
  return rc;
}

}  // namespace

// Any version other than 3 takes the SHA-1 path. For version 3 with encryption, the Argon2 members
// and salt must be set beforehand.
int PuttyKeyMaterial::Derive(int version, bool encrypted, const char* password) {
  if (password == nullptr) password = "";
  // Clearing first lets Derive be called again: iv is filled by appending, and would otherwise
  // grow past 16 bytes.
  cipherKey.Clear();
  iv.Clear();
  macKey.Clear();
  if (version == 3) {
    if (!encrypted) return 0;  // HMAC-SHA-256 under the empty key
    WipingStringBuffer output;
    int rc = CryptoProvider::DeriveArgon2(argon2Type, reinterpret_cast<const uint8_t*>(password),
                                          static_cast<int>(std::strlen(password)), salt.Bytes(), salt.Length(),
                                          passes, memoryKiB, lanes, kArgon2Output, output, nullptr, 0, nullptr, 0);
    // The 80 output bytes are split by position: 0 to 31 cipher key, 32 to 47 IV, 48 to 79 MAC
    // key.
    if (rc == 0) rc = cipherKey.Assign(output.Data(), 32);
    if (rc == 0) rc = iv.Assign(output.Data() + 32, 16);
    if (rc == 0) rc = macKey.Assign(output.Data() + 48, 32);
    return rc;
  }
  // sizeof counts the label's terminating zero, which is not hashed, hence the - 1. An unencrypted
  // file hashes the label alone.
  int rc = Sha1Of(kMacLabel, static_cast<int>(sizeof kMacLabel - 1), encrypted ? password : "", macKey);
  if (rc != 0 || !encrypted) return rc;
  static const uint8_t kCounters[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 1}};
  WipingStringBuffer second;
  rc = Sha1Of(kCounters[0], 4, password, cipherKey);
  if (rc == 0) rc = Sha1Of(kCounters[1], 4, password, second);
  // One SHA-1 gives 20 bytes, too few for AES-256, so the first 12 bytes of a second hash with
  // counter 1 complete the 32.
  if (rc == 0) rc = cipherKey.AppendBytes(second.Data(), 12);
  if (rc == 0) rc = iv.AppendRepeated(16, 0);
  return rc;
}

int PuttyKeyMaterial::Decrypt(ByteString& blob) const { return RunCipher(*this, blob, 1); }

int PuttyKeyMaterial::Encrypt(ByteString& blob) const { return RunCipher(*this, blob, 0); }

int PuttyMacInput::Compute(int version, const ByteString& macKey, ByteString& out) const {
  WireBuffer input;
  int rc = 0;
  const ByteString* fields[] = {&typeName, &encryption, &comment, &publicBlob, &privateBlob};
  for (const ByteString* field : fields) {
    // The length prefix fixes where each field ends: \"none\" goes in as 00 00 00 04 and its four
    // letters. Reordering the fields changes the MAC.
    if (rc == 0) rc = input.PutUInt32Prefixed(field->Data(), field->Length());
  }
  WipingStringBuffer mac;
  if (rc == 0) {
    rc = CryptoProvider::ComputeHmac(version == 3 ? kHmacSha256Id : kHmacSha1Id, macKey.Bytes(), macKey.Length(),
                                     input.Bytes(), input.Length(), mac);
  }
  if (rc == 0) rc = mac.HexEncodeInPlace(1);
  if (rc == 0) rc = out.CopyFrom(mac);
  return rc;
}

}  // namespace velquor
