// The thin operations under the Kerberos key layer: HMACs by name, MD4/MD5
// digests, and the DES-CBC, AES (CBC or CBC with ciphertext stealing) and RC4
// cipher runs, each one whole message through a crypto provider of its own.
#include <strings.h>

#include "crypto/cipher/symmetric_cipher.h"
#include "crypto/provider/crypto_provider.h"
#include "kerberos/kerberos_client.h"

namespace velquor {

namespace {

constexpr int kHmacSha1 = 45;
constexpr int kHmacMd5 = 46;
constexpr int kHmacSha256 = 47;
constexpr int kHmacSha384 = 50;
constexpr int kHashMd5 = 24;
constexpr int kHashMd4 = 32;

// One message through a provider's cipher, appended to the cleared out.
int RunCipher(const char* name, const ByteString& data, const ByteString& key, const uint8_t* iv, int ivLength,
              bool encrypt, int mode, int padding, ByteString& out) {
  // A cleared out means it must not be the same object as data or key, which would be emptied
  // before the cipher reads them.
  out.Clear();
  CryptoProvider provider;
  // The direction flag is inverted: 0 encrypts and 1 decrypts.
  int rc = provider.BeginCipher(CryptoProvider::CipherIdFromName(name), key.Bytes(), key.Length(), iv, ivLength,
                                encrypt ? 0 : 1, mode, padding, CryptoProvider::kDefaultProvider, "");
  if (rc != kOk) return rc;
  SymmetricCipher* cipher = provider.Cipher();
  int length = data.Length();
  // The closing 1 marks the piece as the final one, since the whole message goes through in a
  // single call.
  return encrypt ? cipher->Encrypt(data.Bytes(), 0, length, out, 1) : cipher->Decrypt(data.Bytes(), 0, length, out, 1);
}

}  // namespace

// Names match without regard to case, so the "HMACSHA256" from HmacNameOf finds its entry. Null
// and every name not listed give HMAC-MD5, not an error; "hmacmd5" itself gets its id that way.
int KerberosClient::HmacIdForName(const char* name) {
  if (name != nullptr) {
    if (strcasecmp(name, "hmacsha1") == 0) return kHmacSha1;
    if (strcasecmp(name, "hmacsha256") == 0) return kHmacSha256;
    if (strcasecmp(name, "hmacsha384") == 0) return kHmacSha384;
  }
  return kHmacMd5;
}

int KerberosClient::Hmac(const char* hmacName, const ByteString& key, const ByteString& data, ByteString& out) {
  out.Clear();
  return CryptoProvider::ComputeHmac(HmacIdForName(hmacName), key, data, out);
}

// Bytes of the HMAC that are kept for each AES type; 0 means the type has no truncated HMAC, as
// with DES and RC4.
int KerberosClient::MacLength(int etype) {
  switch (etype) {
    case kEtypeAes128Sha1:
    case kEtypeAes256Sha1: return 12;
    case kEtypeAes128Sha256: return 16;
    case kEtypeAes256Sha384: return 24;
    default: return 0;
  }
}

int KerberosClient::TruncatedHmac(int etype, const ByteString& data, const ByteString& key, ByteString& out) {
  out.Clear();
  const char* name = HmacNameOf(etype);
  const int h = MacLength(etype);
  // A type without a MAC length succeeds with an empty out, so kOk alone does not prove that a MAC
  // was made.
  if (h == 0) return kOk;
  // Hmac takes key before data while this method takes data before key. Both are ByteString, so a
  // swap would still compile.
  int rc = Hmac(name, key, data, out);
  if (rc != kOk) return rc;
  if (out.IsEmpty()) return kerberos_codes::kTooShort;
  // Keeps the leading bytes: 12 of the 20 from SHA-1, 16 of the 32 from SHA-256, 24 of the 48 from
  // SHA-384.
  return out.Resize(h);
}

int KerberosClient::Digest(const char* name, const ByteString& data, ByteString& out) {
  out.Clear();
  const int id = name != nullptr && strcasecmp(name, "MD4") == 0 ? kHashMd4 : kHashMd5;
  return CryptoProvider::ComputeHash(id, data.Bytes(), data.Length(), out);
}

// Nothing is padded here, so callers bring whole 8-byte blocks: DesCbcMd5Encrypt pads its buffer
// and RsaMd5DesChecksum always passes 24 bytes.
int KerberosClient::DesCbc(const ByteString& data, const ByteString& key, const ByteString& iv, bool encrypt,
                           ByteString& out) {
  return RunCipher("des", data, key, iv.Bytes(), iv.Length(), encrypt, CipherMode::CBC, CipherPadding::None, out);
}

int KerberosClient::AesCipher(const ByteString& data, const ByteString& key, ByteString& iv, int mode, bool encrypt,
                              ByteString& out) {
  // An empty iv is filled with 16 zero bytes in the caller's own object; one that has bytes is
  // used as it is.
  if (iv.IsEmpty() && iv.SetLengthZeroFill(16) != kOk) return kOutOfMemory;
  return RunCipher("aes", data, key, iv.Bytes(), iv.Length(), encrypt, mode, CipherPadding::None, out);
}

int KerberosClient::Rc4(const ByteString& data, const ByteString& key, bool encrypt, ByteString& out) {
  return RunCipher("rc4", data, key, nullptr, 0, encrypt, 0, 0, out);
}

}  // namespace velquor
