/*
 * Implements Ed25519 and Ed448 signing, verification and public-key derivation, with their context
 * and prehash variants. The public methods reduce each variant to a Domain value and check
 * lengths, then hand over to one signing and one verifying routine per curve. Signing expands the
 * seed, hashes a nonce r, encodes R = r·B, hashes the challenge k over R, the public key and the
 * message, and finishes with S = k·s + r. Verification rebuilds k from the same inputs in the same
 * order, so a change to what is absorbed on one side must be made on the other. Signing returns a
 * status with 0 for success, while verification returns 1 for valid and 0 for everything else.
 */
#include "crypto/pubkey/eddsa_engine.h"

#include <cstring>

#include "crypto/edwards/edwards_curve_math.h"
#include "crypto/hash/keccak.h"
#include "crypto/hash/sha/sha512.h"

namespace velquor {
namespace {

constexpr int kNoContext = -1;  // plain Ed25519: no dom2 prefix at all

// dom2 / dom4 of RFC 8032: the curve's label, phflag, context length, context.
struct Domain {
  // 1 for the prehash variants, 0 otherwise. It enters the hash, so a signature over a prehash
  // does not verify as a pure signature over the same 64 bytes.
  int phflag;
  const uint8_t* context;
  int32_t contextLength;  // kNoContext for plain Ed25519
};

// SHA-512 or SHAKE256(114) over domain || up to three parts.
class EdHash {
 public:
  explicit EdHash(bool ed448) : ed448_(ed448) {
    // Ed448 needs 114 bytes, twice its 57-byte encoding length, where SHA-512 gives Ed25519 its
    // 64.
    if (ed448_) shake_.SetOutputBits(114 * 8);
  }
  void Absorb(const uint8_t* data, int32_t length) {
    // An empty part adds nothing, so its pointer is not used. The test also keeps a negative
    // length from becoming a huge unsigned one in the cast below.
    if (length <= 0) return;
    if (ed448_) {
      shake_.Update(data, length);
    } else {
      sha_.Update(data, static_cast<unsigned>(length));
    }
  }
  void AbsorbDomain(const Domain& domain) {
    // This is different from an empty context: a length of 0 still absorbs the label and two
    // bytes, which keeps the other variants separate from plain Ed25519.
    if (domain.contextLength == kNoContext) return;
    static const char kLabel25519[] = "SigEd25519 no Ed25519 collisions";
    static const char kLabel448[] = "SigEd448";
    const char* label = ed448_ ? kLabel448 : kLabel25519;
    Absorb(reinterpret_cast<const uint8_t*>(label), static_cast<int32_t>(std::strlen(label)));
    // The length goes into a single byte, so contexts must be limited to 255 before this point;
    // 256 would be written as 0. A prehash signature with a 3-byte context absorbs the label, 01,
    // 03 and then the context.
    const uint8_t flags[2] = {static_cast<uint8_t>(domain.phflag), static_cast<uint8_t>(domain.contextLength)};
    Absorb(flags, 2);
    Absorb(domain.context, domain.contextLength);
  }
  // 64 (SHA-512) or 114 (SHAKE256) bytes into out; 200 when SHAKE cannot
  // hold its output.
  int Finish(uint8_t* out) {
    const uint8_t* d = ed448_ ? shake_.Final() : sha_.Final();
    if (d == nullptr) return 200;
    // The digest belongs to the hash object, so it is copied out before that object is cleared.
    // Clearing matters because the digest can be the expanded private key or the nonce. Callers
    // need room for 114 bytes with Ed448 and 64 with Ed25519.
    std::memcpy(out, d, ed448_ ? 114 : 64);
    if (ed448_) {
      shake_.Reset();
    } else {
      std::memset(sha_.digest, 0, sizeof sha_.digest);
    }
    return 0;
  }

 private:
  bool ed448_;
  Sha512Digest sha_;
  Shake256Hash shake_;
};

// The volatile pointer makes the compiler keep these writes; a plain memset on a buffer that is
// not read again may be dropped.
void Wipe(void* p, size_t n) {
  volatile uint8_t* b = static_cast<volatile uint8_t*>(p);
  while (n-- > 0) *b++ = 0;
}

// The order of the tests decides which code is returned when several arguments are bad: key, then
// context, then prehash. A contextLength of kNoContext passes the upper limit, as plain Ed25519
// needs, but fails when ctxVariant is set.
int CheckSigningArguments(int keyLength, int32_t publicLength, int32_t privateLength, const Domain& domain,
                          bool ctxVariant, bool phVariant, int32_t prehashLength) {
  if (publicLength != keyLength || privateLength != keyLength) return eddsa_codes::kBadKey;
  if (domain.contextLength > 255 || (ctxVariant && domain.contextLength < 1)) return eddsa_codes::kBadContext;
  if (phVariant && prehashLength != 64) return eddsa_codes::kBadPrehash;
  return 0;
}

// h = SHA-512(seed) with its first half pruned into the secret scalar
// (the second half is the nonce prefix); a = the encoded public key s·B.
int ExpandEd25519(const uint8_t* seed, uint8_t* h, uint8_t* a) {
  EdHash hash(false);
  hash.Absorb(seed, 32);
  int rc = hash.Finish(h);
  if (rc != 0) return rc;
  // Clearing the low three bits makes the scalar a multiple of the cofactor 8, and the next line
  // clears bit 255 and sets bit 254. Bytes 32 to 63 must stay untouched, since signing uses them
  // as the nonce prefix.
  h[0] &= 0xF8;
  h[31] = static_cast<uint8_t>((h[31] & 0x3F) | 0x40);
  Ed25519ExtendedPoint point;
  rc = EdwardsCurveMath::Ed25519MultiplyBase(point, h, 32);
  return rc != 0 ? rc : EdwardsCurveMath::Ed25519Encode(a, 32, point);
}

// h = SHAKE256(seed, 114) with its first 56 bytes pruned and read into the
// scalar words s; a = the encoded public key s·B.
int ExpandEd448(const uint8_t* seed, uint8_t* h, uint32_t* s, uint8_t* a) {
  EdHash hash(true);
  hash.Absorb(seed, 57);
  int rc = hash.Finish(h);
  if (rc != 0) return rc;
  // Clears the low two bits, for the cofactor 4, and then sets the top bit of byte 55. Byte 56
  // needs no pruning because the 14 words of s take only the 56 bytes before it.
  h[0] &= 0xFC;
  h[55] |= 0x80;
  // The result is not tested here: with bit 447 set the pruned value is above the group order,
  // which is below 2^446, so the in-range answer that VerifyEd448Any demands cannot be expected.
  EdwardsCurveMath::DecodeScalar(s, h, Ed448ScalarModulus);
  Ed448Point point;
  rc = EdwardsCurveMath::Ed448MultiplyBase(point, s, 14);
  return rc != 0 ? rc : EdwardsCurveMath::Ed448Encode(a, 57, point);
}

int SignEd25519Any(const uint8_t* message, int32_t length, const Domain& domain, const uint8_t* publicKey,
                   const uint8_t* seed, ByteString& out) {
  // A from the seed: a caller's A of another key would, with the same
  // nonce, give two signatures that reveal the secret scalar.
  uint8_t h[114], a[32], r[114], k[114], sig[64];
  Ed25519ExtendedPoint point;
  int rc = ExpandEd25519(seed, h, a);
  // The caller's key serves only for this comparison; the challenge below uses the derived one. A
  // pair that does not belong together gives kBadKey and no signature.
  if (rc == 0 && std::memcmp(a, publicKey, 32) != 0) rc = eddsa_codes::kBadKey;
  if (rc == 0) {
    // r comes from the secret second half of h and the message, not from a random source, so the
    // same key, domain and message give the same signature again. The steps are chained on rc
    // rather than returning early, so the wiping at the end is reached on failure too.
    EdHash hash(false);
    hash.AbsorbDomain(domain);
    hash.Absorb(h + 32, 32);
    hash.Absorb(message, length);
    rc = hash.Finish(r);
  }
  // Brings the 64-byte hash below the group order in place; the multiplication then reads its low
  // 32 bytes.
  if (rc == 0) rc = EdwardsCurveMath::Ed25519ReduceScalar(r, 64);
  if (rc == 0) rc = EdwardsCurveMath::Ed25519MultiplyBase(point, r, 32);
  if (rc == 0) rc = EdwardsCurveMath::Ed25519Encode(sig, 32, point);
  if (rc == 0) {
    EdHash hash(false);
    hash.AbsorbDomain(domain);
    // R has to be encoded into the first half of sig before this hash, since the challenge covers
    // it.
    hash.Absorb(sig, 32);
    hash.Absorb(a, 32);
    hash.Absorb(message, length);
    rc = hash.Finish(k);
  }
  if (rc == 0) rc = EdwardsCurveMath::Ed25519ReduceScalar(k, 64);
  // S = k·s + r modulo the group order, written behind R. The scalar s is the first 32 bytes of h,
  // and r hides it in the result, which is why r is wiped as carefully as h.
  if (rc == 0) rc = EdwardsCurveMath::Ed25519MultiplyAddScalars(sig + 32, 32, k, 32, h, 32, r, 32);
  if (rc == 0) rc = out.Assign(sig, 64);
  Wipe(h, sizeof h);
  Wipe(r, sizeof r);
  return rc;
}

// Recomputes R as S·B - k·A and compares it with the R in the signature. Failures inside the
// arithmetic also end as 0, so a caller cannot tell them from a wrong signature.
int VerifyEd25519Any(const uint8_t* message, int32_t length, const Domain& domain, const uint8_t* publicKey,
                     int32_t publicLength, const uint8_t* sig, int32_t signatureLength) {
  if (publicKey == nullptr || sig == nullptr || publicLength != 32 || signatureLength != 64) return 0;
  if (domain.contextLength > 255) return 0;
  // S must be below L (reducing it changes nothing): S + L would be a
  // second valid encoding of the same signature.
  uint8_t s[64] = {};
  // The reduction works on 64 bytes, so S is extended with zeros; it was below L exactly when its
  // 32 bytes come back unchanged.
  std::memcpy(s, sig + 32, 32);
  if (EdwardsCurveMath::Ed25519ReduceScalar(s, 64) != 0 || std::memcmp(s, sig + 32, 32) != 0) return 0;
  Ed25519ExtendedPoint minusA;
  // Decoding gives -A, so that the double multiplication below can add instead of subtract. A key
  // that does not decode to a point is refused here.
  if (EdwardsCurveMath::Ed25519DecodeNegated(minusA, publicKey, 32) != 1) return 0;
  uint8_t k[114];
  EdHash hash(false);
  hash.AbsorbDomain(domain);
  hash.Absorb(sig, 32);
  hash.Absorb(publicKey, 32);
  hash.Absorb(message, length);
  if (hash.Finish(k) != 0 || EdwardsCurveMath::Ed25519ReduceScalar(k, 64) != 0) return 0;
  Ed25519ProjectivePoint check;
  // Its running time may depend on the inputs, which is acceptable because the key, signature and
  // message are public. It must not be used with a secret scalar.
  EdwardsCurveMath::Ed25519DoubleMultiplyVartime(check, k, 32, minusA, sig + 32, 32);
  uint8_t encoded[32];
  if (EdwardsCurveMath::Ed25519EncodeProjective(encoded, 32, check) != 0) return 0;
  // R is compared as bytes and never decoded, so only the exact encoding produced by
  // Ed25519EncodeProjective passes.
  return std::memcmp(encoded, sig, 32) == 0 ? 1 : 0;
}

// Writes each word with its lowest byte first, whatever the byte order of the machine: 04030201
// hex becomes 01 02 03 04.
void WordsToBytes(const uint32_t* words, int count, uint8_t* out) {
  for (int i = 0; i < count; ++i) {
    for (int b = 0; b < 4; ++b) out[4 * i + b] = static_cast<uint8_t>(words[i] >> (8 * b));
  }
}

// Takes the same steps as SignEd25519Any, with 57-byte encodings and scalars held as 14 words of
// 32 bits. The digest buffer serves first for the nonce and then for the challenge, so r must be
// extracted before the second hash.
int SignEd448Any(const uint8_t* message, int32_t length, const Domain& domain, const uint8_t* publicKey,
                 const uint8_t* seed, ByteString& out) {
  uint8_t h[114], a[57], digest[114], sig[114] = {};
  uint32_t s[14], r[14], k[14], sum[14];
  Ed448Point point;
  int rc = ExpandEd448(seed, h, s, a);
  if (rc == 0 && std::memcmp(a, publicKey, 57) != 0) rc = eddsa_codes::kBadKey;
  if (rc == 0) {
    EdHash hash(true);
    hash.AbsorbDomain(domain);
    // The second 57 bytes of the expanded seed are the nonce prefix; the first 57 belong to the
    // scalar.
    hash.Absorb(h + 57, 57);
    hash.Absorb(message, length);
    rc = hash.Finish(digest);
  }
  if (rc == 0) rc = EdwardsCurveMath::DecodeReduceScalar(r, digest, 114, Ed448ScalarModulus);
  if (rc == 0) rc = EdwardsCurveMath::Ed448MultiplyBase(point, r, 14);
  if (rc == 0) rc = EdwardsCurveMath::Ed448Encode(sig, 57, point);
  if (rc == 0) {
    EdHash hash(true);
    hash.AbsorbDomain(domain);
    hash.Absorb(sig, 57);
    hash.Absorb(a, 57);
    hash.Absorb(message, length);
    rc = hash.Finish(digest);
  }
  if (rc == 0) rc = EdwardsCurveMath::DecodeReduceScalar(k, digest, 114, Ed448ScalarModulus);
  if (rc == 0) {
    // This multiply-add accumulates into its output, so sum starts as r and ends as k·s + r. A
    // copy is used, leaving r itself unchanged.
    std::memcpy(sum, r, sizeof sum);
    rc = EdwardsCurveMath::MultiplyAddScalars(sum, 14, k, 14, s, 14, Ed448ScalarModulus, 1);
  }
  if (rc == 0) {
    WordsToBytes(sum, 14, sig + 57);
    // S takes 57 bytes in the encoding but the 14 words fill only 56. The last byte is zero
    // because the order is below 2^446, and VerifyEd448Any insists on it.
    sig[113] = 0;
    rc = out.Assign(sig, 114);
  }
  Wipe(h, sizeof h);
  Wipe(s, sizeof s);
  Wipe(r, sizeof r);
  Wipe(sum, sizeof sum);
  return rc;
}

// Tests S·B = k·A + R on points, so unlike the Ed25519 routine it has to decode R as well as the
// public key.
int VerifyEd448Any(const uint8_t* message, int32_t length, const Domain& domain, const uint8_t* publicKey,
                   int32_t publicLength, const uint8_t* sig, int32_t signatureLength) {
  if (publicKey == nullptr || sig == nullptr || publicLength != 57 || signatureLength != 114) return 0;
  if (domain.contextLength > 255) return 0;
  Ed448Point a, r;
  // DecodeScalar reads only the 56 bytes before this one, so without the test a changed last byte
  // would go unnoticed.
  if (sig[113] != 0) return 0;
  if (EdwardsCurveMath::Ed448Decode(a, publicKey, 57) != 1 || EdwardsCurveMath::Ed448Decode(r, sig, 57) != 1)
    return 0;
  uint32_t s[14], k[14];
  // All bits set means S was already below the group order. Other values are refused, as S plus
  // the order would otherwise be a second signature for the same message.
  if (EdwardsCurveMath::DecodeScalar(s, sig + 57, Ed448ScalarModulus) != 0xFFFFFFFFu) return 0;
  uint8_t digest[114];
  EdHash hash(true);
  hash.AbsorbDomain(domain);
  hash.Absorb(sig, 57);
  hash.Absorb(publicKey, 57);
  hash.Absorb(message, length);
  if (hash.Finish(digest) != 0) return 0;
  if (EdwardsCurveMath::DecodeReduceScalar(k, digest, 114, Ed448ScalarModulus) != 0) return 0;
  Ed448TwistedPoint p1, p2, tr;
  // p1 becomes S·B, while p2 starts as A, is multiplied by k and then has R added.
  if (EdwardsCurveMath::Ed448CombMultiplyBase(p1, s, 448) != 1) return 0;
  EdwardsCurveMath::Ed448ToTwisted(p2, a);
  EdwardsCurveMath::Ed448TwistedMultiply(p2, k);
  EdwardsCurveMath::Ed448ToTwisted(tr, r);
  Ed448TwistedProjectiveAddend addend;
  EdwardsCurveMath::Ed448TwistedToAddend(addend, tr);
  EdwardsCurveMath::Ed448TwistedAdd(p2, addend);
  // Both sides are doubled before the comparison, so a difference that vanishes on doubling does
  // not make the signature invalid. Doubling only one side would break the equation.
  EdwardsCurveMath::Ed448TwistedDouble(p1);
  EdwardsCurveMath::Ed448TwistedDouble(p2);
  return EdwardsCurveMath::Ed448TwistedEqual(p2, p1) == 1 ? 1 : 0;
}

}  // namespace

// The expanded seed is wiped before the result is looked at, so this happens on failure as well,
// and out is written only after a successful expansion.
int EdDsaEngine::PublicKeyEd25519(const uint8_t* seed, int32_t seedLength, ByteString& out) {
  if (seed == nullptr || seedLength != 32) return eddsa_codes::kBadKey;
  uint8_t h[114], a[32];
  int rc = ExpandEd25519(seed, h, a);
  Wipe(h, sizeof h);
  if (rc == 0) rc = out.Assign(a, 32);
  return rc;
}

int EdDsaEngine::PublicKeyEd448(const uint8_t* seed, int32_t seedLength, ByteString& out) {
  if (seed == nullptr || seedLength != 57) return eddsa_codes::kBadKey;
  uint8_t h[114], a[57];
  uint32_t s[14];
  int rc = ExpandEd448(seed, h, s, a);
  Wipe(h, sizeof h);
  // s is a second copy of the secret scalar, in word form, so wiping h alone would leave it on the
  // stack.
  Wipe(s, sizeof s);
  if (rc == 0) rc = out.Assign(a, 57);
  return rc;
}

int EdDsaEngine::SignEd25519(const uint8_t* message, int32_t length, const uint8_t* publicKey, int32_t publicLength,
                             const uint8_t* privateKey, int32_t privateLength, ByteString& out) {
  const Domain domain{0, nullptr, kNoContext};
  const int rc = CheckSigningArguments(32, publicLength, privateLength, domain, false, false, 0);
  return rc != 0 ? rc : SignEd25519Any(message, length, domain, publicKey, privateKey, out);
}

int EdDsaEngine::SignEd25519ctx(const uint8_t* message, int32_t length, const uint8_t* context,
                                int32_t contextLength, const uint8_t* publicKey, int32_t publicLength,
                                const uint8_t* privateKey, int32_t privateLength, ByteString& out) {
  // The length is passed on unchanged so that 0 or a negative value fails with kBadContext.
  // Without that check, -1 would equal kNoContext and yield a plain Ed25519 signature.
  const Domain domain{0, context, contextLength};
  const int rc = CheckSigningArguments(32, publicLength, privateLength, domain, true, false, 0);
  return rc != 0 ? rc : SignEd25519Any(message, length, domain, publicKey, privateKey, out);
}

int EdDsaEngine::SignEd25519ph(const uint8_t* prehash, int32_t length, int, const uint8_t* context,
                               int32_t contextLength, const uint8_t* publicKey, int32_t publicLength,
                               const uint8_t* privateKey, int32_t privateLength, ByteString& out) {
  // A negative length is taken as an empty context. Left as it is, -1 would match kNoContext and
  // drop the prefix that carries the prehash flag. The unnamed int parameter has no effect.
  const Domain domain{1, context, contextLength < 0 ? 0 : contextLength};
  const int rc = CheckSigningArguments(32, publicLength, privateLength, domain, false, true, length);
  return rc != 0 ? rc : SignEd25519Any(prehash, length, domain, publicKey, privateKey, out);
}

int EdDsaEngine::SignEd448(const uint8_t* message, int32_t length, const uint8_t* context, int32_t contextLength,
                           const uint8_t* publicKey, int32_t publicLength, const uint8_t* privateKey,
                           int32_t privateLength, ByteString& out) {
  // Ed448 has no variant without a prefix, so an empty context still absorbs the label, the flag 0
  // and the length 0.
  const Domain domain{0, context, contextLength < 0 ? 0 : contextLength};
  const int rc = CheckSigningArguments(57, publicLength, privateLength, domain, false, false, 0);
  return rc != 0 ? rc : SignEd448Any(message, length, domain, publicKey, privateKey, out);
}

int EdDsaEngine::SignEd448ph(const uint8_t* prehash, int32_t length, int, const uint8_t* context,
                             int32_t contextLength, const uint8_t* publicKey, int32_t publicLength,
                             const uint8_t* privateKey, int32_t privateLength, ByteString& out) {
  const Domain domain{1, context, contextLength < 0 ? 0 : contextLength};
  // The prehash must be 64 bytes here as well, although the Ed448 digests inside the signature are
  // 114 bytes long.
  const int rc = CheckSigningArguments(57, publicLength, privateLength, domain, false, true, length);
  return rc != 0 ? rc : SignEd448Any(prehash, length, domain, publicKey, privateKey, out);
}

int EdDsaEngine::VerifyEd25519(const uint8_t* message, int32_t length, const uint8_t* publicKey,
                               int32_t publicLength, const uint8_t* signature, int32_t signatureLength) {
  return VerifyEd25519Any(message, length, Domain{0, nullptr, kNoContext}, publicKey, publicLength, signature,
                          signatureLength);
}

int EdDsaEngine::VerifyEd25519ctx(const uint8_t* message, int32_t length, const uint8_t* context,
                                  int32_t contextLength, const uint8_t* publicKey, int32_t publicLength,
                                  const uint8_t* signature, int32_t signatureLength) {
  // Keeps -1 from reaching the shared routine as kNoContext, where a plain Ed25519 signature would
  // pass as one bound to a context.
  if (contextLength < 1) return 0;
  return VerifyEd25519Any(message, length, Domain{0, context, contextLength}, publicKey, publicLength, signature,
                          signatureLength);
}

int EdDsaEngine::VerifyEd25519ph(const uint8_t* prehash, int32_t length, int, const uint8_t* context,
                                 int32_t contextLength, const uint8_t* publicKey, int32_t publicLength,
                                 const uint8_t* signature, int32_t signatureLength) {
  // Verification refuses a negative context length, while signing turns it into 0. A signature
  // made with -1 therefore verifies with length 0, not with -1.
  if (length != 64 || contextLength < 0) return 0;
  return VerifyEd25519Any(prehash, length, Domain{1, context, contextLength}, publicKey, publicLength, signature,
                          signatureLength);
}

int EdDsaEngine::VerifyEd448(const uint8_t* message, int32_t length, const uint8_t* context, int32_t contextLength,
                             const uint8_t* publicKey, int32_t publicLength, const uint8_t* signature,
                             int32_t signatureLength) {
  // A negative length would otherwise pass the limit of 255 in VerifyEd448Any, and -1 would leave
  // out the prefix.
  if (contextLength < 0) return 0;
  return VerifyEd448Any(message, length, Domain{0, context, contextLength}, publicKey, publicLength, signature,
                        signatureLength);
}

int EdDsaEngine::VerifyEd448ph(const uint8_t* prehash, int32_t length, int, const uint8_t* context,
                               int32_t contextLength, const uint8_t* publicKey, int32_t publicLength,
                               const uint8_t* signature, int32_t signatureLength) {
  if (length != 64 || contextLength < 0) return 0;
  return VerifyEd448Any(prehash, length, Domain{1, context, contextLength}, publicKey, publicLength, signature,
                        signatureLength);
}

}  // namespace velquor
