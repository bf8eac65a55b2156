// MIME: parsing a 50 MB multipart message and decoding every part, against
// GMime doing the same from memory in the same run; Component: the same
// through the MIME component's C interface (a fresh object, Message set,
// DecodeFromString, every PartDecodedString read), against GMime in
// alternating rounds.
#include <benchmark/benchmark.h>
#include <gmime/gmime.h>

#include <string>

#include "bench_ratio.h"
#include "codec/mime/mime_engine.h"
#include "velquor.h"

namespace {

// About 50 MB: 40 base64 attachments of 1 MB and 40 quoted-printable text
// parts of 64 KB.
const std::string& Message() {
  // The message is built once, at the first call, and later calls return the same string, so every
  // benchmark here parses identical bytes. Callers fetch it before their timing loop, which keeps
  // the building out of the measured time.
  static const std::string message = [] {
    velquor::MimeEngine e;
    e.SetPartCount(80);
    std::string binary(1 << 20, 0);
    // A fixed seed gives the same attachment in each run. The top byte of x is taken because the
    // low bits of such a generator repeat after short periods: the first step gives x =
    // 3554416254, and shifted right by 24 that is 211.
    uint32_t x = 12345;
    for (char& c : binary) {
      x = x * 1103515245u + 12345u;
      c = static_cast<char>(x >> 24);
    }
    // One line is 55 bytes, so the loop stops after 1192 lines at 65560 bytes. The two non-ASCII
    // bytes and the equals sign force escapes in quoted-printable.
    std::string text;
    while (text.size() < (64u << 10)) text += "Caf\xC3\xA9 prices = 5 euros, a line of ordinary mail text.\r\n";
    // Even parts carry the binary data and odd parts the text, 40 of each, which makes 44,565,440
    // bytes once decoded.
    for (int i = 0; i < 80; ++i) {
      const std::string& body = i % 2 == 0 ? binary : text;
      e.SetPartDecodedString(i, body.data(), static_cast<int>(body.size()));
      if (i % 2 == 1) e.SetPartEncoding(i, 1);
    }
    const char* answer = nullptr;
    // GMime learns the part boundary from the Content-Type header, so the headers have to be in
    // the string itself.
    e.Configure("IncludeHeaders=true", answer);
    e.PerformAction(velquor::kMimeEncodeString);
    // The result is copied because the engine that owns the buffer is destroyed when the lambda
    // returns.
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
  // The rate counts encoded input bytes, not the decoded total. The peer counts the same, so the
  // ratio of the rates is the ratio of the times.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(message.size()));
}

// Callback for g_mime_message_foreach. Multipart containers are visited too and are passed over,
// since only leaf parts have content to decode.
void DecodePart(GMimeObject*, GMimeObject* part, gpointer data) {
  if (!GMIME_IS_PART(part)) return;
  // The content is a borrowed reference, so it is not released here, unlike the stream created
  // below.
  GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part));
  if (content == nullptr) return;
  GMimeStream* mem = g_mime_stream_mem_new();
  // Writing the wrapper to a stream undoes the transfer encoding, so the length of the stream is
  // the decoded size. It is added to the int64_t that data points to.
  g_mime_data_wrapper_write_to_stream(content, mem);
  *static_cast<int64_t*>(data) += g_mime_stream_length(mem);
  g_object_unref(mem);
}

// GMime's parse and decode of every part; the decoded bytes, -1 when the
// parse failed.
int64_t GMimeDecodeAll(const std::string& message) {
  GMimeStream* stream = g_mime_stream_mem_new_with_buffer(message.data(), message.size());
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  GMimeMessage* parsed = g_mime_parser_construct_message(parser, nullptr);
  // Starting at -1 keeps a failed parse apart from a message that decodes to zero bytes.
  int64_t total = -1;
  if (parsed != nullptr) {
    total = 0;
    g_mime_message_foreach(parsed, DecodePart, &total);
    g_object_unref(parsed);
  }
  g_object_unref(parser);
  g_object_unref(stream);
  return total;
}

void Peer_ParseAndDecode50MB(benchmark::State& state) {
  const std::string& message = Message();
  for (auto _ : state) {
    const int64_t total = GMimeDecodeAll(message);
    if (total < 0) state.SkipWithError("GMime parse failed");
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(message.size()));
}

// The decode as a user of the MIME component does it: a fresh object, the
// message set, DecodeFromString, each part's decoded bytes read.
bool ComponentDecodeAll(benchmark::State& state, const std::string& message) {
  void* mime = Velquor_MIME_Create(nullptr, nullptr, 0);
  // The first nonzero rc stops all later steps, yet control still reaches the error report and the
  // Destroy call.
  int rc = Velquor_MIME_Set(mime, VELQUOR_MIME_PROP_MESSAGE, 0, message.data(), static_cast<int>(message.size()));
  if (rc == 0) rc = Velquor_MIME_Do(mime, VELQUOR_MIME_METHOD_DECODEFROMSTRING, 0, nullptr, nullptr, nullptr);
  // The getter returns the count inside the pointer value itself, so it is cast to an integer and
  // not dereferenced.
  const int parts =
      static_cast<int>(reinterpret_cast<intptr_t>(Velquor_MIME_Get(mime, VELQUOR_MIME_PROP_PARTCOUNT, 0, nullptr, nullptr)));
  int64_t total = 0;
  for (int i = 0; rc == 0 && i < parts; ++i) {
    int length = 0;
    if (Velquor_MIME_Get(mime, VELQUOR_MIME_PROP_PARTDECODEDSTRING, i, &length, nullptr) == nullptr) rc = -1;
    total += length;
  }
  // 80 is the part count set in Message(); the two must change together.
  if (rc == 0 && parts != 80) rc = -1;
  if (rc != 0) state.SkipWithError("the MIME component's decode failed");
  Velquor_MIME_Destroy(mime);
  benchmark::DoNotOptimize(total);
  return rc == 0;
}

void Component(benchmark::State& state) {
  const std::string& message = Message();
  // The comma expression records the error and then yields false, so the lambda gives a bool on
  // both paths.
  const auto peer = [&] { return GMimeDecodeAll(message) >= 0 || (state.SkipWithError("GMime parse failed"), false); };
  for (auto _ : state) {
    if (!velquor::bench::RunInterleaved(state, 9, [&] { return ComponentDecodeAll(state, message); }, peer)) break;
  }
  // The factor 9 repeats the count passed to RunInterleaved above.
  state.SetBytesProcessed(state.iterations() * 9 * static_cast<int64_t>(message.size()));
}

BENCHMARK(Ours_ParseAndDecode50MB)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Peer_ParseAndDecode50MB)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Component)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // GMime must be initialised before any benchmark uses it. The result is kept in rc so that the
  // shutdown can follow the last use.
  g_mime_init();
  const int rc = velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    reporter.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(24, x, ratio, "GMime 3");
    });
    reporter.ForEachPaired([](const std::string&, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(24, "ParseAndDecode50MB (C interface, fresh object, defaults)", ratio, "GMime 3");
    });
  });
  g_mime_shutdown();
  return rc;
}
