// DSA: the key record, the engine against the Wycheproof DSA files (DER and
// P1363 forms) and the CAVP FIPS 186-3 SigVer file, interoperation with
// libcrypto both ways for 1024/160 to 3072/256, the digest truncation and
// raw split repairs, and generated domain parameters.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include "crypto/pubkey/big_integer_bytes.h"
#include "crypto/pubkey/dsa_engine.h"
#include "crypto/pubkey/pubkey_test_util.h"

namespace {

using namespace pubkey_test;
using cipher_test::Json;
using cipher_test::LoadJson;
using velquor::BigInteger;
using velquor::ByteString;
using velquor::DsaEngine;
using velquor::DsaKey;
using velquor::UnsignedFromBytes;
namespace codes = velquor::dsa_codes;

// Folds the status and the verdict into one number: 1 is valid, 0 is a signature that was checked
// and rejected, and a negative value is the engine's refusal code with its sign flipped. An empty
// signature is passed as null.
int VerifyWith(DsaEngine& engine, const Bytes& digest, const Bytes& sig) {
  // Starts outside 0 and 1, so a Verify that returned success without setting the verdict would
  // not pass for either answer.
  int32_t result = -1;
  const int rc = engine.Verify(digest.data(), static_cast<int>(digest.size()), sig.empty() ? nullptr : sig.data(),
                               static_cast<int>(sig.size()), result);
  return rc != 0 ? -rc : result;
}

Bytes SignWith(DsaEngine& engine, const Bytes& digest) {
  ByteString out;
  // EXPECT is used because ASSERT can only return from a void function. After a failed Sign the
  // caller therefore still gets whatever is in the buffer.
  EXPECT_EQ(engine.Sign(digest.data(), static_cast<int>(digest.size()), out), 0);
  return ToBytes(out);
}

TEST(DsaVectors, Wycheproof) {
  for (const char* file : {"wycheproof/dsa_2048_224_sha224_test.json", "wycheproof/dsa_2048_256_sha256_test.json",
                           "wycheproof/dsa_2048_256_sha256_p1363_test.json"}) {
    const Json root = LoadJson(file);
    int cases = 0;
    for (const auto& g : root["testGroups"].items) {
      const Json& k = g["publicKey"];
      DsaKey key;
      Set(key.p, k["p"].str), Set(key.q, k["q"].str), Set(key.g, k["g"].str), Set(key.y, k["y"].str);
      DsaEngine engine;
      ASSERT_EQ(engine.SetKey(key), 0);
      for (const auto& t : g["tests"].items) {
        ++cases;
        const Bytes digest = Digest(g["sha"].str, Hex(t["msg"].str));
        const int r = VerifyWith(engine, digest, Hex(t["sig"].str));
        // Either outcome is allowed for these cases, but they were counted above so that the total
        // still matches.
        if (t["result"].str == "acceptable") continue;
        // Anything other than 1 counts as a rejection, so a refusal code satisfies an invalid case
        // as well as 0 does. The engine is not told whether the file holds DER or P1363
        // signatures.
        EXPECT_EQ(r == 1, t["result"].str == "valid")
            << file << " tcId " << t["tcId"].Int() << " " << t["comment"].str << " -> " << r;
      }
    }
    // Compares with the file's own count, so a loader that lost a group or a test can't pass
    // unnoticed.
    EXPECT_EQ(cases, root["numberOfTests"].Int()) << file;
  }
}

// Every record, with the digest truncated to |q| (SHA-512 digests with a
// 160-bit q among them) and raw r||s of q's width.
TEST(DsaVectors, CavpSigVer) {
  const auto records = ReadCavp(cipher_test::DataPath("pubkey/DsaSigVer.rsp"));
  ASSERT_EQ(records.size(), 300u);
  for (const auto& r : records) {
    const std::string section = r.Get("section");
    // The hash is the last word of the section header: a header ending in ", SHA-256" gives
    // "SHA-256".
    const std::string sha = section.substr(section.rfind(' ') + 1);
    DsaKey key;
    Set(key.p, r.Get("P")), Set(key.q, r.Get("Q")), Set(key.g, r.Get("G")), Set(key.y, r.Get("Y"));
    DsaEngine engine;
    ASSERT_EQ(engine.SetKey(key), 0);
    // The width in bytes without leading zeros, 20 for a 160-bit q, which makes the raw signature
    // 40 bytes.
    const int width = velquor::SignificantLength(key.q);
    ByteString rr = BS(Hex(r.Get("R"))), ss = BS(Hex(r.Get("S")));
    // The raw form has no separators and is split by position. An r that came out one byte short
    // would shift s and make a valid signature fail, so both parts are filled up to q's width
    // first.
    velquor::KeyMaterialBase::PadComponent(width, rr);
    velquor::KeyMaterialBase::PadComponent(width, ss);
    Bytes sig = ToBytes(rr), s = ToBytes(ss);
    sig.insert(sig.end(), s.begin(), s.end());
    const Bytes digest = Digest(DigestInfoName(sha), Hex(r.Get("Msg")));
    // An unknown hash name would leave the digest empty, and the records expected to fail would
    // then pass for the wrong reason.
    ASSERT_FALSE(digest.empty()) << sha;
    // A search from the end limited to position 0 is a test for a leading "P"; the text after that
    // letter doesn't matter.
    EXPECT_EQ(VerifyWith(engine, digest, sig) == 1, r.Get("Result").rfind("P", 0) == 0)
        << section << " " << r.Get("Result");
  }
}

// One OpenSSL key per (L, N), shared by the tests.
EVP_PKEY* PeerKey(int l, int n) {
  // The cache keeps ownership, so callers must not free the key they get. Generating parameters is
  // slow, and this way each size pair pays for it once per process.
  static EvpKeyCache cache;
  auto& keys = cache.keys;
  // Unique as long as n stays below 1000: 2048 and 256 give 2048256.
  const int id = l * 1000 + n;
  auto it = keys.find(id);
  if (it != keys.end()) return it->second;
  EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new_from_name(nullptr, "DSA", nullptr);
  EVP_PKEY* params = nullptr;
  EVP_PKEY_paramgen_init(pctx);
  EVP_PKEY_CTX_set_dsa_paramgen_bits(pctx, l);
  EVP_PKEY_CTX_set_dsa_paramgen_q_bits(pctx, n);
  EVP_PKEY_paramgen(pctx, &params);
  EVP_PKEY_CTX_free(pctx);
  // Key generation needs finished domain parameters, so it runs in a second context built from
  // them. The key keeps what it needs, and the parameters can be freed afterwards.
  EVP_PKEY_CTX* kctx = EVP_PKEY_CTX_new(params, nullptr);
  EVP_PKEY* key = nullptr;
  EVP_PKEY_keygen_init(kctx);
  EVP_PKEY_keygen(kctx, &key);
  EVP_PKEY_CTX_free(kctx);
  EVP_PKEY_free(params);
  keys[id] = key;
  return key;
}

// Signatures leave as raw r||s of q's width; libcrypto reads their DER form,
// and its DER signatures verify here, for every size pair and hash.
TEST(DsaEngine, InteroperatesWithLibcrypto) {
  struct Size {
    int l, n;
    const char* hash;
  };
  // The last two rows pair a hash with a shorter q. A 32-byte SHA-256 digest is cut to its
  // leftmost 20 bytes and a 64-byte SHA-512 digest to 28, and both sides must cut alike.
  for (const Size& size : {Size{1024, 160, "SHA1"}, Size{2048, 224, "SHA224"}, Size{2048, 256, "SHA256"},
                           Size{3072, 256, "SHA256"}, Size{1024, 160, "SHA256"}, Size{2048, 224, "SHA512"}}) {
    EVP_PKEY* peer = PeerKey(size.l, size.n);
    ASSERT_NE(peer, nullptr);
    DsaKey key;
    FromEvp(peer, key);
    DsaEngine engine;
    ASSERT_EQ(engine.SetKey(key), 0);
    // SetKey works out the size from the key, so nothing sets it by hand here.
    EXPECT_EQ(engine.keySizeBits, size.l);
    for (int i = 0; i < 4; ++i) {
      const Bytes digest = Digest(size.hash, Bytes(static_cast<size_t>(i + 1), 'd'));
      const Bytes raw = SignWith(engine, digest);
      // Two components of n / 8 bytes, so 56 for a 224-bit q. The size must hold even when r or s
      // happens to start with a zero byte.
      ASSERT_EQ(raw.size(), static_cast<size_t>(2 * size.n / 8)) << size.l;
      ByteString der;
      ASSERT_EQ(velquor::RawToDerSignature(raw.data(), static_cast<int>(raw.size()), der), 0);
      EXPECT_TRUE(EvpVerify(peer, size.hash, 0, 0, digest, ToBytes(der))) << size.l << "/" << size.n << " " << size.hash;
      EXPECT_EQ(VerifyWith(engine, digest, raw), 1);
      EXPECT_EQ(VerifyWith(engine, digest, ToBytes(der)), 1);
      // DSA signatures use a fresh secret number, so the two sides can't be compared byte for
      // byte; each has to verify the other's.
      const Bytes theirs = EvpSign(peer, size.hash, 0, 0, digest);
      EXPECT_EQ(VerifyWith(engine, digest, theirs), 1) << size.l << "/" << size.n << " " << size.hash;
      ByteString theirsRaw;
      // DER drops leading zeros, so the width can't be read off the signature and is passed in.
      ASSERT_EQ(velquor::DerToRawSignature(theirs.data(), static_cast<int>(theirs.size()), size.n / 8, theirsRaw), 0);
      EXPECT_EQ(VerifyWith(engine, digest, ToBytes(theirsRaw)), 1);
    }
  }
}

TEST(DsaEngine, CodesAndRejections) {
  DsaKey full;
  FromEvp(PeerKey(1024, 160), full);
  struct KeyCase {
    const char* name;
    void (*edit)(DsaKey&);
    int code;
  };
  // Either x or y alone is enough for a key, so only the loss of both is refused. The zero rows
  // hold bytes whose value is 0, which must be treated like a missing component.
  const KeyCase keyCases[] = {
      {"no p", [](DsaKey& k) { k.p.Clear(); }, codes::kBadKey},
      {"no g", [](DsaKey& k) { k.g.Clear(); }, codes::kBadKey},
      {"neither x nor y", [](DsaKey& k) { k.x.Clear(), k.y.Clear(); }, codes::kBadKey},
      {"p zero", [](DsaKey& k) { k.p = BS(Bytes(128, 0)); }, codes::kBadKey},
      {"q zero", [](DsaKey& k) { k.q = BS(Bytes(1, 0)); }, codes::kBadKey},
  };
  for (const KeyCase& c : keyCases) {
    DsaKey k;
    // Each case edits its own copy, so one row's damage doesn't carry into the next.
    k.CopyFrom(full);
    c.edit(k);
    DsaEngine engine;
    EXPECT_EQ(engine.SetKey(k), c.code) << c.name;
  }
  DsaEngine none;
  const Bytes digest(20, 5);
  ByteString out;
  EXPECT_EQ(none.Sign(digest.data(), 20, out), codes::kNoKey);
  EXPECT_EQ(VerifyWith(none, digest, Bytes(40, 1)), -codes::kNoKey);
  DsaKey pub;
  pub.CopyFrom(full);
  // Without x the key can still verify, which makes this engine the public side for the rest of
  // the test.
  pub.x.Clear();
  DsaEngine verifier;
  ASSERT_EQ(verifier.SetKey(pub), 0);
  EXPECT_EQ(verifier.Sign(digest.data(), 20, out), codes::kNoPrivateValue);
  // This engine has no x either, so the code shows that the digest is checked before the private
  // value.
  EXPECT_EQ(verifier.Sign(nullptr, 0, out), codes::kNoDigest);
  EXPECT_EQ(VerifyWith(verifier, digest, Bytes()), -codes::kNoSignature);

  DsaEngine signer;
  ASSERT_EQ(signer.SetKey(full), 0);
  const Bytes sig = SignWith(signer, digest);
  ASSERT_EQ(VerifyWith(verifier, digest, sig), 1);
  // r or s of 0 or q, a raw signature of odd length, trailing bytes after
  // the DER SEQUENCE: not valid, status 0.
  const Bytes q = Bytes(full.q.Bytes(), full.q.Bytes() + full.q.Length());
  // q is 160 bits here, so each half is 20 bytes. Each forged signature replaces one half and
  // keeps the other from a good signature, which leaves the replaced half as the only cause for
  // rejection.
  Bytes rZero(40, 0), rQ = q, sQ(sig.begin(), sig.begin() + 20);
  std::copy(sig.begin() + 20, sig.end(), rZero.begin() + 20);
  rQ.insert(rQ.end(), sig.begin() + 20, sig.end());
  sQ.insert(sQ.end(), q.begin(), q.end());
  ByteString der;
  velquor::RawToDerSignature(sig.data(), 40, der);
  Bytes trailing = ToBytes(der);
  trailing.push_back(0);
  Bytes odd = sig;
  odd.push_back(0);
  // These must give 0 and not a negative code: a malformed signature is a verdict, not a failed
  // call.
  for (const Bytes& bad : {rZero, rQ, sQ, trailing, odd}) EXPECT_EQ(VerifyWith(verifier, digest, bad), 0);
  // A 40-byte raw signature against a 32-byte digest is split at half (20/20)
  // and verifies when it was made over that digest.
  const Bytes digest32 = Digest("SHA256", Bytes(3, 'z'));
  EXPECT_EQ(VerifyWith(verifier, digest32, SignWith(signer, digest32)), 1);
}

TEST(DsaKeyRecord, PadComponentsAndPublicValue) {
  DsaKey k;
  FromEvp(PeerKey(2048, 224), k);
  Bytes p = ToBytes(k.p);
  // The extra zero makes p 257 bytes long. PadComponents must bring it back to 256, so it trims as
  // well as pads.
  p.insert(p.begin(), 0);
  k.p = BS(p);
  ASSERT_EQ(k.PadComponents(), 0);
  EXPECT_EQ(k.p.Length(), 256);
  EXPECT_EQ(k.q.Length(), 28);
  // y takes the width of p, while x below takes the width of q.
  EXPECT_EQ(k.y.Length(), 256);
  EXPECT_EQ(k.x.Length(), 28);
  DsaKey k256;
  FromEvp(PeerKey(2048, 256), k256);
  ASSERT_EQ(k256.PadComponents(), 0);
  EXPECT_EQ(k256.q.Length(), 32);
  EXPECT_EQ(k256.x.Length(), 32);
  // y = g^x mod p, computed only when absent.
  DsaKey noY;
  noY.CopyFrom(k256);
  noY.y.Clear();
  ASSERT_EQ(noY.ComputePublicValue(), 0);
  // Compared as numbers, since the two byte forms may differ in leading zeros.
  EXPECT_EQ(UnsignedFromBytes(noY.y).Equals(UnsignedFromBytes(k256.y)), 1);
  const Bytes before = ToBytes(noY.y);
  // x no longer belongs to y, yet the call succeeds and leaves y alone. Code that changes x has to
  // clear y first to get a matching pair.
  noY.x = BS(Bytes(1, 3));
  ASSERT_EQ(noY.ComputePublicValue(), 0);
  EXPECT_EQ(ToBytes(noY.y), before);
}

// Generated parameters: sizes, p = 1 mod q, g^q = 1 mod p, g != 1, x of N
// bits below q, y = g^x; libcrypto verifies a signature made with them.
TEST(DsaKeyGeneration, GeneratedParameters) {
  struct Size {
    int l, n;
  };
  for (const Size& size : {Size{1024, 160}, Size{2048, 256}}) {
    DsaEngine engine;
    EXPECT_EQ(engine.CheckKeySize(size.l), 0);
    // Only the size of p is set; the engine picks q itself, and the table lists what it must
    // choose: 160 bits for 1024 and 256 for 2048.
    engine.keySizeBits = size.l;
    DsaKey key;
    ASSERT_EQ(engine.GenerateKey(1, key), 0);
    const BigInteger p = UnsignedFromBytes(key.p), q = UnsignedFromBytes(key.q), g = UnsignedFromBytes(key.g);
    const BigInteger x = UnsignedFromBytes(key.x), y = UnsignedFromBytes(key.y);
    EXPECT_EQ(key.p.Length(), size.l / 8);
    EXPECT_EQ(key.q.Length(), size.n / 8);
    EXPECT_EQ(p.BitLength(), size.l);
    EXPECT_EQ(q.BitLength(), size.n);
    EXPECT_TRUE(p.IsProbablePrime(40, nullptr));
    EXPECT_TRUE(q.IsProbablePrime(40, nullptr));
    BigInteger rem, gq, gx;
    ASSERT_EQ(p.Subtract(BigInteger::One).Mod(q, rem), 0);
    EXPECT_TRUE(rem.IsZero());
    // q is prime, so g^q = 1 together with g not being 1 means that g has order exactly q.
    ASSERT_EQ(g.ModPow(q, p, gq), 0);
    EXPECT_TRUE(gq.IsOne());
    EXPECT_FALSE(g.IsOne());
    EXPECT_EQ(x.BitLength(), size.n);
    EXPECT_LT(x.CompareTo(q), 0);
    ASSERT_EQ(g.ModPow(x, p, gx), 0);
    EXPECT_EQ(gx.Equals(y), 1);
    // Unlike the keys from PeerKey, this one belongs to the test and is freed below.
    EVP_PKEY* peer = ToEvp(key);
    ASSERT_NE(peer, nullptr);
    const Bytes digest = Digest("SHA256", Bytes(4, 'g'));
    // A separate engine loads the exported record, so the signature also shows that the export is
    // complete.
    DsaEngine user;
    ASSERT_EQ(user.SetKey(key), 0);
    ByteString der;
    const Bytes raw = SignWith(user, digest);
    velquor::RawToDerSignature(raw.data(), static_cast<int>(raw.size()), der);
    EXPECT_TRUE(EvpVerify(peer, "SHA256", 0, 0, digest, ToBytes(der)));
    EVP_PKEY_free(peer);
    // The engine now holds the key: a second call exports the same one.
    DsaKey again;
    ASSERT_EQ(engine.GenerateKey(1, again), 0);
    EXPECT_EQ(ToBytes(again.p), ToBytes(key.p));
  }
  // 1000 is not a multiple of 64, but 4160 (65 times 64) and 448 (7 times 64) are, so that alone
  // does not make a size acceptable. The field takes any value; the refusal comes from
  // GenerateKey.
  for (int bits : {1000, 4160, 448}) {
    DsaEngine engine;
    engine.keySizeBits = bits;
    DsaKey key;
    EXPECT_EQ(engine.GenerateKey(1, key), codes::kBadKeySize) << bits;
  }
}

}  // namespace
