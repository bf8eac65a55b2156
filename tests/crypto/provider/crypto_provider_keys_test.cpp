// The public-key entries of the crypto provider and their operation objects:
// Wycheproof verification through every verify entry, signatures and
// ciphertexts exchanged with libcrypto, the DER widths of the curves whose
// group order is wider than the field, the objects' own key copies and the
// reset that drops them, key generation sizes, and the rules of codes 9998
// and 1410.
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <functional>
#include <utility>
#include <string>

#include "crypto/ec/ec_curve_parameters.h"
#include "crypto/provider/crypto_provider.h"
#include "crypto/provider/dsa_algorithm.h"
#include "crypto/provider/elliptic_curve_signer.h"
#include "crypto/provider/rsa_algorithm.h"
#include "crypto/pubkey/dsa_key.h"
#include "crypto/pubkey/ec_key.h"
#include "crypto/pubkey/pubkey_test_util.h"

namespace velquor {
namespace {

using cipher_test::Json;
using cipher_test::LoadJson;
using pubkey_test::BS;
using pubkey_test::Bytes;
using pubkey_test::Digest;
using pubkey_test::DigestInfoName;
using pubkey_test::Hex;
using pubkey_test::Set;
using pubkey_test::ToBytes;
using pubkey_test::ToHex;

constexpr int kDefault = CryptoProvider::kDefaultProvider;

int Len(const Bytes& b) { return static_cast<int>(b.size()); }
// An empty vector's data() may or may not be null. Forcing null makes the empty messages and
// signatures of the vectors reach the entries as a null pointer with length 0.
const uint8_t* Ptr(const Bytes& b) { return b.empty() ? nullptr : b.data(); }

// ---------------------------------------------------------------------------
// Wycheproof through the provider's verify entries.

enum class Kind { kRsaPkcs1, kRsaPss, kDsa, kEcdsa, kEdDsa };

// Translates the curve names used in the vector files to the indices EcKey works with; a name not
// listed gives -1.
int IndexOfCurve(const std::string& name) {
  static const struct {
    const char* name;
    int index;
  } kNames[] = {{"secp256r1", 0},        {"secp384r1", 1},      {"secp521r1", 2},
                {"edwards25519", 3},     {"edwards448", 4},     {"secp256k1", 10},
                {"brainpoolP256r1", 14}, {"brainpoolP384r1", 16}};
  for (const auto& n : kNames) {
    if (name == n.name) return n.index;
  }
  return -1;
}

// Selects the group's key on the provider; the code of the Set entry.
int SelectGroupKey(Kind kind, const Json& g, CryptoProvider& provider) {
  if (kind == Kind::kRsaPkcs1 || kind == Kind::kRsaPss) {
    // Only the public half is filled in, which is all that verification needs. The key is a local
    // that dies at the return, so the later verify calls depend on the provider having its own
    // copy.
    RsaKey key;
    Set(key.n, g["publicKey"]["modulus"].str);
    Set(key.e, g["publicKey"]["publicExponent"].str);
    return provider.SetRsaKey(key, kDefault);
  }
  if (kind == Kind::kDsa) {
    const Json& k = g["publicKey"];
    DsaKey key;
    Set(key.p, k["p"].str), Set(key.q, k["q"].str), Set(key.g, k["g"].str), Set(key.y, k["y"].str);
    return provider.SetDsaKey(key, kDefault);
  }
  const Json& k = g["publicKey"];
  EcKey key;
  key.curveIndex = IndexOfCurve(k["curve"].str);
  // Edwards keys are plain encoded bytes, stored as they stand. The other curves supply an
  // uncompressed point, which SetPublicPoint has to parse and may refuse; the -1 then fails the
  // caller's assertion.
  if (kind == Kind::kEdDsa) {
    Set(key.rawPublicKey, k["pk"].str);
  } else if (key.SetPublicPoint(BS(Hex(k["uncompressed"].str))) != 0) {
    return -1;
  }
  return provider.SetEcKey(key, kDefault);
}

// 1 valid, 0 not, negative the entry's code.
int VerifyCase(Kind kind, const Json& g, const Json& t, CryptoProvider& provider) {
  const Bytes msg = Hex(t["msg"].str), sig = Hex(t["sig"].str);
  // Starts at a value that is neither verdict, so an entry that returned 0 without setting it
  // would fail the valid cases.
  int32_t valid = -1;
  int rc = 0;
  if (kind == Kind::kEdDsa) {
    // EdDSA hashes internally and gets the message itself; the other kinds below get a digest
    // computed here.
    rc = provider.EdDsaVerify(Ptr(msg), Len(msg), Ptr(sig), Len(sig), valid, 0, nullptr, 0);
    // Codes are negated to keep them apart from the verdicts: a refusal with 446 becomes -446,
    // which the test counts as refused just like 0.
    return rc != 0 ? -rc : valid;
  }
  const std::string sha = g["sha"].str;
  const Bytes digest = Digest(sha, msg);
  if (kind == Kind::kRsaPkcs1 || kind == Kind::kRsaPss) {
    const int pss = kind == Kind::kRsaPss ? 1 : 0;
    // The salt length comes from the group for PSS and is 0 for PKCS#1 v1.5, which has no salt.
    rc = provider.RsaVerify(digest.data(), Len(digest), Ptr(sig), Len(sig), DigestInfoName(sha).c_str(), valid, pss,
                            pss ? g["sLen"].Int() : 0, 1);
    // PSS answers a mismatch with its own code rather than through valid.
    if (rc == rsa_codes::kPssMismatch) return 0;
  } else if (kind == Kind::kDsa) {
    rc = provider.DsaVerify(digest.data(), Len(digest), Ptr(sig), Len(sig), valid);
  } else {
    rc = provider.EcdsaVerify(digest.data(), Len(digest), Ptr(sig), Len(sig), valid);
  }
  return rc != 0 ? -rc : valid;
}

TEST(ProviderKeyEntries, WycheproofThroughEveryVerifyEntry) {
  const struct {
    const char* file;
    Kind kind;
  } files[] = {
      {"wycheproof/rsa_signature_2048_sha256_test.json", Kind::kRsaPkcs1},
      {"wycheproof/rsa_pss_2048_sha256_mgf1_32_test.json", Kind::kRsaPss},
      {"wycheproof/dsa_2048_224_sha224_test.json", Kind::kDsa},
      {"wycheproof/dsa_2048_256_sha256_test.json", Kind::kDsa},
      {"wycheproof/dsa_2048_256_sha256_p1363_test.json", Kind::kDsa},
      {"wycheproof/ecdsa_secp256r1_sha256_test.json", Kind::kEcdsa},
      {"wycheproof/ecdsa_secp384r1_sha384_test.json", Kind::kEcdsa},
      {"wycheproof/ecdsa_secp521r1_sha512_test.json", Kind::kEcdsa},
      {"wycheproof/ecdsa_secp256k1_sha256_test.json", Kind::kEcdsa},
      {"wycheproof/ecdsa_brainpoolP256r1_sha256_test.json", Kind::kEcdsa},
      {"wycheproof/ecdsa_brainpoolP384r1_sha384_test.json", Kind::kEcdsa},
      {"wycheproof/ecdsa_secp256r1_sha256_p1363_test.json", Kind::kEcdsa},
      {"wycheproof/ed25519_test.json", Kind::kEdDsa},
      {"wycheproof/ed448_test.json", Kind::kEdDsa},
  };
  for (const auto& f : files) {
    const Json root = LoadJson(f.file);
    int cases = 0;
    for (const auto& g : root["testGroups"].items) {
      // One provider and one key selection serve the whole group, so a signature refused in one
      // case must leave nothing behind that changes the verdict of the next.
      CryptoProvider provider;
      ASSERT_EQ(SelectGroupKey(f.kind, g, provider), 0) << f.file;
      for (const auto& t : g["tests"].items) {
        ++cases;
        const int verdict = VerifyCase(f.kind, g, t, provider);
        const std::string label = std::string(f.file) + " tcId " + std::to_string(t["tcId"].Int()) + " " +
                                  t["comment"].str + " -> " + std::to_string(verdict);
        // Every other encoding of a valid (r, s) is refused too: BER
        // lengths, bytes after the SEQUENCE, extra leading zeros, raw r||s
        // of another width.
        if (t["result"].str == "valid") {
          // Cases marked neither valid nor invalid are counted but not judged. For an invalid one
          // both a zero verdict and an error code are fine.
          EXPECT_EQ(verdict, 1) << label;
        } else if (t["result"].str == "invalid") {
          EXPECT_LE(verdict, 0) << label;
        }
      }
    }
    // Compares with the total the file itself declares, so that skipped groups or a partly read
    // file cannot pass unnoticed.
    EXPECT_EQ(cases, root["numberOfTests"].Int()) << f.file;
  }
}

// ---------------------------------------------------------------------------
// Signatures and ciphertexts exchanged with libcrypto.

const char* OpenSslCurveName(int index) {
  // Covers only the indices the tests below pass to EcPeer: 0 to 2, whose order is as wide as the
  // field, and 7 and 9, whose order is one byte wider.
  switch (index) {
    case 0: return "prime256v1";
    case 1: return "secp384r1";
    case 2: return "secp521r1";
    case 7: return "secp160k1";
    case 9: return "secp224k1";
    default: return "";
  }
}

// A libcrypto key pair on the curve of `index` and the same key as an EcKey.
EVP_PKEY* EcPeer(int index, EcKey& key) {
  // The caller owns the returned key pair and frees it with EVP_PKEY_free. A null result means
  // that key generation or the conversion of the point failed.
  EVP_PKEY* peer = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", OpenSslCurveName(index));
  if (peer == nullptr) return nullptr;
  // The largest point needed is the uncompressed one of P-521, 1 + 2 * 66 = 133 bytes.
  unsigned char point[200];
  size_t pointLen = 0;
  EVP_PKEY_get_octet_string_param(peer, OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point, &pointLen);
  key.curveIndex = index;
  if (key.SetPublicPoint(BS(Bytes(point, point + pointLen))) != 0) return nullptr;
  pubkey_test::BnField(peer, OSSL_PKEY_PARAM_PRIV_KEY, key.privateScalar);
  return peer;
}

// libcrypto's verdict on a DER DSA or ECDSA signature, or an RSA signature
// (padding set) over a digest.
bool PeerVerifies(EVP_PKEY* peer, const Bytes& digest, const Bytes& sig) {
  // No digest algorithm is set on the context, so libcrypto takes the bytes as given. The width
  // test below relies on this, since its digest is a computed number of 20 or 28 bytes and not the
  // output of a hash. A mismatch and an error both come back as false.
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(peer, nullptr);
  const bool ok = EVP_PKEY_verify_init(ctx) == 1 &&
                  EVP_PKEY_verify(ctx, sig.data(), sig.size(), digest.data(), digest.size()) == 1;
  EVP_PKEY_CTX_free(ctx);
  return ok;
}

Bytes PeerSigns(EVP_PKEY* peer, const Bytes& digest) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(peer, nullptr);
  // EVP_PKEY_get_size is only an upper bound, because the length of a DER signature varies with r
  // and s. EVP_PKEY_sign stores the real length in len and the vector is cut to it, or emptied on
  // failure.
  Bytes sig(static_cast<size_t>(EVP_PKEY_get_size(peer)));
  size_t len = sig.size();
  const bool ok =
      EVP_PKEY_sign_init(ctx) == 1 && EVP_PKEY_sign(ctx, sig.data(), &len, digest.data(), digest.size()) == 1;
  EVP_PKEY_CTX_free(ctx);
  sig.resize(ok ? len : 0);
  return sig;
}

// Follows the convention of VerifyCase: 1 for valid, 0 for a mismatch, and the negated code when
// the entry refuses.
int32_t EcdsaVerdict(CryptoProvider& provider, const Bytes& digest, const Bytes& sig) {
  int32_t valid = -1;
  const int rc = provider.EcdsaVerify(digest.data(), Len(digest), sig.data(), Len(sig), valid);
  return rc != 0 ? -rc : valid;
}

TEST(ProviderKeyEntries, RsaSignaturesAndCiphertextsWithLibcrypto) {
  // The cast matters: EVP_PKEY_Q_keygen is variadic and reads the RSA size as a size_t, so a plain
  // int would be passed with the wrong type.
  EVP_PKEY* peer = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(2048));
  ASSERT_NE(peer, nullptr);
  RsaKey key;
  pubkey_test::FromEvp(peer, key);
  CryptoProvider provider;
  ASSERT_EQ(provider.SetRsaKey(key, kDefault), 0);
  const Bytes digest = Digest("SHA-256", pubkey_test::Hex("616263"));
  // PKCS#1 v1.5 and PSS (salt as long as the digest), both ways.
  for (const int pss : {0, 1}) {
    ByteString ours;
    // A salt length of -1 asks for one as long as the digest; libcrypto confirms this below by
    // verifying with an explicit 32.
    ASSERT_EQ(provider.RsaSign(digest.data(), Len(digest), "SHA256", ours, pss, pss ? -1 : 0), 0);
    EXPECT_EQ(ours.Length(), 256);
    const int padding = pss ? RSA_PKCS1_PSS_PADDING : RSA_PKCS1_PADDING;
    EXPECT_TRUE(pubkey_test::EvpVerify(peer, "SHA256", padding, 32, digest, ToBytes(ours))) << pss;
    const Bytes theirs = pubkey_test::EvpSign(peer, "SHA256", padding, 32, digest);
    int32_t valid = -1;
    EXPECT_EQ(provider.RsaVerify(digest.data(), Len(digest), theirs.data(), Len(theirs), "SHA256", valid, pss,
                                 pss ? 32 : 0, 1),
              0);
    EXPECT_EQ(valid, 1) << pss;
  }
  // PKCS#1 v1.5 encryption: ours decrypted by libcrypto and theirs by us.
  const Bytes message = pubkey_test::Hex("00ff10203040506070");
  ByteString ciphertext;
  // Padding 0 selects PKCS#1 v1.5. The message begins with a zero byte, so the comparisons also
  // show that unpadding keeps leading zeros of the data.
  ASSERT_EQ(provider.RsaEncrypt(message.data(), Len(message), ciphertext, 0, nullptr, 0, nullptr, nullptr), 0);
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(peer, nullptr);
  Bytes plain(256);
  // Carries the buffer's capacity in and the message length out, here 256 and then 9.
  size_t plainLen = plain.size();
  ASSERT_EQ(EVP_PKEY_decrypt_init(ctx), 1);
  EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
  ASSERT_EQ(EVP_PKEY_decrypt(ctx, plain.data(), &plainLen, ciphertext.Bytes(), ciphertext.Length()), 1);
  plain.resize(plainLen);
  EXPECT_EQ(plain, message);
  Bytes theirs(256);
  size_t theirsLen = theirs.size();
  // The context is initialised again to change from decryption to encryption. The padding has to
  // be set after each init, since libcrypto accepts the setting only on an initialised operation.
  ASSERT_EQ(EVP_PKEY_encrypt_init(ctx), 1);
  EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
  ASSERT_EQ(EVP_PKEY_encrypt(ctx, theirs.data(), &theirsLen, message.data(), message.size()), 1);
  EVP_PKEY_CTX_free(ctx);
  ByteString decrypted;
  ASSERT_EQ(provider.RsaDecrypt(theirs.data(), static_cast<int>(theirsLen), decrypted, 0, nullptr, 0, nullptr,
                                nullptr),
            0);
  EXPECT_EQ(ToBytes(decrypted), message);
  // OAEP (padding 1) with a label, SHA-256 and MGF1 over SHA-1, both ways;
  // the provider's decryption refuses a wrong label with the padding code.
  const Bytes label = pubkey_test::Hex("6c6162656c");
  // Applies the same OAEP settings for either direction, so it must run after the matching init
  // call. The label hash and the mask hash differ on purpose: swapping the two names in the
  // provider would make the exchange fail.
  auto peerOaep = [&](EVP_PKEY_CTX* c) {
    EVP_PKEY_CTX_set_rsa_padding(c, RSA_PKCS1_OAEP_PADDING);
    EVP_PKEY_CTX_set_rsa_oaep_md(c, EVP_sha256());
    EVP_PKEY_CTX_set_rsa_mgf1_md(c, EVP_sha1());
    // The set0 call hands the label to the context, which frees it with libcrypto's allocator. It
    // therefore gets a fresh duplicate each time and not the vector's own memory.
    unsigned char* l = static_cast<unsigned char*>(OPENSSL_memdup(label.data(), label.size()));
    EVP_PKEY_CTX_set0_rsa_oaep_label(c, l, static_cast<int>(label.size()));
  };
  ByteString oaep;
  ASSERT_EQ(provider.RsaEncrypt(message.data(), Len(message), oaep, 1, label.data(), Len(label), "SHA256", "SHA1"), 0);
  ctx = EVP_PKEY_CTX_new(peer, nullptr);
  ASSERT_EQ(EVP_PKEY_decrypt_init(ctx), 1);
  peerOaep(ctx);
  // The previous decryption cut this buffer to 9 bytes, so it is grown to the modulus size again
  // before libcrypto writes into it.
  plain.assign(256, 0);
  plainLen = plain.size();
  ASSERT_EQ(EVP_PKEY_decrypt(ctx, plain.data(), &plainLen, oaep.Bytes(), oaep.Length()), 1);
  plain.resize(plainLen);
  EXPECT_EQ(plain, message);
  ASSERT_EQ(EVP_PKEY_encrypt_init(ctx), 1);
  peerOaep(ctx);
  theirs.assign(256, 0);
  theirsLen = theirs.size();
  ASSERT_EQ(EVP_PKEY_encrypt(ctx, theirs.data(), &theirsLen, message.data(), message.size()), 1);
  EVP_PKEY_CTX_free(ctx);
  // Emptied so that the comparison below cannot succeed on the plaintext left by the PKCS#1 v1.5
  // step.
  decrypted.Clear();
  ASSERT_EQ(provider.RsaDecrypt(theirs.data(), static_cast<int>(theirsLen), decrypted, 1, label.data(), Len(label),
                                "SHA256", "SHA1"),
            0);
  EXPECT_EQ(ToBytes(decrypted), message);
  decrypted.Clear();
  // Passing 4 in place of 5 turns the label "label" into "labe"; everything else is as in the
  // successful call.
  EXPECT_EQ(provider.RsaDecrypt(theirs.data(), static_cast<int>(theirsLen), decrypted, 1, label.data(), 4, "SHA256",
                                "SHA1"),
            rsa_codes::kBadPadding);
  EVP_PKEY_free(peer);
}

TEST(ProviderKeyEntries, EcdsaAndEdDsaWithLibcrypto) {
  for (const int index : {0, 1, 2}) {
    EcKey key;
    EVP_PKEY* peer = EcPeer(index, key);
    ASSERT_NE(peer, nullptr) << index;
    CryptoProvider provider;
    ASSERT_EQ(provider.SetEcKey(key, kDefault), 0);
    // 32, 48 and 66 bytes for the three curves, giving raw signatures of 64, 96 and 132 bytes. The
    // field width may stand in for the order's width only because the two agree here.
    const int width = EcKey::FieldSizeOfCurve(index);
    // Pairs each curve with the hash of its strength, so that the digest is never longer than the
    // group order.
    const Bytes digest = Digest(index == 0 ? "SHA-256" : index == 1 ? "SHA-384" : "SHA-512", Bytes(3, 'm'));
    ByteString raw, der;
    // The last argument picks the encoding, 0 for raw r||s and 1 for DER. EcdsaVerify gets no such
    // hint and has to recognise both.
    ASSERT_EQ(provider.EcdsaSign(digest.data(), Len(digest), raw, 0), 0);
    EXPECT_EQ(raw.Length(), 2 * width) << index;
    ASSERT_EQ(provider.EcdsaSign(digest.data(), Len(digest), der, 1), 0);
    EXPECT_TRUE(PeerVerifies(peer, digest, ToBytes(der))) << index;
    EXPECT_EQ(EcdsaVerdict(provider, digest, ToBytes(raw)), 1) << index;
    EXPECT_EQ(EcdsaVerdict(provider, digest, ToBytes(der)), 1) << index;
    // libcrypto's DER (INTEGERs with and without their leading zero byte)
    // and the raw form converted from it.
    for (int i = 0; i < 8; ++i) {
      // Every signature uses a new nonce, so r and s change. On P-256 an INTEGER takes 33 bytes
      // when the top bit of a full-width value is set and 32 when it is clear; eight rounds make
      // it likely that both forms occur.
      const Bytes theirs = PeerSigns(peer, digest);
      EXPECT_EQ(EcdsaVerdict(provider, digest, theirs), 1) << index;
      ByteString theirsRaw;
      ASSERT_EQ(DerToRawSignature(theirs.data(), Len(theirs), width, theirsRaw), 0);
      EXPECT_EQ(EcdsaVerdict(provider, digest, ToBytes(theirsRaw)), 1) << index;
    }
    EVP_PKEY_free(peer);
  }
  for (const int index : {EcKey::kEd25519, EcKey::kEd448}) {
    EcKey key;
    ASSERT_EQ(CryptoProvider::GenerateEcKey(index, key, kDefault, nullptr), 0);
    CryptoProvider provider;
    ASSERT_EQ(provider.SetEcKey(key, kDefault), 0);
    const Bytes message = pubkey_test::Hex("0102030405");
    ByteString sig;
    ASSERT_EQ(provider.EdDsaSign(message.data(), Len(message), sig, 0, nullptr, 0), 0);
    // libcrypto is given nothing but the raw public key, so this also checks that the generated
    // public part belongs to the private key that signed.
    EVP_PKEY* peer = EVP_PKEY_new_raw_public_key(index == EcKey::kEd25519 ? EVP_PKEY_ED25519 : EVP_PKEY_ED448,
                                                 nullptr, key.rawPublicKey.Bytes(),
                                                 static_cast<size_t>(key.rawPublicKey.Length()));
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // The digest argument is null because EdDSA fixes its own hash, and libcrypto verifies it only
    // through the one-shot EVP_DigestVerify.
    ASSERT_EQ(EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, peer), 1);
    EXPECT_EQ(EVP_DigestVerify(ctx, sig.Bytes(), static_cast<size_t>(sig.Length()), message.data(), message.size()),
              1)
        << index;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(peer);
    // A signature one byte short is not valid, and not an error.
    int32_t valid = -1;
    // The length passed is 63 instead of 64 for Ed25519 and 113 instead of 114 for Ed448.
    EXPECT_EQ(provider.EdDsaVerify(message.data(), Len(message), sig.Bytes(), sig.Length() - 1, valid, 0, nullptr, 0),
              0);
    EXPECT_EQ(valid, 0);
  }
}

// A valid signature whose s is n - 1 on a curve whose order n is one byte
// wider than the field: the digest is chosen to make it valid, libcrypto
// confirms it. Read at the field's width such a DER signature could not be
// converted (446); at the order's width it verifies.
TEST(ProviderKeyEntries, DerWidthFollowsTheGroupOrder) {
  for (const int index : {7, 9}) {
    EcKey key;
    EVP_PKEY* peer = EcPeer(index, key);
    ASSERT_NE(peer, nullptr) << index;
    const int fieldBytes = EcKey::FieldSizeOfCurve(index);
    EC_GROUP* group = EC_GROUP_new_by_curve_name(OBJ_sn2nid(OpenSslCurveName(index)));
    ASSERT_NE(group, nullptr);
    const BIGNUM* n = EC_GROUP_get0_order(group);
    // The premise of the test: 21 bytes of order against 20 of field for secp160k1, and 29 against
    // 28 for secp224k1.
    ASSERT_EQ(BN_num_bytes(n), fieldBytes + 1);
    BIGNUM *d = BN_bin2bn(key.privateScalar.Bytes(), key.privateScalar.Length(), nullptr), *k = BN_new(),
           *x = BN_new(), *r = BN_new(), *s = BN_dup(n), *e = BN_new(), *t = BN_new();
    BN_CTX* bn = BN_CTX_new();
    EC_POINT* point = EC_POINT_new(group);
    // n - 1 is the largest s allowed and fills the whole width of the order, so it cannot fit in a
    // half of the field's width.
    BN_sub_word(s, 1);
    // e = s*k - d*r mod n, with e below 2^(8 * fieldBytes) so that a digest of
    // fieldBytes bytes carries it untruncated.
    do {
      BN_rand_range(k, n);
      EC_POINT_mul(group, point, k, nullptr, nullptr, bn);
      EC_POINT_get_affine_coordinates(group, point, x, nullptr, bn);
      // r is the x coordinate of k*G reduced mod n, as in ordinary signing; what differs is that s
      // is fixed first and the digest is solved for.
      BN_nnmod(r, x, n, bn);
      // Since s is -1 mod n, e comes out as -(k + d*r) mod n. A verifier then recovers k as (e +
      // d*r) / s, arrives at the same point and finds r.
      BN_mod_mul(e, s, k, n, bn);
      BN_mod_mul(t, d, r, n, bn);
      BN_mod_sub(e, e, t, n, bn);
    } while (BN_is_zero(r) || BN_num_bytes(e) > fieldBytes);
    Bytes digest(static_cast<size_t>(fieldBytes));
    // Pads on the left to the full width; a shorter buffer would make the verifiers read another
    // digest if e had leading zero bytes.
    BN_bn2binpad(e, digest.data(), fieldBytes);
    ECDSA_SIG* sig = ECDSA_SIG_new();
    // The signature object takes ownership of the two numbers it is given. Duplicates are passed
    // because r and s are still in the list freed at the end of the loop.
    ECDSA_SIG_set0(sig, BN_dup(r), BN_dup(s));
    unsigned char* derBytes = nullptr;
    // With a null output pointer libcrypto allocates the buffer itself, which is why it is copied
    // into der and released with OPENSSL_free.
    const int derLen = i2d_ECDSA_SIG(sig, &derBytes);
    const Bytes der(derBytes, derBytes + derLen);
    OPENSSL_free(derBytes);
    ECDSA_SIG_free(sig);
    EXPECT_TRUE(PeerVerifies(peer, digest, der)) << index;

    CryptoProvider provider;
    ASSERT_EQ(provider.SetEcKey(key, kDefault), 0);
    EXPECT_EQ(EcdsaVerdict(provider, digest, der), 1) << index;
    ByteString atFieldWidth;
    // The same DER bytes through the converter at the narrower width: s needs 21 bytes where a
    // half has 20 for secp160k1, so conversion must fail and not drop the top byte.
    EXPECT_EQ(DerToRawSignature(der.data(), Len(der), fieldBytes, atFieldWidth), 446) << index;
    // Our own signatures on these curves, raw (halves of the order's width)
    // and DER, are accepted by both sides.
    ByteString raw, ours;
    ASSERT_EQ(provider.EcdsaSign(digest.data(), Len(digest), raw, 0), 0);
    // 42 bytes for secp160k1 and 58 for secp224k1.
    EXPECT_EQ(raw.Length(), 2 * (fieldBytes + 1));
    ASSERT_EQ(provider.EcdsaSign(digest.data(), Len(digest), ours, 1), 0);
    EXPECT_TRUE(PeerVerifies(peer, digest, ToBytes(ours))) << index;
    EXPECT_EQ(EcdsaVerdict(provider, digest, ToBytes(raw)), 1) << index;
    EXPECT_EQ(EcdsaVerdict(provider, digest, ToBytes(ours)), 1) << index;

    EC_POINT_free(point);
    BN_CTX_free(bn);
    // n is left out because it belongs to the group and goes with EC_GROUP_free.
    for (BIGNUM* v : {d, k, x, r, s, e, t}) BN_free(v);
    EC_GROUP_free(group);
    EVP_PKEY_free(peer);
  }
}

// DSA halves are as wide as q, so a DER signature over a digest shorter than
// q (SHA-1 with a 256-bit q) converts and verifies; raw signatures are 2 x
// q's length; libcrypto accepts ours and we accept its.
TEST(ProviderKeyEntries, DsaSignaturesWithLibcrypto) {
  DsaKey key;
  ASSERT_EQ(CryptoProvider::GenerateDsaKey(2048, key, nullptr), 0);
  // The widths checked below rest on this: a 2048-bit key comes with a 256-bit q, so a raw
  // signature is 64 bytes whichever hash was used.
  ASSERT_EQ(key.q.Length(), 32);
  EVP_PKEY* peer = pubkey_test::ToEvp(key);
  ASSERT_NE(peer, nullptr);
  CryptoProvider provider;
  ASSERT_EQ(provider.SetDsaKey(key, kDefault), 0);
  // The digests are 20, 32 and 64 bytes, hence shorter than q, equal to it and longer. For the
  // last one DSA uses only the leftmost 32 bytes, and both sides have to cut it alike.
  for (const char* hash : {"SHA-1", "SHA-256", "SHA-512"}) {
    const Bytes digest = Digest(hash, Bytes(5, 'q'));
    ByteString raw, der;
    ASSERT_EQ(provider.DsaSign(digest.data(), Len(digest), raw, 0), 0);
    EXPECT_EQ(raw.Length(), 64) << hash;
    ASSERT_EQ(provider.DsaSign(digest.data(), Len(digest), der, 1), 0);
    EXPECT_TRUE(pubkey_test::EvpVerify(peer, DigestInfoName(hash), 0, 0, digest, ToBytes(der))) << hash;
    const Bytes theirs = pubkey_test::EvpSign(peer, DigestInfoName(hash), 0, 0, digest);
    // All three go through one entry that is not told the encoding; raw is 64 bytes, and the two
    // DER forms vary in length.
    for (const Bytes& sig : {ToBytes(raw), ToBytes(der), theirs}) {
      int32_t valid = -1;
      EXPECT_EQ(provider.DsaVerify(digest.data(), Len(digest), sig.data(), Len(sig), valid), 0) << hash;
      EXPECT_EQ(valid, 1) << hash << " " << ToHex(sig);
    }
  }
  EVP_PKEY_free(peer);
}

// ---------------------------------------------------------------------------
// The operation objects: own key copies, reset, generation.

TEST(ProviderKeyObjects, KeepTheirOwnCopyAndResetDropsTheEnginesKey) {
  const Bytes digest = Digest("SHA-256", Bytes(4, 'k'));
  RsaKey rsa;
  ASSERT_EQ(CryptoProvider::GenerateRsaKey(1024, rsa, nullptr), 0);
  DsaKey dsa;
  ASSERT_EQ(CryptoProvider::GenerateDsaKey(1024, dsa, nullptr), 0);
  EcKey ec;
  ASSERT_EQ(CryptoProvider::GenerateEcKey(0, ec, kDefault, nullptr), 0);
  RsaKey rsaCopy;
  DsaKey dsaCopy;
  EcKey ecCopy;
  // Taken before the table runs, because its rows wipe the originals and the checks after the loop
  // still need the keys.
  rsaCopy.CopyFrom(rsa), dsaCopy.CopyFrom(dsa), ecCopy.CopyFrom(ec);

  const struct Row {
    const char* name;
    // The lambdas capture the keys by reference and read them when called, so set has to run
    // before clearCallersKey, as the loop below does.
    std::function<int(CryptoProvider&)> set;
    std::function<void()> clearCallersKey;
    std::function<int(CryptoProvider&, ByteString&)> sign;
    int codeAfterReset;  // 0: reset does not touch the key
  } rows[] = {
      {"RSA", [&](CryptoProvider& p) { return p.SetRsaKey(rsa, kDefault); }, [&] { rsa.Clear(); },
       [&](CryptoProvider& p, ByteString& out) { return p.RsaSign(digest.data(), Len(digest), "SHA256", out, 0, 0); },
       rsa_codes::kNoPublicKey},
      {"DSA", [&](CryptoProvider& p) { return p.SetDsaKey(dsa, kDefault); }, [&] { dsa.Clear(); },
       [&](CryptoProvider& p, ByteString& out) { return p.DsaSign(digest.data(), Len(digest), out, 1); },
       dsa_codes::kNoKey},
      {"EC", [&](CryptoProvider& p) { return p.SetEcKey(ec, kDefault); }, [&] { ec.Clear(); },
       [&](CryptoProvider& p, ByteString& out) { return p.EcdsaSign(digest.data(), Len(digest), out, 1); }, 0},
  };
  for (const Row& row : rows) {
    CryptoProvider provider;
    ASSERT_EQ(row.set(provider), 0) << row.name;
    // From here the caller's key is empty. A provider that only kept a pointer to it could no
    // longer sign.
    row.clearCallersKey();
    ByteString out;
    EXPECT_EQ(row.sign(provider, out), 0) << row.name << ": the object signs with its own copy";
    EXPECT_EQ(provider.ResetOperation(), 0) << row.name;
    out.Clear();
    // After the reset RSA and DSA answer with their own missing-key codes, while the
    // elliptic-curve object still signs. These are not 9998, because an operation of the right
    // kind is still selected.
    EXPECT_EQ(row.sign(provider, out), row.codeAfterReset) << row.name;
  }
  // The Key accessors still return the object's copy after the reset, and a
  // new Set brings the engine's key back.
  CryptoProvider provider;
  ASSERT_EQ(provider.SetRsaKey(rsaCopy, kDefault), 0);
  provider.ResetOperation();
  // The wrapper's copy and the engine's key are separate: the reset empties only the latter, so
  // the accessor still shows the modulus although signing would be refused.
  EXPECT_TRUE(provider.Rsa()->Key().n.Equals(rsaCopy.n));
  ByteString out;
  ASSERT_EQ(provider.SetRsaKey(rsaCopy, kDefault), 0);
  EXPECT_EQ(provider.RsaSign(digest.data(), Len(digest), "SHA256", out, 0, 0), 0);
  ASSERT_EQ(provider.SetDsaKey(dsaCopy, kDefault), 0);
  provider.ResetOperation();
  EXPECT_TRUE(provider.Dsa()->Key().q.Equals(dsaCopy.q));
  ASSERT_EQ(provider.SetEcKey(ecCopy, kDefault), 0);
  EXPECT_TRUE(provider.Ec()->Key().privateScalar.Equals(ecCopy.privateScalar));
}

int BitLength(const ByteString& value) { return EcCurveParameters::BitLength(value); }

// The hex of a big-endian value without leading zero bytes.
std::string Significant(const ByteString& value) {
  // Drops two hex digits at a time, so "0001ab" becomes "01ab" and a value of only zeros becomes
  // the empty string.
  std::string hex = ToHex(ToBytes(value));
  while (hex.size() >= 2 && hex.compare(0, 2, "00") == 0) hex.erase(0, 2);
  return hex;
}

TEST(ProviderKeyObjects, GenerationSizes) {
  // RSA refuses 1004, 383 and 2047, which are not whole bytes, and 376 and 4104, which are whole
  // bytes but out of range. DSA refuses 1000, not a multiple of 64, and 448 and 4160, which are 7
  // and 65 times 64 and out of range.
  const struct {
    bool rsa;
    int bits;
    int code;
  } rows[] = {{true, 1004, 1206}, {true, 4104, 1206}, {true, 383, 1206}, {true, 2047, 1206}, {true, 376, 1206},
              {true, 384, 0},     {true, 2048, 0},    {false, 1000, 1206}, {false, 448, 1206}, {false, 4160, 1206},
              {false, 1024, 0}};
  for (const auto& row : rows) {
    const std::string label = std::string(row.rsa ? "RSA " : "DSA ") + std::to_string(row.bits);
    if (row.rsa) {
      RsaKey out;
      // A marker value; a refused size has to leave the caller's key exactly as it was.
      Set(out.n, "abcdef");
      EXPECT_EQ(CryptoProvider::GenerateRsaKey(row.bits, out, nullptr), row.code) << label;
      if (row.code != 0) {
        EXPECT_EQ(ToHex(ToBytes(out.n)), "abcdef") << label << ": out untouched";
        continue;
      }
      // The product of two primes of half the size can come out one bit short, so the exact length
      // is worth checking.
      EXPECT_EQ(BitLength(out.n), row.bits) << label;
      // libcrypto's own key check passes on the generated key.
      EVP_PKEY* peer = pubkey_test::ToEvp(out);
      ASSERT_NE(peer, nullptr) << label;
      EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(peer, nullptr);
      EXPECT_EQ(EVP_PKEY_check(ctx), 1) << label;
      EVP_PKEY_CTX_free(ctx);
      EVP_PKEY_free(peer);
      // CompleteRsaKey restores dropped CRT values.
      RsaKey partial;
      partial.CopyFrom(out);
      partial.dP.Clear(), partial.dQ.Clear(), partial.qInv.Clear();
      EXPECT_EQ(CryptoProvider::CompleteRsaKey(partial, kDefault), 0);
      // Compared without leading zero bytes, because a recomputed value may be padded to another
      // width than the generated one and still be the same number.
      for (const auto& [restored, original] : {std::pair{&partial.dP, &out.dP}, std::pair{&partial.dQ, &out.dQ},
                                               std::pair{&partial.qInv, &out.qInv}}) {
        EXPECT_EQ(Significant(*restored), Significant(*original)) << label;
      }
    } else {
      DsaKey out;
      Set(out.p, "abcdef");
      EXPECT_EQ(CryptoProvider::GenerateDsaKey(row.bits, out, nullptr), row.code) << label;
      if (row.code != 0) {
        EXPECT_EQ(ToHex(ToBytes(out.p)), "abcdef") << label << ": out untouched";
        continue;
      }
      EXPECT_EQ(BitLength(out.p), row.bits) << label;
      // The 1024-bit p comes with a 160-bit q, unlike the 2048-bit key of the signature test,
      // whose q has 256 bits.
      EXPECT_EQ(BitLength(out.q), 160) << label;
      EXPECT_FALSE(out.x.IsEmpty() || out.y.IsEmpty()) << label;
    }
  }
  // Elliptic-curve keys on a NIST, a Koblitz, an Edwards and a Montgomery
  // curve; CompleteEcKey recomputes the public part from the private one.
  for (const int index : {0, 7, EcKey::kEd25519, EcKey::kX448}) {
    EcKey key;
    ASSERT_EQ(CryptoProvider::GenerateEcKey(index, key, kDefault, nullptr), 0) << index;
    EXPECT_EQ(key.curveIndex, index);
    EcKey partial;
    partial.CopyFrom(key);
    // All three public fields are cleared whatever the curve, so the same check serves keys held
    // as a point and keys held as raw bytes. The ones a curve leaves unused must compare equal as
    // well.
    partial.publicX.Clear(), partial.publicY.Clear(), partial.rawPublicKey.Clear();
    EXPECT_EQ(CryptoProvider::CompleteEcKey(partial), 0) << index;
    EXPECT_TRUE(partial.publicX.Equals(key.publicX) && partial.publicY.Equals(key.publicY) &&
                partial.rawPublicKey.Equals(key.rawPublicKey))
        << index;
  }
}

// ---------------------------------------------------------------------------
// Codes 9998 and 1410.

TEST(ProviderCodes, NotAvailableAndEdDsaRules) {
  RsaKey rsa;
  ASSERT_EQ(CryptoProvider::GenerateRsaKey(512, rsa, nullptr), 0);
  DsaKey dsa;
  ASSERT_EQ(CryptoProvider::GenerateDsaKey(512, dsa, nullptr), 0);
  EcKey p256, ed25519, ed448, x25519;
  ASSERT_EQ(CryptoProvider::GenerateEcKey(0, p256, kDefault, nullptr), 0);
  ASSERT_EQ(CryptoProvider::GenerateEcKey(EcKey::kEd25519, ed25519, kDefault, nullptr), 0);
  ASSERT_EQ(CryptoProvider::GenerateEcKey(EcKey::kEd448, ed448, kDefault, nullptr), 0);
  ASSERT_EQ(CryptoProvider::GenerateEcKey(EcKey::kX25519, x25519, kDefault, nullptr), 0);
  const uint8_t data[32] = {1, 2, 3};
  const uint8_t key[16] = {};
  int32_t valid = 0;
  ByteString out;
  uint8_t derived[16];
  // Drops the key and returns only the code, which lets the generation rows fit on one line.
  auto GenerateOn = [](int curveIndex, int provider) {
    EcKey k;
    return CryptoProvider::GenerateEcKey(curveIndex, k, provider, nullptr);
  };
  const struct {
    const char* entry;
    std::function<int()> call;
    // Another provider gives 9998 for RSA, DSA, P-256, P-521 and X25519, but 1410 for Edwards keys
    // and for generating on secp160k1. A refused Edwards selection also carries over: EdDsaSign
    // and EdDsaVerify after it return 1410, whereas EdDsaSign with a digest selected returns 9998.
    // The HMAC ids run from 45 to 51, so 44 and 52 are the nearest ones outside.
    int code;
  } rows[] = {
      // Providers: 0 and 2 are the built-in one, anything else is refused.
      {"SetRsaKey provider 0", [&] { CryptoProvider p; return p.SetRsaKey(rsa, 0); }, 0},
      {"SetRsaKey provider 2", [&] { CryptoProvider p; return p.SetRsaKey(rsa, 2); }, 0},
      {"SetRsaKey provider 1", [&] { CryptoProvider p; return p.SetRsaKey(rsa, 1); }, 9998},
      {"SetRsaKey provider 3", [&] { CryptoProvider p; return p.SetRsaKey(rsa, 3); }, 9998},
      {"SetDsaKey provider 1", [&] { CryptoProvider p; return p.SetDsaKey(dsa, 1); }, 9998},
      {"SetEcKey P-256 provider 1", [&] { CryptoProvider p; return p.SetEcKey(p256, 1); }, 9998},
      {"SetEcKey X25519 provider 1", [&] { CryptoProvider p; return p.SetEcKey(x25519, 1); }, 9998},
      {"SetEcKey Ed25519 provider 1", [&] { CryptoProvider p; return p.SetEcKey(ed25519, 1); }, 1410},
      {"SetEcKey Ed448 provider 7", [&] { CryptoProvider p; return p.SetEcKey(ed448, 7); }, 1410},
      {"EdDsaSign after a refused selection",
       [&] { CryptoProvider p; p.SetEcKey(ed25519, 1); return p.EdDsaSign(data, 3, out, 0, nullptr, 0); }, 1410},
      {"EdDsaVerify after a refused selection",
       [&] { CryptoProvider p; p.SetEcKey(ed25519, 1); return p.EdDsaVerify(data, 3, data, 32, valid, 0, nullptr, 0); },
       1410},
      {"CompleteRsaKey provider 1", [&] { return CryptoProvider::CompleteRsaKey(rsa, 1); }, 9998},
      {"CompleteRsaKey provider 2", [&] { return CryptoProvider::CompleteRsaKey(rsa, 2); }, 0},
      {"GenerateEcKey P-521 provider 1", [&] { return GenerateOn(2, 1); }, 9998},
      {"GenerateEcKey Ed25519 provider 1", [&] { return GenerateOn(3, 1); }, 1410},
      {"GenerateEcKey secp160k1 provider 1", [&] { return GenerateOn(7, 1); }, 1410},
      {"GenerateEcKey P-256 provider 0", [&] { return GenerateOn(0, 0); }, 0},
      // Ids outside an operation's range.
      {"BeginCipher id 18", [&] { CryptoProvider p; return p.BeginCipher(18, key, 16, key, 16, 0, 1, 2, 2, nullptr); },
       9998},
      {"BeginCipher provider 1",
       [&] { CryptoProvider p; return p.BeginCipher(0, key, 16, key, 16, 0, 1, 2, 1, nullptr); }, 9998},
      {"DerivePbkdf2 id 44",
       [&] { return CryptoProvider::DerivePbkdf2(44, data, 3, data, 3, 1, 16, derived); }, 9998},
      {"DerivePbkdf2 id 52",
       [&] { return CryptoProvider::DerivePbkdf2(52, data, 3, data, 3, 1, 16, derived); }, 9998},
      {"DerivePbkdf2 id -1",
       [&] { return CryptoProvider::DerivePbkdf2(-1, data, 3, data, 3, 1, 16, derived); }, 9998},
      {"HkdfExpand id 23",
       [&] { ByteString prk, info; return CryptoProvider::HkdfExpand(23, prk, info, 8, out); }, 9998},
      // Key entries on a provider holding no key of their kind.
      {"RsaSign with no key selected",
       [&] { CryptoProvider p; return p.RsaSign(data, 32, "SHA256", out, 0, 0); }, 9998},
      {"DsaVerify with an RSA key selected",
       [&] { CryptoProvider p; p.SetRsaKey(rsa, 2); return p.DsaVerify(data, 20, data, 32, valid); }, 9998},
      {"EcdsaSign with a DSA key selected",
       [&] { CryptoProvider p; p.SetDsaKey(dsa, 2); return p.EcdsaSign(data, 32, out, 0); }, 9998},
      {"EcdsaVerify after a refused selection",
       [&] { CryptoProvider p; p.SetEcKey(p256, 1); return p.EcdsaVerify(data, 32, data, 64, valid); }, 9998},
      {"EdDsaSign with a digest selected",
       [&] { CryptoProvider p; p.BeginHash(25, 2); return p.EdDsaSign(data, 3, out, 0, nullptr, 0); }, 9998},
      {"RsaDecrypt after ReleaseOperation",
       [&] { CryptoProvider p; p.SetRsaKey(rsa, 2); p.ReleaseOperation();
             // Releasing removes the operation itself, so the answer is that of a provider without
             // a key. ResetOperation, by contrast, keeps the object and leads to the missing-key
             // code of RSA.
             return p.RsaDecrypt(data, 32, out, 0, nullptr, 0, nullptr, nullptr); }, 9998},
  };
  // Each row creates its own provider when called, so no selection leaks into the next row, and
  // EXPECT lets the remaining rows run after a failure.
  for (const auto& row : rows) EXPECT_EQ(row.call(), row.code) << row.entry;
}

}  // namespace
}  // namespace velquor
