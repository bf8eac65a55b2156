// RSA key generation: e = 65537, two primes of half the size each, p <= q,
// n of exactly keySizeBits bits, d = e^-1 mod (p - 1)(q - 1) and the CRT
// values.
#include <initializer_list>
#include <utility>

#include "crypto/bigint/big_integer.h"
#include "crypto/pubkey/big_integer_bytes.h"
#include "crypto/pubkey/rsa_engine.h"

namespace velquor {

int RsaEngine::GenerateKey(int32_t withPrivate, RsaKey& out) {
  if (key.n.IsEmpty()) {
    int rc = GenerateKeyPair();
    if (rc != 0) return rc;
    for (ByteString* c : {&key.e, &key.p, &key.q, &key.n, &key.d, &key.dQ, &key.dP, &key.qInv}) {
      rc = StripLeadingZeros(*c);
      if (rc != 0) return rc;
    }
  }
  out.Clear();
  int rc = out.n.CopyFrom(key.n);
  if (rc == 0) rc = out.e.CopyFrom(key.e);
  if (rc == 0) rc = out.p.CopyFrom(key.p);
  if (rc == 0) rc = out.q.CopyFrom(key.q);
  if (rc == 0) rc = out.dP.CopyFrom(key.dP);
  if (rc == 0) rc = out.dQ.CopyFrom(key.dQ);
  if (rc == 0) rc = out.qInv.CopyFrom(key.qInv);
  if (rc == 0 && withPrivate != 0) rc = out.d.CopyFrom(key.d);
  return rc;
}

int RsaEngine::GenerateKeyPair() {
  const int bits = keySizeBits;
  const int b = bits / 2;
  // Two primes of b bits give n of exactly 2b bits only for an even size.
  if (b < 16 || bits % 2 != 0) return signature_codes::kKeySizeRejected;
  const BigInteger e(static_cast<int64_t>(65537));
  int rc = e.ToBytes(key.e);
  if (rc != 0) return rc;
  RandomSource source;
  const BigInteger lower = BigInteger(static_cast<int64_t>(182)).ShiftLeft(b - 8);
  const BigInteger upper = BigInteger::One.ShiftLeft(b).Subtract(BigInteger::One);
  // Both primes from [182 * 2^(b-8), 2^b): their product is at least
  // (182/256)^2 * 2^(2b) > 2^(2b-1), so n always has 2b bits. (A second prime
  // of merely b bits, swapped in as the smaller one, could push p so low
  // that no b-bit q completes it, and the search would never end.)
  BigInteger p;
  for (;;) {
    BigInteger q;
    BigInteger::FindPrimeInRange(lower, upper, BigInteger::Zero, BigInteger::One, source, p);
    BigInteger::FindPrimeInRange(lower, upper, BigInteger::Zero, BigInteger::One, source, q);
    if (q.CompareTo(p) < 0) std::swap(p, q);
    const BigInteger n = p.Multiply(q);
    if (n.BitLength() != bits) continue;
    const BigInteger p1 = p.Subtract(BigInteger::One), q1 = q.Subtract(BigInteger::One);
    BigInteger d;
    if (e.ModInverse(p1.Multiply(q1), d) != 0) continue;
    BigInteger dP, dQ, qInv;
    rc = e.ModInverse(p1, dP);
    if (rc == 0) rc = e.ModInverse(q1, dQ);
    if (rc == 0) rc = q.ModInverse(p, qInv);
    if (rc == 0) rc = p.ToBytes(key.p);
    if (rc == 0) rc = q.ToBytes(key.q);
    if (rc == 0) rc = n.ToBytes(key.n);
    if (rc == 0) rc = d.ToBytes(key.d);
    if (rc == 0) rc = dP.ToBytes(key.dP);
    if (rc == 0) rc = dQ.ToBytes(key.dQ);
    if (rc == 0) rc = qInv.ToBytes(key.qInv);
    return rc;
  }
}

}  // namespace velquor
