// Symmetric ciphers, ours against OpenSSL EVP in the same run: AES-128-CBC,
// AES-128-GCM, AES-256-GCM and ChaCha20-Poly1305 over 1 KiB and 16 KiB
// messages. Both sides are timed the same way: for the AEADs the key schedule
// is built once outside the loop and each message sets its nonce, absorbs the
// AAD and produces its tag inside; for CBC (whose Setup takes key and IV
// together) each message sets key and IV inside the loop on both sides. After
// the runs the ratio ours/OpenSSL of the throughputs is printed per case.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <string>
#include <vector>

#include "crypto/cipher/symmetric_cipher.h"

#include "bench_ratio.h"

using namespace velquor;

namespace {

struct Case {
  const char* name;
  int ours;  // SymmetricCipher algorithm id
  int keyBytes;
  bool aead;
  const EVP_CIPHER* (*evp)();
};

const Case kCases[] = {
    {"AES-128-CBC", kCipherAes, 16, false, EVP_aes_128_cbc},
    {"AES-128-GCM", kCipherAesGcm, 16, true, EVP_aes_128_gcm},
    {"AES-256-GCM", kCipherAesGcm, 32, true, EVP_aes_256_gcm},
    {"ChaCha20-Poly1305", kCipherChaCha20Poly1305, 32, true, EVP_chacha20_poly1305},
};

void Ours(benchmark::State& state, const Case& c) {
  const int size = static_cast<int>(state.range(0));
  std::vector<uint8_t> key(static_cast<size_t>(c.keyBytes), 0x11), iv(16, 0x22), aad(13, 0x33);
  std::vector<uint8_t> msg(static_cast<size_t>(size), 0x44);
  SymmetricCipher cipher;
  ByteString out;
  if (c.aead && cipher.Setup(c.ours, key.data(), c.keyBytes, nullptr, 0, 0, 0, 0, nullptr) != 0) {
    state.SkipWithError("setup");
    return;
  }
  for (auto _ : state) {
    out.Clear();
    int rc;
    if (c.aead) {
      rc = cipher.BeginAead(iv.data(), 12, 16, aad.data(), 13, 0);
      if (rc == 0) rc = cipher.EncryptAead(msg.data(), 0, size, out, 1);
    } else {
      rc = cipher.Setup(c.ours, key.data(), c.keyBytes, iv.data(), 16, 0, CipherMode::CBC, CipherPadding::None, nullptr);
      int len = size;
      if (rc == 0) rc = cipher.Encrypt(msg.data(), 0, len, out, 1);
    }
    if (rc != 0) {
      state.SkipWithError("encrypt");
      break;
    }
    benchmark::DoNotOptimize(out.Data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

void OpenSsl(benchmark::State& state, const Case& c) {
  const int size = static_cast<int>(state.range(0));
  std::vector<uint8_t> key(static_cast<size_t>(c.keyBytes), 0x11), iv(16, 0x22), aad(13, 0x33);
  std::vector<uint8_t> msg(static_cast<size_t>(size), 0x44), out(static_cast<size_t>(size) + 32);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // AEAD: the key schedule once, as ours; only the nonce is set per message.
  if (c.aead && EVP_EncryptInit_ex(ctx, c.evp(), nullptr, key.data(), nullptr) != 1) {
    state.SkipWithError("openssl setup");
    EVP_CIPHER_CTX_free(ctx);
    return;
  }
  for (auto _ : state) {
    int len = 0, fin = 0;
    bool ok = c.aead ? EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, iv.data()) == 1
                     : EVP_EncryptInit_ex(ctx, c.evp(), nullptr, key.data(), iv.data()) == 1;
    if (!c.aead) EVP_CIPHER_CTX_set_padding(ctx, 0);
    if (c.aead) ok = ok && EVP_EncryptUpdate(ctx, nullptr, &len, aad.data(), 13) == 1;
    ok = ok && EVP_EncryptUpdate(ctx, out.data(), &len, msg.data(), size) == 1;
    ok = ok && EVP_EncryptFinal_ex(ctx, out.data() + len, &fin) == 1;
    if (c.aead) ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, 16, out.data() + size) == 1;
    if (!ok) {
      state.SkipWithError("openssl");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  EVP_CIPHER_CTX_free(ctx);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

}  // namespace

int main(int argc, char** argv) {
  for (const Case& c : kCases) {
    for (int size : {1024, 16384}) {
      benchmark::RegisterBenchmark((std::string("ours/") + c.name).c_str(), Ours, c)->Arg(size);
      benchmark::RegisterBenchmark((std::string("openssl/") + c.name).c_str(), OpenSsl, c)->Arg(size);
    }
  }
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    std::printf("\nThroughput ratio ours/OpenSSL EVP (AEAD: key set up once, nonce, AAD and tag timed per\n"
                "message on both sides; CBC: key and IV set per message on both sides):\n");
    for (const Case& c : kCases) {
      for (int size : {1024, 16384}) {
        const std::string suffix = std::string(c.name) + "/" + std::to_string(size);
        const auto ours = reporter.Rate("ours/" + suffix);
        const auto peer = reporter.Rate("openssl/" + suffix);
        const auto ratio = reporter.PairRatio("ours/" + suffix, "openssl/" + suffix);
        if (!ours || !peer || !ratio) continue;
        std::printf("  %-26s %8.1f MB/s vs %8.1f MB/s\n", suffix.c_str(), *ours / 1e6, *peer / 1e6);
        velquor::bench::PrintRatio(26, suffix, *ratio, "OpenSSL EVP");
      }
    }
  });
}
