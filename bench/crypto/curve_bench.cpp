// Curve25519 and Curve448, ours against OpenSSL's libcrypto and libsodium in
// the same run: X25519 and X448 key agreement (the ladder, a random peer key),
// their public-key derivation (the fixed-base path), and the Ed25519
// fixed-base multiplication with encoding. After the runs the ratio
// ours/peer of the operation rates is printed per case.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <sodium.h>

#include <cstdio>
#include <string>
#include <vector>

#include "crypto/edwards/edwards_curve_math.h"
#include "crypto/random_source.h"

#include "bench_ratio.h"

using velquor::EdwardsCurveMath;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Random(int n) {
  velquor::RandomSource random;
  Bytes b(static_cast<size_t>(n));
  random.Fill(b.data(), 0, n);
  return b;
}

// A private key and a peer public key of one curve, the same for every peer.
struct Keys {
  // The size also selects the curve: 32 bytes means X25519, and any other size goes to X448, whose
  // keys take 56 bytes.
  int size;
  Bytes priv, peer, base;
  explicit Keys(int n, uint8_t baseU) : size(n), priv(Random(n)), peer(n), base(static_cast<size_t>(n), 0) {
    // Coordinates are little-endian, so a first byte followed by zeros is that small number: 9 is
    // the base point of Curve25519 and 5 that of Curve448.
    base[0] = baseU;
    // The peer key is derived from a second random private key and the base point, so it is a real
    // public key and not arbitrary bytes. That private key is then dropped.
    const Bytes other = Random(n);
    if (n == 32) {
      EdwardsCurveMath::X25519(other.data(), n, base.data(), n, peer.data(), n);
    } else {
      EdwardsCurveMath::X448(other.data(), n, base.data(), n, peer.data(), n);
    }
  }
};

// Created at the first call and kept for the whole run, so each library computes with the same
// private key and peer key.
const Keys& Keys25519() {
  static const Keys keys(32, 9);
  return keys;
}
const Keys& Keys448() {
  static const Keys keys(56, 5);
  return keys;
}

// Both modes call the same function; only the u coordinate differs. Multiplying the base point
// yields the public key, multiplying the peer key yields the shared secret.
void Ours(benchmark::State& state, bool x448, bool basePoint) {
  const Keys& k = x448 ? Keys448() : Keys25519();
  const Bytes& u = basePoint ? k.base : k.peer;
  Bytes out(static_cast<size_t>(k.size));
  // The function is chosen once, before timing, so the loop holds no test for the curve.
  auto dh = x448 ? EdwardsCurveMath::X448 : EdwardsCurveMath::X25519;
  for (auto _ : state) {
    if (dh(k.priv.data(), k.size, u.data(), k.size, out.data(), k.size) != 0) {
      state.SkipWithError("dh");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  // One item is one scalar multiplication, so the reported rate is operations per second.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// Key agreement through EVP with the context set up once; public-key
// derivation as OpenSSL does it, at the creation of a key from raw bytes.
void OpenSsl(benchmark::State& state, bool x448, bool basePoint) {
  const Keys& k = x448 ? Keys448() : Keys25519();
  const int id = x448 ? EVP_PKEY_X448 : EVP_PKEY_X25519;
  Bytes out(static_cast<size_t>(k.size));
  if (basePoint) {
    for (auto _ : state) {
      // The key object is created and freed in each pass because creating it is what computes the
      // public key; a key made once would leave only a copy to measure.
      EVP_PKEY* key = EVP_PKEY_new_raw_private_key(id, nullptr, k.priv.data(), k.priv.size());
      // len is both input and output: it must hold the buffer size before the call, which then
      // overwrites it with the length written. That is why it is set anew in each pass.
      size_t len = out.size();
      const bool ok = key != nullptr && EVP_PKEY_get_raw_public_key(key, out.data(), &len) == 1;
      EVP_PKEY_free(key);
      if (!ok) {
        state.SkipWithError("openssl");
        break;
      }
      benchmark::DoNotOptimize(out.data());
    }
  } else {
    EVP_PKEY* key = EVP_PKEY_new_raw_private_key(id, nullptr, k.priv.data(), k.priv.size());
    EVP_PKEY* peer = EVP_PKEY_new_raw_public_key(id, nullptr, k.peer.data(), k.peer.size());
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
    // The order is fixed: the context must be initialised for derivation before it accepts a peer
    // key. Doing both here leaves only the derivation in the loop.
    EVP_PKEY_derive_init(ctx);
    EVP_PKEY_derive_set_peer(ctx, peer);
    for (auto _ : state) {
      size_t len = out.size();
      if (EVP_PKEY_derive(ctx, out.data(), &len) != 1) {
        state.SkipWithError("openssl");
        break;
      }
      benchmark::DoNotOptimize(out.data());
    }
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(peer);
    EVP_PKEY_free(key);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// Covers Curve25519 only, so there is no flag for the curve and the output is a fixed 32 bytes.
void Sodium(benchmark::State& state, bool basePoint) {
  const Keys& k = Keys25519();
  Bytes out(32);
  for (auto _ : state) {
    const int rc = basePoint ? crypto_scalarmult_base(out.data(), k.priv.data())
                             : crypto_scalarmult(out.data(), k.priv.data(), k.peer.data());
    if (rc != 0) {
      state.SkipWithError("libsodium");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// The Ed25519 public-key step: a·B for a clamped scalar, encoded.
Bytes ClampedEd25519Scalar() {
  Bytes a = Random(32);
  // Clears the three lowest bits, which makes the scalar a multiple of 8, the cofactor of the
  // curve.
  a[0] &= 248;
  // Clears bits 255 and 254, and the next line sets bit 254 again. The order matters, since
  // masking last would remove that bit. A last byte of 0xFF becomes 0x3F and then 0x7F; 0x00
  // becomes 0x40.
  a[31] &= 63;
  a[31] |= 64;
  return a;
}

void OursEd25519Base(benchmark::State& state) {
  const Bytes a = ClampedEd25519Scalar();
  uint8_t out[32];
  for (auto _ : state) {
    velquor::Ed25519ExtendedPoint p;
    EdwardsCurveMath::Ed25519MultiplyBase(p, a.data(), 32);
    // The encoding is timed as well, because the libsodium call on the other side also returns the
    // point in its 32-byte form.
    EdwardsCurveMath::Ed25519Encode(out, 32, p);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void SodiumEd25519Base(benchmark::State& state) {
  const Bytes a = ClampedEd25519Scalar();
  uint8_t out[32];
  for (auto _ : state) {
    // The noclamp variant takes the scalar as it is; the clamping was already done before the
    // loop.
    if (crypto_scalarmult_ed25519_base_noclamp(out, a.data()) != 0) {
      state.SkipWithError("libsodium");
      break;
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// One row of the final report. The fields ours and peer must equal the registered benchmark names
// exactly, as results are looked up by them.
struct Pair {
  const char* label;
  const char* ours;
  const char* peer;
  const char* peerName;
};

// The same ours entry may stand in several rows, once for each library it is compared with.
const Pair kPairs[] = {
    {"X25519 key agreement", "ours/x25519", "openssl/x25519", "OpenSSL libcrypto"},
    {"X25519 key agreement", "ours/x25519", "libsodium/x25519", "libsodium"},
    {"X25519 public key", "ours/x25519_base", "openssl/x25519_base", "OpenSSL libcrypto"},
    {"X25519 public key", "ours/x25519_base", "libsodium/x25519_base", "libsodium"},
    {"X448 key agreement", "ours/x448", "openssl/x448", "OpenSSL libcrypto"},
    {"X448 public key", "ours/x448_base", "openssl/x448_base", "OpenSSL libcrypto"},
    {"Ed25519 base multiplication", "ours/ed25519_base", "libsodium/ed25519_base", "libsodium"},
};

}  // namespace

int main(int argc, char** argv) {
  // A negative result is the only failure; sodium_init returns 1 when the library was already
  // initialised. It has to run before any other libsodium call.
  if (sodium_init() < 0) return 1;
  // The first pass registers the key agreement cases and the second the public key cases, for
  // example "ours/x25519" and then "ours/x25519_base". The arguments after the function are handed
  // to it behind the state.
  for (bool base : {false, true}) {
    const std::string suffix = base ? "_base" : "";
    benchmark::RegisterBenchmark(("ours/x25519" + suffix).c_str(), Ours, false, base);
    benchmark::RegisterBenchmark(("openssl/x25519" + suffix).c_str(), OpenSsl, false, base);
    benchmark::RegisterBenchmark(("libsodium/x25519" + suffix).c_str(), Sodium, base);
    benchmark::RegisterBenchmark(("ours/x448" + suffix).c_str(), Ours, true, base);
    benchmark::RegisterBenchmark(("openssl/x448" + suffix).c_str(), OpenSsl, true, base);
  }
  benchmark::RegisterBenchmark("ours/ed25519_base", OursEd25519Base);
  benchmark::RegisterBenchmark("libsodium/ed25519_base", SodiumEd25519Base);
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    std::printf("\nOperation rate ours/peer:\n");
    for (const Pair& p : kPairs) {
      const auto ours = reporter.Rate(p.ours);
      const auto peer = reporter.Rate(p.peer);
      const auto ratio = reporter.PairRatio(p.ours, p.peer);
      // A row is printed only when both rates and the ratio exist, so the values may be
      // dereferenced below.
      if (!ours || !peer || !ratio) continue;
      std::printf("  %-28s %9.0f op/s vs %9.0f op/s\n", p.label, *ours, *peer);
      velquor::bench::PrintRatio(28, p.label, *ratio, p.peerName);
    }
  });
}
