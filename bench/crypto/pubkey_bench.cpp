// RSA and DSA benchmark: signing and verifying a SHA-256 digest with the RSA
// engine (PKCS#1 v1.5, CRT, blinded) and the DSA engine, against OpenSSL's
// libcrypto (EVP_PKEY_sign / EVP_PKEY_verify, as `openssl speed` measures)
// with the same keys in the same run; prints the ours/peer rate ratios.
#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/dsa.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <map>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "crypto/pubkey/dsa_engine.h"
#include "crypto/pubkey/rsa_engine.h"
#include "crypto/pubkey/signature_encoding.h"

namespace {

using velquor::ByteString;

// Copies one named number of an OpenSSL key into out as big-endian bytes without leading zeros.
// When the key has no such parameter, out is left as it was. OpenSSL allocates bn because it
// starts as null, so it is freed here.
void Field(EVP_PKEY* key, const char* name, ByteString& out) {
  BIGNUM* bn = nullptr;
  if (EVP_PKEY_get_bn_param(key, name, &bn) != 1) return;
  std::vector<uint8_t> b(static_cast<size_t>(BN_num_bytes(bn)));
  BN_bn2bin(bn, b.data());
  out.Assign(b.data(), static_cast<int>(b.size()));
  BN_free(bn);
}

// Holds one key in both forms. Only the engine that matches the algorithm receives the key; the
// other stays as constructed.
struct Keys {
  EVP_PKEY* peer = nullptr;
  velquor::RsaEngine rsa;
  velquor::DsaEngine dsa;
};

// One key per algorithm and size, made by OpenSSL and handed to our engine.
Keys& KeysFor(const std::string& alg, int bits) {
  // The cache lets the sign and verify benchmarks of both sides share one key, stored under a name
  // such as "rsa2048", and saves repeated slow key generation. The entries are never freed, so the
  // returned reference stays valid until the program ends.
  static std::map<std::string, Keys*> all;
  const std::string id = alg + std::to_string(bits);
  auto it = all.find(id);
  if (it != all.end()) return *it->second;
  Keys* k = new Keys;
  if (alg == "rsa") {
    // The key size travels through a variable argument list that OpenSSL reads as size_t, so the
    // cast is required.
    k->peer = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(bits));
    velquor::RsaKey key;
    Field(k->peer, "n", key.n), Field(k->peer, "e", key.e), Field(k->peer, "d", key.d);
    // The two primes, their exponents and the coefficient are what a CRT private operation needs
    // in addition to n, e and d.
    Field(k->peer, "rsa-factor1", key.p), Field(k->peer, "rsa-factor2", key.q);
    Field(k->peer, "rsa-exponent1", key.dP), Field(k->peer, "rsa-exponent2", key.dQ);
    Field(k->peer, "rsa-coefficient1", key.qInv);
    k->rsa.SetKey(key);
  } else {
    // DSA needs two steps: domain parameters p, q and g are generated first, then a key pair from
    // them. Any algorithm name other than "rsa" ends up in this branch.
    EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new_from_name(nullptr, "DSA", nullptr);
    EVP_PKEY* params = nullptr;
    EVP_PKEY_paramgen_init(pctx);
    EVP_PKEY_CTX_set_dsa_paramgen_bits(pctx, bits);
    // A 256-bit q matches the 32-byte digest, so no digest bits are cut off when signing.
    EVP_PKEY_CTX_set_dsa_paramgen_q_bits(pctx, 256);
    EVP_PKEY_paramgen(pctx, &params);
    EVP_PKEY_CTX_free(pctx);
    EVP_PKEY_CTX* kctx = EVP_PKEY_CTX_new(params, nullptr);
    EVP_PKEY_keygen_init(kctx);
    EVP_PKEY_keygen(kctx, &k->peer);
    EVP_PKEY_CTX_free(kctx);
    EVP_PKEY_free(params);
    velquor::DsaKey key;
    Field(k->peer, "p", key.p), Field(k->peer, "q", key.q), Field(k->peer, "g", key.g);
    Field(k->peer, "pub", key.y), Field(k->peer, "priv", key.x);
    k->dsa.SetKey(key);
  }
  all[id] = k;
  return *k;
}

// A constant stands in for a SHA-256 result. Nothing is hashed in the benchmarks, so the figures
// cover the public-key operation alone.
const std::vector<uint8_t> kDigest(32, 0x5C);

// KeysFor runs before the loop, so a key generated on first use does not count towards the time.
void OursSign(benchmark::State& state, std::string alg, int bits) {
  Keys& k = KeysFor(alg, bits);
  ByteString sig;
  for (auto _ : state) {
    // Empties the string so that each signature starts from the same state.
    sig.Resize(0);
    const int rc = alg == "rsa" ? k.rsa.Sign(kDigest.data(), 32, "SHA256", sig, 0, 0)
                                : k.dsa.Sign(kDigest.data(), 32, sig);
    if (rc != 0) state.SkipWithError("sign failed");
  }
  state.SetItemsProcessed(state.iterations());
}

void OursVerify(benchmark::State& state, std::string alg, int bits) {
  Keys& k = KeysFor(alg, bits);
  ByteString sig;
  if (alg == "rsa") {
    k.rsa.Sign(kDigest.data(), 32, "SHA256", sig, 0, 0);
  } else {
    k.dsa.Sign(kDigest.data(), 32, sig);
  }
  for (auto _ : state) {
    // Cleared for each round, so that a 1 left from an earlier verification cannot pass for a new
    // success.
    int32_t result = 0;
    if (alg == "rsa") {
      k.rsa.Verify(kDigest.data(), 32, "SHA256", sig.Bytes(), sig.Length(), result, 0, 0, 1);
    } else {
      k.dsa.Verify(kDigest.data(), 32, sig.Bytes(), sig.Length(), result);
    }
    if (result != 1) state.SkipWithError("verify failed");
  }
  state.SetItemsProcessed(state.iterations());
}

// Prepares a context for either signing or verifying, not both; the caller frees it.
EVP_PKEY_CTX* PeerContext(EVP_PKEY* key, bool sign) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
  if (sign) {
    EVP_PKEY_sign_init(ctx);
  } else {
    EVP_PKEY_verify_init(ctx);
  }
  // Names the hash behind the digest. PKCS#1 v1.5 padding embeds that identifier, so without it
  // the signature would differ from a SHA-256 one.
  EVP_PKEY_CTX_set_signature_md(ctx, EVP_sha256());
  // The padding mode exists only for RSA, so the call is left out for DSA keys.
  if (EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA) EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
  return ctx;
}

void PeerSign(benchmark::State& state, std::string alg, int bits) {
  Keys& k = KeysFor(alg, bits);
  // One initialised context serves all iterations, since EVP_PKEY_sign may be called repeatedly
  // after a single init.
  EVP_PKEY_CTX* ctx = PeerContext(k.peer, true);
  // EVP_PKEY_get_size gives the largest possible signature, for example 256 bytes for RSA with
  // 2048 bits. A DSA signature is DER-encoded and can be shorter, so the real length comes back in
  // len.
  std::vector<uint8_t> sig(static_cast<size_t>(EVP_PKEY_get_size(k.peer)));
  for (auto _ : state) {
    size_t len = sig.size();
    if (EVP_PKEY_sign(ctx, sig.data(), &len, kDigest.data(), 32) != 1) state.SkipWithError("sign failed");
  }
  EVP_PKEY_CTX_free(ctx);
  state.SetItemsProcessed(state.iterations());
}

void PeerVerify(benchmark::State& state, std::string alg, int bits) {
  Keys& k = KeysFor(alg, bits);
  EVP_PKEY_CTX* ctx = PeerContext(k.peer, true);
  std::vector<uint8_t> sig(static_cast<size_t>(EVP_PKEY_get_size(k.peer)));
  size_t len = sig.size();
  EVP_PKEY_sign(ctx, sig.data(), &len, kDigest.data(), 32);
  EVP_PKEY_CTX_free(ctx);
  // The signing context cannot verify, so it is replaced by a second one before the timed loop.
  ctx = PeerContext(k.peer, false);
  for (auto _ : state) {
    if (EVP_PKEY_verify(ctx, sig.data(), len, kDigest.data(), 32) != 1) state.SkipWithError("verify failed");
  }
  EVP_PKEY_CTX_free(ctx);
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
  struct Case {
    const char* alg;
    int bits;
  };
  // The name joins algorithm and size, so the first case registers Ours_rsa2048_sign and its three
  // companions. The keys are not made here but when a benchmark first runs.
  for (const Case& c : {Case{"rsa", 2048}, Case{"rsa", 3072}, Case{"dsa", 2048}}) {
    const std::string name = std::string(c.alg) + std::to_string(c.bits);
    benchmark::RegisterBenchmark(("Ours_" + name + "_sign").c_str(), OursSign, std::string(c.alg), c.bits);
    benchmark::RegisterBenchmark(("Peer_" + name + "_sign").c_str(), PeerSign, std::string(c.alg), c.bits);
    benchmark::RegisterBenchmark(("Ours_" + name + "_verify").c_str(), OursVerify, std::string(c.alg), c.bits);
    benchmark::RegisterBenchmark(("Peer_" + name + "_verify").c_str(), PeerVerify, std::string(c.alg), c.bits);
  }
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    std::printf("\n");
    reporter.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(20, x, ratio, "OpenSSL libcrypto");
    });
  });
}
