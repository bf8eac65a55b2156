// MIME: parsing a 50 MB multipart message and decoding every part, against
// GMime doing the same from memory in the same run.
#include <benchmark/benchmark.h>
#include <gmime/gmime.h>

#include <string>

#include "bench_ratio.h"
#include "codec/mime/mime_engine.h"

namespace {

// About 50 MB: 40 base64 attachments of 1 MB and 40 quoted-printable text
// parts of 64 KB.
const std::string& Message() {
  static const std::string message = [] {
    velquor::MimeEngine e;
    e.SetPartCount(80);
    std::string binary(1 << 20, 0);
    uint32_t x = 12345;
    for (char& c : binary) {
      x = x * 1103515245u + 12345u;
      c = static_cast<char>(x >> 24);
    }
    std::string text;
    while (text.size() < (64u << 10)) text += "Caf\xC3\xA9 prices = 5 euros, a line of ordinary mail text.\r\n";
    for (int i = 0; i < 80; ++i) {
      const std::string& body = i % 2 == 0 ? binary : text;
      e.SetPartDecodedString(i, body.data(), static_cast<int>(body.size()));
      if (i % 2 == 1) e.SetPartEncoding(i, 1);
    }
    const char* answer = nullptr;
    e.Configure("IncludeHeaders=true", answer);
    e.PerformAction(velquor::kMimeEncodeString);
    return std::string(e.Message.Data(), static_cast<std::size_t>(e.Message.Length()));
  }();
  return message;
}

void Ours_ParseAndDecode50MB(benchmark::State& state) {
  const std::string& message = Message();
  for (auto _ : state) {
    velquor::MimeEngine e;
    e.SetMessage(message.data(), static_cast<int>(message.size()));
    if (e.PerformAction(velquor::kMimeDecodeString) != 0) state.SkipWithError("decode failed");
    int64_t total = 0;
    for (int i = 0; i < e.GetPartCount(); ++i) {
      const char* data = nullptr;
      int length = 0;
      e.GetPartDecodedString(i, data, length);
      total += length;
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(message.size()));
}

void DecodePart(GMimeObject*, GMimeObject* part, gpointer data) {
  if (!GMIME_IS_PART(part)) return;
  GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part));
  if (content == nullptr) return;
  GMimeStream* mem = g_mime_stream_mem_new();
  g_mime_data_wrapper_write_to_stream(content, mem);
  *static_cast<int64_t*>(data) += g_mime_stream_length(mem);
  g_object_unref(mem);
}

void Peer_ParseAndDecode50MB(benchmark::State& state) {
  const std::string& message = Message();
  for (auto _ : state) {
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(message.data(), message.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* parsed = g_mime_parser_construct_message(parser, nullptr);
    int64_t total = 0;
    if (parsed == nullptr) {
      state.SkipWithError("GMime parse failed");
    } else {
      g_mime_message_foreach(parsed, DecodePart, &total);
      g_object_unref(parsed);
    }
    g_object_unref(parser);
    g_object_unref(stream);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(message.size()));
}

BENCHMARK(Ours_ParseAndDecode50MB)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Peer_ParseAndDecode50MB)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  g_mime_init();
  const int rc = velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    reporter.ForEachOursPeer([](const std::string& x, double ratio) {
      velquor::bench::PrintRatio(24, x, ratio, "GMime 3");
    });
  });
  g_mime_shutdown();
  return rc;
}
