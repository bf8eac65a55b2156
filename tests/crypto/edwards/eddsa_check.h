// EdDSA public keys and verification (RFC 8032, pure Ed25519 and Ed448 with a
// context) written over the group and scalar operations, so that published
// key and signature vectors exercise the decoders, the fixed-base and double
// multiplications, the comb, the window and the map between the curves.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "crypto/edwards/edwards_curve_math.h"
#include "crypto/hash/keccak.h"
#include "crypto/hash/sha512.h"

namespace eddsa_check {

using velquor::EdwardsCurveMath;
using Bytes = std::vector<uint8_t>;

inline Bytes Sha512(const Bytes& data) {
  velquor::Sha512Digest h;
  h.Update(data.data(), static_cast<unsigned>(data.size()));
  // Final hands back a pointer, so the 64 bytes are copied out while h is still in scope.
  const uint8_t* d = h.Final();
  return Bytes(d, d + 64);
}

inline Bytes Shake256(const Bytes& data, int bytes) {
  velquor::Shake256Hash h;
  // The output size is given in bits and set before any data goes in: 114 bytes become 912 bits.
  h.SetOutputBits(8 * bytes);
  h.Update(data.data(), static_cast<int>(data.size()));
  const uint8_t* d = h.Final();
  return Bytes(d, d + bytes);
}

// Parts are passed by address to spare a copy of each; none may be null, and their order is the
// order in which they are hashed.
inline Bytes Concat(std::initializer_list<const Bytes*> parts) {
  Bytes out;
  for (const Bytes* p : parts) out.insert(out.end(), p->begin(), p->end());
  return out;
}

inline Bytes Ed25519PublicKey(const Bytes& secret) {
  Bytes h = Sha512(secret);
  // Clamping: clearing the low three bits makes the scalar a multiple of the cofactor 8, and the
  // next two lines clear bit 255 and set bit 254. A last byte 0xFF becomes 0x3F, then 0x7F.
  h[0] &= 248;
  h[31] &= 63;
  h[31] |= 64;
  velquor::Ed25519ExtendedPoint a;
  EdwardsCurveMath::Ed25519MultiplyBase(a, h.data(), 32);
  Bytes out(32);
  EdwardsCurveMath::Ed25519Encode(out.data(), 32, a);
  return out;
}

// Recomputes R as S·B - h·A and compares encodings, so R is never decoded and a non-canonical R
// cannot match.
inline bool Ed25519Verify(const Bytes& pub, const Bytes& msg, const Bytes& sig) {
  if (pub.size() != 32 || sig.size() != 64) return false;
  // S must be below L: reducing it changes nothing.
  uint8_t s[64] = {};
  // The reduction works on 64 bytes, so S is extended with zeros. S = L would reduce to 0 and be
  // refused below.
  std::memcpy(s, sig.data() + 32, 32);
  EdwardsCurveMath::Ed25519ReduceScalar(s, 64);
  if (std::memcmp(s, sig.data() + 32, 32) != 0) return false;
  velquor::Ed25519ExtendedPoint minusA;
  // Decoding yields -A, which lets the double multiplication add h·(-A) without a separate
  // negation.
  if (EdwardsCurveMath::Ed25519DecodeNegated(minusA, pub.data(), 32) != 1) return false;
  const Bytes r(sig.begin(), sig.begin() + 32);
  Bytes h = Sha512(Concat({&r, &pub, &msg}));
  EdwardsCurveMath::Ed25519ReduceScalar(h.data(), 64);
  velquor::Ed25519ProjectivePoint check;
  EdwardsCurveMath::Ed25519DoubleMultiplyVartime(check, h.data(), 32, minusA, sig.data() + 32, 32);
  uint8_t encoded[32];
  EdwardsCurveMath::Ed25519EncodeProjective(encoded, 32, check);
  return std::memcmp(encoded, r.data(), 32) == 0;
}

inline Bytes Ed448PublicKey(const Bytes& secret) {
  Bytes h = Shake256(secret, 114);
  // Clears the low two bits for the cofactor 4; the next line sets bit 447. Byte 56 needs no
  // clearing, as only 56 bytes are loaded.
  h[0] &= 252;
  h[55] |= 128;
  uint32_t words[14];
  // The verdict is ignored: a clamped scalar is at least 2^447 and so above L, yet the words are
  // loaded all the same.
  EdwardsCurveMath::DecodeScalar(words, h.data(), velquor::Ed448ScalarModulus);
  velquor::Ed448Point a;
  EdwardsCurveMath::Ed448MultiplyBase(a, words, 14);
  Bytes out(57);
  EdwardsCurveMath::Ed448Encode(out.data(), 57, a);
  return out;
}

inline bool Ed448Verify(const Bytes& pub, const Bytes& msg, const Bytes& sig, const Bytes& context = {}) {
  if (pub.size() != 57 || sig.size() != 114 || context.size() > 255) return false;
  velquor::Ed448Point a, r;
  if (EdwardsCurveMath::Ed448Decode(a, pub.data(), 57) != 1) return false;
  if (EdwardsCurveMath::Ed448Decode(r, sig.data(), 57) != 1) return false;
  uint32_t s[14];
  // S takes 57 bytes, but L fits in 56, so the last one must be zero and the rest below L.
  if (sig[113] != 0 || EdwardsCurveMath::DecodeScalar(s, sig.data() + 57, velquor::Ed448ScalarModulus) != 0xFFFFFFFF) {
    return false;
  }
  // The 0 selects the pure scheme, and the context length has a single byte, hence the limit of
  // 255.
  Bytes dom = {'S', 'i', 'g', 'E', 'd', '4', '4', '8', 0, static_cast<uint8_t>(context.size())};
  const Bytes rBytes(sig.begin(), sig.begin() + 57);
  const Bytes hashed = Shake256(Concat({&dom, &context, &rBytes, &pub, &msg}), 114);
  uint32_t k[14];
  if (EdwardsCurveMath::DecodeReduceScalar(k, hashed.data(), 114, velquor::Ed448ScalarModulus) != 0) return false;
  velquor::Ed448TwistedPoint p1, p2, tr;
  if (EdwardsCurveMath::Ed448CombMultiplyBase(p1, s, 448) != 1) return false;
  EdwardsCurveMath::Ed448ToTwisted(p2, a);
  EdwardsCurveMath::Ed448TwistedMultiply(p2, k);
  EdwardsCurveMath::Ed448ToTwisted(tr, r);
  velquor::Ed448TwistedProjectiveAddend addend;
  EdwardsCurveMath::Ed448TwistedToAddend(addend, tr);
  EdwardsCurveMath::Ed448TwistedAdd(p2, addend);
  // The equation S·B = R + k·A is compared after doubling, because on the twisted curve equal
  // inputs may differ by a 2-torsion point.
  EdwardsCurveMath::Ed448TwistedDouble(p1);
  EdwardsCurveMath::Ed448TwistedDouble(p2);
  return EdwardsCurveMath::Ed448TwistedEqual(p1, p2) == 1;
}

}  // namespace eddsa_check
