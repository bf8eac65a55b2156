// edwards448 group operations: public keys (the window table) against
// OpenSSL for random seeds; the decoder's edge cases; the base tables built
// once under a race. The RFC 8032 and Wycheproof signatures run through the
// comb, window, map and equality operations in the EdDsaEngine tests.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>
#include <thread>

#include "crypto/cipher_test_util.h"
#include "crypto/edwards/ed448_base_table.h"
#include "crypto/pubkey/eddsa_engine.h"

namespace {

using cipher_test::Bytes;
using cipher_test::Hex;
using cipher_test::ToHex;
using velquor::Ed448Point;
using velquor::Ed448TwistedPoint;
using velquor::EdwardsCurveMath;

// L448 as 14 little-endian words.
const uint32_t kOrder[14] = {0xab5844f3, 0x2378c292, 0x8dc58f55, 0x216cc272, 0xaed63690, 0xc44edb49, 0x7cca23e9,
                             0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0x3fffffff};

Bytes PublicKey(const Bytes& seed) {
  velquor::ByteString out;
  EXPECT_EQ(velquor::EdDsaEngine::PublicKeyEd448(seed.data(), static_cast<int>(seed.size()), out), 0);
  return Bytes(out.Bytes(), out.Bytes() + out.Length());
}

Bytes Encode(const Ed448Point& p) {
  Bytes out(57);
  EXPECT_EQ(EdwardsCurveMath::Ed448Encode(out.data(), 57, p), 0);
  return out;
}

TEST(Ed448Group, PublicKeysMatchOpenssl) {
  std::mt19937 rng(448);
  for (int i = 0; i < 24; ++i) {
    Bytes seed(57);
    for (auto& x : seed) x = static_cast<uint8_t>(rng());
    EVP_PKEY* key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED448, nullptr, seed.data(), 57);
    Bytes expected(57);
    size_t len = 57;
    EVP_PKEY_get_raw_public_key(key, expected.data(), &len);
    EVP_PKEY_free(key);
    EXPECT_EQ(ToHex(PublicKey(seed)), ToHex(expected));
  }
}

const Bytes kIdentity = [] {
  Bytes b(57, 0);
  b[0] = 1;
  return b;
}();

TEST(Ed448Group, FixedBaseEdges) {
  Ed448Point p;
  const uint32_t zero[14] = {};
  ASSERT_EQ(EdwardsCurveMath::Ed448MultiplyBase(p, zero, 14), 0);
  EXPECT_EQ(Encode(p), kIdentity);
  ASSERT_EQ(EdwardsCurveMath::Ed448MultiplyBase(p, kOrder, 14), 0);
  EXPECT_EQ(Encode(p), kIdentity);
  EXPECT_EQ(EdwardsCurveMath::Ed448MultiplyBase(p, zero, 13), EdwardsCurveMath::kBadLength);
  uint8_t small[56];
  EXPECT_EQ(EdwardsCurveMath::Ed448Encode(small, 56, p), EdwardsCurveMath::kBadLength);
}

struct DecodeCase {
  const char* name;
  Bytes bytes;
  int decodes;
};

Bytes Y(std::initializer_list<uint8_t> low, uint8_t last = 0) {
  Bytes b(57, 0);
  std::copy(low.begin(), low.end(), b.begin());
  b[56] = last;
  return b;
}

TEST(Ed448Group, Decoding) {
  Bytes p448(57, 0xFF);
  p448[28] = 0xFE;
  p448[56] = 0;
  Bytes pMinus1 = p448;
  pMinus1[0] = 0xFE;
  const DecodeCase cases[] = {
      {"y = p", p448, 0},
      {"y = 2 (no square root)", Y({2}), 0},
      {"y = 3", Y({3}), 1},
      {"identity", kIdentity, 1},
      {"identity with the sign bit (x = 0, negative)", Y({1}, 0x80), 0},
      {"y = -1", pMinus1, 1},
      {"y = 3 with bits 0-6 of byte 56 set (y above p)", Y({3}, 0x01), 0},
      {"y = 3 with bit 6 of byte 56 set", Y({3}, 0x40), 0},
  };
  for (const auto& c : cases) {
    Ed448Point p;
    EXPECT_EQ(EdwardsCurveMath::Ed448Decode(p, c.bytes.data(), 57), c.decodes) << c.name;
    if (c.decodes == 1) {
      EXPECT_EQ(ToHex(Encode(p)), ToHex(c.bytes)) << c.name;
    }
  }
  Ed448Point p;
  EXPECT_EQ(EdwardsCurveMath::Ed448Decode(p, kIdentity.data(), 56), 0);
}

TEST(Ed448Group, BasePointRoundTrip) {
  uint32_t one[14] = {1};
  Ed448Point b, decoded;
  ASSERT_EQ(EdwardsCurveMath::Ed448MultiplyBase(b, one, 14), 0);
  const Bytes encoded = Encode(b);
  ASSERT_EQ(EdwardsCurveMath::Ed448Decode(decoded, encoded.data(), 57), 1);
  EXPECT_EQ(Encode(decoded), encoded);
}

Ed448TwistedPoint TwistedIdentity() {
  Ed448Point identity;
  EdwardsCurveMath::Ed448Decode(identity, kIdentity.data(), 57);
  Ed448TwistedPoint t;
  EdwardsCurveMath::Ed448ToTwisted(t, identity);
  return t;
}

TEST(Ed448Group, TwistedOperations) {
  using namespace velquor::fe448;
  const Ed448TwistedPoint identity = TwistedIdentity();
  velquor::Fe448 one, zero;
  One(one), Zero(zero);
  EXPECT_EQ(IsZero(identity.X), 0xFFFFFFFFu);
  Sub(one, identity.Y, one);
  EXPECT_EQ(IsZero(one), 0xFFFFFFFFu);

  // A point and the same point scaled by a common factor are equal; a
  // different point is not.
  uint32_t k[14] = {12345};
  Ed448TwistedPoint p, scaled, other;
  ASSERT_EQ(EdwardsCurveMath::Ed448CombMultiplyBase(p, k, 448), 1);
  velquor::Fe448 f;
  Zero(f);
  f.v[0] = 987654321;
  scaled = p;
  Mul(scaled.X, p.X, f);
  Mul(scaled.Y, p.Y, f);
  Mul(scaled.Z, p.Z, f);
  EXPECT_EQ(EdwardsCurveMath::Ed448TwistedEqual(p, scaled), 1);
  other = p;
  EdwardsCurveMath::Ed448TwistedDouble(other);
  EXPECT_EQ(EdwardsCurveMath::Ed448TwistedEqual(p, other), 0);

  // The points (±1, 0) of order 4 (y = 0, either sign) map to the identity,
  // not to the non-point (0, 0) that equals every point: with it a
  // signature whose R is one of them verified for any message.
  for (uint8_t sign : {0x00, 0x80}) {
    Ed448Point order4;
    ASSERT_EQ(EdwardsCurveMath::Ed448Decode(order4, Y({0}, sign).data(), 57), 1);
    Ed448TwistedPoint mapped;
    EdwardsCurveMath::Ed448ToTwisted(mapped, order4);
    EXPECT_EQ(EdwardsCurveMath::Ed448TwistedEqual(mapped, identity), 1) << int{sign};
    EXPECT_EQ(EdwardsCurveMath::Ed448TwistedEqual(mapped, p), 0) << int{sign};
  }

  EXPECT_EQ(EdwardsCurveMath::Ed448CombMultiplyBase(p, k, 449), 0);
  // L·φ(B) is the identity or the 2-torsion point; doubled, the identity.
  ASSERT_EQ(EdwardsCurveMath::Ed448CombMultiplyBase(p, kOrder, 448), 1);
  EdwardsCurveMath::Ed448TwistedDouble(p);
  EXPECT_EQ(EdwardsCurveMath::Ed448TwistedEqual(p, identity), 1);
}

// On the twisted curve, after one doubling: the comb of k, the window of k
// applied to φ(B), and the map of the fixed-base k·B all agree.
TEST(Ed448Group, CombWindowAndMapAgree) {
  std::mt19937 rng(39081);
  const velquor::Ed448FixedBaseTable& forms = velquor::Ed448FixedBaseTable::BaseForms();
  for (int i = 0; i < 16; ++i) {
    uint32_t k[14];
    for (auto& w : k) w = static_cast<uint32_t>(rng());
    if (i % 2) k[13] &= 0x3FFFFFFF;
    Ed448TwistedPoint comb, window = forms.twisted, mapped;
    ASSERT_EQ(EdwardsCurveMath::Ed448CombMultiplyBase(comb, k, 448), 1);
    EdwardsCurveMath::Ed448TwistedMultiply(window, k);
    Ed448Point fixed;
    EdwardsCurveMath::Ed448MultiplyBase(fixed, k, 14);
    EdwardsCurveMath::Ed448ToTwisted(mapped, fixed);
    for (Ed448TwistedPoint* p : {&comb, &window, &mapped}) EdwardsCurveMath::Ed448TwistedDouble(*p);
    EXPECT_EQ(EdwardsCurveMath::Ed448TwistedEqual(comb, window), 1) << i;
    EXPECT_EQ(EdwardsCurveMath::Ed448TwistedEqual(comb, mapped), 1) << i;
  }
}

// Two threads make the first fixed-base multiplications at once: both get
// the right answer and each table is built exactly once.
TEST(Ed448Group, TablesBuiltOnceUnderRace) {
  const Bytes expected = Hex(
      "5fd7449b59b461fd2ce787ec616ad46a1da1342485a70e1f8a0ea75d80e96778edf124769b46c7061bd6783df1e50f6cd1fa1abeafe8256180");
  const Bytes secret = Hex(
      "6c82a562cb808d10d632be89c8513ebf6c929f34ddfa8c9f63c9960ef6e348a3528c8a3fcc2f044e39a3fc5b94492f8f032e7549a20098f95b");
  Bytes results[4];
  int combResults[4] = {};
  std::thread threads[4];
  for (int t = 0; t < 4; ++t) {
    threads[t] = std::thread([&, t] {
      if (t % 2 == 0) {
        results[t] = PublicKey(secret);
      } else {
        uint32_t k[14] = {7};
        Ed448TwistedPoint p;
        combResults[t] = EdwardsCurveMath::Ed448CombMultiplyBase(p, k, 448);
        results[t] = expected;
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(ToHex(results[t]), ToHex(expected)) << t;
  EXPECT_EQ(combResults[1], 1);
  EXPECT_EQ(combResults[3], 1);
  EXPECT_EQ(velquor::Ed448FixedBaseTable::WindowTableBuilds(), 1);
  EXPECT_EQ(velquor::Ed448FixedBaseTable::CombTableBuilds(), 1);
}

}  // namespace
