/*
 * Performs RSA signing, verification, encryption and decryption with PKCS#1 v1.5, PSS and OAEP
 * padding over one stored key. SetKey must succeed first; the public entry points then build or
 * check a padded block of about the modulus size and pass it through PublicOperation or
 * PrivateOperation. PrivateOperation blinds its input when n and e are known, using pairs from a
 * pool that all engines in the process share under a mutex. Results are appended to the caller's
 * string rather than replacing it. Failures come back as nonzero codes, and verification also
 * reports through a separate result.
 */
#include "crypto/pubkey/rsa_engine.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

#include "crypto/ct_utils.h"
#include "crypto/hash/hash_algorithm.h"
#include "crypto/pubkey/big_integer_bytes.h"
#include "foundation/core/result_codes.h"

namespace velquor {

namespace {

// Names are stored in upper case because the lookup converts its argument before comparing. The
// length field says how many of the 19 bytes belong to the prefix; shorter rows end in zero filler
// that must not be copied.
struct DigestInfoRow {
  const char* name;
  uint8_t length;
  uint8_t bytes[19];
};

// DigestInfo prefixes of RFC 8017 (AlgorithmIdentifier with NULL parameters,
// then the OCTET STRING header with the digest length).
constexpr DigestInfoRow kDigestInfos[] = {
    {"SHA1", 15, {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2b, 0x0e, 0x03, 0x02, 0x1a, 0x05, 0x00, 0x04, 0x14}},
    {"MD5", 18, {0x30, 0x20, 0x30, 0x0c, 0x06, 0x08, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x02, 0x05, 0x05, 0x00, 0x04, 0x10}},
    {"MD2", 18, {0x30, 0x20, 0x30, 0x0c, 0x06, 0x08, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x02, 0x02, 0x05, 0x00, 0x04, 0x10}},
    {"SHA256", 19, {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20}},
    {"SHA384", 19, {0x30, 0x41, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x02, 0x05, 0x00, 0x04, 0x30}},
    {"SHA512", 19, {0x30, 0x51, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x03, 0x05, 0x00, 0x04, 0x40}},
    {"SHA224", 19, {0x30, 0x2d, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x04, 0x05, 0x00, 0x04, 0x1c}},
    {"RIPEMD160", 15, {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2b, 0x24, 0x03, 0x02, 0x01, 0x05, 0x00, 0x04, 0x14}},
    {"RIPEMD-160", 15, {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2b, 0x24, 0x03, 0x02, 0x01, 0x05, 0x00, 0x04, 0x14}},
};

// Builds EM = 00 01 FF.. 00 T of k bytes; T = prefix || digest (the prefix
// only when it has 2 or more bytes). 0 or 200.
int EncodePkcs1v15(int32_t k, const uint8_t* prefix, int32_t prefixLen, const uint8_t* digest, int32_t dLen,
                   ByteString& em) {
  // A one-byte prefix only carries a digest length for the callers' check and is not written.
  // Callers must ensure k >= t + 11, or the fill length below could go negative. For k = 256 with
  // a 19-byte prefix and a 32-byte digest, t = 51, the FF run is 202 bytes at 2..203, the zero is
  // at 204 and T starts at 205.
  const int32_t t = (prefixLen >= 2 ? prefixLen : 0) + dLen;
  int rc = em.SetLengthZeroFill(k);
  if (rc != 0) return rc;
  uint8_t* p = reinterpret_cast<uint8_t*>(em.MutableData());
  p[0] = 0x00;
  p[1] = 0x01;
  std::memset(p + 2, 0xFF, static_cast<size_t>(k - 3 - t));
  p[k - t - 1] = 0x00;
  if (prefixLen >= 2) std::memcpy(p + k - t, prefix, static_cast<size_t>(prefixLen));
  std::memcpy(p + k - dLen, digest, static_cast<size_t>(dLen));
  return 0;
}

// 1 when the k-byte EM equals `expected`, the `skipLen` bytes at `skip` aside.
int EqualsExcept(const uint8_t* em, const ByteString& expected, int32_t skip, int32_t skipLen) {
  const uint8_t* x = expected.Bytes();
  const int32_t k = expected.Length();
  // The single & makes both comparisons run even when the first one fails. With skip and skipLen
  // both 0, the first covers nothing and the second covers the whole block.
  return ct::BytesEqual(em, x, static_cast<size_t>(skip)) &
         ct::BytesEqual(em + skip + skipLen, x + skip + skipLen, static_cast<size_t>(k - skip - skipLen));
}

// The hash name MGF1 uses: maskHashName, or hashName when that is null or
// empty.
const char* MaskHash(const char* hashName, const char* maskHashName) {
  return maskHashName != nullptr && *maskHashName != '\0' ? maskHashName : hashName;
}

}  // namespace

int32_t RsaEngine::ModulusBits() const { return UnsignedFromBytes(key.n).BitLength(); }

// A value already at or above the width is left alone, never shortened. Unlike
// KeyMaterialBase::PadComponent, an empty value becomes all zeros, so a private result without its
// leading zero bytes regains the full modulus width.
int RsaEngine::LeftPadToLength(ByteString& value, int32_t width) {
  const int32_t length = value.Length();
  if (length >= width) return 0;
  WipingStringBuffer padded;
  int rc = padded.SetLengthZeroFill(width);
  if (rc != 0) return rc;
  if (length > 0) std::memcpy(padded.MutableData() + (width - length), value.Data(), static_cast<size_t>(length));
  return value.CopyFrom(padded);
}

// The stored key is emptied before the new one is examined, so a key refused by these checks
// leaves no earlier key in use. Either exponent may be absent, but not both: without e the public
// operation is refused and the private one runs unblinded. A failing copy can leave some
// components set, so the engine should not be used after a nonzero code.
int RsaEngine::SetKey(const RsaKey& k) {
  key.Clear();
  if (k.n.IsEmpty()) return rsa_codes::kNoModulus;
  const BigInteger n = UnsignedFromBytes(k.n);
  if (n.IsZero()) return rsa_codes::kZeroModulus;
  keySizeBits = n.BitLength();
  if (!k.e.IsEmpty() && UnsignedFromBytes(k.e).IsZero()) return rsa_codes::kZeroPublicExponent;
  if (k.e.IsEmpty() && k.d.IsEmpty()) return rsa_codes::kNoExponent;
  if (!k.d.IsEmpty() && UnsignedFromBytes(k.d).IsZero()) return rsa_codes::kZeroPrivateExponent;
  int rc = key.n.CopyFrom(k.n);
  if (rc == 0) rc = key.e.CopyFrom(k.e);
  if (rc == 0) rc = key.d.CopyFrom(k.d);
  if (rc == 0) rc = key.p.CopyFrom(k.p);
  if (rc == 0) rc = key.q.CopyFrom(k.q);
  if (rc == 0) rc = key.dP.CopyFrom(k.dP);
  if (rc == 0) rc = key.dQ.CopyFrom(k.dQ);
  if (rc == 0) rc = key.qInv.CopyFrom(k.qInv);
  // Missing CRT values are derived here so that a key given as n, d, p and q can still take the
  // faster path in PrivateOperation.
  return rc != 0 ? rc : key.FillMissingCrtValues();
}

int RsaEngine::PublicOperation(const uint8_t* data, int32_t len, ByteString& out) {
  if (key.n.IsEmpty() || key.e.IsEmpty()) return rsa_codes::kNoPublicKey;
  const BigInteger n = UnsignedFromBytes(key.n);
  BigInteger c;
  int rc = UnsignedFromBytes(data, len).ModPow(UnsignedFromBytes(key.e), n, c);
  if (rc != 0) return rc;
  WipingStringBuffer bytes;
  // The output has the fixed modulus width, leading zeros included. The verifiers depend on this,
  // as they index the recovered block by position.
  rc = ToUnsignedBytes(c, ModulusBytes(), bytes);
  return rc != 0 ? rc : out.AppendString(bytes);
}

// Computes c^d mod n, either directly or from two half-size powers joined by Garner's formula. The
// caller must have checked that the components for the chosen path are present.
int RsaEngine::Exponentiate(const BigInteger& c, bool crt, BigInteger& m) const {
  if (!crt) return c.ModPowSecret(UnsignedFromBytes(key.d), UnsignedFromBytes(key.n), m);
  const BigInteger p = UnsignedFromBytes(key.p), q = UnsignedFromBytes(key.q);
  BigInteger m1, m2, h;
  int rc = c.ModPowSecretPair(UnsignedFromBytes(key.dP), p, UnsignedFromBytes(key.dQ), q, m1, m2);
  // m1 - m2 may be negative, so this needs Mod to return a value in 0..p-1. With p = 5, q = 3 and
  // qInv = 2, the residues m1 = 3 and m2 = 2 give h = 2 and m = 2 + 3 * 2 = 8. Since m2 < q and h
  // < p, the sum stays below p * q and needs no further reduction.
  if (rc == 0) rc = m1.Subtract(m2).Multiply(UnsignedFromBytes(key.qInv)).Mod(p, h);
  if (rc == 0) m = m2.Add(q.Multiply(h));
  return rc;
}

namespace {

// The blinding pairs of the keys used last, by their public numbers.
struct KeptBlinding {
  BigInteger n, e;
  BigInteger blind, inverse;
  int uses = 0;  // 0: draw a new pair on the next use
  uint64_t lastUse = 0;
};

// When more keys than this are in use at once, the least recently used pair is evicted, and its
// key draws a fresh pair on its next private operation.
constexpr int kKeptBlindings = 8;

// The mutex guards the slots and the clock alike. The clock is a counter that orders the uses, not
// a time.
struct BlindingPool {
  std::mutex lock;
  KeptBlinding pairs[kKeptBlindings];
  uint64_t clock = 0;
};

BlindingPool& Blindings() {
  // Made in static storage, not on the heap, and never destroyed: engines
  // may sign while the process exits.
  alignas(BlindingPool) static unsigned char storage[sizeof(BlindingPool)];
  // Initialization of a function-local static is thread-safe in C++, so concurrent first calls
  // still construct the pool once.
  static BlindingPool* pool = new (storage) BlindingPool();
  return *pool;
}

}  // namespace

// Returns A = r^e and r^-1 mod n for one private operation, from the slot of this key or from a
// recycled one. The lock is held through the arithmetic too, so two threads signing with the same
// key cannot receive the same state of a pair or see it half updated.
int RsaEngine::BlindingPair(const BigInteger& n, const BigInteger& e, BigInteger& a, BigInteger& aInverse) {
  BlindingPool& pool = Blindings();
  const std::lock_guard<std::mutex> hold(pool.lock);
  KeptBlinding* pair = nullptr;
  // Unused slots have lastUse 0 and therefore win over used ones. The result only matters when the
  // loop finds no match.
  KeptBlinding* oldest = &pool.pairs[0];
  for (KeptBlinding& kept : pool.pairs) {
    if (kept.lastUse != 0 && kept.n.CompareTo(n) == 0 && kept.e.CompareTo(e) == 0) {
      pair = &kept;
      break;
    }
    if (kept.lastUse < oldest->lastUse) oldest = &kept;
  }
  if (pair == nullptr) {
    pair = oldest;
    pair->n = n;
    pair->e = e;
    // A recycled slot still holds the pair of another modulus, so it has to be marked for a fresh
    // draw.
    pair->uses = 0;
  }
  // Incrementing before storing keeps lastUse above 0, which the match test above reads as an
  // occupied slot.
  pair->lastUse = ++pool.clock;
  int rc = 0;
  if (pair->uses == 0) {
    // A random r with an inverse mod n; A = r^e, so (c A)^d = c^d r.
    BigInteger r;
    // An r that is zero or shares a factor with n cannot be undone later, so another is drawn.
    do {
      BigInteger::RandomBelow(r, n, random);
      rc = r.ModInverse(n, pair->inverse);
    } while (rc == bigint_codes::kNoInverse || r.IsZero());
    if (rc == 0) rc = r.ModPow(e, n, pair->blind);
  } else {
    // Squaring keeps the pair matched: (r^2)^e and (r^-1)^2.
    rc = pair->blind.Square().Mod(n, pair->blind);
    if (rc == 0) rc = pair->inverse.Square().Mod(n, pair->inverse);
  }
  if (rc != 0) {
    // One half of the pair may have changed without the other. Zero makes the next call draw a new
    // pair instead of squaring a mismatched one.
    pair->uses = 0;
    return rc;
  }
  // The first of every kBlindingUses successful calls draws a pair and the rest square it; the
  // count then wraps to 0 and forces a new draw.
  pair->uses = (pair->uses + 1) % kBlindingUses;
  // The pair is copied out while the lock is held, as another thread may square or replace the
  // slot right afterwards.
  a = pair->blind;
  aInverse = pair->inverse;
  return 0;
}

// Raises the input to d without blinding; the signing and decryption methods here use
// PrivateOperation instead. A nonzero crt is a preference: when a CRT component is absent, d and n
// are used. With crt 0, a key that has only CRT components gives kNoPrivateKey.
int RsaEngine::PrivateOperationUnblinded(const uint8_t* data, int32_t len, int32_t crt, ByteString& out) {
  const bool haveCrt = !key.p.IsEmpty() && !key.q.IsEmpty() && !key.dP.IsEmpty() && !key.dQ.IsEmpty() &&
                       !key.qInv.IsEmpty();
  const bool havePlain = !key.d.IsEmpty() && !key.n.IsEmpty();
  const bool useCrt = crt != 0 && haveCrt;
  if (!useCrt && !havePlain) return rsa_codes::kNoPrivateKey;
  BigInteger m;
  int rc = Exponentiate(UnsignedFromBytes(data, len), useCrt, m);
  if (rc != 0) return rc;
  WipingStringBuffer bytes;
  rc = ToUnsignedBytes(m, 0, bytes);
  return rc != 0 ? rc : out.AppendString(bytes);
}

// Prefers the CRT path whenever all five components are present and otherwise needs d and n. The
// appended result may be shorter than the modulus, so callers that need a fixed width pad it with
// LeftPadToLength.
int RsaEngine::PrivateOperation(const uint8_t* data, int32_t len, ByteString& out) {
  const bool haveCrt = !key.p.IsEmpty() && !key.q.IsEmpty() && !key.dP.IsEmpty() && !key.dQ.IsEmpty() &&
                       !key.qInv.IsEmpty();
  const bool havePlain = !key.d.IsEmpty() && !key.n.IsEmpty();
  if (!haveCrt && !havePlain) return rsa_codes::kNoPrivateKey;
  BigInteger c = UnsignedFromBytes(data, len);
  // Blinding needs e to build r^e and n to reduce by, so a key without either one is used
  // directly.
  const bool blinded = !key.n.IsEmpty() && !key.e.IsEmpty();
  BigInteger n, a, aInverse, m;
  int rc = 0;
  if (blinded) {
    n = UnsignedFromBytes(key.n);
    rc = BlindingPair(n, UnsignedFromBytes(key.e), a, aInverse);
    // The exponentiation then works on c * r^e, which yields c^d * r. Multiplying by r^-1 below
    // removes the factor, so both steps must use the same pair.
    if (rc == 0) rc = c.Multiply(a).Mod(n, c);
  }
  if (rc == 0) rc = Exponentiate(c, haveCrt, m);
  if (rc == 0 && blinded) rc = m.Multiply(aInverse).Mod(n, m);
  if (rc != 0) return rc;
  WipingStringBuffer bytes;
  rc = ToUnsignedBytes(m, 0, bytes);
  return rc != 0 ? rc : out.AppendString(bytes);
}

// Turns a hash name into the bytes that precede the digest, ignoring ASCII case. RAW yields an
// empty prefix, which makes the caller's data T itself.
int RsaEngine::AppendDigestInfoPrefix(const char* hashName, ByteString& out) {
  ByteString name(hashName == nullptr ? "" : hashName);
  name.ToUpperAscii();
  // A null or empty name selects the first row, so SHA1 has to stay at the top of the table.
  if (name.IsEmpty()) return out.AppendBytes(kDigestInfos[0].bytes, kDigestInfos[0].length);
  // This is a marker and not DigestInfo: 36 is the length of an MD5 digest followed by a SHA-1
  // digest, 16 + 20. The callers compare it with the digest length, and EncodePkcs1v15 leaves out
  // a prefix this short.
  if (name.Equals(ByteString("MD5SHA1"))) return out.AppendChar(36);
  if (name.Equals(ByteString("RAW"))) return 0;
  for (const DigestInfoRow& row : kDigestInfos) {
    if (name.Equals(ByteString(row.name))) return out.AppendBytes(row.bytes, row.length);
  }
  return rsa_codes::kUnknownDigestInfo;
}

// Edits the prefix in place into the form without NULL parameters. Both enclosing DER lengths
// shrink by 2, then the two-byte OCTET STRING header moves over the NULL. A 19-byte prefix becomes
// 17 bytes, and its last byte is still the digest length.
int RsaEngine::StripDigestInfoNullParameters(ByteString& prefix) {
  const int32_t len = prefix.Length();
  if (len < 4) return kArrayIndexOutOfRange;
  uint8_t* p = reinterpret_cast<uint8_t*>(prefix.MutableData());
  p[1] = static_cast<uint8_t>(p[1] - 2);
  p[3] = static_cast<uint8_t>(p[3] - 2);
  p[len - 4] = p[len - 2];
  p[len - 3] = p[len - 1];
  return prefix.Resize(len - 2);
}

// Hashes the seed followed by a 4-byte big-endian counter and joins the digests until the mask is
// long enough. A mask of 223 bytes with SHA-256 takes 7 rounds, 224 bytes, and the last byte is
// not used.
int RsaEngine::Mgf1(const uint8_t* seed, int32_t seedLen, const char* hashName, int32_t maskLen, ByteString& out) {
  if (maskLen < 0 || seed == nullptr) return rsa_codes::kNoInput;
  HashAlgorithm hash;
  int rc = hash.SetAlgorithm(hashName == nullptr ? "" : hashName);
  if (rc != 0) return rc;
  WipingStringBuffer mask;  // an OAEP mask uncovers the seed and the message
  for (uint32_t counter = 0; mask.Length() < maskLen; ++counter) {
    const uint8_t c[4] = {static_cast<uint8_t>(counter >> 24), static_cast<uint8_t>(counter >> 16),
                          static_cast<uint8_t>(counter >> 8), static_cast<uint8_t>(counter)};
    rc = hash.Reset();
    if (rc == 0) rc = hash.Update(seed, seedLen);
    if (rc == 0) rc = hash.Update(c, 4);
    if (rc == 0) rc = hash.Final();
    if (rc == 0) rc = mask.AppendBytes(hash.ResultData(), hash.ResultLength());
    if (rc != 0) return rc;
    // An empty digest would never lengthen the mask, and the loop would not end.
    if (hash.ResultLength() < 1) return kUnsupportedAlgorithm;
  }
  return out.AppendBytes(mask.Data(), maskLen);
}

int RsaEngine::Sign(const uint8_t* digest, int32_t dLen, const char* hashName, ByteString& out, int32_t usePss,
                    int32_t pssSaltLength) {
  return Sign(digest, dLen, hashName, out, usePss, pssSaltLength, nullptr);
}

int RsaEngine::Sign(const uint8_t* digest, int32_t dLen, const char* hashName, ByteString& out, int32_t usePss,
                    int32_t pssSaltLength, const char* maskHashName) {
  // The salt length and the mask hash only apply to PSS. The PKCS#1 v1.5 path uses the hash name
  // just to choose the prefix, since the digest is already computed.
  if (usePss != 0) return SignPss(digest, dLen, hashName, maskHashName, pssSaltLength, out);
  ByteString prefix;
  const int rc = AppendDigestInfoPrefix(hashName, prefix);
  return rc != 0 ? rc : SignPkcs1v15(digest, dLen, prefix, out);
}

int RsaEngine::Verify(const uint8_t* digest, int32_t dLen, const char* hashName, const uint8_t* signature,
                      int32_t sLen, int32_t& result, int32_t usePss, int32_t pssSaltLength,
                      int32_t checkDigestInfo) {
  return Verify(digest, dLen, hashName, signature, sLen, result, usePss, pssSaltLength, checkDigestInfo, nullptr);
}

int RsaEngine::Verify(const uint8_t* digest, int32_t dLen, const char* hashName, const uint8_t* signature,
                      int32_t sLen, int32_t& result, int32_t usePss, int32_t pssSaltLength, int32_t checkDigestInfo,
                      const char* maskHashName) {
  // The two schemes report a bad signature differently: PSS returns kPssMismatch with result 0,
  // while PKCS#1 v1.5 can return 0 with result 0. Callers must therefore require both a zero code
  // and result 1.
  if (usePss != 0) return VerifyPss(digest, dLen, hashName, maskHashName, pssSaltLength, signature, sLen, result);
  result = 0;
  ByteString prefix;
  const int rc = AppendDigestInfoPrefix(hashName, prefix);
  return rc != 0 ? rc : VerifyPkcs1v15(digest, dLen, prefix, signature, sLen, checkDigestInfo, result);
}

int RsaEngine::SignPkcs1v15(const uint8_t* digest, int32_t dLen, const ByteString& prefix, ByteString& out) {
  if (digest == nullptr || dLen < 1) return rsa_codes::kNoDigest;
  const int32_t pl = prefix.Length();
  // The last prefix byte is the digest length, so a 20-byte digest under the SHA256 name is
  // refused before a false DigestInfo is signed. RAW has no such byte and skips the test.
  if (pl > 0 && static_cast<int8_t>(prefix.Bytes()[pl - 1]) != dLen) return rsa_codes::kDigestLengthMismatch;
  if (key.n.IsEmpty()) return rsa_codes::kNoPublicKey;
  const int32_t k = ModulusBytes();
  // The 11 bytes are 00 01, at least eight FF and the 00 before T. SHA256 thus needs a modulus of
  // 19 + 32 + 11 = 62 bytes or more.
  if (k < pl + dLen + 11) return rsa_codes::kModulusTooSmall;
  WipingStringBuffer em;
  int rc = EncodePkcs1v15(k, prefix.Bytes(), pl, digest, dLen, em);
  ByteString s;
  if (rc == 0) rc = PrivateOperation(em.Bytes(), k, s);
  // The private result can lack leading zero bytes, while VerifyPkcs1v15 accepts only signatures
  // of exactly k bytes.
  if (rc == 0) rc = LeftPadToLength(s, k);
  return rc != 0 ? rc : out.AppendString(s);
}

int RsaEngine::VerifyPkcs1v15(const uint8_t* digest, int32_t dLen, const ByteString& prefix,
                              const uint8_t* signature, int32_t sLen, int32_t checkDigestInfo, int32_t& result) {
  result = 0;
  if (digest == nullptr || dLen < 1) return rsa_codes::kNoDigest;
  if (signature == nullptr || sLen < 1) return rsa_codes::kNoSignature;
  int32_t pl = prefix.Length();
  // "RAW" (empty prefix) verifies the data as T itself.
  if (pl > 0 && static_cast<int8_t>(prefix.Bytes()[pl - 1]) != dLen) return rsa_codes::kDigestLengthMismatch;
  if (key.n.IsEmpty()) return rsa_codes::kNoPublicKey;
  const int32_t k = ModulusBytes();
  if (k < pl + dLen + 11) return rsa_codes::kModulusTooSmall;
  // Only the k-byte representative below n is a signature: a longer or
  // shorter one, or s + n, would verify after reduction.
  if (sLen != k || UnsignedFromBytes(signature, sLen).CompareTo(UnsignedFromBytes(key.n)) >= 0) return 0;
  ByteString em;
  int rc = PublicOperation(signature, sLen, em);
  if (rc != 0) return rc;
  // Encode and compare: the one encoding with the NULL parameters, or the
  // one without them (two bytes shorter, the 0xFF run two bytes longer).
  ByteString expected;
  rc = EncodePkcs1v15(k, prefix.Bytes(), pl, digest, dLen, expected);
  if (rc != 0) return rc;
  // Position and length of the prefix inside the block, with 0 bytes when EncodePkcs1v15 wrote
  // none. For k = 256 and SHA256 the prefix occupies 205..223.
  const int32_t infoAt = pl >= 2 ? k - dLen - pl : k - dLen;
  const int32_t infoLen = pl >= 2 ? pl : 0;
  const bool check = checkDigestInfo != 0 || pl < 2;
  int ok = check ? EqualsExcept(em.Bytes(), expected, 0, 0) : EqualsExcept(em.Bytes(), expected, infoAt, infoLen);
  // Only a full DigestInfo prefix has NULL parameters to remove; the one-byte marker and the empty
  // prefix have a single encoding.
  if (ok == 0 && pl >= 4) {
    ByteString stripped;
    rc = stripped.CopyFrom(prefix);
    if (rc == 0) rc = StripDigestInfoNullParameters(stripped);
    if (rc == 0) rc = EncodePkcs1v15(k, stripped.Bytes(), stripped.Length(), digest, dLen, expected);
    if (rc != 0) return rc;
    ok = check ? EqualsExcept(em.Bytes(), expected, 0, 0)
               : EqualsExcept(em.Bytes(), expected, infoAt + 2, infoLen - 2);
  }
  result = ok;
  return 0;
}

int RsaEngine::SignPss(const uint8_t* mHash, int32_t hLen, const char* hashName, const char* maskHashName,
                       int32_t saltLength, ByteString& out) {
  HashAlgorithm hash;
  int rc = hash.SetAlgorithm(hashName == nullptr ? "" : hashName);
  if (rc != 0) return rc;
  if (mHash == nullptr || hLen < 1) return rsa_codes::kNoDigest;
  if (key.n.IsEmpty()) return rsa_codes::kNoPublicKey;
  // A negative salt length means a salt as long as the digest.
  const int32_t sLen = saltLength < 0 ? hLen : saltLength;
  // The block is one bit shorter than the modulus, which keeps its integer value below n. A
  // 2048-bit modulus gives emBits 2047 and emLen 256; a 2049-bit one gives 2048 and also 256, one
  // byte less than the modulus.
  const int32_t emBits = ModulusBits() - 1;
  const int32_t emLen = (emBits + 7) / 8;
  if (emLen < hLen + sLen + 2) return rsa_codes::kModulusTooSmall;
  ByteString salt, m;
  rc = salt.SetLengthZeroFill(sLen);
  if (rc != 0) return rc;
  random.Fill(reinterpret_cast<uint8_t*>(salt.MutableData()), 0, sLen);
  // What gets hashed is eight zero bytes, the message digest and the salt, and VerifyPss rebuilds
  // the same sequence from the salt it recovers.
  const uint8_t zeros[8] = {};
  rc = m.AppendBytes(zeros, 8);
  if (rc == 0) rc = m.AppendBytes(mHash, hLen);
  if (rc == 0) rc = m.AppendString(salt);
  ByteString h;
  if (rc == 0) rc = hash.Compute(m.Bytes(), m.Length(), h);
  // EM = (DB xor MGF1(H)) || H || BC, DB = PS || 01 || salt.
  const int32_t dbLen = emLen - h.Length() - 1;
  ByteString em;
  if (rc == 0) rc = em.SetLengthZeroFill(dbLen);
  if (rc != 0) return rc;
  uint8_t* db = reinterpret_cast<uint8_t*>(em.MutableData());
  // The zero fill already supplies PS. With a 2048-bit modulus, SHA-256 and a 32-byte salt, dbLen
  // is 223, the 01 is at 190 and the salt fills 191..222.
  db[dbLen - sLen - 1] = 0x01;
  if (sLen > 0) std::memcpy(db + dbLen - sLen, salt.Data(), static_cast<size_t>(sLen));
  ByteString mask;
  rc = Mgf1(h.Bytes(), h.Length(), MaskHash(hashName, maskHashName), dbLen, mask);
  if (rc != 0) return rc;
  for (int32_t i = 0; i < dbLen; ++i) db[i] ^= mask.Bytes()[i];
  // Masking can set the bits above emBits, so they are cleared after the XOR. For a 2048-bit
  // modulus this is the top bit, 0xFF >> 1 = 0x7F.
  db[0] &= static_cast<uint8_t>(0xFF >> (8 * emLen - emBits));
  rc = em.AppendString(h);
  if (rc == 0) rc = em.AppendChar(static_cast<char>(0xBC));
  ByteString s;
  if (rc == 0) rc = PrivateOperation(em.Bytes(), em.Length(), s);
  // The padding goes to the modulus width and not to emLen, as VerifyPss requires a signature of
  // exactly that size.
  if (rc == 0) rc = LeftPadToLength(s, ModulusBytes());
  return rc != 0 ? rc : out.AppendString(s);
}

int RsaEngine::VerifyPss(const uint8_t* mHash, int32_t hLen, const char* hashName, const char* maskHashName,
                         int32_t saltLength, const uint8_t* signature, int32_t sigLen, int32_t& result) {
  result = 0;
  if (mHash == nullptr || hLen < 1) return rsa_codes::kNoDigest;
  if (signature == nullptr || sigLen < 1) return rsa_codes::kNoSignature;
  if (key.n.IsEmpty()) return rsa_codes::kNoPublicKey;
  HashAlgorithm hash;
  int rc = hash.SetAlgorithm(hashName == nullptr ? "" : hashName);
  if (rc != 0) return rc;
  const int32_t k = ModulusBytes();
  if (sigLen != k) return rsa_codes::kPssMismatch;
  // A number at or above n would be reduced to a smaller one, giving one signature several
  // accepted forms.
  if (UnsignedFromBytes(signature, sigLen).CompareTo(UnsignedFromBytes(key.n)) >= 0) return rsa_codes::kPssMismatch;
  ByteString rep;
  rc = PublicOperation(signature, sigLen, rep);
  if (rc != 0) return rc;
  const int32_t emBits = ModulusBits() - 1;
  const int32_t emLen = (emBits + 7) / 8;
  // When the modulus has 8 * j + 1 bits, the recovered number is one byte longer than the encoded
  // block. That extra leading byte has to be zero and is skipped below.
  if (emLen < k && rep.Bytes()[0] != 0) return rsa_codes::kPssMismatch;
  const uint8_t* em = rep.Bytes() + (k - emLen);
  const int32_t sLen = saltLength < 0 ? hLen : saltLength;
  const int32_t hashLen = HashAlgorithm::DigestLength(hash.AlgorithmId());
  // This bound also keeps the index of the 01 byte from going negative further down.
  if (emLen < hashLen + sLen + 2 || em[emLen - 1] != 0xBC) return rsa_codes::kPssMismatch;
  // Selects the bits SignPss cleared, which must still be zero. One unused bit gives 0x80; with
  // none, the shift leaves 0x00 in the low byte and nothing is tested.
  const uint8_t topMask = static_cast<uint8_t>(0xFF << (8 - (8 * emLen - emBits)));
  if ((8 * emLen - emBits) > 0 && (em[0] & topMask) != 0) return rsa_codes::kPssMismatch;
  const int32_t dbLen = emLen - hashLen - 1;
  const uint8_t* h = em + dbLen;
  ByteString db;
  rc = Mgf1(h, hashLen, MaskHash(hashName, maskHashName), dbLen, db);
  if (rc != 0) return rc;
  uint8_t* d = reinterpret_cast<uint8_t*>(db.MutableData());
  for (int32_t i = 0; i < dbLen; ++i) d[i] ^= em[i];
  d[0] &= static_cast<uint8_t>(0xFF >> (8 * emLen - emBits));
  // DB = zeros || 01 || salt, the 01 exactly before the sLen salt bytes.
  const int32_t one = dbLen - sLen - 1;
  // The salt length is fixed by the caller and not read from the block, so a signature made with
  // another salt length is a mismatch.
  if (!ct::BytesAreZero(d, static_cast<size_t>(one)) || d[one] != 0x01) return rsa_codes::kPssMismatch;
  ByteString m, hPrime;
  const uint8_t zeros[8] = {};
  rc = m.AppendBytes(zeros, 8);
  if (rc == 0) rc = m.AppendBytes(mHash, hLen);
  if (rc == 0) rc = m.AppendBytes(d + dbLen - sLen, sLen);
  if (rc == 0) rc = hash.Compute(m.Bytes(), m.Length(), hPrime);
  if (rc != 0) return rc;
  if (hPrime.Length() != hashLen || !ct::BytesEqual(hPrime.Bytes(), h, static_cast<size_t>(hashLen))) {
    return rsa_codes::kPssMismatch;
  }
  // This is the only place that sets 1, so every earlier return leaves the result at 0.
  result = 1;
  return 0;
}

int RsaEngine::EncryptPkcs1v15(const uint8_t* data, int32_t mLen, ByteString& out) {
  if (data == nullptr || mLen < 1) return rsa_codes::kNoInput;
  if (key.n.IsEmpty()) return rsa_codes::kNoPublicKey;
  const int32_t k = ModulusBytes();
  // The 11 bytes are 00 02, at least eight padding bytes and the 00 separator. A 256-byte modulus
  // takes at most 245 message bytes.
  if (mLen > k - 11) return rsa_codes::kMessageTooLong;
  WipingStringBuffer em;
  int rc = em.SetLengthZeroFill(k);
  if (rc != 0) return rc;
  uint8_t* p = reinterpret_cast<uint8_t*>(em.MutableData());
  p[1] = 0x02;
  const int32_t psLen = k - mLen - 3;
  random.Fill(p, 2, psLen);
  // The decoder takes the first zero after 00 02 as the separator, so a random zero inside the
  // padding would cut it short. For k = 256 and a 32-byte message, the padding is 2..222, the
  // separator 223 (left by the zero fill) and the message 224..255.
  for (int32_t i = 0; i < psLen; ++i) {
    if (p[2 + i] == 0) p[2 + i] = 0x01;
  }
  std::memcpy(p + k - mLen, data, static_cast<size_t>(mLen));
  return PublicOperation(p, k, out);
}

int RsaEngine::DecryptPkcs1v15(const uint8_t* data, int32_t len, ByteString& out) {
  if (data == nullptr || len < 1) return rsa_codes::kNoInput;
  if (key.n.IsEmpty()) return rsa_codes::kNoPublicKey;
  // 81 bits is the smallest size that fills 11 bytes, the least a block with an empty message
  // needs.
  if (ModulusBits() < 81) return rsa_codes::kModulusTooSmall;
  const int32_t k = ModulusBytes();
  // Length and range are public: a ciphertext is k bytes below n.
  if (len != k || UnsignedFromBytes(data, len).CompareTo(UnsignedFromBytes(key.n)) >= 0) {
    return rsa_codes::kBadCiphertext;
  }
  WipingStringBuffer b;
  int rc = PrivateOperation(data, len, b);
  // DecodeEncryptionBlock reads k bytes by position, and the leading 00 is one the private result
  // may lack.
  if (rc == 0) rc = LeftPadToLength(b, k);
  if (rc != 0) return rc;
  int32_t start = 0;
  if (DecodeEncryptionBlock(b.Bytes(), k, start) == 0) return rsa_codes::kBadPadding;
  // A separator in the last byte makes start equal to k, and an empty message is appended.
  return out.AppendBytes(b.Bytes() + start, k - start);
}

int RsaEngine::DecodeEncryptionBlock(const uint8_t* em, int32_t k, int32_t& messageStart) {
  // EM = 00 02 PS 00 M with at least 8 bytes of PS, decoded with masks only:
  // the time does not depend on where or whether the padding is wrong.
  uint32_t good = ct::IsZeroMask(em[0]) & ct::EqualMask(em[1], 2);
  uint32_t seen = 0;  // all ones once the separator was met
  uint32_t at = 0;
  for (int32_t i = 2; i < k; ++i) {
    const uint32_t isZero = ct::IsZeroMask(em[i]);
    // Only the first zero is recorded, because seen is still clear at that moment; later zeros
    // belong to the message.
    at = ct::Select(~seen & isZero, static_cast<uint32_t>(i), at);
    seen |= isZero;
  }
  good &= seen;
  // Eight padding bytes occupy 2..9, so the separator cannot come before index 10.
  good &= ct::GreaterOrEqualMask(at, 10);
  messageStart = static_cast<int32_t>(ct::Select(good, at + 1, 0));
  return static_cast<int>(good & 1);
}

// Without a selector, both short forms use PKCS#1 v1.5 padding.
int RsaEngine::Encrypt(const uint8_t* data, int32_t len, ByteString& out) { return EncryptPkcs1v15(data, len, out); }

int RsaEngine::Decrypt(const uint8_t* data, int32_t len, ByteString& out) { return DecryptPkcs1v15(data, len, out); }

int RsaEngine::Encrypt(const uint8_t* data, int32_t len, ByteString& out, int32_t selector, const uint8_t* label,
                       int32_t labelLen, const char* hashName, const char* maskHashName) {
  // The label and both hash names matter only to OAEP and are ignored here.
  if (selector == rsa_padding::kPkcs1v15) return EncryptPkcs1v15(data, len, out);
  if (selector == rsa_padding::kOaep) return EncryptOaep(data, len, label, labelLen, hashName, maskHashName, out);
  return rsa_codes::kUnknownPadding;
}

int RsaEngine::Decrypt(const uint8_t* data, int32_t len, ByteString& out, int32_t selector, const uint8_t* label,
                       int32_t labelLen, const char* hashName, const char* maskHashName) {
  if (selector == rsa_padding::kPkcs1v15) return DecryptPkcs1v15(data, len, out);
  if (selector == rsa_padding::kOaep) return DecryptOaep(data, len, label, labelLen, hashName, maskHashName, out);
  return rsa_codes::kUnknownPadding;
}

namespace {

// The OAEP hash name: SHA-1 when the name is null or empty.
const char* OaepHash(const char* hashName) {
  return hashName == nullptr || *hashName == '\0' ? "SHA1" : hashName;
}

// The arguments of one OAEP operation on a k-byte modulus: lHash =
// Hash(label) with the OAEP hash and the MGF1 hash name. 0, 1113 for a bad
// label, 2001 for an unknown hash, 1112 when k < 2 hLen + 2.
int OaepParameters(const uint8_t* label, int32_t labelLen, const char* hashName, const char* maskHashName, int32_t k,
                   ByteString& lHash, const char*& mgfHash) {
  if (labelLen < 0 || (label == nullptr && labelLen > 0)) return rsa_codes::kNoInput;
  HashAlgorithm hash;
  int rc = hash.SetAlgorithm(OaepHash(hashName));
  if (rc == 0) rc = hash.Compute(label, labelLen, lHash);
  if (rc != 0) return rc;
  // The mask hash falls back to the OAEP hash after its own SHA1 default is applied. The pointer
  // refers to the caller's string or to a literal, so it must not outlive the caller's names.
  mgfHash = MaskHash(OaepHash(hashName), maskHashName);
  return k < 2 * lHash.Length() + 2 ? rsa_codes::kModulusTooSmall : 0;
}

// XORs the first `length` bytes of MGF1(seed) into target; the mask is
// wiped afterwards. 0 or the Mgf1 code.
int XorMgf1(const uint8_t* seed, int32_t seedLen, const char* hashName, uint8_t* target, int32_t length) {
  WipingStringBuffer mask;
  const int rc = RsaEngine::Mgf1(seed, seedLen, hashName, length, mask);
  // Target is left unchanged when the mask cannot be made.
  if (rc != 0) return rc;
  for (int32_t i = 0; i < length; ++i) target[i] ^= mask.Bytes()[i];
  return 0;
}

}  // namespace

int RsaEngine::EncryptOaep(const uint8_t* data, int32_t mLen, const uint8_t* label, int32_t labelLen,
                           const char* hashName, const char* maskHashName, ByteString& out) {
  if (mLen < 0 || (data == nullptr && mLen > 0)) return rsa_codes::kNoInput;
  if (key.n.IsEmpty()) return rsa_codes::kNoPublicKey;
  const int32_t k = ModulusBytes();
  ByteString lHash;
  const char* mgfHash = nullptr;
  int rc = OaepParameters(label, labelLen, hashName, maskHashName, k, lHash, mgfHash);
  if (rc != 0) return rc;
  const int32_t hLen = lHash.Length();
  // With a 256-byte modulus and SHA-256 the limit is 256 - 64 - 2 = 190 bytes. At that limit PS is
  // empty and the 01 directly follows lHash.
  if (mLen > k - 2 * hLen - 2) return rsa_codes::kMessageTooLong;
  // EM = 00 || maskedSeed || maskedDB, DB = lHash || PS || 01 || M.
  WipingStringBuffer em;
  rc = em.SetLengthZeroFill(k);
  if (rc != 0) return rc;
  uint8_t* p = reinterpret_cast<uint8_t*>(em.MutableData());
  uint8_t* seed = p + 1;
  uint8_t* db = p + 1 + hLen;
  const int32_t dbLen = k - hLen - 1;
  std::memcpy(db, lHash.Bytes(), static_cast<size_t>(hLen));
  db[dbLen - mLen - 1] = 0x01;
  if (mLen > 0) std::memcpy(db + dbLen - mLen, data, static_cast<size_t>(mLen));
  random.Fill(seed, 0, hLen);
  // The order matters: the data block is masked with the clear seed, then the seed with the
  // already masked data block. DecryptOaep undoes the two steps in reverse.
  rc = XorMgf1(seed, hLen, mgfHash, db, dbLen);
  if (rc == 0) rc = XorMgf1(db, dbLen, mgfHash, seed, hLen);
  return rc != 0 ? rc : PublicOperation(p, k, out);
}

int RsaEngine::DecryptOaep(const uint8_t* data, int32_t len, const uint8_t* label, int32_t labelLen,
                           const char* hashName, const char* maskHashName, ByteString& out) {
  if (data == nullptr || len < 1) return rsa_codes::kNoInput;
  if (key.n.IsEmpty()) return rsa_codes::kNoPublicKey;
  const int32_t k = ModulusBytes();
  ByteString lHash;
  const char* mgfHash = nullptr;
  int rc = OaepParameters(label, labelLen, hashName, maskHashName, k, lHash, mgfHash);
  if (rc != 0) return rc;
  const int32_t hLen = lHash.Length();
  // Length and range are public: a ciphertext is k bytes below n.
  if (len != k || UnsignedFromBytes(data, len).CompareTo(UnsignedFromBytes(key.n)) >= 0) {
    return rsa_codes::kBadCiphertext;
  }
  WipingStringBuffer em;
  rc = PrivateOperation(data, len, em);
  // The leading zero byte must be back in place before the fixed offsets of seed and data block
  // are used.
  if (rc == 0) rc = LeftPadToLength(em, k);
  if (rc != 0) return rc;
  uint8_t* p = reinterpret_cast<uint8_t*>(em.MutableData());
  const int32_t dbLen = k - hLen - 1;
  // Unmasking does not look at the values; the checks follow in one pass.
  rc = XorMgf1(p + 1 + hLen, dbLen, mgfHash, p + 1, hLen);
  if (rc == 0) rc = XorMgf1(p + 1, hLen, mgfHash, p + 1 + hLen, dbLen);
  if (rc != 0) return rc;
  int32_t start = 0;
  if (DecodeOaepBlock(p, k, lHash.Bytes(), hLen, start) == 0) return rsa_codes::kBadPadding;
  return out.AppendBytes(p + start, k - start);
}

int RsaEngine::DecodeOaepBlock(const uint8_t* em, int32_t k, const uint8_t* lHash, int32_t hLen,
                               int32_t& messageStart) {
  // Y must be zero and DB must start with lHash; after it come zero bytes,
  // then 01. Every byte is read whatever came before it.
  const uint8_t* db = em + 1 + hLen;
  uint32_t good = ct::IsZeroMask(em[0]);
  // Turns the 1 or 0 of BytesEqual into all ones or zero, so it can be combined with the other
  // masks.
  good &= static_cast<uint32_t>(0) - static_cast<uint32_t>(ct::BytesEqual(db, lHash, static_cast<size_t>(hLen)));
  uint32_t looking = ~static_cast<uint32_t>(0);  // all ones until the 01 byte
  uint32_t at = 0;
  // The scan starts after Y, the seed and lHash, at index 65 for SHA-256. With k = 256 and a
  // 190-byte message, the 01 is at 65 and the message starts at 66.
  for (int32_t i = 1 + 2 * hLen; i < k; ++i) {
    const uint32_t isOne = ct::EqualMask(em[i], 1);
    const uint32_t isZero = ct::IsZeroMask(em[i]);
    at = ct::Select(looking & isOne, static_cast<uint32_t>(i), at);
    // Any byte other than 00 or 01 met before the separator makes the block invalid. After the
    // separator, looking is zero and message bytes have no effect.
    good &= ~(looking & ~isOne & ~isZero);
    looking &= ~isOne;
  }
  // A block that never had an 01 byte is invalid even when all its bytes were zero.
  good &= ~looking;
  messageStart = static_cast<int32_t>(ct::Select(good, at + 1, 0));
  return static_cast<int>(good & 1);
}

}  // namespace velquor
