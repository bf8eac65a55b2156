// The NetCode component over 64 MB through the exported interface (Ours_)
// against the codec streams called directly on the same data (Peer_):
// Base64 and quoted-printable, both ways, memory to memory. The ratio shows
// what the component adds to the codec work.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "codec/encodings/codec_functions.h"
#include "codec/streams/memory_codec_stream.h"
#include "velquor.h"

#include "bench_ratio.h"

namespace {

// 64 MB; VELQUOR_NETCODE_BENCH_MB sets another size (smaller runs under
// callgrind count the instructions of both sides).
const int kSize = [] {
  const char* mb = std::getenv("VELQUOR_NETCODE_BENCH_MB");
  const int n = mb != nullptr ? std::atoi(mb) : 0;
  return (n > 0 && n <= 1024 ? n : 64) * 1024 * 1024;
}();

// Binary data for Base64; mostly printable text with line ends for
// quoted-printable, so that both escapes and plain runs occur.
const std::string& Input(int format) {
  static const std::string binary = [] {
    std::string d(kSize, '\0');
    uint32_t x = 12345;
    for (auto& b : d) {
      x = x * 1103515245 + 12345;
      b = static_cast<char>(x >> 24);
    }
    return d;
  }();
  static const std::string text = [] {
    std::string d(kSize, '\0');
    uint32_t x = 777;
    for (size_t i = 0; i < d.size(); ++i) {
      x = x * 1103515245 + 12345;
      const int v = static_cast<int>(x >> 24);
      d[i] = i % 70 == 69 ? '\n' : (v < 8 ? static_cast<char>(0xC3) : static_cast<char>(' ' + v % 95));
    }
    return d;
  }();
  return format == VELQUOR_NETCODE_FORMAT_BASE64 ? binary : text;
}

int DirectEncode(int format, velquor::CodecStream& source, velquor::CodecStream& sink) {
  if (format == VELQUOR_NETCODE_FORMAT_BASE64) return velquor::CodecFunctions::Base64Encode(source, sink, 0, 1, 1, 0);
  return velquor::CodecFunctions::QuotedPrintableEncode(source, sink, 0);
}

int DirectDecode(int format, velquor::CodecStream& source, velquor::CodecStream& sink) {
  if (format == VELQUOR_NETCODE_FORMAT_BASE64) return velquor::CodecFunctions::Base64Decode(source, sink, 1, 0);
  return velquor::CodecFunctions::QuotedPrintableDecode(source, sink, 0);
}

// The encoded form, made once by the direct call.
const std::string& Encoded(int format) {
  static std::string forms[3];
  std::string& e = forms[format];
  if (e.empty()) {
    const std::string& in = Input(format);
    e.resize(in.size() * 4 + 1024);
    velquor::MemoryCodecStream source(const_cast<char*>(in.data()), static_cast<int64_t>(in.size()));
    source.Open(nullptr, 0, format == VELQUOR_NETCODE_FORMAT_BASE64 ? 0 : 1, 0);
    velquor::MemoryCodecStream sink(e.data(), static_cast<int64_t>(e.size()));
    DirectEncode(format, source, sink);
    e.resize(static_cast<size_t>(sink.Position()));
  }
  return e;
}

void Component(benchmark::State& state, int format, bool decode) {
  void* h = Velquor_NetCode_Create(nullptr, nullptr, 0);
  Velquor_NetCode_Set(h, VELQUOR_NETCODE_PROP_FORMAT, 0, reinterpret_cast<void*>(static_cast<intptr_t>(format)), 0);
  Velquor_NetCode_Set(h, VELQUOR_NETCODE_PROP_PROGRESSSTEP, 0, nullptr, 0);
  const std::string& in = decode ? Encoded(format) : Input(format);
  Velquor_NetCode_Set(h, decode ? VELQUOR_NETCODE_PROP_ENCODEDDATA : VELQUOR_NETCODE_PROP_DECODEDDATA, 0, in.data(),
                      static_cast<int>(in.size()));
  const int method = decode ? VELQUOR_NETCODE_METHOD_DECODE : VELQUOR_NETCODE_METHOD_ENCODE;
  // One call before timing, so that the output block is in place as the
  // direct call's is (both then write into memory they already touched).
  Velquor_NetCode_Do(h, method, 0, nullptr, nullptr, nullptr);
  for (auto _ : state) {
    if (Velquor_NetCode_Do(h, method, 0, nullptr, nullptr, nullptr) != 0) state.SkipWithError("NetCode failed");
  }
  state.SetBytesProcessed(state.iterations() * kSize);
  Velquor_NetCode_Destroy(h);
}

void Direct(benchmark::State& state, int format, bool decode) {
  const std::string& in = decode ? Encoded(format) : Input(format);
  std::vector<char> out(decode ? in.size() + 1024 : Encoded(format).size() + 1024);
  for (auto _ : state) {
    velquor::MemoryCodecStream source(const_cast<char*>(in.data()), static_cast<int64_t>(in.size()));
    velquor::MemoryCodecStream sink(out.data(), static_cast<int64_t>(out.size()));
    // The source modes the component gives these formats.
    source.Open(nullptr, 0, !decode && format == VELQUOR_NETCODE_FORMAT_QUOTEDPRINTABLE ? 1 : 0, 0);
    const int rc = decode ? DirectDecode(format, source, sink) : DirectEncode(format, source, sink);
    if (rc != 0) state.SkipWithError("codec failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}

void Ours_Base64Encode(benchmark::State& s) { Component(s, VELQUOR_NETCODE_FORMAT_BASE64, false); }
void Peer_Base64Encode(benchmark::State& s) { Direct(s, VELQUOR_NETCODE_FORMAT_BASE64, false); }
void Ours_Base64Decode(benchmark::State& s) { Component(s, VELQUOR_NETCODE_FORMAT_BASE64, true); }
void Peer_Base64Decode(benchmark::State& s) { Direct(s, VELQUOR_NETCODE_FORMAT_BASE64, true); }
void Ours_QuotedPrintableEncode(benchmark::State& s) { Component(s, VELQUOR_NETCODE_FORMAT_QUOTEDPRINTABLE, false); }
void Peer_QuotedPrintableEncode(benchmark::State& s) { Direct(s, VELQUOR_NETCODE_FORMAT_QUOTEDPRINTABLE, false); }
void Ours_QuotedPrintableDecode(benchmark::State& s) { Component(s, VELQUOR_NETCODE_FORMAT_QUOTEDPRINTABLE, true); }
void Peer_QuotedPrintableDecode(benchmark::State& s) { Direct(s, VELQUOR_NETCODE_FORMAT_QUOTEDPRINTABLE, true); }

BENCHMARK(Ours_Base64Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(Peer_Base64Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_Base64Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(Peer_Base64Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_QuotedPrintableEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(Peer_QuotedPrintableEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_QuotedPrintableDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(Peer_QuotedPrintableDecode)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    reporter.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(26, x, ratio, "codec streams called directly, 64 MB");
    });
  });
}
