// The REST component through its exported functions against libcurl
// fetching the same documents from the same nginx (on 127.0.0.1, started
// here) and parsing them with RapidJSON (a DOM) and libxml2 (a tree): 200
// GETs per iteration on one kept connection, of a JSON document and of an
// XML document of about 40 KB each. Ours builds its document and raises its
// element events to the host; the peer builds its tree and counts the same
// elements in it.
#include <curl/curl.h>

#include <cstdint>
#include <string>

#include "bench_ratio.h"
#include "rest_documents.h"
#include "velquor/web/rest.h"

namespace {

constexpr int kGets = 200;
constexpr int kRecords = velquor::bench::kRestRecords;

velquor::bench::RestDocumentsServer& TheServer() {
  static velquor::bench::RestDocumentsServer server("vqrestbench");
  return server;
}

int64_t g_elements = 0;

int Sink(void*, int id, int, void**, int*) {
  if (id == VELQUOR_REST_EVENT_STARTELEMENT) ++g_elements;
  return 0;
}

void OursGets(benchmark::State& state, const char* path) {
  velquor::bench::RestDocumentsServer& server = TheServer();
  if (server.port == 0) return state.SkipWithError("nginx did not start");
  void* rest = Velquor_REST_Create(Sink, nullptr, 0);
  char keepAlive[] = "KeepAlive=true";
  void* config[2] = {keepAlive, nullptr};
  int configLens[2] = {0, 0};
  Velquor_REST_Do(rest, VELQUOR_REST_METHOD_CONFIG, 1, config, configLens, nullptr);
  std::string url = server.Url(path);
  int64_t bytes = 0;
  for (auto _ : state) {
    g_elements = 0;
    for (int i = 0; i < kGets; ++i) {
      void* args[2] = {url.data(), nullptr};
      int lens[2] = {0, 0};
      if (Velquor_REST_Do(rest, VELQUOR_REST_METHOD_GET, 1, args, lens, nullptr) != 0) {
        state.SkipWithError(Velquor_REST_GetLastError(rest));
        Velquor_REST_Destroy(rest);
        return;
      }
    }
    int length = 0;
    Velquor_REST_Get(rest, VELQUOR_REST_PROP_TRANSFERREDDATA, 0, &length, nullptr);
    bytes += static_cast<int64_t>(length) * kGets;
    if (g_elements < static_cast<int64_t>(kRecords) * kGets) state.SkipWithError("elements were lost");
  }
  Velquor_REST_Destroy(rest);
  state.SetBytesProcessed(bytes);
}

void PeerGets(benchmark::State& state, const char* path, bool json) {
  velquor::bench::RestDocumentsServer& server = TheServer();
  if (server.port == 0) return state.SkipWithError("nginx did not start");
  CURL* curl = curl_easy_init();
  const std::string url = server.Url(path);
  std::string body;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, velquor::bench::AppendCurlBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  int64_t bytes = 0;
  for (auto _ : state) {
    g_elements = 0;
    for (int i = 0; i < kGets; ++i) {
      if (const char* failed = velquor::bench::PeerGetAndCount(curl, body, json, g_elements)) {
        curl_easy_cleanup(curl);
        return state.SkipWithError(failed);
      }
      bytes += static_cast<int64_t>(body.size());
    }
    if (g_elements < static_cast<int64_t>(kRecords) * kGets) state.SkipWithError("elements were lost");
  }
  curl_easy_cleanup(curl);
  state.SetBytesProcessed(bytes);
}

void Ours_JsonGets(benchmark::State& state) { OursGets(state, "/doc.json"); }
void Peer_JsonGets(benchmark::State& state) { PeerGets(state, "/doc.json", true); }
void Ours_XmlGets(benchmark::State& state) { OursGets(state, "/doc.xml"); }
void Peer_XmlGets(benchmark::State& state) { PeerGets(state, "/doc.xml", false); }

BENCHMARK(Ours_JsonGets)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(Peer_JsonGets)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(Ours_XmlGets)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(Peer_XmlGets)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    r.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) {
      const std::string name = x.substr(0, x.find('/'));
      velquor::bench::PrintRatio(10, name, ratio, name == "JsonGets" ? "libcurl + RapidJSON" : "libcurl + libxml2");
    });
  });
}
