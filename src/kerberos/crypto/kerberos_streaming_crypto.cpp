// The streaming cryptography of the GSS-API per-message tokens for the AES
// types: a MIC checksum, and the encryption and decryption of a sealed Wrap
// token's data, each fed piece by piece. The usage keys are derived once per
// token, on the first call after the context's Reset; the HMAC runs beside
// the cipher in the same pass, so a message is never held whole. The results
// equal the one-shot AES checksum and encryption of the whole data.
#include <cstring>

#include "crypto/cipher/symmetric_cipher.h"
#include "crypto/ct_utils.h"
#include "kerberos/kerberos_client.h"

namespace velquor {

namespace {

constexpr int kBlock = 16;
constexpr const char* kNotSupportedText = "Not supported";
constexpr const char* kIntegrityText = "Integrity check error.";

bool IsAesType(int etype) { return etype >= kEtypeAes128Sha1 && etype <= kEtypeAes256Sha384; }
// The SHA-2 types MAC the zero IV and the cipher text; the SHA-1 types the plaintext.
bool MacsCipherText(int etype) { return etype == kEtypeAes128Sha256 || etype == kEtypeAes256Sha384; }

const uint8_t* Bytes(const char* data) { return reinterpret_cast<const uint8_t*>(data); }

// Begins the context's HMAC under key (and, for the SHA-2 types, feeds it the zero IV).
int BeginMac(KerberosKeyContext& ctx, const ByteString& key) {
  return ctx.Mac.BeginHmac(KerberosClient::HmacIdForName(KerberosClient::HmacNameOf(ctx.EncryptionType)),
                           key.Bytes(), key.Length(), CryptoProvider::kDefaultProvider);
}

// Ke and Ki of the context's usage; the cipher in the given direction and the HMAC begin.
int BeginCipherAndMac(KerberosCipherContext& ctx, bool decrypt) {
  WipingStringBuffer ke, ki;
  int rc = KerberosClient::DeriveEncryptionKeys(ctx.EncryptionType, ctx.KeyUsage, ctx.Key, ke, ki);
  static const uint8_t kZeroIv[kBlock] = {};
  if (rc == kOk) {
    rc = ctx.Cipher.BeginCipher(CryptoProvider::CipherIdFromName("aes"), ke.Bytes(), ke.Length(), kZeroIv, kBlock,
                                decrypt ? 1 : 0, CipherMode::CBC_CTS, CipherPadding::None,
                                CryptoProvider::kDefaultProvider, "");
  }
  if (rc == kOk) rc = BeginMac(ctx, ki);
  if (rc == kOk && MacsCipherText(ctx.EncryptionType)) rc = ctx.Mac.Message()->Update(kZeroIv, kBlock, 0);
  return rc;
}

}  // namespace

const char* KerberosClient::HmacNameOf(int etype) {
  return etype == kEtypeAes128Sha256 ? "HMACSHA256" : etype == kEtypeAes256Sha384 ? "HMACSHA384" : "HMACSHA1";
}

int KerberosClient::ComputeChecksum(KerberosKeyContext& ctx, const char* data, int length, bool final,
                                    ByteString& checksum) {
  checksum.Clear();
  if (!IsAesType(ctx.EncryptionType)) {
    SetLastErrorText(kNotSupportedText);
    return kerberos_codes::kNotSupported;
  }
  int rc = kOk;
  if (ctx.Mac.Message() == nullptr) {
    WipingStringBuffer kc;
    rc = DeriveChecksumKey(ctx.EncryptionType, ctx.KeyUsage, ctx.Key, kc);
    if (rc == kOk) rc = BeginMac(ctx, kc);
    if (rc != kOk) return rc;
  }
  static const uint8_t kNothing = 0;
  MessageOperation* mac = ctx.Mac.Message();
  if ((rc = mac->Update(length > 0 ? Bytes(data) : &kNothing, length > 0 ? length : 0, final ? 1 : 0)) != kOk) {
    return rc;
  }
  if (!final) return kOk;
  const int h = MacLength(ctx.EncryptionType);
  if (mac->ResultLength() < h) return kerberos_codes::kTooShort;
  return checksum.Assign(mac->ResultData(), h);
}

int KerberosClient::Encrypt(KerberosCipherContext& ctx, const char* data, int length, bool final,
                            ByteString& out) {
  if (!IsAesType(ctx.EncryptionType)) {
    SetLastErrorText(kNotSupportedText);
    return kerberos_codes::kNotSupported;
  }
  WipingStringBuffer work;
  int rc = kOk;
  if (ctx.Cipher.Cipher() == nullptr) {
    rc = BeginCipherAndMac(ctx, false);
    if (rc == kOk) rc = RandomBytes(kBlock, work);  // the confounder
  } else {
    rc = work.CopyFrom(ctx.PendingInput);
    ctx.PendingInput.Clear();
  }
  if (rc == kOk && length > 0) rc = work.AppendBytes(data, length);
  if (rc != kOk) return rc;
  int n = work.Length();
  if (!final) {
    // Whole blocks go on; the rest waits for the next piece.
    const int keep = n < kBlock ? n : n % kBlock;
    if ((rc = ctx.PendingInput.Assign(work.Data() + n - keep, keep)) != kOk) return rc;
    n -= keep;
    if (n == 0) return kOk;
  }
  const int before = out.Length();
  int consumed = n;
  if ((rc = ctx.Cipher.Cipher()->Encrypt(work.Bytes(), 0, consumed, out, final ? 1 : 0)) != kOk) return rc;
  MessageOperation* mac = ctx.Mac.Message();
  rc = MacsCipherText(ctx.EncryptionType) ? mac->Update(out.Bytes() + before, out.Length() - before, final ? 1 : 0)
                                          : mac->Update(work.Bytes(), n, final ? 1 : 0);
  if (rc != kOk || !final) return rc;
  const int h = MacLength(ctx.EncryptionType);
  if (mac->ResultLength() < h) return kerberos_codes::kTooShort;
  return out.AppendBytes(mac->ResultData(), h);
}

int KerberosClient::Decrypt(KerberosCipherContext& ctx, bool final) {
  if (!IsAesType(ctx.EncryptionType)) {
    SetLastErrorText(kNotSupportedText);
    return kerberos_codes::kNotSupported;
  }
  int rc = kOk;
  if (ctx.Cipher.Cipher() == nullptr && (rc = BeginCipherAndMac(ctx, true)) != kOk) return rc;
  const int h = MacLength(ctx.EncryptionType);
  MessageOperation* mac = ctx.Mac.Message();
  // The last h bytes may be the MAC; before the final piece one more block
  // stays too, so that the cipher's last blocks are decrypted with its final call.
  int n = ctx.PendingInput.Length() - h;
  if (!final) {
    n -= kBlock;
    if (n > 0) n -= n % kBlock;
  }
  if (n > 0) {
    const int before = ctx.Output.Length();
    int consumed = n;
    rc = ctx.Cipher.Cipher()->Decrypt(ctx.PendingInput.Bytes(), 0, consumed, ctx.Output, final ? 1 : 0);
    if (rc == kOk && MacsCipherText(ctx.EncryptionType)) rc = mac->Update(ctx.PendingInput.Bytes(), n, 0);
    if (rc == kOk) rc = ctx.PendingInput.DropFront(n);
    if (rc == kOk && !MacsCipherText(ctx.EncryptionType)) {
      rc = mac->Update(ctx.Output.Bytes() + before, ctx.Output.Length() - before, 0);
    }
    if (rc != kOk) return rc;
    if (ctx.State == 1 && ctx.Output.Length() >= kBlock) {
      if ((rc = ctx.Output.DropFront(kBlock)) != kOk) return rc;
      ctx.State = 2;
    }
  }
  if (!final) return kOk;
  static const uint8_t kNothing = 0;
  if ((rc = mac->Update(&kNothing, 0, 1)) != kOk) return rc;
  if (ctx.PendingInput.Length() != h || mac->ResultLength() < h ||
      ct::BytesEqual(ctx.PendingInput.Bytes(), mac->ResultData(), static_cast<size_t>(h)) != 1) {
    if (!ctx.Output.IsEmpty()) std::memset(ctx.Output.MutableData(), 0, static_cast<size_t>(ctx.Output.Length()));
    ctx.Output.Clear();
    SetLastErrorText(kIntegrityText);
    return kerberos_codes::kIntegrityError;
  }
  return kOk;
}

}  // namespace velquor
