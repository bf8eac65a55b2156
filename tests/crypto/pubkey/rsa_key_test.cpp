// The RSA key record and key generation: component fitting (never dropping a
// nonzero byte), the size of n, CRT completion, and generated keys of every
// accepted size checked by `openssl pkey -check`.
#include <gtest/gtest.h>

#include "crypto/pubkey/big_integer_bytes.h"
#include "crypto/pubkey/pubkey_test_util.h"
#include "crypto/pubkey/rsa_engine.h"
#include "tool_oracle.h"

namespace {

using namespace pubkey_test;
using velquor::ByteString;
using velquor::KeyMaterialBase;
using velquor::RsaEngine;
using velquor::RsaKey;

TEST(RsaKey, PadComponentKeepsTheValue) {
  struct Case {
    const char* value;
    int width;
    int code;
    const char* result;
  };
  const Case cases[] = {
      {"", 4, 0, ""},                  // absent stays absent
      {"0102", 4, 0, "00000102"},
      {"00000102", 2, 0, "0102"},      // zero bytes dropped
      {"00ff", 1, 0, "ff"},
      {"010203", 2, 446, "010203"},    // a nonzero byte would be lost: refused, unchanged
      {"00010203", 2, 446, "00010203"},
  };
  for (const Case& c : cases) {
    ByteString v = BS(Hex(c.value));
    EXPECT_EQ(KeyMaterialBase::PadComponent(c.width, v), c.code) << c.value;
    EXPECT_EQ(ToHex(ToBytes(v)), c.result) << c.value;
  }
}

TEST(RsaKey, ModulusSizeIsTheByteLengthOfN) {
  struct Case {
    Bytes n;
    int size;
  };
  Bytes n2048(256, 0xC5), n1000(125, 0x8F);
  n1000[0] = 0x80;
  Bytes signByte = n2048, twoZeros = n2048;
  signByte.insert(signByte.begin(), 0);
  twoZeros.insert(twoZeros.begin(), 2, 0);
  for (const Case& c : {Case{n2048, 256}, Case{signByte, 256}, Case{twoZeros, 256}, Case{n1000, 125},
                        Case{Bytes(3, 0), 3}, Case{Bytes(), 0}}) {
    RsaKey key;
    key.n = BS(c.n);
    EXPECT_EQ(key.ModulusSizeBytes(), c.size) << c.n.size();
  }
}

// DER-read components (sign bytes) and a 1000-bit key (63-byte primes) are
// brought to k and (k + 1) / 2 bytes without changing a value; unbalanced
// primes wider than the half are refused instead of cut.
TEST(RsaKey, PadComponents) {
  RsaKey key;
  Bytes n(256, 0xC1), p(128, 0x91), e = {1, 0, 1};
  n.insert(n.begin(), 0);
  p.insert(p.begin(), 0);
  key.n = BS(n), key.p = BS(p), key.q = BS(p), key.e = BS(e), key.d = BS(Bytes(255, 7));
  ASSERT_EQ(key.PadComponents(), 0);
  EXPECT_EQ(key.n.Length(), 256);
  EXPECT_EQ(key.p.Length(), 128);
  EXPECT_EQ(key.q.Length(), 128);
  EXPECT_EQ(key.d.Length(), 256);
  EXPECT_EQ(key.e.Length(), 3);

  RsaKey small;
  small.n = BS(Bytes(125, 0x81));
  small.p = BS(Bytes(63, 0x82));
  small.dP = BS(Bytes(60, 0x83));
  ASSERT_EQ(small.PadComponents(), 0);
  EXPECT_EQ(small.n.Length(), 125);
  EXPECT_EQ(small.p.Length(), 63);
  EXPECT_EQ(small.dP.Length(), 63);

  RsaKey unbalanced;
  unbalanced.n = BS(Bytes(128, 0x81));
  unbalanced.p = BS(Bytes(70, 0x82));
  EXPECT_EQ(unbalanced.PadComponents(), 446);
  EXPECT_EQ(unbalanced.p.Length(), 70);
  RsaKey none;
  EXPECT_EQ(none.PadComponents(), 1101);
}

TEST(RsaKey, CrtCompletion) {
  RsaEngine generator;
  generator.keySizeBits = 1024;
  RsaKey full;
  ASSERT_EQ(generator.GenerateKey(1, full), 0);
  // Only the empty CRT fields are filled; a present dP is kept.
  RsaKey partial;
  partial.CopyFrom(full);
  partial.dQ.Clear();
  partial.qInv.Clear();
  partial.dP = BS(Bytes(1, 5));
  ASSERT_EQ(partial.ComputeCrtValues(), 0);
  EXPECT_EQ(ToHex(ToBytes(partial.dP)), "05");
  EXPECT_EQ(velquor::UnsignedFromBytes(partial.dQ).Equals(velquor::UnsignedFromBytes(full.dQ)), 1);
  EXPECT_EQ(velquor::UnsignedFromBytes(partial.qInv).Equals(velquor::UnsignedFromBytes(full.qInv)), 1);
  // Recomputing replaces the wrong dP.
  ASSERT_EQ(partial.RecomputeCrtValues(), 0);
  EXPECT_EQ(velquor::UnsignedFromBytes(partial.dP).Equals(velquor::UnsignedFromBytes(full.dP)), 1);
  // Without d nothing is computed.
  RsaKey noD;
  noD.CopyFrom(full);
  noD.d.Clear();
  noD.dP.Clear();
  EXPECT_EQ(noD.ComputeCrtValues(), 0);
  EXPECT_TRUE(noD.dP.IsEmpty());
  // Copying a public key empties the private fields of the target.
  RsaKey pub;
  pub.n.CopyFrom(full.n);
  pub.e.CopyFrom(full.e);
  partial.CopyFrom(pub);
  EXPECT_TRUE(partial.d.IsEmpty() && partial.p.IsEmpty() && partial.qInv.IsEmpty());
}

TEST(RsaKeyGeneration, KeySizeCheck) {
  RsaEngine rsa;
  for (int bits : {384, 1024, 1000, 4096}) EXPECT_EQ(rsa.CheckKeySize(bits), 0) << bits;
  for (int bits : {383, 376, 4104, 1020, 0}) EXPECT_EQ(rsa.CheckKeySize(bits), 1206) << bits;
}

// Generated keys: exact size, e = 65537, p <= q of half the size, minimal
// components, and openssl's own check of the whole key passes.
TEST(RsaKeyGeneration, GeneratedKeysPassTheOpensslCheck) {
  const bool haveOpenssl = velquor::testing_oracle::HaveTool("openssl");
  for (int bits : {384, 1000, 2048, 3072}) {
    RsaEngine engine;
    engine.keySizeBits = bits;
    RsaKey key;
    ASSERT_EQ(engine.GenerateKey(1, key), 0) << bits;
    EXPECT_EQ(velquor::UnsignedFromBytes(key.n).BitLength(), bits);
    EXPECT_EQ(ToHex(ToBytes(key.e)), "010001");
    EXPECT_LE(velquor::UnsignedFromBytes(key.p).CompareTo(velquor::UnsignedFromBytes(key.q)), 0);
    EXPECT_EQ(key.p.Length(), bits / 16 + (bits % 16 != 0));
    for (const ByteString* c : {&key.n, &key.e, &key.p, &key.q, &key.d, &key.dP, &key.dQ, &key.qInv}) {
      ASSERT_FALSE(c->IsEmpty());
      EXPECT_NE(c->Bytes()[0], 0) << bits;
    }
    // The key works: a signature verifies, a ciphertext decrypts.
    RsaEngine user;
    ASSERT_EQ(user.SetKey(key), 0);
    const Bytes digest(20, 9);
    ByteString sig;
    int32_t result = 0;
    ASSERT_EQ(user.Sign(digest.data(), 20, "SHA1", sig, 0, 0), 0);
    ASSERT_EQ(user.Verify(digest.data(), 20, "SHA1", sig.Bytes(), sig.Length(), result, 0, 0, 1), 0);
    EXPECT_EQ(result, 1);
    if (haveOpenssl) {
      std::string out;
      EXPECT_TRUE(velquor::testing_oracle::RunWithFile("openssl pkey -check -noout 2>&1 -in", RsaPem(key), &out))
          << bits << ": " << out;
      EXPECT_NE(out.find("valid"), std::string::npos) << out;
    }
  }
}

// Many small keys in a row: each has n of the full size and p <= q.
TEST(RsaKeyGeneration, ManySmallKeys) {
  for (int i = 0; i < 30; ++i) {
    RsaEngine engine;
    engine.keySizeBits = 384;
    RsaKey key;
    ASSERT_EQ(engine.GenerateKey(1, key), 0);
    ASSERT_EQ(velquor::UnsignedFromBytes(key.n).BitLength(), 384) << i;
    ASSERT_LE(velquor::UnsignedFromBytes(key.p).CompareTo(velquor::UnsignedFromBytes(key.q)), 0) << i;
  }
}

// An engine that holds a key exports it instead of generating one.
TEST(RsaKeyGeneration, EngineWithAKeyExportsIt) {
  RsaEngine first;
  first.keySizeBits = 512;
  RsaKey key, again;
  ASSERT_EQ(first.GenerateKey(1, key), 0);
  RsaEngine second;
  ASSERT_EQ(second.SetKey(key), 0);
  ASSERT_EQ(second.GenerateKey(0, again), 0);
  EXPECT_EQ(ToBytes(again.n), ToBytes(key.n));
  EXPECT_TRUE(again.d.IsEmpty());
  // An odd size cannot be two primes of half the size: refused, not looped on.
  RsaEngine odd;
  odd.keySizeBits = 1025;
  EXPECT_EQ(odd.GenerateKey(1, again), 1206);
}

}  // namespace
