/*
 * Signs and verifies DSA signatures with BigInteger arithmetic over the key that SetKey stores as
 * byte strings. Sign and Verify rebuild the numbers they need from those bytes on each call, so
 * the stored key is the main state they share. A nonempty g marks a loaded key, and both refuse to
 * work without it. IsDerSignature steers Verify between the DER and raw forms.
 */
#include "crypto/pubkey/dsa_engine.h"

#include "crypto/bigint/big_integer.h"
#include "crypto/pubkey/big_integer_bytes.h"

namespace velquor {

bool DsaEngine::IsDerSignature(const uint8_t* sig, int32_t len) {
  if (sig == nullptr || len < 6 || sig[0] != 0x30) return false;
  if (sig[1] >= 0x80 || sig[1] >= len || sig[2] != 0x02) return false;
  // For 30 06 02 01 05 02 01 07, rLen is 1, the second tag sits at index 5 and sLen at index 6;
  // the last byte, at 1 + 5 + 1 = 7, is inside len 8. Trailing bytes still pass here, so Verify
  // checks the exact lengths.
  const int32_t rLen = sig[3];
  if (rLen >= 0x80 || rLen + 5 >= len || sig[rLen + 4] != 0x02) return false;
  const int32_t sLen = sig[rLen + 5];
  return sLen < 0x80 && rLen + 5 + sLen < len;
}

int DsaEngine::SetKey(const DsaKey& k) {
  // Clearing first means a rejected key leaves the engine without one; J and the spare fields stay
  // empty because they are not copied.
  key.Clear();
  if (k.p.IsEmpty() || k.q.IsEmpty() || k.g.IsEmpty() || (k.x.IsEmpty() && k.y.IsEmpty())) {
    return dsa_codes::kBadKey;
  }
  const BigInteger p = UnsignedFromBytes(k.p);
  if (p.IsZero()) return dsa_codes::kBadKey;
  keySizeBits = p.BitLength();
  if (UnsignedFromBytes(k.q).IsZero()) return dsa_codes::kBadKey;
  int rc = key.p.CopyFrom(k.p);
  if (rc == 0) rc = key.q.CopyFrom(k.q);
  if (rc == 0) rc = key.g.CopyFrom(k.g);
  if (rc == 0) rc = key.y.CopyFrom(k.y);
  if (rc == 0) rc = key.x.CopyFrom(k.x);
  return rc;
}

int DsaEngine::Sign(const uint8_t* digest, int32_t dLen, ByteString& out) {
  if (digest == nullptr || dLen < 1) return dsa_codes::kNoDigest;
  if (key.g.IsEmpty()) return dsa_codes::kNoKey;
  if (key.x.IsEmpty()) return dsa_codes::kNoPrivateValue;
  const BigInteger p = UnsignedFromBytes(key.p), q = UnsignedFromBytes(key.q), g = UnsignedFromBytes(key.g);
  const BigInteger x = UnsignedFromBytes(key.x);
  const int qBits = q.BitLength();
  const int32_t qBytes = (qBits + 7) / 8;
  // The inversion below needs q - 2 as a positive exponent, and q = 1 would leave no nonzero k to
  // draw.
  if (q.CompareTo(BigInteger(static_cast<int64_t>(2))) <= 0) return dsa_codes::kNoKey;
  const BigInteger z = TruncatedDigest(digest, dLen, qBits);
  const BigInteger qMinus2 = q.Subtract(BigInteger(static_cast<int64_t>(2)));
  for (;;) {
    // k uniform in [1, q - 1] over every bit of q.
    BigInteger k, gk, r, kInverse, s;
    do {
      BigInteger::RandomBelow(k, q, random);
    } while (k.IsZero());
    int rc = g.ModPowSecret(k, p, gk);
    if (rc == 0) rc = gk.Mod(q, r);
    // k^-1 = k^(q-2) mod q, q prime: no branch on k.
    if (rc == 0) rc = k.ModPowSecret(qMinus2, q, kInverse);
    // s = k^-1 (z + x r) mod q. With q = 11, x = 3, k = 5, r = 1 and z = 6, the inverse is 9 and s
    // = 9 * 9 mod 11 = 4.
    if (rc == 0) rc = kInverse.Multiply(z.Add(x.Multiply(r))).Mod(q, s);
    if (rc != 0) return rc;
    if (r.IsZero() || s.IsZero()) continue;
    ByteString rBytes, sBytes;
    rc = ToUnsignedBytes(r, qBytes, rBytes);
    if (rc == 0) rc = ToUnsignedBytes(s, qBytes, sBytes);
    if (rc == 0) rc = rBytes.AppendString(sBytes);
    return rc != 0 ? rc : out.AppendString(rBytes);
  }
}

int DsaEngine::Verify(const uint8_t* digest, int32_t dLen, const uint8_t* sig, int32_t sLen, int32_t& result) {
  result = 0;
  if (digest == nullptr || dLen < 1) return dsa_codes::kNoDigest;
  if (sig == nullptr || sLen < 1) return dsa_codes::kNoSignature;
  if (key.g.IsEmpty()) return dsa_codes::kNoKey;
  BigInteger r, s;
  if (IsDerSignature(sig, sLen)) {
    // Only the one DER encoding is a signature: no bytes after the SEQUENCE,
    // minimal non-negative INTEGERs.
    const int32_t rLen = sig[3];
    const int32_t sPartLen = sig[rLen + 5];
    if (sig[1] + 2 != sLen || rLen + sPartLen + 4 != sig[1]) return 0;
    if (!IsMinimalPositiveInteger(sig + 4, rLen) || !IsMinimalPositiveInteger(sig + rLen + 6, sPartLen)) return 0;
    r = UnsignedFromBytes(sig + 4, rLen);
    s = UnsignedFromBytes(sig + rLen + 6, sPartLen);
  } else {
    // Raw r||s: two halves of equal width.
    if (sLen % 2 != 0) return 0;
    r = UnsignedFromBytes(sig, sLen / 2);
    s = UnsignedFromBytes(sig + sLen / 2, sLen / 2);
  }
  const BigInteger p = UnsignedFromBytes(key.p), q = UnsignedFromBytes(key.q);
  // Zero has no inverse, and s + q would act like s, giving one signature a second form.
  if (r.sign <= 0 || s.sign <= 0 || r.CompareTo(q) >= 0 || s.CompareTo(q) >= 0) return 0;
  const BigInteger z = TruncatedDigest(digest, dLen, q.BitLength());
  BigInteger w, u1, u2, v;
  int rc = s.ModInverse(q, w);
  if (rc == 0) rc = z.Multiply(w).Mod(q, u1);
  if (rc == 0) rc = r.Multiply(w).Mod(q, u2);
  // v = g^u1 y^u2 mod p in one pass of squarings.
  if (rc == 0) rc = UnsignedFromBytes(key.g).ModPowProduct(u1, UnsignedFromBytes(key.y), u2, p, v);
  if (rc == 0) rc = v.Mod(q, v);
  if (rc != 0) return rc;
  // For the numbers in Sign with p = 23, g = 4 and y = 18: w = 3, u1 = 7, u2 = 3, and v = 12 mod
  // 11 = 1, which equals r.
  result = v.Equals(r) ? 1 : 0;
  return 0;
}

}  // namespace velquor
