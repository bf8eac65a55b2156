/*
 * Expands a secret and a seed into as many bytes as the caller asks for. The TLS functions all end
 * in PHash, which chains HMAC outputs, while the SSL 3.0 derivation has its own loop over SHA-1
 * and MD5. Both loops append whole digest blocks and cut the surplus at the end. Labels are not
 * handled here: the seed must already contain them.
 */
#include "tls/keys/tls_prf.h"

#include "foundation/core/result_codes.h"

namespace velquor {

namespace {


// out = HMAC(data) with the keyed HMAC restarted first.
int Mac(CryptoProvider& hmac, const uint8_t* data, int length, ByteString& out) {
  // The input is consumed by Update before out is assigned, so data may point into out; PHash
  // depends on that when it replaces A(i) by A(i + 1) in place.
  MessageOperation* mac = hmac.Message();
  if (mac == nullptr) return provider_codes::kNotAvailable;
  int rc = hmac.ResetOperation();
  if (rc == kOk) rc = mac->Update(data, length, 1);
  return rc != kOk ? rc : out.Assign(mac->ResultData(), mac->ResultLength());
}

}  // namespace

int TlsPrf::PHash(CryptoProvider& keyedHmac, const ByteString& seed, int length, ByteString& out) {
  // Clearing comes before seed is read, so out must not be the seed itself.
  out.Clear();
  const int h = CryptoProvider::DigestLengthOf(keyedHmac.OperationId());
  if (h < 1) return provider_codes::kNotAvailable;
  // work = A(i) || seed; A(0) = seed.
  WipingStringBuffer work, a, block;
  // The first h bytes are a slot for A(i) and the seed stays behind them, so a round overwrites
  // the slot instead of rebuilding the buffer.
  int rc = work.AppendRepeated(h, 0);
  if (rc == kOk) rc = work.AppendBytes(seed.Data(), seed.Length());
  if (rc == kOk) rc = a.CopyFrom(seed);
  // For 48 bytes with SHA-256 (h = 32) two rounds yield 64 bytes, and the Resize below drops the
  // last 16. A length of zero or less runs no round and leaves out empty.
  while (rc == kOk && out.Length() < length) {
    rc = Mac(keyedHmac, a.Bytes(), a.Length(), a);
    if (rc != kOk) break;
    // After the first Mac call a is one digest long, whatever the seed's length was, so indexes up
    // to h - 1 are valid.
    for (int i = 0; i < h; ++i) work.MutableData()[i] = a[i];
    rc = Mac(keyedHmac, work.Bytes(), work.Length(), block);
    if (rc == kOk) rc = out.AppendBytes(block.Data(), block.Length());
  }
  if (rc != kOk) return rc;
  return out.Resize(length < 0 ? 0 : length);
}

int TlsPrf::PHashKeyed(int hmacId, const uint8_t* secret, int secretLength, const ByteString& seed, int length,
                       ByteString& out) {
  CryptoProvider hmac;
  const int rc = hmac.BeginHmac(hmacId, secret, secretLength, 0);
  return rc != kOk ? rc : PHash(hmac, seed, length, out);
}

int TlsPrf::PSha256(const ByteString& secret, const ByteString& seed, int length, ByteString& out) {
  return PHashKeyed(kHmacSha256, secret.Bytes(), secret.Length(), seed, length, out);
}

int TlsPrf::PSha384(const ByteString& secret, const ByteString& seed, int length, ByteString& out) {
  return PHashKeyed(kHmacSha384, secret.Bytes(), secret.Length(), seed, length, out);
}

int TlsPrf::Tls10Prf(const ByteString& secret, const ByteString& seed, int length, ByteString& out) {
  // Two halves of ceil(L / 2) bytes; an odd L shares the middle byte.
  const int half = (secret.Length() + 1) / 2;
  WipingStringBuffer md5Part, sha1Part;
  // A 5-byte secret gives half = 3: MD5 is keyed with bytes 0 to 2 and SHA-1 with bytes 2 to 4. A
  // 48-byte secret splits into two separate runs of 24.
  int rc = PHashKeyed(kHmacMd5, secret.Bytes(), half, seed, length, md5Part);
  if (rc == kOk)
    rc = PHashKeyed(kHmacSha1, secret.Bytes() + secret.Length() - half, half, seed, length, sha1Part);
  if (rc == kOk) rc = out.Assign(md5Part.Data(), md5Part.Length());
  if (rc != kOk) return rc;
  // Both parts were cut to the same length by PHash, so one index serves the two.
  for (int i = 0; i < out.Length(); ++i) out.MutableData()[i] = static_cast<char>(md5Part[i] ^ sha1Part[i]);
  return kOk;
}

int TlsPrf::Ssl3KeyDerivation(const ByteString& secret, const ByteString& seed, int length, ByteString& out) {
  out.Clear();
  CryptoProvider sha1, md5;
  int rc = sha1.BeginHash(CryptoProvider::HashIdFromName("SHA1"), 0);
  if (rc == kOk) rc = md5.BeginHash(CryptoProvider::HashIdFromName("MD5"), 0);
  WipingStringBuffer salt, inner;
  // Each round adds one 16-byte MD5 digest, so a 48-byte master secret takes three rounds.
  for (int round = 1; rc == kOk && out.Length() < length; ++round) {
    rc = salt.Clear();
    // The round number sets both the count and the character: round 2 appends 0x42 twice, which is
    // "BB".
    if (rc == kOk) rc = salt.AppendRepeated(round, static_cast<char>(0x40 + round));
    if (rc == kOk) rc = sha1.ResetOperation();
    if (rc == kOk) rc = sha1.Message()->Update(salt.Bytes(), salt.Length(), 0);
    if (rc == kOk) rc = sha1.Message()->Update(secret.Bytes(), secret.Length(), 0);
    if (rc == kOk) rc = sha1.Message()->Update(seed.Bytes(), seed.Length(), 1);
    // MD5 runs over the secret and this SHA-1 result, so the SHA-1 pass has to be finished first.
    if (rc == kOk) rc = inner.Assign(sha1.Message()->ResultData(), sha1.Message()->ResultLength());
    if (rc == kOk) rc = md5.ResetOperation();
    if (rc == kOk) rc = md5.Message()->Update(secret.Bytes(), secret.Length(), 0);
    if (rc == kOk) rc = md5.Message()->Update(inner.Bytes(), inner.Length(), 1);
    if (rc == kOk) rc = out.AppendBytes(md5.Message()->ResultData(), md5.Message()->ResultLength());
  }
  if (rc != kOk) return rc;
  return out.Resize(length < 0 ? 0 : length);
}

}  // namespace velquor
