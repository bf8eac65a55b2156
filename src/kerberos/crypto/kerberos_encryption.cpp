// Encryption and decryption of the cipher field of an EncryptedData for
// des-cbc-md5, rc4-hmac and the AES types, and the Kerberos checksums. Every
// received checksum or MAC is compared in constant time, and only after the
// cipher text is known to be long enough to hold it.
#include <cstring>

#include "crypto/cipher/symmetric_cipher.h"
#include "crypto/ct_utils.h"
#include "crypto/hash/crc32.h"
#include "crypto/provider/crypto_provider.h"
#include "kerberos/kerberos_client.h"

namespace velquor {

namespace {

constexpr const char* kUnsupportedText = "Unsupported encryption type.";
constexpr const char* kIntegrityText = "Integrity check error.";
constexpr int kDesConfounder = 8;
constexpr int kRc4Confounder = 8;
constexpr int kAesConfounder = 16;
constexpr int kMd5Length = 16;

// A range test that relies on the AES types being consecutive, 17 to 20; 16 and 23 fall outside.
bool IsAesType(int etype) { return etype >= kEtypeAes128Sha1 && etype <= kEtypeAes256Sha384; }

// Hands code back so that a caller can record the text and return in one statement; a null
// errorSink just drops the text.
int Fail(ComponentBase* errorSink, int code, const char* text) {
  if (errorSink != nullptr) errorSink->SetLastErrorText(text);
  return code;
}

// The lengths are compared first, so that BytesEqual never reads past the end of a shorter a.
bool SameBytes(const ByteString& a, const uint8_t* b, int length) {
  return a.Length() == length && ct::BytesEqual(a.Bytes(), b, static_cast<size_t>(length)) == 1;
}

}  // namespace

int KerberosClient::RandomBytes(int n, ByteString& out) {
  if (out.SetLengthZeroFill(n) != kOk) return kOutOfMemory;
  CryptoProvider::SharedRandom.Fill(reinterpret_cast<uint8_t*>(out.MutableData()), 0, n);
  return kOk;
}

// RC4 has usage numbers of its own for a few cases: 3 and 9 become 8, 23 becomes 13, the rest
// stay. Encryption, decryption and the checksum all translate through here, so both ends derive
// the same key.
int KerberosClient::Rc4Usage(int usage) {
  if (usage == 3 || usage == 9) return 8;
  if (usage == 23) return 13;
  return usage;
}

// Chooses the scheme by etype alone. The cipher is cleared first, so it must not be the same
// object as plaintext or key.
int KerberosClient::Encrypt(int etype, const ByteString& plaintext, const ByteString& key, int usage,
                            ByteString& cipher, ComponentBase* errorSink) {
  cipher.Clear();
  if (etype == kEtypeDesCbcMd5) return DesCbcMd5Encrypt(plaintext, key, cipher);
  if (etype == kEtypeRc4Hmac) return Rc4HmacEncrypt(plaintext, key, usage, cipher);
  if (IsAesType(etype)) return AesEncrypt(etype, plaintext, key, usage, cipher);
  return Fail(errorSink, kerberos_codes::kUnsupportedEtype, kUnsupportedText);
}

// The counterpart of Encrypt. On an integrity error plaintext stays empty, because each scheme
// assigns it only after its check has passed.
int KerberosClient::Decrypt(int etype, ByteString& cipher, const ByteString& key, int usage, ByteString& plaintext,
                            ComponentBase* errorSink) {
  plaintext.Clear();
  if (etype == kEtypeDesCbcMd5) return DesCbcMd5Decrypt(cipher, key, plaintext, errorSink);
  if (etype == kEtypeRc4Hmac) return Rc4HmacDecrypt(cipher, key, usage, plaintext, errorSink);
  if (IsAesType(etype)) return AesDecrypt(etype, cipher, key, usage, plaintext, errorSink);
  return Fail(errorSink, kerberos_codes::kUnsupportedEtype, kUnsupportedText);
}

// ---- des-cbc-md5 -------------------------------------------------------------

int KerberosClient::DesCbcMd5Encrypt(const ByteString& plaintext, const ByteString& key, ByteString& cipher) {
  cipher.Clear();
  WipingStringBuffer buffer;
  int rc = RandomBytes(kDesConfounder, buffer);
  // Sixteen zero bytes hold the checksum's place, as the digest is taken over the whole buffer
  // with this field zero.
  if (rc == kOk) rc = buffer.AppendRepeated(kMd5Length, 0);
  if (rc == kOk) rc = buffer.AppendString(plaintext);
  // Always padded: 8 - r bytes of value 8 - r, or a block of zeros when r is 0.
  const int r = plaintext.Length() % 8;
  // A 13-byte message has r = 5 and gets three bytes of value 3, for 8 + 16 + 13 + 3 = 40 bytes. A
  // 16-byte message gets eight zeros, for 48.
  if (rc == kOk) rc = buffer.AppendRepeated(r != 0 ? 8 - r : 8, static_cast<char>(r != 0 ? 8 - r : 0));
  ByteString digest;
  if (rc == kOk) rc = Digest("MD5", buffer, digest);
  if (rc != kOk) return rc;
  // The digest goes in only after it has been computed; its 16 bytes fill the reserved field
  // exactly, so the length stays a multiple of 8.
  std::memcpy(buffer.MutableData() + kDesConfounder, digest.Data(), kMd5Length);
  ByteString iv;
  if (iv.SetLengthZeroFill(8) != kOk) return kOutOfMemory;
  return DesCbc(buffer, key, iv, true, cipher);
}

int KerberosClient::DesCbcMd5Decrypt(const ByteString& cipher, const ByteString& key, ByteString& plaintext,
                                     ComponentBase* errorSink) {
  plaintext.Clear();
  ByteString iv;
  if (iv.SetLengthZeroFill(8) != kOk) return kOutOfMemory;
  WipingStringBuffer plain;
  int rc = DesCbc(cipher, key, iv, false, plain);
  if (rc != kOk) return rc;
  // The confounder, the checksum and at least one byte must be there before any is read.
  if (plain.Length() < kDesConfounder + kMd5Length + 1) return kerberos_codes::kTooShort;
  uint8_t received[kMd5Length];
  std::memcpy(received, plain.Data() + kDesConfounder, kMd5Length);
  // The sender hashed the buffer with this field zero, so the received checksum is saved and
  // blanked before hashing again.
  std::memset(plain.MutableData() + kDesConfounder, 0, kMd5Length);
  ByteString digest;
  if ((rc = Digest("MD5", plain, digest)) != kOk) return rc;
  if (!SameBytes(digest, received, kMd5Length)) return Fail(errorSink, kerberos_codes::kIntegrityError, kIntegrityText);
  // The padding is not removed, since the scheme carries no message length. The 40 bytes of a
  // 13-byte message come back as 16, and the reader must stop at the end of its own data.
  return plaintext.Assign(plain.Data() + kDesConfounder + kMd5Length,
                          plain.Length() - kDesConfounder - kMd5Length);
}

// ---- rc4-hmac ------------------------------------------------------------------

namespace {

// K1 = HMAC-MD5(key, translated usage as 4 bytes little-endian).
int Rc4BaseKey(const ByteString& key, int usage, ByteString& k1) {
  ByteString t;
  // Usage 3 is translated to 8 and gives the bytes 08 00 00 00.
  const int rc = KerberosClient::UInt32ToBytes(static_cast<uint32_t>(KerberosClient::Rc4Usage(usage)), false, t);
  return rc != kOk ? rc : KerberosClient::Hmac("hmacmd5", key, t, k1);
}

}  // namespace

// The result is the checksum followed by the RC4 run over confounder and message; a 10-byte
// message gives 16 + 8 + 10 = 34 bytes.
int KerberosClient::Rc4HmacEncrypt(const ByteString& plaintext, const ByteString& key, int usage,
                                   ByteString& cipher) {
  cipher.Clear();
  WipingStringBuffer k1, k3, data, encrypted;
  ByteString checksum;
  int rc = Rc4BaseKey(key, usage, k1);
  // The random confounder makes the checksum, and with it K3, differ even for equal messages.
  // Without it the same message under the same key and usage would repeat its RC4 key stream.
  if (rc == kOk) rc = RandomBytes(kRc4Confounder, data);
  if (rc == kOk) rc = data.AppendString(plaintext);
  if (rc == kOk) rc = Hmac("hmacmd5", k1, data, checksum);
  // The checksum is also the input to the cipher key, so it must be complete before K3 can be
  // made.
  if (rc == kOk) rc = Hmac("hmacmd5", k1, checksum, k3);
  if (rc == kOk) rc = Rc4(data, k3, true, encrypted);
  if (rc == kOk) rc = cipher.CopyFrom(checksum);
  if (rc == kOk) rc = cipher.AppendString(encrypted);
  return rc;
}

int KerberosClient::Rc4HmacDecrypt(const ByteString& cipher, const ByteString& key, int usage,
                                   ByteString& plaintext, ComponentBase* errorSink) {
  plaintext.Clear();
  // At least 24 bytes are needed, which is an empty message; this also keeps both subtractions
  // below from going negative.
  if (cipher.Length() < kMd5Length + kRc4Confounder) return kerberos_codes::kTooShort;
  WipingStringBuffer k1, k3, plain;
  ByteString received, body, computed;
  int rc = Rc4BaseKey(key, usage, k1);
  if (rc == kOk) rc = received.Assign(cipher.Data(), kMd5Length);
  if (rc == kOk) rc = body.Assign(cipher.Data() + kMd5Length, cipher.Length() - kMd5Length);
  // K3 depends on the checksum as received, so an altered checksum also changes the decryption and
  // the comparison fails.
  if (rc == kOk) rc = Hmac("hmacmd5", k1, received, k3);
  if (rc == kOk) rc = Rc4(body, k3, false, plain);
  // The checksum covers the decrypted bytes, so decryption has to come first; the result stays in
  // the local plain until the comparison has passed.
  if (rc == kOk) rc = Hmac("hmacmd5", k1, plain, computed);
  if (rc != kOk) return rc;
  if (!SameBytes(computed, received.Bytes(), kMd5Length)) {
    return Fail(errorSink, kerberos_codes::kIntegrityError, kIntegrityText);
  }
  return plaintext.Assign(plain.Data() + kRc4Confounder, plain.Length() - kRc4Confounder);
}

// ---- AES types -------------------------------------------------------------------

namespace {

// The MAC of the SHA-1 types is over the plaintext (confounder and message),
// that of the SHA-2 types over the zero IV and the cipher text.
int AesMac(int etype, const ByteString& iv, const ByteString& c, const ByteString& plain, const ByteString& ki,
           ByteString& mac) {
  if (etype == kEtypeAes128Sha1 || etype == kEtypeAes256Sha1) return KerberosClient::TruncatedHmac(etype, plain, ki, mac);
  // The IV takes part in the MAC but is not sent; both sides put the same 16 zero bytes in front.
  ByteString ivAndCipher;
  int rc = ivAndCipher.CopyFrom(iv);
  if (rc == kOk) rc = ivAndCipher.AppendString(c);
  return rc != kOk ? rc : KerberosClient::TruncatedHmac(etype, ivAndCipher, ki, mac);
}

}  // namespace

// Ciphertext stealing keeps the length, so no padding is needed: 5 bytes under type 17 make 16 + 5
// = 21 bytes of cipher text, and the 12-byte MAC brings the result to 33.
int KerberosClient::AesEncrypt(int etype, const ByteString& plaintext, const ByteString& key, int usage,
                               ByteString& cipher) {
  cipher.Clear();
  ByteString iv;
  WipingStringBuffer ke, ki, data;
  ByteString c, mac;
  // The IV is zero for each message; the random confounder in the first block is what makes equal
  // messages encrypt differently.
  int rc = iv.SetLengthZeroFill(kAesConfounder);
  if (rc == kOk) rc = DeriveEncryptionKeys(etype, usage, key, ke, ki);
  if (rc == kOk) rc = RandomBytes(kAesConfounder, data);
  if (rc == kOk) rc = data.AppendString(plaintext);
  if (rc == kOk) rc = AesCipher(data, ke, iv, CipherMode::CBC_CTS, true, c);
  // Both data and c are passed because the etype decides which one is covered, so the MAC can only
  // follow the encryption.
  if (rc == kOk) rc = AesMac(etype, iv, c, data, ki, mac);
  if (rc == kOk) rc = cipher.CopyFrom(c);
  if (rc == kOk) rc = cipher.AppendString(mac);
  return rc;
}

int KerberosClient::AesDecrypt(int etype, const ByteString& cipher, const ByteString& key, int usage,
                               ByteString& plaintext, ComponentBase* errorSink) {
  plaintext.Clear();
  const int h = MacLength(etype);
  // The confounder block and the MAC must be there before the MAC is cut off.
  if (cipher.Length() < kAesConfounder + h) return kerberos_codes::kTooShort;
  ByteString iv, c, mac;
  WipingStringBuffer ke, ki, plain;
  int rc = iv.SetLengthZeroFill(kAesConfounder);
  // What precedes the last h bytes is cipher text: 33 bytes under type 17 split into 21 and 12,
  // and the 21 leave a 5-byte message once the confounder is dropped.
  if (rc == kOk) rc = c.Assign(cipher.Data(), cipher.Length() - h);
  if (rc == kOk) rc = DeriveEncryptionKeys(etype, usage, key, ke, ki);
  if (rc == kOk) rc = AesCipher(c, ke, iv, CipherMode::CBC_CTS, false, plain);
  if (rc == kOk) rc = AesMac(etype, iv, c, plain, ki, mac);
  if (rc != kOk) return rc;
  // The MAC is checked before anything reaches plaintext, for the SHA-2 types as well, although
  // theirs does not depend on the decrypted bytes.
  if (!SameBytes(mac, cipher.Bytes() + cipher.Length() - h, h)) {
    return Fail(errorSink, kerberos_codes::kIntegrityError, kIntegrityText);
  }
  return plaintext.Assign(plain.Data() + kAesConfounder, plain.Length() - kAesConfounder);
}

// ---- Checksums ----------------------------------------------------------------------

int KerberosClient::Crc32Checksum(const ByteString& data, ByteString& out) {
  // The bare CRC register from 0, without the complements of the gzip form.
  const uint32_t crc = crc32_detail::SliceBy8(0, data.Bytes(), static_cast<size_t>(data.Length()));
  // Low byte first, so 0x12345678 is written as 78 56 34 12. From a zero register, empty data
  // gives four zero bytes, and leading zero bytes in the data do not alter the result.
  return UInt32ToBytes(crc, false, out);
}

// Encrypts confounder and digest, so the result is 24 bytes however long the data is.
int KerberosClient::RsaMd5DesChecksum(const ByteString& data, const ByteString& key, ByteString& out) {
  out.Clear();
  // The loop below changes exactly 8 key bytes, so any other length is refused first.
  if (key.Length() != 8) return kCipherBadKeySize;
  WipingStringBuffer input, variant;
  ByteString digest;
  int rc = RandomBytes(kDesConfounder, input);
  if (rc == kOk) rc = input.AppendString(data);
  if (rc == kOk) rc = Digest("MD5", input, digest);
  // The digest covers confounder and data, but only the confounder goes into the output; cutting
  // back to 8 bytes drops the data and keeps the same confounder for the digest to follow.
  if (rc == kOk) rc = input.Resize(kDesConfounder);
  if (rc == kOk) rc = input.AppendString(digest);
  if (rc == kOk) rc = variant.CopyFrom(key);
  if (rc != kOk) return rc;
  // The checksum key is the key with the high four bits of each byte flipped, for instance 0x1F to
  // 0xEF, so it differs from the encryption key.
  for (int i = 0; i < 8; ++i) variant.MutableData()[i] ^= static_cast<char>(0xF0);
  ByteString iv;
  if (iv.SetLengthZeroFill(8) != kOk) return kOutOfMemory;
  return DesCbc(input, variant, iv, true, out);
}

int KerberosClient::HmacMd5Checksum(const ByteString& data, const ByteString& key, int usage, ByteString& out) {
  out.Clear();
  static const char kSignatureKey[] = "signaturekey";  // with its NUL
  ByteString label, tmp, md5;
  WipingStringBuffer ksign;
  // sizeof counts the closing NUL, so the label is 13 bytes; with strlen it would be 12 and the
  // signing key would no longer match the other side's.
  int rc = label.Assign(kSignatureKey, sizeof kSignatureKey);
  if (rc == kOk) rc = Hmac("hmacmd5", key, label, ksign);
  if (rc == kOk) rc = UInt32ToBytes(static_cast<uint32_t>(Rc4Usage(usage)), false, tmp);
  if (rc == kOk) rc = tmp.AppendString(data);
  // The translated usage is hashed in front of the data, which ties the checksum to its usage;
  // usage 23 starts the input with 0D 00 00 00.
  if (rc == kOk) rc = Digest("MD5", tmp, md5);
  if (rc == kOk) rc = Hmac("hmacmd5", ksign, md5, out);
  return rc;
}

int KerberosClient::AesChecksum(int etype, const ByteString& data, const ByteString& key, int usage,
                                ByteString& out, int& checksumType) {
  out.Clear();
  // A usage below 1 stands for the default 6, the same default ComputeChecksum applies for RC4.
  if (usage < 1) usage = 6;
  WipingStringBuffer kc;
  int rc = DeriveChecksumKey(etype, usage, key, kc);
  if (rc == kOk) rc = TruncatedHmac(etype, data, kc, out);
  if (rc != kOk) return rc;
  // The last branch takes whatever is not one of the first three, so it relies on the caller
  // having admitted only AES types.
  checksumType = etype == kEtypeAes128Sha1   ? kChecksumHmacSha1Aes128
                 : etype == kEtypeAes256Sha1 ? kChecksumHmacSha1Aes256
                 : etype == kEtypeAes128Sha256 ? kChecksumHmacSha256Aes128
                                               : kChecksumHmacSha384Aes256;
  return kOk;
}

// For DES and RC4 checksumType is set before the work is done, so it means something only together
// with kOk. DES makes no use of usage.
int KerberosClient::ComputeChecksum(int etype, int usage, const ByteString& key, const ByteString& data,
                                    ByteString& checksum, int& checksumType) {
  checksum.Clear();
  checksumType = 0;
  if (etype == kEtypeDesCbcMd5) {
    checksumType = kChecksumRsaMd5Des;
    return RsaMd5DesChecksum(data, key, checksum);
  }
  if (etype == kEtypeRc4Hmac) {
    checksumType = kChecksumHmacMd5Rc4;
    return HmacMd5Checksum(data, key, usage < 1 ? 6 : usage, checksum);
  }
  if (IsAesType(etype)) return AesChecksum(etype, data, key, usage, checksum, checksumType);
  // A type with no checksum here is not an error: the caller gets kOk with an empty checksum and
  // type 0.
  return kOk;
}

}  // namespace velquor
