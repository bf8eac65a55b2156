// Message digests and HMAC against OpenSSL's libcrypto (EVP) in the same run:
// SHA-1, SHA-256, SHA-512, MD5 and SHA3-256 over 64-byte and 16 KiB messages
// (a whole digest per iteration: reset, update, finish), and HMAC-SHA256 over
// 64 bytes (the key is processed for every MAC on both sides). Prints the
// ratio ours/peer of throughput for each pair.
#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "crypto/hash/hash_algorithm.h"
#include "crypto/hash/hmac.h"

#include "bench_ratio.h"

namespace {

// Fills a buffer from a linear congruential generator with a fixed seed, so that both sides of a
// pair hash identical bytes in every run. The arithmetic wraps modulo 2^32: the first step gives
// 3554416254, whose top byte is 211.
std::vector<unsigned char> Input(size_t size) {
  std::vector<unsigned char> data(size);
  uint32_t x = 12345;
  for (auto& b : data) {
    x = x * 1103515245 + 12345;
    // The top byte is taken because the low bits of such a generator repeat after short periods.
    b = static_cast<unsigned char>(x >> 24);
  }
  return data;
}

// The id selects our algorithm. The registrations below use 0 for SHA-1, 1 for MD5, 2 for SHA-256,
// 4 for SHA-512 and 13 for SHA3-256.
void Ours_Digest(benchmark::State& state, int id, size_t size) {
  const auto data = Input(size);
  velquor::HashAlgorithm h;
  h.SetAlgorithm(id);
  for (auto _ : state) {
    h.Reset();
    h.Update(data.data(), static_cast<int>(size));
    h.Final();
    benchmark::DoNotOptimize(h.ResultData());
  }
  // Counting message bytes makes the benchmark report bytes per second, which stays comparable
  // between the two message sizes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void Peer_Digest(benchmark::State& state, const char* name, size_t size) {
  const auto data = Input(size);
  EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);  // fetched once, as a fast caller would
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int outLength = 0;
  for (auto _ : state) {
    // Starts a new digest on the same context, the counterpart of Reset on our side; without it
    // the context could not be used again after EVP_DigestFinal_ex.
    EVP_DigestInit_ex2(ctx, md, nullptr);
    EVP_DigestUpdate(ctx, data.data(), size);
    EVP_DigestFinal_ex(ctx, out, &outLength);
    benchmark::DoNotOptimize(out);
  }
  EVP_MD_CTX_free(ctx);
  EVP_MD_free(md);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// The key is set once before the loop. Each iteration then makes a single Update call and reads
// the result straight after it, with no separate finishing call.
void Ours_HmacSha256(benchmark::State& state, size_t size) {
  const auto data = Input(size);
  // The generator restarts from its seed, so the key equals the first 32 bytes of the message.
  // That does no harm to a timing, and both sides use the same key.
  const auto key = Input(32);
  velquor::HmacAlgorithm mac;
  mac.Init(2, key.data(), 32);
  for (auto _ : state) {
    mac.Update(data.data(), static_cast<int>(size), 1);
    benchmark::DoNotOptimize(mac.ResultData());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void Peer_HmacSha256(benchmark::State& state, size_t size) {
  const auto data = Input(size);
  const auto key = Input(32);
  EVP_MAC* hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(hmac);
  // A writable array, because the parameter constructor takes a non-const pointer. It stores the
  // pointer without copying the text, so the array must outlive the EVP_MAC_CTX_set_params call.
  char digestName[] = "SHA256";
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
                         OSSL_PARAM_construct_end()};
  EVP_MAC_CTX_set_params(ctx, params);
  unsigned char out[EVP_MAX_MD_SIZE];
  size_t outLength = 0;
  for (auto _ : state) {
    // Passing the key again makes OpenSSL redo the key setup for each MAC; a null key would reuse
    // the earlier one. The digest chosen above stays in force, so no parameters are needed here.
    EVP_MAC_init(ctx, key.data(), key.size(), nullptr);
    EVP_MAC_update(ctx, data.data(), size);
    EVP_MAC_final(ctx, out, &outLength, sizeof out);
    benchmark::DoNotOptimize(out);
  }
  EVP_MAC_CTX_free(ctx);
  EVP_MAC_free(hmac);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// The small size shows the cost per call. With SHA-256, 64 bytes fill one block and the padding
// needs a second, while SHA-512 fits message and padding into one 128-byte block. The large size
// shows bulk speed.
constexpr size_t kSmall = 64;
constexpr size_t kLarge = 16 * 1024;

// The second argument becomes the name after the '/', so it has to be equal in both lines of a
// pair. Our numeric id and OpenSSL's name must select the same hash, or the ratio compares
// different work.
BENCHMARK_CAPTURE(Ours_Digest, SHA1_64, 0, kSmall);
BENCHMARK_CAPTURE(Peer_Digest, SHA1_64, "SHA1", kSmall);
BENCHMARK_CAPTURE(Ours_Digest, SHA1_16K, 0, kLarge);
BENCHMARK_CAPTURE(Peer_Digest, SHA1_16K, "SHA1", kLarge);
BENCHMARK_CAPTURE(Ours_Digest, SHA256_64, 2, kSmall);
BENCHMARK_CAPTURE(Peer_Digest, SHA256_64, "SHA256", kSmall);
BENCHMARK_CAPTURE(Ours_Digest, SHA256_16K, 2, kLarge);
BENCHMARK_CAPTURE(Peer_Digest, SHA256_16K, "SHA256", kLarge);
BENCHMARK_CAPTURE(Ours_Digest, SHA512_64, 4, kSmall);
BENCHMARK_CAPTURE(Peer_Digest, SHA512_64, "SHA512", kSmall);
BENCHMARK_CAPTURE(Ours_Digest, SHA512_16K, 4, kLarge);
BENCHMARK_CAPTURE(Peer_Digest, SHA512_16K, "SHA512", kLarge);
BENCHMARK_CAPTURE(Ours_Digest, MD5_64, 1, kSmall);
BENCHMARK_CAPTURE(Peer_Digest, MD5_64, "MD5", kSmall);
BENCHMARK_CAPTURE(Ours_Digest, MD5_16K, 1, kLarge);
BENCHMARK_CAPTURE(Peer_Digest, MD5_16K, "MD5", kLarge);
BENCHMARK_CAPTURE(Ours_Digest, SHA3_256_64, 13, kSmall);
BENCHMARK_CAPTURE(Peer_Digest, SHA3_256_64, "SHA3-256", kSmall);
BENCHMARK_CAPTURE(Ours_Digest, SHA3_256_16K, 13, kLarge);
BENCHMARK_CAPTURE(Peer_Digest, SHA3_256_16K, "SHA3-256", kLarge);
BENCHMARK_CAPTURE(Ours_HmacSha256, HMAC_SHA256_64, kSmall);
BENCHMARK_CAPTURE(Peer_HmacSha256, HMAC_SHA256_64, kSmall);

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    // "Ours_Digest/SHA1_64" pairs with "Peer_Digest/SHA1_64"; the label is what follows the '/'.
    reporter.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) {
      // Without a '/' find returns npos, npos + 1 wraps to 0, and the whole name is printed.
      velquor::bench::PrintRatio(16, x.substr(x.find('/') + 1), ratio, "OpenSSL libcrypto EVP");
    });
  });
}
