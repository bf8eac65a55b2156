// EdDsaEngine: published Ed25519 (sign.input) and Ed448 (RFC 8032, with
// contexts) signatures reproduced and verified, Ed25519ctx, Ed25519ph and
// Ed448ph signatures of another implementation reproduced, every Wycheproof
// ed25519 and ed448 case verified, pure signatures equal to OpenSSL's, and the
// argument codes and limits of the ctx and ph variants.
#include "crypto/pubkey/eddsa_engine.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/cipher_test_util.h"
#include "crypto/hash/keccak.h"
#include "crypto/hash/sha/sha512.h"

namespace velquor {
namespace {

using cipher_test::Bytes;
using cipher_test::Hex;

Bytes Of(const ByteString& s) { return Bytes(s.Bytes(), s.Bytes() + s.Length()); }
int Len(const Bytes& b) { return static_cast<int>(b.size()); }

// Each line holds fields separated by colons. The first starts with the 32-byte seed in hex, then
// come the public key and the message, and the fourth starts with the 64-byte signature. The
// substr calls cut off what follows in the first and fourth fields.
TEST(EdDsaEngine, Ed25519SignInputVectors) {
  std::ifstream in(cipher_test::DataPath("edwards/ed25519_sign.input"));
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string part; std::getline(ss, part, ':');) f.push_back(part);
    ASSERT_GE(f.size(), 4u);
    const Bytes seed = Hex(f[0].substr(0, 64)), pub = Hex(f[1]), msg = Hex(f[2]), sig = Hex(f[3].substr(0, 128));
    ByteString out;
    // Ed25519 signing uses no random input, so the output can be compared with the published
    // signature byte for byte.
    ASSERT_EQ(EdDsaEngine::SignEd25519(msg.data(), Len(msg), pub.data(), 32, seed.data(), 32, out), 0);
    EXPECT_EQ(Of(out), sig) << count;
    EXPECT_EQ(EdDsaEngine::VerifyEd25519(msg.data(), Len(msg), pub.data(), 32, sig.data(), 64), 1) << count;
    Bytes bad = sig;
    // The flipped byte moves along with the line number. Over 128 lines each of the 64 positions
    // is hit twice, so both R (bytes 0 to 31) and S (bytes 32 to 63) are covered.
    bad[count % 64] ^= 1;
    EXPECT_EQ(EdDsaEngine::VerifyEd25519(msg.data(), Len(msg), pub.data(), 32, bad.data(), 64), 0) << count;
    ++count;
  }
  // A file that failed to open would run the loop zero times and pass without this count.
  EXPECT_EQ(count, 128);
}

TEST(EdDsaEngine, Ed448Rfc8032Vectors) {
  auto records = cipher_test::ReadRsp(cipher_test::DataPath("edwards/ed448_rfc8032.txt"));
  ASSERT_GE(records.size(), 8u);
  for (const auto& r : records) {
    const Bytes seed = Hex(r.Get("SECRET")), pub = Hex(r.Get("PUBLIC")), msg = Hex(r.Get("MESSAGE"));
    const Bytes sig = Hex(r.Get("SIGNATURE")), context = Hex(r.Get("CONTEXT"));
    ByteString out;
    // Ed448 has the context as a regular input and allows it to be empty, so there is no separate
    // ctx function as there is for Ed25519.
    ASSERT_EQ(EdDsaEngine::SignEd448(msg.data(), Len(msg), context.data(), Len(context), pub.data(), 57, seed.data(),
                                     57, out),
              0);
    EXPECT_EQ(Of(out), sig) << r.Get("COUNT");
    EXPECT_EQ(EdDsaEngine::VerifyEd448(msg.data(), Len(msg), context.data(), Len(context), pub.data(), 57,
                                       sig.data(), 114),
              1);
    // Another context, or the ph domain, is another signature.
    const uint8_t other[1] = {'x'};
    EXPECT_EQ(EdDsaEngine::VerifyEd448(msg.data(), Len(msg), other, 1, pub.data(), 57, sig.data(), 114), 0);
  }
}

// Ed25519ctx, Ed25519ph, Ed448 with contexts and Ed448ph records made by
// @noble/curves (eddsa_variants.mjs): each signs to the recorded signature
// and verifies; the ph records carry the message, hashed here to the 64-byte
// prehash (SHA-512, SHAKE256) that the ph functions take.
TEST(EdDsaEngine, ContextAndPrehashVariantVectors) {
  auto records = cipher_test::ReadRsp(cipher_test::DataPath("edwards/eddsa_variants.txt"));
  ASSERT_GE(records.size(), 16u);
  for (const auto& r : records) {
    const std::string variant = r.Get("VARIANT");
    const Bytes seed = Hex(r.Get("SECRET")), pub = Hex(r.Get("PUBLIC")), msg = Hex(r.Get("MESSAGE"));
    const Bytes ctx = Hex(r.Get("CONTEXT")), sig = Hex(r.Get("SIGNATURE"));
    // Filled only for the two ph variants; the others sign the message itself and leave it unused.
    Bytes prehash(64);
    if (variant == "ed25519ph") {
      Sha512Digest sha;
      sha.Update(msg.data(), static_cast<unsigned>(msg.size()));
      // Final returns a pointer into the hash object, so the digest is copied out before that
      // object goes out of scope.
      std::memcpy(prehash.data(), sha.Final(), 64);
    } else if (variant == "ed448ph") {
      Shake256Hash shake;
      // SHAKE256 can produce output of any length, so the 512 bits (64 bytes) that Ed448ph expects
      // have to be requested.
      shake.SetOutputBits(512);
      shake.Update(msg.data(), Len(msg));
      std::memcpy(prehash.data(), shake.Final(), 64);
    }
    ByteString out;
    // A variant name that matches no branch leaves both at -1, and the checks below then fail
    // instead of skipping the record silently.
    int rc = -1, valid = -1;
    if (variant == "ed25519ctx") {
      rc = EdDsaEngine::SignEd25519ctx(msg.data(), Len(msg), ctx.data(), Len(ctx), pub.data(), 32, seed.data(), 32, out);
      valid = EdDsaEngine::VerifyEd25519ctx(msg.data(), Len(msg), ctx.data(), Len(ctx), pub.data(), 32, sig.data(), 64);
    } else if (variant == "ed25519ph") {
      rc = EdDsaEngine::SignEd25519ph(prehash.data(), 64, 1, ctx.data(), Len(ctx), pub.data(), 32, seed.data(), 32, out);
      valid = EdDsaEngine::VerifyEd25519ph(prehash.data(), 64, 1, ctx.data(), Len(ctx), pub.data(), 32, sig.data(), 64);
    } else if (variant == "ed448") {
      rc = EdDsaEngine::SignEd448(msg.data(), Len(msg), ctx.data(), Len(ctx), pub.data(), 57, seed.data(), 57, out);
      valid = EdDsaEngine::VerifyEd448(msg.data(), Len(msg), ctx.data(), Len(ctx), pub.data(), 57, sig.data(), 114);
    } else if (variant == "ed448ph") {
      rc = EdDsaEngine::SignEd448ph(prehash.data(), 64, 1, ctx.data(), Len(ctx), pub.data(), 57, seed.data(), 57, out);
      valid = EdDsaEngine::VerifyEd448ph(prehash.data(), 64, 1, ctx.data(), Len(ctx), pub.data(), 57, sig.data(), 114);
    }
    EXPECT_EQ(rc, 0) << r.Get("COUNT");
    EXPECT_EQ(Of(out), sig) << r.Get("COUNT") << " " << variant;
    EXPECT_EQ(valid, 1) << r.Get("COUNT") << " " << variant;
  }
}

TEST(EdDsaEngine, WycheproofVerification) {
  struct File {
    const char* name;
    bool ed448;
  };
  for (const File& file : {File{"wycheproof/ed25519_test.json", false}, File{"wycheproof/ed448_test.json", true}}) {
    auto root = cipher_test::LoadJson(file.name);
    int cases = 0;
    for (const auto& g : root["testGroups"].items) {
      const Bytes pub = Hex(g["publicKey"]["pk"].str);
      for (const auto& t : g["tests"].items) {
        ++cases;
        const Bytes msg = Hex(t["msg"].str), sig = Hex(t["sig"].str);
        // Key and signature lengths are passed as they stand in the file, so the verifier has to
        // reject wrong lengths itself. The Ed448 cases run with an empty context.
        const int ok = file.ed448 ? EdDsaEngine::VerifyEd448(msg.data(), Len(msg), nullptr, 0, pub.data(), Len(pub),
                                                             sig.data(), Len(sig))
                                  : EdDsaEngine::VerifyEd25519(msg.data(), Len(msg), pub.data(), Len(pub),
                                                               sig.data(), Len(sig));
        EXPECT_EQ(ok == 1, t["result"].str == "valid")
            << file.name << " tcId " << t["tcId"].Int() << " " << t["comment"].str;
      }
    }
    EXPECT_EQ(cases, root["numberOfTests"].Int());
  }
}

TEST(EdDsaEngine, PureSignaturesEqualOpenssl) {
  // The fixed seed gives the same keys and messages on each run, so a failure can be reproduced
  // from the printed index.
  std::mt19937 rng(8032);
  for (int i = 0; i < 16; ++i) {
    for (const bool ed448 : {false, true}) {
      const size_t size = ed448 ? 57 : 32;
      // Message lengths run from 0 to 105 in steps of 7, so the empty message is included.
      Bytes seed(size), msg(static_cast<size_t>(i * 7));
      for (auto& b : seed) b = static_cast<uint8_t>(rng());
      for (auto& b : msg) b = static_cast<uint8_t>(rng());
      EVP_PKEY* key = EVP_PKEY_new_raw_private_key(ed448 ? EVP_PKEY_ED448 : EVP_PKEY_ED25519, nullptr, seed.data(),
                                                   size);
      Bytes pub(size), theirs(2 * size);
      size_t len = size;
      EVP_PKEY_get_raw_public_key(key, pub.data(), &len);
      EVP_MD_CTX* ctx = EVP_MD_CTX_new();
      // No digest is named because EdDSA does its own hashing. For the same reason the message
      // goes in through one EVP_DigestSign call and not through updates.
      EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
      len = theirs.size();
      ASSERT_EQ(EVP_DigestSign(ctx, theirs.data(), &len, msg.data(), msg.size()), 1);
      EVP_MD_CTX_free(ctx);
      EVP_PKEY_free(key);
      ByteString ours;
      const int rc = ed448 ? EdDsaEngine::SignEd448(msg.data(), Len(msg), nullptr, 0, pub.data(), 57, seed.data(), 57,
                                                    ours)
                           : EdDsaEngine::SignEd25519(msg.data(), Len(msg), pub.data(), 32, seed.data(), 32, ours);
      ASSERT_EQ(rc, 0);
      EXPECT_EQ(Of(ours), theirs) << (ed448 ? "Ed448 " : "Ed25519 ") << i;
    }
  }
}

TEST(EdDsaEngine, ContextsPrehashesAndKeyCodes) {
  // An Ed25519 key pair from the first sign.input line.
  std::ifstream in(cipher_test::DataPath("edwards/ed25519_sign.input"));
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  // The first field is 128 hex digits long and a colon follows, so the public key starts at offset
  // 129.
  const Bytes seed = Hex(line.substr(0, 64)), pub = Hex(line.substr(129, 64));
  const Bytes msg = {'a', 'b', 'c'};
  Sha512Digest sha;
  sha.Update(msg.data(), 3);
  // The two Final calls supply the start and end of one range, so a repeated call must return the
  // same buffer with the digest unchanged.
  const Bytes prehash(sha.Final(), sha.Final() + 64);
  // The two long contexts sit on either side of the limit: 255 bytes is the longest allowed, 256
  // the first refused.
  const Bytes ctx = {'f', 'o', 'o'}, big(256, 'c'), max(255, 'c');
  ByteString out;
  // Ed25519ctx needs a context of at least one byte; an empty one gives the same code as one that
  // is too long. Ed25519ph has no such minimum and signs without a context below.
  EXPECT_EQ(EdDsaEngine::SignEd25519ctx(msg.data(), 3, ctx.data(), 0, pub.data(), 32, seed.data(), 32, out), 0x81005);
  EXPECT_EQ(EdDsaEngine::SignEd25519ctx(msg.data(), 3, big.data(), 256, pub.data(), 32, seed.data(), 32, out),
            0x81005);
  EXPECT_EQ(EdDsaEngine::SignEd25519ph(prehash.data(), 63, 1, nullptr, 0, pub.data(), 32, seed.data(), 32, out),
            0x81004);
  EXPECT_EQ(EdDsaEngine::SignEd25519ph(prehash.data(), 64, 1, big.data(), 256, pub.data(), 32, seed.data(), 32, out),
            0x81005);
  EXPECT_EQ(EdDsaEngine::SignEd25519(msg.data(), 3, pub.data(), 31, seed.data(), 32, out), 0x81000);
  // A public key that is not the seed's is refused, not hashed in.
  Bytes otherPub = pub;
  otherPub[0] ^= 1;
  // The public key is hashed into the challenge but does not affect R. Signing one message under
  // two public keys would give two S values for the same R, from which the private scalar can be
  // computed.
  EXPECT_EQ(EdDsaEngine::SignEd25519(msg.data(), 3, otherPub.data(), 32, seed.data(), 32, out), 0x81000);

  // ctx and ph round trips; each domain's signature belongs to it alone.
  ByteString withCtx, withPh, plain;
  ASSERT_EQ(EdDsaEngine::SignEd25519ctx(msg.data(), 3, ctx.data(), 3, pub.data(), 32, seed.data(), 32, withCtx), 0);
  ASSERT_EQ(EdDsaEngine::SignEd25519ph(prehash.data(), 64, 1, nullptr, 0, pub.data(), 32, seed.data(), 32, withPh), 0);
  ASSERT_EQ(EdDsaEngine::SignEd25519(msg.data(), 3, pub.data(), 32, seed.data(), 32, plain), 0);
  EXPECT_EQ(EdDsaEngine::VerifyEd25519ctx(msg.data(), 3, ctx.data(), 3, pub.data(), 32, withCtx.Bytes(), 64), 1);
  // The shortened context "fo" must not verify a signature made with "foo", so the context's full
  // length counts.
  EXPECT_EQ(EdDsaEngine::VerifyEd25519ctx(msg.data(), 3, ctx.data(), 2, pub.data(), 32, withCtx.Bytes(), 64), 0);
  EXPECT_EQ(EdDsaEngine::VerifyEd25519(msg.data(), 3, pub.data(), 32, withCtx.Bytes(), 64), 0);
  EXPECT_EQ(EdDsaEngine::VerifyEd25519ph(prehash.data(), 64, 1, nullptr, 0, pub.data(), 32, withPh.Bytes(), 64), 1);
  // Verification answers an overlong context with a plain 0, where signing returns 0x81005.
  EXPECT_EQ(EdDsaEngine::VerifyEd25519ph(prehash.data(), 64, 1, big.data(), 256, pub.data(), 32, withPh.Bytes(), 64),
            0);
  EXPECT_EQ(EdDsaEngine::VerifyEd25519(prehash.data(), 64, pub.data(), 32, withPh.Bytes(), 64), 0);
  EXPECT_NE(Of(plain), Of(withCtx));
  ASSERT_EQ(EdDsaEngine::SignEd25519ctx(msg.data(), 3, max.data(), 255, pub.data(), 32, seed.data(), 32, out), 0);
  EXPECT_EQ(EdDsaEngine::VerifyEd25519ctx(msg.data(), 3, max.data(), 255, pub.data(), 32, out.Bytes(), 64), 1);
  // A top bit of S set is refused.
  Bytes highS = Of(plain);
  // S is little-endian, so byte 63 is its highest. With the top bit set S is at least 2^255, far
  // above the group order of about 2^252, and must be rejected without being reduced first.
  highS[63] |= 0x80;
  EXPECT_EQ(EdDsaEngine::VerifyEd25519(msg.data(), 3, pub.data(), 32, highS.data(), 64), 0);

  // Ed448: ph round trip, codes, a non-zero last byte.
  auto records = cipher_test::ReadRsp(cipher_test::DataPath("edwards/ed448_rfc8032.txt"));
  const Bytes seed448 = Hex(records[0].Get("SECRET")), pub448 = Hex(records[0].Get("PUBLIC"));
  ByteString ph448;
  // The prehash here came from SHA-512 and not SHAKE256. The engine sees just 64 bytes and cannot
  // tell which hash made them, so choosing the right one is up to the caller.
  ASSERT_EQ(EdDsaEngine::SignEd448ph(prehash.data(), 64, 1, ctx.data(), 3, pub448.data(), 57, seed448.data(), 57,
                                     ph448),
            0);
  EXPECT_EQ(EdDsaEngine::VerifyEd448ph(prehash.data(), 64, 1, ctx.data(), 3, pub448.data(), 57, ph448.Bytes(), 114),
            1);
  // Key, context and signed bytes are all the same here; only the marker for the ph variant
  // differs, and that alone must make the check fail.
  EXPECT_EQ(EdDsaEngine::VerifyEd448(prehash.data(), 64, ctx.data(), 3, pub448.data(), 57, ph448.Bytes(), 114), 0);
  EXPECT_EQ(EdDsaEngine::SignEd448ph(prehash.data(), 32, 1, nullptr, 0, pub448.data(), 57, seed448.data(), 57, out),
            0x81004);
  EXPECT_EQ(EdDsaEngine::SignEd448(msg.data(), 3, big.data(), 256, pub448.data(), 57, seed448.data(), 57, out),
            0x81005);
  // The seed is passed with 56 bytes, one short of the Ed448 length, and gives the same key code
  // as a bad Ed25519 key.
  EXPECT_EQ(EdDsaEngine::SignEd448(msg.data(), 3, nullptr, 0, pub448.data(), 57, seed448.data(), 56, out), 0x81000);
  ASSERT_EQ(EdDsaEngine::SignEd448(msg.data(), 3, nullptr, 0, pub448.data(), 57, seed448.data(), 57, out), 0);
  Bytes last = Of(out);
  // An Ed448 signature is two halves of 57 bytes. The group order is below 2^446, so the last byte
  // of S is 0 in a valid signature, and any other value must be refused.
  last[113] = 1;
  EXPECT_EQ(EdDsaEngine::VerifyEd448(msg.data(), 3, nullptr, 0, pub448.data(), 57, last.data(), 114), 0);
}

}  // namespace
}  // namespace velquor
