// The RSA engine's own behaviour: its codes, the encodings it builds, the
// private operation with and without CRT and blinding, the malleability and
// padding-oracle repairs, sizes that are not a multiple of 64 bits, OAEP and
// the padding selector, and interoperation with libcrypto and the openssl
// command in both directions.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <random>
#include <vector>

#include "crypto/pubkey/big_integer_bytes.h"
#include "crypto/pubkey/pubkey_test_util.h"
#include "crypto/pubkey/rsa_engine.h"
#include "tool_oracle.h"

namespace {

using namespace pubkey_test;
using velquor::ByteString;
using velquor::RsaEngine;
using velquor::RsaKey;
namespace codes = velquor::rsa_codes;

// One OpenSSL key per size, shared by the tests (generation is the slow part).
EVP_PKEY* PeerKey(int bits) {
  static EvpKeyCache cache;
  auto& keys = cache.keys;
  auto it = keys.find(bits);
  if (it != keys.end()) return it->second;
  // Odd sizes can come out one bit short; generate until the size is exact.
  EVP_PKEY* key = nullptr;
  for (int attempt = 0; attempt < 20 && (key == nullptr || EVP_PKEY_get_bits(key) != bits); ++attempt) {
    EVP_PKEY_free(key);
    key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(bits));
  }
  keys[bits] = key;
  return key;
}

void KeyOf(int bits, RsaKey& key) { FromEvp(PeerKey(bits), key); }

Bytes SignWith(RsaEngine& engine, const Bytes& digest, const char* hash, int pss = 0, int salt = -1) {
  ByteString out;
  EXPECT_EQ(engine.Sign(digest.data(), static_cast<int>(digest.size()), hash, out, pss, salt), 0);
  return ToBytes(out);
}

int VerifyWith(RsaEngine& engine, const Bytes& digest, const char* hash, const Bytes& sig, int pss = 0,
               int salt = -1, int check = 1) {
  int32_t result = -1;
  const int rc = engine.Verify(digest.data(), static_cast<int>(digest.size()), hash, sig.data(),
                               static_cast<int>(sig.size()), result, pss, salt, check);
  return rc != 0 ? -rc : result;
}

TEST(RsaEngine, SetKeyCodes) {
  RsaKey full;
  KeyOf(2048, full);
  struct Case {
    const char* name;
    void (*edit)(RsaKey&);
    int code;
  };
  const Case cases[] = {
      {"no n", [](RsaKey& k) { k.n.Clear(); }, codes::kNoModulus},
      {"n zero", [](RsaKey& k) { k.n = BS(Bytes(256, 0)); }, codes::kZeroModulus},
      {"no e and no d", [](RsaKey& k) { k.e.Clear(), k.d.Clear(); }, codes::kNoExponent},
      {"e zero", [](RsaKey& k) { k.e = BS(Bytes(3, 0)); }, codes::kZeroPublicExponent},
      {"d zero", [](RsaKey& k) { k.d = BS(Bytes(1, 0)); }, codes::kZeroPrivateExponent},
      {"n and d only", [](RsaKey& k) { k.e.Clear(), k.p.Clear(), k.q.Clear(), k.dP.Clear(), k.dQ.Clear(), k.qInv.Clear(); }, 0},
  };
  for (const Case& c : cases) {
    RsaKey k;
    k.CopyFrom(full);
    c.edit(k);
    RsaEngine engine;
    EXPECT_EQ(engine.SetKey(k), c.code) << c.name;
    if (c.code != 0) {
      EXPECT_TRUE(engine.key.n.IsEmpty()) << c.name;
    }
  }
  // A key with n and d but no e signs, and its public operations answer 1110.
  RsaKey k;
  k.n.CopyFrom(full.n);
  k.d.CopyFrom(full.d);
  RsaEngine engine;
  ASSERT_EQ(engine.SetKey(k), 0);
  const Bytes digest(32, 7);
  EXPECT_EQ(SignWith(engine, digest, "SHA256").size(), 256u);
  EXPECT_EQ(VerifyWith(engine, digest, "SHA256", Bytes(256, 1)), -codes::kNoPublicKey);
  ByteString out;
  EXPECT_EQ(engine.Encrypt(digest.data(), 32, out), codes::kNoPublicKey);
}

TEST(RsaEngine, OperationCodes) {
  RsaKey key;
  KeyOf(1024, key);
  RsaEngine engine;
  ASSERT_EQ(engine.SetKey(key), 0);
  const Bytes d32(32, 1), d20(20, 1), sig(128, 1), big(118, 1);
  ByteString out;
  int32_t result = 0;
  EXPECT_EQ(engine.Sign(d32.data(), 32, "SHA-256", out, 0, 0), codes::kUnknownDigestInfo);
  EXPECT_EQ(engine.Sign(nullptr, 0, "SHA256", out, 0, 0), codes::kNoDigest);
  EXPECT_EQ(engine.Sign(d20.data(), 20, "SHA256", out, 0, 0), codes::kDigestLengthMismatch);
  EXPECT_EQ(engine.Sign(big.data(), 118, "RAW", out, 0, 0), codes::kModulusTooSmall);
  EXPECT_EQ(engine.Sign(d32.data(), 32, "NOSUCH", out, 1, -1), velquor::kUnsupportedAlgorithm);
  EXPECT_EQ(engine.Sign(d32.data(), 32, "SHA-256", out, 1, 95), codes::kModulusTooSmall);
  EXPECT_EQ(engine.Verify(d32.data(), 32, "SHA256", nullptr, 0, result, 0, 0, 1), codes::kNoSignature);
  EXPECT_EQ(engine.Verify(d32.data(), 32, "SHA256", sig.data(), 127, result, 1, -1, 0), codes::kPssMismatch);
  EXPECT_EQ(engine.Verify(d32.data(), 32, "SHA256", sig.data(), 128, result, 1, -1, 0), codes::kPssMismatch);
  EXPECT_EQ(out.Length(), 0);
  EXPECT_EQ(engine.Encrypt(nullptr, 0, out), codes::kNoInput);
  EXPECT_EQ(engine.Encrypt(big.data(), 118, out), codes::kMessageTooLong);
  EXPECT_EQ(engine.Encrypt(big.data(), 117, out), 0);  // k - 11
  EXPECT_EQ(out.Length(), 128);
  ByteString mask;
  EXPECT_EQ(RsaEngine::Mgf1(d32.data(), 32, "SHA1", -1, mask), codes::kNoInput);
  RsaEngine empty;
  EXPECT_EQ(empty.Sign(d32.data(), 32, "SHA256", out, 0, 0), codes::kNoPublicKey);
  EXPECT_EQ(empty.Decrypt(sig.data(), 128, out), codes::kNoPublicKey);
  RsaKey crtOnly;
  crtOnly.n.CopyFrom(key.n);
  crtOnly.e.CopyFrom(key.e);
  crtOnly.p.CopyFrom(key.p);  // q missing: neither CRT nor d
  ASSERT_EQ(empty.SetKey(crtOnly), 0);
  EXPECT_EQ(empty.Sign(d32.data(), 32, "SHA256", out, 0, 0), codes::kNoPrivateKey);
}

// EM = 00 01, 202 bytes FF, 00, the SHA-256 DigestInfo, the digest; and the
// one-byte and empty prefixes of MD5SHA1 and RAW are not written.
TEST(RsaEngine, Pkcs1v15EncodingAndDigestInfoTable) {
  RsaKey key;
  KeyOf(2048, key);
  RsaEngine engine;
  ASSERT_EQ(engine.SetKey(key), 0);
  const Bytes digest(32, 0xAB), md5sha1(36, 0xCD);
  struct Case {
    const char* hash;
    const Bytes* digest;
    size_t tLength;
  };
  for (const Case& c : {Case{"sha256", &digest, 19 + 32}, Case{"MD5SHA1", &md5sha1, 36}, Case{"RAW", &digest, 32}}) {
    const Bytes sig = SignWith(engine, *c.digest, c.hash);
    ASSERT_EQ(sig.size(), 256u);
    ByteString em;
    ASSERT_EQ(engine.PublicOperation(sig.data(), 256, em), 0);
    const Bytes e = ToBytes(em);
    EXPECT_EQ(e[0], 0);
    EXPECT_EQ(e[1], 1);
    for (size_t i = 2; i < 256 - c.tLength - 1; ++i) ASSERT_EQ(e[i], 0xFF) << c.hash << " " << i;
    EXPECT_EQ(e[256 - c.tLength - 1], 0) << c.hash;
    EXPECT_EQ(Bytes(e.end() - static_cast<long>(c.digest->size()), e.end()), *c.digest);
    EXPECT_EQ(VerifyWith(engine, *c.digest, c.hash, sig), 1) << c.hash;
  }
  // Each DigestInfo prefix is the one OpenSSL puts in its signatures.
  EVP_PKEY* peer = PeerKey(2048);
  for (const char* hash : {"SHA1", "MD5", "SHA224", "SHA256", "SHA384", "SHA512", "RIPEMD160"}) {
    const Bytes d = Digest(hash, Bytes(3, 'a'));
    const Bytes sig = EvpSign(peer, hash, RSA_PKCS1_PADDING, 0, d);
    ASSERT_FALSE(sig.empty()) << hash;
    ByteString em, prefix;
    ASSERT_EQ(engine.PublicOperation(sig.data(), 256, em), 0);
    ASSERT_EQ(RsaEngine::AppendDigestInfoPrefix(hash, prefix), 0);
    const Bytes e = ToBytes(em);
    EXPECT_EQ(ToHex(Bytes(e.end() - static_cast<long>(d.size() + prefix.Length()), e.end() - static_cast<long>(d.size()))),
              ToHex(ToBytes(prefix)))
        << hash;
  }
  ByteString prefix;
  EXPECT_EQ(RsaEngine::AppendDigestInfoPrefix(nullptr, prefix), 0);
  EXPECT_EQ(prefix.Length(), 15);  // SHA-1
}

// A DigestInfo without NULL parameters verifies with and without the check;
// a wrong OID verifies only without it; garbage in the padding never does.
TEST(RsaEngine, Pkcs1v15VerificationForms) {
  RsaKey key;
  KeyOf(2048, key);
  RsaEngine engine;
  ASSERT_EQ(engine.SetKey(key), 0);
  const Bytes digest = Digest("SHA256", Bytes(5, 'x'));
  ByteString prefix;
  RsaEngine::AppendDigestInfoPrefix("SHA256", prefix);
  auto signEm = [&](const Bytes& em) {
    ByteString s;
    EXPECT_EQ(engine.PrivateOperation(em.data(), static_cast<int>(em.size()), s), 0);
    RsaEngine::LeftPadToLength(s, 256);
    return ToBytes(s);
  };
  auto build = [&](Bytes t) {
    Bytes em(256, 0xFF);
    em[0] = 0;
    em[1] = 1;
    em[256 - t.size() - 1] = 0;
    std::copy(t.begin(), t.end(), em.end() - static_cast<long>(t.size()));
    return em;
  };
  Bytes info = ToBytes(prefix);
  Bytes t = info;
  t.insert(t.end(), digest.begin(), digest.end());
  ByteString stripped;
  stripped.CopyFrom(prefix);
  RsaEngine::StripDigestInfoNullParameters(stripped);
  Bytes tNoNull = ToBytes(stripped);
  tNoNull.insert(tNoNull.end(), digest.begin(), digest.end());
  Bytes tWrongOid = t;
  tWrongOid[14] ^= 0x01;  // last OID byte: another hash
  Bytes garbage = build(t);
  garbage[100] = 0x00;  // the FF run ends early: 00 ... 00 T
  Bytes shortRun = build(t);
  std::fill(shortRun.begin() + 2, shortRun.begin() + 9, 0x01);
  struct Case {
    const char* name;
    Bytes em;
    int checked, unchecked;
  };
  const Case cases[] = {
      {"with NULL", build(t), 1, 1},
      {"without NULL", build(tNoNull), 1, 1},
      {"wrong OID", build(tWrongOid), 0, 1},
      {"zero inside the FF run", garbage, 0, 0},
      {"padding not FF", shortRun, 0, 0},
  };
  for (const Case& c : cases) {
    const Bytes sig = signEm(c.em);
    EXPECT_EQ(VerifyWith(engine, digest, "SHA256", sig, 0, 0, 1), c.checked) << c.name;
    EXPECT_EQ(VerifyWith(engine, digest, "SHA256", sig, 0, 0, 0), c.unchecked) << c.name;
  }
  EXPECT_EQ(VerifyWith(engine, Bytes(20, 1), "SHA256", Bytes(256, 1)), -codes::kDigestLengthMismatch);
}

// s + n, s with a zero byte in front and s cut by one byte are the same
// number modulo n, or no number of k bytes: none of them is a signature.
TEST(RsaEngine, RejectsMalleatedSignatures) {
  RsaKey key;
  KeyOf(2048, key);
  RsaEngine engine;
  ASSERT_EQ(engine.SetKey(key), 0);
  const Bytes digest = Digest("SHA256", Bytes(1, 'm'));
  for (int pss : {0, 1}) {
    Bytes sig = SignWith(engine, digest, "SHA256", pss, 32);
    ASSERT_EQ(VerifyWith(engine, digest, "SHA256", sig, pss, 32), 1);
    // s + n as k + 1 bytes.
    const velquor::BigInteger sum = velquor::UnsignedFromBytes(sig.data(), 256).Add(velquor::UnsignedFromBytes(key.n));
    ByteString sumBytes;
    velquor::ToUnsignedBytes(sum, 257, sumBytes);
    Bytes zeroFirst(1, 0);
    zeroFirst.insert(zeroFirst.end(), sig.begin(), sig.end());
    for (const Bytes& bad : {ToBytes(sumBytes), zeroFirst, Bytes(sig.begin() + 1, sig.end()), ToBytes(key.n)}) {
      const int r = VerifyWith(engine, digest, "SHA256", bad, pss, 32);
      EXPECT_EQ(r, pss ? -codes::kPssMismatch : 0) << "pss " << pss << " length " << bad.size();
    }
  }
}

// CRT, d alone, blinded and unblinded: one result for every input.
TEST(RsaEngine, CrtAndPlainPrivateOperationsAgree) {
  RsaKey full;
  KeyOf(2048, full);
  RsaKey plainKey, crtKey;
  plainKey.n.CopyFrom(full.n), plainKey.e.CopyFrom(full.e), plainKey.d.CopyFrom(full.d);
  crtKey.CopyFrom(full);
  crtKey.d.Clear();
  RsaEngine plain, crt;
  ASSERT_EQ(plain.SetKey(plainKey), 0);
  ASSERT_EQ(crt.SetKey(crtKey), 0);
  std::mt19937 rng(19);
  for (int i = 0; i < 40; ++i) {  // beyond one refresh of the blinding pair
    Bytes c(256);
    for (auto& b : c) b = static_cast<uint8_t>(rng());
    c[0] &= 0x7F;
    if (i == 0) std::fill(c.begin(), c.end() - 1, 0);  // c = small
    ByteString a, b, u0, u1;
    ASSERT_EQ(plain.PrivateOperation(c.data(), 256, a), 0);
    ASSERT_EQ(crt.PrivateOperation(c.data(), 256, b), 0);
    ASSERT_EQ(crt.PrivateOperationUnblinded(c.data(), 256, 1, u0), 0);
    ASSERT_EQ(plain.PrivateOperationUnblinded(c.data(), 256, 0, u1), 0);
    EXPECT_EQ(ToHex(ToBytes(a)), ToHex(ToBytes(b))) << i;
    EXPECT_EQ(ToHex(ToBytes(a)), ToHex(ToBytes(u0))) << i;
    EXPECT_EQ(ToHex(ToBytes(a)), ToHex(ToBytes(u1))) << i;
  }
  const Bytes digest(48, 3);
  EXPECT_EQ(SignWith(plain, digest, "SHA384"), SignWith(crt, digest, "SHA384"));
}

// A TLS server signs each handshake with an engine of its own: the blinding
// pairs kept between engines stay matched to their key, through a refresh
// of one key's pair and while more keys take turns than pairs are kept.
TEST(RsaEngine, BlindingPairsKeptAcrossEngines) {
  constexpr int kKeys = 10;
  std::vector<RsaKey> keys(kKeys);
  for (RsaKey& key : keys) {
    EVP_PKEY* made = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(1024));
    ASSERT_NE(made, nullptr);
    FromEvp(made, key);
    EVP_PKEY_free(made);
  }
  std::mt19937 rng(23);
  for (int i = 0; i < 80; ++i) {
    // Every other operation on the first key (beyond one refresh of its
    // pair), the others in turn.
    const RsaKey& key = keys[i % 2 == 0 ? 0 : 1 + (i / 2) % (kKeys - 1)];
    RsaEngine engine;
    ASSERT_EQ(engine.SetKey(key), 0);
    Bytes c(128);
    for (auto& b : c) b = static_cast<uint8_t>(rng());
    c[0] &= 0x3F;
    ByteString blinded, plain;
    ASSERT_EQ(engine.PrivateOperation(c.data(), 128, blinded), 0);
    ASSERT_EQ(engine.PrivateOperationUnblinded(c.data(), 128, 1, plain), 0);
    EXPECT_EQ(ToHex(ToBytes(blinded)), ToHex(ToBytes(plain))) << i;
  }
}

// Decryption: block type 1, short padding, no separator, a zero byte first
// and a good block give one code for every fault.
TEST(RsaEngine, DecryptionPaddingFaultsShareOneCode) {
  RsaKey key;
  KeyOf(1024, key);
  RsaEngine engine;
  ASSERT_EQ(engine.SetKey(key), 0);
  auto encryptRaw = [&](const Bytes& em) {
    ByteString c;
    EXPECT_EQ(engine.PublicOperation(em.data(), static_cast<int>(em.size()), c), 0);
    return ToBytes(c);
  };
  auto block = [](uint8_t type, int psLen, bool separator) {
    Bytes em(128, 0x5A);
    em[0] = 0;
    em[1] = type;
    if (separator) em[static_cast<size_t>(2 + psLen)] = 0;
    return em;
  };
  struct Case {
    const char* name;
    Bytes em;
    int code;
    size_t messageLength;
  };
  Bytes firstNonzero = block(2, 8, true);
  firstNonzero[0] = 1;
  const Case cases[] = {
      {"type 2, 8 bytes of padding", block(2, 8, true), 0, 128 - 11},
      {"type 2, message empty", block(2, 125, true), 0, 0},
      {"type 1", block(1, 8, true), codes::kBadPadding, 0},
      {"type 3", block(3, 8, true), codes::kBadPadding, 0},
      {"7 bytes of padding", block(2, 7, true), codes::kBadPadding, 0},
      {"no separator", block(2, 0, false), codes::kBadPadding, 0},
      {"first byte not zero", firstNonzero, codes::kBadPadding, 0},
  };
  for (const Case& c : cases) {
    ByteString out;
    const Bytes ct = encryptRaw(c.em);
    EXPECT_EQ(engine.Decrypt(ct.data(), static_cast<int>(ct.size()), out), c.code) << c.name;
    EXPECT_EQ(static_cast<size_t>(out.Length()), c.messageLength) << c.name;
  }
}

// Sizes that are no multiple of 64 bits: k is the byte length of n (a
// 1000-bit key has k = 125), and PSS on a 1033-bit modulus has emLen < k.
TEST(RsaEngine, ModulusSizesOutsideMultiplesOf64) {
  for (int bits : {1000, 1033}) {
    RsaKey key;
    KeyOf(bits, key);
    RsaEngine engine;
    ASSERT_EQ(engine.SetKey(key), 0);
    const int k = (bits + 7) / 8;
    EXPECT_EQ(key.ModulusSizeBytes(), k);
    EXPECT_EQ(engine.ModulusBytes(), k);
    const Bytes digest = Digest("SHA256", Bytes(2, 'q'));
    EVP_PKEY* peer = PeerKey(bits);
    for (int pss : {0, 1}) {
      const Bytes sig = SignWith(engine, digest, "SHA256", pss, -1);
      ASSERT_EQ(sig.size(), static_cast<size_t>(k));
      EXPECT_TRUE(EvpVerify(peer, "SHA256", pss ? RSA_PKCS1_PSS_PADDING : RSA_PKCS1_PADDING, 32, digest, sig))
          << bits << " pss " << pss;
    }
    const Bytes msg(static_cast<size_t>(k - 11), 0x42);
    ByteString ct, pt;
    ASSERT_EQ(engine.Encrypt(msg.data(), k - 11, ct), 0);
    ASSERT_EQ(engine.Decrypt(ct.Bytes(), ct.Length(), pt), 0);
    EXPECT_EQ(ToBytes(pt), msg);
  }
}

// Both directions with libcrypto, every DigestInfo hash and PSS with the
// salt of the digest length; and encryption both ways.
TEST(RsaEngine, InteroperatesWithLibcrypto) {
  for (int bits : {2048, 3072}) {
    RsaKey key;
    KeyOf(bits, key);
    RsaEngine engine;
    ASSERT_EQ(engine.SetKey(key), 0);
    EVP_PKEY* peer = PeerKey(bits);
    for (const char* hash : {"SHA1", "SHA224", "SHA256", "SHA384", "SHA512", "MD5"}) {
      const Bytes digest = Digest(hash, Bytes(7, 'i'));
      for (int pss : {0, 1}) {
        if (pss && std::string(hash) == "MD5") continue;
        const int padding = pss ? RSA_PKCS1_PSS_PADDING : RSA_PKCS1_PADDING;
        const Bytes ours = SignWith(engine, digest, hash, pss, -1);
        EXPECT_TRUE(EvpVerify(peer, hash, padding, static_cast<int>(digest.size()), digest, ours)) << hash << pss;
        const Bytes theirs = EvpSign(peer, hash, padding, static_cast<int>(digest.size()), digest);
        EXPECT_EQ(VerifyWith(engine, digest, hash, theirs, pss, -1), 1) << hash << pss;
      }
    }
    const Bytes msg(48, 0x17);
    ByteString ct;
    ASSERT_EQ(engine.Encrypt(msg.data(), 48, ct), 0);
    Bytes pt(static_cast<size_t>(ct.Length()));
    size_t ptLen = pt.size();
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(peer, nullptr);
    EVP_PKEY_decrypt_init(ctx);
    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
    ASSERT_EQ(EVP_PKEY_decrypt(ctx, pt.data(), &ptLen, ct.Bytes(), static_cast<size_t>(ct.Length())), 1);
    EXPECT_EQ(Bytes(pt.begin(), pt.begin() + static_cast<long>(ptLen)), msg);
    Bytes theirCt(static_cast<size_t>(ct.Length()));
    size_t ctLen = theirCt.size();
    EVP_PKEY_encrypt_init(ctx);
    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
    ASSERT_EQ(EVP_PKEY_encrypt(ctx, theirCt.data(), &ctLen, msg.data(), msg.size()), 1);
    EVP_PKEY_CTX_free(ctx);
    ByteString ours;
    ASSERT_EQ(engine.Decrypt(theirCt.data(), static_cast<int>(ctLen), ours), 0);
    EXPECT_EQ(ToBytes(ours), msg);
  }
}

// PSS whose MGF1 hash is not the message hash, both ways with libcrypto;
// the same signature checked with MGF1 over the message hash answers 1119.
TEST(RsaEngine, PssWithAnotherMaskHash) {
  RsaKey key;
  KeyOf(2048, key);
  RsaEngine engine;
  ASSERT_EQ(engine.SetKey(key), 0);
  EVP_PKEY* peer = PeerKey(2048);
  const struct {
    const char* hash;
    const char* mgf;
  } rows[] = {{"SHA256", "SHA1"}, {"SHA1", "SHA256"}, {"SHA512", "SHA256"}, {"SHA384", "SHA512"}, {"SHA224", "SHA1"}};
  for (const auto& row : rows) {
    const std::string id = std::string(row.hash) + " with MGF1 " + row.mgf;
    const Bytes digest = Digest(row.hash, Bytes(9, 'm'));
    const int salt = static_cast<int>(digest.size());
    ByteString ours;
    ASSERT_EQ(engine.Sign(digest.data(), salt, row.hash, ours, 1, -1, row.mgf), 0) << id;
    EXPECT_TRUE(EvpVerify(peer, row.hash, RSA_PKCS1_PSS_PADDING, salt, digest, ToBytes(ours), row.mgf)) << id;
    EXPECT_FALSE(EvpVerify(peer, row.hash, RSA_PKCS1_PSS_PADDING, salt, digest, ToBytes(ours))) << id;
    const Bytes theirs = EvpSign(peer, row.hash, RSA_PKCS1_PSS_PADDING, salt, digest, row.mgf);
    int32_t result = -1;
    EXPECT_EQ(engine.Verify(digest.data(), salt, row.hash, theirs.data(), static_cast<int>(theirs.size()), result, 1,
                            salt, 0, row.mgf),
              0)
        << id;
    EXPECT_EQ(result, 1) << id;
    EXPECT_EQ(VerifyWith(engine, digest, row.hash, theirs, 1, salt), -codes::kPssMismatch) << id;
  }
}

// The openssl command: `dgst -sign` signatures verify here, ours verify with
// `pkeyutl -verify`.
TEST(RsaEngine, InteroperatesWithTheOpensslCommand) {
  if (!velquor::testing_oracle::HaveTool("openssl")) GTEST_SKIP() << "openssl not installed";
  RsaKey key;
  KeyOf(2048, key);
  RsaEngine engine;
  ASSERT_EQ(engine.SetKey(key), 0);
  const std::string pemPath = velquor::testing_oracle::WriteTemp(RsaPem(key));
  const std::string message = "signed by the openssl command";
  std::string sig;
  ASSERT_TRUE(velquor::testing_oracle::RunWithFile("openssl dgst -sha256 -sign " + pemPath, message, &sig));
  const Bytes digest = Digest("SHA256", Bytes(message.begin(), message.end()));
  EXPECT_EQ(VerifyWith(engine, digest, "SHA256", Bytes(sig.begin(), sig.end())), 1);
  std::string pssSig;
  ASSERT_TRUE(velquor::testing_oracle::RunWithFile(
      "openssl dgst -sha256 -sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:-1 -sign " + pemPath, message,
      &pssSig));
  EXPECT_EQ(VerifyWith(engine, digest, "SHA256", Bytes(pssSig.begin(), pssSig.end()), 1, -1), 1);
  const Bytes ours = SignWith(engine, digest, "SHA256");
  const std::string sigPath = velquor::testing_oracle::WriteTemp(std::string(ours.begin(), ours.end()));
  std::string verdict;
  EXPECT_TRUE(velquor::testing_oracle::RunWithFile(
      "openssl pkeyutl -verify -pkeyopt digest:sha256 -inkey " + pemPath + " -sigfile " + sigPath + " -in",
      std::string(digest.begin(), digest.end()), &verdict))
      << verdict;
  unlink(sigPath.c_str());
  unlink(pemPath.c_str());
}

// The padding selector: 0 is PKCS#1 v1.5, 1 OAEP, anything else refused;
// OAEP does not open a v1.5 ciphertext; OAEP's limits and argument
// codes on a 1024-bit key (k = 128).
TEST(RsaEngine, OaepAndThePaddingSelector) {
  RsaKey key;
  KeyOf(1024, key);
  RsaEngine engine;
  ASSERT_EQ(engine.SetKey(key), 0);
  constexpr int kOaep = velquor::rsa_padding::kOaep;
  const Bytes msg(128, 0x61);
  const uint8_t label[] = {'l', 'b', 'l'};
  auto encrypt = [&](int selector, int length, const char* hash, const char* mgf, const uint8_t* l, int labelLen,
                     ByteString& out) {
    return engine.Encrypt(length == 0 ? nullptr : msg.data(), length, out, selector, l, labelLen, hash, mgf);
  };
  struct Case {
    const char* name;
    int selector;
    int length;
    const char* hash;
    const char* mgf;
    const uint8_t* label;
    int labelLength;
    int code;
    int decryptCode;  // decrypting an arbitrary block below n with the same arguments
  };
  const Case cases[] = {
      {"SHA-1 default, k - 2 hLen - 2 bytes", kOaep, 86, nullptr, nullptr, nullptr, 0, 0, 0},
      {"one byte more", kOaep, 87, "", "", nullptr, 0, codes::kMessageTooLong, codes::kBadPadding},
      {"empty message", kOaep, 0, "SHA-256", nullptr, label, 3, 0, 0},
      {"SHA-256 with MGF1 SHA-512, 62 bytes", kOaep, 62, "SHA256", "SHA-512", label, 3, 0, 0},
      {"SHA-512 needs k >= 130", kOaep, 1, "SHA-512", nullptr, nullptr, 0, codes::kModulusTooSmall,
       codes::kModulusTooSmall},
      {"unknown hash", kOaep, 1, "SHA-999", nullptr, nullptr, 0, velquor::kUnsupportedAlgorithm,
       velquor::kUnsupportedAlgorithm},
      {"unknown MGF1 hash", kOaep, 1, "SHA1", "NOSUCH", nullptr, 0, velquor::kUnsupportedAlgorithm,
       velquor::kUnsupportedAlgorithm},
      {"label length without label", kOaep, 1, "SHA1", nullptr, nullptr, 4, codes::kNoInput, codes::kNoInput},
      {"negative label length", kOaep, 1, "SHA1", nullptr, label, -1, codes::kNoInput, codes::kNoInput},
      {"negative message length", kOaep, -1, "SHA1", nullptr, nullptr, 0, codes::kNoInput, codes::kBadPadding},
      {"selector 2", 2, 10, "SHA1", nullptr, nullptr, 0, codes::kUnknownPadding, codes::kUnknownPadding},
      {"selector -1", -1, 10, "SHA1", nullptr, nullptr, 0, codes::kUnknownPadding, codes::kUnknownPadding},
      {"PKCS#1 v1.5, label unused", 0, 117, "SHA1", nullptr, label, 3, 0, 0},
  };
  for (const Case& c : cases) {
    ByteString ct;
    EXPECT_EQ(encrypt(c.selector, c.length, c.hash, c.mgf, c.label, c.labelLength, ct), c.code) << c.name;
    if (c.code != 0) {
      EXPECT_EQ(ct.Length(), 0) << c.name;
      ByteString out;
      const Bytes any(128, 1);
      EXPECT_EQ(engine.Decrypt(any.data(), 128, out, c.selector, c.label, c.labelLength, c.hash, c.mgf),
                c.decryptCode)
          << c.name << " (decrypting)";
      continue;
    }
    ASSERT_EQ(ct.Length(), 128) << c.name;
    ByteString back, other;
    ASSERT_EQ(engine.Decrypt(ct.Bytes(), 128, back, c.selector, c.label, c.labelLength, c.hash, c.mgf), 0) << c.name;
    EXPECT_EQ(ToBytes(back), Bytes(msg.begin(), msg.begin() + c.length)) << c.name;
    // OAEP refuses a PKCS#1 v1.5 block with its padding code. (The other
    // way a random OAEP block passes the v1.5 check about once in 400.)
    if (c.selector == 0) {
      EXPECT_EQ(engine.Decrypt(ct.Bytes(), 128, other, kOaep, nullptr, 0, nullptr, nullptr), codes::kBadPadding);
      EXPECT_EQ(other.Length(), 0);
    }
  }
  // Ciphertext faults that are public come before any private step.
  ByteString ct, out;
  ASSERT_EQ(encrypt(kOaep, 20, nullptr, nullptr, nullptr, 0, ct), 0);
  EXPECT_EQ(engine.Decrypt(ct.Bytes(), 127, out, kOaep, nullptr, 0, nullptr, nullptr), codes::kBadCiphertext);
  EXPECT_EQ(engine.Decrypt(nullptr, 0, out, kOaep, nullptr, 0, nullptr, nullptr), codes::kNoInput);
  RsaEngine empty;
  EXPECT_EQ(empty.Decrypt(ct.Bytes(), 128, out, kOaep, nullptr, 0, nullptr, nullptr), codes::kNoPublicKey);
  EXPECT_EQ(empty.Encrypt(msg.data(), 1, out, kOaep, nullptr, 0, nullptr, nullptr), codes::kNoPublicKey);
  // Two encryptions of one message differ (the seed is random).
  ByteString again;
  ASSERT_EQ(encrypt(kOaep, 20, nullptr, nullptr, nullptr, 0, again), 0);
  EXPECT_FALSE(again.Equals(ct));
}

// `openssl pkeyutl` with OAEP both ways: SHA-1, SHA-256 and SHA-512, MGF1
// with the same or another hash, with and without a label. A wrong label,
// hash or MGF1 hash gives the one padding code.
TEST(RsaEngine, OaepWithTheOpensslCommand) {
  if (!velquor::testing_oracle::HaveTool("openssl")) GTEST_SKIP() << "openssl not installed";
  RsaKey key;
  KeyOf(2048, key);
  RsaEngine engine;
  ASSERT_EQ(engine.SetKey(key), 0);
  const std::string pemPath = velquor::testing_oracle::WriteTemp(RsaPem(key));
  ASSERT_FALSE(pemPath.empty());
  const struct {
    const char* hash;     // ours
    const char* mgf;      // ours; null: the OAEP hash
    const char* peerMd;   // openssl's names
    const char* peerMgf;
    std::string label;
  } rows[] = {
      {"SHA1", nullptr, "sha1", "sha1", ""},
      {"SHA-256", nullptr, "sha256", "sha256", "a label"},
      {"SHA-512", "SHA-512", "sha512", "sha512", std::string("\x00\x01" "binary\xff", 9)},
      {"SHA-256", "SHA-1", "sha256", "sha1", "mixed"},
      {"SHA-1", "SHA-512", "sha1", "sha512", ""},
  };
  for (const auto& row : rows) {
    const Bytes label(row.label.begin(), row.label.end());
    std::string options = std::string(" -pkeyopt rsa_padding_mode:oaep -pkeyopt rsa_oaep_md:") + row.peerMd +
                          " -pkeyopt rsa_mgf1_md:" + row.peerMgf;
    if (!label.empty()) options += " -pkeyopt rsa_oaep_label:" + ToHex(label);
    const std::string message = std::string("oaep under ") + row.peerMd + "/" + row.peerMgf;
    const std::string id = message + " label '" + row.label + "'";
    const uint8_t* l = label.empty() ? nullptr : label.data();
    const int labelLen = static_cast<int>(label.size());
    // Ours to openssl.
    ByteString ct;
    ASSERT_EQ(engine.Encrypt(reinterpret_cast<const uint8_t*>(message.data()), static_cast<int>(message.size()), ct,
                             velquor::rsa_padding::kOaep, l, labelLen, row.hash, row.mgf),
              0)
        << id;
    std::string plain;
    EXPECT_TRUE(velquor::testing_oracle::RunWithFile("openssl pkeyutl -decrypt -inkey " + pemPath + options + " -in",
                                                     std::string(ct.Data(), static_cast<size_t>(ct.Length())),
                                                     &plain))
        << id;
    EXPECT_EQ(plain, message) << id;
    // Openssl to ours.
    std::string theirs;
    ASSERT_TRUE(velquor::testing_oracle::RunWithFile("openssl pkeyutl -encrypt -inkey " + pemPath + options + " -in",
                                                     message, &theirs))
        << id;
    const Bytes c(theirs.begin(), theirs.end());
    ByteString out;
    ASSERT_EQ(engine.Decrypt(c.data(), static_cast<int>(c.size()), out, velquor::rsa_padding::kOaep, l, labelLen,
                             row.hash, row.mgf),
              0)
        << id;
    EXPECT_EQ(std::string(out.Data(), static_cast<size_t>(out.Length())), message) << id;
    // Each parameter taken wrong.
    const uint8_t otherLabel[] = {'x'};
    const struct {
      const uint8_t* label;
      int labelLen;
      const char* hash;
      const char* mgf;
    } wrong[] = {
        {otherLabel, 1, row.hash, row.mgf}, {l, labelLen, "SHA-384", row.mgf}, {l, labelLen, row.hash, "SHA-224"}};
    for (const auto& w : wrong) {
      ByteString refused;
      EXPECT_EQ(engine.Decrypt(c.data(), static_cast<int>(c.size()), refused, velquor::rsa_padding::kOaep, w.label,
                               w.labelLen, w.hash, w.mgf),
                codes::kBadPadding)
          << id;
      EXPECT_EQ(refused.Length(), 0) << id;
    }
  }
  unlink(pemPath.c_str());
}

}  // namespace
