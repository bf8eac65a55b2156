// Base64 and hex encoding and decoding of 64 KiB, against OpenSSL's
// EVP_EncodeBlock / EVP_DecodeBlock and OPENSSL_buf2hexstr. Prints the ratio
// ours/peer of throughput for each pair.
#include <benchmark/benchmark.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "foundation/strings/inline_string.h"

#include "bench_ratio.h"

namespace {

// Times the conversion of one fixed 64 KiB block, each operation as an Ours_ and a Peer_
// benchmark. Inputs are built before the state loop, so only the conversion and, for decoding, the
// copy of the text are timed. RunAndPrintRatios runs the pairs in rounds and ForEachOursPeer
// matches them by name, so the part after the prefix has to be the same on both sides or no ratio
// is printed. Both sides count kSize bytes per iteration, which makes their rates comparable.
constexpr int kSize = 64 * 1024;

std::vector<unsigned char> Input() {
  std::vector<unsigned char> data(kSize);
  uint32_t x = 12345;
  for (auto& b : data) {
    // Unsigned arithmetic wraps modulo 2^32, so the data is the same in every run. The top byte is
    // taken because the low bits of such a generator repeat in short cycles. The first x is
    // 0xD3DC167E, which gives the byte 0xD3.
    x = x * 1103515245 + 12345;
    b = static_cast<unsigned char>(x >> 24);
  }
  return data;
}

void Ours_Base64Encode(benchmark::State& state) {
  const auto data = Input();
  velquor::ByteString out;
  for (auto _ : state) {
    out.Clear();
    out.AppendBase64(data.data(), kSize, 0, 0, 0);
    benchmark::DoNotOptimize(out.Data());
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}

void Peer_Base64Encode(benchmark::State& state) {
  const auto data = Input();
  // 65536 is 21845 groups of three and one byte over: 87380 characters, then a padded group of
  // four and the NUL that EVP_EncodeBlock adds. The 8 spare bytes hold those last five.
  std::vector<unsigned char> out(kSize / 3 * 4 + 8);
  for (auto _ : state) {
    EVP_EncodeBlock(out.data(), data.data(), kSize);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}

void Ours_Base64Decode(benchmark::State& state) {
  const auto data = Input();
  velquor::ByteString text;
  text.AppendBase64(data.data(), kSize, 0, 0, 0);
  velquor::ByteString work;
  for (auto _ : state) {
    // Decoding in place uses up the text, so every iteration needs a new copy.
    work.CopyFrom(text);
    work.DecodeBase64(0, 1, 0);
    benchmark::DoNotOptimize(work.Data());
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}

void Peer_Base64Decode(benchmark::State& state) {
  const auto data = Input();
  velquor::ByteString text;
  text.AppendBase64(data.data(), kSize, 0, 0, 0);
  std::vector<unsigned char> work(static_cast<size_t>(text.Length()) + 1);
  // EVP_DecodeBlock writes three bytes for each four characters, padding included, so 65538 here,
  // two more than the data.
  std::vector<unsigned char> out(kSize + 8);
  for (auto _ : state) {
    // The same copy of the text as ours makes before decoding in place.
    std::copy(text.Bytes(), text.Bytes() + text.Length(), work.begin());
    EVP_DecodeBlock(out.data(), work.data(), text.Length());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}

void Ours_HexEncode(benchmark::State& state) {
  const auto data = Input();
  velquor::ByteString out;
  for (auto _ : state) {
    out.Clear();
    out.AppendHex(data.data(), kSize);
    benchmark::DoNotOptimize(out.Data());
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}

void Peer_HexEncode(benchmark::State& state) {
  const auto data = Input();
  std::vector<char> out(kSize * 2 + 1);
  for (auto _ : state) {
    size_t n = 0;
    // The separator '\0' means none: two digits per byte and a closing NUL fill out exactly.
    OPENSSL_buf2hexstr_ex(out.data(), out.size(), &n, data.data(), kSize, '\0');
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}

BENCHMARK(Ours_Base64Encode);
BENCHMARK(Peer_Base64Encode);
BENCHMARK(Ours_Base64Decode);
BENCHMARK(Peer_Base64Decode);
BENCHMARK(Ours_HexEncode);
BENCHMARK(Peer_HexEncode);

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    reporter.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(14, x, ratio, "OpenSSL libcrypto");
    });
  });
}
