// Password-based key derivation against its peers in one run: PBKDF2-HMAC-
// SHA256 at 100000 iterations against OpenSSL's PKCS5_PBKDF2_HMAC, and
// Argon2id with 64 MiB, t = 3, p = 1 against libargon2.
#include <argon2.h>
#include <openssl/evp.h>

#include <cstdint>
#include <vector>

#include "bench_ratio.h"
#include "crypto/kdf/argon2.h"
#include "crypto/kdf/pbkdf2.h"

namespace {

// The array includes the terminating zero, so the callers pass sizeof minus 1, which is 28 bytes.
constexpr char kPassword[] = "correct horse battery staple";
constexpr uint8_t kSalt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr int kIterations = 100000;

void Ours_Kdf_Pbkdf2Sha256(benchmark::State& state) {
  uint8_t out[32];
  for (auto _ : state) {
    velquor::Pbkdf2Deriver d;
    // The output length is given as 256 here and as 32 in the OpenSSL call: bits against bytes,
    // both for the 32-byte buffer. The two have to change together.
    d.Derive(2, reinterpret_cast<const uint8_t*>(kPassword), sizeof kPassword - 1, kSalt, sizeof kSalt, kIterations,
             256, out);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}

void Peer_Kdf_Pbkdf2Sha256(benchmark::State& state) {
  uint8_t out[32];
  for (auto _ : state) {
    PKCS5_PBKDF2_HMAC(kPassword, sizeof kPassword - 1, kSalt, sizeof kSalt, kIterations, EVP_sha256(), 32, out);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}

// Both libraries take the memory cost in KiB: 64 * 1024 = 65536 KiB, which is 64 MiB.
constexpr uint32_t kArgonKiB = 64 * 1024;

void Ours_Kdf_Argon2id64M(benchmark::State& state) {
  velquor::ByteString out;
  for (auto _ : state) {
    velquor::Argon2Deriver d;
    // Type 2 is Argon2id in the Argon2 standard, matching the argon2id function on the peer's
    // side. All parameters are set before Derive, on a new object for each derivation.
    d.type = 2;
    d.passes = 3;
    d.memory = kArgonKiB;
    d.lanes = 1;
    d.tagLength = 32;
    d.salt.Assign(kSalt, sizeof kSalt);
    d.Derive(reinterpret_cast<const uint8_t*>(kPassword), sizeof kPassword - 1, out);
    benchmark::DoNotOptimize(out.Bytes());
  }
  state.SetItemsProcessed(state.iterations());
}

void Peer_Kdf_Argon2id64M(benchmark::State& state) {
  uint8_t out[32];
  for (auto _ : state) {
    // The first three arguments are passes, memory and lanes, and must equal the fields set in our
    // benchmark. The raw variant writes only the tag, without the encoded text form.
    argon2id_hash_raw(3, kArgonKiB, 1, kPassword, sizeof kPassword - 1, kSalt, sizeof kSalt, out, sizeof out);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}

// One derivation is slow, so results are shown in milliseconds and a minimum running time makes
// the library repeat it. MinTime also adds a "/min_time:" part to the benchmark's name.
BENCHMARK(Ours_Kdf_Pbkdf2Sha256)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Peer_Kdf_Pbkdf2Sha256)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Ours_Kdf_Argon2id64M)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Peer_Kdf_Argon2id64M)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    reporter.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) {
      const bool argon = x.find("Argon2") != std::string::npos;
      // Cuts the name at the first '/', which drops the suffix that MinTime added.
      velquor::bench::PrintRatio(20, x.substr(0, x.find('/')), ratio,
                                 argon ? "libargon2" : "OpenSSL libcrypto PKCS5_PBKDF2_HMAC");
    });
  });
}
