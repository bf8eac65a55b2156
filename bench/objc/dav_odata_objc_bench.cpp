// The WebDAV and OData classes against nginx on 127.0.0.1 (started here, in a
// scratch folder, serving a 16 KiB file and an Atom feed of 20 entries):
// 200 downloads of the file through getResource: of a fresh VelquorWebDAV,
// and 200 queries of the feed through queryService of a fresh VelquorOData,
// each in run-loop mode (as the class makes it) and switched back to blocking
// waits, and the same from a fresh handle of the exported C interface; each
// against libcurl's easy interface fetching the same URL from a fresh easy
// handle and keeping the body. Rounds interleaved; prints ours/libcurl.
#include <curl/curl.h>

#include <fstream>
#include <string>

#include "bench_ratio.h"
#include "curl_fetches.h"
#include "nginx_server.h"
#include "velquor.h"

// Run takes a result of 0 as success and anything else as failure, and then reports the text in
// error. The expected length or entry count goes in so that the check is made on the far side of
// the call.
extern "C" int ObjcWebDAVGet(const char* url, int runLoopMode, int expectedLength, char* error, int errorSize);
extern "C" int ObjcODataQuery(const char* root, int runLoopMode, int expectedEntries, char* error, int errorSize);

namespace {

// Requests made by each side in one round. With 5 rounds, one iteration makes 5 * 200 = 1000
// requests on our side.
constexpr int kRequests = 200;
constexpr int kRounds = 5;
// 16 << 10 is 16384 bytes, the exact length CWebDAV demands and the minimum the libcurl side
// accepts.
constexpr int kFileSize = 16 << 10;
constexpr int kEntries = 20;

// Builds the same text on each call, with fixed dates and numbering. Run relies on this: it calls
// Feed again to learn the size of the file that Server wrote.
std::string Feed() {
  std::string feed =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><feed xml:base=\"http://127.0.0.1/svc/\" "
      "xmlns=\"http://www.w3.org/2005/Atom\" xmlns:d=\"http://schemas.microsoft.com/ado/2007/08/dataservices\" "
      "xmlns:m=\"http://schemas.microsoft.com/ado/2007/08/dataservices/metadata\"><id>http://127.0.0.1/svc/Products</id>"
      "<title type=\"text\">Products</title><updated>2026-01-01T00:00:00Z</updated>";
  // Entries are numbered from 1. Number 3 gets the id Products(3), the name Product 3, the price
  // 3.5 and, once the XML escapes are resolved, the etag W/"3".
  for (int i = 1; i <= kEntries; ++i) {
    const std::string n = std::to_string(i);
    feed += "<entry><id>http://127.0.0.1/svc/Products(" + n + ")</id><title type=\"text\">Product " + n +
            "</title><summary>product " + n + "</summary><updated>2026-01-01T00:00:00Z</updated>"
            "<link rel=\"edit\" title=\"Product\" href=\"Products(" + n + ")\" m:etag=\"W/&quot;" + n + "&quot;\"/>"
            "<category term=\"Shop.Product\" scheme=\"http://schemas.microsoft.com/ado/2007/08/dataservices/scheme\"/>"
            "<content type=\"application/xml\"><m:properties><d:ID m:type=\"Edm.Int32\">" + n + "</d:ID>"
            "<d:Name>Product " + n + "</d:Name><d:Price m:type=\"Edm.Decimal\">" + n + ".5</d:Price>"
            "</m:properties></content></entry>";
  }
  return feed + "</feed>";
}

// Owns the nginx process wrapper and the served files. port stays 0 unless nginx was started, and
// Run uses that 0 as the sign of failure.
struct Server {
  velquor::bench::NginxServer nginx{"vqobjcdavodata"};
  int port = 0;
  Server() {
    if (nginx.dir.empty()) return;
    mkdir((nginx.Root() + "/svc").c_str(), 0755);
    // Both streams are temporaries, so each file is flushed and closed at the end of its
    // statement, before nginx starts and can serve it.
    std::ofstream(nginx.Root() + "/file.bin") << std::string(kFileSize, 'd');
    std::ofstream(nginx.Root() + "/svc/Products") << Feed();
    // Products has no file extension from which nginx could derive a type, so default_type is what
    // labels the feed as Atom.
    const char* lines =
        "    listen 127.0.0.1:@PORT0@;\n"
        "    location /svc/ { default_type application/atom+xml; }\n";
    if (nginx.Start(lines, 1)) port = nginx.ports[0];
  }
  std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
};

// The server is built on the first call and then shared by the benchmarks, so its start falls
// outside the timed rounds. A failed start is not tried again: later calls see the same port of 0.
Server& TheServer() {
  static Server server;
  return server;
}

// The lower bound turns a short answer, such as a brief nginx error page, into a failure instead
// of a fast fetch.
bool Curl(const std::string& url, size_t atLeast) {
  return velquor::bench::CurlFetches(url, kRequests,
                                     [atLeast](const std::string& body) { return body.size() >= atLeast; });
}

// The exported interfaces on a fresh handle per request, no sink.
bool CWebDAV(const std::string& url, std::string& error) {
  for (int i = 0; i < kRequests; ++i) {
    void* o = Velquor_WebDAV_Create(nullptr, nullptr, 0);
    // The count passed to Do is 1 although the array has two slots; COData likewise passes 0 with
    // one slot. The cast only fits the untyped array, and url outlives the call.
    void* argv[2] = {const_cast<char*>(url.c_str()), nullptr};
    int lens[2] = {0, 0};
    int length = 0;
    bool ok = Velquor_WebDAV_Do(o, VELQUOR_WEBDAV_METHOD_GETRESOURCE, 1, argv, lens, nullptr) == 0;
    // The && order matters: the data is asked for only after the download succeeded, and length is
    // compared only after Get has had the chance to fill it.
    ok = ok && Velquor_WebDAV_Get(o, VELQUOR_WEBDAV_PROP_RESOURCEDATA, 0, &length, nullptr) != nullptr &&
         length == kFileSize;
    // The text is copied into error while the handle still exists, so this has to stay ahead of
    // Destroy.
    if (!ok) error = Velquor_WebDAV_GetLastError(o);
    Velquor_WebDAV_Destroy(o);
    if (!ok) return false;
  }
  return true;
}

bool COData(const std::string& root, std::string& error) {
  for (int i = 0; i < kRequests; ++i) {
    void* o = Velquor_OData_Create(nullptr, nullptr, 0);
    // The component gets the service root and the resource path separately, while the libcurl side
    // is given the joined URL, /svc/Products.
    Velquor_OData_Set(o, VELQUOR_ODATA_PROP_SERVICEROOTURI, 0, root.c_str(), 0);
    Velquor_OData_Set(o, VELQUOR_ODATA_PROP_RESOURCEPATH, 0, "Products", 0);
    void* argv[1] = {nullptr};
    int lens[1] = {0};
    bool ok = Velquor_OData_Do(o, VELQUOR_ODATA_METHOD_QUERYSERVICE, 0, argv, lens, nullptr) == 0;
    // The count comes back in the pointer value itself, so it is cast to an integer and must not
    // be dereferenced. A null result reads as 0 entries and fails against 20.
    ok = ok && reinterpret_cast<intptr_t>(Velquor_OData_Get(o, VELQUOR_ODATA_PROP_ENTRYCOUNT, 0, nullptr, nullptr)) ==
                   kEntries;
    if (!ok) error = Velquor_OData_GetLastError(o);
    Velquor_OData_Destroy(o);
    if (!ok) return false;
  }
  return true;
}

// mode: 0 the C interface, 1 the class in run-loop mode, 2 the class with
// blocking waits.
void Run(benchmark::State& state, bool odata, int mode) {
  Server& server = TheServer();
  if (server.port == 0) return state.SkipWithError("nginx did not start");
  const std::string url = server.Url(odata ? "/svc" : "/file.bin");
  // For OData, url is only the service root, so the peer needs its own URL to fetch the same feed.
  // For WebDAV both sides use one URL.
  const std::string fetched = odata ? server.Url("/svc/Products") : url;
  const size_t length = odata ? Feed().size() : kFileSize;
  // The Objective-C functions write into this fixed buffer and the C interface paths into cError;
  // the skip message below picks the one that belongs to the mode.
  char error[256] = "";
  std::string cError;
  for (auto _ : state) {
    const bool ran = velquor::bench::RunInterleaved(
        state, kRounds,
        [&] {
          if (mode == 0) return odata ? COData(url, cError) : CWebDAV(url, cError);
          for (int i = 0; i < kRequests; ++i) {
            // mode == 1 becomes the run-loop flag: mode 1 passes 1 and mode 2 passes 0. Mode 0 has
            // already returned above.
            const int rc = odata ? ObjcODataQuery(url.c_str(), mode == 1, kEntries, error, sizeof error)
                                 : ObjcWebDAVGet(url.c_str(), mode == 1, kFileSize, error, sizeof error);
            if (rc != 0) return false;
          }
          return true;
        },
        [&] { return Curl(fetched, length); });
    if (!ran) return state.SkipWithError(mode != 0 ? error : cError.c_str());
  }
  // Counts our requests only: 1 iteration * 5 rounds * 200 = 1000.
  state.SetItemsProcessed(state.iterations() * kRounds * kRequests);
}

void WebDAVRunLoopMode200Gets(benchmark::State& state) { Run(state, false, 1); }
void WebDAVBlockingMode200Gets(benchmark::State& state) { Run(state, false, 2); }
void WebDAVCInterface200Gets(benchmark::State& state) { Run(state, false, 0); }
void ODataRunLoopMode200Queries(benchmark::State& state) { Run(state, true, 1); }
void ODataBlockingMode200Queries(benchmark::State& state) { Run(state, true, 2); }
void ODataCInterface200Queries(benchmark::State& state) { Run(state, true, 0); }

// A single iteration is enough because Run repeats the work in its own rounds. Real time is used
// since much of a request is spent waiting for nginx, which this process's CPU time would not
// show.
BENCHMARK(WebDAVRunLoopMode200Gets)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(WebDAVBlockingMode200Gets)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(WebDAVCInterface200Gets)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(ODataRunLoopMode200Queries)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(ODataBlockingMode200Queries)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(ODataCInterface200Queries)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Done before any benchmark runs; otherwise the first easy handle would do libcurl's global
  // setup inside a measured round.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    r.ForEachPaired([](const std::string& name, const velquor::bench::Ratio& ratio) { velquor::bench::PrintRatio(28, name, ratio, "libcurl"); });
  });
}
