// The key holder on keys that openssl generated (tests/data/pki/*.txt are
// their `openssl pkey -text` dumps).

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "foundation/containers/lazy_pointer_array.h"
#include "pki/x509/asymmetric_key.h"
#include "pki/pki_test_support.h"

namespace velquor {
namespace {

using pki_test::Bytes;

// Fields are keyed by the labels openssl prints, such as "prime1" or "pub". Callers look them up
// with operator[], so a misspelt label gives an empty string and an empty key field instead of an
// error.
std::map<std::string, std::string> Dump(const char* fixture) {
  return pki_test::KeyDump(pki_test::ReadFixture(fixture));
}

// The length is passed explicitly because key bytes may contain zeros. A modulus that starts with
// a zero byte would be stored as empty if it were measured as a C string.
void Set(ByteString& field, const std::string& bytes) { field.Assign(bytes.data(), static_cast<int>(bytes.size())); }

// The RSA key of the fixture; without the CRT values unless withCrt.
void LoadRsa(AsymmetricKey& key, bool withCrt) {
  auto d = Dump("rsa1024.txt");
  key.type = AsymmetricKey::kRsa;
  Set(key.rsa.e, d["publicExponent"]);
  Set(key.rsa.n, d["modulus"]);
  Set(key.rsa.d, d["privateExponent"]);
  Set(key.rsa.p, d["prime1"]);
  Set(key.rsa.q, d["prime2"]);
  // With dP, dQ and qInv left empty, the holder has to compute them itself, which is what the
  // completion checks rely on.
  if (withCrt) {
    Set(key.rsa.dP, d["exponent1"]);
    Set(key.rsa.dQ, d["exponent2"]);
    Set(key.rsa.qInv, d["coefficient"]);
  }
}

// For an empty or all-zero string find_first_not_of returns npos. The min turns that into size(),
// so substr yields "" instead of throwing. For 00 00 05 the index is 2 and the result is 05.
std::string WithoutLeadingZeros(const std::string& magnitude) {
  return magnitude.substr(std::min(magnitude.find_first_not_of('\0'), magnitude.size()));
}

// The uncompressed point of a dump split into X and Y.
void SetPoint(EcKey& key, const std::string& point) {
  // The first byte is the point format marker and belongs to neither coordinate. A P-256 point has
  // 65 bytes, so half is 32: X is bytes 1 to 32 and Y starts at byte 33.
  const std::size_t half = (point.size() - 1) / 2;
  Set(key.publicX, point.substr(1, half));
  Set(key.publicY, point.substr(1 + half));
}

TEST(AsymmetricKeyTest, RsaCopiesCompletionAndEquality) {
  auto dump = Dump("rsa1024.txt");
  AsymmetricKey key;
  LoadRsa(key, false);
  // The stored modulus still has its leading zero byte, which must not count: 129 bytes taken at
  // face value would give 1032 bits.
  EXPECT_EQ(1024, key.KeySizeBits());
  EXPECT_TRUE(key.HasPrivateKey());

  // The copy is completed with the CRT values openssl computed.
  RsaKey full;
  // The second argument selects the copy: 0 asks for the whole key, 1 for the public part.
  ASSERT_EQ(0, key.GetRsaKey(full, 0));
  EXPECT_EQ(dump["exponent1"], Bytes(full.dP));
  EXPECT_EQ(dump["exponent2"], Bytes(full.dQ));
  EXPECT_EQ(dump["coefficient"], Bytes(full.qInv));

  RsaKey pub;
  ASSERT_EQ(0, key.GetRsaKey(pub, 1));
  EXPECT_EQ(dump["modulus"], Bytes(pub.n));
  EXPECT_EQ(dump["publicExponent"], Bytes(pub.e));
  for (const ByteString* s : {&pub.p, &pub.q, &pub.dP, &pub.dQ, &pub.qInv, &pub.d}) EXPECT_TRUE(s->IsEmpty());
  EXPECT_EQ(dump["privateExponent"], Bytes(key.rsa.d)) << "the holder keeps its private part";

  // The modulus openssl prints carries a leading zero byte; a key stored
  // without it is the same key, and comparing changes neither key.
  AsymmetricKey stripped;
  LoadRsa(stripped, true);
  stripped.rsa.n.DropFront(1);
  // key was loaded without CRT values and stripped with them, so key is completed in place before
  // the two are compared.
  ASSERT_EQ(0, key.CompleteKey());
  EXPECT_TRUE(key.Equals(stripped));
  // The lengths are read after Equals, so a comparison that trimmed the leading zero in place
  // would show up here.
  EXPECT_EQ(dump["modulus"].size(), static_cast<std::size_t>(key.rsa.n.Length()));
  EXPECT_EQ(dump["modulus"].size() - 1, static_cast<std::size_t>(stripped.rsa.n.Length()));
  EXPECT_EQ(dump["prime1"], Bytes(key.rsa.p));

  AsymmetricKey other;
  LoadRsa(other, true);
  // One bit of the private exponent changes while n and e stay the same, so the inequality shows
  // that the private part is compared too.
  other.rsa.d.MutableData()[5] ^= 1;
  EXPECT_FALSE(key.Equals(other));
  AsymmetricKey publicOnly;
  ASSERT_EQ(0, key.CopyPublicTo(publicOnly));
  EXPECT_FALSE(key.Equals(publicOnly));
  AsymmetricKey publicToo;
  // This public copy comes from the key with the shortened modulus, so the two public copies match
  // despite their different n lengths.
  ASSERT_EQ(0, stripped.CopyPublicTo(publicToo));
  EXPECT_TRUE(publicOnly.Equals(publicToo));
  EXPECT_FALSE(publicOnly.HasPrivateKey());
}

TEST(AsymmetricKeyTest, PrivatePartPresence) {
  struct Case {
    const char* name;
    bool n, d, p, q;
    bool expected;
  };
  // The modulus is required, together with either d or both primes. With p, q and e known, d can
  // be recomputed, so its absence alone does not make a key public.
  const Case cases[] = {
      {"n, p and q without d", true, false, true, true, true},
      {"n and p only", true, false, true, false, false},
      {"n and d", true, true, false, false, true},
      {"d, p and q without n", false, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AsymmetricKey key;
    LoadRsa(key, false);
    if (!c.n) key.rsa.n.Clear();
    if (!c.d) key.rsa.d.Clear();
    if (!c.p) key.rsa.p.Clear();
    if (!c.q) key.rsa.q.Clear();
    EXPECT_EQ(c.expected, key.HasPrivateKey());
  }
  AsymmetricKey none;
  EXPECT_FALSE(none.HasPrivateKey());
  // A holder without a key type is not equal even to itself, so Equals cannot serve as an identity
  // test. Completing it still succeeds, as there is nothing to compute.
  EXPECT_FALSE(none.Equals(none));
  EXPECT_EQ(0, none.KeySizeBits());
  EXPECT_EQ(0, none.CompleteKey());
}

TEST(AsymmetricKeyTest, DsaSizeCompletionAndPublicCopy) {
  auto dump = Dump("dsa1024.txt");
  ASSERT_EQ(129u, dump["P"].size()) << "openssl prints p with a leading zero byte";
  AsymmetricKey key;
  key.type = AsymmetricKey::kDsa;
  Set(key.dsa.p, dump["P"]);
  Set(key.dsa.q, dump["Q"]);
  Set(key.dsa.g, dump["G"]);
  // Only x is set. The public value y has to come out of the completion, as g to the power x
  // modulo p.
  Set(key.dsa.x, dump["priv"]);
  EXPECT_TRUE(key.HasPrivateKey());
  EXPECT_EQ(1024, key.KeySizeBits());
  // With 129 or 128 bytes of p the size must stay 1024.
  key.dsa.p.DropFront(1);
  EXPECT_EQ(1024, key.KeySizeBits());

  DsaKey pub;
  ASSERT_EQ(0, key.GetDsaKey(pub, 1));
  EXPECT_EQ(WithoutLeadingZeros(dump["pub"]), WithoutLeadingZeros(Bytes(pub.y)));
  EXPECT_TRUE(pub.x.IsEmpty());
  EXPECT_FALSE(key.dsa.x.IsEmpty());

  // A certificate's y read without its sign byte is the y computed from x
  // with one: the key pairs with its certificate.
  AsymmetricKey certificateKey;
  certificateKey.type = AsymmetricKey::kDsa;
  Set(certificateKey.dsa.p, dump["P"]);
  Set(certificateKey.dsa.q, dump["Q"]);
  Set(certificateKey.dsa.g, dump["G"]);
  Set(certificateKey.dsa.y, WithoutLeadingZeros(dump["pub"]));
  AsymmetricKey withSignByte;
  withSignByte.type = AsymmetricKey::kDsa;
  ASSERT_EQ(0, withSignByte.dsa.CopyFrom(pub));
  // y is set again with exactly one zero byte in front, so the comparison does not depend on the
  // form in which the computed y was stored.
  Set(withSignByte.dsa.y, std::string(1, '\0') + WithoutLeadingZeros(dump["pub"]));
  EXPECT_TRUE(certificateKey.Equals(withSignByte));
  withSignByte.dsa.y.MutableData()[7] ^= 1;
  EXPECT_FALSE(certificateKey.Equals(withSignByte));

  RsaKey untouched;
  // The marker shows that a request for the wrong key type leaves the caller's object as it was.
  untouched.e.Assign("keep");
  EXPECT_EQ(-1, key.GetRsaKey(untouched, 0));
  EXPECT_EQ("keep", Bytes(untouched.e));
  EcKey ec;
  EXPECT_EQ(-1, key.GetEcKey(ec, 0));
}

TEST(AsymmetricKeyTest, EllipticCurveKeys) {
  auto dump = Dump("ec_P-256.txt");
  AsymmetricKey key;
  key.type = AsymmetricKey::kEc;
  key.ec.curveIndex = 0;
  // The point is left empty, so CopyPublicTo below has to derive it from the scalar.
  Set(key.ec.privateScalar, dump["priv"]);
  EXPECT_TRUE(key.HasPrivateKey());
  EXPECT_EQ(256, key.KeySizeBits());

  // A certificate's key: the point openssl printed, no private part.
  AsymmetricKey certificateKey;
  certificateKey.type = AsymmetricKey::kEc;
  certificateKey.ec.curveIndex = 0;
  SetPoint(certificateKey.ec, dump["pub"]);
  EXPECT_FALSE(certificateKey.HasPrivateKey());

  AsymmetricKey pairing;
  ASSERT_EQ(0, key.CopyPublicTo(pairing));
  EXPECT_EQ(AsymmetricKey::kEc, pairing.type);
  EXPECT_TRUE(pairing.ec.privateScalar.IsEmpty());
  EXPECT_TRUE(pairing.Equals(certificateKey));
  // Both hold the same point, but one has a private scalar. Pairing a private key with a
  // certificate therefore goes through CopyPublicTo first.
  EXPECT_FALSE(key.Equals(certificateKey));

  AsymmetricKey p521;
  p521.type = AsymmetricKey::kEc;
  p521.ec.curveIndex = 2;
  EXPECT_EQ(521, p521.KeySizeBits());
  // An index outside the curve table gives a negative code in place of a size, so callers must
  // check the sign before using the result.
  p521.ec.curveIndex = 25;
  EXPECT_EQ(-8, p521.KeySizeBits());

  // Completion failures reach the caller and nothing is copied.
  AsymmetricKey broken;
  broken.type = AsymmetricKey::kEc;
  broken.ec.curveIndex = 99;
  // A non-empty scalar makes completion attempt to derive the point, which then fails on the
  // unknown curve index.
  broken.ec.privateScalar.Assign("\x01", 1);
  EcKey out;
  out.publicX.Assign("keep");
  EXPECT_NE(0, broken.GetEcKey(out, 1));
  EXPECT_EQ("keep", Bytes(out.publicX));
}

TEST(AsymmetricKeyTest, EdwardsAndMontgomeryKeys) {
  struct Case {
    const char* fixture;
    int curve;
    int bits;
  };
  // The size is the raw key length times eight: an Ed448 key has 57 bytes, giving 456, while an
  // X448 key has 56, giving 448.
  const Case cases[] = {
      {"ED25519.txt", EcKey::kEd25519, 256},
      {"ED448.txt", EcKey::kEd448, 456},
      {"X25519.txt", EcKey::kX25519, 256},
      {"X448.txt", EcKey::kX448, 448},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    auto dump = Dump(c.fixture);
    AsymmetricKey key;
    // Signing and key agreement curves share this type and slot; curveIndex alone tells them
    // apart.
    key.type = AsymmetricKey::kEdwards;
    key.edwards.curveIndex = c.curve;
    Set(key.edwards.rawPrivateKey, dump["priv"]);
    EXPECT_TRUE(key.HasPrivateKey());
    EXPECT_EQ(c.bits, key.KeySizeBits());
    EcKey pub;
    ASSERT_EQ(0, key.GetEcKey(pub, 1));
    EXPECT_EQ(dump["pub"], Bytes(pub.rawPublicKey));
    EXPECT_TRUE(pub.rawPrivateKey.IsEmpty());
    EXPECT_EQ(dump["priv"], Bytes(key.edwards.rawPrivateKey));
    EcKey full;
    ASSERT_EQ(0, key.GetEcKey(full, 0));
    EXPECT_EQ(dump["priv"], Bytes(full.rawPrivateKey));

    AsymmetricKey other;
    ASSERT_EQ(0, other.CopyFrom(key));
    EXPECT_TRUE(other.Equals(key));
    // The replacement differs from the current curve in all four cases, and the key bytes stay
    // equal, so the curve index alone causes the mismatch.
    other.edwards.curveIndex = c.curve == EcKey::kEd25519 ? EcKey::kX25519 : EcKey::kEd25519;
    EXPECT_FALSE(other.Equals(key));
  }
}

TEST(AsymmetricKeyTest, CopiesAreDeep) {
  AsymmetricKey key;
  LoadRsa(key, true);
  // The key is an RSA key, yet its unused EC slot is filled to show that copying does not depend
  // on the type.
  key.ec.curveIndex = 1;
  key.ec.publicX.Assign("x");
  key.AddAttribute("Comment", "my key");
  key.SaveAttributes();

  AsymmetricKey* clone = key.Clone();
  ASSERT_NE(nullptr, clone);
  EXPECT_TRUE(clone->Equals(key));
  EXPECT_EQ(1, clone->ec.curveIndex) << "every slot is copied";
  EXPECT_EQ("x", Bytes(clone->ec.publicX));
  EXPECT_STREQ("my key", clone->GetAttribute("Comment"));
  EXPECT_EQ(0, clone->savedAttributes.Count()) << "the snapshot is not copied";
  // Buffers shared between clone and source would make this change, and the attribute change after
  // it, appear in key as well.
  clone->rsa.n.MutableData()[3] ^= 1;
  clone->SetAttribute("Comment", "changed");
  EXPECT_FALSE(clone->Equals(key));
  EXPECT_STREQ("my key", key.GetAttribute("Comment"));
  delete clone;

  LazyPointerArray<AsymmetricKey> list;
  ASSERT_EQ(0, list.AppendCopy(key));
  ASSERT_EQ(0, list.AppendCopy(key));
  EXPECT_TRUE(list.At(1)->Equals(key));
  EXPECT_NE(list.At(0), list.At(1));
  ASSERT_EQ(0, list.Resize(1));
  EXPECT_EQ(1, list.Count());
}

TEST(AsymmetricKeyTest, Attributes) {
  AsymmetricKey key;
  EXPECT_STREQ("", key.GetAttribute("Comment"));
  ASSERT_EQ(0, key.SetAttribute("Comment", "first"));
  // AddAttribute appends even when the name exists, and GetAttribute returns the first match, so
  // "second" stays hidden behind "first".
  ASSERT_EQ(0, key.AddAttribute("Comment", "second"));
  EXPECT_STREQ("first", key.GetAttribute("Comment"));
  ASSERT_EQ(0, key.AddAttribute("__KEY_NAME__", nullptr));
  EXPECT_STREQ("", key.GetAttribute("__KEY_NAME__"));
  EXPECT_STREQ("", key.GetAttribute("comment")) << "names compare byte for byte";

  ASSERT_EQ(0, key.SaveAttributes());
  ASSERT_EQ(0, key.SetAttribute("Comment", "during export"));
  ASSERT_EQ(0, key.SetAttribute("JWK_3_exp", "123"));
  // Two Comment entries, __KEY_NAME__ and JWK_3_exp make four: SetAttribute replaced the existing
  // Comment but appended the new name.
  EXPECT_EQ(4, key.attributeNames.Count());
  ASSERT_EQ(0, key.RestoreAttributes());
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Comment", "first"}, {"Comment", "second"}, {"__KEY_NAME__", ""}};
  ASSERT_EQ(3, key.attributeNames.Count());
  ASSERT_EQ(3, key.attributeValues.Count());
  // Names and values are parallel lists, so restoring must bring back order and duplicates in
  // both.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(expected[i].first, key.attributeNames.GetItem(i));
    EXPECT_EQ(expected[i].second, key.attributeValues.GetItem(i));
  }
  EXPECT_EQ(0, key.savedAttributes.Count());
}

}  // namespace
}  // namespace velquor
