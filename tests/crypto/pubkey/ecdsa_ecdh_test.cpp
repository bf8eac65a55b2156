// ECDSA and ECDH of EcEngine: every case of the Wycheproof ecdsa (DER and
// P1363) and ecdh files, the engine's argument codes, and signatures and
// shared secrets exchanged with OpenSSL on every prime curve.
#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/param_build.h>

#include <algorithm>
#include <string>

#include "crypto/pubkey/ec_engine.h"
#include "crypto/pubkey/pubkey_test_util.h"

namespace velquor {
namespace {

using cipher_test::Json;
using cipher_test::LoadJson;
using pubkey_test::BS;
using pubkey_test::Bytes;
using pubkey_test::Hex;
using pubkey_test::ToBytes;

// Gives the EcKey curve index for a curve name in the vector files, or -1. Both callers assert on
// the result, so a file with an unlisted curve stops the test instead of being passed over.
int IndexOfWycheproofCurve(const std::string& name) {
  static const struct {
    const char* name;
    int index;
  } kNames[] = {{"secp256r1", 0}, {"secp384r1", 1},       {"secp521r1", 2},
                {"secp256k1", 10}, {"brainpoolP256r1", 14}, {"brainpoolP384r1", 16}};
  for (const auto& n : kNames) {
    if (name == n.name) return n.index;
  }
  return -1;
}

// DER and raw r||s signatures go through the same Verify call with no format argument, so the
// engine itself has to tell the two forms apart.
TEST(EcdsaVectors, WycheproofDerAndP1363) {
  for (const char* file :
       {"wycheproof/ecdsa_secp256r1_sha256_test.json", "wycheproof/ecdsa_secp256r1_sha256_p1363_test.json",
        "wycheproof/ecdsa_secp384r1_sha384_test.json", "wycheproof/ecdsa_secp521r1_sha512_test.json",
        "wycheproof/ecdsa_secp256k1_sha256_test.json", "wycheproof/ecdsa_brainpoolP256r1_sha256_test.json",
        "wycheproof/ecdsa_brainpoolP384r1_sha384_test.json"}) {
    const Json root = LoadJson(file);
    int cases = 0;
    for (const auto& g : root["testGroups"].items) {
      const Json& pub = g["publicKey"];
      EcKey key;
      // The curve must be set before the point is parsed, because the coordinate width and the
      // curve equation depend on it. A new key would otherwise read the point as P-256.
      key.curveIndex = IndexOfWycheproofCurve(pub["curve"].str);
      ASSERT_GE(key.curveIndex, 0) << pub["curve"].str;
      ASSERT_EQ(key.SetPublicPoint(BS(Hex(pub["uncompressed"].str))), 0);
      EcEngine engine;
      ASSERT_EQ(engine.SetKey(key), 0);
      for (const auto& t : g["tests"].items) {
        ++cases;
        const Bytes digest = pubkey_test::Digest(g["sha"].str, Hex(t["msg"].str)), sig = Hex(t["sig"].str);
        // Two results are kept apart: rc reports a problem with the call, valid the verdict on the
        // signature. A malformed signature must give rc 0 and a verdict other than 1, and the
        // start value -1 keeps an unset verdict from counting as valid.
        int32_t valid = -1;
        const int rc = engine.Verify(digest.data(), static_cast<int>(digest.size()),
                                     sig.empty() ? nullptr : sig.data(), static_cast<int>(sig.size()), valid);
        EXPECT_EQ(rc, 0) << file << " tcId " << t["tcId"].Int();
        // "acceptable" cases are none in these files' ECDSA groups but would
        // be taken either way.
        if (t["result"].str == "acceptable") continue;
        // Raw r||s is taken only at twice the order's width (RFC 7518 3.4,
        // IEEE P1363): a shorter or longer form of a valid pair is refused.
        EXPECT_EQ(valid == 1, t["result"].str == "valid")
            << file << " tcId " << t["tcId"].Int() << " " << t["comment"].str;
      }
    }
    // Comparing with the file's own total shows that no group or case was lost while the JSON was
    // read.
    EXPECT_EQ(cases, root["numberOfTests"].Int()) << file;
  }
}

// One DER TLV at data[at]: tag, content offset and length; false when it does
// not fit (single-byte tags, definite lengths up to two bytes).
bool ReadTlv(const Bytes& data, size_t at, int& tag, size_t& content, size_t& length) {
  // The tag and the first length byte must exist before they are read. On failure tag may already
  // have been overwritten, while content and length are set only on success.
  if (at + 2 > data.size()) return false;
  tag = data[at];
  size_t len = data[at + 1];
  size_t head = 2;
  // In the long form the low bits give the number of length bytes. For 82 01 0A, n is 2, len
  // becomes (1 << 8) | 0x0A = 266 and the header is 4 bytes long.
  if (len == 0x81 || len == 0x82) {
    const size_t n = len - 0x80;
    if (at + 2 + n > data.size()) return false;
    len = 0;
    for (size_t i = 0; i < n; ++i) len = (len << 8) | data[at + 2 + i];
    head += n;
  } else if (len > 0x80) {
    return false;
  }
  // Once this holds, content + length lies within data, so callers can use the range without
  // another bounds check. len is at most 65535 here, so the sum does not wrap.
  if (at + head + len > data.size()) return false;
  content = at + head;
  length = len;
  return true;
}

// The named-curve OID text and SEC 1 point of a SubjectPublicKeyInfo; false
// for explicit parameters or a structure this reader does not take.
bool SplitSpki(const Bytes& spki, std::string& oid, Bytes& point) {
  int tag;
  size_t c, l, ac, al, oc, ol;
  // The outer SEQUENCE must fill the input exactly; bytes after it are refused.
  if (!ReadTlv(spki, 0, tag, c, l) || tag != 0x30 || c + l != spki.size()) return false;
  if (!ReadTlv(spki, c, tag, ac, al) || tag != 0x30) return false;
  size_t kc, kl;
  if (!ReadTlv(spki, ac, tag, kc, kl) || tag != 0x06) return false;
  // A named curve has an OID as the second element, whereas explicit parameters have a SEQUENCE
  // (tag 30) and are turned away here. The OID must also end where the enclosing SEQUENCE ends, so
  // nothing can follow it.
  if (!ReadTlv(spki, kc + kl, tag, oc, ol) || tag != 0x06 || oc + ol != ac + al) return false;
  // d2i_ASN1_OBJECT wants the whole element, so the pointer steps back over tag and length. Two
  // bytes are right for a one-byte length, which covers OIDs of up to 127 bytes.
  const unsigned char* p = spki.data() + oc - 2;
  ASN1_OBJECT* obj = d2i_ASN1_OBJECT(nullptr, &p, static_cast<long>(ol + 2));
  if (obj == nullptr) return false;
  char text[80];
  // The final 1 asks for the dotted number instead of a name, because CurveIndexFromOid is keyed
  // by dotted text.
  OBJ_obj2txt(text, sizeof text, obj, 1);
  ASN1_OBJECT_free(obj);
  oid = text;
  size_t bc, bl;
  // The first content byte of a BIT STRING counts its unused bits and must be 0 for a point. bl is
  // tested before that byte is read, so an empty string is not read past.
  if (!ReadTlv(spki, ac + al, tag, bc, bl) || tag != 0x03 || bc + bl != spki.size() || bl < 1 || spki[bc] != 0)
    return false;
  // The unused-bits byte is left out: an uncompressed P-256 key has bl = 66 and gives a 65-byte
  // point.
  point.assign(spki.begin() + static_cast<long>(bc) + 1, spki.begin() + static_cast<long>(bc + bl));
  return true;
}

// Each case builds its own key from the private scalar alone and the peer from the encoded public
// key, then compares the agreed secret with the file's.
TEST(EcdhVectors, Wycheproof) {
  for (const char* file : {"wycheproof/ecdh_secp256r1_test.json", "wycheproof/ecdh_secp384r1_test.json",
                           "wycheproof/ecdh_secp521r1_test.json", "wycheproof/ecdh_brainpoolP256r1_test.json"}) {
    const Json root = LoadJson(file);
    int cases = 0, explicitParameters = 0;
    for (const auto& g : root["testGroups"].items) {
      const int index = IndexOfWycheproofCurve(g["curve"].str);
      ASSERT_GE(index, 0);
      for (const auto& t : g["tests"].items) {
        ++cases;
        const std::string result = t["result"].str;
        const std::string where = std::string(file) + " tcId " + std::to_string(t["tcId"].Int()) + " " +
                                  t["comment"].str;
        EcKey own;
        own.curveIndex = index;
        own.privateScalar = BS(Hex(t["private"].str));
        ASSERT_EQ(own.ComputePublicKey(), 0) << where;
        EcEngine engine;
        ASSERT_EQ(engine.SetKey(own), 0) << where;
        std::string oid;
        Bytes point;
        if (!SplitSpki(Hex(t["public"].str), oid, point)) {
          // Explicit curve parameters or a broken structure: the key-file
          // reader's business, not the engine's. Such a key is never one
          // that must be accepted.
          ++explicitParameters;
          EXPECT_NE(result, "valid") << where;
          continue;
        }
        EcKey peer;
        peer.curveIndex = EcKey::CurveIndexFromOid(oid.c_str());
        // An unknown curve gets 1401 here, the code a bad point would give. A known curve that
        // differs from the own key's is let through on purpose, so that Agree has to notice it.
        int rc = peer.curveIndex < 0 ? 1401 : peer.SetPublicPoint(BS(point));
        ByteString shared;
        // With 99 the output is compared directly with the file's secret, so no hash or other
        // derivation is applied to it.
        if (rc == 0) rc = engine.Agree(peer, 99, shared);
        if (result == "valid") {
          ASSERT_EQ(rc, 0) << where;
          EXPECT_EQ(ToBytes(shared), Hex(t["shared"].str)) << where;
        } else if (result == "invalid") {
          EXPECT_NE(rc, 0) << where;
        } else if (rc == 0) {
          // Acceptable (compressed points, for one): when taken, the secret
          // must be right.
          EXPECT_EQ(ToBytes(shared), Hex(t["shared"].str)) << where;
        }
        for (const auto& flag : t["flags"].items) {
          if (flag.str == "InvalidPublic" && result == "invalid") {
            // For these cases a refusal is not enough, it must have the right reason: 1401 for a
            // bad point or unknown curve, 1414 for keys on different curves.
            EXPECT_TRUE(rc == 1401 || rc == 1414) << where;
          }
        }
      }
    }
    EXPECT_EQ(cases, root["numberOfTests"].Int()) << file;
    // A reader that refused too many structures would leave most invalid cases untested by the
    // engine, since they pass above without reaching Agree. Fewer than half may go that way: with
    // 100 cases, at most 49.
    EXPECT_LT(explicitParameters, cases / 2) << file;
  }
}

// The key as an OpenSSL EVP key (named group, public point, private scalar).
EVP_PKEY* ToEvp(EcKey& key) {
  // The builder stores pointers to the group name, the point bytes and the BIGNUM, not copies. All
  // three must stay alive until OSSL_PARAM_BLD_to_param has run, which is why d is freed only at
  // the end.
  OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
  const char* group = OBJ_nid2sn(OBJ_txt2nid(EcKey::CurveOidOfIndex(key.curveIndex)));
  ByteString point;
  key.EncodePublicPoint(point);
  OSSL_PARAM_BLD_push_utf8_string(bld, OSSL_PKEY_PARAM_GROUP_NAME, group, 0);
  OSSL_PARAM_BLD_push_octet_string(bld, OSSL_PKEY_PARAM_PUB_KEY, point.Bytes(), static_cast<size_t>(point.Length()));
  BIGNUM* d = BN_bin2bn(key.privateScalar.Bytes(), key.privateScalar.Length(), nullptr);
  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_PRIV_KEY, d);
  OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
  // Stays null if the import fails, so the caller can detect it. On success the caller owns the
  // key and must free it.
  EVP_PKEY* pkey = nullptr;
  EVP_PKEY_fromdata_init(ctx);
  EVP_PKEY_fromdata(ctx, &pkey, EVP_PKEY_KEYPAIR, params);
  EVP_PKEY_CTX_free(ctx);
  OSSL_PARAM_free(params);
  BN_free(d);
  OSSL_PARAM_BLD_free(bld);
  return pkey;
}

TEST(EcdsaInterop, EveryPrimeCurveBothWays) {
  // A 64-byte digest is longer than many of the orders, so both sides must cut it to the order's
  // leftmost bits in the same way. A 256-bit order uses just the first 32 bytes.
  const Bytes digest = pubkey_test::Digest("SHA-512", Bytes{'a', 'b', 'c'});
  for (int index = 0; index < EcKey::kCurveCount; ++index) {
    if (EcKey::IsRawCurve(index)) continue;
    EcEngine engine;
    engine.key.curveIndex = index;
    EcKey key;
    // The engine keeps the new pair for the signing below, and the argument 1 makes the copy in
    // key include the private scalar, which ToEvp needs.
    ASSERT_EQ(engine.GenerateKey(1, key), 0) << index;
    EVP_PKEY* pkey = ToEvp(key);
    ASSERT_NE(pkey, nullptr) << index;
    // r and s are numbers below the order, so the width of each raw half comes from the order and
    // not from the field size.
    const int nLen = (EcCurveParameters::BitLength(key.GetCurveParameters()->order) + 7) / 8;
    // Ours, checked by OpenSSL in DER form.
    ByteString raw, der;
    ASSERT_EQ(engine.Sign(digest.data(), 64, raw), 0) << index;
    EXPECT_EQ(raw.Length(), 2 * nLen) << index;
    ASSERT_EQ(RawToDerSignature(raw.Bytes(), raw.Length(), der), 0);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(pkey, nullptr);
    ASSERT_EQ(EVP_PKEY_verify_init(ctx), 1);
    EXPECT_EQ(EVP_PKEY_verify(ctx, der.Bytes(), static_cast<size_t>(der.Length()), digest.data(), 64), 1)
        << "curve index " << index;
    // OpenSSL's, checked by us in DER and raw form.
    ASSERT_EQ(EVP_PKEY_sign_init(ctx), 1);
    // The buffer has ample room: on the 521-bit curve each INTEGER takes up to 68 bytes, which
    // with a 3-byte SEQUENCE header makes 139.
    Bytes sig(200);
    size_t sigLen = sig.size();
    ASSERT_EQ(EVP_PKEY_sign(ctx, sig.data(), &sigLen, digest.data(), 64), 1);
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(pkey);
    int32_t valid = 0;
    EXPECT_EQ(engine.Verify(digest.data(), 64, sig.data(), static_cast<int>(sigLen), valid), 0);
    EXPECT_EQ(valid, 1) << "curve index " << index;
    ByteString fromDer;
    // DER drops leading zeros, so a small r may take only 31 bytes. The conversion pads each half
    // back to nLen, without which Verify would refuse the raw form for its length.
    ASSERT_EQ(DerToRawSignature(sig.data(), static_cast<int>(sigLen), nLen, fromDer), 0);
    EXPECT_EQ(engine.Verify(digest.data(), 64, fromDer.Bytes(), fromDer.Length(), valid), 0);
    EXPECT_EQ(valid, 1) << "curve index " << index;
    // A changed digest does not verify.
    Bytes other = digest;
    // The change has to be in the first byte. Shorter orders ignore the tail of the digest, so a
    // flipped bit in its last byte would leave the signature valid there.
    other[0] ^= 1;
    EXPECT_EQ(engine.Verify(other.data(), 64, raw.Bytes(), raw.Length(), valid), 0);
    EXPECT_EQ(valid, 0);
  }
}

TEST(EcdhInterop, EveryPrimeCurveAgainstOpenssl) {
  for (int index = 0; index < EcKey::kCurveCount; ++index) {
    if (EcKey::IsRawCurve(index)) continue;
    EcKey a, b;
    ASSERT_EQ(EcKey::Generate(index, a), 0);
    ASSERT_EQ(EcKey::Generate(index, b), 0);
    EcEngine engine;
    ASSERT_EQ(engine.SetKey(a), 0);
    ByteString ours;
    ASSERT_EQ(engine.Agree(b, 99, ours), 0) << index;
    // The secret is the x coordinate at full field width with leading zeros kept, as OpenSSL
    // returns it. Stripping them would break agreement for about one key pair in 256.
    EXPECT_EQ(ours.Length(), EcKey::FieldSizeOfCurve(index));
    EVP_PKEY* pa = ToEvp(a);
    EVP_PKEY* pb = ToEvp(b);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(pa, nullptr);
    ASSERT_EQ(EVP_PKEY_derive_init(ctx), 1);
    ASSERT_EQ(EVP_PKEY_derive_set_peer(ctx, pb), 1);
    Bytes theirs(80);
    size_t len = theirs.size();
    ASSERT_EQ(EVP_PKEY_derive(ctx, theirs.data(), &len), 1);
    theirs.resize(len);
    EXPECT_EQ(ToBytes(ours), theirs) << "curve index " << index;
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(pa);
    EVP_PKEY_free(pb);
  }
}

// The cases pin down which code each refusal gives. Key and argument problems come back as return
// codes, while a signature that is merely wrong or badly formed gives 0 with valid set to 0.
TEST(EcEngineTest, ArgumentCodes) {
  EcKey p256, p384, publicOnly;
  ASSERT_EQ(EcKey::Generate(0, p256), 0);
  ASSERT_EQ(EcKey::Generate(1, p384), 0);
  ASSERT_EQ(publicOnly.CopyFrom(p256, 0), 0);
  EcEngine engine;
  EcKey empty;
  EXPECT_EQ(engine.SetKey(empty), 1401);
  ASSERT_EQ(engine.SetKey(publicOnly), 0);
  const uint8_t hash[32] = {1};
  ByteString out;
  // The engine has no private key at this point, yet the missing hash is what gets reported: the
  // argument is checked before the key.
  EXPECT_EQ(engine.Sign(nullptr, 0, out), 1402);
  EXPECT_EQ(engine.Sign(hash, 32, out), 1404);
  EXPECT_EQ(engine.Agree(p256, 99, out), 1404);
  ASSERT_EQ(engine.SetKey(p256), 0);
  EXPECT_EQ(engine.Agree(p384, 99, out), 1414);
  EXPECT_EQ(engine.Agree(p256, 7, out), 1401);
  EcKey noPublic;
  noPublic.curveIndex = 0;
  noPublic.publicX = p256.publicX;
  // A peer with half a public point gives 1403, while a complete point that is not on the curve
  // gives 1401 further down.
  EXPECT_EQ(engine.Agree(noPublic, 99, out), 1403);
  // y changed by one: off the curve.
  EcKey offCurve;
  ASSERT_EQ(offCurve.CopyFrom(p256, 0), 0);
  Bytes y = ToBytes(offCurve.publicY);
  // For a given x only y and p - y satisfy the curve equation, so a neighbouring value does not.
  // Agree must test this before it multiplies the point by the private scalar.
  y.back() ^= 1;
  offCurve.publicY = BS(y);
  EXPECT_EQ(engine.Agree(offCurve, 99, out), 1401);

  // Signature forms: empty, r = 0, s = n, odd raw length, an X one byte too wide.
  ASSERT_EQ(engine.Sign(hash, 32, out), 0);
  const Bytes sig = ToBytes(out);
  int32_t valid = -1;
  EXPECT_EQ(engine.Verify(hash, 32, nullptr, 0, valid), 0);
  EXPECT_EQ(valid, 0);
  Bytes zeroR = sig;
  // r and s must lie between 1 and n - 1. This case breaks the lower bound of r, the next one the
  // upper bound of s.
  std::fill(zeroR.begin(), zeroR.begin() + 32, 0);
  EXPECT_EQ(engine.Verify(hash, 32, zeroR.data(), 64, valid), 0);
  EXPECT_EQ(valid, 0);
  Bytes sEqualsN(sig.begin(), sig.begin() + 32);
  const Bytes n = ToBytes(p256.GetCurveParameters()->order);
  sEqualsN.insert(sEqualsN.end(), n.begin(), n.end());
  EXPECT_EQ(engine.Verify(hash, 32, sEqualsN.data(), 64, valid), 0);
  EXPECT_EQ(valid, 0);
  // Raw forms of another width than 64 bytes are refused, even where their
  // halves would hold the valid pair: r with a leading zero and s whole
  // (65 bytes), r whole and 00 || s (65), and one byte short (63).
  Bytes odd(sig.begin() + 1, sig.begin() + 32);
  odd.insert(odd.begin(), 0);
  odd.push_back(0);
  odd.insert(odd.end(), sig.begin() + 32, sig.end());
  Bytes oddWide(sig.begin(), sig.begin() + 32);
  oddWide.push_back(0);
  oddWide.insert(oddWide.end(), sig.begin() + 32, sig.end());
  Bytes shortForm(sig.begin() + 1, sig.end());
  for (const Bytes* form : {&odd, &oddWide, &shortForm}) {
    // Reset for each form, so that a 0 left from the previous round cannot pass for an answer.
    valid = -1;
    EXPECT_EQ(engine.Verify(hash, 32, form->data(), static_cast<int>(form->size()), valid), 0);
    EXPECT_EQ(valid, 0) << form->size();
  }
  EcEngine wide;
  EcKey wideKey;
  ASSERT_EQ(wideKey.CopyFrom(p256, 0), 0);
  Bytes x = ToBytes(wideKey.publicX);
  x.insert(x.begin(), 0);
  wideKey.publicX = BS(x);
  // The extra zero leaves the number the same, and SetKey accepts the key. The width is noticed
  // only in Verify, which answers with an invalid verdict and not with an error code.
  ASSERT_EQ(wide.SetKey(wideKey), 0);
  EXPECT_EQ(wide.Verify(hash, 32, sig.data(), 64, valid), 0);
  EXPECT_EQ(valid, 0);

  // GenerateKey keeps a key that already has a public point.
  EcKey copy;
  // The engine does hold a private scalar here, but the argument 0 keeps it out of the copy.
  ASSERT_EQ(engine.GenerateKey(0, copy), 0);
  EXPECT_EQ(ToBytes(copy.publicX), ToBytes(p256.publicX));
  EXPECT_TRUE(copy.privateScalar.IsEmpty());
}

// The general Sign and Verify calls pick the scheme from the key's curve. On Edwards keys they use
// the prehash variant, while EdDsaSign and EdDsaVerify with these arguments use the pure or
// context form.
TEST(EcEngineTest, EdwardsDispatch) {
  EcKey ed25519, ed448, x25519;
  ASSERT_EQ(EcKey::Generate(3, ed25519), 0);
  ASSERT_EQ(EcKey::Generate(4, ed448), 0);
  ASSERT_EQ(EcKey::Generate(5, x25519), 0);
  EcEngine engine;
  ASSERT_EQ(engine.SetKey(ed25519), 0);
  const uint8_t data[64] = {7};
  ByteString sig;
  // Sign takes the data as the ph variant's prehash: 64 bytes or 0x81004.
  EXPECT_EQ(engine.Sign(data, 32, sig), 0x81004);
  ASSERT_EQ(engine.Sign(data, 64, sig), 0);
  ASSERT_EQ(sig.Length(), 64);
  int32_t valid = 0;
  EXPECT_EQ(engine.Verify(data, 64, sig.Bytes(), 64, valid), 0);
  EXPECT_EQ(valid, 1);
  // The same 64 bytes and signature fail as a pure signature because the variant is hashed in.
  // Callers must therefore pair Sign with Verify and EdDsaSign with EdDsaVerify.
  EXPECT_EQ(engine.EdDsaVerify(data, 64, sig.Bytes(), 64, valid, 0, nullptr, 0), 0);
  EXPECT_EQ(valid, 0);  // not a pure signature
  ByteString pure;
  ASSERT_EQ(engine.EdDsaSign(data, 10, pure, 0, nullptr, 0), 0);
  EXPECT_EQ(engine.EdDsaVerify(data, 10, pure.Bytes(), 64, valid, 0, nullptr, 0), 0);
  EXPECT_EQ(valid, 1);
  const uint8_t ctx[3] = {'f', 'o', 'o'};
  ASSERT_EQ(engine.EdDsaSign(data, 10, pure, 0, ctx, 3), 0);
  EXPECT_EQ(engine.EdDsaVerify(data, 10, pure.Bytes(), 64, valid, 0, ctx, 3), 0);
  EXPECT_EQ(valid, 1);

  EcEngine e448;
  ASSERT_EQ(e448.SetKey(ed448), 0);
  // A 64-byte Ed25519 signature has the wrong length for Ed448. That counts as an invalid
  // signature, so the call itself still returns 0.
  EXPECT_EQ(e448.Verify(data, 64, sig.Bytes(), 64, valid), 0);
  EXPECT_EQ(valid, 0);
  ASSERT_EQ(e448.Sign(data, 64, sig), 0);
  EXPECT_EQ(sig.Length(), 114);
  EXPECT_EQ(e448.Verify(data, 64, sig.Bytes(), 114, valid), 0);
  EXPECT_EQ(valid, 1);
  // Writing the field directly goes around the check in SetKey, so the signing call has to test
  // the key length itself.
  e448.key.rawPrivateKey = ed25519.rawPrivateKey;  // 32 against 57
  EXPECT_EQ(e448.EdDsaSign(data, 10, sig, 0, nullptr, 0), 1401);

  EcEngine ex;
  ASSERT_EQ(ex.SetKey(x25519), 0);
  // X25519 keys serve key agreement only, so signing is refused whatever the data.
  EXPECT_EQ(ex.Sign(data, 32, sig), 1403);
}

TEST(EcdhVectors, MontgomeryAgreementMatchesOpenssl) {
  for (int index : {EcKey::kX25519, EcKey::kX448}) {
    EcKey a, b;
    ASSERT_EQ(EcKey::Generate(index, a), 0);
    ASSERT_EQ(EcKey::Generate(index, b), 0);
    EcEngine ea, eb;
    ASSERT_EQ(ea.SetKey(a), 0);
    ASSERT_EQ(eb.SetKey(b), 0);
    ByteString ab, ba;
    ASSERT_EQ(ea.Agree(b, 99, ab), 0);
    ASSERT_EQ(eb.Agree(a, 99, ba), 0);
    EXPECT_EQ(ab.Length(), index == EcKey::kX25519 ? 32 : 56);
    // Both sides must reach the same secret. An error shared by both directions would still pass
    // this line, which is why OpenSSL's result is compared as well.
    EXPECT_EQ(ToBytes(ab), ToBytes(ba));
    const int type = index == EcKey::kX25519 ? EVP_PKEY_X25519 : EVP_PKEY_X448;
    EVP_PKEY* pa = EVP_PKEY_new_raw_private_key(type, nullptr, a.rawPrivateKey.Bytes(),
                                                static_cast<size_t>(a.rawPrivateKey.Length()));
    EVP_PKEY* pb = EVP_PKEY_new_raw_public_key(type, nullptr, b.rawPublicKey.Bytes(),
                                               static_cast<size_t>(b.rawPublicKey.Length()));
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(pa, nullptr);
    EVP_PKEY_derive_init(ctx);
    EVP_PKEY_derive_set_peer(ctx, pb);
    // 56 bytes fit the X448 secret; for X25519 the call writes 32 and the buffer is cut to that.
    Bytes theirs(56);
    size_t len = theirs.size();
    ASSERT_EQ(EVP_PKEY_derive(ctx, theirs.data(), &len), 1);
    theirs.resize(len);
    EXPECT_EQ(ToBytes(ab), theirs);
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(pa);
    EVP_PKEY_free(pb);
  }
}

}  // namespace
}  // namespace velquor
