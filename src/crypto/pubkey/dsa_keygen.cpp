// DSA domain parameters and key pair by random search: an N-bit prime q, an
// L-bit prime p = 1 mod 2q, g = h^((p-1)/q) mod p for the first h giving
// g > 1, and x of N bits below q with y = g^x mod p.
#include "crypto/bigint/big_integer.h"
#include "crypto/pubkey/big_integer_bytes.h"
#include "crypto/pubkey/dsa_engine.h"

namespace velquor {

int DsaEngine::GenerateKey(int32_t withPrivate, DsaKey& out) {
  if (key.g.IsEmpty()) {
    const int rc = GenerateKeyPair();
    if (rc != 0) return rc;
  }
  out.Clear();
  int rc = out.p.CopyFrom(key.p);
  if (rc == 0) rc = out.q.CopyFrom(key.q);
  if (rc == 0) rc = out.g.CopyFrom(key.g);
  if (rc == 0) rc = out.y.CopyFrom(key.y);
  if (rc == 0 && withPrivate != 0) rc = out.x.CopyFrom(key.x);
  return rc;
}

int DsaEngine::GenerateKeyPair() {
  const int l = keySizeBits;
  if (l % 64 != 0 || l < 512 || l > 4096) return dsa_codes::kBadKeySize;
  const int n = l < 2048 ? 160 : 256;
  RandomSource source;
  const BigInteger one = BigInteger::One;
  BigInteger p, q;
  for (;;) {
    BigInteger::FindPrimeInRange(one.ShiftLeft(n - 1), one.ShiftLeft(n).Subtract(one), BigInteger::Zero, one, source,
                                 q);
    if (BigInteger::FindPrimeInRange(one.ShiftLeft(l - 1), one.ShiftLeft(l).Subtract(one), one, q, source, p) == 1) {
      break;
    }
  }
  // Each value in minimal unsigned form.
  auto store = [](const BigInteger& value, ByteString& field) {
    int rc = value.ToBytes(field);
    return rc != 0 ? rc : StripLeadingZeros(field);
  };
  int rc = store(q, key.q);
  if (rc == 0) rc = store(p, key.p);
  if (rc != 0) return rc;
  const BigInteger pMinus1 = p.Subtract(one);
  BigInteger e, g;
  rc = pMinus1.Divide(q, e);
  if (rc != 0) return rc;
  for (int64_t h = 2;; ++h) {
    const BigInteger hh(h);
    if (hh.CompareTo(pMinus1) >= 0) break;
    rc = hh.ModPow(e, p, g);
    if (rc != 0) return rc;
    if (g.CompareTo(one) > 0) break;
  }
  rc = store(g, key.g);
  if (rc != 0) return rc;
  BigInteger x, y;
  do {
    BigInteger::RandomBits(x, n, source);
  } while (x.IsZero() || x.CompareTo(q) >= 0);
  rc = store(x, key.x);
  if (rc == 0) rc = g.ModPowSecret(x, p, y);
  if (rc == 0) rc = store(y, key.y);
  return rc;
}

}  // namespace velquor
