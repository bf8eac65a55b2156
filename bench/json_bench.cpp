// Parsing JSON into a document tree: our JsonParser (BuildDOM, escapes
// decoded) against RapidJSON's DOM (rapidjson::Document, strings copied,
// its memory pool reused between documents) and simdjson's DOM
// (simdjson::dom::parser, reused), on the same inputs in one run: one 20 MB
// document of mixed records, and 100000 small documents of about 1 KB.
// Prints our throughput as a ratio of each peer's (the medians when run with
// --benchmark_repetitions; --benchmark_enable_random_interleaving=true evens
// out a busy machine).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "foundation/json/json_parser.h"

#if __has_include(<rapidjson/document.h>)
#include <rapidjson/document.h>
// Defined only when the header is found. Left undefined, the name counts as 0 in the #if further
// down, so the RapidJSON benchmarks drop out of the build and PrintRatios has no rate for that
// peer.
#define HAVE_RAPIDJSON 1
#endif
#if defined(VELQUOR_HAVE_SIMDJSON)
#include <simdjson.h>
#endif

namespace {

constexpr size_t kPadding = 64;  // simdjson reads up to this far past the end

// One record with strings (some escaped, some non-ASCII), integers, floats,
// literals and nesting.
void AppendRecord(std::string& s, std::mt19937& rng, int id) {
  // The entries are already JSON text, because AppendRecord puts them between quotes without
  // escaping. The doubled backslashes leave escape sequences in the document for the parser to
  // decode, while the \x bytes go in as raw UTF-8. A new entry with a quote or backslash must be
  // escaped the same way.
  static const char* const kWords[] = {"alpha", "beta", "gamma", "delta", "caf\xC3\xA9", "na\\u00efve",
                                       "line\\nbreak", "quote\\\"d", "\xE4\xB8\xAD\xE6\x96\x87", "path\\/to"};
  // The 10 is the number of entries in kWords and must change with it.
  auto word = [&] { return kWords[rng() % 10]; };
  char num[64];
  s += "{\"id\":";
  s += std::to_string(id);
  s += ",\"name\":\"";
  s += word();
  s += ' ';
  s += word();
  s += "\",\"active\":";
  s += (rng() & 1) ? "true" : "false";
  // %.6f prints six decimals even when they are zeros: 123456 / 1000.0 becomes 123.456000.
  std::snprintf(num, sizeof num, ",\"score\":%.6f", (rng() % 1000000) / 1000.0);
  s += num;
  // %02u keeps the fraction two digits wide, so a 5 is written as .05 and not as .5.
  std::snprintf(num, sizeof num, ",\"balance\":-%u.%02u", static_cast<unsigned>(rng() % 100000),
                static_cast<unsigned>(rng() % 100));
  s += num;
  s += ",\"tags\":[";
  // 0 to 4 tags, so some records carry an empty array. The comma goes before each element except
  // the first, since JSON allows none after the last; the history array, with 0 to 3 entries, is
  // built the same way.
  int tags = static_cast<int>(rng() % 5);
  for (int i = 0; i < tags; ++i) {
    if (i) s += ',';
    s += '"';
    s += word();
    s += '"';
  }
  s += "],\"point\":{\"x\":";
  s += std::to_string(rng() % 10000);
  s += ",\"y\":";
  s += std::to_string(rng() % 10000);
  s += ",\"label\":null},\"history\":[";
  int hist = static_cast<int>(rng() % 4);
  for (int i = 0; i < hist; ++i) {
    if (i) s += ',';
    s += "{\"t\":";
    // At most 1700000000 + 999999 = 1700999999, which still fits a signed 32-bit integer.
    s += std::to_string(1700000000 + rng() % 1000000);
    s += ",\"v\":[1,2,3]}";
  }
  s += "]}";
}

// Builds both inputs from one generator with a fixed seed, so repeated runs of the program parse
// the same text. The large document is drawn first; changing its size or the fields of a record
// also changes the contents of the small ones.
struct Inputs {
  std::string large;               // one document, padded
  std::vector<std::string> small;  // each padded
  size_t smallBytes = 0;           // without padding
  Inputs() {
    std::mt19937 rng(8259);
    large = "[";
    int id = 0;
    // The size is tested before a record is added, so the document ends past 20971520 bytes by no
    // more than about one record.
    while (large.size() < 20u * 1024 * 1024) {
      if (id) large += ",\n";
      AppendRecord(large, rng, id++);
    }
    large += "]";
    small.reserve(100000);
    for (int d = 0; d < 100000; ++d) {
      std::string s = "{\"records\":[";
      // Records are added until the text reaches 900 bytes, and the last one carries it beyond
      // that. The ids start again from 0 in each document.
      for (int r = 0; s.size() < 900; ++r) {
        if (r) s += ',';
        AppendRecord(s, rng, r);
      }
      s += "]}";
      // Counted before the move on the next line, which leaves s without its contents.
      smallBytes += s.size();
      small.push_back(std::move(s));
    }
    // Only the capacity grows. size() remains the length of the JSON text, so the parsers and the
    // byte counts never see the padding, yet the memory behind it belongs to the string.
    large.reserve(large.size() + kPadding);
    for (auto& s : small) s.reserve(s.size() + kPadding);
  }
};

// Built on the first call, which the benchmarks make ahead of their timed loops, so generating the
// text is not measured. The strings stay const afterwards, which keeps the reserved padding in
// place.
const Inputs& Data() {
  static Inputs inputs;
  return inputs;
}

// ---- Ours -----------------------------------------------------------------

bool OursParse(velquor::JsonParser& p, const std::string& doc) {
  // The reset must come first because one parser serves document after document. The && chain
  // stops at the first step that reports non-zero, and a parse that ends without a root also
  // counts as failed.
  p.ResetParser();
  return p.ParseChunk(doc.data(), static_cast<int>(doc.size())) == 0 && p.FinishParse() == 0 &&
         p.Root() != nullptr;
}

// One parser is shared by the large and the small benchmark, matching the reuse on the peers'
// side. It is allocated once and never deleted, so no destructor runs at exit. The options are set
// only here, not again after each ResetParser.
velquor::JsonParser& OursParser() {
  static velquor::JsonParser* p = [] {
    auto* parser = new velquor::JsonParser;
    parser->BuildDOM = 1;
    parser->StringProcessingOptions = 3;
    return parser;
  }();
  return *p;
}

void Ours_Large(benchmark::State& state) {
  const Inputs& in = Data();
  velquor::JsonParser& p = OursParser();
  for (auto _ : state) {
    if (!OursParse(p, in.large)) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(p.Root());
  }
  // The library turns this total into the bytes_per_second counter that RatioReporter reads;
  // without it the benchmark would get no ratio.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.large.size()));
}

void Ours_Small(benchmark::State& state) {
  const Inputs& in = Data();
  velquor::JsonParser& p = OursParser();
  for (auto _ : state) {
    for (const std::string& doc : in.small) {
      if (!OursParse(p, doc)) state.SkipWithError("parse failed");
      benchmark::DoNotOptimize(p.Root());
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.smallBytes));
}

// ---- RapidJSON DOM --------------------------------------------------------

#if HAVE_RAPIDJSON
void RapidJSON_Large(benchmark::State& state) {
  const Inputs& in = Data();
  rapidjson::MemoryPoolAllocator<> pool;
  for (auto _ : state) {
    {
      // The inner braces end the document's life before pool.Clear() releases the memory its
      // values lie in. Swapping the two would leave a live document pointing into released memory.
      rapidjson::Document d(&pool);
      d.Parse(in.large.data(), in.large.size());
      if (d.HasParseError()) state.SkipWithError("parse failed");
      // Size() is for arrays, and the root of the large document is one; the small documents have
      // an object as root and so use MemberCount().
      benchmark::DoNotOptimize(d.Size());
    }
    pool.Clear();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.large.size()));
}

void RapidJSON_Small(benchmark::State& state) {
  const Inputs& in = Data();
  rapidjson::MemoryPoolAllocator<> pool;
  for (auto _ : state) {
    for (const std::string& doc : in.small) {
      {
        rapidjson::Document d(&pool);
        d.Parse(doc.data(), doc.size());
        if (d.HasParseError()) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(d.MemberCount());
      }
      pool.Clear();
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.smallBytes));
}
BENCHMARK(RapidJSON_Large)->Unit(benchmark::kMillisecond);
BENCHMARK(RapidJSON_Small)->Unit(benchmark::kMillisecond);
#endif

// ---- simdjson DOM ---------------------------------------------------------

#if defined(VELQUOR_HAVE_SIMDJSON)
void Simdjson_Large(benchmark::State& state) {
  const Inputs& in = Data();
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element e;
    // The false tells simdjson not to copy the input into a padded buffer of its own. It may then
    // read beyond the given length, which is why Inputs reserves kPadding extra bytes for every
    // string.
    if (parser.parse(in.large.data(), in.large.size(), false).get(e) != simdjson::SUCCESS) {
      state.SkipWithError("parse failed");
    }
    benchmark::DoNotOptimize(e);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.large.size()));
}

void Simdjson_Small(benchmark::State& state) {
  const Inputs& in = Data();
  simdjson::dom::parser parser;
  for (auto _ : state) {
    for (const std::string& doc : in.small) {
      // The element refers to memory inside the parser and is valid only until the next parse, so
      // it is used within this pass.
      simdjson::dom::element e;
      if (parser.parse(doc.data(), doc.size(), false).get(e) != simdjson::SUCCESS) state.SkipWithError("parse failed");
      benchmark::DoNotOptimize(e);
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.smallBytes));
}
BENCHMARK(Simdjson_Large)->Unit(benchmark::kMillisecond);
BENCHMARK(Simdjson_Small)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(Ours_Large)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_Small)->Unit(benchmark::kMillisecond);

// Collects bytes per second by benchmark name to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      // With repetitions only the median stands for a benchmark.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      // The key is the run name without an aggregate suffix, so the median, reported after the
      // single repetitions, replaces their rates under the same name.
      auto it = run.counters.find("bytes_per_second");
      if (it != run.counters.end()) rates_[run.run_name.str()] = it->second;
    }
    // The base class still prints the usual table.
    ConsoleReporter::ReportRuns(runs);
  }
  // Pairs the rates by name, so benchmarks must be called Ours_, RapidJSON_ or Simdjson_ followed
  // by Large or Small. A side that was filtered out or not built is skipped, as is a peer rate of
  // 0, which would divide by zero. With 3.0e9 against 1.5e9 bytes per second it prints 2.00: above
  // 1 ours is faster.
  void PrintRatios() const {
    for (const char* input : {"Large", "Small"}) {
      auto ours = rates_.find(std::string("Ours_") + input);
      if (ours == rates_.end()) continue;
      for (const char* peer : {"RapidJSON", "Simdjson"}) {
        auto p = rates_.find(std::string(peer) + "_" + input);
        if (p == rates_.end() || p->second == 0) continue;
        std::printf("ratio %-6s ours/peer = %.2f (peer: %s DOM)\n", input, ours->second / p->second,
                    std::strcmp(peer, "Simdjson") == 0 ? "simdjson" : "RapidJSON");
      }
    }
  }

 private:
  std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The rates are complete only once RunSpecifiedBenchmarks has returned.
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
