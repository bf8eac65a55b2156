// CRC-32 against zlib's crc32, and the gzip buffer codec against calling
// zlib directly for the same work (gzip framing, level 4, 64 KB pieces in and
// out), on 16 MB of mixed text. Prints ours/peer for each pair.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "codec/compression/gzip_buffer_codec.h"
#include "crypto/hash/crc32.h"

#include "bench_ratio.h"

namespace {

// Times CRC-32 and gzip in both directions over the same 16 MB of generated text, our codec
// against direct zlib calls. GzipOf is both the timed work of Ours_GzipCompress and the setup of
// the two decompression benchmarks, so these read the same compressed bytes. Codec or z_stream
// setup and teardown fall inside the timed loop on both sides. All rates count the 16 MB of
// uncompressed data. kSize has to stay a multiple of kPiece, since the compression loops step
// through the text in whole pieces.
constexpr int kSize = 16 * 1024 * 1024;
constexpr int kPiece = 65536;

const std::string& Input() {
  static const std::string data = [] {
    std::string d(kSize, '\0');
    uint32_t x = 7;
    for (auto& c : d) {
      x = x * 1103515245 + 12345;
      // The string has 37 characters, so the index stays within 0 to 36. The first x has the top
      // byte 204, and 204 % 37 = 19 picks the 'N' of ETAOIN. The small alphabet gives the
      // compressor something to gain, which random bytes would not.
      c = static_cast<char>("etaoin shrdlu\nETAOIN cmfwyp0123456789"[(x >> 24) % 37]);
    }
    return d;
  }();
  return data;
}

std::string GzipOf(const std::string& data) {
  velquor::GzipBufferCodec codec;
  codec.Mode = 2;
  std::string out;
  const uint8_t* p;
  int n;
  for (size_t at = 0; at < data.size(); at += kPiece) {
    // The call sets p and n to the output of this piece. It is appended before the next call sets
    // them again.
    codec.CompressBuffer(data.data() + at, kPiece, false, p, n);
    out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
  }
  // Ends the stream with an empty last piece; what this call returns belongs to the gzip data as
  // well.
  codec.CompressBuffer(nullptr, 0, true, p, n);
  out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
  return out;
}

void Ours_Crc32(benchmark::State& state) {
  const auto& data = Input();
  for (auto _ : state) benchmark::DoNotOptimize(velquor::Crc32Update(0, data.data(), data.size()));
  state.SetBytesProcessed(state.iterations() * kSize);
}

void Peer_Crc32(benchmark::State& state) {
  const auto& data = Input();
  for (auto _ : state) benchmark::DoNotOptimize(crc32(0, reinterpret_cast<const Bytef*>(data.data()), kSize));
  state.SetBytesProcessed(state.iterations() * kSize);
}

void Ours_GzipCompress(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(GzipOf(Input()).size());
  state.SetBytesProcessed(state.iterations() * kSize);
}

void Peer_GzipCompress(benchmark::State& state) {
  const auto& data = Input();
  std::vector<uint8_t> chunk(16384);
  for (auto _ : state) {
    std::string out;
    z_stream s{};
    // Window bits 31 are 15, the largest window, plus 16, which asks zlib for a gzip header and
    // trailer.
    deflateInit2(&s, 4, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    // The bound is <= on purpose: after 256 full pieces a 257th pass, at == data.size(), has no
    // input and finishes the stream with Z_FINISH.
    for (size_t at = 0; at <= data.size(); at += kPiece) {
      const bool last = at == data.size();
      s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()) + at);
      s.avail_in = last ? 0 : kPiece;
      do {
        s.next_out = chunk.data();
        s.avail_out = static_cast<uInt>(chunk.size());
        deflate(&s, last ? Z_FINISH : Z_NO_FLUSH);
        out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - s.avail_out);
      } while (s.avail_out == 0);
    }
    deflateEnd(&s);
    benchmark::DoNotOptimize(out.size());
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}

void Ours_GzipDecompress(benchmark::State& state) {
  const std::string gz = GzipOf(Input());
  for (auto _ : state) {
    velquor::GzipBufferCodec codec;
    codec.Mode = 2;
    size_t total = 0;
    for (size_t at = 0; at < gz.size(); at += kPiece) {
      const uint8_t* p;
      int n;
      codec.DecompressBuffer(gz.data() + at, static_cast<int>(std::min<size_t>(kPiece, gz.size() - at)), p, n);
      total += static_cast<size_t>(n);
    }
    // The sizes are compared first, so FinishDecompress is called only when all 16 MB came out.
    if (total != kSize || codec.FinishDecompress() != 0) state.SkipWithError("decompress failed");
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}

void Peer_GzipDecompress(benchmark::State& state) {
  const std::string gz = GzipOf(Input());
  // 4 MB, 64 times a compressed piece, so that one inflate call usually takes the whole piece; the
  // inner loop goes on if the buffer fills.
  std::vector<uint8_t> out(kPiece * 64);
  for (auto _ : state) {
    z_stream s{};
    inflateInit2(&s, 31);
    size_t total = 0;
    for (size_t at = 0; at < gz.size(); at += kPiece) {
      s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()) + at);
      s.avail_in = static_cast<uInt>(std::min<size_t>(kPiece, gz.size() - at));
      do {
        s.next_out = out.data();
        s.avail_out = static_cast<uInt>(out.size());
        inflate(&s, Z_SYNC_FLUSH);
        total += out.size() - s.avail_out;
      } while (s.avail_out == 0);
    }
    inflateEnd(&s);
    if (total != kSize) state.SkipWithError("inflate failed");
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}

BENCHMARK(Ours_Crc32);
BENCHMARK(Peer_Crc32);
BENCHMARK(Ours_GzipCompress)->Unit(benchmark::kMillisecond);
BENCHMARK(Peer_GzipCompress)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_GzipDecompress)->Unit(benchmark::kMillisecond);
BENCHMARK(Peer_GzipDecompress)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    reporter.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(16, x, ratio, "zlib called directly");
    });
  });
}
