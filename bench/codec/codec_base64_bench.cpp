// Base64 through the codec functions over 64 MB, memory block to memory
// block, against OpenSSL's EVP_EncodeBlock / EVP_DecodeBlock on the same
// data. One line of text (no line breaks), as both sides write it.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "codec/encodings/codec_functions.h"
#include "codec/streams/memory_codec_stream.h"

#include "bench_ratio.h"

namespace {

// Times Base64 over one 64 MB block, with the streams of the codec functions laid directly over
// caller memory on our side and plain buffers on the peer's. Input and Text build their blocks
// once and all benchmarks share them read-only, so both sides of a pair work on identical bytes.
// The rates count the 64 MB of raw data for decoding too, not the longer text. RunAndPrintRatios
// pairs the benchmarks by the name after Ours_ and Peer_.
constexpr int kSize = 64 * 1024 * 1024;

const std::vector<unsigned char>& Input() {
  // Built on the first call and kept for the whole process: a benchmark function is entered many
  // times, at least once per round, and would otherwise generate 64 MB each time.
  static const std::vector<unsigned char> data = [] {
    std::vector<unsigned char> d(kSize);
    uint32_t x = 12345;
    for (auto& b : d) {
      x = x * 1103515245 + 12345;
      b = static_cast<unsigned char>(x >> 24);
    }
    return d;
  }();
  return data;
}

const std::vector<unsigned char>& Text() {
  static const std::vector<unsigned char> text = [] {
    std::vector<unsigned char> t(kSize / 3 * 4 + 8);
    // EVP_EncodeBlock returns the length without its closing NUL, so the resize drops the NUL and
    // the spare bytes. 67108864 bytes give 22369622 groups of four, 89478488 characters, which
    // still fits the int that EVP_DecodeBlock takes.
    t.resize(static_cast<size_t>(EVP_EncodeBlock(t.data(), Input().data(), kSize)));
    return t;
  }();
  return text;
}

void Ours_Base64Encode(benchmark::State& state) {
  const auto& data = Input();
  std::vector<unsigned char> out(kSize / 3 * 4 + 8);
  for (auto _ : state) {
    // The streams are made anew in each iteration, so every pass reads from the start of the data
    // and writes from the start of out. The const_cast only satisfies the constructor's parameter
    // type; the block is shared and must stay unchanged.
    velquor::MemoryCodecStream source(const_cast<unsigned char*>(data.data()), kSize);
    velquor::MemoryCodecStream sink(out.data(), static_cast<int64_t>(out.size()));
    if (velquor::CodecFunctions::Base64Encode(source, sink, 0, 0, 1, 0) != 0) state.SkipWithError("encode failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}

void Peer_Base64Encode(benchmark::State& state) {
  const auto& data = Input();
  std::vector<unsigned char> out(kSize / 3 * 4 + 8);
  for (auto _ : state) {
    EVP_EncodeBlock(out.data(), data.data(), kSize);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}

void Ours_Base64Decode(benchmark::State& state) {
  const auto& text = Text();
  std::vector<unsigned char> out(kSize + 8);
  for (auto _ : state) {
    velquor::MemoryCodecStream source(const_cast<unsigned char*>(text.data()), static_cast<int64_t>(text.size()));
    velquor::MemoryCodecStream sink(out.data(), static_cast<int64_t>(out.size()));
    // A nonzero result marks the run as failed. RatioReporter then records no rate for it, and
    // that round drops out of the ratio.
    if (velquor::CodecFunctions::Base64Decode(source, sink, 1, 0) != 0) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}

void Peer_Base64Decode(benchmark::State& state) {
  const auto& text = Text();
  std::vector<unsigned char> out(kSize + 8);
  for (auto _ : state) {
    EVP_DecodeBlock(out.data(), text.data(), static_cast<int>(text.size()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}

BENCHMARK(Ours_Base64Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(Peer_Base64Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_Base64Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(Peer_Base64Decode)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    reporter.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(14, x, ratio, "OpenSSL libcrypto, 64 MB");
    });
  });
}
