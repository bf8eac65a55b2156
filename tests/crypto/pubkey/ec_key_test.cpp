// EcKey: the curve tables, padding, the SEC 1 point forms, usability, public
// key derivation and key generation on every curve index, with OpenSSL
// computing the public key from the same private key as the reference.
#include "crypto/pubkey/ec_key.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/objects.h>

#include <string>

#include "crypto/pubkey/pubkey_test_util.h"

namespace velquor {
namespace {

using pubkey_test::BS;
using pubkey_test::Bytes;
using pubkey_test::ToBytes;

// The lookups are checked in both directions. A curve index outside the table or an unknown OID is
// answered with a failure value, never a crash.
TEST(EcKeyTest, CurveTables) {
  EXPECT_EQ(EcKey::CurveIndexFromOid("1.3.132.0.10"), 10);
  // The OID is matched exactly, so a single trailing space makes it unknown. Callers must trim
  // text before looking it up.
  EXPECT_EQ(EcKey::CurveIndexFromOid("1.3.132.0.10 "), -1);
  EXPECT_EQ(EcKey::CurveIndexFromOid(nullptr), -1);
  EXPECT_EQ(EcKey::FieldSizeOfCurve(25), -1);
  EXPECT_EQ(EcKey::FieldSizeOfCurve(-1), -1);
  EXPECT_EQ(EcKey::CurveIdOfIndex(-1), -1);
  EXPECT_STREQ(EcKey::CurveOidOfIndex(-1), "");
  // The size is in whole bytes: the 521-bit field of index 2 needs (521 + 7) / 8 = 66.
  EXPECT_EQ(EcKey::FieldSizeOfCurve(2), 66);
  for (int i = 0; i < EcKey::kCurveCount; ++i) {
    // The round trip also proves that no two indices share an OID: with a duplicate, the lookup
    // would return the same index for both and one of them would fail here.
    EXPECT_EQ(EcKey::CurveIndexFromOid(EcKey::CurveOidOfIndex(i)), i);
    // Raw curves have had their OID round trip by now; the checks below need prime-curve
    // parameters.
    if (EcKey::IsRawCurve(i)) continue;
    // Every prime-curve index reaches parameters whose p has the table's size,
    // and OpenSSL knows the OID as the same curve.
    EcKey key;
    key.curveIndex = i;
    const EcCurveParameters* params = key.GetCurveParameters();
    ASSERT_NE(params, nullptr) << i;
    EXPECT_EQ(params->FieldSize(), EcKey::FieldSizeOfCurve(i)) << i;
    // A second call must hand back the same object, so a pointer taken earlier from the same key
    // stays comparable and is not replaced by a fresh build.
    EXPECT_EQ(key.GetCurveParameters(), params);
    EXPECT_NE(OBJ_txt2nid(EcKey::CurveOidOfIndex(i)), NID_undef) << i;
  }
  EcKey bad;
  bad.curveIndex = -1;
  EXPECT_EQ(bad.GetCurveParameters(), nullptr);
  ByteString out;
  // Without a valid curve neither direction works. Even the lone 00 byte, which a valid curve
  // takes as the point at infinity, is refused here.
  EXPECT_EQ(bad.EncodePublicPoint(out), 1401);
  EXPECT_EQ(bad.SetPublicPoint(BS(Bytes{0x00})), 1401);
  EXPECT_FALSE(bad.IsUsable());
}

// PadLeft brings a big-endian number to a wanted width by adding or dropping leading zeros. It
// never cuts a significant byte, so the result can be wider than asked while the return code is
// still 0; a caller that needs the exact width has to check the length.
TEST(EcKeyTest, PadLeft) {
  struct Case {
    Bytes in;
    Bytes want;
  };
  const Bytes v31(31, 0xAB);
  Bytes v33z = v31;
  v33z.insert(v33z.begin(), {0x00, 0x11});
  Bytes v34 = v33z;
  v34.insert(v34.begin(), 0x00);
  Bytes v33one(33, 0x22);
  v33one[0] = 0x01;
  Bytes want31 = v31;
  want31.insert(want31.begin(), 0x00);
  const Case cases[] = {
      {v31, want31},                                 // one leading zero added
      {v33z, Bytes(v33z.begin() + 1, v33z.end())},   // one zero dropped
      {v34, Bytes(v34.begin() + 2, v34.end())},      // two zeros dropped
      {v33one, v33one},                              // too wide, kept whole
      {Bytes{}, Bytes(32, 0)},                       // empty gives zeros
  };
  for (const Case& c : cases) {
    ByteString out;
    const uint8_t dummy = 0;
    // data() of an empty vector may be null, and null input behaves differently (see the end of
    // this test). A real address with length 0 is passed instead, which must give 32 zero bytes.
    ASSERT_EQ(EcKey::PadLeft(c.in.empty() ? &dummy : c.in.data(), static_cast<int>(c.in.size()), 32, out), 0);
    EXPECT_EQ(ToBytes(out), c.want);
  }
  ByteString kept = BS(Bytes{1, 2, 3});
  // Null input returns 0 as well but leaves the output as it was, even with a length of 5. The
  // return code alone therefore does not tell whether anything was written.
  EXPECT_EQ(EcKey::PadLeft(nullptr, 5, 32, kept), 0);
  EXPECT_EQ(ToBytes(kept), (Bytes{1, 2, 3}));
}

// One random P-256 key supplies the coordinates for both directions: encoding from publicX and
// publicY, then parsing each point form back into them.
TEST(EcKeyTest, PublicPointForms) {
  EcKey key;
  ASSERT_EQ(EcKey::Generate(0, key), 0);
  const Bytes x = ToBytes(key.publicX), y = ToBytes(key.publicY);
  // A 31-byte X comes out padded.
  EcKey shortX;
  shortX.publicX = BS(Bytes(x.begin() + 1, x.end()));
  shortX.publicY = key.publicY;
  ByteString encoded;
  // Replacing the first byte of X by 00 almost surely moves the point off the curve, yet encoding
  // returns 0: EncodePublicPoint pads and joins the coordinates without testing the curve
  // equation.
  ASSERT_EQ(shortX.EncodePublicPoint(encoded), 0);
  Bytes want{0x04, 0x00};
  want.insert(want.end(), x.begin() + 1, x.end());
  want.insert(want.end(), y.begin(), y.end());
  EXPECT_EQ(ToBytes(encoded), want);
  shortX.publicY.Clear();
  EXPECT_EQ(shortX.EncodePublicPoint(encoded), 1401);

  Bytes full{0x04};
  full.insert(full.end(), x.begin(), x.end());
  full.insert(full.end(), y.begin(), y.end());
  // The prefix carries the parity of y: 02 for even, 03 for odd. The bytes are big-endian, so the
  // lowest bit is in the last one.
  Bytes compressed{static_cast<uint8_t>(0x02 | (y.back() & 1))};
  compressed.insert(compressed.end(), x.begin(), x.end());
  Bytes hybrid = full;
  hybrid[0] = 0x06;
  Bytes hybrid7 = full;
  hybrid7[0] = 0x07;
  Bytes wrong5 = full;
  wrong5[0] = 0x05;
  Bytes shortFull(full.begin(), full.end() - 1);
  // This is an uncompressed prefix on 33 bytes, the length of a compressed point. Prefix and
  // length must fit each other, so neither may be judged alone.
  Bytes short04(full.begin(), full.begin() + 33);
  // The first small x for which OpenSSL finds no P-256 point.
  Bytes noRoot(33, 0);
  noRoot[0] = 0x02;
  {
    EC_GROUP* group = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
    EC_POINT* point = EC_POINT_new(group);
    BIGNUM* bx = BN_new();
    for (unsigned v = 1; v < 256; ++v) {
      BN_set_word(bx, v);
      // The call fails when the curve equation has no square root at this x, which is so for about
      // half of all x values. The loop therefore ends after a few steps, and the assertion below
      // it proves that one was found.
      if (EC_POINT_set_compressed_coordinates(group, point, bx, 0, nullptr) == 0) {
        noRoot[32] = static_cast<uint8_t>(v);
        break;
      }
    }
    BN_free(bx);
    EC_POINT_free(point);
    EC_GROUP_free(group);
    ASSERT_NE(noRoot[32], 0);
  }
  struct Case {
    Bytes in;
    int rc;
    bool infinity;
  };
  const Case cases[] = {
      {full, 0, false},      {hybrid, 0, false}, {hybrid7, 0, false},  {compressed, 0, false},
      {Bytes{0x00}, 0, true}, {shortFull, 1401, false}, {short04, 1401, false}, {wrong5, 1401, false},
      {Bytes{}, 1401, false}, {noRoot, 1401, false},
  };
  for (const Case& c : cases) {
    // No curve index is set: a new key starts at index 0, which is P-256, the curve of the points
    // above.
    EcKey k;
    ASSERT_EQ(k.SetPublicPoint(BS(c.in)), c.rc) << pubkey_test::ToHex(c.in);
    if (c.rc != 0) continue;
    if (c.infinity) {
      // Infinity parses with code 0 but leaves both coordinates empty, so success here does not
      // mean the key has a public point to work with.
      EXPECT_TRUE(k.publicX.IsEmpty() && k.publicY.IsEmpty());
    } else {
      EXPECT_EQ(ToBytes(k.publicX), x);
      EXPECT_EQ(ToBytes(k.publicY), y);
    }
  }
}

// A key is usable with a private part or a complete public part. On raw curves each part that is
// present must also have the curve's exact length, so one bad part spoils a good one: 32 public
// bytes at index 3 do not make up for a 57-byte private key.
TEST(EcKeyTest, Usability) {
  struct Case {
    int index;
    int privLen, pubLen;
    bool usable;
  };
  const Case cases[] = {
      {3, 0, 32, true}, {3, 0, 31, false}, {3, 57, 32, false}, {3, 32, 0, true},
      {3, 0, 0, false}, {4, 57, 57, true}, {6, 56, 0, true},  {5, 32, 33, false},
  };
  for (const Case& c : cases) {
    EcKey k;
    k.curveIndex = c.index;
    // The filler bytes are no real keys, which shows that usability is judged by lengths and not
    // by key content.
    k.rawPrivateKey = BS(Bytes(c.privLen, 1));
    k.rawPublicKey = BS(Bytes(c.pubLen, 1));
    EXPECT_EQ(k.IsUsable(), c.usable) << c.index << " " << c.privLen << " " << c.pubLen;
  }
  EcKey fresh;
  EXPECT_FALSE(fresh.IsUsable());
  fresh.privateScalar = BS(Bytes{5});
  EXPECT_TRUE(fresh.IsUsable());
  fresh.Clear();
  EXPECT_EQ(fresh.curveIndex, 0);
  EXPECT_FALSE(fresh.IsUsable());
  // X alone is not a public point, so without Y or a private scalar the key stays unusable.
  fresh.publicX = BS(Bytes{5});
  EXPECT_FALSE(fresh.IsUsable());
}

TEST(EcKeyTest, ComputePublicKeyRefusals) {
  EcKey ed;
  ed.curveIndex = 3;
  ed.rawPrivateKey = BS(Bytes(31, 1));
  // The 31-byte private key is too short for all four raw curves. The Edwards curves report this
  // as 0x81000 and the Montgomery curves as 1401, so callers cannot test for a single code.
  EXPECT_EQ(ed.ComputePublicKey(), 0x81000);
  ed.curveIndex = 4;
  EXPECT_EQ(ed.ComputePublicKey(), 0x81000);
  ed.curveIndex = 5;
  EXPECT_EQ(ed.ComputePublicKey(), 1401);
  ed.curveIndex = 6;
  EXPECT_EQ(ed.ComputePublicKey(), 1401);
  ed.rawPublicKey = BS(Bytes{7});
  EXPECT_EQ(ed.ComputePublicKey(), 0);  // public part present: nothing done
  // The one-byte public key survives unchanged: its presence alone ends the call, with no length
  // check. To derive a public key anew, the old one has to be cleared first.
  EXPECT_EQ(ToBytes(ed.rawPublicKey), Bytes{7});

  // X without Y: both recomputed.
  EcKey p256;
  ASSERT_EQ(EcKey::Generate(0, p256), 0);
  const Bytes y = ToBytes(p256.publicY);
  p256.publicY.Clear();
  ASSERT_EQ(p256.ComputePublicKey(), 0);
  EXPECT_EQ(ToBytes(p256.publicY), y);
}

// OpenSSL's public key for our private key.
Bytes OpensslPublic(const EcKey& key) {
  const int index = key.curveIndex;
  if (EcKey::IsRawCurve(index)) {
    // The order follows curve indices 3 to 6, since index - 3 selects the entry: index 5 picks
    // element 2, X25519.
    const int types[] = {EVP_PKEY_ED25519, EVP_PKEY_ED448, EVP_PKEY_X25519, EVP_PKEY_X448};
    EVP_PKEY* pkey = EVP_PKEY_new_raw_private_key(types[index - 3], nullptr, key.rawPrivateKey.Bytes(),
                                                  static_cast<size_t>(key.rawPrivateKey.Length()));
    if (pkey == nullptr) return {};
    // 57 bytes hold the longest of these keys, Ed448. The length goes in as capacity and comes
    // back as the size written, to which the buffer is then cut.
    Bytes out(57);
    size_t len = out.size();
    EVP_PKEY_get_raw_public_key(pkey, out.data(), &len);
    EVP_PKEY_free(pkey);
    out.resize(len);
    return out;
  }
  EC_GROUP* group = EC_GROUP_new_by_curve_name(OBJ_txt2nid(EcKey::CurveOidOfIndex(index)));
  EC_POINT* q = EC_POINT_new(group);
  BIGNUM* d = BN_bin2bn(key.privateScalar.Bytes(), key.privateScalar.Length(), nullptr);
  BIGNUM* x = BN_new();
  BIGNUM* y = BN_new();
  // With no second point given, this computes d times the group's generator, which is the
  // definition of the public point.
  EC_POINT_mul(group, q, d, nullptr, nullptr, nullptr);
  EC_POINT_get_affine_coordinates(group, q, x, y, nullptr);
  const int size = EcKey::FieldSizeOfCurve(index);
  Bytes out(2 * static_cast<size_t>(size));
  // Padding keeps leading zeros. A plain conversion would shorten about one coordinate in 256 and
  // make the comparison fail at random.
  BN_bn2binpad(x, out.data(), size);
  BN_bn2binpad(y, out.data() + size, size);
  BN_free(x);
  BN_free(y);
  BN_free(d);
  EC_POINT_free(q);
  EC_GROUP_free(group);
  return out;
}

TEST(EcKeyTest, GenerateOnEveryCurveMatchesOpenssl) {
  for (int i = 0; i < EcKey::kCurveCount; ++i) {
    EcKey key;
    ASSERT_EQ(EcKey::Generate(i, key), 0) << i;
    EXPECT_TRUE(key.IsUsable()) << i;
    const int size = EcKey::FieldSizeOfCurve(i);
    Bytes ours;
    if (EcKey::IsRawCurve(i)) {
      EXPECT_EQ(key.rawPrivateKey.Length(), size) << i;
      ours = ToBytes(key.rawPublicKey);
    } else {
      EcCurveParameters params(EcKey::CurveIdOfIndex(i));
      // The scalar's width follows the group order, not the field size, because private scalars
      // are numbers below the order.
      EXPECT_EQ(key.privateScalar.Length(), (EcCurveParameters::BitLength(params.order) + 7) / 8) << i;
      EXPECT_EQ(key.publicX.Length(), size) << i;
      EXPECT_EQ(key.publicY.Length(), size) << i;
      ours = ToBytes(key.publicX);
      const Bytes y = ToBytes(key.publicY);
      ours.insert(ours.end(), y.begin(), y.end());
      ByteString encoded;
      ASSERT_EQ(key.EncodePublicPoint(encoded), 0);
      EXPECT_EQ(encoded.Length(), 2 * size + 1);
    }
    EXPECT_EQ(ours, OpensslPublic(key)) << "curve index " << i;
    // Derivation from the private part alone gives the same key.
    EcKey copy;
    ASSERT_EQ(copy.CopyFrom(key), 0);
    // The public parts must go first, because ComputePublicKey returns early when it finds them.
    // The scalar or raw private key is there only because CopyFrom copies it by default.
    copy.rawPublicKey.Clear();
    copy.publicX.Clear();
    copy.publicY.Clear();
    ASSERT_EQ(copy.ComputePublicKey(), 0) << i;
    EXPECT_EQ(ToBytes(copy.rawPublicKey), ToBytes(key.rawPublicKey));
    EXPECT_EQ(ToBytes(copy.publicX), ToBytes(key.publicX));
  }
  EcKey x25519;
  ASSERT_EQ(EcKey::Generate(5, x25519), 0);
  // The generated key is stored already clamped: the low three bits of the first byte are clear,
  // and the top two bits of the last byte are 01, so a random FF there becomes 7F.
  EXPECT_EQ(x25519.rawPrivateKey.Bytes()[0] & 7, 0);
  EXPECT_EQ(x25519.rawPrivateKey.Bytes()[31] & 0xC0, 0x40);
  EcKey p521;
  ASSERT_EQ(EcKey::Generate(2, p521), 0);
  // The top byte of a 521-bit number holds one bit, so about half of all scalars begin with 00.
  // The length is still 66, which shows that leading zeros are kept.
  EXPECT_EQ(p521.privateScalar.Length(), 66);
  EcKey none;
  EXPECT_EQ(EcKey::Generate(25, none), 1401);
}

TEST(EcKeyTest, CopyWithoutPrivateKeepsTargetScalar) {
  EcKey source, target;
  ASSERT_EQ(EcKey::Generate(1, source), 0);
  target.privateScalar = BS(Bytes{9, 9});
  // Passing 0 leaves the private part out, and the target's old scalar is not erased. A reused
  // target thus ends up with a scalar that does not belong to its new public point.
  ASSERT_EQ(target.CopyFrom(source, 0), 0);
  EXPECT_EQ(ToBytes(target.privateScalar), (Bytes{9, 9}));
  EXPECT_EQ(ToBytes(target.publicX), ToBytes(source.publicX));
  EXPECT_EQ(target.curveIndex, 1);
}

}  // namespace
}  // namespace velquor
