// The RSS component through its exported functions against python3-feedparser
// reading the same RSS 2.0 feed of 500 items (about 190 KB): each parse on a
// fresh object with default settings, then every item's title and link read
// back. The peer runs its parses in one python3 process and times them there
// (the interpreter's start and imports are not counted); both sides count
// items per second.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench_ratio.h"
#include "velquor/web/rss.h"

namespace {

constexpr int kItems = 500;
constexpr int kParses = 20;

const std::string& Feed() {
  static const std::string feed = [] {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n<channel>\n<title>Bench &amp; feed</title>\n"
        "<link>http://bench.example/</link>\n<description>Items for the benchmark</description>\n"
        "<language>en</language>\n<ttl>30</ttl>\n";
    for (int i = 0; i < kItems; ++i) {
      const std::string n = std::to_string(i);
      s += "<item><title>Item number " + n + " &amp; more</title><link>http://bench.example/items/" + n +
           "</link><description>The text of item " + n +
           ", long enough to stand for a summary of some kind.</description><guid isPermaLink=\"false\">urn:item:" +
           n + "</guid><pubDate>Mon, 01 Jan 2024 10:00:00 GMT</pubDate><dc:creator>Writer " + n +
           "</dc:creator><category domain=\"http://bench.example/c\">news</category></item>\n";
    }
    return s + "</channel>\n</rss>\n";
  }();
  return feed;
}

void Ours_ParseFeed(benchmark::State& state) {
  const std::string& feed = Feed();
  for (auto _ : state) {
    for (int p = 0; p < kParses; ++p) {
      void* rss = Velquor_RSS_Create(nullptr, nullptr, 0);
      if (Velquor_RSS_Set(rss, VELQUOR_RSS_PROP_RSSDATA, 0, feed.c_str(), 0) != 0) {
        Velquor_RSS_Destroy(rss);
        return state.SkipWithError("the feed did not parse");
      }
      const int count = static_cast<int>(
          reinterpret_cast<intptr_t>(Velquor_RSS_Get(rss, VELQUOR_RSS_PROP_ITEMCOUNT, 0, nullptr, nullptr)));
      size_t chars = 0;
      for (int i = 0; i < count; ++i) {
        chars += std::strlen(static_cast<const char*>(Velquor_RSS_Get(rss, VELQUOR_RSS_PROP_ITEMTITLE, i, nullptr, nullptr)));
        chars += std::strlen(static_cast<const char*>(Velquor_RSS_Get(rss, VELQUOR_RSS_PROP_ITEMLINK, i, nullptr, nullptr)));
      }
      Velquor_RSS_Destroy(rss);
      if (count != kItems || chars == 0) return state.SkipWithError("items were lost");
    }
  }
  state.SetItemsProcessed(state.iterations() * kParses * kItems);
}

// feedparser parses the file kParses times and prints the seconds it took.
constexpr char kPeerScript[] = R"(import sys, time, feedparser
data = open(sys.argv[1], 'rb').read()
n = int(sys.argv[2])
start = time.perf_counter()
for _ in range(n):
    d = feedparser.parse(data)
    chars = sum(len(e.title) + len(e.link) for e in d.entries)
    if len(d.entries) != int(sys.argv[3]) or chars == 0:
        sys.exit(1)
print(time.perf_counter() - start)
)";

void Peer_ParseFeed(benchmark::State& state) {
  char dir[] = "/tmp/vqrssbenchXXXXXX";
  if (mkdtemp(dir) == nullptr) return state.SkipWithError("no scratch folder");
  const std::string feedPath = std::string(dir) + "/feed.xml", scriptPath = std::string(dir) + "/peer.py";
  std::ofstream(feedPath) << Feed();
  std::ofstream(scriptPath) << kPeerScript;
  const std::string command = "/usr/bin/python3 " + scriptPath + " " + feedPath + " " + std::to_string(kParses) +
                              " " + std::to_string(kItems);
  bool failed = false;
  for (auto _ : state) {
    FILE* pipe = popen(command.c_str(), "r");
    double seconds = 0;
    if (pipe == nullptr || std::fscanf(pipe, "%lf", &seconds) != 1) failed = true;
    if (pipe != nullptr && pclose(pipe) != 0) failed = true;
    if (failed) break;
    state.SetIterationTime(seconds);
  }
  unlink(feedPath.c_str());
  unlink(scriptPath.c_str());
  rmdir(dir);
  if (failed) return state.SkipWithError("python3-feedparser failed");
  state.SetItemsProcessed(state.iterations() * kParses * kItems);
}

BENCHMARK(Ours_ParseFeed)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(Peer_ParseFeed)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    // The peer's time is its own (manual), so the two runs differ in name.
    const auto ratio = r.PairRatio("Ours_ParseFeed/iterations:5/real_time", "Peer_ParseFeed/iterations:5/manual_time");
    if (ratio) velquor::bench::PrintRatio(10, "ParseFeed", *ratio, "python3-feedparser");
  });
}
