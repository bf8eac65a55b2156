// The WebDAV multistatus reader against libxml2's SAX2 push parser on the
// same bytes: a 207 answer of 10,000 responses (about 5 MB, in the shape
// mod_dav writes for a PROPFIND allprop of a folder) fed in blocks of
// 16 KiB. Ours fills the engine's lists as a FindProperties answer does
// (property entries, statuses, the response text of each response) or, for
// the listing, the resource list; libxml2 only counts its events.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench_ratio.h"
#include "web/dav/webdav_client_engine.h"

namespace {

// Both readers are fed in steps of this size, so a block can end in the middle of a tag or a text
// at the same offsets for both, and each has to carry its state over to the next call.
constexpr size_t kBlock = 16 * 1024;

// The text is built on the first call and kept for the whole process. Run and Libxml2 fetch it
// before their loops, so building it is never timed.
const std::string& Answer() {
  static const std::string text = [] {
    std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<D:multistatus xmlns:D=\"DAV:\" xmlns:ns0=\"DAV:\">\n";
    char buffer[1024];
    for (int i = 0; i < 10000; ++i) {
      // The counter drives every field that varies. For i = 61 the file is file-00061.txt, the
      // minute is 01, the length is 1061 and the etag starts with 425, which is 1061 in hex.
      std::snprintf(buffer, sizeof buffer,
                    "<D:response xmlns:lp1=\"DAV:\" xmlns:lp2=\"http://apache.org/dav/props/\" xmlns:g0=\"DAV:\">\n"
                    "<D:href>/dav/folder/file-%05d.txt</D:href>\n<D:propstat>\n<D:prop>\n<lp1:resourcetype/>\n"
                    "<lp1:creationdate>2027-01-01T05:%02d:00Z</lp1:creationdate>\n"
                    "<lp1:getcontentlength>%d</lp1:getcontentlength>\n"
                    "<lp1:getlastmodified>Fri, 01 Jan 2027 05:%02d:00 GMT</lp1:getlastmodified>\n"
                    "<lp1:getetag>\"%x-5f0c1e2a\"</lp1:getetag>\n<lp2:executable>F</lp2:executable>\n"
                    "<D:supportedlock>\n<D:lockentry>\n<D:lockscope><D:exclusive/></D:lockscope>\n"
                    "<D:locktype><D:write/></D:locktype>\n</D:lockentry>\n</D:supportedlock>\n"
                    "<D:lockdiscovery/>\n<D:getcontenttype>text/plain</D:getcontenttype>\n</D:prop>\n"
                    "<D:status>HTTP/1.1 200 OK</D:status>\n</D:propstat>\n</D:response>\n",
                    i, i % 60, 1000 + i, i % 60, 1000 + i);
      s += buffer;
    }
    s += "</D:multistatus>\n";
    return s;
  }();
  return text;
}

void Run(benchmark::State& state, bool listing) {
  const std::string& doc = Answer();
  velquor::WebDavClientEngine engine;
  engine.ListingMode = listing;
  int64_t items = 0;
  for (auto _ : state) {
    // What the previous pass left is dropped first, because the check after the loop expects the
    // counts of a single pass. This happens inside the timed loop, so its cost counts as ours.
    engine.Resources.Clear();
    engine.SetNamespaceCount(0);
    engine.MultistatusReader.Reset();
    for (size_t at = 0; at < doc.size(); at += kBlock) {
      // The last block holds only what is left: 40,000 bytes would go in as 16,384, 16,384 and
      // 7,232.
      const size_t n = doc.size() - at < kBlock ? doc.size() - at : kBlock;
      if (engine.MultistatusReader.Feed(doc.data() + at, static_cast<int>(n)) != 0) {
        state.SkipWithError(engine.MultistatusReader.lastErrorText.CStr());
        return;
      }
    }
    engine.MultistatusReader.EndInput(1);
    items += listing ? engine.ResourceCount() : engine.PropertyCount();
  }
  // Each response gives one resource, hence 10,000 in the listing. The nine are the properties of
  // one response, from resourcetype to getcontenttype, so outside the listing the count after a
  // pass is that of one response and not of the whole answer.
  if (listing ? engine.ResourceCount() != 10000 : engine.PropertyCount() != 9) {
    state.SkipWithError("the lists are not what the answer holds");
  }
  benchmark::DoNotOptimize(items);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}

void Ours_Properties(benchmark::State& state) { Run(state, false); }
void Ours_Listing(benchmark::State& state) { Run(state, true); }

// The callbacks are plain C function pointers, so their lambdas can capture nothing and count in a
// global instead.
long g_events = 0;

void Libxml2(benchmark::State& state) {
  const std::string& doc = Answer();
  xmlSAXHandler handler;
  std::memset(&handler, 0, sizeof handler);
  // Without this mark libxml2 would take the handler for a SAX1 one and not call the
  // namespace-aware callbacks. The events left null by the memset are skipped.
  handler.initialized = XML_SAX2_MAGIC;
  handler.startElementNs = [](void*, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int,
                              const xmlChar**) { ++g_events; };
  handler.endElementNs = [](void*, const xmlChar*, const xmlChar*, const xmlChar*) { ++g_events; };
  handler.characters = [](void*, const xmlChar*, int) { ++g_events; };
  for (auto _ : state) {
    // A push context holds the state of one document, so each pass makes and frees its own, within
    // the timed loop.
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr);
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_HUGE);
    int rc = 0;
    for (size_t at = 0; rc == 0 && at < doc.size(); at += kBlock) {
      const size_t n = doc.size() - at < kBlock ? doc.size() - at : kBlock;
      rc = xmlParseChunk(ctxt, doc.data() + at, static_cast<int>(n), 0);
    }
    // The closing call with terminate set to 1 makes the parser check that the document is
    // complete; an input cut short would otherwise go unreported.
    if (rc == 0) rc = xmlParseChunk(ctxt, nullptr, 0, 1);
    // The context is freed before rc is looked at, so the failing path releases it too.
    xmlFreeParserCtxt(ctxt);
    if (rc != 0) {
      state.SkipWithError("libxml2 parse failed");
      break;
    }
  }
  benchmark::DoNotOptimize(g_events);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}

}  // namespace

BENCHMARK(Ours_Properties)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_Listing)->Unit(benchmark::kMillisecond);
BENCHMARK(Libxml2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    for (const char* ours : {"Ours_Properties", "Ours_Listing"}) {
      // The pair is named here because both of our runs share one peer. Adding 5 to the pointer
      // skips "Ours_", so the first line reads "Properties multistatus".
      const auto ratio = reporter.PairRatio(ours, "Libxml2");
      if (ratio) velquor::bench::PrintRatio(32, std::string(ours + 5) + " multistatus", *ratio, "libxml2 SAX2 push");
    }
  });
}
