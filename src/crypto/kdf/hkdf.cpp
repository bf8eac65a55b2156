/*
 * Expands a pseudorandom key into output of a chosen length by chaining HMAC blocks in a wiping
 * buffer. Only a complete result is copied to out.
 */
#include "crypto/kdf/hkdf.h"

#include "crypto/hash/hmac.h"
#include "crypto/provider/crypto_provider.h"
#include "foundation/core/result_codes.h"

namespace velquor {

int HkdfExpand(int hmacId, const ByteString& prk, const uint8_t* info, int infoLength, int length, ByteString& out) {
  // out is emptied before prk is read, so the two must be different strings.
  out.Clear();
  if (hmacId < CryptoProvider::kFirstHmacId || hmacId > CryptoProvider::kLastHmacId) return kUnsupportedAlgorithm;
  const int hashId = CryptoProvider::HashAlgorithmIdOf(hmacId);
  const int hLen = CryptoProvider::DigestLengthOf(hmacId);
  if (hashId < 0 || hLen <= 0) return kUnsupportedAlgorithm;
  if (length < 0 || length > 255 * hLen) return kNumberOutOfRange;
  HmacAlgorithm hmac;
  // The key is set once; the loop relies on Final leaving the HMAC ready for the next message
  // under it.
  int rc = hmac.Init(hashId, prk.Bytes(), prk.Length());
  if (rc != kOk) return rc;
  WipingStringBuffer result;
  for (int i = 1; rc == kOk && result.Length() < length; ++i) {
    const uint8_t counter = static_cast<uint8_t>(i);
    // T(i-1) is the last hLen bytes of the result so far.
    if (i > 1) rc = hmac.Update(result.Bytes() + result.Length() - hLen, hLen);
    if (rc == kOk && info != nullptr && infoLength > 0) rc = hmac.Update(info, infoLength);
    if (rc == kOk) rc = hmac.Update(&counter, 1);
    if (rc == kOk) rc = hmac.Final();
    if (rc == kOk) rc = result.AppendBytes(hmac.ResultData(), hLen);
  }
  // The buffer holds whole digests, so the surplus is cut here: 42 bytes from SHA-256 come from
  // 64.
  if (rc == kOk) rc = out.Assign(result.Data(), length);
  if (rc != kOk) out.Clear();
  return rc;
}

}  // namespace velquor
