// ECDSA P-256 sign and verify, ECDH P-256, Ed25519 and Ed448 sign and verify
// of EcEngine against OpenSSL libcrypto's EVP operations on the same keys in
// the same run; prints the ours/peer ratios afterwards.
#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/param_build.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "crypto/pubkey/ec_engine.h"
#include "crypto/pubkey/signature_encoding.h"

namespace {

using velquor::ByteString;
using velquor::EcEngine;
using velquor::EcKey;

// The nine listed values are followed by 55 zero bytes. The ECDSA cases pass the first 32 bytes as
// a ready digest, the EdDSA cases pass all 64 as the message.
const uint8_t kDigest[64] = {1, 2, 3, 4, 5, 6, 7, 8, 9};

// Rebuilds a key of ours as an OpenSSL key, which the caller must release with EVP_PKEY_free. Only
// curve indices 3 and 4 are told apart; any other index is built as P-256, because the group name
// below is fixed.
EVP_PKEY* PeerKey(EcKey& key) {
  if (key.curveIndex == 3 || key.curveIndex == 4) {
    // For the Edwards curves the raw private key is enough, since OpenSSL computes the public key
    // from it.
    return EVP_PKEY_new_raw_private_key(key.curveIndex == 3 ? EVP_PKEY_ED25519 : EVP_PKEY_ED448, nullptr,
                                        key.rawPrivateKey.Bytes(), static_cast<size_t>(key.rawPrivateKey.Length()));
  }
  OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
  ByteString point;
  key.EncodePublicPoint(point);
  // A length of 0 makes OpenSSL take the length of the string itself.
  OSSL_PARAM_BLD_push_utf8_string(bld, OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0);
  OSSL_PARAM_BLD_push_octet_string(bld, OSSL_PKEY_PARAM_PUB_KEY, point.Bytes(), static_cast<size_t>(point.Length()));
  BIGNUM* d = BN_bin2bn(key.privateScalar.Bytes(), key.privateScalar.Length(), nullptr);
  // The builder only keeps pointers to the pushed values until OSSL_PARAM_BLD_to_param copies
  // them, so d and point must both live until that call.
  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_PRIV_KEY, d);
  OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
  EVP_PKEY* pkey = nullptr;
  EVP_PKEY_fromdata_init(ctx);
  // EVP_PKEY_KEYPAIR asks for the private scalar and the public point together. Because pkey
  // starts as null, OpenSSL allocates the key object.
  EVP_PKEY_fromdata(ctx, &pkey, EVP_PKEY_KEYPAIR, params);
  EVP_PKEY_CTX_free(ctx);
  OSSL_PARAM_free(params);
  BN_free(d);
  OSSL_PARAM_BLD_free(bld);
  return pkey;
}

// Signing benchmarks: index 0 ECDSA P-256 over a 32-byte digest, 3 and 4 pure
// EdDSA over a 64-byte message.
void OursSign(benchmark::State& state, int index) {
  EcEngine engine;
  // The curve is chosen on the engine first, because the GenerateKey call is the same for indices
  // 0, 3 and 4. The local key is not read afterwards; signing goes through the engine alone.
  engine.key.curveIndex = index;
  EcKey key;
  engine.GenerateKey(1, key);
  ByteString sig;
  for (auto _ : state) {
    // Both calls report success as 0, which is why one rc check serves ECDSA and EdDSA.
    const int rc = index == 0 ? engine.Sign(kDigest, 32, sig) : engine.EdDsaSign(kDigest, 64, sig, 0, nullptr, 0);
    if (rc != 0) state.SkipWithError("sign failed");
  }
  state.SetItemsProcessed(state.iterations());
}

// Signs once before the timed loop, so that only verification is measured. The generated key stays
// in the engine and serves both steps.
void OursVerify(benchmark::State& state, int index) {
  EcEngine engine;
  engine.key.curveIndex = index;
  EcKey key;
  engine.GenerateKey(1, key);
  ByteString sig;
  if (index == 0) {
    engine.Sign(kDigest, 32, sig);
  } else {
    engine.EdDsaSign(kDigest, 64, sig, 0, nullptr, 0);
  }
  int32_t valid = 0;
  for (auto _ : state) {
    if (index == 0) {
      engine.Verify(kDigest, 32, sig.Bytes(), sig.Length(), valid);
    } else {
      engine.EdDsaVerify(kDigest, 64, sig.Bytes(), sig.Length(), valid, 0, nullptr, 0);
    }
    // The verdict arrives in valid, where 1 means the signature was accepted.
    if (valid != 1) state.SkipWithError("verify failed");
  }
  state.SetItemsProcessed(state.iterations());
}

// Generates a key with our code and converts it through PeerKey before the loop, so neither step
// is timed.
void PeerSign(benchmark::State& state, int index) {
  EcKey key;
  EcKey::Generate(index, key);
  EVP_PKEY* pkey = PeerKey(key);
  // 200 bytes hold the longest signature used here: a DER-encoded P-256 signature takes at most 72
  // bytes, Ed25519 takes 64 and Ed448 takes 114.
  std::vector<uint8_t> sig(200);
  for (auto _ : state) {
    // EVP reads len as the buffer's capacity and overwrites it with the signature's length, so it
    // has to be set again for each signature.
    size_t len = sig.size();
    int ok;
    if (index == 0) {
      // The context is created, initialised and freed inside the loop, so its cost is part of the
      // measured time.
      EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(pkey, nullptr);
      EVP_PKEY_sign_init(ctx);
      ok = EVP_PKEY_sign(ctx, sig.data(), &len, kDigest, 32);
      EVP_PKEY_CTX_free(ctx);
    } else {
      EVP_MD_CTX* md = EVP_MD_CTX_new();
      // EdDSA does its own hashing, so the digest must be null, and the message has to go through
      // the one-shot EVP_DigestSign rather than through update calls.
      EVP_DigestSignInit(md, nullptr, nullptr, nullptr, pkey);
      ok = EVP_DigestSign(md, sig.data(), &len, kDigest, 64);
      EVP_MD_CTX_free(md);
    }
    if (ok != 1) state.SkipWithError("sign failed");
  }
  EVP_PKEY_free(pkey);
  state.SetItemsProcessed(state.iterations());
}

void PeerVerify(benchmark::State& state, int index) {
  EcKey key;
  EcKey::Generate(index, key);
  EVP_PKEY* pkey = PeerKey(key);
  std::vector<uint8_t> sig(200);
  // Starts as the capacity of 200 and becomes the real signature length after signing; the loop
  // passes that length on to verification.
  size_t len = sig.size();
  if (index == 0) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(pkey, nullptr);
    EVP_PKEY_sign_init(ctx);
    EVP_PKEY_sign(ctx, sig.data(), &len, kDigest, 32);
    EVP_PKEY_CTX_free(ctx);
  } else {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    EVP_DigestSignInit(md, nullptr, nullptr, nullptr, pkey);
    EVP_DigestSign(md, sig.data(), &len, kDigest, 64);
    EVP_MD_CTX_free(md);
  }
  for (auto _ : state) {
    int ok;
    if (index == 0) {
      EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(pkey, nullptr);
      EVP_PKEY_verify_init(ctx);
      ok = EVP_PKEY_verify(ctx, sig.data(), len, kDigest, 32);
      EVP_PKEY_CTX_free(ctx);
    } else {
      EVP_MD_CTX* md = EVP_MD_CTX_new();
      EVP_DigestVerifyInit(md, nullptr, nullptr, nullptr, pkey);
      ok = EVP_DigestVerify(md, sig.data(), len, kDigest, 64);
      EVP_MD_CTX_free(md);
    }
    // OpenSSL returns 1 only for a valid signature. A mismatch gives 0 and other failures may give
    // a negative value, so the test is against 1 and not for non-zero.
    if (ok != 1) state.SkipWithError("verify failed");
  }
  EVP_PKEY_free(pkey);
  state.SetItemsProcessed(state.iterations());
}

// The engine holds key pair a, and b acts as the other party. Both pairs are made before the loop,
// so an iteration is one agreement without key generation.
void OursEcdh(benchmark::State& state) {
  EcKey a, b;
  EcKey::Generate(0, a);
  EcKey::Generate(0, b);
  EcEngine engine;
  engine.SetKey(a);
  ByteString secret;
  for (auto _ : state) {
    if (engine.Agree(b, 99, secret) != 0) state.SkipWithError("agree failed");
  }
  state.SetItemsProcessed(state.iterations());
}

// The same agreement through EVP: pa supplies the private scalar, and of pb only the public point
// enters the derivation, although PeerKey gives it a private part too.
void PeerEcdh(benchmark::State& state) {
  EcKey a, b;
  EcKey::Generate(0, a);
  EcKey::Generate(0, b);
  EVP_PKEY* pa = PeerKey(a);
  EVP_PKEY* pb = PeerKey(b);
  uint8_t secret[66];
  for (auto _ : state) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(pa, nullptr);
    EVP_PKEY_derive_init(ctx);
    EVP_PKEY_derive_set_peer(ctx, pb);
    // Capacity on entry, secret length on return. For P-256 the secret is the 32-byte x
    // coordinate, so the 66-byte buffer is large enough.
    size_t len = sizeof secret;
    if (EVP_PKEY_derive(ctx, secret, &len) != 1) state.SkipWithError("derive failed");
    EVP_PKEY_CTX_free(ctx);
  }
  EVP_PKEY_free(pa);
  EVP_PKEY_free(pb);
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
  struct Case {
    const char* name;
    int index;
  };
  // The index selects the curve and, in the benchmark functions, the ECDSA or EdDSA branch. The
  // names of a pair differ only in the prefix, as in Ours_ed25519_sign and Peer_ed25519_sign, and
  // must stay that way for the two to be matched.
  for (const Case& c : {Case{"ecdsap256", 0}, Case{"ed25519", 3}, Case{"ed448", 4}}) {
    const std::string name = c.name;
    benchmark::RegisterBenchmark(("Ours_" + name + "_sign").c_str(), OursSign, c.index);
    benchmark::RegisterBenchmark(("Peer_" + name + "_sign").c_str(), PeerSign, c.index);
    benchmark::RegisterBenchmark(("Ours_" + name + "_verify").c_str(), OursVerify, c.index);
    benchmark::RegisterBenchmark(("Peer_" + name + "_verify").c_str(), PeerVerify, c.index);
  }
  benchmark::RegisterBenchmark("Ours_ecdhp256", OursEcdh);
  benchmark::RegisterBenchmark("Peer_ecdhp256", PeerEcdh);
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    std::printf("\n");
    reporter.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(20, x, ratio, "OpenSSL libcrypto");
    });
  });
}
