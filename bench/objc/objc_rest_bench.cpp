// VelquorREST from a fresh object (its defaults, keep-alive on) against
// libcurl fetching the same documents from the same nginx (on 127.0.0.1,
// started here) and parsing them with libxml2 (a tree) and RapidJSON (a DOM):
// 200 GETs per iteration of an XML and of a JSON document of about 40 KB.
// Ours parses each response and hands every element to the delegate as an
// onStartElement:::: call with NSStrings; the peer counts the same elements
// in its tree. Prints ours/peer per document.
#include <curl/curl.h>

#include <cstdint>
#include <string>

#include "bench_ratio.h"
#include "web/rest_documents.h"

extern "C" long long ObjcRestGets(const char* url, int gets, long long* bytes, char* error, int errorSize);

namespace {

constexpr int kGets = 200;
constexpr int kRecords = velquor::bench::kRestRecords;

velquor::bench::RestDocumentsServer& TheServer() {
  static velquor::bench::RestDocumentsServer server("vqobjcrest");
  return server;
}

void OursGets(benchmark::State& state, const char* path) {
  velquor::bench::RestDocumentsServer& server = TheServer();
  if (server.port == 0) return state.SkipWithError("nginx did not start");
  const std::string url = server.Url(path);
  char error[256] = "";
  int64_t bytes = 0;
  for (auto _ : state) {
    long long body = 0;
    const long long elements = ObjcRestGets(url.c_str(), kGets, &body, error, sizeof error);
    if (elements < 0) return state.SkipWithError(error);
    if (elements < static_cast<long long>(kRecords) * kGets) return state.SkipWithError("elements were lost");
    bytes += body * kGets;
  }
  state.SetBytesProcessed(bytes);
}

void PeerGets(benchmark::State& state, const char* path, bool json) {
  velquor::bench::RestDocumentsServer& server = TheServer();
  if (server.port == 0) return state.SkipWithError("nginx did not start");
  const std::string url = server.Url(path);
  int64_t bytes = 0;
  for (auto _ : state) {
    // A fresh handle per iteration, as ours takes a fresh object.
    CURL* curl = curl_easy_init();
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, velquor::bench::AppendCurlBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    int64_t elements = 0;
    for (int i = 0; i < kGets; ++i) {
      if (const char* failed = velquor::bench::PeerGetAndCount(curl, body, json, elements)) {
        curl_easy_cleanup(curl);
        return state.SkipWithError(failed);
      }
      bytes += static_cast<int64_t>(body.size());
    }
    curl_easy_cleanup(curl);
    if (elements < static_cast<int64_t>(kRecords) * kGets) return state.SkipWithError("elements were lost");
  }
  state.SetBytesProcessed(bytes);
}

void Ours_XmlGets(benchmark::State& state) { OursGets(state, "/doc.xml"); }
void Peer_XmlGets(benchmark::State& state) { PeerGets(state, "/doc.xml", false); }
void Ours_JsonGets(benchmark::State& state) { OursGets(state, "/doc.json"); }
void Peer_JsonGets(benchmark::State& state) { PeerGets(state, "/doc.json", true); }

BENCHMARK(Ours_XmlGets)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(Peer_XmlGets)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(Ours_JsonGets)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(Peer_JsonGets)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    r.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) {
      const std::string name = x.substr(0, x.find('/'));
      velquor::bench::PrintRatio(10, name, ratio, name == "JsonGets" ? "libcurl + RapidJSON" : "libcurl + libxml2");
    });
  });
}
