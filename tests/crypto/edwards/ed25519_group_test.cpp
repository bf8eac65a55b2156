// edwards25519 group operations: public keys (the fixed-base multiplication)
// against OpenSSL for random seeds, and the decoder's edge cases (canonical y
// only, no negative zero). The published signature vectors run through the
// same operations in the EdDsaEngine tests.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>

#include "crypto/cipher_test_util.h"
#include "crypto/edwards/edwards_curve_math.h"
#include "crypto/pubkey/eddsa_engine.h"

namespace {

using cipher_test::Bytes;
using cipher_test::Hex;
using cipher_test::ToHex;
using velquor::EdwardsCurveMath;
using velquor::Ed25519ExtendedPoint;
using velquor::Ed25519ProjectivePoint;

// The check is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
// value. A failing call is recorded and whatever out holds is still copied, so the comparison in
// the caller can fail as well.
Bytes PublicKey(const Bytes& seed) {
  velquor::ByteString out;
  EXPECT_EQ(velquor::EdDsaEngine::PublicKeyEd25519(seed.data(), static_cast<int>(seed.size()), out), 0);
  return Bytes(out.Bytes(), out.Bytes() + out.Length());
}

TEST(Ed25519Group, PublicKeysMatchOpenssl) {
  // A constant seed gives the same sequence on each run, so a mismatch can be reproduced.
  std::mt19937 rng(8032);
  for (int i = 0; i < 64; ++i) {
    Bytes seed(32);
    for (auto& x : seed) x = static_cast<uint8_t>(rng());
    EVP_PKEY* key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), 32);
    Bytes expected(32);
    // OpenSSL reads len as the buffer's size and writes back the key's length, so it has to be set
    // again for each key.
    size_t len = 32;
    EVP_PKEY_get_raw_public_key(key, expected.data(), &len);
    EVP_PKEY_free(key);
    EXPECT_EQ(ToHex(PublicKey(seed)), ToHex(expected));
  }
}

Bytes Encode(const Ed25519ExtendedPoint& p) {
  Bytes out(32);
  EXPECT_EQ(EdwardsCurveMath::Ed25519Encode(out.data(), 32, p), 0);
  return out;
}

Bytes EncodeProjective(const Ed25519ProjectivePoint& p) {
  Bytes out(32);
  EXPECT_EQ(EdwardsCurveMath::Ed25519EncodeProjective(out.data(), 32, p), 0);
  return out;
}

// The identity is (0, 1): y = 1 in little-endian order, with the sign bit of x clear.
const Bytes kIdentity = Hex("0100000000000000000000000000000000000000000000000000000000000000");
// The group order L in little-endian order. Its last byte 0x10 is bit 252 of the number, since
// byte 31 starts at bit 248.
const Bytes kOrder = Hex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");

TEST(Ed25519Group, FixedBaseEdges) {
  Ed25519ExtendedPoint p;
  const Bytes zero(32, 0);
  ASSERT_EQ(EdwardsCurveMath::Ed25519MultiplyBase(p, zero.data(), 32), 0);
  EXPECT_EQ(Encode(p), kIdentity);
  // L is passed unreduced, and L·B has to come out as the identity just as 0·B does.
  ASSERT_EQ(EdwardsCurveMath::Ed25519MultiplyBase(p, kOrder.data(), 32), 0);
  EXPECT_EQ(Encode(p), kIdentity);
  EXPECT_EQ(EdwardsCurveMath::Ed25519MultiplyBase(p, zero.data(), 31), EdwardsCurveMath::kBadLength);
  uint8_t small[31];
  // The array really has 31 bytes, so a call that wrote 32 before checking the length would run
  // past its end.
  EXPECT_EQ(EdwardsCurveMath::Ed25519Encode(small, 31, p), EdwardsCurveMath::kBadLength);
  Ed25519ProjectivePoint q{p.X, p.Y, p.Z};
  EXPECT_EQ(EdwardsCurveMath::Ed25519EncodeProjective(small, 31, q), EdwardsCurveMath::kBadLength);
}

// a·A + b·B by the double multiplication agrees with the fixed-base path for
// A = c·B: (a·c + b)·B.
TEST(Ed25519Group, DoubleMultiplicationAgreesWithFixedBase) {
  std::mt19937 rng(25519);
  Ed25519ProjectivePoint r;
  Ed25519ExtendedPoint A, expected;
  const Bytes zero(32, 0);
  // Starting with A = 0·B makes the point as well as both scalars trivial: 0·A + 0·B must still
  // encode as the identity.
  EdwardsCurveMath::Ed25519MultiplyBase(A, zero.data(), 32);
  EdwardsCurveMath::Ed25519DoubleMultiplyVartime(r, zero.data(), 32, A, zero.data(), 32);
  EXPECT_EQ(EncodeProjective(r), kIdentity);
  for (int i = 0; i < 32; ++i) {
    Bytes a(32), b(32), c(32), sum(32);
    for (Bytes* x : {&a, &b, &c}) {
      for (auto& v : *x) v = static_cast<uint8_t>(rng());
      (*x)[31] &= i % 2 ? 0x0F : 0x7F;  // below L, and above L (up to 2^255)
    }
    EdwardsCurveMath::Ed25519MultiplyBase(A, c.data(), 32);
    EdwardsCurveMath::Ed25519DoubleMultiplyVartime(r, a.data(), 32, A, b.data(), 32);
    // The arguments are the two factors and then the addend, so sum is a·c + b modulo L. Reducing
    // it does not move the point, because B has order L; for the same reason a, b and c may
    // themselves exceed L.
    EdwardsCurveMath::Ed25519MultiplyAddScalars(sum.data(), 32, a.data(), 32, c.data(), 32, b.data(), 32);
    EdwardsCurveMath::Ed25519MultiplyBase(expected, sum.data(), 32);
    EXPECT_EQ(ToHex(EncodeProjective(r)), ToHex(Encode(expected))) << i;
  }
}

struct DecodeCase {
  const char* name;
  const char* hex;
  // The exact return code expected from the decoder: 1 for an accepted encoding, 0 for a refused
  // one.
  int decodes;
};

const DecodeCase kDecodeCases[] = {
    {"y = 2 (no square root)", "0200000000000000000000000000000000000000000000000000000000000000", 0},
    {"y = 3", "0300000000000000000000000000000000000000000000000000000000000000", 1},
    {"y = p (non-canonical 0)", "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f", 0},
    {"y = p + 1 (non-canonical identity)", "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f", 0},
    {"y = 0, x = ±√-1", "0000000000000000000000000000000000000000000000000000000000000000", 1},
    {"identity", "0100000000000000000000000000000000000000000000000000000000000000", 1},
    {"identity with the sign bit (x = 0, negative)", "0100000000000000000000000000000000000000000000000000000000000080", 0},
    {"y = -1 with the sign bit (x = 0, negative)", "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff", 0},
    {"y = -1", "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f", 1},
};

TEST(Ed25519Group, Decoding) {
  for (const auto& c : kDecodeCases) {
    Ed25519ExtendedPoint p;
    const Bytes b = Hex(c.hex);
    // Here 1 means success, unlike the encoders and multiplications, which return 0 for it.
    const int rc = EdwardsCurveMath::Ed25519DecodeNegated(p, b.data(), 32);
    EXPECT_EQ(rc, c.decodes) << c.name;
    if (rc == 1 && b[31] >> 7 == 0) {
      // Decoding gives -P; re-encoding flips the sign bit unless x = 0.
      Bytes again = Encode(p);
      Bytes flipped = b;
      // For y = 3 the last byte goes from 0x00 to 0x80. The identity and y = -1 have x = 0, so
      // they are their own negatives and encode unchanged.
      if (again != b) flipped[31] ^= 0x80;
      EXPECT_EQ(again, flipped) << c.name;
    }
  }
  Ed25519ExtendedPoint p;
  // A short input gives 0, the same answer as an invalid point, and not kBadLength as in the other
  // operations.
  EXPECT_EQ(EdwardsCurveMath::Ed25519DecodeNegated(p, kIdentity.data(), 31), 0);
}

TEST(Ed25519Group, DecodingTheBasePointGivesItsNegation) {
  Ed25519ExtendedPoint b, minusB;
  Bytes one(32, 0);
  // The scalar is little-endian, so setting byte 0 makes it 1 and the product is B itself.
  one[0] = 1;
  EdwardsCurveMath::Ed25519MultiplyBase(b, one.data(), 32);
  const Bytes encoded = Encode(b);
  ASSERT_EQ(EdwardsCurveMath::Ed25519DecodeNegated(minusB, encoded.data(), 32), 1);
  Bytes flipped = encoded;
  // Negation keeps y and turns x into p - x. As p is odd, the two have opposite parity, and the
  // parity of x is what bit 255 stores, so this one bit is the whole difference.
  flipped[31] ^= 0x80;
  EXPECT_EQ(Encode(minusB), flipped);
  // B's y is 4/5: 0x58 followed by 31 bytes 0x66.
  EXPECT_EQ(ToHex(encoded), "5866666666666666666666666666666666666666666666666666666666666666");
}

}  // namespace
