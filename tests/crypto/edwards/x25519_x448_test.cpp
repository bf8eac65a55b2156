// X25519 and X448 against RFC 7748's vectors, the iterated test, every
// Wycheproof case, and OpenSSL's libcrypto for random key pairs; the ladder
// against the fixed-base path; low-order points, masked bit 255,
// non-canonical u and wrong lengths.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>

#include "crypto/cipher_test_util.h"
#include "crypto/edwards/edwards_curve_math.h"

namespace {

using cipher_test::Bytes;
using cipher_test::Hex;
using cipher_test::ToHex;
using velquor::EdwardsCurveMath;

// One row of test parameters. The size is shared by scalar, u-coordinate and output, and the two
// function pointers have the same signature, so a test can run one set of buffers through either
// path.
struct Curve {
  const char* name;
  int size;
  uint8_t base;
  int (*dh)(const uint8_t*, int, const uint8_t*, int, uint8_t*, int);
  int (*ladder)(const uint8_t*, int, const uint8_t*, int, uint8_t*, int);
  int opensslId;
};

const Curve kX25519 = {"x25519", 32, 9, EdwardsCurveMath::X25519, EdwardsCurveMath::X25519Ladder, EVP_PKEY_X25519};
const Curve kX448 = {"x448", 56, 5, EdwardsCurveMath::X448, EdwardsCurveMath::X448Ladder, EVP_PKEY_X448};

class XdhTest : public ::testing::TestWithParam<Curve> {};

// Passes the real lengths of k and u, so wrong-length vectors reach the length check unchanged.
// The output is filled with 0xAA first, so bytes the call doesn't write show up in a comparison.
int Exchange(const Curve& c, const Bytes& k, const Bytes& u, Bytes& out) {
  out.assign(static_cast<size_t>(c.size), 0xAA);
  return c.dh(k.data(), static_cast<int>(k.size()), u.data(), static_cast<int>(u.size()), out.data(), c.size);
}

// Coordinates are little-endian, so the base value goes in byte 0: for X25519 that is 09 followed
// by 31 zero bytes.
Bytes BasePoint(const Curve& c) {
  Bytes b(static_cast<size_t>(c.size), 0);
  b[0] = c.base;
  return b;
}

TEST_P(XdhTest, Rfc7748Vectors) {
  const Curve& c = GetParam();
  auto records = cipher_test::ReadRsp(cipher_test::DataPath(std::string("edwards/") + c.name + "_rfc7748.txt"));
  // A truncated or unreadable vector file fails here instead of passing with fewer checks.
  ASSERT_EQ(records.size(), 3u);
  for (const auto& r : records) {
    Bytes out;
    EXPECT_EQ(Exchange(c, Hex(r.fields.at("INPUT_SCALAR")), Hex(r.fields.at("INPUT_U")), out), 0);
    EXPECT_EQ(ToHex(out), r.fields.at("OUTPUT_U")) << r.fields.at("COUNT");
  }
}

// k = u = base; each step: k, u = X(k, u), k. The first step takes the
// fixed-base path, every later one the ladder.
TEST_P(XdhTest, Iterated) {
  const Curve& c = GetParam();
  auto records = cipher_test::ReadRsp(cipher_test::DataPath(std::string("edwards/") + c.name + "_iterated.txt"));
  ASSERT_EQ(records.size(), 2u);
  Bytes k = BasePoint(c), u = k, out;
  int done = 0;
  for (const auto& r : records) {
    const int target = std::stoi(r.fields.at("COUNT"));
    // COUNT is a running total and done carries over between records. With counts of 1 and 1000,
    // the second record would run 999 more steps, not 1000.
    for (; done < target; ++done) {
      ASSERT_EQ(Exchange(c, k, u, out), 0);
      // u must take the old k before k is overwritten. As k also starts as the base point, u still
      // equals it in the second step and first changes value after that.
      u = k;
      k = out;
    }
    EXPECT_EQ(ToHex(k), r.fields.at("OUTPUT")) << target << " iterations";
  }
}

TEST_P(XdhTest, Wycheproof) {
  const Curve& c = GetParam();
  auto root = cipher_test::LoadJson(std::string("wycheproof/") + c.name + "_test.json");
  int cases = 0;
  for (const auto& g : root["testGroups"].items) {
    for (const auto& t : g["tests"].items) {
      ++cases;
      const Bytes pub = Hex(t["public"].str), priv = Hex(t["private"].str), shared = Hex(t["shared"].str);
      Bytes out;
      const int rc = Exchange(c, priv, pub, out);
      const std::string id = "tcId " + std::to_string(t["tcId"].Int()) + " " + t["comment"].str;
      // An invalid case is expected to fail on length alone. There is no secret to compare, so the
      // loop moves on.
      if (t["result"].str == "invalid") {
        EXPECT_EQ(rc, EdwardsCurveMath::kBadLength) << id;
        continue;
      }
      // An all-zero secret must be reported as kZeroResult, but the output is still compared
      // below, so the zeros have to be written along with the error code. Cases with any other
      // result label are held to the same rule.
      const bool zero = shared == Bytes(static_cast<size_t>(c.size), 0);
      EXPECT_EQ(rc, zero ? EdwardsCurveMath::kZeroResult : 0) << id;
      EXPECT_EQ(ToHex(out), ToHex(shared)) << id;
    }
  }
  EXPECT_EQ(cases, root["numberOfTests"].Int());  // every case of the file was read
}

// OpenSSL's key pairs and shared secrets for random private keys: the
// public key by the fixed-base path, the secret by the ladder.
Bytes OpensslPublic(const Curve& c, const Bytes& priv) {
  EVP_PKEY* key = EVP_PKEY_new_raw_private_key(c.opensslId, nullptr, priv.data(), priv.size());
  Bytes out(static_cast<size_t>(c.size));
  // len carries the buffer size into the call and the number of bytes written out of it.
  size_t len = out.size();
  EVP_PKEY_get_raw_public_key(key, out.data(), &len);
  EVP_PKEY_free(key);
  return out;
}

Bytes OpensslShared(const Curve& c, const Bytes& priv, const Bytes& peerPub) {
  EVP_PKEY* key = EVP_PKEY_new_raw_private_key(c.opensslId, nullptr, priv.data(), priv.size());
  EVP_PKEY* peer = EVP_PKEY_new_raw_public_key(c.opensslId, nullptr, peerPub.data(), peerPub.size());
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
  Bytes out(static_cast<size_t>(c.size));
  size_t len = out.size();
  // The context must be initialised for derivation before the peer is set, and the peer must be
  // set before the secret is derived.
  EVP_PKEY_derive_init(ctx);
  EVP_PKEY_derive_set_peer(ctx, peer);
  EVP_PKEY_derive(ctx, out.data(), &len);
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_free(peer);
  EVP_PKEY_free(key);
  return out;
}

TEST_P(XdhTest, KeyAgreementMatchesOpenssl) {
  const Curve& c = GetParam();
  // The fixed seed gives the same key pairs on each run, so a failing round can be repeated.
  std::mt19937 rng(7748);
  for (int i = 0; i < 40; ++i) {
    Bytes a(static_cast<size_t>(c.size)), b(static_cast<size_t>(c.size));
    // The scalars are raw random bytes with no bits fixed beforehand, so both libraries have to
    // clamp them in the same way for the results to agree.
    for (auto& x : a) x = static_cast<uint8_t>(rng());
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    Bytes pubA, pubB, sharedAB, sharedBA, viaLadder(static_cast<size_t>(c.size));
    ASSERT_EQ(Exchange(c, a, BasePoint(c), pubA), 0);
    ASSERT_EQ(Exchange(c, b, BasePoint(c), pubB), 0);
    EXPECT_EQ(ToHex(pubA), ToHex(OpensslPublic(c, a)));
    const Bytes base = BasePoint(c);
    // The ladder is called directly with the base point as an ordinary u, which checks the
    // fixed-base result without relying on how dh picks its path.
    ASSERT_EQ(c.ladder(a.data(), c.size, base.data(), c.size, viaLadder.data(), c.size), 0);
    EXPECT_EQ(ToHex(viaLadder), ToHex(pubA));
    ASSERT_EQ(Exchange(c, a, pubB, sharedAB), 0);
    ASSERT_EQ(Exchange(c, b, pubA, sharedBA), 0);
    EXPECT_EQ(ToHex(sharedAB), ToHex(sharedBA));
    EXPECT_EQ(ToHex(sharedAB), ToHex(OpensslShared(c, a, pubB)));
  }
}

// u = 0, 1 and p - 1 have order dividing 8 (4): the result is zero.
TEST_P(XdhTest, LowOrderPointsGiveZeroResult) {
  const Curve& c = GetParam();
  // Both values are little-endian. For X25519, p - 1 = 2^255 - 20, so the low byte is 256 - 20 =
  // 0xEC and the top byte 0x7F. For X448, p - 1 = 2^448 - 2^224 - 2, which clears bit 0 of byte 0
  // and of byte 28.
  Bytes pMinus1(static_cast<size_t>(c.size), 0xFF);
  if (c.size == 32) {
    pMinus1[0] = 0xEC;
    pMinus1[31] = 0x7F;
  } else {
    pMinus1[0] = 0xFE;
    pMinus1[28] = 0xFE;
  }
  Bytes zero(static_cast<size_t>(c.size), 0), one = zero;
  one[0] = 1;
  Bytes k(static_cast<size_t>(c.size), 0x5C);
  for (const Bytes& u : {zero, one, pMinus1}) {
    Bytes out;
    EXPECT_EQ(Exchange(c, k, u, out), EdwardsCurveMath::kZeroResult) << ToHex(u);
    EXPECT_EQ(out, zero);
  }
}

TEST_P(XdhTest, WrongLengthsLeaveOutputUntouched) {
  const Curve& c = GetParam();
  // The scalar and the output get one spare byte, so the size + 1 cases stay inside their buffers.
  const Bytes k(static_cast<size_t>(c.size) + 1, 1), u = BasePoint(c);
  for (int bad : {0, c.size - 1, c.size + 1}) {
    Bytes out(static_cast<size_t>(c.size) + 1, 0xAA);
    EXPECT_EQ(c.dh(k.data(), bad, u.data(), c.size, out.data(), c.size), EdwardsCurveMath::kBadLength);
    EXPECT_EQ(c.dh(k.data(), c.size, u.data(), bad, out.data(), c.size), EdwardsCurveMath::kBadLength);
    EXPECT_EQ(c.dh(k.data(), c.size, u.data(), c.size, out.data(), bad), EdwardsCurveMath::kBadLength);
    EXPECT_EQ(c.ladder(k.data(), bad, u.data(), c.size, out.data(), c.size), EdwardsCurveMath::kBadLength);
    // One comparison after the five calls is enough, since a write by any of them would leave its
    // mark on the 0xAA fill.
    EXPECT_EQ(out, Bytes(out.size(), 0xAA));
  }
}

// The curve name becomes the test suffix, as in Curves/XdhTest.Iterated/x448, so it may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Curves, XdhTest, ::testing::Values(kX25519, kX448),
                         [](const auto& info) { return std::string(info.param.name); });

// Bit 255 of u is masked: 9 with it set goes through the ladder and agrees
// with 9; p + 9 is reduced to 9 by the ladder but does not count as the base
// point. The scalar buffer is never modified.
TEST(X25519, MaskedTopBitAndNonCanonicalU) {
  Bytes k = Hex("a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4");
  const Bytes kCopy = k;
  Bytes nine(32, 0), high = nine, pPlus9(32, 0xFF), viaBase, viaHigh, viaP(32);
  nine[0] = 9;
  high[0] = 9;
  high[31] = 0x80;
  pPlus9[0] = 0xF6;  // p + 9 = 2^255 - 10
  pPlus9[31] = 0x7F;
  ASSERT_EQ(Exchange(kX25519, k, nine, viaBase), 0);
  ASSERT_EQ(Exchange(kX25519, k, high, viaHigh), 0);
  EXPECT_EQ(viaHigh, viaBase);
  // The ladder is called directly, so this result comes from reducing p + 9 whichever path dh
  // would choose.
  ASSERT_EQ(EdwardsCurveMath::X25519Ladder(k.data(), 32, pPlus9.data(), 32, viaP.data(), 32), 0);
  EXPECT_EQ(viaP, viaBase);
  EXPECT_EQ(k, kCopy);
}

// 56 bytes can hold values from p up to 2^448 - 1, so small coordinates have a second encoding
// that must give the same result.
TEST(X448, NonCanonicalUIsReduced) {
  // p + 5 = 2^448 - 2^224 + 4: 0x04, 27 zero bytes, 28 bytes 0xFF.
  Bytes pPlus5(56, 0xFF), five(56, 0);
  pPlus5[0] = 0x04;
  for (int i = 1; i < 28; ++i) pPlus5[i] = 0;
  five[0] = 5;
  Bytes k(56, 0x33), a, b;
  ASSERT_EQ(Exchange(kX448, k, pPlus5, a), 0);
  ASSERT_EQ(Exchange(kX448, k, five, b), 0);
  EXPECT_EQ(a, b);
}

}  // namespace
