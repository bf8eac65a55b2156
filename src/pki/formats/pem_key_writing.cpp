// The traditional PEM key encryption: 3DES-CBC under an MD5-derived key, with
// the "Proc-Type" and "DEK-Info" headers.

#include "crypto/cipher/symmetric_cipher.h"
#include "crypto/kdf/password_key_deriver.h"
#include "crypto/provider/crypto_provider.h"
#include "pki/formats/certificate_formats.h"

namespace velquor {

// Encrypts key bytes under a password and wraps them as a PEM block. The PEM writer draws a fresh
// 8-byte IV that serves twice, as the salt of the key derivation and as the start of the CBC
// chain, and it travels in hex in the DEK-Info header so that a reader can repeat both. With
// sshMode set, the derivation runs in its other mode and the chain starts from zero bytes instead.
int CertificateFormats::EncryptWithPassword(const char* data, int length, const char* password, const char* iv,
                                            int ivLength, int sshMode, ByteString& out) {
  if (iv == nullptr || ivLength < 0) ivLength = 0;
  PasswordKeyDeriver deriver;
  int rc = deriver.Password.Assign(password != nullptr ? password : "");
  // At most 8 bytes become the salt: a 16-byte iv gives its first 8, a 5-byte one all 5.
  if (rc == 0) rc = deriver.Salt.Assign(iv, ivLength < 8 ? ivLength : 8);
  const uint8_t* key = nullptr;
  const uint8_t* derivedIv = nullptr;
  if (rc == 0) rc = deriver.DeriveKeyAndIv(1, key, 24, derivedIv, 8, sshMode != 0 ? 1 : 0);
  if (rc != 0) return rc;
  static const uint8_t kZeroIv[8] = {};
  CryptoProvider provider;
  rc = sshMode != 0
           ? provider.BeginCipher(kCipher3Des, key, 24, kZeroIv, 8, 0, CipherMode::CBC, CipherPadding::PKCS7,
                                  CryptoProvider::kDefaultProvider, nullptr)
           : provider.BeginCipher(kCipher3Des, key, 24, reinterpret_cast<const uint8_t*>(iv), ivLength, 0,
                                  CipherMode::CBC, CipherPadding::PKCS7, CryptoProvider::kDefaultProvider, nullptr);
  if (rc != 0) return rc;
  // Null data counts as empty input, which PKCS#7 padding still turns into one block of 8 bytes.
  int inLength = data == nullptr || length < 0 ? 0 : length;
  return provider.Cipher()->Encrypt(reinterpret_cast<const uint8_t*>(data), 0, inLength, out, 1);
}

int CertificateFormats::EncodeEncryptedPem(const char* der, int length, const char* label, const char* password,
                                           ByteString& out) {
  ByteString iv;
  int rc = RandomBytes(8, iv);
  ByteString cipherText;
  if (rc == 0) rc = EncryptWithPassword(der, length, password, iv.Data(), 8, 0, cipherText);
  ByteString headers;
  if (rc == 0) rc = headers.Assign("Proc-Type: 4,ENCRYPTED\r\nDEK-Info: DES-EDE3-CBC,");
  if (rc == 0) rc = AppendHex(iv.Data(), iv.Length(), 1, headers);
  // The first break ends the DEK-Info line and the second makes the blank line that separates the
  // headers from the Base64 body.
  if (rc == 0) rc = headers.AppendText("\r\n\r\n");
  if (rc != 0) return rc;
  return EncodePem(cipherText.Data(), cipherText.Length(), label, 5, 64, headers.CStr(), out);
}

}  // namespace velquor
